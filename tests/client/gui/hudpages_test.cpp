// The buy, radio, bot and supply pages of the in-game menu and the radial
// menu that stands for them while a gamepad is connected.
#include "client/gui/hudpages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/radial.h"
#include "console/above.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/language.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "game/session.h"
#include "gui_fixture.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"
#include "world/mapfile.h"
#include "world/match.h"
#include "world/tiles.h"

namespace zk {
namespace {

class HudPages : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        hud_w_br_tb.reset();
        hud_w_si_tb.reset();
        hud_menu_setup();
    }
    void TearDown() override {
        Tpl::list.clear();
        e_player.reset();
        e_state_set = 0;
        e_server = 0;
        map_mission_bombspots = 0;
        set_sv_buymenu = {};
        set_rcon_pw.clear();
        set_silent = 0;
        gui_numkey = -1;
        gamepad_connected = 0;
        gamepad_rightx = gamepad_righty = 0;
        gamepad_radial_last_selected = -1;
        GuiTest::TearDown();
    }
    // A client in a running game, joined to a server at 127.0.0.1:36963
    // whose connection collects what the client sends.
    static std::shared_ptr<Tudp_con> joined_client(std::shared_ptr<Tpl> player) {
        e_server = 0;
        e_state_set = 2;
        e_server_ip = 0x7F000001;
        e_server_port = 36963;
        e_player = std::move(player);
        Tudp_con::list.clear();
        return Tudp_con::Create(e_server_ip, static_cast<uint16_t>(e_server_port));
    }
    // A living counter-terrorist with id 1.
    static std::shared_ptr<Tpl> living_ct() {
        auto p = std::make_shared<Tpl>();
        p->id = 1;
        p->health = 100;
        p->team = 2;
        return p;
    }
    // Every byte a connection holds for sending (the open packet is among
    // them), then none.
    static Bytes sent_and_cleared(Tudp_con& con) {
        Bytes all;
        for (const auto& p : con.out) all.insert(all.end(), p->d.begin(), p->d.end());
        con.out.clear();
        con.lp.reset();
        return all;
    }
    static std::vector<int> items(const std::vector<BuyButton>& buttons) {
        std::vector<int> out;
        for (const auto& b : buttons) out.push_back(b.item);
        return out;
    }
};

TEST_F(HudPages, CustomBuySectionsSkipWhatTheTableDoesNotPrice) {
    const auto shown = buy_custom_buttons(u"1,2|3,0,x,999,4", 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].item, 3);
    EXPECT_EQ(shown[0].key, 1);
    EXPECT_EQ(shown[0].y, 30);
    EXPECT_EQ(shown[1].item, 4);
    EXPECT_EQ(shown[1].key, 2);
    EXPECT_EQ(shown[1].y, 60);

    EXPECT_EQ(items(buy_custom_buttons(u"1,2,3,4,5,6,10,11,20,21", 1)),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 11, 20}));  // ten valid items: the first nine
    struct Case {
        const char16_t* setting;
        int section;
        std::vector<int> want;
    };
    for (const Case& c : {Case{u"||", 2, {}}, Case{u"1,2", 3, {}}, Case{u"99999999999999999999,-3,2", 1, {2}},
                          Case{u" 5 ,words,,", 1, {5}}, Case{u"3,4", 0, {}}, Case{u"1|2|3|4|5|40", 6, {40}}})
        EXPECT_EQ(items(buy_custom_buttons(c.setting, c.section)), c.want) << to_utf8(c.setting);
}

TEST_F(HudPages, ABarSettingKeepsTheBuiltInPagesButBuyOpensNothing) {
    EXPECT_FALSE(buy_custom_layout(u"-"));
    EXPECT_FALSE(buy_custom_layout(u"12"));
    EXPECT_TRUE(buy_custom_layout(u"1,2"));
    e_state_set = 2;
    e_player = std::make_shared<Tpl>();
    e_player->id = 1;
    e_player->health = 100;
    e_player->team = 2;
    hud_w_m->menu = 2;
    set_sv_buymenu[1] = u"-";
    parse(u"buy");
    parse(u"buyequip");
    EXPECT_EQ(hud_w_m->menu, 2);
    EXPECT_EQ(items(buy_section_buttons(22, 2)), (std::vector<int>{10, 11}));
    set_sv_buymenu[1].clear();
    parse(u"buy");
    EXPECT_EQ(hud_w_m->menu, 20);
}

