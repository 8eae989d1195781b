// Asynchronous HTTP requests against the test kit's HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "net/smartsocket.h"
#include "testkit/http_server.h"

namespace zk {
namespace {

using testkit::HttpServer;

// Tests how a web address is put together and then runs asynchronous requests against a local HTTP
// server. A request joins a static list when it is created, and each update call moves the listed
// ones on by one turn, the way the frame loop does, until they succeed, fail or run out of turns.
// A finished request leaves the list, but its owner can still read state and result through the
// shared pointer. The fixture clears the list around each test so that no request outlives its
// server.
TEST(FormatURL, JoinsHostAndPathWithOneSlashAndAWebScheme) {
    struct Case {
        const char16_t* host;
        const char16_t* path;
        const char16_t* url;
    } cases[] = {
        {u"H", u"/a/b", u"https://H/a/b"},
        {u"H", u"a/b", u"https://H/a/b"},
        {u"H", u"80", u"https://H"},
        {u" H ", u" 443 ", u"https://H"},
        {u"H", u"/", u"https://H"},
        {u"http://H/", u"/a", u"http://H/a"},
        {u"HTTP://H", u"a", u"HTTP://H/a"},
        {u"H/", u"a", u"https://H/a"},
        {u"H", u"https://other/x", u"https://other/x"},
        {u"H", u"HTTP://other/x", u"HTTP://other/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatURL(c.host, c.path), String(c.url)) << to_latin1(c.host) << " + " << to_latin1(c.path);
}

class SmartSocket : public ::testing::Test {
protected:
    void SetUp() override {
        set_debuglog = 0;
        set_silent = 0;
        con_silent = 0;
        TSmartSocket::list.clear();
        host = latin1(server.url());
    }
    // This runs before the fixture's members are destroyed, so running transfers are dropped while
    // the server still exists.
    void TearDown() override { TSmartSocket::list.clear(); }

    // Turns of the frame loop until the request has ended (the loop's own
    // turn limit ends every request); returns the console text printed.
    std::string drive(const std::shared_ptr<TSmartSocket>& r) {
        testing::internal::CaptureStdout();
        // Stages 0 and 1 are the running ones; success and failure both leave that range. The
        // update serves the whole list, so other requests move on while this one is driven.
        while (r->stage == 0 || r->stage == 1) {
            TSmartSocket::UpdateAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return testing::internal::GetCapturedStdout();
    }

    HttpServer server;
    String host;
};

TEST_F(SmartSocket, FetchesTextAndBytesAndLeavesTheList) {
    server.body("/hello", "hello");
    server.body("/abc", "ABC");
    auto text = TSmartSocket::Create(host, u"/hello", 0);
    auto bytes = TSmartSocket::Create(host, u"abc", 1);
    EXPECT_EQ(TSmartSocket::list.size(), 2u);
    EXPECT_EQ(drive(text), "");
    // This request may have finished during the first drive; the loop then does not run at all,
    // and the checks hold either way.
    drive(bytes);
    EXPECT_EQ(text->GetState(), 1);
    // The numeric stage of success is 9, while the state that callers ask for is 1.
    EXPECT_EQ(text->stage, 9);
    EXPECT_EQ(text->GetResult(), u"hello");
    ASSERT_TRUE(bytes->GetResultBank());
    // With the last argument of Create at 1 the body is delivered as raw bytes in a bank instead
    // of as text.
    EXPECT_EQ(bytes->GetResultBank()->bytes(), (std::vector<uint8_t>{65, 66, 67}));
    EXPECT_TRUE(TSmartSocket::list.empty());
    ASSERT_FALSE(server.requests().empty());
    EXPECT_NE(server.requests()[0].find("User-Agent: Zentrik"), std::string::npos);
}

TEST_F(SmartSocket, FollowsARedirectToAnotherWebAddress) {
    server.body("/target", "moved here");
    server.redirect("/old", server.url() + "/target");
    auto r = TSmartSocket::Create(host, u"/old", 0);
    drive(r);
    EXPECT_EQ(r->GetState(), 1);
    EXPECT_EQ(r->GetResult(), u"moved here");
}

TEST_F(SmartSocket, FailuresPrintOneLineWithTheHost) {
    server.body("/empty", "");
    // The redirect leaves the web for a local file. It must end as an error and must not deliver
    // the file's contents.
    server.redirect("/tofile", "file:///etc/hostname");
    // Nothing listens on this port, so the connection itself fails, unlike the other cases, where
    // the server answers.
    const String closed = u"http://127.0.0.1:" + str(HttpServer::closed_port());
    struct Case {
        String host;
        const char16_t* path;
        int bank;
        std::string line;
    } cases[] = {
        {host, u"/empty", 0, "TSocket: '" + server.url() + "' Result is empty"},
        {host, u"/empty", 1, "TSocket: '" + server.url() + "' Result is empty"},
        {host, u"/tofile", 0, "TSocket: '" + server.url() + "' Error: "},
        {closed, u"/", 0, "TSocket: '" + to_latin1(closed) + "' Error: "},
    };
    for (const auto& c : cases) {
        auto r = TSmartSocket::Create(c.host, c.path, c.bank);
        std::string out = drive(r);
        EXPECT_EQ(r->GetState(), -1) << c.line;
        // Only the start of the line is compared, because the text after "Error: " comes from the
        // transfer library and may differ.
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_TRUE(TSmartSocket::list.empty());
    }
}

TEST_F(SmartSocket, QuietRequestsFailWithoutALine) {
    server.body("/empty", "");
    auto r = TSmartSocket::Create(host, u"/empty", 1);
    // The flag is set after creation but before the first update, so it is in place when the empty
    // result is judged. The request still fails; only the printed line is left out.
    r->ignoreEmptyResults = 1;
    EXPECT_EQ(drive(r), "");
    EXPECT_EQ(r->GetState(), -1);
}

TEST_F(SmartSocket, ABodyPastTheLimitFailsTheRequest) {
    // One byte over the limit fails, and a body of exactly the limit is delivered whole. The pair
    // pins the boundary from both sides.
    server.body("/big", std::string(constants::kHttpBodyLimit + 1, 'x'));
    server.body("/full", std::string(constants::kHttpBodyLimit, 'y'));
    auto big = TSmartSocket::Create(host, u"/big", 1);
    std::string out = drive(big);
    EXPECT_EQ(big->GetState(), -1);
    EXPECT_EQ(out.rfind("TSocket: '" + server.url() + "' Error: ", 0), 0u) << out;
    auto full = TSmartSocket::Create(host, u"/full", 0);
    drive(full);
    EXPECT_EQ(full->GetState(), 1);
    EXPECT_EQ(full->GetResult().size(), constants::kHttpBodyLimit);
}

TEST_F(SmartSocket, ARequestThatNeverEndsTimesOutAfter900Turns) {
    server.hang("/never");
    auto r = TSmartSocket::Create(host, u"/never", 0);
    testing::internal::CaptureStdout();
    // The limit counts turns, not time, so the loop needs no pauses: after 900 turns the request
    // is still at stage 1, and turn 901 ends it.
    for (int turn = 1; turn <= 900; ++turn) TSmartSocket::UpdateAll();
    EXPECT_EQ(r->stage, 1);
    TSmartSocket::UpdateAll();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "TSocket: '" + server.url() + "' Time Out (stage: 1)\n");
    EXPECT_EQ(r->GetState(), -1);
    // A timeout must also release the curl handle, or the abandoned transfer would stay open
    // behind a request that has ended.
    EXPECT_EQ(r->curlEasy, nullptr);
    EXPECT_TRUE(TSmartSocket::list.empty());
}

TEST_F(SmartSocket, AnOwnerMayDropItsRequestWhileItRuns) {
    server.hang("/never");
    // The returned pointer is discarded at once, so the test keeps no reference that could hold
    // the request alive once the list is cleared.
    TSmartSocket::Create(host, u"/never", 0);
    TSmartSocket::UpdateAll();
    TSmartSocket::list.clear();  // the request and its transfer go
    TSmartSocket::UpdateAll();
    EXPECT_TRUE(TSmartSocket::list.empty());
}

}  // namespace
}  // namespace zk
