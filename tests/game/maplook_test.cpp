// What every player sees change at once: effects, server settings, tiles,
// the background and the team scores, from the console words to the bytes.
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"

#include "client/gui/hud.h"
#include "client/menus/windows.h"
#include "core/language.h"

#include "console/parse.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/round.h"
#include "lua/tile_grid.h"
#include "net/handlers.h"
#include "net/net.h"
#include "world/customtile.h"
#include "world/mapfile.h"
#include "world/particles.h"

namespace zk::gametest {
namespace {

// Changes the map's look and the server's settings through console words or direct calls, then
// compares the queued bytes with the exact message expected. Server tests use two joined players,
// a and b, while client tests clear the server role and look at the globals that a message or
// setting changes. Grid, custom tiles and settings are process-wide, so each test begins on an
// empty 10 by 10 grid, and TearDown or the end of a test puts shared values back.
class gameMapLook : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(10, std::string(10, '.')));
        map_tls_c = 255;
        Tcustomtile::list.clear();
        Tcustomtile::batch.clear();
        a = player(1, true);
        b = player(2, true);
    }
    void TearDown() override {
        Tcustomtile::list.clear();
        test::clear_grid();
        game_roundend_mode_set = 0;
        GameTest::TearDown();
    }
    // The bytes both joined players received (they must match).
    Bytes both() {
        // Calling sent also takes the bytes out of the queue, so each call sees just what was sent
        // since the one before.
        Bytes x = sent(a), y = sent(b);
        EXPECT_EQ(x, y);
        return x;
    }
    std::shared_ptr<Tpl> a, b;
};

TEST_F(gameMapLook, EffectsFromTheConsole) {
    // Message 48 carries the type, x, y, two 16-bit parameters and, for some types, three more
    // bytes. An x of 100 becomes 0x8064, low byte first. The cap depends on the effect: 500 fires
    // become 100, 99 of blood 35, 60 sparkles 50, and a flare count of -5 becomes 0.
    struct Case {
        const char16_t* line;
        Bytes bytes;
    } cases[] = {
        // The count is clamped, x and y travel as value - 32768.
        {u"effect fire 100 100 500 10", {48, 6, 0x64, 0x80, 0x64, 0x80, 100, 0, 10, 0}},
        {u"effect Blood 0 0 99 45", {48, 8, 0, 0x80, 0, 0x80, 35, 0, 45, 0}},
        {u"effect sparkles 1 2 60 0 1 2 3", {48, 102, 1, 0x80, 2, 0x80, 50, 0, 0, 0, 1, 2, 3}},
        {u"effect flare 1 2 -5 7 9 8 7", {48, 100, 1, 0x80, 2, 0x80, 0, 0, 7, 0, 9, 8, 7}},
        {u"flashposition 10 20 250", {48, 4, 10, 0x80, 20, 0x80, 100, 0, 0, 0}},
        {u"explosion 100 100 40 0 0", {48, 1, 0x64, 0x80, 0x64, 0x80, 40, 0, 0, 0}},
        {u"effect rain 1 2 3 4", {}},
    };
    for (const auto& c : cases) {
        printed([&] { parse(c.line); });
        EXPECT_EQ(both(), c.bytes) << to_latin1(c.line);
    }
    // The name is matched without regard to case, as Blood shows above, but the error repeats the
    // word as it was typed.
    EXPECT_EQ(printed([] { parse(u"effect Rain 1 2 3 4"); }),
              std::vector<std::string>{"ERROR: effect type 'Rain' does not exist!"});
}

