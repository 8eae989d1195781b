// Script key binds, client data requests and script menus in the real
// server with joined test clients: the script functions driven by remote Lua
// lines, the hooks answering the clients' messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::Reader;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

// Drives the server from outside and reads its answers from two sides: the packets that reach the
// joined clients and the lines these Lua hooks print. Each hook prints a tag and its arguments,
// with a table shown as {x,y}, so a test can compare a hook call as plain text. A test first makes
// the server act through lua(), then sends raw client messages with send_and_settle(), and reads
// the hook lines back with tagged(). The loop uses ipairs, so a nil argument would cut off the
// arguments behind it.
const char* kInteractionHooks = R"lua(
local function text(v)
  if type(v) == 'table' then return '{' .. table.concat(v, ',') .. '}' end
  return tostring(v)
end
local function show(tag, ...)
  local t = {}
  for i, v in ipairs({...}) do t[i] = text(v) end
  print(tag .. ' ' .. table.concat(t, ' '))
end
function onkey(...) show('KEY', ...) end
function oncld(...) show('CLD', ...) end
function onmenu(...) show('MENU', ...) end
function onft(...) show('FT', ...) end
addhook('key', 'onkey')
addhook('clientdata', 'oncld')
addhook('menu', 'onmenu')
addhook('filetransfer', 'onft')
)lua";

// Builds a text as the menu messages carry it: a 16-bit count of characters, low byte first, then
// two bytes for each character with the high one zero. "AB" becomes 2, 0, 'A', 0, 'B', 0. The
// count is of characters, not of the bytes that follow.
Bytes wide8(const std::string& s) {
    Bytes b = {static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)};
    for (char c : s) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
    return b;
}

// Joins the parts in their order, so that a message can mix literal bytes with the result of
// wide8().
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every test gets its own folder, port, server and two joined clients. A failed ASSERT in SetUp()
// keeps the test body from running, so the bodies may rely on ida and idb being set.
class ScriptInteraction : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon pw\r\n");
        // The hooks must be in the folder before the server starts, since autorun scripts run as
        // part of the start.
        dir.write("sys/lua/autorun/hooks.lua", kInteractionHooks);
        p.start(dir.path(), {"-offline", "-rconlua", "-map", "zk_outpost", "-port", std::to_string(port)});
        ASSERT_TRUE(p.wait_for("----- Server started -----"));
        auto ja = a.join(dir.file("maps/zk_outpost.map"));
        ASSERT_EQ(ja.code, 0);
        zk::testkit::JoinFields f;
        f.name = "Second";
        auto jb = b.join(dir.file("maps/zk_outpost.map"), f);
        ASSERT_EQ(jb.code, 0);
        ida = ja.id;
        idb = jb.id;
        // The packets left over from the two joins are read away here, so that later searches see
        // what the test itself caused.
        a.drain(200);
        b.drain(200);
    }
    // Runs Lua on the server, sent by client `by`, and waits until it has run.
    void lua(const std::string& code, JoinClient* by = nullptr) {
        // The mark is joined in Lua, so the echo of the remote line never holds it.
        const std::string n = std::to_string(++runs);
        (by ? *by : a).rcon("pw", "lua \"" + code + " print('RAN' .. ' " + n + "')\"");
        // The counter gives each call its own mark, so the output of an earlier call can't end
        // this wait. The print stands behind the code in the same chunk: code that fails, or that
        // ends in a return, never reaches it and the wait fails. Code should use single quotes, as
        // the whole chunk stands in double ones.
        const std::string mark = "RAN " + n;
        ASSERT_TRUE(p.wait_for(mark)) << code;
    }
    // The printed lines that begin with `tag`, from line `from` on.
    std::vector<std::string> tagged(const std::string& tag, size_t from = 0) {
        std::vector<std::string> out;
        // The space after the tag belongs to the match, so a longer word that starts with the tag
        // is not taken. To count only new lines, take p.lines().size() before the action and pass
        // it as `from`.
        for (size_t i = from; i < p.lines().size(); ++i)
            if (p.lines()[i].rfind(tag + " ", 0) == 0) out.push_back(p.lines()[i].substr(tag.size() + 1));
        return out;
    }
    // Sends a message and makes sure the server has read it.
    void send_and_settle(JoinClient& c, const Bytes& message) {
        c.send(message);
        // The empty chunk goes out from the same client behind the message, so its mark shows that
        // the message was handled. This is what gives meaning to the checks that a message ran no
        // hook.
        lua("", &c);
    }
    WorkFolder dir{true};
    // Must stay above the clients, which are constructed with it. Members are destroyed in reverse
    // order, so the clients go first, then the server, then its folder.
    uint16_t port = static_cast<uint16_t>(zk::testkit::free_udp_port());
    ServerProcess p;
    JoinClient a{port}, b{port};
    int ida = 0, idb = 0, runs = 0;
};

