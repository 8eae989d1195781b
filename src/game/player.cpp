// The player record and the player list.
#include "game/player.h"

#include <algorithm>
#include <cstdlib>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/above.h"
#include "game/modes.h"
#include "net/udp/udp.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

// Missing keys and null entries read as 0, and reading adds no entry.
int StatsMap::GetValue(const String& key) const {
    auto it = values.find(key);
    return it == values.end() || !it->second ? 0 : it->second->value;
}

void StatsMap::IncValue(const String& key, int n) {
    auto& slot = values[key];
    if (!slot) slot = std::make_shared<RoundDataInt>();
    slot->value += n;
}

Tpl::Tpl() {
    // release() lists the same nine timers; one added here must be added there, or it stays in
    // Ttimer::list.
    for (auto* t : {&net_synctimer, &net_lastmsg, &net_trace, &net_tracelr, &as_timer, &firetimer, &reloadtimer,
                    &proctimer, &respawn})
        *t = Ttimer::set(0);
    // A new player may chat at once.
    net_lastmsg->reset(-10000);
}

Tpl::~Tpl() { release(); }

// Runs from free() and once more from the destructor. Others may hold the record long after it
// left the list, so timers and buffers go here at once and not with the last holder.
void Tpl::release() {
    for (auto* t : {&net_synctimer, &net_lastmsg, &net_trace, &net_tracelr, &as_timer, &firetimer, &reloadtimer,
                    &proctimer, &respawn})
        if (*t) Ttimer::list.remove(*t);
    nodes.clear();
    ai_path.clear();
    transfer.clear();
    spray.reset();
    avatar.reset();
}

// Mode 1 gives the lowest free id: with 1, 2 and 4 in use, 3. An id of 0 or more overrides it. In
// other modes, -1 leaves the id at 0 for the caller to set.
std::shared_ptr<Tpl> Tpl::add(int mode, int id) {
    int candidate = 0;
    if (mode == 1) {
        for (int c = 1; c <= 32 && candidate == 0; ++c) {
            bool used = false;
            for (const auto& p : list)
                if (p->id == c) {
                    used = true;
                    break;
                }
            if (!used) candidate = c;
        }
        if (candidate == 0) {
            // The join or the bot creation refuses this one participant.
            stdout_line(u"Tpl.add - unable to get free id (Cset_playeridlimit=32)");
            return nullptr;
        }
    }
    // The initialiser of a local static runs once, so the handler is registered at the first add
    // and not again.
    static const bool cleanup = [] {
        // Records still listed at exit go before the timer list does.
        std::atexit([] { list.clear(); });
        return true;
    }();
    (void)cleanup;
    auto p = std::make_shared<Tpl>();
    list.add(p);
    p->id = id >= 0 ? id : candidate;
    if (p->id >= 1 && p->id <= 32)
        for (int i = 1; i <= 32; ++i) set_server_voicemute(p->id, i) = 0;
    p->setMute(0);
    // The loop above clears the row of the id, this one its column, so that a newcomer inherits no
    // entry from an earlier holder of the id.
    if (e_server == 1 && p->id >= 1 && p->id <= 32)
        for (int i = 1; i <= 32; ++i) set_server_voicemute(i, p->id) = 0;
    return p;
}

int Tpl::free(int id) {
    // Votes for the leaver and bots aiming at him forget him.
    auto clear_votes = [id] {
        for (const auto& p : list) {
            if (p->votekick == id) p->votekick = 0;
            if (p->ai_target == id) p->ai_target = 0;
        }
    };
    // Done before the lookup, so a stale id is forgotten even when no record has it and 0 is
    // returned.
    clear_votes();
    auto p = get(id);
    if (!p) return 0;
    if (id >= 1 && id <= 32 && flashlights[static_cast<size_t>(id - 1)])
        light_switch_off(*flashlights[static_cast<size_t>(id - 1)]);
    p->release();
    list.remove(p);
    clear_votes();
    hud_vote_screen_update();
    return 1;
}

void Tpl::freeall() {
    for (auto it = list.begin(); it != list.end(); ++it) {
        // This copy keeps the record alive while its link is taken out of the list.
        auto p = *it;
        p->release();
        list.remove(it.link());
    }
    for (auto& light : flashlights)
        if (light) light_switch_off(*light);
}

namespace {

// The place in the list of the record last found under each id 1..32. It is
// checked at each use: records come and go, and an id may be given anew.
std::array<TList<Tpl>::Link, 33> id_places;

}  // namespace

// Tries the remembered place first, and accepts it just when the record there still has this id.
// Otherwise the list is walked and the place noted for next time; ids above 32 are walked for on
// each call.
std::shared_ptr<Tpl> Tpl::get(int id) {
    if (id < 1) return nullptr;
    const bool indexed = id < static_cast<int>(id_places.size());
    if (indexed) {
        const auto& place = id_places[static_cast<size_t>(id)];
        if (place.valid())
            if (auto p = place.value(); p && p->id == id) return p;
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id != id) continue;
        if (indexed) id_places[static_cast<size_t>(id)] = it.link();
        return *it;
    }
    return nullptr;
}

