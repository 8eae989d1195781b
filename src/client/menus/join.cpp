// The client's half of the join handshake: every message 252 the joined
// server sends between the first challenge and the running game. Whatever the
// server sends is checked before it reaches a table, a list or a path: a value
// out of range abandons the join with code 201, a name that would leave the
// game folder is refused.
#include <algorithm>
#include <cmath>

#include "client/gui/lighting.h"
#include "client/gui/widgets.h"
#include "client/menus/maplist.h"
#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/netaddr.h"
#include "core/random.h"
#include "core/random_table.h"
#include "core/commandline.h"
#include "net/korb.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "lua/bind.h"
#include "net/crypt.h"
#include "net/join.h"
#include "net/net.h"
#include "net/restable.h"
#include "net/server_start.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/image.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/tween.h"
#include "objects/weapons.h"
#include "physics/world/physics_sync.h"
#include "physics/world/smartphysics.h"
#include "world/customtile.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

constexpr char16_t kJoinRed[] = u"\u00A9255000000";
constexpr char16_t kJoinWarn[] = u"\u00A9255150000";

// The pointer is borrowed from men_w_l_join and is null while that page does not exist. The
// message handlers fetch it at the start and stop early on null.
Tgui_joinmen* screen() { return men_w_l_join.get(); }

String server_where() { return ip_to_dotted(e_server_ip) + u":" + str(e_server_port); }

// The answer goes into the joined server's open packet.
std::shared_ptr<Tudp_p> answer() { return udp_con->Createpacket(1, 0); }

void debug_line(const String& text) {
    if (set_debug > 0) con(text);
}

// Gives up the join: the world made so far goes, the loading window shows
// the error page.
void abandon(int code) {
    // The order matters: the world and the windows go first, then the loading window is opened
    // again, and only then is the error put on its page. Callers have to return right after this,
    // since the data they were filling is gone.
    clear();
    e_state_set = 0;
    Tgui_win::closeall();
    if (men_w_l) men_w_l->open();
    if (auto* s = screen()) s->errorprompt(code);
}

// Whether a path built from a name the server sent stays inside the game
// folder.
bool safe_name_path(const String& path) { return path_is_safe(path); }

// In join mode 1 the map is the fixed file maps/temp.map and mapname plays no part; otherwise a
// name such as city gives maps/city.map. Callers pass the result through safe_name_path before
// they use it.
String map_file(const String& mapname) {
    return e_server_joinmode == 1 ? String(u"maps/temp.map") : u"maps/" + mapname + u".map";
}

// Takes tile coordinates, while on_map below takes world positions with 32 to a tile: x = 100 lies
// in tile 3. on_map tests the sign before dividing because integer division rounds toward zero, so
// -5 / 32 would pass as tile 0.
bool in_map_tiles(int x, int y) { return map_in_bounds(x, y); }
// A world position on the map (its tile inside the tile grid).
bool on_map(int x, int y) { return x >= 0 && y >= 0 && in_map_tiles(x / 32, y / 32); }
// Ids start at 1. Where 0 is allowed as no player, as in a hostage's follow, the caller has to
// test for it separately.
bool player_id(int id) { return id >= 1 && id <= 32; }

// ---- challenge, join answer, map answer

void challenge(Tudp_p& p, int sub) {
    // Challenge 100 differs from challenge 0 only in raising this flag; both are answered in the
    // same way.
    if (sub == 100) e_competitive = 1;
    auto* s = screen();
    if (!s || s->menu != 0) {
        con(String(kJoinRed) + u"ERROR: unexpected join challenge (" + server_where() + u")");
        return;
    }
    if (p.avail() < 10) {
        con(String(kJoinWarn) + u"NET: received incomplete join challenge (" + server_where() + u")");
        return;
    }
    // The challenge's answer rides in the request's first proof text: it
    // shows the server that this client receives at its address, so that
    // forged requests cannot take its place while it loads the map.
    const String challenge = p.rsstr();
    // The text is reversed and then put through korb_crypt, so abc goes in as cba and the answer
    // depends on the challenge just received. join_answer treats the server's verification text in
    // the same way.
    const String proof = korb_crypt(String(challenge.rbegin(), challenge.rend()), constants::kJoinNonceKey, 0);
    // The cut changes the setting itself and not just the copy that is sent, so the client goes on
    // with the shortened name.
    if (set_playername.size() > 25) set_playername = set_playername.substr(0, 25);
    auto out = answer();
    // These writes are the message layout. The fields carry no tags, so their order and widths
    // have to match what the server reads: a field added, dropped or moved here shifts everything
    // behind it.
    out->wbyte(252);
    out->wbyte(1);
    out->wsstr(set_playername);
    out->wsstr(korb_crypt(e_server_pw, set_join_pwkey, 0));
    out->wsstr(korb_crypt(constants::kVersion, constants::kJoinVersionKey, 0));
    out->wshort(static_cast<uint16_t>(constants::kVersionNumber));
    out->wint(korb_uid);
    out->wstr(korb_uname);
    out->wbyte(static_cast<uint8_t>(steam_OS));
    out->wstr(steam_uname);
    out->wlong(steam_uid);
    out->wsstr(set_spraylogo);
    out->wsstr(proof);
    out->wsstr(constants::kJoinOpaque2);
    out->wsstr(u"\u00FA1");
    out->wbyte(static_cast<uint8_t>(e_server_joinmode));
    out->wint(set_cw);
    out->wint(set_ch);
    out->wstr(l_name);
    out->wstr(l_iso);
    out->wbyte(static_cast<uint8_t>(set_4by3));
    out->wbyte(1);
    out->wbyte(static_cast<uint8_t>(set_win));
}

