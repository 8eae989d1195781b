// Flood guards: message counters per address and per player, named request
// kinds, violations that ignore an address, the per-second information cap
// and the ledger that bounds what unknown peers get back.
#include <gtest/gtest.h>

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "core/constants.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

constexpr int32_t kA = 0x0A000001, kB = 0x0A000002;

class netFloodguard : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        set_silent = 1;
    }
    void reset() {
        Tfloodguard::freeall();
        Tfloodvio::freeall();
        Tnamedguard::freeall();
        Tsendledger::freeall();
        Tudp_ignore::list.clear();
        Tpl::list.clear();
        TSimpleProt::freeall();
        set_sv_floodprot = 1;
        set_sv_floodprotignoretime = 600;
        set_debug = 0;
        set_silent = 0;
        set_debuglog = 0;
        korb_ip = 0;
        ms = 1000;
    }
    int allowed_of(int n, const std::function<int()>& f) {
        int a = 0;
        for (int i = 0; i < n; ++i) a += f();
        return a;
    }
};

TEST_F(netFloodguard, WindowCountsAndStartsAnew) {
    EXPECT_EQ(allowed_of(61, [] { return Tfloodguard::guard(kA, 251, 60, 60000); }), 60);
    ms += 60001;
    EXPECT_EQ(allowed_of(61, [] { return Tfloodguard::guard(kA, 251, 60, 60000); }), 60);
    // Another address and another message id count apart.
    EXPECT_EQ(Tfloodguard::guard(kB, 251, 60, 60000), 1);
    EXPECT_EQ(Tfloodguard::guard(kA, 250, 60, 60000), 1);
}

TEST_F(netFloodguard, SwitchedOffAllowsAndCountsNothing) {
    set_sv_floodprot = 0;
    EXPECT_EQ(allowed_of(300, [] { return Tfloodguard::guard(kA, 250, 30, 10000); }), 300);
    EXPECT_EQ(allowed_of(300, [] { return Tfloodguard::iguard(1, kA, 7, 30, 10000); }), 300);
    EXPECT_EQ(Tfloodguard::extcount() + Tfloodguard::intcount(), 0u);
    // The named guard still counts.
    EXPECT_EQ(allowed_of(6, [] { return Tnamedguard::guard(u"inforeq", kA, 500, 5); }), 4);
}

TEST_F(netFloodguard, SaturatedCounterStaysRefused) {
    for (int i = 0; i < 400; ++i) Tfloodguard::iguard(1, kA, 7, 200, 60000);
    EXPECT_EQ(Tfloodguard::iguard(1, kA, 7, 254, 60000), 0);
    ms += 60001;
    EXPECT_EQ(Tfloodguard::iguard(1, kA, 7, 200, 60000), 1);
}

TEST_F(netFloodguard, AnIdGivenToANewPlayerForgetsItsCounts) {
    for (int i = 0; i < 40; ++i) Tfloodguard::iguard(1, kA, 252, 60, 60000);
    Tfloodguard::iguard(2, kA, 252, 60, 60000);
    EXPECT_EQ(Tfloodguard::iguard(1, kA, 252, 40, 60000), 0);
    Tfloodguard::forget_player(1);
    EXPECT_EQ(allowed_of(31, [] { return Tfloodguard::iguard(1, kA, 252, 30, 60000); }), 30);
    // Other ids keep theirs.
    EXPECT_EQ(allowed_of(60, [] { return Tfloodguard::iguard(2, kA, 252, 60, 60000); }), 59);
}

TEST_F(netFloodguard, FiveViolationsIgnoreTheAddressButNeverTheMaster) {
    for (int i = 0; i < 30; ++i) Tfloodguard::guard(kA, 250, 30, 10000);
    std::string out = testkit::capture_stdout([] {
        for (int i = 0; i < 5; ++i) Tfloodguard::guard(kA, 250, 30, 10000);
    });
    EXPECT_EQ(out,
              "SECURITY WARNING: 10.0.0.1 seems to be a hacker (flooding). Ignoring all future packets (600 sec).\n");
    EXPECT_EQ(Tudp_ignore::isIgnored(kA, 1234), 1);
    // Refusals of an ignored address are no further violations.
    Tfloodguard::guard(kA, 250, 30, 10000);
    EXPECT_EQ(Tfloodvio::count(kA), 5);

    korb_ip = kB;
    for (int i = 0; i < 40; ++i) Tfloodguard::guard(kB, 250, 30, 10000);
    EXPECT_EQ(Tfloodvio::count(kB), 0);
    EXPECT_EQ(Tudp_ignore::isIgnored(kB, 0), 0);
}

