// World commands. Each handler receives its arguments as the command table
// read them; the world and object operations behind them arrive with their
// subsystems.
#include <algorithm>

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/bank.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

// Takes its position in tiles, not pixels. The type is checked before the position, so one bad
// command prints one error.
void cmd_spawnitem(const String& type, const String& tx, const String& ty, const String& ammoin, const String& ammo) {
    if (!hosting_in_game()) return;
    const int typ = item_type_id(type);
    if (!weapon_valid(typ)) {
        con(u"\u00A9255000000ERROR: spawnitem - item with type id " + type + u" does not exist!");
        return;
    }
    const int x = to_int(tx), y = to_int(ty);
    // The map's last indices are inclusive: with a last column of 49, x 49 is accepted and 50 is
    // refused.
    if (x < 0 || y < 0 || x > map_last_x() || y > map_last_y()) {
        con(u"\u00A9255000000ERROR: spawnitem - position is out of map bounds!");
        return;
    }
    // A missing amount is the type's default.
    game_spawnitem(typ, x, y, -1, 0, ammoin.empty() ? -1 : to_int(ammoin), ammo.empty() ? -1 : to_int(ammo));
}
namespace {


// Why an object cannot stand on a tile, or empty; told only while debugging.
String tile_refusal(const String& word, int tx, int ty, bool check_objects) {
    // Bounds are tested before tile_valid, which is therefore asked only about tiles inside the
    // map. The text is returned instead of printed, so the caller decides whether anyone sees it.
    if (!map_in_bounds(tx, ty) || !tile_valid(tx, ty)) return u"\u00A9255000000ERROR: " + word + u" - position is out of map bounds!";
    // Objects and NPCs are accepted on walk class 1 only.
    if (tile_walk_class(tx, ty) != 1)
        return u"\u00A9255000000ERROR: " + word + u" - wrong tile properties!";
    // Only cmd_spawnobject asks for this test; an NPC may be placed on a tile that holds an
    // object.
    if (check_objects && object_at(tx, ty))
        return u"\u00A9255000000ERROR: " + word + u" - there already is an object!";
    return {};
}

}  // namespace

// The type decides what x and y mean: a tile for types placed on tiles, which are also checked,
// and pixels for the others, which go on unchanged.
void cmd_spawnobject(const String& type, const String& x, const String& y, const String& rot, const String& mode,
                     const String& team, const String& player) {
    if (!hosting_in_game()) return;
    const int typ = to_int(type);
    if (!object_type_exists(typ)) {
        con(u"\u00A9255000000ERROR: spawnobject - object type " + str(typ) + u" does not exist!");
        return;
    }
    int px = to_int(x), py = to_int(y);
    if (object_type_on_tile(typ)) {
        // Buildings, mines and portals are placed on tiles.
        const String refusal = tile_refusal(u"spawnobject", px, py, true);
        if (!refusal.empty()) {
            if (set_debug != 0) con(refusal);
            return;
        }
        // From here on the position is in pixels: tile 5 becomes 160, the tile's corner.
        px *= 32;
        py *= 32;
    }
    object_spawn(typ, px, py, to_float(rot), to_int(mode), to_int(team), to_int(player));
}

void cmd_spawnnpc(const String& type, const String& tx, const String& ty, const String& rot) {
    if (!hosting_in_game()) return;
    const int x = to_int(tx), y = to_int(ty);
    const String refusal = tile_refusal(u"spawnnpc", x, y, false);
    if (!refusal.empty()) {
        if (set_debug != 0) con(refusal);
        return;
    }
    // An NPC is object type 30, and its own type travels in the last argument, where
    // cmd_spawnobject passes the player. Adding 16 puts it in the middle of the tile: tile 5 gives
    // 176.
    object_spawn(30, x * 32 + 16, y * 32 + 16, to_float(rot), 0, 0, to_int(type));
}

void cmd_damageobject(const String& id, const String& damage, const String& player) {
    if (!hosting_in_game()) return;
    object_damage(to_int(id), to_int(damage), to_int(player));
}

void cmd_upgradeobject(const String& id, const String& progress, const String& player) {
    if (!hosting_in_game()) return;
    // The command has progress before player, while object_upgrade takes the player first, so the
    // two change places here.
    object_upgrade(to_int(id), to_int(player), to_int(progress));
}
void cmd_spawnprojectile(const String& player, const String& weapon, const String& x, const String& y,
                         const String& flydist, const String& rot) {
    if (!hosting()) return;
    projectile_spawn(to_int(player), to_int(weapon), to_int(x), to_int(y), to_int(flydist), to_float(rot));
}
void cmd_freeprojectile(const String& id, const String& player) {
    if (hosting()) projectile_free(to_int(id), to_int(player));
}
// Accepted for the scripts that use it; a shot by command does nothing.
void cmd_shoot(const String&, const String&, const String&) {}