void join_answer(Tudp_p& p) {
    auto* s = screen();
    // An answer counts only on pages 0, 4 and 10. On another page it is dropped without a message,
    // so a repeated answer that arrives on page 3 does not restart the join.
    if (!s || (s->menu != 0 && s->menu != 4 && s->menu != 10)) return;
    if (p.avail() < 1) {
        con(String(kJoinWarn) + u"NET: received incomplete join attempt (" + server_where() + u")");
        return;
    }
    const int code = p.rbyte();
    s->error = code;
    switch (code) {
        case 0: {
            // The old world goes before anything of the new server is stored. The weapon values
            // start again from the local file; step 11 of the join data later loads the server's
            // values over them.
            clear();
            weapons_loadValuesFromFile();
            s->joinid = p.rbyte();
            s->mapname = p.rsstr();
            s->clientverification = p.rsstr();
            // All three fields are read before this check, and the check comes before the id or
            // the map name is put to use.
            if (!player_id(s->joinid) || !safe_name_path(map_file(s->mapname))) {
                abandon(201);
                return;
            }
            s->reset();
            s->menu = 3;
            if (men_w_l) men_w_l->title = l[170];
            // Works from s->mapname, so the name has to be stored first. The checksum stays empty
            // when the map file is not there and reads tiles-missing when only the tile set is
            // absent. The server's reply to it arrives in map_answer.
            menu_net_join_calculate_map_checksum();
            String reversed(s->clientverification.rbegin(), s->clientverification.rend());
            auto out = answer();
            out->wbyte(252);
            out->wbyte(3);
            out->wsstr(map_checksum);
            out->wsstr(korb_crypt(reversed, constants::kJoinNonceKey, 0));
            out->wbyte(static_cast<uint8_t>(set_download));
            break;
        }
        case 1: s->pwprompt(); break;
        case 6: s->uservalidation(); break;
        case 8:
            // Code 8 shows no error: page 5 is set, with its retry timer 5000 ahead on the ms
            // clock.
            s->menu = 5;
            s->retrytimer.time = ms + 5000;
            break;
        default:
            if (code == 4) {
                // Code 4 has a text behind it. It is read before errorprompt runs, so the reason
                // is in place when the error page is built.
                s->banreason = p.rsstr();
                Tgui_qp::addBan(e_server_ip, e_server_port);
            }
            s->errorprompt(code);
            break;
    }
}

void map_answer(Tudp_p& p) {
    auto* s = screen();
    if (!s || s->menu != 3 || p.avail() < 1) return;
    const int code = p.rbyte();
    s->error = code;
    // With code 13 nothing is loaded or answered here; mapdownload takes over.
    if (code == 13) {
        s->mapdownload();
        return;
    }
    if (code != 0) {
        s->errorprompt(code);
        return;
    }
    clear();
    // Kept apart because in join mode 1 the loaded file is called temp, and the server's own name
    // for the map would otherwise be lost.
    e_server_realmapname = s->mapname;
    const String name = e_server_joinmode == 1 ? String(u"temp") : s->mapname;
    const int loaded = map_load(name, u"maps/");
    auto out = answer();
    out->wbyte(252);
    out->wbyte(5);
    // After a successful load the name and a fresh checksum are sent, since the file may have
    // changed since join_answer, for instance by a download. After a failure a single string goes
    // out instead: empty, or the error behind a colon, as in ":bad header".
    if (loaded != 0) {
        menu_net_join_calculate_map_checksum();
        out->wsstr(s->mapname);
        out->wsstr(map_checksum);
    } else {
        out->wsstr(map_loaderror.empty() ? String() : u":" + map_loaderror);
        s->errorprompt(20);
    }
}

// ---- settings block

