// Joining, names and player data: who a new player is, the one sanitiser
// every name passes, renames, and the numbered player values.
#include <algorithm>

#include "console/above.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/events.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/state.h"
#include "game/game.h"
#include "game/send.h"
#include "game/session.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

// The server tells the joined players with message 248 and links the newcomer to his statistics; a
// client builds its own record from the same values.
void game_playerjoins(int id, const String& name, const String& sprayname, int korbid, const String& korbname,
                      int64_t steamid, const String& steamname, int steamos) {
    if (e_server == 1) {
        send_joined(
            [&](Tudp_p& p) {
                p.wbyte(248);
                p.wbyte(static_cast<uint8_t>(id));
                p.wsstr(name);
                p.wsstr(sprayname);
                p.wint(korbid);
                p.wstr(korbname);
                p.wlong(steamid);
                p.wstr(steamname);
                p.wbyte(static_cast<uint8_t>(steamos));
            },
            1, 0, id);
        auto p = Tpl::get(id);
        if (!p) return;
        // korbid goes before steamid; a player with neither is given no statistics here.
        if (korbid != 0) p->userstats = Tstats_user::getstats(0, korbid, name);
        else if (steamid != 0) p->userstats = Tstats_user::getstats(1, steamid, name);
        if (p->userstats) p->userstats->name = p->name;
        return;
    }
    // Mode 0 looks for no free id and leaves 0, so the server's id is written afterwards.
    auto p = Tpl::add(0, -1);
    if (!p) return;
    p->id = id;
    p->name = name;
    p->setspray(sprayname, 0);
    p->korbid = korbid;
    p->korbname = korbname;
    p->steamid = steamid;
    p->steamname = steamname;
    hud_notice(replace_all(l[400], u"$1", name), constants::kHudNoticeRed, constants::kHudNoticeGreen,
               constants::kHudNoticeBlue, set_hud_saytext_time);
}

// Returns a cleaned name that nobody in the list has, or an empty string when the numbered
// variants are all taken too.
String player_getName(const String& requested) {
    String n = trimstr(mid(trimstr(requested), 0, 25));
    n = replace_all(n, u"PIayer", u"Player");
    // The last of these signs opens a colour code in console lines, as in the teleport errors of
    // the tile rules.
    for (const char16_t* marker : {u"*DEAD*", u"(Radio)", u"\u00A9"}) n = replace_all(n, marker, u"");
    String kept;
    for (char16_t c : n) {
        // Out go control characters, comma (44), semicolon (59) and 127 to 160. What is left is
        // trimmed again, as blanks may now stand at an end.
        const bool ascii = c >= 32 && c <= 126 && c != 44 && c != 59;
        const bool high = c >= 161 && c != 166 && c != 174;
        if (ascii || high) kept += c;
    }
    n = trimstr(kept);
    // A bare number is dropped because Tpl::getbystring reads such text as an id. 12 is cleared,
    // while 012 stays, since str gives 12 back.
    if (!n.empty() && str(to_int(n)) == n) n.clear();
    if (n.empty()) n = l[36];
    auto taken = [](const String& name) {
        for (const auto& p : Tpl::list)
            if (p->name == name) return true;
        return false;
    };
    if (!taken(n)) return n;
    // A second Ann becomes Ann 2. A name cut to 25 characters grows to at most 28 here.
    for (int i = 2; i <= 65; ++i) {
        String candidate = n + u" " + str(i);
        if (!taken(candidate)) return candidate;
    }
    return String();
}

namespace {

// The answer to a rename that does not happen now: 255 refused, 254 deferred.
void rename_answer(Tpl& p, int code) {
    // The answer has the layout of the rename broadcast, with the code where the id stands, so 254
    // and 255 cannot serve as ids and game_changename turns them away. The server's own player
    // gets no message.
    if (&p == e_player.get()) return;
    send_to(p, [code](Tudp_p& m) {
        m.wbyte(238);
        m.wbyte(static_cast<uint8_t>(code));
        m.wbyte(0);
        m.wsstr(u"");
    }, 1, 0, false);
}

}  // namespace

