// Script file transfers: offers, requests, the paced pieces and the hook.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/settings.h"
#include "core/transfer.h"
#include "game/game_fixture.h"
#include "lua/filetransfer.h"
#include "script_eval.h"
#include "testkit/scratch.h"

namespace zk::gametest {
namespace {

using test::script_run;

// One message 100 as sent.
struct Piece {
    // In a stored transfer 5 opens, 6 continues and 7 ends it. The last piece is a 7 even when no
    // data is left for it.
    int sub = 0;
    std::string path;
    int total = -1;  // sub-type 5 only
    // Data bytes carried by this piece alone, not the running sum; 0 is possible in a closing
    // piece.
    int length = 0;
};

// Offers, cache, running transfers and their clocks are static, so the fixture resets them around
// each test. A test makes an offer, starts it for a player, moves the clock with step(), then
// reads the result twice: as bytes through pieces() and as hook output through hook_lines().
class luaFileTransfer : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        lua_filetransfer::freeall();
        lua_filetransfer::CacheClear();
        // Both clocks outlive a test; without the reset the pacing would start from wherever the
        // previous test left them.
        TLuaFileTransferInstance::timer.time = 0;
        TLuaFileTransferInstance::steptimer = 0;
        set_transfer_speed = 25;
        lua_reset();
        // The hook joins its arguments with spaces behind the mark "FT ", by which hook_lines()
        // tells its output from console messages.
        script_run("function onft(...) print('FT ' .. table.concat({...}, ' ')) end addhook('filetransfer', 'onft')");
    }
    void TearDown() override {
        lua_filetransfer::freeall();
        lua_filetransfer::CacheClear();
        e_server_files.clear();
        Tres::freeall();
        set_transfer_speed = 25;
        GameTest::TearDown();
    }
    // An offer of `size` stored bytes without a file behind it.
    static std::shared_ptr<lua_filetransfer> offer(const std::string& path, int size, int to = 0) {
        // The resource is built by hand and handed to Create, so no file has to exist. With `to`
        // left at 0 the offer is for everybody, otherwise for the player with that id.
        auto res = std::make_shared<Tres>();
        res->file = latin1(path);
        res->buffer = std::make_shared<Bank>(static_cast<size_t>(size));
        // The cast wraps the pattern, so byte 256 is 0 again.
        for (int i = 0; i < size; ++i) res->buffer->data()[i] = static_cast<uint8_t>(i);
        res->size = size;
        return lua_filetransfer::Create(latin1(path), to, res);
    }
    // One 100-ms step.
    static void step() {
        // The game clock is moved by hand before the update, so pacing does not depend on how fast
        // the test runs.
        ms += 100;
        TLuaFileTransferInstance::Update();
    }
    // Splits sent bytes into messages: 100, sub-type, path length in one byte, path, a four-byte
    // total for sub-type 5 only, a four-byte length, then the data. An opening piece of 950 bytes
    // for gfx/a.png thus takes 3 + 9 + 4 + 4 + 950 = 970 bytes. The data is skipped, not compared.
    static std::vector<Piece> pieces(const Bytes& all) {
        std::vector<Piece> out;
        size_t at = 0;
        auto i32 = [&] {
            // Lowest byte first: 182, 3, 0, 0 gives 182 + 3 * 256 = 950.
            int32_t v = static_cast<int32_t>(all[at] | all[at + 1] << 8 | all[at + 2] << 16 | all[at + 3] << 24);
            at += 4;
            return v;
        };
        while (at + 3 <= all.size() && all[at] == 100) {
            Piece p;
            p.sub = all[at + 1];
            const size_t n = all[at + 2];
            p.path.assign(all.begin() + static_cast<long>(at + 3), all.begin() + static_cast<long>(at + 3 + n));
            at += 3 + n;
            if (p.sub == 5) p.total = i32();
            p.length = i32();
            at += static_cast<size_t>(p.length);
            out.push_back(p);
        }
        // The loop stops at the first message that is not a 100, so bytes left over here mean that
        // something else was sent too.
        EXPECT_EQ(at, all.size());
        return out;
    }
    static std::vector<std::string> hook_lines(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind("FT ", 0) == 0) out.push_back(l.substr(3));
        return out;
    }
};