// Reads one group of the settings block when its bytes are there; prints the
// group's message otherwise.
struct Block {
    Tudp_p& p;
    // Stays false once one group has been too short. Later groups are still tried, and
    // server_settings gives its verdict once, after the last of them.
    bool ok = true;
    bool group(int need, StringView message) {
        if (p.avail() >= need) return true;
        con(String(kJoinRed) + String(message));
        ok = false;
        return false;
    }
};

// Turns an age into a start time: with ms at 50000 and ago 10000 the timer holds 40000. A timer
// that does not exist yet is created first, so the caller may pass an empty pointer.
void set_timer_ago(std::shared_ptr<Ttimer>& t, int32_t ago) {
    if (!t) t = Ttimer::set(0);
    // `ago` comes from the server: any value, so the clock arithmetic wraps.
    t->time = ms_difference(ms, ago);
}

void server_settings(Tudp_p& p) {
    auto* s = screen();
    if (!s || p.avail() < 1) return;
    if (s->joinstep != 0) {
        con(String(kJoinRed) + u"ERROR: unexpected joindata (step 0 expected)");
        s->errorprompt(201);
    }
    const int code = p.rbyte();
    s->error = code;
    if (code != 0) {
        s->errorprompt(code);
        return;
    }
    if (!map_loaderror.empty() || map_name.empty()) {
        s->errorprompt(20);
        return;
    }
    e_server = 0;
    // Holds 2 while the block is read. Success puts it back to 0 at the end of the method, a
    // refused block does so through abandon.
    e_state_set = 2;
    debug_line(u"receiving server data (" + str(p.avail()) + u" b)");
    Block b{p};
    bool light_refused = false;
    s->mapname = p.rsstr();
    e_server_name = p.rsstr();
    set_sv_name[1] = e_server_name;
    game_score_t = p.rshort();
    game_score_ct = p.rshort();
    set_sv_roundtime[1] = p.rbyte();
    set_sv_freezetime[1] = p.rbyte();
    set_sv_c4timer[1] = p.rbyte();
    set_timer_ago(game_roundstart, p.rint());
    game_phase = p.rbyte();
    const int bomb = p.rbyte();
    // The byte counts in thousands of the ms clock, so 10 is an age of 10000. For 0 the age passed
    // is ms itself, which leaves the timer at 0.
    if (bomb != 0) set_timer_ago(game_bombtimer, bomb * 1000);
    else set_timer_ago(game_bombtimer, ms);
    // A bad map name only lowers the flag. Reading goes on, and the join is given up in one place
    // after the closing marker.
    if (!safe_name_path(map_file(s->mapname))) b.ok = false;
    // The later groups are nested in this one, so a block too short for these six values skips
    // them all and prints one group message instead of a whole series.
    if (b.group(6, u"ERROR: failed to load server settings")) {
        set_sv_maxplayers[1] = p.rbyte();
        set_sv_fow[1] = p.rbyte();
        set_sv_specmode[1] = p.rbyte();
        set_sv_gamemode[1] = p.rbyte();
        set_sv_respawndelay[1] = p.rbyte();
        set_sv_infammo[1] = p.rbyte();
        if (b.group(3, u"ERROR: failed to load server settings V > 0118")) {
            set_sv_radar[1] = p.rbyte();
            set_sv_supply[1] = p.rsstr();
            set_sv_buymenu[1] = p.rsstr();
        }
        if (b.group(2, u"ERROR: failed to load server settings V > 0119")) {
            set_sv_hud[1] = p.rbyte();
            set_sv_flashlight[1] = p.rbyte();
        }
        if (b.group(2, u"ERROR: failed to load server settings V > 0122")) {
            set_sv_smokeblock[1] = p.rbyte();
            set_sv_hovertext[1] = p.rbyte();
        }
        if (b.group(1, u"ERROR: failed to load server settings V > 0127")) set_sv_ff[1] = p.rbyte();
        if (b.group(15, u"ERROR: failed to load server settings V > 1001")) {
            const String back = p.rsstr();
            map_back_scr_x = static_cast<float>(p.rint());
            map_back_scr_y = static_cast<float>(p.rint());
            map_back_scr_tile = p.rint();
            set_sv_forcelight[1] = p.rbyte();
            // Sent one higher than meant, so that the unsigned field can carry -1: 0 gives -1 and
            // 721 gives 720.
            set_sv_daylighttime[1] = static_cast<int>(p.rshort()) - 1;
            // The background is a picture under gfx/; a name that leaves the
            // folder is not looked at.
            if (back != map_back && (back.empty() || safe_name_path(u"gfx/backgrounds/" + back)))
                map_setBackground(back);
        }
        if (b.group(2, u"ERROR: failed to load server settings V > 1002")) {
            set_sv_recoil[1] = p.rbyte();
            set_sv_hudscale[1] = p.rbyte();
        }
        if (b.group(1, u"ERROR: failed to load server settings V > 1003")) set_sv_voicechat[1] = p.rbyte();
        if (b.group(3, u"ERROR: failed to load server settings V > 1004")) {
            e_server_os = p.rbyte();
            set_sv_lagcompensation = p.rbyte();
            e_server_lua = p.rbyte();
        }
        // The divisor's group counts the bind count that follows it.
        if (b.group(2, u"ERROR: failed to load server settings V > 1005"))
            set_sv_lagcompensationdivisor = p.rbyte();
        const int binds = p.rbyte();
        // A bind takes two bytes, so 3 binds need 6. A count of 0 passes too and leaves the list
        // empty, which removes binds kept from an earlier server.
        if (b.group(2 * binds, u"ERROR: failed to load server settings V > 1007 (Lua binds - short based)")) {
            // The block carries the server's whole bind list.
            lua_bind::list.clear();
            for (int i = 0; i < binds; ++i) lua_bind::AddBindNumber(p.rshort());
        }
        if (b.group(5, u"ERROR: failed to load server settings V > 1006")) {
            // The table is rebuilt from the server's number, so the random values no longer depend
            // on the seed this client used before.
            set_random = p.rint();
            TRandom::GenerateSeed(set_random);
            set_sv_offscreendamage[1] = p.rbyte();
        }
        if (b.group(1, u"ERROR: failed to load server settings V > 1007")) {
            set_sv_leaderboard[1] = p.rbyte();
            set_sv_physics[1] = p.rbyte();
            physics_join_receive();
        }
        if (set_sv_forcelight[1] != 0 && light_engine_supported == 0) {
            light_engine_unsupported_warning = 30000;
            con(String(kJoinRed) + u"ERROR: You can't play on a server with force light because your system does not "
                               u"support it! :(");
            b.ok = false;
            // Kept apart from ok only to choose code 202 instead of 201 at the end.
            light_refused = true;
        }
    }
    // Values are read purely by position, so this marker also shows that the groups above consumed
    // the bytes the server wrote for them. After a shifted read the text would hardly come out as
    // ACK.
    const bool marker = p.avail() > 3 && p.rsstr() == u"ACK";
    if (!marker) con(String(kJoinRed) + u"ERROR: failed to load server settings (ACK failure)");
    if (marker && b.ok) {
        e_state_set = 0;
        korb_user_update = 0;
        // Opens join_data for step 1. The player list is emptied at the same time because the
        // records of that step fill it from nothing.
        s->joinstep = 1;
        Tpl::freeall();
        return;
    }
    abandon(light_refused ? 202 : 201);
}