// Arguments 0 to 2 are x, y and tile; the rest are optional and have defaults. The list may be
// shorter than ten entries.
void cmd_settile(const std::vector<String>& a) {
    if (!hosting()) return;
    auto arg = [&](size_t i) -> const String& {
        static const String none;
        return i < a.size() ? a[i] : none;
    };
    // Only an empty text counts as left out. A colour given as "0" stays 0, while one left out
    // becomes 255.
    auto value = [&](size_t i, int missing) { return arg(i).empty() ? missing : to_int(arg(i)); };
    // The frame counts along a direction: the direction index plus 8 for
    // every step after the first.
    int frame = 0;
    const int count = value(9, 0);
    // Both a direction and a positive count are needed; otherwise the frame stays 0.
    if (!arg(8).empty() && count > 0) {
        static const char16_t* const kDirections[] = {u"top", u"topright", u"right", u"bottomright",
                                                      u"bottom", u"bottomleft", u"left", u"topleft"};
        int direction = 0;
        for (int i = 0; i < 8; ++i)
            if (arg(8) == kDirections[i]) direction = i;
        // "right" has index 2, so with a count of 3 the frame is 2 + 8 * 2 = 18. A word that is
        // not in the list keeps index 0, the same as "top".
        frame = direction + 8 * (count - 1);
    }
    game_settile(to_int(arg(0)), to_int(arg(1)), to_int(arg(2)), value(3, 0), value(4, 255), value(5, 255),
                 value(6, 255), value(7, 0), frame);
}
void cmd_damagetile(const String& x, const String& y, const String& amount) {
    // Capped at 16000; zero or negative damage ends the command on the next line, so a tile cannot
    // be healed this way.
    const int damage = std::min(to_int(amount), 16000);
    if (!hosting() || damage <= 0) return;
    // The last column and row cannot be damaged.
    const int tx = std::clamp(to_int(x), 0, 16000), ty = std::clamp(to_int(y), 0, 16000);
    // The comparison is >= because the last indices are inclusive: with a last column of 49, 48 is
    // the highest that can be hit. Negative coordinates have already been raised to 0.
    if (tx >= map_last_x() || ty >= map_last_y() || !tile_valid(tx, ty)) return;
    // Only tiles of walk class 0 take breakable damage, but buildings on the tile are damaged
    // whatever its class.
    if (tile_walk_class(tx, ty) == 0) breakable_damage(tx, ty, damage);
    building_damage(tx, ty, damage);
}

void cmd_trigger(const String& names) {
    if (!hosting_in_game() || names.empty()) return;
    for (const auto& raw : split(names, u",")) {
        const String name = trimstr(raw);
        // The hook is asked once for each name, and a result of 1 drops this name and all that
        // follow. It also sees the empty entry in "a,,b", which the next line then skips.
        if (hook_int(HOOK_TRIGGER, name, true) == 1) return;
        if (name.empty()) continue;
        entities_trigger_named(name);
    }
}