// The edges are what matters: 1900 bytes fill two pieces exactly and get no empty third, while 500
// bytes fit in the opening piece and still need a closing one of length 0.
TEST_F(luaFileTransfer, StoredDataLeavesInPiecesOf950) {
    struct Case {
        int size;
        std::vector<std::pair<int, int>> subs;  // sub-type, length
        std::vector<int> sent;                  // bytes sent after each piece
    };
    const Case cases[] = {
        {2000, {{5, 950}, {6, 950}, {7, 100}}, {950, 1900, 2000}},
        {1900, {{5, 950}, {7, 950}}, {950, 1900}},
        {500, {{5, 500}, {7, 0}}, {500, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto pl = player(1, true);
        auto o = offer("gfx/a.png", c.size);
        lua_filetransfer::StartTransfer(u"gfx/a.png", pl->id);
        std::vector<std::string> hooks;
        // At speed 25 a step sends at most three pieces, so three steps are ample for the longest
        // case.
        for (int i = 0; i < 3; ++i)
            for (const auto& l : hook_lines(printed([] { step(); }))) hooks.push_back(l);
        const auto got = pieces(sent(pl));
        // Has to stop the test on a mismatch, since the loop below indexes the case's tables by
        // the pieces received.
        ASSERT_EQ(got.size(), c.subs.size());
        EXPECT_EQ(got[0].total, c.size);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sub, c.subs[i].first);
            EXPECT_EQ(got[i].length, c.subs[i].second);
            EXPECT_EQ(got[i].path, "gfx/a.png");
            // Status 1 goes with the last piece, 0 with those before it. The 2000-byte case first
            // reports status 0 with 950 of 2000.
            const int status = i + 1 == got.size() ? 1 : 0;
            EXPECT_EQ(hooks[i], std::to_string(pl->id) + " " + std::to_string(status) + " gfx/a.png " +
                                    std::to_string(c.sent[i]) + " " + std::to_string(c.size) + " " +
                                    to_utf8(o->sha()));
        }
        // A finished transfer leaves the list by itself; the offer and the player are removed by
        // hand so that the next case starts afresh.
        EXPECT_TRUE(TLuaFileTransferInstance::list.empty());
        lua_filetransfer::freeall();
        Tpl::freeall();
    }
}