// ---- join data steps

// One step's reader: the records of one message. false: the data ran short
// or held a value out of range.
struct Step {
    // Needed because the steps do not run in the order of their numbers: 1 to 6, then 10, 7, 8, 9
    // and on to 11.
    int next;
    const char16_t* debug;  // nullptr: no debug line
    const char16_t* error;
    bool (*record)(Tudp_p& p);
    // Runs once, on the message without records that closes the step; null where nothing has to be
    // finished.
    void (*end)();
};

bool players_record(Tudp_p& p) {
    if (p.avail() <= 20) return false;
    const int id = p.rbyte();
    if (!player_id(id)) return false;
    // One record per id: a second record of an id replaces the first.
    Tpl::free(id);
    auto pl = Tpl::add(0, id);
    if (!pl) return false;
    pl->name = korb_crypt(p.rsstr(), constants::kJoinNameKey, 1);
    pl->sprayname = korb_crypt(p.rsstr(), constants::kJoinSprayKey, 1);
    if (p.avail() > 3) pl->korbid = p.rint();
    if (p.avail() > 7) {
        pl->steamos = p.rbyte();
        pl->steamname = p.rstr();
        pl->steamid = p.rlong();
        pl->korbname = p.rstr();
    }
    // The strings above vary in length, so the size tested at the start says nothing about what is
    // left. The fixed part needs its own test.
    if (p.avail() < 18) return false;
    pl->team = p.rbyte();
    pl->specstate = p.rbyte();
    pl->look = p.rbyte();
    // Sent 1000 higher, so that the unsigned field can carry a negative score: 995 means -5.
    pl->score = static_cast<int>(p.rshort()) - 1000;
    pl->deaths = p.rshort();
    pl->assists = p.rshort();
    pl->mvp = p.rshort();
    pl->rank = p.rbyte();
    // Any position is a player's: dead players and spectators look wherever
    // their camera stands, also beyond the map's last tile.
    const int x = p.rshort(), y = p.rshort();
    if (pl->team > 3) return false;
    pl->x = static_cast<float>(x);
    pl->y = static_cast<float>(y);
    // The player pass of a running physics world copies each body's position
    // into its player: the body goes where the player stands.
    PhysicsPlayer::SetPosition(id, x, y);
    // A full turn is spread over 65536 steps, so 16384 gives 90 degrees.
    pl->rot = static_cast<float>(p.rshort()) * 360.0f / 65536.0f;
    pl->health = p.rbyte();
    pl->armor = p.rbyte();
    pl->setspecialbyte(p.rbyte());
    // Both bytes are read before the weapon is tested, because the mode is sent even when the
    // weapon is 0 and the next field has to start at the right byte.
    const int weapon = p.rbyte();
    const int mode = p.rbyte();
    if (weapon != 0) {
        if (!weapon_valid(weapon)) return false;
        pl->setweapon(weapon, 1);
        if (pl->weapon) pl->weapon->mode = mode;
    }
    // A logo name that leaves the folder costs the player only the spray; the record still counts.
    if (!pl->sprayname.empty() && safe_name_path(u"logos/" + pl->sprayname)) pl->setspray(pl->sprayname, pl->spraycol);
    if (p.avail() > 2) {
        pl->votekick = p.rbyte();
        pl->votemap = p.rshort();
    }
    return true;
}