TEST_F(gameMapLook, EffectsMakeTheirParticlesOnTheServerToo) {
    // The last particle made is the server's scratch particle; blood moves
    // the spray counter by the count and half as many slow droplets.
    struct Case {
        const char16_t* line;
        // The expected counter step starts from the clamped count: 99 becomes 35, and half of it,
        // rounded down, adds 17. A count of 3 gives 3 + 1.
        int typ, sprays;
        float r, g, b;
        bool grey;
    } cases[] = {
        {u"effect fire 100 100 5 10", 14, 0, 0, 0, 0, false},
        {u"effect flare 100 100 5 10 9 8 7", 14, 0, 9, 8, 7, false},
        {u"effect smoke 100 100 5 10", 3, 0, 0, 0, 0, true},
        {u"effect colorsmoke 100 100 5 10 9 8 7", 3, 0, 9, 8, 7, false},
        {u"effect blood 100 100 99 45", 12, 35 + 17, 0, 0, 0, false},
        {u"effect blood 100 100 3 45", 12, 3 + 1, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Cleared so that a particle left by the previous case cannot satisfy the check. The spray
        // counter runs on from case to case, so its difference is compared.
        Tp::dediInstance->typ = 0;
        const int sprays = Tp::sprayblood_count;
        printed([&] { parse(c.line); });
        const Tp& p = *Tp::dediInstance;
        EXPECT_EQ(p.typ, c.typ) << to_latin1(c.line);
        EXPECT_EQ(Tp::sprayblood_count - sprays, c.sprays) << to_latin1(c.line);
        // Plain smoke may have any shade from 30 to 120, as long as the three channels are equal.
        if (c.grey) {
            EXPECT_TRUE(p.r >= 30 && p.r <= 120 && p.g == p.r && p.b == p.r) << p.r;
        } else if (c.r != 0) {
            // A red of 0 in the table means that the colour is not checked for that case.
            EXPECT_EQ(p.col, (std::array<float, 3>{c.r, c.g, c.b})) << to_latin1(c.line);
        }
    }
    Tp::freeall();
}

TEST_F(gameMapLook, QuakesGoToOnePlayerUnreliablyOtherTypesPassUnchanged) {
    // For type 2 the first parameter names the player who gets the message, so a receives nothing.
    // The strength 700 is 0x02BC and goes out unclamped.
    game_fx(2, 5, 6, b->id, 700, 0, 0, 0, u"");
    EXPECT_TRUE(sent(a).empty());
    ASSERT_EQ(b->con->out.size(), 1u);
    EXPECT_EQ(b->con->out.front()->id & 1, 1);  // unreliable
    EXPECT_EQ(sent(b), (Bytes{48, 2, 5, 0x80, 6, 0x80, static_cast<uint8_t>(b->id), 0, 0xBC, 0x02}));
    // A type without a rule of its own goes to everybody with its numbers unchanged: 1234 is
    // 0x04D2. The text is dropped here, whereas type 200 below appends it after a length byte.
    game_fx(150, 0, 0, 1234, 5, 7, 8, 9, u"ignored");
    EXPECT_EQ(both(), (Bytes{48, 150, 0, 0x80, 0, 0x80, 0xD2, 0x04, 5, 0, 7, 8, 9}));
    game_fx(200, 0, 0, 1, 2, 3, 4, 5, u"hi");
    EXPECT_EQ(both(), (Bytes{48, 200, 0, 0x80, 0, 0x80, 1, 0, 2, 0, 3, 4, 5, 2, 'h', 'i'}));
}

TEST_F(gameMapLook, FlashEffectsBlindTheClientsOwnPlayer) {
    // Floor on rows 0 and 2, a wall between them.
    test::draw_grid({std::string(30, '.'), std::string(30, '#'), std::string(30, '.')});
    auto me = a;
    // The centre of the top left tile, as tiles are 32 units wide. The y of 80 in the wall case is
    // the centre of row 2.
    me->x = me->y = 16;
    become_client(me);
    struct Case {
        // The strength p4 is in hundredths, so 50 adds 0.5 at a distance of 100 but 0.15 at 400.
        // For type 5, x is not a position but the id of the player to blind, with 0 for everybody.
        int type, x, y, p4;
        int health, team;
        float before, after;
    } cases[] = {
        {4, 116, 16, 50, 100, 1, 0.0f, 0.5f},    // near: the full strength
        {4, 416, 16, 50, 100, 1, 0.0f, 0.15f},   // farther: less than a third
        {4, 716, 16, 50, 100, 1, 0.0f, 0.0f},    // out of sight
        {4, 116, 80, 50, 100, 1, 0.0f, 0.0f},    // behind the wall
        {4, 116, 16, 50, 0, 1, 0.0f, 0.0f},      // dead
        {4, 116, 16, 50, 100, 0, 0.0f, 0.0f},    // spectator
        {4, 116, 16, 100, 100, 1, 1.0f, 1.3f},   // added, up to 1.3
        {5, 0, 0, 80, 100, 1, 0.0f, 0.8f},       // everybody
        {5, me->id, 0, 80, 100, 1, 0.1f, 0.9f},  // this player
        {5, b->id, 0, 80, 100, 1, 0.0f, 0.0f},   // someone else
    };
    for (const auto& c : cases) {
        me->health = c.health;
        me->team = c.team;
        // The flash adds to what is already there, so each case needs its own start: 1.0 plus a
        // full 1.0 stops at 1.3, and 0.1 plus 0.8 gives 0.9.
        e_flash = c.before;
        game_fx(c.type, c.x, c.y, c.p4, 0, 0, 0, 0, u"");
        EXPECT_NEAR(e_flash, c.after, 1e-5) << c.type << " at " << c.x << "," << c.y;
    }
    e_flash = 0;
}

TEST_F(gameMapLook, SettingsChangedWhileHostingReachEveryPlayer) {
    // Message 237 carries the setting's number and then a 32-bit value, low byte first. The server
    // name has a length byte and its text in that place.
    struct Case {
        const char16_t* line;
        Bytes bytes;  // after the notice messages, if any
        std::string notice;
    } cases[] = {
        {u"mp_roundtime 3", {237, 4, 3, 0, 0, 0}, ""},
        {u"sv_name Foo", {237, 1, 3, 'F', 'o', 'o'}, ""},
        {u"sv_friendlyfire 1", {237, 18, 1, 0, 0, 0}, "friendly fire ENABLED"},
        {u"sv_friendlyfire 0", {237, 18, 0, 0, 0, 0}, "friendly fire DISABLED"},
        {u"sv_voicechat 2", {237, 23, 2, 0, 0, 0}, "voice chat Team Only"},
        {u"sv_voicechat 0", {237, 23, 0, 0, 0, 0}, "voice chat DISABLED"},
    };
    for (const auto& c : cases) {
        auto lines = printed([&] { parse(c.line); });
        const Bytes out = both();
        ASSERT_GE(out.size(), c.bytes.size());
        // Just the tail is compared, because a setting with a notice has the notice's message in
        // front of it.
        EXPECT_EQ(Bytes(out.end() - static_cast<long>(c.bytes.size()), out.end()), c.bytes);
        // A notice is a server text before the setting; nothing else is printed.
        EXPECT_EQ(out.size() > c.bytes.size(), !c.notice.empty());
        EXPECT_EQ(lines, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    }
    // The physics switch has its own notice.
    set_sv_physics = {1, 1};
    // The argument is 0 but the message carries 1: what goes out is the stored setting, not the
    // value passed in.
    printed([] { game_serversettings(25, 0, u""); });
    const Bytes out = both();
    EXPECT_EQ(Bytes(out.end() - 6, out.end()), (Bytes{237, 25, 1, 0, 0, 0}));
}

TEST_F(gameMapLook, AGameModeChangeRestartsTheMatch) {
    parse(u"sv_gamemode 4");
    EXPECT_EQ(set_sv_gamemode[1], 4);
    EXPECT_EQ(both(), (Bytes{237, 7, 4, 0, 0, 0}));
    // The restart is requested as round end mode 5 without delay. The request stays set after the
    // test, so TearDown takes it back.
    EXPECT_EQ(game_roundend_mode_set, 5);
    EXPECT_EQ(game_roundend_delay, 0);
}

TEST_F(gameMapLook, AClientTakesAChangedSettingAndShowsWhatChanged) {
    auto me = player(1);
    become_client(me);
    // One language entry holds all the choices, split at the bars and counted from 0, so fog of
    // war 2 shows Effects.
    l[883] = u"Off|Characters|Effects";
    l[147] = u"War|Everything|Own Team";
    Thud_msg::freeall();
    const auto saved = std::make_tuple(set_sv_name, set_sv_fow, set_sv_specmode, set_sv_roundtime, set_sv_freezetime,
                                       set_sv_c4timer, set_sv_respawndelay);
    // A colour code is the sign followed by three digits each for red, green and blue.
    const std::u16string green = u"\u00A9000255000", red = u"\u00A9255000000";
    struct Case {
        int id, value;
        // A value beyond the choices is handled per setting: fog of war 7 shows nothing, while
        // spec mode 5 and game mode 9 show the bare number. A round time of 100 is shown as
        // infinite.
        const char16_t* text;
        std::u16string notice;  // empty: none
    } cases[] = {
        {1, 0, u"Renamed", u"servername changed to 'Renamed'"},
        {2, 2, u"", u"fog of war " + green + u"ENABLED: Effects"},
        {2, 0, u"", u""},
        {2, 7, u"", u""},
        {3, 0, u"", u"spec mode changed to " + red + u"War"},
        {3, 2, u"", u"spec mode changed to " + green + u"Own Team"},
        {3, 5, u"", u"spec mode changed to 5"},
        {4, 3, u"", u"roundtime changed to 3"},
        {4, 100, u"", u"roundtime changed to INFINITE (100)"},
        {5, 6, u"", u"freezetime changed to 6"},
        {6, 35, u"", u"c4 timer changed to 35"},
        {7, 2, u"", u"game mode changed to " + gmode_name[2]},
        {7, 9, u"", u"game mode changed to 9"},
        {8, 4, u"", u"respawn delay changed to 4"},
        {9, 1, u"", u""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the one message found, or none, belongs to the setting just
        // applied.
        Thud_msg::freeall();
        EXPECT_TRUE(printed([&] { game_serversettings(c.id, c.value, c.text); }).empty()) << c.id;
        if (c.notice.empty()) {
            EXPECT_TRUE(Thud_msg::list.empty()) << c.id << " " << c.value;
            continue;
        }
        ASSERT_EQ(Thud_msg::list.size(), 1u) << c.id << " " << c.value;
        EXPECT_EQ(Thud_msg::list.front()->txt[0], c.notice);
    }
    // The values went into force, and the client shows the new server name.
    EXPECT_EQ(set_sv_name[1], u"Renamed");
    EXPECT_EQ(e_server_name, u"Renamed");
    EXPECT_EQ(set_sv_gamemode[1], 9);
    EXPECT_EQ(set_sv_infammo[1], 1);
    // A client only applies what it is told; passing the setting on would send it back to the
    // server.
    EXPECT_TRUE(to_server().empty());
    Thud_msg::freeall();
    e_server_name.clear();
    std::tie(set_sv_name, set_sv_fow, set_sv_specmode, set_sv_roundtime, set_sv_freezetime, set_sv_c4timer,
             set_sv_respawndelay) = saved;
}

TEST_F(gameMapLook, ForcedLightingWithoutTheLightEngineMakesTheClientLeave) {
    auto me = player(1);
    become_client(me);
    const std::u16string sorry = u"Sorry, I have to leave. My PC does not support the light engine :(";
    // The chat message 240 gives its length in characters as 16 bits, then two bytes for each
    // character. The text has fewer than 256 characters and is plain ASCII, so the high bytes are
    // 0.
    Bytes leave{240, 1, static_cast<uint8_t>(sorry.size()), 0};
    for (char16_t ch : sorry) leave.insert(leave.end(), {static_cast<uint8_t>(ch), 0});
    // The leave message follows the chat line, so the reason is queued before the client goes.
    leave.insert(leave.end(), {253, 0});
    // (engine, forced value) -> what the client sends and its light setting.
    struct Case {
        // The client leaves in just one of the four combinations, lighting forced without an
        // engine. With an engine the forced value switches its own light setting on instead.
        int engine, forced;
        Bytes sent;
        int light;
    } cases[] = {{0, 1, leave, 0}, {0, 0, {}, 0}, {1, 1, {}, 1}, {1, 0, {}, 0}};
    for (const auto& c : cases) {
        light_engine_supported = c.engine;
        // Both settings start from 0 in each round, so a 1 found afterwards was set by this call
        // and not by an earlier case.
        set_light = 0;
        set_sv_forcelight = {0, 0};
        ms += 2000;  // the chat flood rule holds no line back
        printed([&] { game_serversettings(19, c.forced, u""); });
        EXPECT_EQ(set_sv_forcelight[1], c.forced);
        EXPECT_EQ(to_server(), c.sent) << c.engine << c.forced;
        EXPECT_EQ(set_light, c.light) << c.engine << c.forced;
    }
    light_engine_supported = 0;
    set_light = 0;
    set_sv_forcelight = {0, 0};
    game_chatsent = nullptr;
}

TEST_F(gameMapLook, TilesFromTheConsoleAndTheDatagramLimit) {
    parse(u"settile 5 5 3 0 255 255 255 0 bottom 2");
    // The message holds x and y in 16 bits each, the tile in one byte, then the look. Its last
    // byte joins direction and count: 4 for bottom plus 8 for a count of 2 make 12.
    EXPECT_EQ(both(), (Bytes{62, 5, 0, 5, 0, 3, 0, 255, 255, 255, 0, 12}));
    EXPECT_EQ(map(5, 5), 3);
    // No count, or a direction word that is not one of the eight (compared
    // exactly), leaves only the count's steps of 8.
    parse(u"settile 5 5 3 0 255 255 255 0 bottom 0");
    EXPECT_EQ(both(), (Bytes{62, 5, 0, 5, 0, 3, 0, 255, 255, 255, 0, 0}));
    parse(u"settile 5 5 3 0 255 255 255 0 Bottom 2");
    EXPECT_EQ(both(), (Bytes{62, 5, 0, 5, 0, 3, 0, 255, 255, 255, 0, 8}));
    // Outside the map: nothing changes here, the players are told all the same.
    parse(u"settile 50 5 3");
    // The colour was left out of the command and goes out as white, 255 for each channel.
    EXPECT_EQ(both(), (Bytes{62, 50, 0, 5, 0, 3, 0, 255, 255, 255, 0, 0}));
    EXPECT_TRUE(Tcustomtile::get(50, 5) == nullptr);
    // 200 changes spread over packets that stay far below a datagram.
    for (int i = 0; i < 200; ++i) game_settile(i % 10, i / 20, 1, 0, 255, 255, 255, 0, 0);
    // Each change takes 12 bytes, so a packet of at most 912 holds 76 of them and the 2400 bytes
    // need at least three packets. The sum shows that no change was lost in the split.
    size_t total = 0;
    for (const auto& p : a->con->out) {
        EXPECT_LE(p->size(), 912);
        total += static_cast<size_t>(p->size());
    }
    EXPECT_EQ(total, 200u * 12);
}

TEST_F(gameMapLook, AClientTakesAPlainTileWhenTheLookIsMissing) {
    Peer server;
    e_server = 0;
    e_server_ip = con_of(server)->ip;
    e_server_port = server.port();
    // The bodies passed here start behind the message number, so unlike a whole message they need
    // no read position set.
    auto apply = [&](const Bytes& body) {
        udp_con = con_of(server);
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        return n062_settile();
    };
    // A leftover modifier that the short message has to replace; without it the check could pass
    // on an untouched tile.
    map_modifier(3, 3) = 7;
    // The body ends after the tile number. The missing look is filled in as white without overlay,
    // and the message still counts as valid.
    EXPECT_EQ(apply({3, 0, 3, 0, 4}), kNetOk);
    EXPECT_EQ(map(3, 3), 4);
    EXPECT_EQ(map_modifier(3, 3), Tcustomtile::modifier_for(0, 255, 255, 255, 0));
    auto look = map_data(3, 3);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->r + look->g + look->b, 3 * 255);
    EXPECT_EQ(look->overlay, 0);
    // A complete look is taken as sent: colour 10, 20, 30, then overlay 1 and frame 2.
    EXPECT_EQ(apply({4, 0, 3, 0, 4, 0, 10, 20, 30, 1, 2}), kNetOk);
    look = map_data(4, 3);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->r, 10);
    EXPECT_EQ(look->b, 30);
    EXPECT_EQ(look->overlay, 1);
    EXPECT_EQ(look->frame, 2);
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(gameMapLook, BackgroundAndTeamScores) {
    parse(u"setbackground missing.png");
    // Sub-type 1 carries the name after its length, 11. The players are told although the server
    // itself does not take the background.
    EXPECT_EQ(both(), (Bytes{66, 1, 11, 'm', 'i', 's', 's', 'i', 'n', 'g', '.', 'p', 'n', 'g'}));
    EXPECT_NE(map_back, u"missing.png");
    parse(u"setbackground ../../etc/passwd");
    EXPECT_NE(map_back, u"../../etc/passwd");
    // Empties both queues, so that the next check sees just the scroll message.
    both();
    parse(u"setbackgroundscroll 1.5 -2");
    EXPECT_FLOAT_EQ(map_back_scr_x, 1.5f);
    // The server keeps 1.5, but the message carries whole numbers: 1.5 goes out as 1, and -2 as a
    // 32-bit two's complement value.
    EXPECT_EQ(both(), (Bytes{66, 2, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    parse(u"setbackgroundtiles 1");
    EXPECT_EQ(map_back_scr_tile, 1);
    EXPECT_EQ(both(), (Bytes{66, 3, 1, 0, 0, 0}));
    // Scores wrap to 16 bits; the console word clamps them.
    game_setteamscores(70000, -1);
    // 70000 - 65536 = 4464, which is 0x1170 in the message, and -1 becomes 65535.
    EXPECT_EQ(game_score_t, 4464);
    EXPECT_EQ(game_score_ct, 65535);
    EXPECT_EQ(both(), (Bytes{64, 0x70, 0x11, 0xFF, 0xFF}));
    parse(u"setteamscores 70000 -1");
    // Through the console the same numbers are limited to 0 and 65535 before they are sent.
    EXPECT_EQ(both(), (Bytes{64, 0xFF, 0xFF, 0, 0}));
}

TEST_F(gameMapLook, ARoundWithoutPurchasesKeepsTheRebuyList) {
    hud_rebuy_now = {30, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    game_resetrebuy();
    EXPECT_EQ(hud_rebuy_last[0], 30);
    EXPECT_EQ(hud_rebuy_now[0], 0);
    // The first reset moved the purchases to the last list and emptied the current one. This one
    // finds nothing bought and must not overwrite the saved list with zeros.
    game_resetrebuy();
    EXPECT_EQ(hud_rebuy_last[0], 30);
    hud_rebuy_last.fill(0);
}

}  // namespace
}  // namespace zk::gametest