// Violations spread over a long run do not add up: an address quiet for a
// while starts its count again.
TEST_F(netFloodguard, ViolationsAreForgottenAfterAQuietSpell) {
    for (int i = 0; i < 5; ++i) Tfloodguard::guard(kA, 250, 1, 10000);
    EXPECT_EQ(Tfloodvio::count(kA), 4);
    ms += constants::kFloodViolationForgetMs + 1;
    EXPECT_EQ(Tfloodvio::count(kA), 0);
    for (int i = 0; i < 2; ++i) Tfloodguard::guard(kA, 250, 1, 10000);
    EXPECT_EQ(Tfloodvio::count(kA), 1);
    EXPECT_EQ(Tudp_ignore::isIgnored(kA, 0), 0);
    // Within the spell they still add up to the ignore list.
    for (int i = 0; i < 4; ++i) Tfloodguard::guard(kA, 250, 1, 10000);
    EXPECT_EQ(Tudp_ignore::isIgnored(kA, 0), 1);
}

// In debug mode each refusal that counts as a violation is told, by guard.
TEST_F(netFloodguard, DebugModeTellsEveryRefusal) {
    set_debug = 1;
    struct Case {
        const char* name;
        std::function<int()> call;
        std::string line;
    } cases[] = {
        {"per address", [] { return Tfloodguard::guard(kA, 250, 1, 10000); },
         "FLOOD WARNING (EXT): 10.0.0.1 seems to flood msg ID 250.\n"},
        {"per player", [] { return Tfloodguard::iguard(4, kA, 7, 1, 10000); },
         "FLOOD WARNING (INT): 10.0.0.1 (4) seems To flood msg ID 7.\n"},
        {"named", [] { return Tnamedguard::guard(u"playerlist", kA, 1500, 1); },
         "FLOOD WARNING: 10.0.0.1 seems to flood msg type playerlist - ignoring.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 1) << c.name;
        std::string out = testkit::capture_stdout([&] { EXPECT_EQ(c.call(), 0) << c.name; });
        EXPECT_EQ(out, c.line) << c.name;
        Tfloodvio::freeall();
    }
}

TEST_F(netFloodguard, ForgedFloodNeverIgnoresAnAddressWithAJoinedPlayer) {
    auto p = std::make_shared<Tpl>();
    p->id = 3;
    p->ip = kA;
    p->net_mode = 1;
    Tpl::list.add(p);
    for (int i = 0; i < 100; ++i) Tfloodguard::guard(kA, 250, 30, 10000);
    for (int i = 0; i < 20; ++i) Tnamedguard::guard(u"playerlist", kA, 1500, 1);
    EXPECT_EQ(Tfloodvio::count(kA), 0);
    // His own messages still count.
    for (int i = 0; i < 20; ++i) Tfloodguard::iguard(3, kA, 7, 10, 10000);
    EXPECT_EQ(Tfloodvio::count(kA), 5);
    EXPECT_EQ(Tudp_ignore::isIgnored(kA, 0), 1);
}

TEST_F(netFloodguard, NamedGuardWantsAQuietPeriod) {
    // Every 400 ms: four pass, then none until a pause of more than 500 ms.
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) {
        got.push_back(Tnamedguard::guard(u"inforeq", kA, 500, 5));
        ms += 400;
    }
    EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    ms += 200;
    EXPECT_EQ(Tnamedguard::guard(u"inforeq", kA, 500, 5), 1);
    EXPECT_EQ(Tnamedguard::guard(u"playerlist", kA, 1500, 1), 1);
    EXPECT_EQ(Tnamedguard::guard(u"playerlist", kA, 1500, 1), 0);
}

TEST_F(netFloodguard, EndedWindowsAndViolationsAreBounded) {
    // Forged sources, each once: their counters go once their windows end,
    // so a steady flood holds no more than about twice its live counters.
    for (int round = 0; round < 10; ++round) {
        for (int32_t ip = 1; ip <= 5000; ++ip) Tfloodguard::guard(round * 5000 + ip, 250, 30, 10000);
        ms += 10001;
    }
    EXPECT_LE(Tfloodguard::extcount(), 10000u);
    TSimpleProt::UpdateSec();
    ms += 10001;
    TSimpleProt::UpdateSec();
    EXPECT_EQ(Tfloodguard::extcount(), 0u);

    // An address over the threshold outlives a crowd of forged ones.
    testkit::capture_stdout([] {
        for (int i = 0; i < 5; ++i) Tfloodvio::add(kA);
        for (int32_t ip = 1; ip <= 10000; ++ip) Tfloodvio::add(ip);
    });
    EXPECT_EQ(Tfloodvio::size(), 4096u);
    EXPECT_EQ(Tfloodvio::count(kA), 5);
}