void cmd_triggerposition(const String& x, const String& y) {
    if (!hosting_in_game()) return;
    entity_trigger_at(to_int(x), to_int(y));
}
void cmd_explosion(const String& x, const String& y, const String& size, const String& damage, const String& source) {
    if (!hosting_in_game()) return;
    int from = to_int(source);
    auto p = player_facts(from);
    // A source that is absent or a spectator becomes 0, so the blast is credited to nobody.
    if (!p || p->team < 1) from = 0;
    const int px = to_int(x), py = to_int(y), radius = to_int(size);
    // Effect and damage are separate calls and get the same position and radius, so what is seen
    // matches what is hit.
    game_fx(1, px, py, radius, 0, 0, 0, 0, String());
    // Weapon 251 marks a blast by command.
    game_explosion(px, py, from, 251, 0, 0, static_cast<float>(radius), static_cast<float>(to_int(damage)));
}
void cmd_effect(const std::vector<String>& a) {
    // Returns a copy, and an empty text past the end, so a short list is allowed.
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : String(); };
    static const struct {
        const char16_t* word;
        int kind;
    } kKinds[] = {{u"fire", 6}, {u"smoke", 7}, {u"blood", 8}, {u"flare", 100}, {u"colorsmoke", 101}, {u"sparkles", 102}};
    const String word = lower(arg(0));
    // 0 means "word not found", so no entry of the table may use it as its kind.
    int kind = 0;
    for (const auto& k : kKinds)
        if (word == k.word) kind = k.kind;
    if (kind == 0) {
        con(u"\u00A9255000000ERROR: effect type '" + arg(0) + u"' does not exist!");
        return;
    }
    // Kinds from 100 up take r, g and b from arguments 5 to 7. The others send 0 there, even if
    // colours were given.
    const bool coloured = kind >= 100;
    game_fx(kind, to_int(arg(1)), to_int(arg(2)), to_int(arg(3)), to_int(arg(4)), coloured ? to_int(arg(5)) : 0,
            coloured ? to_int(arg(6)) : 0, coloured ? to_int(arg(7)) : 0, String());
}
void cmd_flashposition(const String& x, const String& y, const String& intensity) {
    game_fx(4, to_int(x), to_int(y), clamped9(intensity, 0, 100), 0, 0, 0, 0, String());
}
void cmd_setbackground(const String& text) {
    if (hosting()) game_setbackground(text);
}
void cmd_setbackgroundscroll(const String& x, const String& y) {
    if (hosting()) game_setbackgroundscroll(to_float(x), to_float(y));
}
void cmd_setbackgroundtiles(const String& n) {
    if (hosting()) game_setbackgroundtiles(to_int(n));
}
void cmd_setteamscores(const String& t, const String& ct) {
    // Scores are held to what an unsigned 16-bit number can carry; 70000 becomes 65535.
    if (hosting()) game_setteamscores(clamped9(t, 0, 65535), clamped9(ct, 0, 65535));
}
void cmd_restart(const String& text) {
    // While a round is already ending the command is ignored, so repeating it cannot start a
    // second countdown.
    if (!hosting_in_game() || round_ending()) return;
    const int delay = clamped9(text, 0, 10);
    if (delay > 0) game_message(0, 2, u"Round Restart in " + str(delay) + u" sec", 1, 0);
    else game_message(0, 20, u"5", 1, 0);
    round_end_timer_reset();
    // The delay is in milliseconds: "3" gives 3000, and 0 restarts without waiting.
    game_roundend_mode(5, 0, delay * 1000, 0);
}
void cmd_endround(const String& text) {
    if (!hosting_in_game() || round_ending()) return;
    // Modes 1 and 2 are the winning team as well as the mode; anything else becomes 3, a draw. The
    // 5000 is five seconds.
    const int mode = to_int(text);
    if (mode == 1 || mode == 2) game_roundend_mode(mode, mode, 5000, 0);
    else game_roundend_mode(3, 3, 5000, 0);
}
void cmd_loadweaponcfg() {
    if (!hosting_in_game()) {
        con(u"\u00A9255000000ERROR: can only load weapon config in-game as server");
        return;
    }
    weapons_loadValuesFromFile();
    con(u"weapon config loaded");
    // Packed after the reload so that it holds the new values, and packed once for all receivers.
    // The lambda refers to this local, so it must not be kept beyond the call.
    const auto data = weapon_data_compressed();
    send_to_joined(
        [&](Tudp_p& p) {
            p.wbyte(69);
            p.wbank(data.get());
        },
        1, 1);
}
// table picks the fire mode, 0 to 2. A negative damage is reported and still applied as 0; values
// above 100000 are cut to that.
void cmd_wpndmg(int table, const String& weapon, const String& damage) {
    const String text = weapon_typedname(weapon);
    int value = to_int(damage);
    if (value < 0) {
        con(u"\u00A9255000000ERROR: wpndmg - negative damage values are not allowed!");
        value = 0;
    }
    value = std::min(value, 100000);
    if (const int typ = weapon_find_typedname(text); typ >= 0) {
        weapon_set_damage(table, typ, value);
        return;
    }
    con(u"\u00A9255000000ERROR: wpndmg - weapon '" + text + u"' does not exist!");
}
// table picks what is set: 0 the price, 1 the limit, 2 the health.
void cmd_building(int table, const String& building, const String& value) {
    const int typ = do_find(building);
    if (typ < 0) {
        con(u"\u00A9255000000ERROR: building '" + building + u"' does not exist!");
        return;
    }
    building_value_set(table, typ, to_int(value));
}
void cmd_botfreeze() {
    // Unfreezing loads the bot script again, mended or not.
    const String script = u"bots/Standard AI.lua";
    // bots_freeze must stay first in the condition: it makes the change, and && would skip it
    // after a false test. Its result of 0 means the bots are running again.
    if (bots_freeze() == 0 && hosting() && is_readable_file(script)) lua_run_file(script);
}

// "default" gives the built-in list; otherwise each entry names an item
// type by its display name (any letter case) or its number, anything else
// giving 0. At most 9 items are kept.
String cmd_supplyitems(const String& text) {
    if (equals_nocase(text, u"default")) return set_sv_supply[2];
    String out;
    for (const auto& raw : split(text, u",")) {
        // Tested before adding, so the tenth entry is never taken. Entries that come out as 0 use
        // up a place as well.
        if (out.size() > 8) break;
        const String entry = trimstr(raw);
        int typ = 0;
        for (int i = 0; i < weapon_types() && typ == 0; ++i)
            if (!weapon_name_of(i).empty() && equals_nocase(weapon_name_of(i), entry)) typ = i;
        if (typ == 0) {
            typ = to_int(entry);
            if (typ < 0 || typ >= weapon_types() || weapon_name_of(typ).empty()) typ = 0;
        }
        // The result is a packed list, not readable text: each character's code is one item type,
        // so type 57 is stored as the character with code 57.
        out += static_cast<char16_t>(typ);
    }
    return out;
}

}  // namespace zk
