// The join's password key as a setting both ends share, and the name its
// refusal lines give a connection without a player.
#include <gtest/gtest.h>

#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/language.h"
#include "core/state.h"
#include "game/player.h"
#include "net/handlers.h"
#include "net/join.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "testkit/join_client.h"
#include "testkit/scratch.h"

#include "join_step.h"

namespace zk {
namespace {

// A join request whose password is "pw" enciphered under `key`.
testkit::Bytes jtexts_request(const std::string& key) {
    using testkit::Writer;
    const std::string version = testkit::add_cipher("1.0.1.8", testkit::join_key(constants::kJoinVersionKey), 0);
    return Writer()
        .u8(252)
        .u8(1)
        .sstr("Keyed")
        .sstr(testkit::add_cipher("pw", key, 0))
        .sstr(version)
        .u16(1018)
        .i32(0)
        .lstr("")
        .u8(0)
        .lstr("")
        .i64(0)
        .sstr("")
        .sstr("p1")
        .sstr("p2")
        .sstr("\xFA" "1");
}

class JoinTexts : public ::testing::Test {
protected:
    void SetUp() override {
        e_server = 1;
        set_silent = 0;
        set_debuglog = 0;
        set_sv_floodprot = 0;
        set_sv_maxplayers = {8, 8};
        set_sv_password = {u"pw", u"pw"};
        Tpl::list.clear();
    }
    void TearDown() override {
        set_join_pwkey = String(constants::kJoinPasswordKey);
        set_sv_password = {u"", u""};
        Tpl::list.clear();
        set_silent = 1;
        e_server = 0;
    }
};

// Both ends hold the key as a setting: a changed key refuses passwords
// enciphered under the old one and takes those under the new one.
TEST_F(JoinTexts, TheJoinPasswordKeyIsASetting) {
    const std::string standard = testkit::join_key(constants::kJoinPasswordKey);
    EXPECT_EQ(set_join_pwkey, String(constants::kJoinPasswordKey));
    struct Case {
        const char16_t* setting;  // nullptr: the default
        std::string key;
        int code;
    } cases[] = {
        {nullptr, standard, 0},
        {u"join_pwkey otherkey", standard, 1},
        {u"join_pwkey otherkey", "otherkey", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        set_join_pwkey = String(constants::kJoinPasswordKey);
        if (c.setting) parse(c.setting);
        Tpl::list.clear();
        auto con = Tudp_con::Create(0x7F000001, 6030);
        testkit::capture_stdout([&] { EXPECT_EQ(run_join_step(con, jtexts_request(c.key)), kNetOk); });
        ASSERT_FALSE(con->out.empty());
        const auto& d = con->out[0]->d;
        ASSERT_GE(d.size(), 3u);
        EXPECT_EQ(d[1], 2);
        EXPECT_EQ(d[2], c.code);
        Tudp_con::free(con);
    }
}

// A map check from a connection without a player names it with the
// language's word for a player.
TEST_F(JoinTexts, AMapCheckWithoutAPlayerIsNamedInTheLanguageInUse) {
    const String saved = l[36];
    l[36] = u"Spieler";
    auto con = Tudp_con::Create(0x7F000001, 6031);
    const std::string out = testkit::capture_stdout([&] {
        EXPECT_EQ(run_join_step(con, testkit::Writer().u8(252).u8(3).sstr("sum").sstr("wrong").u8(0)), kNetOk);
    });
    l[36] = saved;
    EXPECT_EQ(out, "JOIN FAILURE: Spieler (127.0.0.1:6031) can't join (client verification failed)\n");
    Tudp_con::free(con);
}

}  // namespace
}  // namespace zk
