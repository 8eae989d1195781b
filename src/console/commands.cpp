/*
 * Keeps one table from command word to action, and runs, looks up and lists words through it. The
 * table fills itself on first use: interpreter words first, then handler words, then settings, and
 * a word already present is kept. A handler entry is a small function that reads its arguments
 * from the parser's shared line position and passes them on as text, so that position must stand
 * behind the word when command_run is called. A setting entry has no function and goes to
 * settings_assign.
 */
#include "console/commands.h"

#include <algorithm>
#include <unordered_map>

#include "console/above.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings_def.h"
#include "core/state.h"

namespace zk {

// The interpreter's own words (cmd_interp.cpp).
void commands_add_interpreter(CommandAdd add);

namespace {

using Fn = void (*)();

// Either fn or setting is filled, never both. command_run tests setting first and calls fn without
// a null check, so an entry without a setting must have a function. Entries for settings carry no
// help text.
struct Entry {
    Fn fn = nullptr;
    const SettingDef* setting = nullptr;
    CommandHelp help;
};

// Holds the bare map, apart from table(), so that add can fill it while table() is still building.
// Being a local static, it is created at its first use and does not depend on the start-up order
// of other files.
std::unordered_map<String, Entry>& words() {
    static std::unordered_map<String, Entry> table;
    return table;
}

// The first registration of a word wins, as the first match of the fixed
// comparison order does.
void add(StringView word, CommandHelp help, Fn fn) { words().emplace(String(word), Entry{fn, nullptr, help}); }

using cmd_args::w;
using cmd_args::t;

// Words whose handler is a function of its own: each reads its arguments here
// and passes them on as text.
void add_handler_words() {
    // These lambdas capture nothing, which lets them turn into the plain function pointer Fn.
    // Whatever a handler needs must therefore come from the parser when it runs, not from the
    // place of registration.
    add(u"logaddress_add", {u"address:port", u"Forwards every console line to that address as well (log forwarding)."},
        [] { Tconlog::add(w()); });
    add(u"logaddress_remove", {u"address:port", u"Stops forwarding console lines to that address."},
        [] { Tconlog::remove(w()); });
    add(u"logaddress_removeall", {u"", u"Stops all log forwarding."}, [] { Tconlog::removeall(); });

    // Player commands.
    add(u"setmoney", {u"player money", u"Sets a player's money (hosting, in game)."}, [] {
        // The player goes into a local first because C++ does not fix the order in which call
        // arguments are evaluated: cmd_setmoney(w(), w()) could read the money as the player. The
        // same holds for the handlers below, so at most one read may stand inside the call itself.
        auto p = w();
        cmd_setmoney(p, w());
    });
    add(u"sethealth", {u"player health", u"Sets a living player's health; below 1 kills him (hosting, in game)."}, [] {
        auto p = w();
        cmd_sethealth(p, w());
    });
    add(u"setmaxhealth", {u"player health", u"Sets a living player's maximum health (hosting, in game)."}, [] {
        auto p = w();
        cmd_setmaxhealth(p, w());
    });
    add(u"setarmor", {u"player armor", u"Sets a player's armor, 0-255 (hosting, in game)."}, [] {
        auto p = w();
        cmd_setarmor(p, w());
    });
    add(u"setscore", {u"player score", u"Sets a player's score (hosting, in game)."}, [] {
        auto p = w();
        cmd_setscore(p, w());
    });
    add(u"setdeaths", {u"player deaths", u"Sets a player's death count (hosting, in game)."}, [] {
        auto p = w();
        cmd_setdeaths(p, w());
    });
    add(u"setassists", {u"player assists", u"Sets a player's assist count (hosting, in game)."}, [] {
        auto p = w();
        cmd_setassists(p, w());
    });
    add(u"setmvp", {u"player mvp", u"Sets a player's most-valuable-player count (hosting, in game)."}, [] {
        auto p = w();
        cmd_setmvp(p, w());
    });
    add(u"setrank", {u"player rank", u"Sets a player's rank, 0-17; other values are ignored (hosting, in game)."}, [] {
        auto p = w();
        cmd_setrank(p, w());
    });
    add(u"speedmod", {u"player modifier", u"Sets a player's speed modifier (hosting, in game)."}, [] {
        auto p = w();
        cmd_speedmod(p, w());
    });
    add(u"setname",
        {u"player name [hide]",
         u"Renames a player (at most 25 characters); hide 1 announces nothing (hosting, in game)."},
        [] {
            auto p = w();
            // t() reads on over blanks, so a name may hold several words. For the same reason the
            // hide flag is reached only if the name is closed by a quote; in an unquoted line it
            // becomes part of the name.
            auto name = t();
            cmd_setname(p, name, w());
        });
    add(u"setpos", {u"player x y", u"Moves a player to a position in pixels, 32 to a tile (hosting, in game)."}, [] {
        // The order of reads is the order of words on the line: player, x, and then y inside the
        // call.
        auto p = w();
        auto x = w();
        cmd_setpos(p, x, w());
    });
    add(u"setweapon", {u"player item", u"Makes a player hold an item he carries (hosting, in game)."}, [] {
        auto p = w();
        cmd_setweapon(p, w());
    });
    add(u"setammo", {u"player item ammoin ammo", u"Sets the loaded and spare ammunition of a player's item (hosting)."},
        [] {
            auto p = w();
            auto i = w();
            auto in = w();
            cmd_setammo(p, i, in, w());
        });
    add(u"equip", {u"player item", u"Gives a living player an item, by type id or name (hosting, in game)."}, [] {
        auto p = w();
        cmd_equip(p, w());
    });
    add(u"strip", {u"player item", u"Takes an item from a player; item 0 takes all (hosting, in game)."}, [] {
        auto p = w();
        cmd_strip(p, w());
    });
    add(u"slap", {u"player", u"Deals 10 damage to a living player and tells everyone (hosting)."},
        [] { cmd_slap(t(), 10); });
    add(u"deathslap", {u"player", u"Slaps a living player to death and tells everyone (hosting)."},
        [] { cmd_slap(t(), 1000); });
    add(u"customkill",
        {u"killer text victim",
         u"Kills a living player, showing the text as the weapon in the kill message (hosting, in game)."},
        [] {
            // The killer is a single word and is read first; what follows depends on whether the
            // text is quoted.
            auto killer = w();
            // The victim follows the text; a plain text that runs to the end of
            // the line has taken him along as its last word.
            while (p_p < p_l && p_t[static_cast<size_t>(p_p)] <= 32) ++p_p;
            // Looked at before t() runs, because t() moves the position past the quote and the
            // difference would be lost. The loop above has skipped blanks, meaning every character
            // with a code up to 32.
            const bool quoted = p_p < p_l && p_t[static_cast<size_t>(p_p)] == u'"';
            auto text = t();
            auto after = w();
            // A quoted text has a clear end, so the next word is the victim even if it is empty.
            // An unquoted text that still left a word behind is treated the same way.
            if (quoted || !after.empty()) return cmd_customkill(killer, text, after);
            while (!text.empty() && text.back() <= 32) text.pop_back();
            // Cuts the last word off as the victim. For "big axe 7" the cut moves from 9 back to
            // 8, the victim becomes "7", and the text is shortened to "big axe " and then trimmed
            // to "big axe". A text of one word becomes the victim and leaves the text empty.
            size_t cut = text.size();
            while (cut > 0 && text[cut - 1] > 32) --cut;
            String victim = text.substr(cut);
            text.resize(cut);
            while (!text.empty() && text.back() <= 32) text.pop_back();
            cmd_customkill(killer, text, victim);
        });
    // The three team words read the player with t(), so a name with blanks works and cmd_team can
    // search by name. The set words above read one word and go by id only.
    add(u"maket", {u"player", u"Moves a player to the T team (hosting)."}, [] { cmd_team(t(), 1); });
    add(u"makect", {u"player", u"Moves a player to the CT team (hosting)."}, [] { cmd_team(t(), 2); });
    add(u"makespec", {u"player", u"Makes a player a spectator (hosting)."}, [] { cmd_team(t(), 0); });
    add(u"spawnplayer", {u"player x y", u"Spawns a player of a team at a position in pixels (hosting, in game)."}, [] {
        auto p = w();
        auto x = w();
        cmd_spawnplayer(p, x, w());
    });
    add(u"flashplayer", {u"player intensity", u"Flashes a player's screen, intensity 0-100 (hosting)."}, [] {
        auto p = w();
        cmd_flashplayer(p, w());
    });
    add(u"shake", {u"player power", u"Shakes a player's screen (hosting, in game)."}, [] {
        // The player is read before the power, which is the order cmd_shake expects them in.
        auto p = w();
        cmd_shake(p, w());
    });
    add(u"lastinv", {u"", u"Client: the local player takes his previous weapon."}, [] { cmd_lastinv(); });
    // Both act in a running game only (`weapon` also in the map editor); the
    // argument is read in any case.
    add(u"weapon", {u"item", u"Client: the local player takes the item he carries."}, [] {
        // Read before the state test, so the line position moves past the item even when the
        // command does nothing.
        const String which = w();
        if (e_state_set >= 1 && e_state_set <= 4) cmd_weapon(which);
    });
    add(u"autobuy", {u"", u"Client: buys the items listed in sys/autobuy.cfg for the local player."}, [] {
        // cmd_autobuy tests no run state of its own; this condition is what keeps it to a running
        // game.
        if (e_state_set == 1 || e_state_set == 2) cmd_autobuy();
    });

    // World commands.
    add(u"spawnitem", {u"item tx ty [ammoin] [ammo]", u"Puts an item on a tile (hosting, in game)."}, [] {
        // The last two amounts may be left out. They then arrive as empty texts, which
        // cmd_spawnitem turns into -1, the type's default, whereas a written "0" stays 0.
        auto i = w();
        auto x = w();
        auto y = w();
        auto in = w();
        cmd_spawnitem(i, x, y, in, w());
    });
    add(u"spawnobject",
        {u"type x y rot mode team player",
         u"Spawns a dynamic object; buildings, mines and portals take x y as a tile, other objects as pixels (hosting, "
         u"in game)."},
        [] {
            // The loop fills the array from front to back, so a[0] is the first word on the line.
            // The array length has to match the number of parameters the handler takes.
            String a[7];
            for (auto& s : a) s = w();
            cmd_spawnobject(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        });
    add(u"spawnnpc", {u"type tx ty rot", u"Spawns an NPC on a tile (hosting, in game)."}, [] {
        // One word fewer than the tile position and rotation might suggest is not allowed for:
        // type, tx, ty and rot fill exactly these four.
        String a[4];
        for (auto& s : a) s = w();
        cmd_spawnnpc(a[0], a[1], a[2], a[3]);
    });
    add(u"damageobject", {u"id damage player", u"Damages a dynamic object; the player is credited (hosting, in game)."},
        [] {
            auto id = w();
            auto d = w();
            cmd_damageobject(id, d, w());
        });
    add(u"upgradeobject", {u"id progress player", u"Advances a building's upgrade (hosting, in game)."}, [] {
        // Kept in the order of the line, id, progress and player; cmd_upgradeobject rearranges
        // them for the game function.
        auto id = w();
        auto pr = w();
        cmd_upgradeobject(id, pr, w());
    });
    add(u"spawnprojectile",
        {u"player weapon x y flydist rot",
         u"Fires a projectile of a weapon for a player from a position (hosting, in game)."},
        [] {
            String a[6];
            for (auto& s : a) s = w();
            cmd_spawnprojectile(a[0], a[1], a[2], a[3], a[4], a[5]);
        });
    add(u"freeprojectile", {u"id player", u"Removes a player's projectile (hosting, in game)."}, [] {
        auto id = w();
        cmd_freeprojectile(id, w());
    });
    add(u"shoot", {u"a b c", u"Reads three numbers; nothing else."}, [] {
        // The three words are read although cmd_shoot ignores them, so they are used up as
        // arguments and do not stay on the line.
        auto a = w();
        auto b = w();
        cmd_shoot(a, b, w());
    });
    add(u"settile",
        {u"tx ty tile [rotation] [r] [g] [b] [overlay] [direction] [count]",
         u"Changes a tile of the running map (hosting)."},
        [] {
            // The ten places match the indices in cmd_settile: 3 is the rotation, 4 to 6 the
            // colour, 7 the overlay, 8 the direction and 9 the count. Words left out stay empty,
            // and the handler puts its defaults there.
            std::vector<String> a(10);
            for (auto& s : a) s = w();
            cmd_settile(a);
        });
    add(u"damagetile", {u"tx ty damage", u"Damages a breakable tile (hosting, in game)."}, [] {
        auto x = w();
        auto y = w();
        cmd_damagetile(x, y, w());
    });
    add(u"trigger", {u"names", u"Triggers the map entities of these names (comma-separated; hosting, in game)."},
        [] { cmd_trigger(t()); });
    add(u"triggerposition", {u"tx ty", u"Triggers the map entity on a tile (hosting, in game)."}, [] {
        auto x = w();
        cmd_triggerposition(x, w());
    });
    add(u"explosion",
        {u"x y size damage source",
         u"Makes an explosion at a position in pixels; the source player is credited (hosting, in game)."},
        [] {
            // Five words in the handler's order: x, y, size, damage and source.
            String a[5];
            for (auto& s : a) s = w();
            cmd_explosion(a[0], a[1], a[2], a[3], a[4]);
        });
    add(u"effect",
        {u"type x y amount spread [r g b]",
         u"Shows an effect at a position in pixels: fire, smoke, blood, flare, colorsmoke or sparkles."},
        [] {
            // The eight places are the effect word, x, y, amount, spread and then r, g and b. The
            // colours may be left out, and cmd_effect uses them only for the coloured kinds.
            std::vector<String> a(8);
            for (auto& s : a) s = w();
            cmd_effect(a);
        });
    add(u"flashposition", {u"x y intensity", u"Makes a flash at a position in pixels, intensity 0-100."}, [] {
        auto x = w();
        auto y = w();
        cmd_flashposition(x, y, w());
    });
    add(u"setbackground", {u"image", u"Sets the map's background image for everyone (hosting, in game)."},
        [] { cmd_setbackground(t()); });
    add(u"setbackgroundscroll", {u"x y", u"Sets the background's scroll speed (hosting, in game)."}, [] {
        auto x = w();
        cmd_setbackgroundscroll(x, w());
    });
    add(u"setbackgroundtiles", {u"n", u"Sets the background image's tiling (hosting, in game)."},
        [] { cmd_setbackgroundtiles(w()); });
    add(u"setteamscores", {u"t ct", u"Sets the two teams' scores (hosting, in game)."}, [] {
        auto a = w();
        cmd_setteamscores(a, w());
    });
    add(u"restart", {u"[delay]", u"Restarts the round after the delay, 0-10 seconds (hosting, in game)."},
        [] { cmd_restart(w()); });
    // The further spellings are entries of their own that call the same handler, so each of them
    // also shows up in the word and help lists.
    add(u"restartround", {u"[delay]", u"Same as restart."}, [] { cmd_restart(w()); });
    add(u"sv_restart", {u"[delay]", u"Same as restart."}, [] { cmd_restart(w()); });
    add(u"sv_restartround", {u"[delay]", u"Same as restart."}, [] { cmd_restart(w()); });
    add(u"endround", {u"[mode]", u"Ends the round: 1 T win, 2 CT win, anything else a draw (hosting)."},
        [] { cmd_endround(w()); });
    add(u"loadweaponcfg",
        {u"", u"Reads the weapon value files again and sends the values to the players (hosting, in game)."},
        [] { cmd_loadweaponcfg(); });
    add(u"mp_wpndmg", {u"weapon damage", u"Sets a weapon's damage (first fire mode); the weapon by name, e.g. deagle."}, [] {
        // The three damage words differ only in the table number they pass: 0 for the first fire
        // mode, 1 for the second and 2 for the third. The number is fixed here and is not read
        // from the line.
        auto a = w();
        cmd_wpndmg(0, a, w());
    });
    add(u"mp_wpndmg_z1", {u"weapon damage", u"Sets a weapon's damage in its first zoom or second fire mode (weapon by name)."}, [] {
        auto a = w();
        cmd_wpndmg(1, a, w());
    });
    add(u"mp_wpndmg_z2", {u"weapon damage", u"Sets a weapon's damage in its second zoom or third fire mode (weapon by name)."}, [] {
        auto a = w();
        cmd_wpndmg(2, a, w());
    });
    add(u"mp_building_price", {u"building price", u"Sets a building's price (Construction mode)."}, [] {
        // As with the damage words, the number is fixed by the word: 0 is the price, 1 the limit
        // and 2 the health. A new building value needs a number that building_value_set knows.
        auto a = w();
        cmd_building(0, a, w());
    });
    add(u"mp_building_limit",
        {u"building limit", u"Sets how many of a building each player may build (Construction mode)."}, [] {
            auto a = w();
            cmd_building(1, a, w());
        });
    add(u"mp_building_health", {u"building health", u"Sets a building's health (Construction mode)."}, [] {
        auto a = w();
        cmd_building(2, a, w());
    });
    add(u"phys_spawnvehicle",
        {u"kind x y rot", u"Spawns a physics vehicle (kind 1, a car) at a position (hosting, in game, sv_physics on)."},
        [] {
            String a[4];
            for (auto& s : a) s = w();
            cmd_spawnvehicle(a[0], a[1], a[2], a[3]);
        });

    // HUD texts: the text runs to the next ";" or quote, the rest are words.
    add(u"hudtxt", {u"id text x y align [valign] [size]", u"Shows a HUD text to every player."}, [] {
        // Shares cmd_hudtxt with hudtxt2. The fixed "0" takes the place of the player that hudtxt2
        // reads from the line, and it addresses everyone.
        auto id = w();
        auto text = t();
        // The five words after the text are x, y, align, valign and size. The text must have been
        // read before them, and the last two may be left empty.
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxt(u"0", id, text, a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxt2", {u"player id text x y align [valign] [size]", u"Shows a HUD text to one player."}, [] {
        // Player and id are two separate reads ahead of the text, so the text starts at the third
        // argument.
        auto p = w();
        auto id = w();
        auto text = t();
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxt(p, id, text, a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxtclear", {u"player", u"Removes the HUD texts of a player (0 all players)."},
        [] { cmd_hudtxtclear(w()); });
    add(u"hudtxtmove", {u"player id duration x y", u"Moves a HUD text over the duration in milliseconds."}, [] {
        // All arguments are plain words here, since moving a text does not send its wording again.
        String a[5];
        for (auto& s : a) s = w();
        cmd_hudtxtmove(a[0], a[1], a[2], a[3], a[4]);
    });
    add(u"hudtxtalphafade",
        {u"player id duration alpha", u"Fades a HUD text's opacity over the duration in milliseconds."}, [] {
            String a[4];
            for (auto& s : a) s = w();
            cmd_hudtxtalphafade(a[0], a[1], a[2], a[3]);
        });
    add(u"hudtxtcolorfade",
        {u"player id duration r g b", u"Fades a HUD text's colour over the duration in milliseconds."}, [] {
            String a[6];
            for (auto& s : a) s = w();
            cmd_hudtxtcolorfade(a[0], a[1], a[2], a[3], a[4], a[5]);
        });

    // Kick, ban and reroute.
    add(u"kick",
        {u"player [\"reason\"]",
         u"Drops a player (name, id or address) with a reason (hosting). The player runs to a double quote or ;, "
         u"so the reason goes in double quotes: kick Player \"cheating\". No match prints nothing."},
        [] {
        // Both parts are texts. The first read stops at the quote that opens the reason, and the
        // second takes the reason. The local keeps the two in that order.
        auto p = t();
        cmd_kick(p, t());
    });
    add(u"banip",
        {u"address [minutes] [reason]",
         u"Bans an address (\"*\" as a wildcard part) and drops its players; minutes 0 for ever, -1 the default "
         u"temporary time (mp_tempbantime)."},
        [] {
            // The four ban words share cmd_ban and differ in its first argument: 0 for an address,
            // 1 for a name, 2 for an online-network account and 3 for a store-platform id.
            auto v = w();
            auto d = w();
            cmd_ban(0, v, d, w());
        });
    add(u"banname", {u"name [minutes] [reason]", u"Bans a player name and drops its players (minutes as banip)."}, [] {
        auto v = w();
        auto d = w();
        cmd_ban(1, v, d, w());
    });
    add(u"bankorb",
        {u"account [minutes] [reason]", u"Bans an online-network account id and drops its players (minutes as banip)."},
        [] {
            auto v = w();
            auto d = w();
            cmd_ban(2, v, d, w());
        });
    add(u"bansteam", {u"id [minutes] [reason]", u"Bans a store-platform id and drops its players (minutes as banip)."},
        [] {
            auto v = w();
            auto d = w();
            cmd_ban(3, v, d, w());
        });
    add(u"reroute", {u"player address", u"Sends a player to another server address (hosting)."}, [] {
        // The player is one word, while the address is read as text and may run on to the end of
        // the command.
        auto p = w();
        cmd_reroute(p, t());
    });
    add(u"listbans", {u"", u"Lists the bans (hosting)."}, [] { cmd_listbans(); });
    add(u"banlist", {u"", u"Same as listbans."}, [] { cmd_listbans(); });
    add(u"bans", {u"", u"Same as listbans."}, [] { cmd_listbans(); });

    // Listings and caches.
    add(u"players", {u"", u"Lists the players with their ids, addresses and accounts."}, [] { cmd_players(); });
    add(u"listplayers", {u"", u"Same as players."}, [] { cmd_players(); });
    add(u"playerlist", {u"", u"Same as players."}, [] { cmd_players(); });
    add(u"connections", {u"", u"Lists the open connections with their traffic."}, [] { cmd_connections(); });
    add(u"cons", {u"", u"Same as connections."}, [] { cmd_connections(); });
    add(u"maps", {u"", u"Lists the maps in maps/."}, [] { cmd_maps(); });
    add(u"listmaps", {u"", u"Same as maps."}, [] { cmd_maps(); });
    add(u"mapinfo", {u"", u"Shows the loaded map's name, size, tile set and entities."}, [] { cmd_mapinfo(); });
    add(u"resources", {u"", u"Lists the files offered to joining clients."}, [] { cmd_resources(); });
    add(u"entities", {u"", u"Lists the map's entities (hosting)."}, [] { cmd_entities(); });
    add(u"items", {u"", u"Lists the items lying on the map (hosting)."}, [] { cmd_items(); });
    add(u"aliases", {u"", u"Lists the aliases."}, [] { cmd_aliases(); });
    add(u"debugstats", {u"", u"Lists the statistics' player records and cached traffic hours."}, [] { cmd_debugstats(); });
    add(u"memory", {u"", u"Shows the memory the program holds allocated."}, [] { cmd_memory(); });
    add(u"netinfo", {u"", u"Prints only the header line \"----- Net Info -----\"."}, [] { cmd_netinfo(); });
    add(u"clearcache", {u"", u"Deletes the cache of files received from servers (sys/cache)."},
        [] { cmd_clearcache(); });

    // Online network.
    add(u"korb_info", {u"", u"Shows the online-network state (account, master address)."}, [] { cmd_korbinfo(); });
    add(u"korb_ping", {u"", u"Pings the online network's master."}, [] { cmd_korbping(); });
    add(u"korb_checkip", {u"address", u"Asks the online network about an address."}, [] { cmd_korbcheckip(w()); });
    add(u"korb_getname", {u"account", u"Asks the online network for an account's name."}, [] { cmd_korbgetname(w()); });
    add(u"korb_addserver", {u"", u"Registers the running server in the public server list now (not with sv_lan 1)."},
        [] { cmd_korbaddserver(); });

    // Votes.
    add(u"vote", {u"player", u"Client: votes to kick a player."}, [] { cmd_vote(t()); });
    add(u"votemap", {u"map", u"Client: votes for a map."}, [] { cmd_votemap(t()); });

    // Remote control and display; `res` here comes before the resource
    // listing, which is reached as `resources`.
    add(u"rcon",
        {u"command ...",
         u"Client: sends the rest of the line to the joined server as a remote command (needs rcon_password)."},
        [] { cmd_rcon(parse_rest()); });
    add(u"res", {u"WxH", u"Client: sets the window resolution."}, [] { cmd_res(w()); });
    add(u"win", {u"0|1", u"Client: windowed or full screen."}, [] { cmd_win(w()); });
    // The name is read and thrown away, so lines that still use this word run through without an
    // effect.
    add(u"graphics", {u"name", u"Client: reads the renderer name; nothing else."}, [] { w(); });
}

// Gives the finished table and builds it on the first call. The order of the steps decides who
// wins if a word is registered twice: interpreter, then handler, then setting.
std::unordered_map<String, Entry>& table() {
    static bool built = false;
    auto& m = words();
    if (!built) {
        // Set before the filling starts, so a call to table() made meanwhile returns the map as
        // far as it is filled and does not begin again.
        built = true;
        // add is private to this file, so the interpreter receives a pointer to it and registers
        // its words through that.
        commands_add_interpreter(&add);
        add_handler_words();
        // Rows without a word are left out. Each entry keeps the address of its row, so the
        // settings table must stay in place for as long as this map is used.
        for (const auto& d : settings_table())
            if (d.word) m.emplace(String(d.word), Entry{nullptr, &d, {}});
    }
    return m;
}

}  // namespace

// Runs one word with the arguments that follow it on the parser's line. The result is false only
// for an unknown word; a refused one counts as dealt with and returns true.
bool command_run(StringView word) {
    // A command text from map code stops at the first word it may not run.
    if (lua_map_code_running() && !lua_map_word_allowed(word)) {
        con(u"\u00A9255000000LUA ERROR: '" + String(word) + u"' cannot be run from a map script");
        // Moving the position to the end drops the rest of the line, so commands after the refused
        // word do not run either.
        p_p = p_l;
        return true;
    }
    auto& m = table();
    // The comparison is exact, letter case included, so the word must arrive in the spelling it
    // was registered with. The map is keyed by String, which is why the view is copied.
    auto it = m.find(String(word));
    if (it == m.end()) return false;
    if (it->second.setting) settings_assign(*it->second.setting);
    else it->second.fn();
    return true;
}

// Knows commands and settings alike. It does not consider whether a map script may run the word;
// that is tested in command_run.
bool command_exists(StringView word) {
    auto& m = table();
    return m.find(String(word)) != m.end();
}

// The words come in the map's hash order, which is arbitrary, so a caller that shows them has to
// sort them. Settings are included.
std::vector<String> command_words() {
    std::vector<String> out;
    for (const auto& [word, entry] : table()) out.push_back(word);
    return out;
}

// Settings are passed over because their entries hold no help text; they appear in command_words
// only.
std::vector<CommandWordHelp> command_help() {
    std::vector<CommandWordHelp> out;
    for (const auto& [word, entry] : table())
        if (!entry.setting) out.push_back({word, entry.help});
    // Sorted because the map has no useful order of its own. A word occurs once in the map, so no
    // two entries compare equal and the result is the same each time.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.word < b.word; });
    return out;
}

}  // namespace zk