void players_end() {
    auto* s = screen();
    // Null when no record came for this client's id. For its own player the client uses its local
    // spray settings instead of those in the record.
    e_player = s ? Tpl::get(s->joinid) : nullptr;
    if (e_player) {
        e_player->spraycol = set_spraycolor;
        if (!set_spraylogo.empty() && safe_name_path(u"logos/" + set_spraylogo))
            e_player->setspray(set_spraylogo, set_spraycolor);
    }
}

bool hostage_record(Tudp_p& p) {
    if (p.avail() <= 7) return false;
    const int id = p.rbyte();
    const int health = p.rbyte(), look = p.rbyte(), follow = p.rbyte();
    const int x = p.rshort(), y = p.rshort();
    if (id < 1 || id > kHostageMaxId || (follow != 0 && !player_id(follow)) || !on_map(x, y)) return false;
    // A second record of an id updates the hostage already in the list instead of adding another.
    auto h = Thostage::get(id);
    if (!h) {
        h = std::make_shared<Thostage>();
        h->id = id;
        h->tx = h->ty = -1;
        Thostage::list.add(h);
    }
    h->health = health;
    h->look = look;
    h->follow = follow;
    h->x = static_cast<float>(x);
    h->y = static_cast<float>(y);
    h->tilex = x / 32;
    h->tiley = y / 32;
    h->rot = static_cast<float>(Rand(1, 360));
    return true;
}

bool item_record(Tudp_p& p) {
    if (p.avail() <= 10) return false;
    const int id = p.rshort();
    const int typ = p.rbyte();
    const int x = p.rshort(), y = p.rshort();
    // Item positions are sent in tiles, not in world units as for hostages, so they are tested
    // without dividing by 32.
    if (id < 1 || !weapon_valid(typ) || !in_map_tiles(x, y)) return false;
    auto it = Titem::add(id, typ, x, y);
    it->ammoin = p.rshort();
    it->ammo = p.rshort();
    it->rot = static_cast<float>(Rand(1, 360));
    return true;
}

bool entity_record(Tudp_p& p) {
    if (p.avail() <= 4) return false;
    const int x = p.rshort(), y = p.rshort();
    const int state = p.rbyte();
    if (!in_map_tiles(x, y)) return false;
    Tee::run(x, y, state, 1, 0, 0, 0);
    return true;
}

bool object_record(Tudp_p& p) {
    if (p.avail() <= 14) return false;
    const int id = p.rshort();
    const int typ = p.rbyte();
    const int health = p.rbyte(), mode = p.rbyte();
    // Sent with 32768 added, so that objects may stand at negative positions: 32700 means -68.
    const int x = static_cast<int>(p.rshort()) - 32768, y = static_cast<int>(p.rshort()) - 32768;
    const int player = p.rbyte(), team = p.rbyte();
    const float rot = p.rfloat();
    if (id < 1 || id > kDoMaxId || !do_known(typ) || player > 32) return false;
    auto o = Tdo::add(id, typ, x, y);
    if (!o) return false;
    o->health = health;
    o->mode = mode;
    o->player = player;
    o->team = team;
    // Any four bytes can arrive as a float, including NaN and infinity, which would spread through
    // later arithmetic. Such an angle becomes 0.
    o->rot = std::isfinite(rot) ? rot : 0.0f;
    return true;
}

