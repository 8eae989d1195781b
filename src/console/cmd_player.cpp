// Player commands: an operator, a configuration file, remote control or a
// script changes one player. The handlers check what the words promise and
// leave every game rule (limits, hooks, messages) to the game functions.
#include <algorithm>

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"

namespace zk {

namespace {

// False for an id without a player as well as for a dead one, so callers need no separate
// existence check.
bool living(int id) {
    auto p = player_facts(id);
    return p && p->health > 0;
}

// Team 0 is the spectators, so health alone does not show that a player takes part.
bool in_team_alive(const PlayerFacts& p) { return p.team > 0 && p.health > 0; }

// Item types that are no inventory item of their own but the armour value.
int armour_of(int typ) {
    switch (typ) {
        // Type 79 becomes 201 and type 84 becomes 206, which keeps these six within the 0-255 that
        // cmd_setarmor accepts. The 0 of the default case means "no armour type", and callers test
        // for it.
        case 57: return 65;
        case 58: return 100;
        case 79: case 80: case 81: case 82: case 83: case 84: return typ + 122;
        default: return 0;
    }
}

// The upper bound is exclusive, and 0 is shut out because cmd_strip reads it as "every item".
bool weapon_table_holds(int typ) { return typ >= 1 && typ < weapon_types(); }

// The value setters: one numbered player value, told to the clients.
void set_value(const String& player, int field, int value) {
    // Outside a hosted running game the command is dropped without a message.
    if (hosting_in_game()) game_playerdata(to_int(player), field, value);
}

// 7 gives "07" and 12 gives "12"; a negative id or one above 99 is not cut or padded.
String two_digits(int id) { return id < 10 && id >= 0 ? u"0" + str(id) : str(id); }

}  // namespace

// The message for a failed search is printed here, so a caller only has to return on an empty
// result.
std::optional<PlayerFacts> player_named(const String& text) {
    auto p = player_by_text(text);
    if (!p) con(u"Player '" + text + u"' not found.");
    return p;
}

// "1234567890123" is read as 123456789. Nine digits make at most 999999999, which fits a 32-bit
// int.
int number9(StringView text) { return to_int(text.substr(0, std::min<size_t>(text.size(), 9))); }

// With lo 0 and hi 100 a text of "250" gives 100. std::clamp requires that lo is not above hi.
int clamped9(StringView text, int lo, int hi) { return std::clamp(number9(text), lo, hi); }

// The second argument numbers the player value as game_playerdata knows it. The same numbering
// serves the handlers further down: 0 is health, 5 gives an item, 6 takes one and 8 is maximum
// health.
void cmd_setscore(const String& p, const String& n) { set_value(p, 1, to_int(n)); }
void cmd_setmoney(const String& p, const String& n) { set_value(p, 2, to_int(n)); }
void cmd_setarmor(const String& p, const String& n) { set_value(p, 3, std::clamp(to_int(n), 0, 255)); }
void cmd_setdeaths(const String& p, const String& n) { set_value(p, 4, to_int(n)); }
// The modifier runs from -100 to 100; it travels with 100 added.
void cmd_speedmod(const String& p, const String& n) { set_value(p, 7, std::clamp(to_int(n), -100, 100) + 100); }
void cmd_setassists(const String& p, const String& n) { set_value(p, 9, to_int(n)); }
void cmd_setmvp(const String& p, const String& n) { set_value(p, 10, to_int(n)); }

// An out-of-range rank is dropped, not clamped: 18 leaves the old rank in place.
void cmd_setrank(const String& p, const String& n) {
    const int rank = to_int(n);
    if (rank >= 0 && rank <= 17) set_value(p, 11, rank);
}

void cmd_setmaxhealth(const String& p, const String& n) {
    if (hosting_in_game() && living(to_int(p))) game_playerdata(to_int(p), 8, to_int(n));
}

// Health below 1 goes through game_kill, so it counts as a death and not as a mere value. A dead
// player is left alone, so this word can neither revive him nor kill him twice.
void cmd_sethealth(const String& p, const String& n) {
    const int id = to_int(p), health = to_int(n);
    if (!hosting_in_game() || !living(id)) return;
    if (health < 1) game_kill(id, 0, 0, 0, 0, 0, 0);
    else game_playerdata(id, 0, health);
}

void cmd_setname(const String& player, const String& given, const String& hide) {
    if (!hosting_in_game()) return;
    const int id = to_int(player);
    auto p = player_facts(id);
    if (!p) return;
    // The cut to 25 characters comes before the trim, so leading blanks use up part of the limit.
    // A name that ends up empty is replaced by language text 36, and one equal to the current name
    // causes no rename.
    String name = trimstr(mid(given, 0, 25));
    if (name.empty()) name = l[36];
    if (name != p->name) game_changename(id, name, 1, 1, to_int(hide));
}

void cmd_setpos(const String& player, const String& tx, const String& ty) {
    if (!hosting_in_game()) return;
    const int x = to_int(tx), y = to_int(ty);
    // Division truncates toward zero, so -31 / 32 is 0 and pixels -31 to -1 would pass as tile 0;
    // -32 is the first refused. At the other end, a last tile of 49 allows pixels up to 1599,
    // since 1600 / 32 is 50.
    if (x < -31 || y < -31 || x / 32 > map_last_x() || y / 32 > map_last_y()) {
        con(kRed + u"ERROR: setpos - position is out of map bounds!");
        return;
    }
    game_setpos(to_int(player), x, y, 1);
}

void cmd_setweapon(const String& player, const String& type) {
    if (!hosting_in_game()) return;
    const int typ = item_type_id(type);
    if (!weapon_table_holds(typ)) {
        con(kRed + u"ERROR: setweapon - item with type id " + str(typ) + u" does not exist!");
        return;
    }
    auto p = player_facts(to_int(player));
    // An absent, dead or spectating player ends the command silently; an item he does not carry is
    // reported below.
    if (!p || !in_team_alive(*p)) return;
    if (!player_has_item(p->id, typ)) {
        con(kRed + u"ERROR: setweapon - player does not have the item " + str(typ) + u"!");
        return;
    }
    game_selectweapon(p->id, typ, 255, 1);
}

void cmd_setammo(const String& player, const String& type, const String& ammoin, const String& ammo) {
    if (hosting()) game_setammo(to_int(player), item_type_id(type), to_int(ammoin), to_int(ammo));
}

void cmd_equip(const String& player, const String& type) {
    if (!hosting_in_game()) return;
    const int typ = item_type_id(type);
    // The range test stands first so that weapon_name_of is asked only for types inside the table.
    // A number in range without a name counts as not existing.
    if (!weapon_table_holds(typ) || weapon_name_of(typ).empty()) {
        con(kRed + u"ERROR: equip - item with type id " + type + u" does not exist!");
        return;
    }
    auto p = player_facts(to_int(player));
    if (!p) return;
    // These types are refused before the player's state is looked at, so the message appears for a
    // dead player too.
    static constexpr int kRefused[] = {55, 56, 59, 60, 70, 71};
    if (std::find(std::begin(kRefused), std::end(kRefused), typ) != std::end(kRefused)) {
        con(kRed + u"ERROR: equip - cannot equip " + type + u" - " + weapon_name_of(typ) +
            u" (this would lead to problems)!");
        return;
    }
    if (!in_team_alive(*p)) return;
    // Armour is written as the armour value, any other type is given as an item: type 57 sets
    // field 3 to 65, while a type for which armour_of gives 0 goes out under field 5.
    if (const int armour = armour_of(typ)) game_playerdata(p->id, 3, armour);
    else game_playerdata(p->id, 5, typ);
}

void cmd_strip(const String& player, const String& type) {
    if (!hosting_in_game()) return;
    auto p = player_facts(to_int(player));
    if (!p) return;
    const int typ = item_type_id(type);
    // A name that matches no type is refused rather than read as 0, which
    // would take every item.
    const bool unknown_name = typ == 0 && to_int(type) == 0 && !trimstr(type).empty() && trimstr(type) != u"0";
    // With typ 0, an empty text or a plain "0" passes and stands for every item, while a misspelt
    // name is refused.
    if (typ < 0 || typ >= weapon_types() || unknown_name) {
        con(kRed + u"ERROR: strip - item with type id " + type + u" does not exist!");
        return;
    }
    // Armour is a value and no inventory item, so it is cleared here, before the slot check below
    // could refuse it.
    if (armour_of(typ) != 0) {
        game_playerdata(p->id, 3, 0);
        return;
    }
    // Type 0 skips the slot check because it stands for all items and has no slot of its own.
    if (typ != 0 && weapon_slot_of(typ) < 1) {
        con(kRed + u"ERROR: strip - cannot strip " + str(typ) + u" - " + weapon_name_of(typ) +
            u" (no inventory item)!");
        return;
    }
    if (typ == 55) {
        con(kRed + u"ERROR: strip - cannot strip " + str(typ) + u" - " + weapon_name_of(typ) +
            u" (this would lead to problems)!");
        return;
    }
    game_playerdata(p->id, 6, typ);
}

// Serves slap and deathslap, which differ only in the damage passed in.
void cmd_slap(const String& text, int damage) {
    if (!hosting()) return;
    auto p = player_named(text);
    if (!p) return;
    if (!in_team_alive(*p)) {
        con(u"You can't slap dead players or spectators");
        return;
    }
    const int id = p->id;
    // The message goes out before the damage, so it comes ahead of whatever a deadly slap sets
    // off.
    game_message(0, 1, p->name + u" has been slapped", 1, 0);
    game_damage(id, 0, damage, 0, -1, 0, 0);
}

void cmd_customkill(const String& killer_id, const String& text, const String& victim_id) {
    if (!hosting_in_game()) return;
    const int victim = to_int(victim_id);
    auto v = player_facts(victim);
    if (!v || !in_team_alive(*v)) return;
    // A killer text that names no present player becomes 0, and the kill then has no player behind
    // it.
    const int killer = player_facts(to_int(killer_id)) ? to_int(killer_id) : 0;
    // Killer 3, victim 12 and the text "axe" give "0312axe". The padding keeps both ids at fixed
    // places in front of the text.
    game_message(0, 4, two_digits(killer) + two_digits(victim) + text, 1, 0);
    game_kill(victim, killer, 0, 250, 0, 0, 0);
}

// team is 0 for spectators, 1 for T and 2 for CT. An unknown player has already been reported by
// player_named.
void cmd_team(const String& text, int team) {
    if (!hosting()) return;
    if (auto p = player_named(text)) game_team(p->id, team, team == 0 ? 5 : 4, 1, 1, 0);
}

void cmd_spawnplayer(const String& player, const String& x, const String& y) {
    if (!hosting_in_game()) return;
    const int id = to_int(player);
    auto p = player_facts(id);
    if (!p) {
        con(kRed + u"ERROR: spawnplayer - player #" + str(id) + u" does not exist!");
        return;
    }
    if (p->team != 1 && p->team != 2) {
        con(kRed + u"ERROR: spawnplayer - player #" + str(id) + u" is a spectator! Spawning not possible!");
        return;
    }
    game_spawnplayer(id, nullptr, 1, to_int(x), to_int(y));
}

// Id 0 also flashes the local player, whoever he is. The local flash does not depend on hosting;
// an intensity of 50 becomes 0.5 for it, while the effect message carries the 0-100 value.
void cmd_flashplayer(const String& player, const String& intensity) {
    const int id = to_int(player), value = clamped9(intensity, 0, 100);
    if (auto me = local_player(); me && (id == 0 || id == me->id)) flash_at_least(static_cast<float>(value) / 100.0f);
    // Kind 5 carries the player in its x field.
    if (hosting()) game_fx(5, id, 0, value, 0, 0, 0, 0, String());
}

void cmd_shake(const String& player, const String& power) {
    const int id = to_int(player);
    if (!player_facts(id) || !hosting_in_game()) return;
    if (auto me = local_player(); me && me->id == id) shake_view(to_int(power));
    // Kind 2 carries the player in its fourth argument, unlike kind 5 in cmd_flashplayer, and the
    // power follows it.
    game_fx(2, 0, 0, id, to_int(power), 0, 0, 0, String());
}

void cmd_lastinv() {
    if (!in_game()) return;
    const auto me = local_player();
    if (!me) return;
    // A previous weapon he no longer carries leaves the hand as it is.
    if (me->prevwpn != 0) {
        if (player_has_item(me->id, me->prevwpn)) game_selectweapon(me->id, me->prevwpn, 255, 1);
        return;
    }
    // Without a previous weapon the choice falls to the melee weapon the game mode gives his team,
    // unless he already holds it.
    const int melee = gmode_melee(me->team);
    if (me->weapon < 0 || me->weapon != melee) game_selectweapon(me->id, melee, 255, 1);
}

void cmd_weapon(const String& text) {
    const String wanted = lower(text);
    int typ = 0;
    // Names are tried before numbers, and the first match ends the loop. Types without a name are
    // passed over, so an empty argument matches none of them.
    for (int i = 1; i < weapon_types() && typ == 0; ++i)
        if (!weapon_name_of(i).empty() && lower(weapon_name_of(i)) == wanted) typ = i;
    if (typ == 0) {
        typ = to_int(text);
        if (!weapon_table_holds(typ) || weapon_name_of(typ).empty()) typ = 0;
    }
    const auto me = local_player();
    if (typ != 0 && me && in_team_alive(*me) && player_has_item(me->id, typ)) game_selectweapon(me->id, typ, 255, 1);
    // The slot display is reset whether or not a weapon was taken.
    hud_slot_reset();
}

void cmd_autobuy() {
    std::vector<String> buys;
    // The file is read anew on each call. If it cannot be read, an empty list is still handed to
    // the HUD.
    if (const auto lines = read_lines(set_sysfolder + u"/autobuy.cfg"))
        for (const auto& line : *lines) {
            const String buy = trimstr(line);
            // The line is kept trimmed, but the "//" mark is looked for in the untrimmed line and
            // so must be its very first characters.
            if (!buy.empty() && !starts_with(line, u"//")) buys.push_back(buy);
        }
    hud_autobuy_set(std::move(buys));
}

}  // namespace zk