TEST_F(HudPages, BuiltInSectionsByTeamAndTheDisabledEquipment) {
    EXPECT_EQ(buy_section_buttons(23, 1)[0].item, 23);
    EXPECT_EQ(buy_section_buttons(23, 2)[0].item, 20);
    EXPECT_EQ(buy_section_buttons(23, 1)[1].item, 21);
    EXPECT_EQ(buy_section_buttons(23, 2)[1].item, 21);
    EXPECT_EQ(buy_section_buttons(24, 1)[2].y, 90);
    EXPECT_EQ(buy_section_buttons(24, 1)[3].y, 150);
    EXPECT_EQ(buy_section_buttons(24, 2)[6].y, 240);
    struct Case {
        int team, bombspots, item56, item41;
    };
    for (const Case& c : {Case{1, 2, 0, 0}, Case{2, 0, 0, 1}, Case{2, 1, 1, 1}, Case{3, 1, 1, 1}}) {
        map_mission_bombspots = c.bombspots;
        const auto equipment = buy_section_buttons(26, c.team);
        ASSERT_EQ(equipment.size(), 9u);
        EXPECT_EQ(equipment[5].item, 56);
        EXPECT_EQ(equipment[5].enabled, c.item56) << c.team << " " << c.bombspots;
        EXPECT_EQ(equipment[7].item, 41);
        EXPECT_EQ(equipment[7].enabled, c.item41) << c.team;
    }
}

