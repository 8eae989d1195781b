// Scripts read the settings by command word through the script function "game".
#include "console/parse.h"
#include "lua/lua_fixture.h"
#include "options_test_util.h"

namespace zk::test {
namespace {

using OptionScriptValues = LuaTest;

TEST_F(OptionScriptValues, GameAnswersSettingsByCommandWord) {
    reset_settings();
    set_debuglog = 0;
    struct Case {
        const char* expr;
        const char* value;
    };
    const Case cases[] = {
        {"game('mp_kevlar')", "0.3"},
        {"game('mp_damagefactor')", "1.0"},
        {"game('mp_kickpercent')", "0.66"},
        {"game('sv_daylighttime')", "-1"},
        {"type(game('sv_daylighttime'))", "string"},
        {"game('mp_supply_items')", "51,58,11,22,32,35,80,73"},
        {"game('mp_luaserver')", "server.lua"},
        {"game('ch_green')", "0"},
        {"game('connection')", "2"},
        {"game('MP_KEVLAR')", ""},
        {"game('nosuchword')", ""},
        {"game('version')", "1.0.1.8"},
        {"game('dedicated')", "true"},
        {"game('sysfolder')", "sys"},
        {"game('port')", "no socket"},
        {"game('maptimeleft')", "-1000"},
        {"game('bombplanted')", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expr), c.value) << c.expr;
    // A two-slot setting answers the value its command set last, also while
    // the value in force waits for the next map.
    set_sv_recoil = {0, 0};
    parse(u"mp_recoil 1");
    EXPECT_EQ(set_sv_recoil[1], 0);
    EXPECT_EQ(eval("game('mp_recoil')"), "1");
    reset_settings();
    set_debuglog = 0;
}

}  // namespace
}  // namespace zk::test