std::shared_ptr<Tpl> Tpl::getbot(int id) {
    auto p = get(id);
    return p && p->bot == 1 ? p : nullptr;
}

std::shared_ptr<Tudp_con> Tpl::getcon(int id) {
    auto p = get(id);
    return p ? p->con : nullptr;
}

std::shared_ptr<Tpl> Tpl::getbycon(const Tudp_con* con) {
    if (!con) return nullptr;
    for (const auto& p : list)
        if (p->con.get() == con) return p;
    return nullptr;
}

std::shared_ptr<Tpl> Tpl::getbyipport(int32_t ip, int port) {
    const auto port16 = static_cast<uint16_t>(port);
    for (const auto& p : list) {
        if (p->ip == ip && p->port == port16) return p;
        if (p->con && p->con->ip == ip && p->con->port == port16) return p;
    }
    return nullptr;
}

// A name goes before a number. The length test refuses text that is more than the number: as ids,
// 7 finds player 7, while 007 and 7abc find nobody.
std::shared_ptr<Tpl> Tpl::getbystring(StringView text) {
    for (const auto& p : list)
        if (p->name == text) return p;
    const int n = to_int(text);
    if (n > 0 && str(n).size() == text.size()) return get(n);
    return nullptr;
}

namespace {

template <class Pred>
int count_if(Pred pred) {
    int n = 0;
    for (const auto& p : Tpl::list)
        if (pred(*p)) ++n;
    return n;
}

}  // namespace

int Tpl::count_t() { return count_if([](const Tpl& p) { return p.team == 1; }); }
// Above 1 takes in team 3, the VIP.
int Tpl::count_ct() { return count_if([](const Tpl& p) { return p.team > 1; }); }
int Tpl::count_t_nobot() { return count_if([](const Tpl& p) { return p.team == 1 && p.bot == 0; }); }
int Tpl::count_ct_nobot() { return count_if([](const Tpl& p) { return p.team > 1 && p.bot == 0; }); }
int Tpl::count_t_bot() { return count_if([](const Tpl& p) { return p.team == 1 && p.bot == 1; }); }
int Tpl::count_ct_bot() { return count_if([](const Tpl& p) { return p.team > 1 && p.bot == 1; }); }

int Tpl::count_look(int team, int look) {
    return count_if([team, look](const Tpl& p) {
        if (p.look != look) return false;
        // Team 2 leaves out team 3, whereas 3 and up takes both. This differs from count_living,
        // where 2 includes team 3.
        return (team == 1 && p.team == 1) || (team == 2 && p.team == 2) || (team >= 3 && p.team >= 2);
    });
}

// Team 0 counts all who live, players without a team included; values outside 0 to 2 give 0.
int Tpl::count_living(int team) {
    if (team < 0 || team > 2) return 0;
    return count_if([team](const Tpl& p) {
        if (p.health < 1) return false;
        return team == 0 || (team == 1 && p.team == 1) || (team == 2 && p.team > 1);
    });
}

int Tpl::count_in_area(int x, int y, int w, int h) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // The last tile is inside: x 5 and w 3 cover 5 to 7. 64 bits keep a large x plus w from
    // overflowing.
    const int64_t x2 = static_cast<int64_t>(x) + w - 1, y2 = static_cast<int64_t>(y) + h - 1;
    return count_if([=](const Tpl& p) {
        return p.health >= 1 && p.tilex >= x && p.tilex <= x2 && p.tiley >= y && p.tiley <= y2;
    });
}

// The own player or an unchanged value ends it early, so the same value is not passed on twice.
// The result is 0 in each case.
int Tpl::setMute(int value) {
    if (this == e_player.get() || value == voiceMute) return 0;
    voiceMute = value;
    // Only a client with voice chat in force passes it on.
    game_voice_setmute(id, value);
    return 0;
}

void Tpl::setMuteAll(int value) {
    for (const auto& p : list)
        if (p != e_player) p->voiceMute = value;
}

int Tpl::getMuteByID(int id) {
    auto p = get(id);
    // An unknown id counts as muted.
    return p ? p->voiceMute : 1;
}

// Packs the equipment into one number for setspecialbyte. Bomb and defuse share bit 1, which the
// reader tells apart by team. A bomb carrier with flashlight gives 1 + 32 = 33.
int Tpl::getspecialbyte() const {
    int bits = 0;
    if (bomb + defuse > 0) bits += 1;
    if (nv > 0) bits += 2;
    if (team == 3) bits += 4;
    if (flag == 1) bits += 8;
    if (gasmask == 1) bits += 16;
    if (flashlight == 1) bits += 32;
    return bits;
}