TEST_F(HudPages, AWeaponButtonAsksTheServerAndTheMenuStaysOpen) {
    const auto server = joined_client(living_ct());
    struct Case {
        const char* what;
        int page, key;
        Bytes expect;  // the message to the server, none when empty
    } cases[] = {
        {"a handgun by its key", 21, 3, {23, 3, 0}},
        {"the first scoped rifle", 24, 4, {23, 34, 0}},
        {"primary ammunition on the section page", 20, 6, {23, 61, 0}},
        {"a section key only turns the page", 20, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud_w->open(0, 1);
        hud_w_m->menu = c.page;
        gui_numkey = c.key;
        hud_w_m->draw();
        const Bytes got = sent_and_cleared(*server);
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ(hud_w->visible, 1);
    }
    Tudp_con::list.clear();
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(HudPages, TeamLookAndBuildingKeysAskTheServerAndBotSkillsStayOnTheHost) {
    const auto server = joined_client(Tpl::add(0, 1));
    // The page, the key, what is sent, and whether the briefing stays open
    // (only the team choice puts it away).
    struct Case {
        int page, key;
        Bytes sent;
        int briefing;
    } cases[] = {
        {10, 1, {20, 1, 5}, 0}, {10, 2, {20, 2, 5}, 0}, {10, 5, {20, 4, 5}, 0}, {10, 6, {20, 0, 5}, 0},
        {11, 5, {20, 1, 4}, 1}, {12, 3, {20, 2, 2}, 1}, {12, 1, {20, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " key " << c.key);
        hud_w_br->open(0, 1);
        hud_w->open(0, 1);
        hud_w_m->menu = c.page;
        gui_numkey = c.key;
        hud_w_m->draw();
        EXPECT_EQ(sent_and_cleared(*server), c.sent);
        EXPECT_EQ(hud_w_m->menu, 1);
        EXPECT_EQ(hud_w_br->visible, c.briefing);
    }
    // The building page asks for the chosen type at the aimed tile; only the
    // gate (type 2) keeps the player's turn. The menu closes.
    in_buildx = 3;
    in_buildy = 4;
    in_buildrot = 90;
    const struct {
        int key;
        Bytes sent;
    } builds[] = {
        {1, {34, 1, 3, 0, 4, 0, 0, 0xE8, 0x03}},  // turn field 1000: no turn
        {2, {34, 2, 3, 0, 4, 0, 0, 0x42, 0x04}},  // 1090
        {7, {34, 8, 3, 0, 4, 0, 0, 0xE8, 0x03}},
    };
    for (const auto& b : builds) {
        SCOPED_TRACE(testing::Message() << "building key " << b.key);
        hud_w->open(0, 1);
        hud_w_m->menu = 60;
        gui_numkey = b.key;
        hud_w_m->draw();
        EXPECT_EQ(sent_and_cleared(*server), b.sent);
        EXPECT_EQ(hud_w->visible, 0);
    }
    in_buildx = in_buildy = 0;
    in_buildrot = 0;
    Tudp_con::list.clear();
    e_server_ip = 0;
    e_server_port = 0;

    // The host sets the skill itself; the one in force cannot be chosen.
    e_server = 1;
    const int keep = set_bot_skill;
    set_bot_skill = 2;
    hud_w->open(0, 1);
    hud_w_m->menu = 51;
    gui_numkey = 3;
    hud_w_m->draw();
    EXPECT_EQ(set_bot_skill, 2);
    EXPECT_EQ(hud_w->visible, 1);
    gui_numkey = 4;
    hud_w_m->draw();
    EXPECT_EQ(set_bot_skill, 3);
    EXPECT_EQ(hud_w->visible, 0);
    set_bot_skill = keep;
}

TEST_F(HudPages, RateOfFire) {
    EXPECT_EQ(buy_rate_of_fire(3), 500);
    EXPECT_EQ(buy_rate_of_fire(0), 0);
    EXPECT_EQ(buy_rate_of_fire(7), 214);
    EXPECT_FALSE(buy_weapon_lines(30).empty());
    EXPECT_TRUE(buy_weapon_lines(100000).empty());
}

TEST_F(HudPages, BotPageButtonsFollowTheCounts) {
    // keys 1..9: kill all, add T, add CT, remove T, remove CT, remove all,
    // fill, skills, weapons
    struct Case {
        BotCounts counts;
        std::array<int, 10> want;
    };
    for (const Case& c : {Case{{0, 0, 1, 0, 12}, {0, 0, 1, 1, 0, 0, 0, 1, 1, 1}},
                          Case{{2, 0, 12, 2, 12}, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1}},
                          Case{{1, 1, 5, 0, 12}, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}}})
        EXPECT_EQ(bot_page_enabled(c.counts), c.want);
}

TEST_F(HudPages, BotButtonsOnAClientNeedTheRemoteControlPassword) {
    const testkit::ScratchFolder scratch("hud_bot_buttons");  // the console writes its log file
    set_silent = 1;
    set_sv_maxplayers[1] = 12;
    hud_w->open(0, 1);
    hud_w_m->menu = 50;
    gui_numkey = 2;
    hud_w_m->draw();
    EXPECT_EQ(con_lasttext,
              u"\u00A9255000000ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!");
    EXPECT_EQ(hud_w_m->menu, 50);  // adding leaves the page open
    set_rcon_pw = u"secret";
    hud_rcon_command(u"bot_add_t");
    EXPECT_EQ(con_lasttext, u"\u00A9255000000ERROR: You are not connected to a server. Can't use rcon.");
}

TEST_F(HudPages, RadioPagesAndTheAffirmativeDraw) {
    EXPECT_EQ(radio_buttons(40).size(), 6u);
    EXPECT_EQ(radio_buttons(42).size(), 9u);
    EXPECT_EQ(radio_buttons(41)[5].number, 25);
    const RadioButton roger = radio_buttons(42)[0];
    EXPECT_EQ(roger.y, 60);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(radio_number(roger));
    EXPECT_EQ(seen, (std::set<int>{0, 28}));
    EXPECT_EQ(radio_number(radio_buttons(42)[8]), 8);
}

TEST_F(HudPages, SupplyPositionsWithBadCodesLeaveNoGap) {
    String setting;
    for (int code : {1, 0, 999, 2, 7000, 3, 4, 5, 6, 10, 11}) setting.push_back(static_cast<char16_t>(code));
    const auto page61 = supply_buttons(setting, 61);
    ASSERT_EQ(page61.size(), 3u);  // positions 0, 3, 5
    EXPECT_EQ(page61[0].position, 0);
    EXPECT_EQ(page61[1].position, 3);
    EXPECT_EQ(page61[1].key, 4);
    EXPECT_EQ(page61[1].y, 60);
    EXPECT_EQ(page61[2].y, 90);
    const auto page62 = supply_buttons(setting, 62);
    ASSERT_EQ(page62.size(), 7u);  // positions 0, 3, 5..9; the tenth character is past the list
    EXPECT_EQ(page62[3].position, 6);
    EXPECT_EQ(page62[3].y, 140);  // 50 after the button of position 5
    EXPECT_EQ(page62[6].position, 9);
    EXPECT_EQ(page62[6].key, 10);
    EXPECT_TRUE(supply_buttons(u"", 62).empty());
}

// The pages a client's game turns the menu to: the team reply that asks for a
// look shows that team's looks, the building tool's second press opens the
// building page where a building may stand (its strike ends the build mode),
// the use key at the own supply opens its page, and leaving the game opens
// the leave page.
TEST_F(HudPages, TheGameTurnsTheMenuToItsPages) {
    // A 3 x 3 floor with the local player in its middle.
    map_modes_create();
    map_tls_grow(256);
    map_tls_mode[0] = 0;
    map_create_arrays(3, 3);
    map_xsize = map_ysize = 2;
    map_update(1, 1, 1, -1, -1, -1, -1);
    auto me = Tpl::add(0, 3);
    auto other = Tpl::add(0, 4);
    for (const auto& p : {me, other}) {
        p->team = 1;
        p->health = 100;
    }
    me->tilex = me->tiley = 1;
    me->x = me->y = 48;
    me->rot = 90;
    me->weapon = Titem::give(me->id, 74, -1, -1);
    e_player = me;
    game_phase = 1;
    hud_w_m->menu = 2;
    in_buildx = in_buildy = 1;

    // Each press comes after the pause that separates two switches.
    in_blockmodeswitch = 0;
    // An own supply of that type right in front of him; the object types
    // take their names from the language.
    language_patch();
    do_setup();
    const auto use_at_supply = [&](int type) {
        hud_w->close(0);
        Tdo::freeall();
        ASSERT_TRUE(Tdo::spawn(-1, type, 2 * 32, 1 * 32, 0, 0, 1, me->id, 0));
        in_usex = in_usey = 0;
        game_use(me->id, 0, 0, 0, 0, 1);
        EXPECT_EQ(std::make_pair(in_usex, in_usey), std::make_pair(2, 1));
    };
    const auto wrench = [&] {
        ms += 500;
        game_attack2(me->id, 0, 1);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        int page, open, buildmode;
    };
    const std::vector<Case> cases{
        {"another player's reply", [&] { game_team(other->id, 1, 5, 0, 0, 0); }, 2, 0, 0},
        {"a refusal", [&] { game_team(me->id, 10, 5, 0, 0, 0); }, 2, 0, 0},
        {"the team taken, the look asked", [&] { game_team(me->id, 2, 5, 0, 0, 0); }, 12, 0, 0},
        {"build mode entered", wrench, 12, 0, 1},
        {"left on the own tile", wrench, 12, 0, 0},
        {"entered again", wrench, 12, 0, 1},
        {"left beside the player", [&] { in_buildx = 2; wrench(); }, 60, 1, 0},
        {"entered, then a strike", [&] { wrench(); game_attack(me->id, 1); }, 60, 1, 0},
        {"the use key at the own supply", [&] { use_at_supply(9); }, 61, 1, 0},
        {"the use key at the own super supply", [&] { use_at_supply(15); }, 62, 1, 0},
        {"leaving the game", [&] { hud_w->close(0); game_leave(me->id, 0, 1, u""); }, 3, 1, 0},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(hud_w_m->menu, c.page) << c.what;
        EXPECT_EQ(hud_w->visible, c.open) << c.what;
        EXPECT_EQ(in_buildmode, c.buildmode) << c.what;
    }
    EXPECT_EQ(in_buildrot, 90.0f);

    // A dedicated server has no local player: the wrench never touches its menu.
    hud_w->close(0);
    e_player.reset();
    e_server = 1;
    for (int i = 0; i < 2; ++i) wrench();
    EXPECT_EQ(hud_w->visible, 0);
    EXPECT_EQ(in_buildmode, 0);

    Titem::freeall();
    Tdo::freeall();
    map_create_arrays(0, 0);
    map_xsize = map_ysize = 0;
    game_phase = 0;
    in_usex = in_usey = 0;
    in_buildx = in_buildy = 0;
    in_buildrot = 0;
}

TEST_F(HudPages, RadialSectorsFollowTheStick) {
    struct Case {
        float x, y;
        int want;
    };
    for (const Case& c : {Case{0, -1, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{-1, 0, 3}, Case{0.3f, 0, -1},
                          Case{0, -0.3f, -1}, Case{0.2f, 0.2f, -1}, Case{0.35f, 0, 1}})
        EXPECT_EQ(TRadialMenu::SelectedSector(c.x, c.y, 4), c.want) << c.x << "," << c.y;
}

TEST_F(HudPages, TheRingHoldsSixteenSectors) {
    TRadialMenu::Setup(0);
    EXPECT_EQ(TRadialMenu::current_item_count, 0);
    TRadialMenu::AddWeapon(0);
    for (int i = 0; i < 17; ++i) TRadialMenu::AddItem(str(i), 4, i, 0);
    TRadialMenu::AddWeapon(1);
    EXPECT_EQ(TRadialMenu::current_item_count, 16);
    EXPECT_EQ(TRadialMenu::item_names[15], u"15");
    TRadialMenu::Setup(24);
    EXPECT_EQ(TRadialMenu::current_item_count, 11);
    EXPECT_EQ(TRadialMenu::Act(16, 24, 1), 0);  // out of the ring: nothing
}

TEST_F(HudPages, SectorTextsBreakAtTheBlankNearestTheMiddle) {
    EXPECT_EQ(TRadialMenu::SectorLines(u"abcd efghij klmnopqr", 1), (std::vector<String>{u"abcd efghij", u"klmnopqr"}));
    EXPECT_EQ(TRadialMenu::SectorLines(u"abcd efghij klmnopqr", 0), (std::vector<String>{u"abcd efghij klmnopqr"}));
    EXPECT_EQ(TRadialMenu::SectorLines(u"abcdef ghijk", 1), (std::vector<String>{u"abcdef ghijk"}));
    EXPECT_EQ(TRadialMenu::SectorLines(u"abcdefghijklmn", 1), (std::vector<String>{u"abcdefghijklmn"}));
}

TEST_F(HudPages, RadialChoicesByReleaseOrByButtonAct) {
    const auto server = joined_client(living_ct());
    gamepad_connected = 1;
    // The stick pointed at the middle of sector i of n.
    const auto point = [](int i, int n) {
        const double a = (270.0 + 360.0 * i / n) * 3.14159265358979 / 180;
        gamepad_rightx = static_cast<float>(std::cos(a));
        gamepad_righty = static_cast<float>(std::sin(a));
    };
    struct Case {
        const char* what;
        int page, sector, count;
        bool by_button;  // mouse button 1 (the pad's A) instead of letting go
        int page_after, open_after;
        Bytes sent;
    } cases[] = {
        {"a weapon let go buys it", 21, 2, 7, false, 21, 0, {23, 3, 0}},
        {"radio messages leave their page set", 31, 3, 7, false, 40, 0, {}},
        {"the vote menu let go opens the vote screen", 31, 5, 7, false, 100, 0, {}},
        {"the vote menu by button only closes", 31, 5, 7, true, 31, 0, {}},
        {"a section by button turns the page", 20, 1, 9, true, 23, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamepad_radial_last_selected = -1;
        hud_w->open(0, 1);
        hud_w_m->menu = c.page;
        point(c.sector, c.count);
        if (c.by_button) in_mhit[1] = 1;
        hud_w_m->draw();
        in_mhit[1] = 0;
        gamepad_rightx = gamepad_righty = 0;
        if (!c.by_button) hud_w_m->draw();
        EXPECT_EQ(hud_w_m->menu, c.page_after);
        EXPECT_EQ(hud_w->visible, c.open_after);
        const Bytes got = sent_and_cleared(*server);
        EXPECT_EQ(got, c.sent);
    }
    // The weapon ring: letting its button go without pointing closes it.
    gamepad_radial_last_selected = -1;
    gamepad_btn_down.fill(0);
    hud_w->open(0, 1);
    hud_w_m->menu = 30;
    hud_w_m->draw();
    EXPECT_EQ(hud_w->visible, 0);
    Tudp_con::list.clear();
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(HudPages, ReleasingTheStickChoosesASection) {
    gamepad_connected = 1;
    hud_w->open(0, 1);
    hud_w_m->menu = 20;
    gamepad_rightx = 0;
    gamepad_righty = -1;  // up: the first sector, the rifles
    hud_w_m->draw();
    EXPECT_EQ(gamepad_radial_last_selected, 0);
    EXPECT_EQ(hud_w_m->menu, 20);
    gamepad_righty = 0;
    hud_w_m->draw();
    EXPECT_EQ(hud_w_m->menu, 24);
    EXPECT_EQ(gamepad_radial_last_selected, -1);
    EXPECT_EQ(hud_w->visible, 1);
}

}  // namespace
}  // namespace zk
