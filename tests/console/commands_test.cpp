/*
 * Runs console lines through the command interpreter and checks what they print, which globals
 * they change and which bytes they queue for the network. That state is process-wide. The tests
 * set e_server and e_state_set to 1 and 2 for a hosting server, 0 and 2 for a client in a game,
 * and 0 and 0 for no game, and must do so before the line runs. MapWordsTest adds a folder of map
 * files, and CmdInterpServer takes players from the game fixture to see who receives a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/game_fixture.h"

#include "client/gui/gamepad.h"
#include "client/gui/keys.h"
#include "client/gui/lighting.h"
#include "client/gui/tileblend.h"
#include "console/commands.h"
#include "console/parse.h"
#include "console/settings.h"
#include "console/settings_def.h"
#include "console_test_util.h"
#include "core/state.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/player.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "testkit/server_process.h"
#include "world/match.h"

namespace zk {
namespace {

using test::run;
using Bytes = std::vector<uint8_t>;

// Starts each test outside a game and returns there afterwards. Other settings are not covered, so
// a test that changes more has to put it back itself.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        e_server = 0;
        e_state_set = 0;
        e_changemap = 0;
    }
    void TearDown() override {
        e_server = 0;
        e_state_set = 0;
        e_changemap = 0;
        // The alias word in the table below defines a real alias, which would otherwise stay a
        // known word in later tests.
        Talias::list.clear();
    }
};

// Each word with the arguments it reads: "<word> <args> echo next" must end
// with the line "next" and give no unknown-command line, so the word took
// exactly its arguments.
const char16_t* const kWordsWithArguments[] = {
    // player commands
    u"setmoney 1 2", u"sethealth 1 2", u"setmaxhealth 1 2", u"setarmor 1 2", u"setscore 1 2", u"setdeaths 1 2",
    u"setassists 1 2", u"setmvp 1 2", u"setrank 1 2", u"speedmod 1 2", u"setname 1 new name; 0", u"setpos 1 2 3",
    u"setweapon 1 2", u"setammo 1 2 3 4", u"equip 1 2", u"strip 1 2", u"slap some one;", u"deathslap some one;",
    u"customkill 1 by lightning; 2", u"maket bob;", u"makect bob;", u"makespec bob;", u"spawnplayer 1 2 3",
    u"flashplayer 1 50", u"shake 1 50", u"lastinv", u"weapon 1", u"autobuy",
    // world commands
    u"spawnitem 1 2 3 4 5", u"spawnobject 1 2 3 4 5 6 7", u"spawnnpc 1 2 3 4", u"damageobject 1 2 3",
    u"upgradeobject 1 2 3", u"spawnprojectile 1 2 3 4 5 6", u"freeprojectile 1 2", u"shoot 1 2 3.5",
    u"settile 5 5 3 0 255 255 255 0 bottom 2", u"damagetile 1 2 3", u"trigger door one,door two;",
    u"triggerposition 1 2", u"explosion 1 2 3 4 5", u"effect fire 1 2 3 4 5 6 7", u"flashposition 1 2 3",
    u"setbackground some image;", u"setbackgroundscroll 1 2", u"setbackgroundtiles 1", u"setteamscores 1 2",
    u"restart 3", u"restartround 3", u"sv_restart 3", u"sv_restartround 3", u"endround 1", u"loadweaponcfg",
    u"mp_wpndmg ak47 10", u"mp_wpndmg_z1 ak47 10", u"mp_wpndmg_z2 ak47 10", u"mp_building_price wall 10",
    u"mp_building_limit wall 10", u"mp_building_health wall 10", u"phys_spawnvehicle 1 2 3 4", u"bot_freeze 0",
    u"mp_supply_items 1,2",
    // HUD texts
    u"hudtxt 1 some text; 2 3 4 5 6", u"hudtxt2 1 2 some text; 3 4 5 6 7", u"hudtxtclear 0",
    u"hudtxtmove 1 2 3 4 5", u"hudtxtalphafade 1 2 3 4", u"hudtxtcolorfade 1 2 3 4 5 6",
    // kick, ban, reroute, listings, online network, votes
    u"kick some one; a reason;", u"banip 1.2.3.4 5 reason", u"banname bob 5 reason", u"bankorb 12 5 reason",
    u"bansteam 12 5 reason", u"reroute 1 example.org:36963;", u"listbans", u"banlist", u"bans", u"players",
    u"listplayers", u"playerlist", u"connections", u"cons", u"maps", u"listmaps", u"mapinfo", u"resources",
    u"entities", u"items", u"aliases", u"debugstats", u"memory", u"netinfo", u"korb_info", u"korb_ping",
    u"korb_checkip 127.0.0.1", u"korb_getname 5", u"korb_addserver", u"vote some one;", u"votemap de dust;",
    u"res 800x600", u"win 1", u"graphics gl", u"logaddress_add 127.0.0.1", u"logaddress_remove 127.0.0.1",
    u"logaddress_removeall",
    // the interpreter's own words
    u"say hello there;", u"sayteam hello;", u"msg hello;", u"sv_msg hello;", u"sv_msg2 3 hello;",
    u"sv_sound a b.wav; 0.5", u"sv_sound2 1 a.wav; 1", u"sv_soundpos a.wav; 1 2 3 1", u"sv_stopsound a.wav; 1",
    u"cmsg hello; 0", u"sv_clearmods", u"alias x \"echo y\"", u"unban 1.2.3.4;", u"unbanall", u"killplayer 1",
    u"luareset", u"exit", u"disconnect", u"bot_add", u"bot_add_t", u"bot_add_ct", u"bot_kill", u"bot_remove",
    u"bot_remove_t", u"bot_remove_ct", u"bot_remove_all", u"sv_map de;", u"exec missing.cfg;", u"include missing.cfg;",
    // client words kept by the server build
    u"attack", u"attack2", u"forward", u"back", u"left", u"right", u"speed", u"showscores", u"voicesay",
    u"voicesayteam", u"use", u"slot0", u"slot1", u"slot9", u"slot10", u"invprev", u"invnext", u"connection",
    u"record demo", u"ch_red 1", u"ch_size 1", u"steamreq 1 2 3", u"reload", u"drop", u"spray", u"flashlight",
    u"kill", u"nightvision", u"buyammo1", u"primammo", u"buyammo2", u"secammo", u"usp", u"ak47", u"nvgs",
    u"buy", u"rebuy", u"chooseteam", u"radio3", u"votemenu", u"bot", u"specplayer", u"serverinfo", u"console",
    u"close", u"clear", u"specmode", u"snapshot", u"screenshot", u"bind k \"say hi\"", u"unbindall",
    u"serveraction1", u"serveraction2", u"serveraction3", u"cl_mods a,b;", u"cl_modlist", u"name bob;",
    u"nick bob;", u"shadows 50", u"mapshadows 2", u"light 1", u"screen4by3 1", u"controller 0", u"menumusic 0",
    u"sounddriver x;", u"korb_user u;", u"korb_pw p;", u"render3d 0", u"filter_name abc;",
};

// A wrong argument count shows up in either direction. If setmoney read one argument of "setmoney
// 1 2 echo next", the 2 would be looked up as a command and reported as unknown. If it read three,
// it would swallow echo, and "next" would be reported instead of printed.
TEST_F(CommandsTest, EveryWordTakesExactlyItsArguments) {
    for (const char16_t* text : kWordsWithArguments) {
        SCOPED_TRACE(to_utf8(text));
        auto lines = run(String(text) + u" echo next");
        // ASSERT stops here, because back() on an empty list is undefined.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), u"next");
        for (const auto& line : lines) EXPECT_FALSE(contains(line, u"Unknown command")) << to_utf8(line);
    }
}

// These words are looked up and not run, so nothing is quit, connected or deleted by the test.
TEST_F(CommandsTest, EveryHandlerWordIsRecognised) {
    // Words with output or whole-line arguments, checked for recognition only.
    for (StringView word : {u"rcon", u"lua", u"quit", u"fps", u"server", u"address", u"copyaddress", u"cpa",
                            u"ban", u"echo", u"sv_mods", u"sv_modlist", u"logaddress_add", u"logaddress_remove",
                            u"logaddress_removeall", u"removeitem", u"killobject", u"menuselect", u"connect",
                            u"retry", u"reconnect", u"steamisachieved", u"language", u"rcon_password", u"rcon_pw",
                            u"map", u"changemap", u"changelevel", u"shadowshade_wall", u"shadow_angle",
                            u"shadow_frameskipping", u"clearcache"})
        EXPECT_TRUE(command_exists(word)) << to_utf8(word);
    // Every setting word is a command word.
    for (const auto& d : settings_table()) {
        // A setting can lack a console word; such rows have nothing to look up.
        if (!d.word) continue;
        EXPECT_TRUE(command_exists(d.word)) << to_utf8(d.word);
    }
    // A rough lower bound, which notices when a whole group of words drops out of the table
    // without tying the test to an exact count.
    EXPECT_GT(command_words().size(), 500u);
}

// How much of a line a word reads can depend on the state. rcon takes the rest including ";", so
// the echo behind it never runs. removeitem and killobject read their number on a hosting server;
// elsewhere the 5 is left over and is treated as a command of its own.
TEST_F(CommandsTest, RestOfLineAndConditionalArguments) {
    // The command is the whole rest: only the refusal is printed.
    EXPECT_EQ(run(u"rcon status; echo not run"),
              std::vector<String>{u"ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!"});
    // Read only while hosting a game: otherwise the number is the next word.
    EXPECT_EQ(run(u"removeitem 5"), std::vector<String>{u"ERROR: Unknown command '5'. Maybe missing "
                                                        u"quotes? Reference at the command list in the server "
                                                        u"documentation"});
    EXPECT_EQ(run(u"killobject 5").size(), 1u);
    // With hosting switched on, the same two words consume their numbers and print nothing.
    e_server = 1;
    e_state_set = 2;
    EXPECT_TRUE(run(u"removeitem 5; killobject 6").empty());
}

TEST_F(CommandsTest, MessagesOfTheInterpretersWords) {
    // The blanks before the text are dropped, while those inside it and at its end are kept.
    EXPECT_EQ(run(u"echo  two  blanks "), std::vector<String>{u"two  blanks "});
    EXPECT_EQ(run(u"ban"), std::vector<String>{u"ERROR: 'ban' does not exist. Please use 'banip', 'banname', "
                                               u"'bankorb' or 'bansteam' instead. Use 'unbanall' to remove all bans."});
    // The refusal depends on the state: outside a hosted game it names the client, and on a server
    // in remote-control mode it names rcon.
    EXPECT_EQ(run(u"lua \"print(1)\""), std::vector<String>{u"LUA ERROR: cannot run Lua script as client"});
    e_server = 1;
    e_state_set = 2;
    // The flag stands for a line that came by remote control. The fixture does not reset it, so it
    // is cleared right after the run and before the check.
    p_rconmode = 1;
    auto lines = run(u"lua \"print(1)\"");
    p_rconmode = 0;
    EXPECT_EQ(lines, (std::vector<String>{u"LUA ERROR: cannot run Lua script via rcon",
                                          u"Start the server with -rconlua to allow lua by remote control."}));
    EXPECT_EQ(run(u"exit"), std::vector<String>{u"exit/disconnect is not available for dedicated servers. Use quit "
                                                u"instead if you want to stop the server completely."});
    // Back to no game, since disconnect was refused just above for a hosting server and must now
    // pass silently.
    e_server = 0;
    e_state_set = 0;
    EXPECT_TRUE(run(u"disconnect").empty());
    EXPECT_EQ(run(u"retry"), std::vector<String>{u"ERROR: Can't reconnect. No server joined yet."});
    EXPECT_EQ(run(u"steamisachieved x"), std::vector<String>{u"is 'x' achieved? -> 0"});
    EXPECT_EQ(run(u"shadowshade_wall"), std::vector<String>{u"The command shadowshade_wall is deprecated"});
    EXPECT_EQ(run(u"rcon_pw secret"), std::vector<String>{u"rcon password set! use 'rcon' to execute commands!"});
    EXPECT_EQ(set_rcon_pw, u"secret");
    // The size needs both numbers with an "x" between them, so a lone 800 is rejected.
    EXPECT_EQ(run(u"res 800"), std::vector<String>{u"ERROR: failed to recognize resolution argument! (800)"});
    EXPECT_TRUE(run(u"res 800x600").empty());
}

// Each key word must set its flag to 1. The action words are then tried with and without a local
// player, built here by hand with only the fields that the test needs.
TEST_F(CommandsTest, KeyAndActionWordsMoveTheLocalPlayerOfAClient) {
    struct Case {
        const char16_t* word;
        int* flag;
    };
    const Case keys[] = {{u"attack", &in_down_attack},   {u"attack2", &in_down_attack2},
                         {u"forward", &in_down_forward}, {u"back", &in_down_back},
                         {u"left", &in_down_left},       {u"right", &in_down_right},
                         {u"speed", &in_down_speed},     {u"showscores", &in_down_showscores},
                         {u"voicesay", &in_down_voicesay}, {u"voicesayteam", &in_down_voicesayteam},
                         {u"use", &in_hit_use},          {u"rebuy", &hud_rebuystate}};
    // The flag is cleared before the word, so that an old 1 cannot pass the check, and again
    // afterwards, so that no key stays held down for later tests.
    for (const Case& c : keys) {
        *c.flag = 0;
        parse(c.word);
        EXPECT_EQ(*c.flag, 1) << to_utf8(c.word);
        *c.flag = 0;
    }
    // Without a local player (a dedicated server) the actions do nothing.
    e_state_set = 1;
    e_nv = 0;
    parse(u"nightvision");
    EXPECT_EQ(e_nv, 0);
    // With a living player who owns the goggles the word works as a switch: the first call gives
    // 1, the second 0.
    e_player = std::make_shared<Tpl>();
    e_player->id = 2;
    e_player->team = 2;
    e_player->health = 100;
    e_player->nv = 1;
    parse(u"nightvision");
    EXPECT_EQ(e_nv, 1);
    parse(u"nightvision");
    EXPECT_EQ(e_nv, 0);
    // The view is on but the goggles are gone. The word may then switch it off but not on.
    e_player->nv = 0;
    e_nv = 1;
    parse(u"nightvision");  // without goggles the view goes dark again
    EXPECT_EQ(e_nv, 0);
    // The spectator view switches only where the server allows free looking.
    set_sv_specmode = {1, 1};
    // With the setting at 1 the view moves from 1 to 2. With the setting at 0 the same word leaves
    // it at 2.
    hud_specmode = 1;
    parse(u"specmode");
    EXPECT_EQ(hud_specmode, 2);
    set_sv_specmode = {0, 0};
    parse(u"specmode");
    EXPECT_EQ(hud_specmode, 2);
    hud_specmode = 1;
    e_player.reset();
}

// A client in a game speaks for its own player: team texts, server actions
// and a new name go to its server; `sayteam` without a text opens the chat
// input instead.
TEST_F(CommandsTest, AClientSpeaksForItsOwnPlayer) {
    // State 2 with e_server still 0 makes this a client in a game, so the words send messages
    // instead of acting on the spot.
    e_state_set = 2;
    e_player = std::make_shared<Tpl>();
    e_player->id = 3;
    Tpl::list.add(e_player);
    const int32_t old_ip = e_server_ip;
    const int old_port = e_server_port;
    // 0x7F000001 is 127.0.0.1. The address and port also serve as the key under which the outgoing
    // connection is looked up below.
    e_server_ip = 0x7F000001;
    e_server_port = 40125;
    set_playername = u"Anna";
    const auto teams = gmode_teams;
    gmode_teams = Array<int>();  // a game mode without teams: team texts go to everybody
    game_chatsent.reset();         // no chat line sent just before
    parse(u"sayteam hi; serveraction2; name Bea");
    // The packets waiting on the connection are joined into one byte run, so the checks don't
    // depend on how the messages were split up.
    Bytes out;
    if (auto c = Tudp_con::get(e_server_ip, 40125, 0))
        for (const auto& p : c->out) out.insert(out.end(), p->d.begin(), p->d.end());
    // Texts go out as 240, a kind, a two-byte length with the low byte first, and two bytes per
    // character: "hi" is 240 1 2 0 'h' 0 'i' 0. The team text has kind 1 here because there are no
    // teams. The new name uses 238, a one-byte length and one byte per letter.
    for (const Bytes& message : {Bytes{240, 1, 2, 0, 'h', 0, 'i', 0}, Bytes{240, 4, 1, 0, '2', 0},
                                 Bytes{238, 3, 'B', 'e', 'a'}})
        EXPECT_NE(std::search(out.begin(), out.end(), message.begin(), message.end()), out.end()) << int(message[1]);
    hud_chat = 0;
    parse(u"sayteam");
    EXPECT_EQ(hud_chat, 1);
    hud_chat = 0;
    // The team list, the connection and the player are shared with other tests, so they are put
    // back or removed by hand.
    gmode_teams = teams;
    Tudp_con::list.clear();
    Tpl::list.clear();
    e_player.reset();
    e_server_ip = old_ip;
    e_server_port = old_port;
}

// The shadow words compute the day shadow brightness again, in single
// precision (100 gives 0, 20 gives 204).
TEST_F(CommandsTest, ShadowWordsComputeTheDayShadowBrightness) {
    struct Case {
        const char16_t* line;
        int brightness;
    } cases[] = {{u"shadows 100", 0},  {u"shadows 50", 128},          {u"shadows 20", 204},
                 {u"shadows 100; mapshadows 2", 0}, {u"shadows 10; light 1", 230}};
    for (const auto& c : cases) {
        // No expected brightness is -1, so a line that fails to compute the value cannot pass on
        // the result of the case before.
        TSmartLighting::SETTING_DAYSHADOWBRIGHTNESS = -1;
        run(c.line);
        EXPECT_EQ(TSmartLighting::SETTING_DAYSHADOWBRIGHTNESS, c.brightness) << to_utf8(c.line);
    }
    // Puts the three settings to 0, since the fixture does not touch them.
    run(u"shadows 0; mapshadows 0; light 0");
}

// A client in a game tells its server a new 4:3 choice (message 232,
// setting 2); a new remote-control password waits for the server's word.
TEST_F(CommandsTest, AClientsScreenAndPasswordWords) {
    const int32_t old_ip = e_server_ip;
    const int old_port = e_server_port;
    e_server_ip = 0x7F000001;
    e_server_port = 40126;
    // Returns the bytes queued since the last call and empties the queue, so each check sees just
    // the message of the word before it. Without a connection the result is empty, which is what
    // the first check expects.
    const auto sent = [] {
        Bytes out;
        if (auto c = Tudp_con::get(0x7F000001, 40126, 0)) {
            for (const auto& p : c->out) out.insert(out.end(), p->d.begin(), p->d.end());
            c->out.clear();
            c->lp.reset();
        }
        return out;
    };
    run(u"screen4by3 1");
    EXPECT_TRUE(sent().empty());  // not in a game
    e_state_set = 2;
    run(u"screen4by3 1");
    // The third byte is the new choice, 1 for on and 0 for off.
    EXPECT_EQ(sent(), (Bytes{232, 2, 1}));
    run(u"screen4by3 0");
    EXPECT_EQ(sent(), (Bytes{232, 2, 0}));
    // Starts from an accepted login, so that the drop to 0 is really caused by the new password.
    set_rcon_authstate = 1;
    run(u"rcon_pw secret");
    EXPECT_EQ(set_rcon_authstate, 0);
    set_rcon_pw.clear();
    Tudp_con::list.clear();
    e_server_ip = old_ip;
    e_server_port = old_port;
}

TEST_F(CommandsTest, ModList) {
    // The empty name between the two commas is dropped, so the stored list is "a,b".
    EXPECT_EQ(run(u"sv_mods a,,b"),
              (std::vector<String>{u"Enabling mods for server: a,b", u"Changes will be applied on server restart."}));
    EXPECT_EQ(run(u"sv_modlist"), std::vector<String>{u"Loaded mods: a,b"});
    // Clearing has to reset both the flag and the list. It also leaves no mods behind for other
    // tests.
    run(u"sv_clearmods");
    EXPECT_EQ(set_cmdMods, 0);
    EXPECT_TRUE(set_cmdModList.empty());
}

// Names are trimmed and cut before they are stored, and a name of nothing but blanks becomes
// "Player". The light part shows a server setting overruling the player's own.
TEST_F(CommandsTest, NameAndLight) {
    run(u"name \"   \"");
    EXPECT_EQ(set_playername, u"Player");
    // 29 characters go in and the first 25 are kept.
    run(u"nick 01234567890123456789012345678");
    EXPECT_EQ(set_playername, u"0123456789012345678901234");
    // U+00A0 is the non-breaking space, which is trimmed at both ends like a normal blank.
    run(u"name \"\u00A0Bob\u00A0\"");
    EXPECT_EQ(set_playername, u"Bob");
    run(u"sv_forcelight 1");
    // The server setting takes effect through this copy, so it has to run before the light word is
    // tried and again after the setting is taken back.
    settings_copy_all();
    e_state_set = 2;
    // In a game with forced light the word answers with one line, and the setting stays 1.
    auto lines = run(u"light 0");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(set_light, 1);
    run(u"sv_forcelight 0");
    settings_copy_all();
}

class MapWordsTest : public CommandsTest {
protected:
    // The map paths used here are relative, so this folder must exist as the working directory
    // before SetUp copies anything into it.
    test::TempWorkFolder dir_;
    void SetUp() override {
        CommandsTest::SetUp();
        // A map change needs maps that load: two copies of a test map.
        for (const char* name : {"maps/de_test.map", "maps/de_other.map"})
            std::filesystem::copy_file(testkit::build_dir() + "/tests/world/fixtures/maps/fx_full.map", name);
        // This file exists but is no map, so it gets past the check for a missing file and fails
        // at the next one.
        dir_.write(u"maps/de_damaged.map", "map");
        // Both slots start with the same name. sv_map writes slot 0, and a map change on a hosting
        // server writes slot 1.
        set_sv_map = {u"de_test", u"de_test"};
    }
};

TEST_F(MapWordsTest, MissingMapKeepsTheOldName) {
    EXPECT_EQ(run(u"map de_none"), std::vector<String>{u"LOAD MAP: 'maps/de_none.map' does not exist"});
    EXPECT_EQ(set_sv_map[0], u"de_test");
}

// Outside a game sv_map stores the name without starting anything: e_state_set stays 0.
TEST_F(MapWordsTest, SvMapOnlyRecordsTheName) {
    EXPECT_TRUE(run(u"sv_map de_other").empty());
    EXPECT_EQ(set_sv_map[0], u"de_other");
    EXPECT_EQ(e_state_set, 0);
}

TEST_F(MapWordsTest, WhileHosting) {
    e_server = 1;
    e_state_set = 2;
    run(u"sv_map de_test");  // the running map named by a script: nothing happens
    EXPECT_EQ(e_changemap, 0);
    // Naming another map while hosting requests the change through e_changemap and puts the new
    // name in slot 1.
    run(u"map de_other");
    EXPECT_EQ(e_changemap, 1);
    EXPECT_EQ(set_sv_map[1], u"de_other");
    // The request already waiting wins, so slot 1 keeps de_other.
    run(u"changelevel de_test");  // a change is pending: nothing more
    EXPECT_EQ(set_sv_map[1], u"de_other");
}

// The file is checked before anything is changed. If the change were requested first, the running
// game would end for a map that cannot load.
TEST_F(MapWordsTest, WhileHostingADamagedMapIsRefusedBeforeTheGameIsGivenUp) {
    e_server = 1;
    e_state_set = 2;
    EXPECT_EQ(run(u"map de_damaged"), std::vector<String>{u"LOAD MAP: 'maps/de_damaged.map' is no valid zentrik map file"});
    EXPECT_EQ(e_changemap, 0);
    EXPECT_EQ(set_sv_map[0], u"de_test");
    EXPECT_EQ(set_sv_map[1], u"de_test");
}

// Covers parent folders, both kinds of slash, a bare ".." and the control characters 0x01 and
// 0x7F. Each is refused with an error, and the stored name stays as it was.
TEST_F(MapWordsTest, NamesThatCouldPlantCommandsAreRefused) {
    // A text argument ends at ";" and quotes, so these are the names that can reach the word.
    for (StringView name : {u"../de_test", u"sub/de_test", u"sub\\de_test", u"de\x01x", u"..", u"de\x7fx"}) {
        String text = u"sv_map " + String(name);
        auto lines = run(text);
        ASSERT_FALSE(lines.empty()) << to_utf8(name);
        EXPECT_TRUE(starts_with(lines[0], u"ERROR: sv_map - map name not allowed: '")) << to_utf8(lines[0]);
        EXPECT_EQ(set_sv_map[0], u"de_test");
    }
}

// The interpreter's message and sound words on a hosting server: who gets
// what, with the player numbers held to their ranges and the volume read.
class CmdInterpServer : public gametest::GameTest {};

// Sends each line to a server with three players and checks which of them got the bytes, and what
// was printed on the console.
TEST_F(CmdInterpServer, MessageAndSoundWordsReachTheirPlayers) {
    auto a = player(1, true), b = player(2, true), last = player(1, true);
    // The highest player number gets a real player, so that numbers beyond the range, such as 99
    // and 40, have somebody to arrive at.
    last->id = 32;
    // Builds the server's form of message 240, with a zero byte before the kind that the client's
    // form lacks. The length here fills just one byte, so it suits texts of up to 255 characters.
    auto text240 = [](int kind, std::u16string_view text) {
        Bytes m{240, 0, static_cast<uint8_t>(kind), static_cast<uint8_t>(text.size()), 0};
        for (char16_t c : text) m.insert(m.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        return m;
    };
    // One mark per player in the order a, b, player 32, the same order as the array in the loop
    // below.
    const Bytes everyone{1, 1, 1}, only_b{0, 1, 0}, only_last{0, 0, 1}, nobody{0, 0, 0};
    // The cases cover the limits. A volume of 0.5 is kept, while 0, -3 and 2 become 1.0. Player
    // numbers 99 and 40 are held to 32, and 0 or -5 means everyone. In the sv_soundpos message the
    // coordinates 1 and 2 appear as 0x8001 and 0x8002 with the low byte first, followed by the
    // length 5 and the name.
    const struct {
        const char16_t* line;
        Bytes message;
        Bytes reaches;  // a, b, player 32
        std::vector<std::string> printed;
    } cases[] = {
        {u"say hi there", text240(1, u"hi there"), everyone, {"hi there"}},
        {u"msg hi", text240(1, u"hi"), everyone, {"hi"}},
        {u"sayteam hey", text240(2, u"hey"), everyone, {"hey"}},
        {u"sv_msg2 2 hi", text240(1, u"hi"), only_b, {}},
        {u"sv_msg2 99 hi", text240(1, u"hi"), only_last, {}},
        {u"sv_msg2 2 ;", {}, nobody, {}},
        {u"sv_sound a.wav; 0.5", text240(10, u"a.wav;0.5"), everyone, {}},
        {u"sv_sound a.wav; 0", text240(10, u"a.wav;1.0"), everyone, {}},
        {u"sv_sound2 2 a.wav; -3", text240(10, u"a.wav;1.0"), only_b, {}},
        {u"sv_sound2 40 a.wav; 2", text240(10, u"a.wav;1.0"), only_last, {}},
        {u"sv_soundpos a.wav; 1 2 0 0.5", Bytes{65, 1, 0x80, 2, 0x80, 5, 'a', '.', 'w', 'a', 'v'}, everyone, {}},
        {u"sv_stopsound a.wav; 2", text240(11, u"a.wav"), only_b, {}},
        {u"sv_stopsound a.wav; -5", text240(11, u"a.wav"), everyone, {}},
        {u"cmsg hello; 0", text240(31, u"hello"), everyone, {"hello"}},
        {u"cmsg hello; 2", text240(31, u"hello"), only_b, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printed([&] { parse(c.line); }), c.printed) << to_utf8(c.line);
        const std::shared_ptr<Tpl> who[] = {a, b, last};
        for (size_t i = 0; i < 3; ++i) {
            // Reading also takes the bytes away, so a message of one case is not found again in
            // the next. The final check for empty queues relies on this too.
            const Bytes got = sent(who[i]);
            // std::search finds an empty pattern at the start of any range, so a case without a
            // message is answered with false before the search.
            const bool has = !c.message.empty() &&
                             std::search(got.begin(), got.end(), c.message.begin(), c.message.end()) != got.end();
            EXPECT_EQ(has, c.reaches[i] == 1) << to_utf8(c.line) << " player " << who[i]->id;
        }
    }
    // A text to everyone is also the operator's console line; one to a single
    // player is not. Outside a game the words read their arguments and send
    // nothing.
    e_state_set = 0;
    parse(u"say hi; msg hi; sv_sound a.wav; 1; cmsg x; 0");
    for (const auto& p : {a, b, last}) EXPECT_TRUE(sent(p).empty());
}

// Both words are run twice to show when they have no effect: on a player who is already dead, and
// on a server that is not hosting.
TEST_F(CmdInterpServer, KillPlayerAndLuaReset) {
    auto a = player(1, true);
    parse(u"killplayer 1");
    EXPECT_EQ(a->health, 0);
    EXPECT_EQ(a->deaths, 1);
    parse(u"killplayer 1");  // the dead are not killed again
    EXPECT_EQ(a->deaths, 1);

    lua_reset();  // a script state of this test's own
    // A global variable tells the script states apart. It keeps its 5 as long as the state lives,
    // and reads as nil in a new one.
    lua_pcmd(u"cmdinterp_mark = 5", 0, 0);
    e_server = 0;
    parse(u"luareset");  // only a hosting server makes a new state
    e_server = 1;
    EXPECT_EQ(printed([] { lua_pcmd(u"print(tostring(cmdinterp_mark))", 0, 0); }),
              (std::vector<std::string>{"5"}));
    parse(u"luareset");
    EXPECT_EQ(printed([] { lua_pcmd(u"print(tostring(cmdinterp_mark))", 0, 0); }),
              (std::vector<std::string>{"nil"}));
}

// A new account name or password ends the login the network client held;
// the same one again, or any while a game runs, leaves it.
TEST_F(CommandsTest, AccountWordsResetTheLoginOnlyWhenTheyChangeIt) {
    // The account settings belong to the whole process, so the old values are kept for the end of
    // the test.
    const String user = set_korbu, pw = set_korbp;
    // Puts the client into a logged-in state whose values all differ from those after a reset (0,
    // 0, 1 and an empty name), so a partial reset is noticed.
    auto logged_in = [] {
        korb_uid = 7;
        korb_user_mode = 1;
        korb_user_update = 300;
        korb_uname = u"anna";
    };
    auto still = [] { return korb_uid == 7 && korb_user_mode == 1 && korb_user_update == 300 && korb_uname == u"anna"; };
    set_korbu = u"anna";
    set_korbp = u"secret";
    logged_in();
    // Both words are given the values already stored, so the login must survive.
    run(u"korb_user anna; korb_pw secret");
    EXPECT_TRUE(still());
    e_state_set = 2;
    // During a game the word is ignored completely: the login stays, and so does the stored
    // account name.
    run(u"korb_user bob");
    EXPECT_TRUE(still());
    EXPECT_EQ(set_korbu, u"anna");
    e_state_set = 0;
    for (const char16_t* line : {u"korb_user bob", u"korb_pw other"}) {
        // The first line of the loop has ended the login, so it is set up again before the second;
        // otherwise korb_pw would have nothing to reset.
        logged_in();
        run(line);
        EXPECT_EQ(korb_uid, 0) << to_utf8(line);
        EXPECT_EQ(korb_user_mode, 0) << to_utf8(line);
        // The counter drops from 300 to 1 and not to 0, unlike the two values above it.
        EXPECT_EQ(korb_user_update, 1) << to_utf8(line);
        EXPECT_EQ(korb_uname, u"") << to_utf8(line);
    }
    EXPECT_EQ(set_korbu, u"bob");
    EXPECT_EQ(set_korbp, u"other");
    // Ends the login of the last case by hand, then gives back the saved account.
    korb_uid = korb_user_mode = 0;
    korb_uname.clear();
    set_korbu = user;
    set_korbp = pw;
}

// The lines are built from globals, so known values are set first and the old ones put back at the
// end.
TEST_F(CommandsTest, FrameRateAndAddressLines) {
    const int old_fps = fps, old_buffer = buffer;
    const int32_t old_ip = e_server_ip;
    const int old_port = e_server_port;
    const auto old_name = set_sv_name;
    fps = 62;
    buffer = 9;
    e_server_ip = 0x7F000001;
    e_server_port = 36963;
    // The two slots differ, so the expected line proves that the name comes from slot 1.
    set_sv_name = {u"old", u"Test Server"};
    EXPECT_EQ(run(u"fps"), std::vector<String>{u"Current FPS: 62, Buffer (unused cpu time per frame): 9 ms"});
    for (const char16_t* word : {u"server", u"address"})
        EXPECT_EQ(run(word), std::vector<String>{u"Server: Test Server 127.0.0.1:36963"});
    // Both spellings of the copy word must report the failure that copying meets in this test
    // program.
    for (const char16_t* word : {u"copyaddress", u"cpa"})
        EXPECT_EQ(run(word), std::vector<String>{u"failed to copy server address!"});
    fps = old_fps;
    buffer = old_buffer;
    e_server_ip = old_ip;
    e_server_port = old_port;
    set_sv_name = old_name;
}

}  // namespace
}  // namespace zk
