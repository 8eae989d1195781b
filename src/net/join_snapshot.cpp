// The game state a joining client receives once it has loaded the map: the
// settings block, the sections in their fixed order, the closing section,
// then the spray request, the server information text and the "connect" hook.
#include <algorithm>
#include <cmath>

#include "console/commands.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/above.h"
#include "net/crypt.h"
#include "net/join.h"
#include "net/restable.h"
#include "net/server_start.h"
#include "net/transfer.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/tween.h"
#include "objects/weapons.h"
#include "objects/wire.h"
#include "world/customtile.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/trigger.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Three bytes open every message written through here: 252, the message group (6 for the settings,
// 7 for a section) and the section number or 0.
void header(Tudp_p& p, uint8_t a, uint8_t b) {
    p.wbyte(252);
    p.wbyte(a);
    p.wbyte(b);
}

// The little-endian fixed-width fields of one short record, gathered on the
// stack and appended to the packet in one step: the long sections (entity
// states, changed tiles, items) then cost one append per record instead of
// one per field.
class Record {
public:
    Record& u8(uint8_t v) {
        // Bytes past the sixteenth are dropped without a sign, so a record's fields must add up to
        // 16 bytes or less. The longest ones here, changed tiles and items, take 11.
        if (n_ < sizeof b_) b_[n_++] = v;
        return *this;
    }
    // The low byte goes first: 0x1234 is stored as 0x34, 0x12.
    Record& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    void to(Tudp_p& p) const { p.wbytes(b_, n_); }

private:
    uint8_t b_[16];
    size_t n_ = 0;
};

// A world position as an unsigned 16-bit number: truncated, below 0 as 0.
uint16_t pos16(float v) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(v > 0)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    // The cap keeps the conversion to an integer defined for huge or infinite values; the mask
    // then keeps the low 16 bits. 1234.9 becomes 1234, and 70000 wraps to 4464.
    return static_cast<uint16_t>(static_cast<uint64_t>(std::min(t, 4294967295.0)) & 0xFFFF);
}

// The packets of one section as its records are written: each record goes
// straight into the open packet; one that makes the packet too long for the
// datagram moves into a new chunk. A chunk's count byte always tells the
// records it holds.
class Chunks {
public:
    Chunks(Tudp_con& con, uint8_t section, int chunk) : con_(con), section_(section), chunk_(chunk) {}

    // The packet the next record is written into.
    Tudp_p& record() {
        // A chunk is opened only when a record needs it, so an empty section consists of nothing
        // but its closing packet.
        if (!open_ || in_chunk_ == chunk_) start();
        // Remembers where this record begins, so that `end` can cut it out again if the packet has
        // grown too long.
        mark_ = open_->d.size();
        return *open_;
    }
    // Ends the record begun by `record`.
    void end() {
        // A record alone in its chunk stays where it is, however long, because a fresh chunk would
        // give it no more room.
        if (in_chunk_ > 0 && open_->d.size() > static_cast<size_t>(kUdpMaxPayload - kJoinAckRoom)) {
            // `start` replaces `open_`, so this copy keeps hold of the packet that the record has
            // to be taken from.
            const auto full = open_;
            start();
            // The bytes from `mark_` on are copied behind the new chunk's header first; only then
            // is the old packet cut back to the records it had counted.
            open_->d.insert(open_->d.end(), full->d.begin() + static_cast<std::ptrdiff_t>(mark_), full->d.end());
            full->d.resize(mark_);
        }
        // The count is patched after each record, so the chunk is valid whenever writing stops. It
        // is a single byte, so a chunk size must not go beyond 255; the largest used here is 180.
        // After a move `in_chunk_` restarts at 0 and the moved record counts as 1.
        open_->d[count_at_] = static_cast<uint8_t>(++in_chunk_);
    }
    // The section's closing packets.
    void finish() {
        // A count of 0 marks the end of the section, since a chunk that holds data has a count of
        // at least 1. The 0 is added to the packet just opened.
        header(*con_.Createpacket(1, 1), 7, section_);
        con_.Createpacket(1, 0)->wbyte(0);
    }

private:
    void start() {
        open_ = con_.Createpacket(1, 1);
        header(*open_, 7, section_);
        // The count's position is kept because its value is known only once records have followed
        // it.
        count_at_ = open_->d.size();
        open_->wbyte(0);
        in_chunk_ = 0;
    }