void game_changename(int id, const String& name, int send, int force, int silent) {
    if (e_server != 1) {
        // With send 1 a client just asks: its own record keeps the old name until a later call
        // without send applies the new one.
        if (send == 1) {
            if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
                auto m = c->Createpacket(1, 0);
                m->wbyte(238);
                m->wsstr(trimstr(name));
            }
            return;
        }
        auto p = Tpl::get(id);
        if (!p) return;
        const String old = p->name;
        // Stored as received, as the server has already passed it through player_getName.
        p->name = name;
        if (old == name) return;
        const String line = old + u" " + l[641] + u" " + name;
        if (silent != 1)
            hud_notice(line, constants::kHudNoticeRed, constants::kHudNoticeGreen, constants::kHudNoticeBlue,
                       set_hud_saytext_time);
        con(line);
        return;
    }
    const String cut = mid(name, 0, 100);
    if (id == 254 || id == 255) return;
    auto p = Tpl::get(id);
    if (!p) return;
    const String trimmed = trimstr(cut);
    // Must come before player_getName, which would find the player's own name taken and answer Ann
    // with Ann 2. It also costs no rename.
    if (trimmed == p->name) return;
    const String n = player_getName(trimmed);
    if (force == 0 && p->namechanges > 0) {
        rename_answer(*p, 255);
        return;
    }
    if (hook_int(HOOK_NAME, id, p->name, n, force) == 1) return;
    // The hook may have removed the player.
    p = Tpl::get(id);
    if (!p) return;
    // A dead player's name waits in namechangeto and is not counted yet. The hook has already run
    // on it.
    if (force == 0 && p->health <= 0) {
        p->namechangeto = n;
        rename_answer(*p, 254);
        return;
    }
    const String old = p->name;
    p->name = n;
    ++p->namechanges;
    p->namechangeto.clear();
    send_joined([&](Tudp_p& m) {
        m.wbyte(238);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(static_cast<uint8_t>(silent));
        m.wsstr(n);
    });
    con(old + u" " + l[641] + u" " + n);
}

// Stores one numbered value and, on the server, sends on what was stored after clamping. Money,
// weapon removal, speed and maximum health go to the player alone, the rest to the joined players.
void game_playerdata(int id, int field, int value) {
    auto p = Tpl::get(id);
    if (!p) return;
    const bool server = e_server == 1;
    bool everyone = true;
    // Must run before the field is overwritten, because the gain is the new value less the old:
    // score 5 to 8 adds 3. The callers subtract in 64 bits so that the subtraction cannot
    // overflow.
    auto grow_stats = [&](int Tstats_user::*counter, int diff) {
        if (server && p->userstats) (*p->userstats).*counter += diff;
    };
    switch (field) {
        case 0:
            value = std::max(value, 0);
            if (server) value = std::min(value, p->maxhealth);
            p->health = value;
            break;
        case 1:
            if (p->score != value) p->scoreIncTime = 0;
            grow_stats(&Tstats_user::score, static_cast<int>(static_cast<int64_t>(value) - p->score));
            p->score = value;
            break;
        case 2:
            value = std::clamp(value, 0, 16000);
            p->money = value;
            everyone = false;
            break;
        case 3: p->armor = value; break;
        case 4: p->deaths = value; break;
        case 5: Titem::give(id, value, -1, -1); break;
        case 6: {
            // Read before the removal, since afterwards the type that was held decides whether a
            // new weapon must be chosen.
            const int held = p->weapon ? p->weapon->typ : 0;
            if (value == 0) {
                p->freeweapons();
            } else {
                Titem::freeatplayer(id, value);
            }
            if (value == 0 || held == value) {
                p->bestweapon();
                // The own player (or a bot on the server) tells the others
                // what he holds now.
                if ((p == e_player || (server && p->bot == 1)) && p->weapon)
                    game_selectweapon(id, p->weapon->typ, 255, 1);
            }
            everyone = false;
            break;
        }
        case 7:
            value = std::clamp(value, 0, 200);
            // 130 is stored as 30, and the message still carries 130.
            p->speedmod = value - 100;
            everyone = false;
            break;
        case 8:
            value = std::clamp(value, 1, 250);
            p->maxhealth = p->health = value;
            everyone = false;
            break;
        case 9:
            if (p->assists != value) p->assistsIncTime = 0;
            grow_stats(&Tstats_user::assists, static_cast<int>(static_cast<int64_t>(value) - p->assists));
            p->assists = value;
            break;
        case 10:
            grow_stats(&Tstats_user::mvps, static_cast<int>(static_cast<int64_t>(value) - p->mvp));
            p->mvp = value;
            break;
        case 11: p->rank = value; break;
        default: break;
    }
    if (!server) return;
    auto write = [&](Tudp_p& m) {
        m.wbyte(42);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(static_cast<uint8_t>(field));
        m.wshort(static_cast<uint16_t>(value));
    };
    if (everyone) send_joined(write);
    else send_to(*p, write);
}

}  // namespace zk