TEST_F(luaFileTransfer, TheConsoleNamesEachStartAndEachTransferWithoutData) {
    struct Case {
        const char* path;
        int size;  // -1: no stored data at all
        std::vector<std::string> lines;
        size_t running;  // transfers left after one step
    };
    const Case cases[] = {
        {"gfx/a.png", 10, {"Sending 'gfx/a.png' (10 b) to Ann..."}, 0},
        {"gfx/null.png", -1, {"NET: Buffer for 'gfx/null.png' is NULL (transfer aborted)"}, 0},
        // An empty one stays and is told about at every piece of the step.
        {"gfx/empty.png", 0,
         std::vector<std::string>(3, "NET: Buffer for 'gfx/empty.png' is empty (0 bytes) - file is either empty or "
                                     "not properly buffered"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto pl = player(1, true);
        pl->name = u"Ann";
        // The size -1 is only a mark of the table. It is raised to 0 because offer() converts the
        // size to an unsigned one.
        auto o = offer(c.path, std::max(c.size, 0));
        // Drops the buffer but keeps the resource, which sets a missing buffer apart from an empty
        // one: the first ends the transfer, the second leaves it running.
        if (c.size < 0) o->res->buffer.reset();
        lua_filetransfer::StartTransfer(latin1(c.path), pl->id);
        std::vector<std::string> lines;
        for (const auto& l : printed([] { step(); }))
            if (!l.empty() && l.rfind("FT ", 0) != 0) lines.push_back(l);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(TLuaFileTransferInstance::list.size(), c.running);
        if (c.size <= 0) {
            EXPECT_TRUE(pieces(sent(pl)).empty());
        }
        lua_filetransfer::freeall();
        Tpl::freeall();
    }
}

TEST_F(luaFileTransfer, TheSpeedSettingPacesThePieces) {
    auto pl = player(1, true);
    // Eighty full pieces, far more than the test sends, so it is the pace and not the end of the
    // data that limits the counts.
    offer("gfx/big.png", 950 * 80);
    lua_filetransfer::StartTransfer(u"gfx/big.png", pl->id);
    int second = 0;
    for (int i = 0; i < 10; ++i) {
        step();
        const auto n = pieces(sent(pl)).size();
        EXPECT_LE(n, 3u);
        second += static_cast<int>(n);
    }
    // Ten steps make one second, and 25 pieces do not divide evenly among them: a step averages
    // 2.5 and never exceeds 3.
    EXPECT_EQ(second, 25);
    // A connection holding 2 x speed unacknowledged packets waits.
    set_transfer_speed = 1;
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(pieces(sent(pl)).size(), 1u);
    // Two packets reach the limit of 2 x 1. The next second would otherwise bring one more piece,
    // so a count still at 2 shows the wait.
    for (int i = 0; i < 2; ++i) pl->con->Createpacket(1, 1);
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(pl->con->out.size(), 2u);
}

TEST_F(luaFileTransfer, RequestsStartOnlyTheRequestersOffersOnce) {
    auto a = player(1, true), b = player(2, true);
    offer("gfx/all.png", 10);
    offer("gfx/b.png", 10, b->id);
    struct Case {
        std::u16string path;
        int player;
        size_t running;
    };
    // The rows build on each other: `running` counts all transfers so far, so their order matters.
    const Case cases[] = {
        {u"gfx/b.png", a->id, 0},    // offered to another player
        {u"gfx/all.png", a->id, 1},  // offered to all
        {u"gfx/all.png", a->id, 1},  // already on its way
        {u"gfx/b.png", b->id, 2},
        {u"gfx/none.png", b->id, 2},
    };
    for (const auto& c : cases) {
        lua_filetransfer::StartTransfer(String(c.path), c.player);
        EXPECT_EQ(TLuaFileTransferInstance::list.size(), c.running) << to_utf8(c.path);
    }
    // Two offers of one file start two transfers.
    offer("gfx/b.png", 10, b->id);
    // The first offer is already on its way and is not started again; only the new one adds a
    // transfer, from 2 to 3.
    lua_filetransfer::StartTransfer(u"gfx/b.png", b->id);
    EXPECT_EQ(TLuaFileTransferInstance::list.size(), 3u);
    // A player who leaves takes his offers and transfers with him.
    lua_filetransfer::free(b->id);
    // What remains is the other player's transfer of gfx/all.png and the offer to everybody behind
    // it.
    EXPECT_EQ(TLuaFileTransferInstance::list.size(), 1u);
    EXPECT_EQ(lua_filetransfer::list.size(), 1u);
}

TEST_F(luaFileTransfer, OffersAreCheckedAndAnnounced) {
    const zk::testkit::ScratchFolder scratch("lua_offers");
    std::filesystem::create_directories("gfx");
    // All four files exist, so the last three can only be refused for their type.
    for (const char* f : {"gfx/a.png", "gfx/a.txt", "gfx/a.pn", "gfx/noext"}) std::ofstream(f) << "data";
    auto a = player(1, true), b = player(2, true);
    const auto lines = printed([&] {
        script_run("reqfiletransfer('gfx/missing.png')");
        script_run("reqfiletransfer('gfx/a.txt')");
        script_run("reqfiletransfer('gfx/a.pn')");
        script_run("reqfiletransfer('gfx/noext')");
        script_run("reqfiletransfer('../gfx/a.png')");
        script_run("reqfiletransfer('http://example.invalid/a.png')");
        script_run("reqfiletransfer('gfx/a.png', " + std::to_string(b->id) + ")");
        script_run("addfiletransfer('Mods/x.png')");
    });
    auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("ERROR: Can't add 'gfx/missing.png' to transfer list: file does not exist!"), 1);
    EXPECT_EQ(count("ERROR: Can't add '../gfx/a.png' to transfer list: file does not exist!"), 1);
    for (const char* f : {"gfx/a.txt", "gfx/a.pn", "gfx/noext"})
        EXPECT_EQ(count(std::string("ERROR: Can't add '") + f + "' to transfer list: no valid file type!"), 1) << f;
    EXPECT_EQ(count("ERROR: mod files are not allowed in servertransfer.lst: Mods/x.png"), 1);
    // The web address is refused without a message; the single offer counted below shows that it
    // was not added either.
    EXPECT_EQ(count("http"), 0);
    ASSERT_EQ(lua_filetransfer::list.size(), 1u);
    EXPECT_TRUE(sent(a).empty());
    const Bytes to_b = sent(b);
    // The 9 is the length of gfx/a.png, so a different path changes the total.
    ASSERT_EQ(to_b.size(), 3u + 9u + 32u + 1u);
    EXPECT_EQ(to_b[0], 100);
    EXPECT_EQ(to_b[1], 1);
    // Only offers to everybody enter the cache.
    EXPECT_EQ(lua_filetransfer::CacheCount(), 0);
    script_run("reqfiletransfer('gfx/a.png')");
    EXPECT_EQ(lua_filetransfer::CacheGet(u"gfx/a.png"), lua_filetransfer::list.begin()->get()->sha());
    EXPECT_FALSE(sent(a).empty());
    // removefiletransfer takes a cached path out of the cache, else out of the join list.
    e_server_files = {u"gfx/x.png", u"gfx/a.png"};
    script_run("removefiletransfer('gfx/a.png')");
    EXPECT_EQ(lua_filetransfer::CacheCount(), 0);
    // Both entries are still there although gfx/a.png is among them: finding the path in the cache
    // ended the call.
    EXPECT_EQ(e_server_files.size(), 2u);
    script_run("removefiletransfer('gfx/a.png')");
    EXPECT_EQ(e_server_files, std::vector<String>{u"gfx/x.png"});
}

TEST_F(luaFileTransfer, HeldFilesAreReportedWithStatus2) {
    auto a = player(1, true);
    auto all = offer("gfx/all.png", 30);
    offer("gfx/one.png", 40, a->id);
    const std::string id = std::to_string(a->id);
    // An empty path reports the offers to everybody and leaves out the one made to this player
    // alone, which has to be named, as below. Held files count as complete, hence 30 of 30.
    EXPECT_EQ(hook_lines(printed([&] { lua_filetransfer::NotifyHooksPreExisting(a->id, u""); })),
              std::vector<std::string>{id + " 2 gfx/all.png 30 30 " + to_utf8(all->sha())});
    EXPECT_EQ(hook_lines(printed([&] { lua_filetransfer::NotifyHooksPreExisting(a->id, u"gfx/one.png"); })).size(),
              1u);
    // Reporting a held file runs the hook without sending any of its data.
    EXPECT_TRUE(pieces(sent(a)).empty());
}

}  // namespace
}  // namespace zk::gametest