TEST_F(netFloodguard, InfoCapReportsOnceASecond) {
    TSimpleProt::InfoReq = 41;
    TSimpleProt::InfoReqExt = 20;
    EXPECT_EQ(testkit::capture_stdout([] { TSimpleProt::UpdateSec(); }),
              "Info req. limit (40) exceeded (41 reqs). Some requests were ignored. Caused by many players or "
              "attack.\n");
    EXPECT_EQ(TSimpleProt::InfoReq, 0);
    TSimpleProt::InfoReqExt = 25;
    EXPECT_EQ(testkit::capture_stdout([] { TSimpleProt::UpdateSec(); }),
              "Info req. limit ext. (20) exceeded (25 reqs). Some requests were ignored. Caused by many players or "
              "attack.\n");
}

// Beyond the credit a browser gets one answer of each kind per address every
// few seconds, and all addresses together no more than a second's budget.
TEST_F(netFloodguard, BrowserAllowancePerAddressAndForAllAddresses) {
    EXPECT_FALSE(Tsendledger::browser_allowance(kA, 0, 100));  // it sent nothing
    Tsendledger::received(kA, 4);
    EXPECT_TRUE(Tsendledger::browser_allowance(kA, 0, 100));
    EXPECT_TRUE(Tsendledger::allow(kA, 100));
    EXPECT_FALSE(Tsendledger::browser_allowance(kA, 0, 100));  // too soon
    EXPECT_TRUE(Tsendledger::browser_allowance(kA, 1, 100));   // the other kind
    ms += constants::kBrowserAllowanceMs;
    EXPECT_TRUE(Tsendledger::browser_allowance(kA, 0, 100));

    ms += 1000;
    int64_t granted = 0;
    for (int32_t n = 1; n <= 100; ++n) {
        Tsendledger::received(kB + n, 4);
        if (Tsendledger::browser_allowance(kB + n, 1, 1000)) granted += 1000;
    }
    EXPECT_EQ(granted, constants::kBrowserAllowanceBytesPerSec / 1000 * 1000);
    ms += 1000;
    Tsendledger::received(kB + 200, 4);
    EXPECT_TRUE(Tsendledger::browser_allowance(kB + 200, 1, 1000));  // the next second
}

TEST_F(netFloodguard, LedgerKeepsEverythingSentWithinThreeTimesWhatCameIn) {
    // Nothing received: nothing may go, not even a first answer.
    EXPECT_FALSE(Tsendledger::allow(kA, 1));
    // What an address sends earns three times as much; asking spends nothing.
    Tsendledger::received(kA, 100);
    EXPECT_FALSE(Tsendledger::fits(kA, 301));
    EXPECT_TRUE(Tsendledger::fits(kA, 300));
    EXPECT_TRUE(Tsendledger::allow(kA, 200));
    EXPECT_FALSE(Tsendledger::allow(kA, 101));
    EXPECT_TRUE(Tsendledger::allow(kA, 100));
    EXPECT_FALSE(Tsendledger::allow(kB, 1));  // per address
    // Output asked for with a proof (an accepted remote command) is granted.
    Tsendledger::grant(kA, 50);
    EXPECT_TRUE(Tsendledger::allow(kA, 50));
    // The credit is held to a cap and forgotten after a quiet minute.
    Tsendledger::received(kA, 1000000);
    EXPECT_FALSE(Tsendledger::fits(kA, constants::kLedgerCreditMax + 1));
    ms += constants::kLedgerIdleMs + 1;
    EXPECT_FALSE(Tsendledger::fits(kA, 1));
    Tsendledger::received(kA, 1);
    EXPECT_FALSE(Tsendledger::fits(kA, 4));

    // A steady sender: from its first byte on, sent never exceeds 3 x received.
    Tsendledger::freeall();
    int64_t sent = 0, recv = 0;
    for (int i = 0; i < 2000; ++i) {
        ms += 37;
        Tsendledger::received(kA, 10);
        recv += 10;
        if (Tsendledger::allow(kA, 200)) sent += 200;
        ASSERT_LE(sent, 3 * recv) << i;
    }
    EXPECT_GT(sent, 3 * recv - 200);
}

}  // namespace
}  // namespace zk