void Tpl::setspecialbyte(int bits) {
    if (bits & 1) {
        // The team must be set before the call, and this bit read before bit 4 turns the team to
        // 3. Bits 1, 2 and 4 just switch on; 8, 16 and 32 also switch off.
        if (team == 1) {
            bomb = 1;
            Titem::give(id, 55, 0, 0);
        } else if (team == 2) {
            defuse = 1;
        }
    }
    if (bits & 2) nv = 1;
    if (bits & 4) {
        team = 3;
        armor = 200;
    }
    flag = (bits & 8) ? 1 : 0;
    gasmask = (bits & 16) ? 1 : 0;
    flashlight = (bits & 32) ? 1 : 0;
}

void Tpl::setspray(const String& file, int colour) {
    // When the logo is missing or has the wrong size, the earlier spray stays as it was.
    auto pixmap = LoadPixmap(u"logos/" + file);
    if (!pixmap) return;
    if (pixmap->width != 32 || pixmap->height != 32) {
        // The wrong logo is refused; the game goes on without it.
        stdout_line(u"INVALID SPRAYLOGO SIZE!\nOnly grayscale spraylogos with a size of 32x32 pixels are allowed.\n"
                    u"Please remove '" + file + u"' from your logos folder!\nAlso read 'logos/spraylogo info.txt'!");
        return;
    }
    // One byte per pixel, row by row; the media layer of this build reads no
    // pixels, so the logo travels blank.
    spraybank = std::make_shared<Bank>(CompressBank(Bank(1024)));
    sprayname = file;
    spraycol = std::clamp(colour, 0, 7);
}

int Tpl::getspray() {
    if (!spraybank) return 0;
    // Damaged data is no spray, even when zlib filled the size it claims.
    auto plain = UncompressBankChecked(*spraybank, 1024);
    if (!plain || plain->size() != 1024) return 0;
    // The client rebuilds the picture from the bytes; the server draws none.
    spray.reset();
    return 1;
}

// Inventory.

namespace {

// 0 marks an item on the ground, so it is refused as an owner.
bool owns(const Titem& item, int player) { return player > 0 && item.player == player; }

bool player_zoom_type(int typ) { return typ == 31 || typ == 33 || typ == 34 || typ == 35 || typ == 36 || typ == 37; }

// The item's id is not set here; freeweapons() later removes just those owned items whose id is 0.
TitemRef new_carried(int player, int typ) {
    auto item = std::make_shared<Titem>();
    item->player = player;
    item->typ = typ;
    Titem::list.add(item);
    return item;
}

}  // namespace

std::shared_ptr<Titem> Tpl::getweapon(int typ) const {
    for (const auto& item : Titem::list)
        if (owns(*item, id) && item->typ == typ) return item;
    return nullptr;
}

std::shared_ptr<Titem> Tpl::giveweapon(int typ) {
    if (auto item = getweapon(typ)) return item;
    return new_carried(id, typ);
}

void Tpl::setprevweapon(int typ) {
    // Choosing the held weapon again keeps the earlier prevwpn.
    if (weapon && weapon->typ != 0 && weapon->typ != typ) prevwpn = weapon->typ;
}

int Tpl::setweapon(int typ, int create) {
    if (auto item = getweapon(typ)) {
        // Read before weapon changes, so that the zoom is reset on a real switch and not when the
        // held weapon is chosen again.
        const int held = weapon ? weapon->typ : 0;
        setprevweapon(typ);
        weapon = item;
        if (typ != held && player_zoom_type(typ)) item->mode = 0;
        return 1;
    }
    if (create == 1 && weapon_valid(typ)) {
        setprevweapon(typ);
        weapon = new_carried(id, typ);
        return 1;
    }
    return 0;
}

// Takes a slot 1 weapon before a slot 2 one, and otherwise the melee weapon of the team, created
// if missing. Of several in one slot the last in the list wins.
void Tpl::bestweapon() {
    int primary = 0, secondary = 0;
    for (const auto& item : Titem::list) {
        if (!owns(*item, id)) continue;
        // A weapon with neither loaded nor spare ammunition is passed over, unless infinite
        // ammunition is set.
        if (item->ammo + item->ammoin < 1 && set_sv_infammo[1] != 1) continue;
        const int slot = weapon_slotof(item->typ);
        if (slot == 1) primary = item->typ;
        else if (slot == 2) secondary = item->typ;
    }
    if (primary) setweapon(primary, 1);
    else if (secondary) setweapon(secondary, 1);
    else setweapon(gmode_melee(team), 1);
}

void Tpl::freeweapons() {
    // Let go first, so that the record does not go on holding a weapon that has left the list.
    weapon.reset();
    for (auto it = Titem::list.begin(); it != Titem::list.end(); ++it)
        if ((*it)->id == 0 && owns(**it, id)) Titem::list.remove(it.link());
}

int spray_colour(int index, int channel) {
    return set_sc[static_cast<size_t>(std::clamp(index, 0, 7))][static_cast<size_t>(std::clamp(channel, 0, 2))];
}

}  // namespace zk