TEST_F(ScriptInteraction, KeyBindsReachTheClientsAndTheirPressesTheHook) {
    lua("print('BIND ' .. tostring(addbind('a')) .. tostring(addbind('A')) .. tostring(addbind('F5')) .. "
        "tostring(addbind('f5')))");
    // The four results are printed without gaps, in call order: 'a' and 'f5' give true, 'A' and
    // 'F5' give false.
    EXPECT_EQ(tagged("BIND"), std::vector<std::string>{"truefalsefalsetrue"});
    // Four lists went out, the last holding A and F5.
    Bytes stream;
    // The bodies are joined into one stream, so the search does not depend on which datagram
    // carried which list.
    for (const auto& body : a.drain(300)) stream.insert(stream.end(), body.begin(), body.end());
    // A key list is 224, a 16-bit count, then one 16-bit key each: 2, 0, 0x41, 0, 0x74, 0 holds
    // the keys 65 and 116.
    const Bytes one = {224, 1, 0, 0x41, 0}, last = {224, 2, 0, 0x41, 0, 0x74, 0};
    const auto at_last = std::search(stream.begin(), stream.end(), last.begin(), last.end());
    ASSERT_NE(at_last, stream.end());
    // Looks at the last one-key list, so all of them must come before the two-key list. If there
    // were none, find_end would give the end of the stream and the check would fail as well.
    EXPECT_LT(std::find_end(stream.begin(), stream.end(), one.begin(), one.end()), at_last);
    lua("addbind('MOUSE1')");
    EXPECT_TRUE(a.await({224, 3, 0, 0x41, 0, 0x74, 0, 1, 0}, 3000, true));

    // A client joining now finds the list in its snapshot.
    JoinClient c(port);
    zk::testkit::JoinFields f;
    f.name = "Third";
    auto jc = c.join(dir.file("maps/zk_outpost.map"), f);
    ASSERT_EQ(jc.code, 0);
    EXPECT_EQ(jc.snapshot.bind_keys, (std::vector<int>{65, 116, 1}));

    const std::string A = std::to_string(ida);
    // 227 reports a press and 228 a release, each with a 16-bit key; the hook gets them as 1 and
    // 0.
    send_and_settle(a, {227, 0x41, 0});
    send_and_settle(a, {228, 0x41, 0});
    EXPECT_EQ(tagged("KEY"), (std::vector<std::string>{A + " A 1", A + " A 0"}));
    // Key 300 ends the datagram: the press behind it is never read.
    send_and_settle(a, {227, 0x2C, 1, 227, 0x41, 0});
    EXPECT_EQ(tagged("KEY").size(), 2u);
    // The 61st press within 3 seconds is dropped.
    const size_t from = p.lines().size();
    Bytes presses;
    for (int i = 0; i < 61; ++i) presses.insert(presses.end(), {227, 0x42, 0});
    // Sent by b, which has pressed nothing so far, so that a's earlier presses can't shift the
    // count. Key 0x42 was never bound, yet 60 hook calls are expected.
    send_and_settle(b, presses);
    EXPECT_EQ(tagged("KEY", from).size(), 60u);

    lua("removeallbinds()");
    for (JoinClient* cl : {&a, &b, &c}) EXPECT_TRUE(cl->await({224, 0, 0}, 3000, true));
}

TEST_F(ScriptInteraction, ClientDataRequestsAndAnswers) {
    lua("reqcld(0, 1)");
    EXPECT_TRUE(a.await({53, 1}, 3000, true));
    EXPECT_TRUE(b.await({53, 1}, 3000, true));
    // Coordinates travel as 16-bit values raised by 32768: 0x7F9C is 32668 and gives -100, 0x8032
    // is 32818 and gives 50.
    send_and_settle(a, {53, 1, 0x9C, 0x7F, 0x32, 0x80});
    // The 9 is the length of "modA,modB", which the hook receives split at the comma as a table.
    const Bytes mods = cat({{53, 5, 1, 2, 9}, {'m', 'o', 'd', 'A', ',', 'm', 'o', 'd', 'B'}});
    send_and_settle(b, mods);
    // Mode 7 and a short answer run nothing.
    send_and_settle(a, {53, 7, 1});
    send_and_settle(a, {53, 1, 0x9C});
    EXPECT_EQ(tagged("CLD"), (std::vector<std::string>{std::to_string(ida) + " 1 -100 50",
                                                      std::to_string(idb) + " 5 true {modA,modB}"}));
}