bool projectile_record(Tudp_p& p) {
    if (p.avail() <= 6) return false;
    const int id = p.rbyte(), typ = p.rbyte(), player = p.rbyte();
    const int x = p.rshort(), y = p.rshort();
    // These two types are skipped without failing the step, but only after the whole record is
    // read, so that the next one starts at the right byte.
    if (typ == 51 || typ == 52) return true;
    if (!weapon_valid(typ) || player > 32 || !on_map(x, y)) return false;
    Tpro::addground(id, typ, player, x, y);
    return true;
}

bool resource_record(Tudp_p& p) {
    if (p.avail() < 1) return false;
    const String path = p.rsstr();
    // Ids are places in the list: an entry cannot be dropped, so a path out
    // of the game folder refuses the whole list.
    if (!safe_name_path(path)) return false;
    Trestable::receiveList.push_back(path);
    return true;
}

void resources_end() { Trestable::createClientTable(); }

bool image_record(Tudp_p& p) {
    if (p.avail() <= 18) return false;
    const int id = p.rshort();
    String path = p.rsstr();
    // A leading ? marks a short form that the resource table expands. The table is built at the
    // end of step 10, which is why that step has to run before the images of step 7.
    if (path.size() > 2 && path[0] == u'?') path = Trestable::longversion(path);
    if (starts_with(path, u"mods")) path = mods_fix_resource_path(path);
    auto o = Tdo::get(id);
    // An id that belongs to an object of another type is treated like an unknown one: the record
    // is read to its end and dropped.
    if (o && o->typ != 40) o = nullptr;
    if (p.avail() < 16) return false;
    std::array<int, 3> colour{};
    for (int& c : colour) c = p.rbyte();
    const float alpha = p.rfloat(), sx = p.rfloat(), sy = p.rfloat();
    const int blend = p.rbyte(), frame = p.rshort();
    // An image that can carry children has its parent's id after the frame;
    // the object's mode, from its dynamic object record, says whether one
    // follows.
    const bool has_parent = o && (o->mode == 10 || o->mode == 11);
    const int parent = has_parent ? p.rshort() : 0;
    int ptyp = p.rbyte(), ptypid = 0, pmode = 0;
    if (ptyp != 0) {
        ptypid = p.rshort();
        pmode = p.rbyte();
    }
    const int shadow = p.rbyte();
    if (p.avail() < 1) {
        con(String(kJoinRed) + u"ERROR: failed to load dynamic object image data (collision flag)");
        return false;
    }
    const int collision = p.rbyte();
    int cmode = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    if (collision == 1) {
        if (p.avail() < 9) {
            con(String(kJoinRed) + u"ERROR: failed to load dynamic object image data (collision data)");
            return false;
        }
        cmode = p.rbyte();
        cx = static_cast<int>(p.rshort()) - 32768;
        cy = static_cast<int>(p.rshort()) - 32768;
        cw = p.rshort();
        ch = p.rshort();
    }
    // An unknown object, or a picture path out of the game folder: the
    // record is read and dropped.
    if (!o || !safe_name_path(path)) return true;
    o->path = path;
    // The image is set up from its path before the server's values go in:
    // the set-up starts a picture at its first frame, and the frame the
    // server sent must stay.
    o->iniimage();
    o->color = colour;
    auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    o->alpha = finite(alpha, 1.0f);
    o->scalex = finite(sx, 1.0f);
    o->scaley = finite(sy, 1.0f);
    // Only an upper limit is needed, since the value comes from one byte and cannot be negative.
    o->blendmode = std::min(blend, 3);
    o->frame = frame;
    if (has_parent) o->parentId = parent;
    o->phys_parent_typ = ptyp;
    o->phys_parent_typid = ptypid;
    o->phys_parent_mode = pmode;
    o->shadow = shadow;
    if (collision == 1) {
        auto c = Tdoc::add(o, cx, cy, cw, ch);
        if (c) c->mode = cmode;
    }
    return true;
}

// Waits for the end of the step because a child's record may name a parent whose own record comes
// later.
void images_end() { dimg_updateparents(); }

bool tween_record(Tudp_p& p) {
    if (p.avail() <= 2) return false;
    Ttween::receive(p);
    return true;
}