    // Held by reference: the connection must outlive the section being written.
    Tudp_con& con_;
    const uint8_t section_;
    const int chunk_;
    std::shared_ptr<Tudp_p> open_;
    size_t count_at_ = 0, mark_ = 0;
    int in_chunk_ = 0;
};

// Sends the elements of a list of pointers for which `keep` holds. The test comes before `record`,
// so a skipped element neither opens a chunk nor counts towards one.
template <class List, class Keep, class Write>
void list_section(Tudp_con& con, uint8_t section, int chunk, const List& list, Keep keep, Write write) {
    Chunks chunks(con, section, chunk);
    for (const auto& e : list) {
        if (!keep(*e)) continue;
        write(*e, chunks.record());
        chunks.end();
    }
    chunks.finish();
}

// The fields carry no tags or lengths of their own beyond those of the strings, so their order and
// widths are the format: a field added, removed or widened here shifts everything behind it for
// the reader.
void settings_block(Tudp_con& con) {
    auto p = con.Createpacket(1, 1);
    header(*p, 6, 0);
    p->wsstr(map_name);
    p->wsstr(e_server_name);
    p->wshort(static_cast<uint16_t>(game_score_t));
    p->wshort(static_cast<uint16_t>(game_score_ct));
    p->wbyte(static_cast<uint8_t>(set_sv_roundtime[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_freezetime[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_c4timer[1]));
    // Milliseconds the round has been running, or 0 when there is no round start to measure from.
    p->wint(game_roundstart ? ms - game_roundstart->time : 0);
    p->wbyte(static_cast<uint8_t>(game_phase));
    p->wbyte(static_cast<uint8_t>(join_bomb_clock(ms, game_bombtimer ? game_bombtimer->time : 0)));
    p->wbyte(static_cast<uint8_t>(set_sv_maxplayers[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_fow[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_specmode[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_gamemode[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_respawndelay[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_infammo[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_radar[1]));
    p->wsstr(set_sv_supply[1]);
    p->wsstr(set_sv_buymenu[1]);
    p->wbyte(static_cast<uint8_t>(set_sv_hud[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_flashlight[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_smokeblock[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_hovertext[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_ff[1]));
    p->wsstr(map_back);
    p->wint(static_cast<int32_t>(map_back_scr_x));
    p->wint(static_cast<int32_t>(map_back_scr_y));
    p->wint(map_back_scr_tile);
    p->wbyte(static_cast<uint8_t>(set_sv_forcelight[1]));
    p->wshort(join_daylight(set_sv_daylighttime[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_recoil[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_hudscale[1]));
    p->wbyte(static_cast<uint8_t>(set_sv_voicechat[1]));
    p->wbyte(0);  // a dedicated server runs on no game platform
    p->wbyte(static_cast<uint8_t>(set_sv_lagcompensation));
    p->wbyte(lua_enabled() ? 1 : 0);
    p->wbyte(static_cast<uint8_t>(set_sv_lagcompensationdivisor));
    // One count byte: beyond 255 binds only the first 255 are sent, so the
    // count always matches the keys that follow.
    auto keys = join_bind_keys();
    if (keys.size() > 255) keys.resize(255);
    p->wbyte(static_cast<uint8_t>(keys.size()));
    // Keys take two bytes because key codes run up to 299, more than one byte holds.
    for (int k : keys) p->wshort(static_cast<uint16_t>(k));
    p->wint(set_random);
    p->wbyte(static_cast<uint8_t>(set_sv_offscreendamage[1]));
    // The leaderboard is reported as on only when statistics are kept as well.
    p->wbyte(set_sv_leaderboard[1] != 0 && set_stats != 0 ? 1 : 0);
    p->wbyte(static_cast<uint8_t>(set_sv_physics[1]));
    // This call takes no connection and writes into the open packet of `udp_con`, so `con` has to
    // be that same connection. It also fills only the room left after setting aside
    // kJoinSettingsTail bytes, which the "ACK" below uses.
    physics_join_send();
    con.Createpacket(1, 0)->wsstr(u"ACK");
}

void player_record(const Tpl& pl, Tudp_p& p) {
    p.wbyte(static_cast<uint8_t>(pl.id));
    // The name and the spray name go through korb_crypt with a key each, so a reader must undo
    // them separately.
    p.wsstr(korb_crypt(pl.name, constants::kJoinNameKey, 0));
    p.wsstr(korb_crypt(pl.sprayname, constants::kJoinSprayKey, 0));
    p.wint(static_cast<int32_t>(pl.korbid));
    p.wbyte(static_cast<uint8_t>(pl.steamos));
    p.wstr(pl.steamname);
    p.wlong(pl.steamid);
    p.wstr(pl.korbname);
    p.wbyte(static_cast<uint8_t>(pl.team));
    p.wbyte(static_cast<uint8_t>(pl.specstate));
    p.wbyte(static_cast<uint8_t>(pl.look));
    // The shift by 1000 lets negative scores travel in an unsigned field: -5 is sent as 995.
    p.wshort(join_score(pl.score));
    p.wshort(static_cast<uint16_t>(pl.deaths));
    p.wshort(static_cast<uint16_t>(pl.assists));
    p.wshort(static_cast<uint16_t>(pl.mvp));
    p.wbyte(static_cast<uint8_t>(pl.rank));
    p.wshort(pos16(pl.x));
    p.wshort(pos16(pl.y));
    wangle(p, pl.rot);
    p.wbyte(static_cast<uint8_t>(pl.health));
    p.wbyte(static_cast<uint8_t>(pl.armor));
    p.wbyte(static_cast<uint8_t>(pl.getspecialbyte()));
    // A player without a weapon sends type 0 and mode 0, so both bytes are present either way and
    // the later fields keep their places.
    p.wbyte(static_cast<uint8_t>(pl.weapon ? pl.weapon->typ : 0));
    p.wbyte(static_cast<uint8_t>(pl.weapon ? pl.weapon->mode : 0));
    p.wbyte(static_cast<uint8_t>(pl.votekick));
    p.wshort(static_cast<uint16_t>(pl.votemap));
}

void tile_record(const Tcustomtile& t, Tudp_p& p) {
    const int x = t.x, y = t.y;
    // Both upper bounds are inclusive: column map_xsize and row map_ysize still count as inside.
    const bool inside = x >= 0 && y >= 0 && x <= map_xsize && y <= map_ysize;
    const Tmap_d* d = inside ? map_data(x, y).get() : nullptr;
    Record r;
    r.u16(static_cast<uint16_t>(t.x)).u16(static_cast<uint16_t>(t.y));
    // A tile outside the map still gets a full record, filled with zeros, so each one is 11 bytes
    // long. Only the two low bits of the modifier are sent.
    r.u8(inside ? map(x, y) : 0).u8(inside ? static_cast<uint8_t>(map_modifier(x, y) & 3) : 0);
    if (d) r.u8(d->r).u8(d->g).u8(d->b).u8(d->overlay).u8(d->frame);
    else r.u8(0).u8(0).u8(0).u8(0).u8(0);
    r.to(p);
}

void object_record(const Tdo& o, Tudp_p& p) {
    p.wshort(static_cast<uint16_t>(o.id));
    p.wbyte(static_cast<uint8_t>(o.typ));
    p.wbyte(static_cast<uint8_t>(o.hpupnetvalue()));
    p.wbyte(static_cast<uint8_t>(o.mode));
    wcoord(p, o.x);
    wcoord(p, o.y);
    p.wbyte(static_cast<uint8_t>(o.player));
    p.wbyte(static_cast<uint8_t>(o.team));
    p.wfloat(o.rot);
}

void image_record(const Tdo& o, Tudp_p& p) {
    p.wshort(static_cast<uint16_t>(o.id));
    p.wsstr(Trestable::shorten(o.path));
    for (int c : o.color) p.wbyte(static_cast<uint8_t>(c));
    p.wfloat(o.alpha);
    p.wfloat(o.scalex);
    p.wfloat(o.scaley);
    p.wbyte(static_cast<uint8_t>(o.blendmode));
    p.wshort(static_cast<uint16_t>(o.frame));
    // Modes 10 and 11 add two bytes for the parent's id; for other modes the record goes straight
    // on, so its length depends on the mode.
    if (o.mode == 10 || o.mode == 11) p.wshort(static_cast<uint16_t>(o.parentId));
    // A parent type below 1 means none and is sent as a single 0; otherwise type, id and mode take
    // four bytes.
    if (o.phys_parent_typ < 1) {
        p.wbyte(0);
    } else {
        p.wbyte(static_cast<uint8_t>(o.phys_parent_typ));
        p.wshort(static_cast<uint16_t>(o.phys_parent_typid));
        p.wbyte(static_cast<uint8_t>(o.phys_parent_mode));
    }
    p.wbyte(static_cast<uint8_t>(o.shadow));
    // Without a collision shape the record ends at this 0, and the mode, offsets and size are left
    // out.
    if (!o.col) {
        p.wbyte(0);
        return;
    }
    p.wbyte(1);
    p.wbyte(static_cast<uint8_t>(o.col->mode));
    // Offsets may be negative, so 32768 is added to fit them into an unsigned field: -20 is sent
    // as 32748.
    p.wshort(static_cast<uint16_t>(o.col->xo + 32768));
    p.wshort(static_cast<uint16_t>(o.col->yo + 32768));
    p.wshort(static_cast<uint16_t>(o.col->w));
    p.wshort(static_cast<uint16_t>(o.col->h));
}

}  // namespace

void join_section_dynobjects(Tudp_con& con) {
    // Sends the whole list, images (type 40) included; section 7 later goes through the same list
    // and adds the details of the images.
    list_section(con, 5, 60, Tdo::list, [](const Tdo&) { return true; }, object_record);
}

// Fused grenades lying on the ground go off on their own; a joiner never
// hears of them.
void join_section_projectiles(Tudp_con& con) {
    list_section(con, 6, 100, Tpro::glist, [](const Tpro& g) { return g.typ != 51 && g.typ != 52; },
                 [](const Tpro& g, Tudp_p& p) {
                     Record()
                         .u8(static_cast<uint8_t>(g.id))
                         .u8(static_cast<uint8_t>(g.typ))
                         .u8(static_cast<uint8_t>(g.player))
                         .u16(pos16(g.x))
                         .u16(pos16(g.y))
                         .to(p);
                 });
}

void join_section_images(Tudp_con& con) {
    // Image records vary in length with their path and optional parts, so a chunk may end before
    // 20 records when the packet runs full.
    list_section(con, 7, 20, Tdo::list, [](const Tdo& o) { return o.typ == 40; }, image_record);
}

// Only tweens made to stay in step reach a joiner; each carries the time it
// has left.
void join_section_tweens(Tudp_con& con) {
    list_section(con, 8, 30, Ttween::list, [](const Ttween& t) { return t.sync == 1; },
                 [](Ttween& t, Tudp_p& p) { t.send(p); });
}

void join_weapon_data(Tudp_p& packet) { packet.wbank(weaponDataCompressed.get()); }

// The map's own time, -1, becomes 0, so a set time arrives one higher: 5 is sent as 6.
uint16_t join_daylight(int daylight) { return static_cast<uint16_t>(daylight + 1); }
// A stamp of 0 stands for no timer. With now at 65500 and the stamp at 60000, 5500 ms give 5.
int join_bomb_clock(int32_t now, int32_t stamp) { return stamp != 0 ? (now - stamp) / 1000 : 0; }
uint16_t join_score(int score) { return static_cast<uint16_t>(score + 1000); }

void join_chunks(Tudp_con& con, uint8_t section, int count, int chunk,
                 const std::function<void(int, Tudp_p&)>& record) {
    // Same packets as list_section, but driven by an index, for tables whose elements are plain
    // values and not pointers.
    Chunks chunks(con, section, chunk);
    for (int i = 0; i < count; ++i) {
        record(i, chunks.record());
        chunks.end();
    }
    chunks.finish();
}

void join_send_snapshot(const std::shared_ptr<Tudp_con>& con_ptr, int player) {
    Tudp_con& con = *con_ptr;
    settings_block(con);
    // Joins still waiting for their map check are heard of once they pass it.
    list_section(con, 1, 8, Tpl::list, [](const Tpl& p) { return join_settled(p.id); }, player_record);
    // Dead hostages are left out.
    list_section(con, 2, 50, Thostage::list, [](const Thostage& h) { return h.health >= 1; },
                 [](const Thostage& h, Tudp_p& p) {
                     Record()
                         .u8(static_cast<uint8_t>(h.id))
                         .u8(static_cast<uint8_t>(h.health))
                         .u8(static_cast<uint8_t>(h.look))
                         .u8(static_cast<uint8_t>(h.follow))
                         .u16(pos16(h.x))
                         .u16(pos16(h.y))
                         .to(p);
                 });
    // Only items that belong to no player are sent.
    list_section(con, 3, 80, Titem::list, [](const Titem& it) { return it.player == 0; },
                 [](const Titem& it, Tudp_p& p) {
                     Record()
                         .u16(static_cast<uint16_t>(it.id))
                         .u8(static_cast<uint8_t>(it.typ))
                         .u16(static_cast<uint16_t>(it.x))
                         .u16(static_cast<uint16_t>(it.y))
                         .u16(static_cast<uint16_t>(it.ammoin))
                         .u16(static_cast<uint16_t>(it.ammo))
                         .to(p);
                 });
    // A record takes 5 bytes, so a full chunk of 180 is 904 bytes with its header and count.
    list_section(con, 4, 180, Tee::list, [](const Tee&) { return true; }, [](const Tee& e, Tudp_p& p) {
        Record().u16(static_cast<uint16_t>(e.x)).u16(static_cast<uint16_t>(e.y)).u8(static_cast<uint8_t>(e.event)).to(p);
    });
    join_section_dynobjects(con);
    join_section_projectiles(con);
    // The string table goes out ahead of the images, whose paths pass through Trestable::shorten;
    // keep that order.
    const auto& table = Trestable::table;
    join_chunks(con, 10, static_cast<int>(table.size()), 15,
                [&](int i, Tudp_p& p) { p.wsstr(table[static_cast<size_t>(i)]); });
    join_section_images(con);
    join_section_tweens(con);
    list_section(con, 9, 70, Tcustomtile::list, [](const Tcustomtile&) { return true; }, tile_record);
    // The weapon data travels in a packet of its own, with neither a count nor a closing packet.
    auto w = con.Createpacket(1, 1);
    header(*w, 7, 11);
    join_weapon_data(*w);
    const auto& cycle = map_cycle_noDouble;
    auto mc = con.Createpacket(1, 1);
    header(*mc, 7, 12);
    // 255 stands where a chunk has its count and announces the total number of maps instead.
    // Chunks of this section hold at most 10 records, so the two cannot be confused.
    mc->wbyte(255);
    mc->wshort(static_cast<uint16_t>(cycle.size()));
    join_chunks(con, 12, static_cast<int>(cycle.size()), 10, [&](int i, Tudp_p& p) {
        // Each map carries its index in the cycle, so its place does not depend on how the chunks
        // were split.
        p.wshort(static_cast<uint16_t>(i));
        p.wsstr(cycle[static_cast<size_t>(i)]);
    });
    auto mods = con.Createpacket(1, 1);
    header(*mods, 7, 13);
    mods->wstr(GetServerModString());
    // Section 200 closes the snapshot and must stay behind all the sections above.
    auto close = con.Createpacket(1, 1);
    header(*close, 7, 200);
    close->wsstr(u"ACK");

    if (set_sv_spraytransfer[1] == 1) {
        auto s = con.Createpacket(1, 0);
        s->wbyte(28);
        s->wbyte(0);
        s->wbyte(1);
        // The ids are gathered first, so that no transfer is added while the player list is being
        // walked. The joiner and players without a connection are skipped.
        std::vector<int> others;
        for (const auto& pl : Tpl::list)
            if (pl->id != player && pl->con) others.push_back(pl->id);
        for (int other : others) Ttrans_spray::add(player, other);
    }
    physics_join_send_rest(con);
    const auto lines = join_serverinfo_lines();
    if (!lines.empty()) {
        // Writes a 16-bit length and then each character as 16 bits, at most 400 of them; the
        // lines below are already cut to 255.
        auto wide = [](Tudp_p& p, StringView text) {
            const size_t n = std::min<size_t>(text.size(), 400);
            p.wshort(static_cast<uint16_t>(n));
            for (size_t i = 0; i < n; ++i) p.wshort(static_cast<uint16_t>(text[i]));
        };
        // The lines travel as a bracketed group: subtype 50 with "1" opens it, 51 carries one line
        // each, and 50 with "2" closes it. With no lines the whole group is left out.
        auto start = con.Createpacket(1, 1);
        start->wbyte(240);
        start->wbyte(0);
        start->wbyte(50);
        wide(*start, u"1");
        for (const auto& line : lines) {
            const String cut = line.substr(0, std::min<size_t>(line.size(), 255));
            auto p = con.Createpacket(1, 0);
            // Lines share a packet until it gets too full: a line of 255 characters moves to a new
            // one once the open packet holds 745 bytes.
            if (p->size() >= 1000 - static_cast<int>(cut.size())) p = con.Createpacket(1, 1);
            p->wbyte(240);
            p->wbyte(0);
            p->wbyte(51);
            wide(*p, cut);
        }
        auto end = con.Createpacket(1, 1);
        end->wbyte(240);
        end->wbyte(0);
        end->wbyte(50);
        wide(*end, u"2");
    }
    // The hook runs last, when the whole snapshot has already been written to the connection.
    hook_run(HOOK_CONNECT, player);
}

}  // namespace zk