TEST_F(ScriptInteraction, MenusReachJoinedPlayersAndTheirAnswersTheHook) {
    // A client still joining gets nothing.
    JoinClient c(port);
    ASSERT_FALSE(c.challenge().empty());
    zk::testkit::JoinFields f;
    f.name = "Joining";
    // The join stops after the request, which leaves c known to the server but not yet a player.
    ASSERT_TRUE(c.request(f));
    c.drain(200);

    lua("menu(0, 'Title,A,B')");
    const Bytes all = cat({{235, 0}, wide8("Title,A,B"), {255}});
    EXPECT_TRUE(a.await(all, 3000, true));
    EXPECT_TRUE(b.await(all, 3000, true));
    for (const auto& body : c.drain(300)) EXPECT_EQ(std::search(body.begin(), body.end(), all.begin(), all.end()),
                                                   body.end());

    lua("menu(" + std::to_string(idb) + ", string.rep('x', 500))");
    auto to_b = b.await({235, static_cast<uint8_t>(idb)}, 3000, true);
    ASSERT_TRUE(to_b);
    // A text of 500 characters is cut to 400, and the closing 255 must still follow right behind
    // the cut.
    EXPECT_EQ(to_b->wide().size(), 400u);
    EXPECT_EQ(to_b->u8(), 255);
    for (const auto& body : a.drain(300)) EXPECT_TRUE(body.empty() || body[0] != 235);

    const auto A = static_cast<uint8_t>(ida), B = static_cast<uint8_t>(idb);
    // An answer names the player, the menu title and the button. Buttons 2 and 0 reach the hook;
    // button 10 and an answer from a that carries b's id do not.
    send_and_settle(a, cat({{235, A}, wide8("Title"), {2}}));
    send_and_settle(a, cat({{235, A}, wide8("Title"), {0}}));
    send_and_settle(a, cat({{235, A}, wide8("Title"), {10}}));
    send_and_settle(a, cat({{235, B}, wide8("Title"), {1}}));
    const std::string ids = std::to_string(ida);
    EXPECT_EQ(tagged("MENU"), (std::vector<std::string>{ids + " Title 2", ids + " Title 0"}));
}

TEST_F(ScriptInteraction, ScriptFilesTravelInPiecesAndTheHookFollows) {
    // Random bytes do not compress: 1996 of them are stored as 2000.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so the data and the sizes checked below are the same in each
    // run.
    std::string data(1996, '\0');
    for (auto& c : data) c = static_cast<char>(rng());
    dir.write("gfx/s2000.png", data);
    dir.write("gfx/a.txt", "text");
    lua("print('SHA ' .. checksumfile('gfx/s2000.png'))");
    ASSERT_EQ(tagged("SHA").size(), 1u);
    const std::string sha = tagged("SHA")[0];
    lua("reqfiletransfer('gfx/s2000.png') reqfiletransfer('gfx/missing.png') reqfiletransfer('gfx/a.txt') "
        "reqfiletransfer('http://example.invalid/b.png') addfiletransfer('Mods/x.png')");
    for (const std::string line :
         {"ERROR: Can't add 'gfx/missing.png' to transfer list: file does not exist!",
          "ERROR: Can't add 'gfx/a.txt' to transfer list: no valid file type!",
          "ERROR: mod files are not allowed in servertransfer.lst: Mods/x.png"})
        EXPECT_EQ(std::count(p.lines().begin(), p.lines().end(), line), 1) << line;
    // A refusal would read "Can't add '...b.png' to transfer list", so this finds one for the web
    // address, which must be accepted without a complaint.
    for (const auto& line : p.lines()) EXPECT_EQ(line.find("b.png' to"), std::string::npos) << line;

    const std::string path = "gfx/s2000.png";
    Bytes offer = {100, 1, static_cast<uint8_t>(path.size())};
    offer.insert(offer.end(), path.begin(), path.end());
    ASSERT_TRUE(a.await(offer, 3000, true));
    ASSERT_TRUE(b.await(offer, 3000, true));
    // The first client lacks the file, the second holds it already.
    a.send(Writer().u8(100).u8(2).sstr(path).u8(0));
    send_and_settle(b, Writer().u8(100).u8(2).sstr(path).u8(1));
    // One expected piece of the file. A total of -1 means that the piece carries no total, as only
    // the first one does.
    struct Want {
        uint8_t sub;
        int32_t total, length;
    };
    // The stored 2000 bytes are split into 950, 950 and 100, sent as a first (5), a middle (6) and
    // a last piece (7).
    for (const Want w : {Want{5, 2000, 950}, Want{6, -1, 950}, Want{7, -1, 100}}) {
        auto r = a.await({100, w.sub}, 3000, true);
        ASSERT_TRUE(r) << int(w.sub);
        EXPECT_EQ(r->sstr(), path);
        // The reader moves on with each call, so the total has to be read before the length.
        if (w.total >= 0) { EXPECT_EQ(r->i32(), w.total); }
        EXPECT_EQ(r->i32(), w.length);
    }
    const std::string A = std::to_string(ida), B = std::to_string(idb);
    // The hook line for the finished transfer comes last, so the full list can only be compared
    // after it. The counts in a's lines add up piece by piece: 950, 1900, 2000.
    ASSERT_TRUE(p.wait_for("FT " + A + " 1 "));
    EXPECT_EQ(tagged("FT"), (std::vector<std::string>{B + " 2 " + path + " 2000 2000 " + sha,
                                                     A + " 0 " + path + " 950 2000 " + sha,
                                                     A + " 0 " + path + " 1900 2000 " + sha,
                                                     A + " 1 " + path + " 2000 2000 " + sha}));
    // A transfer opens with piece 5, so its absence shows that b, which reported the file as
    // present, was sent nothing.
    for (const auto& body : b.drain(300)) {
        const Bytes piece = {100, 5};
        EXPECT_EQ(std::search(body.begin(), body.end(), piece.begin(), piece.end()), body.end());
    }
}

}  // namespace