bool tile_record(Tudp_p& p) {
    if (p.avail() < 11) return false;
    // The casts bring back the sign: 65535 becomes -1, which lies outside the map.
    const int x = static_cast<int16_t>(p.rshort()), y = static_cast<int16_t>(p.rshort());
    const int tile = p.rbyte();
    int v[6];
    for (int& b : v) b = p.rbyte();
    if (!in_map_tiles(x, y)) return false;
    // A tile number above map_tls_c is passed over and the join goes on, whereas a position
    // outside the map fails the step.
    if (tile <= map_tls_c) Tcustomtile::addcheck(x, y, tile, v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
}

// Entry i belongs to step i + 1, as counted_step assumes. An entry inserted in the middle would
// move the steps behind it, so the index there has to change with this table.
const Step kSteps[] = {
    {2, u"receiving player data (", u"ERROR: failed to load player data", players_record, players_end},
    {3, u"receiving hostage data (", u"ERROR: failed to load hostage data", hostage_record, nullptr},
    {4, u"receiving item data (", u"ERROR: failed to load item data", item_record, nullptr},
    {5, u"receiving entity states (", u"ERROR: failed to load entity states", entity_record, nullptr},
    {6, u"receiving dynamic object data (", u"ERROR: failed to load dynamic object data", object_record,
     nullptr},
    {10, u"receiving projectile data (", u"ERROR: failed to load projectile data", projectile_record, nullptr},
    {8, u"receiving dynamic object image data (", u"ERROR: failed to load dynamic object image data",
     image_record, images_end},
    {9, u"receiving tween data (", u"ERROR: failed to load tween data", tween_record, nullptr},
    {11, u"receiving custom tile data (", u"ERROR: failed to load custom tile data", tile_record, nullptr},
    {7, nullptr, u"ERROR: failed to load resource path data", resource_record, resources_end},
};

// The step table entry of a counted step (1..10), null for the others.
const Step* counted_step(int step) {
    static const int index[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (step < 1 || step > 10) return nullptr;
    return &kSteps[index[step]];
}

void fail_step(const String& message) {
    con(String(kJoinRed) + message);
    // With joinstep at 0, join data still on its way is reported and ignored by join_data instead
    // of being read into a world that has been cleared.
    if (auto* s = screen()) s->joinstep = 0;
    abandon(201);
}

// Steps 1 to 10: one message of records; a message without records ends
// the step.
void run_counted(Tudp_p& p, int step) {
    auto* s = screen();
    const Step& st = *counted_step(step);
    if (step == 9) {
        Tcustomtile::list.clear();
        Tcustomtile::batch.clear();
    }
    // Twelve players may come as messages with n = 8, n = 4 and n = 0. The first two leave
    // joinstep alone; the 0 runs the end function and moves on. A step without data is a single
    // message with 0.
    const int n = p.rbyte();
    if (st.debug) debug_line(String(st.debug) + str(p.avail()) + u" b, " + str(n) + u")");
    for (int i = 0; i < n; ++i)
        if (!st.record(p)) {
            fail_step(st.error);
            return;
        }
    if (step == 9) Tcustomtile::endbatch();
    if (n != 0) return;
    if (st.end) st.end();
    s->joinstep = st.next;
}

void run_mapcycle(Tudp_p& p) {
    auto* s = screen();
    const int n = p.rbyte();
    // Here 255 is not a count but announces the size of the table. It has to arrive before the
    // names, which are accepted only inside that size, and it limits a message of names to 254.
    if (n == 255) {
        const int size = p.rshort();
        map_cycle_noDouble.assign(static_cast<size_t>(size), String());
        debug_line(u"receiving map cycle size: " + str(size));
        return;
    }
    debug_line(u"receiving map cycle data (" + str(p.avail()) + u" b, " + str(n) + u")");
    for (int i = 0; i < n; ++i) {
        const int index = p.rshort();
        const String name = p.rsstr();
        // A wrong index costs only its own entry. The name has already been read, so the loop can
        // go on with the next one.
        if (index < 0 || static_cast<size_t>(index) >= map_cycle_noDouble.size()) {
            con(String(kJoinRed) + u"ERROR: invalid mapcycle map index " + str(index) + u" with map " + name);
            continue;
        }
        map_cycle_noDouble[static_cast<size_t>(index)] = name;
    }
    if (n == 0) s->joinstep = 13;
}

void run_mods(Tudp_p& p) {
    auto* s = screen();
    const String list = p.avail() >= 1 ? p.rstr() : String();
    // The old list goes first, so an empty text leaves no mods. Parts are trimmed, so "a, b" gives
    // a and b; an unsuitable name is left out without failing the join.
    set_clientModList.clear();
    for (const auto& part : split(list, u",")) {
        const String mod = trimstr(part);
        // A mod folder name names one folder under mods/.
        if (!mod.empty() && safe_name_path(u"mods/" + mod) && find(mod, u"/") < 0 && find(mod, u"\\") < 0)
            set_clientModList.push_back(mod);
    }
    debug_line(u"receiving enabled server mods: " + (list.empty() ? String(u"<no server mods enabled>") : list));
    LoadScreen::PROCESS_MODS = 1000;
    TModLoader::ReloadMods(0);
    s->joinstep = 200;
}

void run_final(Tudp_p& p) {
    debug_line(u"receiving final ACK (" + str(p.avail()) + u" b)");
    if (!(p.avail() > 3 && p.rsstr() == u"ACK")) {
        fail_step(u"ERROR: failed to load server settings (final ACK failure)");
        return;
    }
    debug_line(u"switching to ingame mode...");
    game_start_client();
    // The last answer is written only after game_start_client has returned, so the server hears of
    // it once the client has switched over.
    auto out = answer();
    out->wbyte(252);
    out->wbyte(10);
}

void join_data(Tudp_p& p) {
    auto* s = screen();
    if (!s || p.avail() < 2) return;
    const int step = p.rbyte();
    // joinstep is the gate for all join data: only the step it names is read. It is 0 before the
    // settings block is accepted and again after a failed step, hence the separate message.
    if (step != s->joinstep) {
        if (s->joinstep == 0)
            con(String(kJoinRed) + u"ERROR: ignoring joindata " + str(step) +
                u" (an error occured in previous data / data unexpected)");
        else
            con(String(kJoinRed) + u"ERROR: unexpected joindata " + str(step) + u" (step " + str(s->joinstep) +
                u" expected)");
        return;
    }
    e_state_set = 2;
    if (counted_step(step)) {
        run_counted(p, step);
    } else if (step == 11) {
        auto bank = p.rbank();
        if (!bank) {
            fail_step(u"ERROR: failed to load weapon settings");
            return;
        }
        // The loader takes no argument, so the data has to be in this shared variable before it is
        // called.
        weaponDataCompressed = std::make_shared<Bank>(std::move(*bank));
        weapons_loadValuesFromCompressedBank();
        s->joinstep = 12;
    } else if (step == 12) {
        run_mapcycle(p);
    } else if (step == 13) {
        run_mods(p);
    } else if (step == 200) {
        run_final(p);
        return;  // the game runs now
    } else {
        con(String(kJoinRed) + u"ERROR: unexpected joindata (unknown step " + str(step) + u")");
        abandon(201);
        return;
    }
    // Takes back only the 2 set above; after a failed step abandon has already put 0 here. The
    // final step returns earlier and leaves the state as the started game has it.
    if (e_state_set == 2) e_state_set = 0;
}

}  // namespace

int menu_net_join() {
    if (!udp_p) return 0;
    Tudp_p& p = *udp_p;
    if (p.avail() < 1) return 0;
    const int sub = p.rbyte();
    switch (sub) {
        case 0:
        case 100: challenge(p, sub); break;
        case 2: join_answer(p); break;
        case 4: map_answer(p); break;
        case 6: server_settings(p); break;
        case 7: join_data(p); break;
        case 50: transfer_get(); break;
        default:
            con(String(kJoinWarn) + u"M-NET: received unexpected join step (" + str(sub) + u", " + server_where() + u")");
            break;
    }
    return 0;
}

// True means that the notice went into a packet; false that there was nothing to withdraw or the
// connection no longer exists.
bool menu_join_cancel() {
    auto* s = screen();
    // Admitted (an id given) and neither refused nor in the game yet, or
    // still connecting: the request may be on its way, and the server finds
    // the player its answer would have named by this connection.
    if (e_server == 1 || !s) return false;
    const bool admitted = s->joinid != 0 && (s->menu == 3 || s->menu == 10);
    if (!admitted && s->menu != 0) return false;
    auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0);
    if (!c) return false;
    auto out = c->Createpacket(1, 0);
    out->wbyte(253);
    out->wbyte(9);
    return true;
}

void menu_net_join_calculate_map_checksum() {
    // Emptied first, so that each early return below leaves an empty text and not the checksum of
    // the previous map.
    map_checksum.clear();
    const String mapname = screen() ? screen()->mapname : String();
    const String path = map_file(mapname);
    if (!safe_name_path(path)) return;
    if (file_type(path) == FILETYPE_FILE) map_checksum = SHA256String(Checksum(path));
    if (map_checksum.empty()) return;
    const String tiles =
        e_server_joinmode == 1 ? TmapPreview::GetTileset(u"temp", u"maps/") : TmapPreview::GetTileset(mapname, u"maps/");
    if (tiles.empty()) return;
    // A tile-set name out of the game folder counts as missing.
    const String tile_path = u"gfx/tiles/" + tiles;
    // Replaces the checksum just computed, so a client that has the map but lacks its tile set
    // does not report a matching map to the server.
    if (!safe_name_path(tile_path) || file_type(tile_path) != FILETYPE_FILE) map_checksum = u"tiles-missing";
}

}  // namespace zk
