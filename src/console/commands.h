// The command table: every console word and the function that runs it. A
// word's function reads the word's arguments with the token readers of
// parse.h and hands them, as text, to the word's handler.
#pragma once

#include <vector>

#include "core/text.h"

namespace zk {

// Runs the command word `word` (lower case); false when there is no such word.
bool command_run(StringView word);
bool command_exists(StringView word);
// Every command word, in no particular order.
std::vector<String> command_words();

// What a word takes and what it does, written beside the word where it is
// registered; the operator's command list (docs/commands.md) is made from it.
struct CommandHelp {
    const char16_t* args = u"";
    const char16_t* text = u"";
};
// How a group of words is registered into the table.
using CommandAdd = void (*)(StringView word, CommandHelp help, void (*fn)());
struct CommandWordHelp {
    String word;
    CommandHelp help;
};
// Every word that is not a setting's, with its help, sorted by word.
std::vector<CommandWordHelp> command_help();

// Words handled by the interpreter itself that assign a setting (they appear
// in the settings table with their own handler).
void cmd_map();  // sv_map, map, changemap, changelevel
// The map words' work for a name given as a value: `word` is the word it
// stands for (its error lines name it).
void cmd_map_to(String word, String name);
void cmd_name();
void cmd_language();
void cmd_shadows();
void cmd_mapshadows();
void cmd_light();
void cmd_screen4by3();
void cmd_controller();
void cmd_menumusic();
void cmd_sounddriver();
void cmd_korb_user();
void cmd_korb_pw();
void cmd_rcon_password();
void cmd_deprecated();
void cmd_nothing();
// Registers the client's key and action words (attack, use, reload, the buy
// words, ...).
void commands_add_client_keys(CommandAdd add);

// Player commands.
void cmd_setmoney(const String& player, const String& value);
void cmd_sethealth(const String& player, const String& value);
void cmd_setmaxhealth(const String& player, const String& value);
void cmd_setarmor(const String& player, const String& value);
void cmd_setscore(const String& player, const String& value);
void cmd_setdeaths(const String& player, const String& value);
void cmd_setassists(const String& player, const String& value);
void cmd_setmvp(const String& player, const String& value);
void cmd_setrank(const String& player, const String& value);
void cmd_speedmod(const String& player, const String& value);
void cmd_setname(const String& player, const String& name, const String& hide);
void cmd_setpos(const String& player, const String& x, const String& y);
void cmd_setweapon(const String& player, const String& type);
void cmd_setammo(const String& player, const String& type, const String& ammoin, const String& ammo);
void cmd_equip(const String& player, const String& type);
void cmd_strip(const String& player, const String& type);
void cmd_slap(const String& player, int damage);
void cmd_customkill(const String& killer, const String& text, const String& victim);
void cmd_team(const String& player, int team);
void cmd_spawnplayer(const String& player, const String& x, const String& y);
void cmd_flashplayer(const String& player, const String& intensity);
void cmd_shake(const String& player, const String& power);
void cmd_lastinv();
void cmd_weapon(const String& type);
void cmd_autobuy();

// World commands.
void cmd_spawnitem(const String& type, const String& tx, const String& ty, const String& ammoin, const String& ammo);
void cmd_spawnobject(const String& type, const String& x, const String& y, const String& rot, const String& mode,
                     const String& team, const String& player);
void cmd_spawnnpc(const String& type, const String& tx, const String& ty, const String& rot);
void cmd_damageobject(const String& id, const String& damage, const String& player);
void cmd_upgradeobject(const String& id, const String& progress, const String& player);
void cmd_spawnprojectile(const String& player, const String& weapon, const String& x, const String& y,
                         const String& flydist, const String& rot);
void cmd_freeprojectile(const String& id, const String& player);
void cmd_shoot(const String& a, const String& b, const String& c);
void cmd_settile(const std::vector<String>& args);  // tx ty tile rotation r g b overlay direction count
void cmd_damagetile(const String& tx, const String& ty, const String& damage);
void cmd_trigger(const String& names);
void cmd_triggerposition(const String& tx, const String& ty);
void cmd_explosion(const String& x, const String& y, const String& size, const String& damage, const String& source);
void cmd_effect(const std::vector<String>& args);  // type x y amount spread r g b
void cmd_flashposition(const String& x, const String& y, const String& intensity);
void cmd_setbackground(const String& image);
void cmd_setbackgroundscroll(const String& x, const String& y);
void cmd_setbackgroundtiles(const String& n);
void cmd_setteamscores(const String& t, const String& ct);
void cmd_restart(const String& delay);
void cmd_endround(const String& mode);
void cmd_loadweaponcfg();
void cmd_wpndmg(int table, const String& weapon, const String& damage);
void cmd_building(int table, const String& building, const String& value);
// The supply-item list of a `mp_supply_items` argument: one character per item type.
String cmd_supplyitems(const String& text);
void cmd_botfreeze();
void cmd_spawnvehicle(const String& kind, const String& x, const String& y, const String& rot);

// HUD text commands.
void cmd_hudtxt(const String& player, const String& id, const String& text, const String& x, const String& y,
                const String& align, const String& valign, const String& size);
void cmd_hudtxtclear(const String& player);
void cmd_hudtxtmove(const String& player, const String& id, const String& duration, const String& x,
                    const String& y);
void cmd_hudtxtalphafade(const String& player, const String& id, const String& duration, const String& alpha);
void cmd_hudtxtcolorfade(const String& player, const String& id, const String& duration, const String& r,
                         const String& g, const String& b);

// Kick, ban and reroute.
void cmd_kick(const String& player, const String& reason);
void cmd_ban(int kind, const String& value, const String& duration, const String& reason);
void cmd_reroute(const String& player, const String& address);
void cmd_listbans();

// Listings and caches.
void cmd_players();
void cmd_connections();
void cmd_maps();
void cmd_mapinfo();
void cmd_resources();
void cmd_entities();
void cmd_items();
void cmd_aliases();
void cmd_debugstats();
void cmd_memory();
void cmd_netinfo();
void cmd_clearcache();
String GetCmdModString();
String GetServerModString();
String GetClientModString();
// Removes cached mod files older than `cachetimeout` allows (a client leaving
// a server calls it); the worker clears one folder recursively and removes it
// when it ends up empty.
void clear_mod_cache();
void clear_mod_cache_directory(const String& folder);

// Online network.
void cmd_korbinfo();
void cmd_korbping();
void cmd_korbcheckip(const String& address);
void cmd_korbgetname(const String& id);
void cmd_korbaddserver();

// Votes.
void cmd_vote(const String& player);
void cmd_votemap(const String& map);

// Client commands for remote control and display.
void cmd_rcon(const String& command);
void cmd_res(const String& resolution);
void cmd_win(const String& value);
// Reads the display words `res`, `win` and `graphics` of a settings text
// before any window exists; the file form returns 0 when it cannot be read.
void parse_graphics(const String& text);
int parse_graphicsfile(const String& path);

}  // namespace zk
