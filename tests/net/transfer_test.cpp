// The file transfer in-process: the client's path rules and requests, the
// receiver's storing rules and broken chunk streams, the server's request
// list, the order of transfers, script file groups, message 100, the spray
// check and the HTTP downloader against a loopback web server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/digest.h"
#include "core/bank_compress.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/player.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "testkit/http_server.h"
#include "testkit/join_client.h"
#include "testkit/scratch.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {
namespace {

using testkit::Bytes;
using testkit::capture_stdout;
using testkit::Writer;

// Runs both ends of the file transfer inside one process, without a real game connection. A test
// builds a message by hand, makes it and a connection current through the globals udp_p and
// udp_con, calls the handler, and then reads the answers from the connection's outgoing queue. The
// client tests follow an offer to the requests and the stored file; the server tests go from the
// request list to chunks, end message and admission. The HTTP tests step the downloader against a
// local web server. Almost all of this state is global, so the order "set current connection, set
// message, call" matters throughout.
constexpr int32_t kServerIp = 0x7F000001;

// The handlers work on static lists and globals, so the fixture resets them before and after each
// test; a test that fails halfway cannot leak players, transfers or a current connection into the
// next one. The helpers set up one side each: joined_server() makes the process a client, while
// player() makes it a server.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Tpl::freeall();
        Ttrans::freeall();
        Ttrans::served = 0;
        Ttrans_recv::freeall();
        Ttrans_spray::freeall();
        Thttp::reset();
        Thttp::port = 80;
        Thttp::timeout_ms = 10000;
        Tudp_con::list.clear();
        udp_con.reset();
        udp_p.reset();
        e_server = 0;
        e_server_ip = 0;
        e_server_port = 0;
        e_server_joinmode = 0;
        // Starting a new join forgets which offered paths were already decided and whether the
        // requests went out; without it a later test could find its paths ignored as repeats.
        transfer_client_begin();
        lua_filetransfer_cache.clear();
        Tres::freeall();
        set_download = 6;
        set_transfer_speed = 25;
        map_buffer_map = map_buffer_bg = map_buffer_briefing = map_buffer_tileset = map_buffer_lua = nullptr;
        map_name.clear();
        map_back.clear();
        map_tls_name.clear();
        men_w_l_join.reset();
    }
    // A client's connection to its server, made current, with the join
    // answered and the downloads running.
    std::shared_ptr<Tudp_con> joined_server() {
        e_server_ip = kServerIp;
        e_server_port = 5000;
        udp_con = Tudp_con::get(kServerIp, 5000, 1);
        men_w_l_join = std::make_shared<Tgui_joinmen>();
        // Menu 10 stands for an answered join. A test further down sets 3 instead, and files are
        // then no longer accepted.
        men_w_l_join->menu = 10;
        return udp_con;
    }
    // The message in hand, read from its start.
    static void message(const Bytes& body) {
        // A new packet each time puts the read position back at the start, even when the same body
        // is sent again.
        udp_p = Tudp_p::Create();
        udp_p->d = body;
    }
    // A player on the server with a connection of its own.
    static std::shared_ptr<Tpl> player(uint16_t port) {
        // Creating a player turns the whole process into a server, so client-side handlers refuse
        // their messages from here on.
        e_server = 1;
        auto p = Tpl::add(1, -1);
        p->con = Tudp_con::get(kServerIp, port, 1);
        p->ip = kServerIp;
        p->port = port;
        p->name = u"P" + str(int32_t(p->id));
        return p;
    }
    // Copies the bodies still waiting in the outgoing queue, in sending order. Nothing
    // acknowledges them here, so packets stay in the queue and can be counted after several steps.
    static std::vector<Bytes> sent(const Tudp_con& c) {
        std::vector<Bytes> out;
        for (const auto& p : c.out) out.push_back(p->d);
        return out;
    }
};

// ------------------------------------------------------------ client rules

TEST_F(Transfer, PathRulesOfTheClient) {
    // The result is 1 for an acceptable path and a negative reason otherwise. -1, -2 and -4 are
    // extensions that do not fit maps, gfx and sfx; -3 is a reload sound; -5 and -6 come from a
    // download setting of 2 (images only) or 3 (sounds only); -7 is a malformed path; -8 covers
    // other folders and missing extensions. Folder and extension are compared without regard to
    // case, as MAPS/X.TXT shows.
    struct Case {
        const char* path;
        int download;
        int result;
    } cases[] = {
        {"sfx/weapons/ak47_clipin.wav", 1, -3}, {"sfx/weapons/ak47.wav", 1, 1}, {"sfx/weapons/ak47.wav", 2, -5},
        {"sfx/weapons/ak47.png", 1, -4},        {"maps/x.lua", 1, -1},          {"maps/x.map", 1, 1},
        {"MAPS/X.TXT", 1, 1},                   {"gfx/tiles/t.png", 1, 1},      {"gfx/tiles/t.txt", 1, -2},
        {"gfx/a.png", 3, -6},                   {"gfx/a.ogg", 3, 1},            {"sys/server.cfg", 1, -8},
        {"gfx/a.", 1, -8},                      {"gfx/noext", 1, -8},           {"gfx/../x.png", 1, -7},
        {"maps/..\\x.map", 1, -7},              {"C:/x.png", 1, -7},            {"/gfx/a.png", 1, -7},
        {"gfx//a.png", 1, -7},                  {"gfx/./a.png", 1, -7},         {"gfx/a..b.png", 1, -7},
        {"gfx/x./a.png", 1, -7},                {"maps/a..map", 1, -7},
    };
    for (const auto& c : cases) {
        set_download = c.download;
        EXPECT_EQ(transfer_get_is_valid_file(from_utf8(c.path)), c.result) << c.path << " " << c.download;
    }
    EXPECT_EQ(transfer_get_fail_reason(-3), u"reload sound not allowed");
    // A code without a text of its own is printed as a number instead of giving an empty reason.
    EXPECT_EQ(transfer_get_fail_reason(-9), u"unknown error code: -9");
    // Exact extensions: an empty one or a part of a listed one is nothing.
    EXPECT_EQ(transfer_isGfx(u"a."), 0);
    EXPECT_EQ(transfer_isGfx(u"a.pn"), 0);
    EXPECT_EQ(transfer_isSfx(u"a.av"), 0);
    EXPECT_EQ(transfer_isGfx(u"a.JPEG"), 1);
}

TEST_F(Transfer, ClientRequestsWhatItLacksInGroups) {
    testkit::ScratchFolder dir("transfer_req");
    auto server = joined_server();
    set_download = 1;
    std::vector<std::string> offered;
    // Twelve acceptable images, then three paths that must be refused and one web download. Only
    // the twelve should end up in requests to the server.
    for (int i = 0; i < 12; ++i) offered.push_back("gfx/w" + std::to_string(i) + ".png");
    offered.push_back("sfx/weapons/ak47_clipin.wav");
    offered.push_back("maps/x.lua");
    offered.push_back("gfx/a/../../x.png");
    offered.push_back("127.0.0.1/a b.png > gfx/dl/a b.png");
    std::string out;
    // The 16 entries arrive as groups of 10 and 6, each with its count in front.
    for (size_t i = 0; i < offered.size(); i += 10) {
        Writer w;
        const size_t n = std::min<size_t>(offered.size() - i, 10);
        w.u16(static_cast<uint16_t>(n));
        for (size_t k = 0; k < n; ++k) w.sstr(offered[i + k]);
        message(w);
        out += capture_stdout([] { transfer_get_client(1); });
    }
    EXPECT_NE(out.find("'sfx/weapons/ak47_clipin.wav': Does not exist and does not fit conditions (reload sound not "
                       "allowed)! Do not request!"),
              std::string::npos);
    EXPECT_NE(out.find("'maps/x.lua': Does not exist and does not fit conditions (ext. not allowed in 'maps')"),
              std::string::npos);
    EXPECT_NE(out.find("'gfx/a/../../x.png': Does not exist and does not fit conditions (invalid path)"),
              std::string::npos);
    // An entry of the form "source > destination" becomes a job of the HTTP downloader and is not
    // requested from the server. The spaces around the arrow are removed, those inside the names
    // stay.
    ASSERT_EQ(Thttp::list.size(), 1u);
    EXPECT_EQ(Thttp::list.first()->file_url, u"127.0.0.1/a b.png");
    EXPECT_EQ(Thttp::list.first()->file_dest, u"gfx/dl/a b.png");

    // A count of 0 ends the offer, and only now are the collected requests sent.
    message(Writer().u16(0));
    EXPECT_NE(capture_stdout([] { transfer_get_client(1); }).find("Requesting 12 files from server..."),
              std::string::npos);
    const auto packets = sent(*server);
    // The twelve paths leave in groups of at most ten, so there is a packet of 10, one of 2 and
    // the end marker.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(Bytes(packets[0].begin(), packets[0].begin() + 5), (Bytes{252, 50, 2, 10, 0}));
    EXPECT_EQ(Bytes(packets[1].begin(), packets[1].begin() + 5), (Bytes{252, 50, 2, 2, 0}));
    // The end marker carries 0xFFFF here, while a web download is still open; the next test has
    // none, and its marker carries 0.
    EXPECT_EQ(packets[2], (Bytes{252, 50, 2, 0xFF, 0xFF}));
    // Reading starts behind the three message bytes and the two bytes of the count.
    testkit::Reader second(packets[1], 5);
    EXPECT_EQ(second.sstr(), "gfx/w10.png");
    EXPECT_EQ(second.sstr(), "gfx/w11.png");
}

// A server that repeats its list and its end: each path is decided once,
// and the requests go out once for the join.
TEST_F(Transfer, RepeatedOffersAreRequestedOncePerJoin) {
    testkit::ScratchFolder dir("transfer_repeat");
    auto server = joined_server();
    set_download = 1;
    Writer group;
    // One path is repeated inside the group, and the whole group is then sent five times, so both
    // kinds of repetition are covered.
    group.u16(3).sstr("gfx/r1.png").sstr("gfx/r2.png").sstr("gfx/r1.png");
    std::string out;
    for (int i = 0; i < 5; ++i) {
        message(group);
        out += capture_stdout([] { transfer_get_client(1); });
    }
    // Each path is checked and named a single time over all five rounds. The list of wanted files
    // below holds no duplicates either.
    EXPECT_EQ(out,
              "Checking 'gfx/r1.png': Does not exist. Request transfer!\n"
              "Checking 'gfx/r2.png': Does not exist. Request transfer!\n");
    EXPECT_EQ(e_server_files, (std::vector<String>{u"gfx/r1.png", u"gfx/r2.png"}));
    for (int i = 0; i < 3; ++i) {
        message(Writer().u16(0));
        capture_stdout([] { transfer_get_client(1); });
    }
    const auto packets = sent(*server);
    // Three end messages still give one request group and one end marker, so a server cannot make
    // the client ask again and again.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(Bytes(packets[0].begin(), packets[0].begin() + 5), (Bytes{252, 50, 2, 2, 0}));
    EXPECT_EQ(packets[1], (Bytes{252, 50, 2, 0, 0}));
    // The next join decides and asks afresh.
    transfer_client_begin();
    server->out.clear();
    server->lp.reset();
    message(Writer().u16(1).sstr("gfx/r1.png"));
    capture_stdout([] { transfer_get_client(1); });
    message(Writer().u16(0));
    capture_stdout([] { transfer_get_client(1); });
    EXPECT_EQ(sent(*server).size(), 2u);
}

// ------------------------------------------------------------ receiving

// [5][path][total][n][bytes] then [7][path][0]: one whole file, which the
// client asked for.
void deliver(const std::string& path, const Bytes& packed, bool requested = true) {
    // Entering the path in the wanted list stands in for the request. Without this entry the
    // receiver ignores the chunks, which a later test relies on.
    if (requested) e_server_files.push_back(from_utf8(path));
    Writer first;
    // The total and the chunk length are equal, so one chunk holds the whole compressed file.
    first.sstr(path).i32(static_cast<int32_t>(packed.size())).i32(static_cast<int32_t>(packed.size())).raw(packed);
    udp_p = Tudp_p::Create();
    udp_p->d = first;
    // The second argument is false for the ordinary transfer and true for files sent by scripts.
    transfer_read_chunk(5, false);
    udp_p = Tudp_p::Create();
    udp_p->d = Writer().sstr(path).i32(0);
    // Nothing is stored until the end message arrives; it triggers the unpacking, the path check
    // and the writing.
    transfer_read_chunk(7, false);
}

// Files travel compressed, so a test has to pack its text before it can deliver it.
Bytes packed_text(const std::string& text) {
    return CompressBank(Bank(std::vector<uint8_t>(text.begin(), text.end()))).bytes();
}

TEST_F(Transfer, ReceivedFilesAreStoredOnlyWhereTheyBelong) {
    testkit::ScratchFolder dir("transfer_recv");
    joined_server();
    // The path alone decides the outcome here. Paths under mods are redirected into the cache, and
    // the transfer cache is the accepted place below sys. The folder name is matched in any case,
    // backslashes count as separators, and a drive letter makes a path absolute even without a
    // slash after it.
    struct Case {
        const char* path;
        const char* stored;  // where it lands, or null
        const char* reason;  // the refusal
    } cases[] = {
        {"gfx/ok.png", "gfx/ok.png", nullptr},
        {"mods/m/gfx/a.png", "sys/cache/mods/m/gfx/a.png", nullptr},
        {"sys/cache/transfer/ab.png", "sys/cache/transfer/ab.png", nullptr},
        {"sys/autoexec.cfg", nullptr, "failed (tried to access 'sys' folder)"},
        {"SYS/autoexec.cfg", nullptr, "failed (tried to access 'sys' folder)"},
        {"gfx\\..\\..\\x.cfg", nullptr, "failed (path contains dots which is not allowed)"},
        {"gfx/./a.png", nullptr, "failed (path contains dots which is not allowed)"},
        {"gfx//a.png", nullptr, "failed (path contains dots which is not allowed)"},
        {"/tmp/x.cfg", nullptr, "failed (absolute paths are not allowed)"},
        {"C:/x.png", nullptr, "failed (absolute paths are not allowed)"},
        {"c:x.png", nullptr, "failed (absolute paths are not allowed)"},
        {"gfx/a.", nullptr, "failed (file extension not allowed)"},
        {"maps/x.lua", nullptr, "failed (not allowed to receive Lua files for security reasons)"},
    };
    for (const auto& c : cases) {
        const std::string out = capture_stdout([&] { deliver(c.path, packed_text("picture")); });
        if (c.stored) {
            std::ifstream f(dir.path() / c.stored, std::ios::binary);
            std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            EXPECT_EQ(got, "picture") << c.path;
        } else {
            EXPECT_NE(out.find(std::string("Transmission of '") + c.path + "' " + c.reason), std::string::npos)
                << c.path << ": " << out;
        }
    }
    // A file of that name may already exist on the machine, so only one with the 7 bytes of
    // "picture" counts as written by this test.
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.cfg") && std::filesystem::file_size("/tmp/x.cfg") == 7);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sys/autoexec.cfg"));
    // A refused file must leave the receiver's list as well, or it would stay there as unfinished.
    EXPECT_TRUE(Ttrans_recv::list.empty());
}

TEST_F(Transfer, OnlyRequestedFilesFromTheJoinedServerAreStoredAndNothingIsReplaced) {
    testkit::ScratchFolder dir("transfer_unasked");
    std::filesystem::create_directories(dir.path() / "bots");
    // The two files stand for things the player already has; the cases that target them check that
    // their contents survive.
    std::ofstream(dir.path() / "bots/names.txt") << "Ann";
    std::filesystem::create_directories(dir.path() / "maps");
    std::ofstream(dir.path() / "maps/zk.map") << "mine";
    struct Case {
        const char* name;
        const char* path;
        // Each case changes one condition of an otherwise valid delivery, so a failure points at
        // the rule concerned.
        std::function<void()> setup;
        bool requested;
        bool stored;
    } cases[] = {
        {"asked for", "gfx/asked.png", [] {}, true, true},
        {"not asked for", "gfx/pushed.png", [] {}, false, false},
        {"before the join answer", "gfx/early.png", [] { men_w_l_join->menu = 3; }, true, false},
        {"from another sender", "gfx/forged.png", [] { udp_con = Tudp_con::get(kServerIp, 5001, 1); }, true, false},
        {"over an existing file", "bots/names.txt", [] {}, true, false},
        {"over the own map", "maps/zk.map", [] {}, true, false},
        {"over the own map when the player chose so", "maps/zk.map", [] { e_server_joinmode = 2; }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper is called again for each case because a setup may have changed the menu or
        // the current connection.
        joined_server();
        e_server_files.clear();
        e_server_joinmode = 0;
        c.setup();
        const std::string out = capture_stdout([&] { deliver(c.path, packed_text("pwned"), c.requested); });
        std::ifstream f(dir.path() / c.path, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Comparing the content, not the mere existence, matters for the two old files: they exist
        // in any case but must not hold the new text.
        EXPECT_EQ(got == "pwned", c.stored) << out;
    }
    // A script's file is taken only for a path a script offered, into the
    // transfer cache under the offer's checksum.
    joined_server();
    // The cache maps an offered path to its checksum. Having an entry here is what permits a
    // script's file, as a place in the wanted list does for ordinary files.
    lua_filetransfer_cache[u"gfx/s.png"] = u"abc";
    for (const char* path : {"gfx/s.png", "gfx/t.png"}) {
        message(Writer().sstr(path).i32(4).i32(4).raw(Bytes(4, 1)));
        capture_stdout([] { transfer_read_chunk(5, true); });
    }
    EXPECT_EQ(Ttrans_recv::list.size(), 1u);
    // Of the two first chunks only the offered path opened a reception; the other was dropped
    // without leaving an entry.
    EXPECT_EQ(Ttrans_recv::list.first()->file, u"gfx/s.png");
    // Message 100 chunks come only from the joined server.
    udp_con = Tudp_con::get(kServerIp, 5001, 1);
    // The path is one that was offered, so the refusal with code 4 can come only from the sender's
    // different port.
    message(Writer().u8(5).sstr("gfx/s.png").i32(1).i32(1).u8(0));
    EXPECT_EQ(n100_tempfiletransfer(), 4);
}

TEST_F(Transfer, BrokenChunkStreamsStoreNothing) {
    testkit::ScratchFolder dir("transfer_broken");
    joined_server();
    Bytes damaged = CompressBank(Bank(1000)).bytes();
    // Flipping bits in the middle and in the last byte keeps the length intact, so the damage
    // shows only when the data is unpacked.
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() - 1] ^= 0x55;
    // The cases are a negative chunk length, a chunk of 951 bytes, a chunk of 20 bytes in a file
    // declared as 10, a total one byte over the largest permitted file, and data that arrives
    // complete but cannot be unpacked.
    struct Case {
        const char* name;
        Bytes first;  // the body of chunk 5
    } cases[] = {
        {"gfx/negative.png", Writer().sstr("gfx/negative.png").i32(10).i32(-1)},
        {"gfx/oversized.png", Writer().sstr("gfx/oversized.png").i32(2000).i32(951).raw(Bytes(951, 1))},
        {"gfx/beyond.png", Writer().sstr("gfx/beyond.png").i32(10).i32(20).raw(Bytes(20, 1))},
        {"gfx/huge.png", Writer().sstr("gfx/huge.png").i32(kTransferMaxFile + 1).i32(10).raw(Bytes(10, 1))},
        {"gfx/damaged.png",
         Writer().sstr("gfx/damaged.png").i32(static_cast<int32_t>(damaged.size())).i32(static_cast<int32_t>(damaged.size())).raw(damaged)},
    };
    for (const auto& c : cases) {
        e_server_files.push_back(from_utf8(c.name));
        const std::string out = capture_stdout([&] {
            message(c.first);
            transfer_read_chunk(5, false);
            message(Writer().sstr(c.name).i32(0));
            transfer_read_chunk(7, false);
        });
        // The broken chunk itself is not what gets reported. The reception is left without usable
        // data, and the end message then fails at unpacking, so all cases print the same reason.
        EXPECT_NE(out.find(std::string("Transmission of '") + c.name + "' failed (failed to uncompress data)"),
                  std::string::npos)
            << c.name << ": " << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / c.name)) << c.name;
    }
}

TEST_F(Transfer, AScriptFileOfferCountsOnlyFromTheJoinedServer) {
    auto server = joined_server();
    // The offer is subtype 1: the path, eight 32-bit words of checksum and a final string, empty
    // here.
    const Bytes offer = Writer().u8(1).sstr("gfx/s.png").i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).i32(8).sstr("");
    udp_con = Tudp_con::get(kServerIp, 5001, 1);  // a stranger
    message(offer);
    EXPECT_EQ(n100_tempfiletransfer(), 4);
    // The refusal must come before the path is recorded, because an entry in this cache would
    // later allow the file to be received.
    EXPECT_TRUE(lua_filetransfer_cache.empty());
    udp_con = server;
    message(offer);
    EXPECT_EQ(n100_tempfiletransfer(), 0);
    // The eight words are kept in the cache as one checksum text.
    EXPECT_EQ(lua_filetransfer_cache[u"gfx/s.png"], SHA256String({1, 2, 3, 4, 5, 6, 7, 8}));
    // The answer: not held.
    ASSERT_FALSE(server->out.empty());
    EXPECT_EQ(server->out.back()->d, static_cast<const Bytes&>(Writer().u8(100).u8(2).sstr("gfx/s.png").u8(0)));
}

TEST_F(Transfer, MessageHundredRefusesUnknownSubtypesAndTheWrongSide) {
    // The return codes tell the refusals apart: 5 for an unknown subtype, 3 for a subtype that
    // belongs to the other side, 1 for an empty body. The tests above add 4 for a wrong sender and
    // 0 for success.
    message({4});
    EXPECT_EQ(n100_tempfiletransfer(), 5);
    message({2});
    EXPECT_EQ(n100_tempfiletransfer(), 3);  // a client's answer at a client
    // The same process now plays the server, where a file chunk, valid at a client, is refused.
    e_server = 1;
    message({5});
    EXPECT_EQ(n100_tempfiletransfer(), 3);
    message({});
    EXPECT_EQ(n100_tempfiletransfer(), 1);
}

// ------------------------------------------------------------ server

TEST_F(Transfer, RequestListTakesNoDuplicatesAndNoMoreThanOffered) {
    auto p = player(6000);
    // The number of files offered caps the number a client may request.
    p->transferoffered = 2;
    udp_con = p->con;
    message(Writer().u16(4).sstr("maps/a.map").sstr("maps/a.map").sstr("gfx/b.png").sstr("gfx/c.png"));
    transfer_get_server(2);
    std::vector<String> got;
    for (const auto& s : p->transfer) got.push_back(*s);
    // The repeated map is ignored and does not use up the limit, so gfx/b.png still fits as the
    // second entry; gfx/c.png would be the third and is dropped.
    EXPECT_EQ(got, (std::vector<String>{u"maps/a.map", u"gfx/b.png"}));
}

TEST_F(Transfer, MapPathsAreServedWithoutRegardToCaseResourcesExactly) {
    map_name = u"de_x";
    map_buffer_map = std::make_shared<Bank>(10);
    auto res = std::make_shared<Tres>();
    res->file = u"gfx/a.png";
    res->buffer = std::make_shared<Bank>(5);
    Tres::list.add(res);
    // The very same bank is returned, not a copy, and the map's path matches in any case.
    EXPECT_EQ(Ttrans::getBufferBankIfSendable(u"maps/DE_X.MAP"), map_buffer_map);
    EXPECT_EQ(Ttrans::getBufferBankIfSendable(u"gfx/a.png"), res->buffer);
    // A resource has to be spelled exactly, so a capital letter means that there is nothing to
    // send.
    EXPECT_EQ(Ttrans::getBufferBankIfSendable(u"gfx/A.png"), nullptr);
    // The path belongs to the current map, but no script is buffered for it, so the answer is
    // null.
    EXPECT_EQ(Ttrans::getBufferBankIfSendable(u"maps/de_x.lua"), nullptr);
}

TEST_F(Transfer, AWaitingTransferLetsLaterJoinersGoAhead) {
    map_name = u"x";
    map_buffer_map = std::make_shared<Bank>(100);
    auto waiting = player(6001), later = player(6002);
    // This player is still busy with web downloads, so its transfer must wait although it comes
    // first in the list.
    waiting->httptransfer = 1;
    // The add functions work on the player of the current connection, so it has to be switched
    // before each call.
    udp_con = waiting->con;
    Ttrans::addForCurrentConnection();
    udp_con = later->con;
    Ttrans::addForCurrentConnection();
    Ttrans::addFileToCurrentConnection(u"maps/x.map");
    Ttrans::addFileToCurrentConnection(u"maps/x.map");  // queued once
    // Three sends are exactly enough for the later player: one chunk, the end of the file and the
    // admission. A waiting transfer that used up any of them would show as a missing packet.
    Ttrans::availbw = 3;
    capture_stdout([] { Ttrans::send(); });
    auto got = sent(*later->con);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + 3), (Bytes{252, 50, 5}));
    EXPECT_EQ(Bytes(got[1].begin(), got[1].begin() + 3), (Bytes{252, 50, 7}));
    // Message 252, 2 admits the player; it carries 0 and then the player's id.
    EXPECT_EQ(Bytes(got[2].begin(), got[2].begin() + 4), (Bytes{252, 2, 0, static_cast<uint8_t>(later->id)}));
    EXPECT_TRUE(waiting->con->out.empty());
    EXPECT_EQ(Ttrans::hastransfer(later->id), 0);
    EXPECT_EQ(Ttrans::availbw, 0);

    // Its downloads done, the waiting one is admitted at the next step.
    waiting->httptransfer = 0;
    Ttrans::availbw = 3;
    Ttrans::send();
    ASSERT_EQ(waiting->con->out.size(), 1u);
    EXPECT_EQ(waiting->con->out[0]->d[1], 2);
    EXPECT_TRUE(Ttrans::list.empty());
}

// Transfers take turns chunk by chunk; one whose player acknowledges nothing
// (its queue full) is passed over, and given up once it could send nothing
// for a while: its player leaves, the others go on.
TEST_F(Transfer, TransfersTakeTurnsPastFullQueuesAndStalledOnesAreDropped) {
    map_name = u"x";
    // The map is large enough to need several chunks, so b and c still have data to send after all
    // the steps of this test.
    map_buffer_map = std::make_shared<Bank>(5000);
    ms = 100000;
    auto stalled = player(6011), b = player(6012), c = player(6013);
    for (const auto& p : {stalled, b, c}) {
        udp_con = p->con;
        Ttrans::addForCurrentConnection();
        Ttrans::addFileToCurrentConnection(u"maps/x.map");
    }
    // Twice the transfer speed, here 2 * 25 = 50 unacknowledged packets, fills the queue, so this
    // player cannot be sent any chunk.
    for (int i = 0; i < 2 * set_transfer_speed; ++i) stalled->con->Createpacket(1, 1)->wbyte(18);
    const size_t held = stalled->con->out.size();
    // Two sends for three transfers: the stalled one is passed over without using up a send, and b
    // and c get one chunk each.
    Ttrans::availbw = 2;
    capture_stdout([] { Ttrans::send(); });
    EXPECT_EQ(stalled->con->out.size(), held);
    EXPECT_EQ(b->con->out.size(), 1u);
    EXPECT_EQ(c->con->out.size(), 1u);

    const int id = stalled->id;
    for (int step = 0; step < 2; ++step) {
        // Each step lies just over half the stall time after the last, so the limit is crossed by
        // the second step and not by the first.
        ms += constants::kTransferStallMs / 2 + 1;
        Ttrans::availbw = 2;
        capture_stdout([] { Ttrans::send(); });
    }
    // Giving up removes the player as well as its transfer; dropping only the transfer would leave
    // someone who can never finish joining.
    EXPECT_FALSE(Tpl::get(id));
    EXPECT_EQ(Ttrans::hastransfer(id), 0);
    EXPECT_EQ(Ttrans::hastransfer(b->id), 1);
    EXPECT_EQ(Ttrans::hastransfer(c->id), 1);
    // One chunk from the first step and one from each of the two later steps make three, so
    // dropping the stalled player cost the others no turn.
    EXPECT_EQ(b->con->out.size(), 3u);
    EXPECT_EQ(c->con->out.size(), 3u);
}

// The offer follows the joiner's download setting: the map's own files
// always, resources and web downloads by kind; each file left out is named.
TEST_F(Transfer, TheOfferFollowsTheJoinersSetting) {
    map_name = u"m";
    // The three map files share one bank, since only whether they are buffered matters here. The
    // background and tile set stay unset.
    map_buffer_briefing = map_buffer_lua = map_buffer_map = std::make_shared<Bank>(4);
    for (const char16_t* path : {u"gfx/a.png", u"sfx/b.wav", u"gfx/c.png"}) {
        auto r = std::make_shared<Tres>();
        r->file = path;
        // The picture c.png gets no buffer, so it cannot be sent even to a client that accepts
        // images.
        if (String(path) != u"gfx/c.png") r->buffer = std::make_shared<Bank>(5);
        Tres::list.add(r);
    }
    e_server_files = {u"http://h/x.png>gfx/x.png"};
    // Setting 0 takes the map's own files only, 2 adds image resources and 3 adds sounds. The web
    // entry appears with 2 and 3 but not with 0. The order is checked too: text, script,
    // resources, map and finally web downloads.
    struct Case {
        int setting;
        std::vector<std::string> paths;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {"maps/m.txt", "maps/m.lua", "maps/m.map"}, {}},
        {2, {"maps/m.txt", "maps/m.lua", "gfx/a.png", "maps/m.map", "http://h/x.png>gfx/x.png"},
         {"Can't send resource file 'gfx/c.png' (unbuffered)",
          "Can't send resource file 'sfx/b.wav' (client accepts images only)"}},
        {3, {"maps/m.txt", "maps/m.lua", "sfx/b.wav", "maps/m.map", "http://h/x.png>gfx/x.png"},
         {"Can't send resource file 'gfx/a.png' (client accepts sounds only)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // A new player on a new port keeps the packets of one case out of the next one's queue.
        Tpl::freeall();
        auto p = player(static_cast<uint16_t>(6100 + c.setting));
        p->transfersetting = c.setting;
        udp_con = p->con;
        const std::string out = capture_stdout([] { transfer_server_sendfiles(1); });
        std::vector<std::string> paths;
        std::vector<int> groups;
        for (const Bytes& d : sent(*p->con)) {
            testkit::Reader r(d);
            ASSERT_EQ(r.u8(), 252);
            ASSERT_EQ(r.u8(), 50);
            ASSERT_EQ(r.u8(), 1);
            // The count announced by a group says how many strings follow, so reading exactly that
            // many also checks the header against the contents.
            groups.push_back(r.u16());
            for (int k = 0; k < groups.back(); ++k) paths.push_back(r.sstr());
        }
        EXPECT_EQ(paths, c.paths);
        // All paths fit into a single group, and a group with count 0 closes the offer.
        EXPECT_EQ(groups, (std::vector<int>{static_cast<int>(c.paths.size()), 0}));
        // The map has neither a background nor a buffered tile set.
        EXPECT_EQ(out.find("background"), std::string::npos);
        // A tile set that is not buffered is reported under each setting, whereas a map without a
        // background is simply silent about it.
        EXPECT_NE(out.find("NET: Can't send tileset file (unbuffered)"), std::string::npos);
        for (const auto& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line;
        // With setting 0 the resources are not considered at all, so not even a refusal is printed
        // for them.
        if (c.setting == 0) {
            EXPECT_EQ(out.find("resource"), std::string::npos);
        }
        EXPECT_NE(out.find("Starting transfer to " + std::string(p->name.begin(), p->name.end()) + " (files: " +
                           std::to_string(c.paths.size()) + ") ..."),
                  std::string::npos);
    }
    e_server_files.clear();
}

// Requests end with an end marker: nothing wanted admits at once; a second
// marker after sending started admits again and starts no second transfer.
// A step of another kind is named and ignored.
TEST_F(Transfer, EndMarkersAdmitOrStartSendingOnce) {
    map_name = u"m";
    map_buffer_map = std::make_shared<Bank>(4);
    auto p = player(6200);
    p->transferoffered = 5;
    udp_con = p->con;
    // The end marker comes without any request before it, so nothing needs to be sent and the
    // player is admitted directly.
    message(Writer().u16(0));
    EXPECT_NE(capture_stdout([] { transfer_get_server(2); }).find(" needs or accepts no files."), std::string::npos);
    ASSERT_EQ(p->con->out.size(), 1u);
    EXPECT_EQ(Bytes(p->con->out[0]->d.begin(), p->con->out[0]->d.begin() + 3), (Bytes{252, 2, 0}));
    EXPECT_EQ(p->transferdone, 1);

    auto q = player(6201);
    q->transferoffered = 5;
    udp_con = q->con;
    message(Writer().u16(1).sstr("maps/m.map"));
    // The request on its own starts nothing; the transfer begins when the end marker follows.
    transfer_get_server(2);
    message(Writer().u16(0));
    EXPECT_NE(capture_stdout([] { transfer_get_server(2); }).find(" needs 1 file. Starting to send file..."),
              std::string::npos);
    EXPECT_EQ(Ttrans::hastransfer(q->id), 1);
    message(Writer().u16(0));
    EXPECT_NE(capture_stdout([] { transfer_get_server(2); }).find(" needs or accepts no files."), std::string::npos);
    // The repeated marker finds no new requests and takes the "no files" path, but the transfer
    // that is running keeps its place and its one file.
    EXPECT_EQ(Ttrans::list.size(), 1u);
    EXPECT_EQ(Ttrans::list.first()->files.size(), 1u);

    // Step 4 is not one that a client sends; the report names the sender and the message numbers
    // so that the source can be found.
    message(Writer().u16(0));
    EXPECT_NE(capture_stdout([] { transfer_get_server(4); })
                  .find("NET: Received invalid transfer data (127.0.0.1:6201, 252:50:4)"),
              std::string::npos);
}

TEST_F(Transfer, ScriptFileGroupsAnnounceTheEntriesTheyHold) {
    auto c = Tudp_con::get(kServerIp, 6003, 1);
    std::vector<ScriptFileOffer> offers(12);
    for (size_t i = 0; i < offers.size(); ++i) {
        offers[i].path = u"sfx/s" + str(static_cast<int64_t>(i)) + u".wav";
        offers[i].words = std::vector<int32_t>(8, static_cast<int32_t>(i));
    }
    // An entry marked as not to be sent must not be counted. Eleven of twelve remain, so the first
    // group holds s1 to s10 and the second only s11; a count that included the skipped entry would
    // make the client read past the packet's end.
    offers[0].send = false;
    transfer_write_script_groups(*c, offers);
    auto got = sent(*c);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + 5), (Bytes{252, 50, 3, 10, 0}));
    EXPECT_EQ(Bytes(got[1].begin(), got[1].begin() + 5), (Bytes{252, 50, 3, 1, 0}));
    // The size is 5 header bytes, 1 byte for the length of the path, the path itself and 8 words
    // of 4 bytes = 32.
    EXPECT_EQ(got[1].size(), 5u + 1 + std::string("sfx/s11.wav").size() + 32);  // the last entry alone
}

// ------------------------------------------------------------ sprays

Bytes spray_body(const Bank& packed) {
    // The packed size goes in front as two bytes, then the data follows.
    return Writer().u16(static_cast<uint16_t>(packed.size())).raw(packed.bytes());
}

TEST_F(Transfer, OnlyWholeSpraysAreQueuedAndRelayed) {
    auto a = player(6004), b = player(6005);
    // A whole spray unpacks to 1024 bytes. The bad ones are a valid package of 1023 bytes and one
    // of the right size with damaged data, so neither the size nor the unpacking alone would be
    // enough as a check.
    Bank damaged = CompressBank(Bank(1024));
    damaged.bytes()[damaged.size() - 2] ^= 0x5A;
    for (const Bank& bad : {CompressBank(Bank(1023)), damaged}) {
        message(spray_body(bad));
        Ttrans_spray::receive(a->id);
        EXPECT_TRUE(a->spraybank);  // kept with the sender
        EXPECT_TRUE(Ttrans_spray::list.empty());
    }
    // Queued for the snapshot of a later joiner: still never sent.
    Ttrans_spray::add(b->id, a->id);
    Ttrans_spray::send();
    EXPECT_TRUE(b->con->out.empty());

    message(spray_body(CompressBank(Bank(1024))));
    Ttrans_spray::receive(a->id);
    // The same spray arrives twice before anything is sent; the queue keeps one entry for each
    // pair of receiver and owner.
    message(spray_body(CompressBank(Bank(1024))));
    Ttrans_spray::receive(a->id);
    ASSERT_EQ(Ttrans_spray::list.size(), 1u);  // the pair once
    Ttrans_spray::send();
    ASSERT_EQ(b->con->out.size(), 1u);
    // The relayed message names the sender's id after the message number, so the receiver knows
    // whose spray it is.
    EXPECT_EQ(Bytes(b->con->out[0]->d.begin(), b->con->out[0]->d.begin() + 3),
              (Bytes{28, static_cast<uint8_t>(a->id), 2}));
}

// ------------------------------------------------------------ HTTP

class HttpDownload : public Transfer {
protected:
    void SetUp() override {
        Transfer::SetUp();
        set_silent = 0;  // the tests read what the jobs print; other suites leave it set
        // The base fixture has just set the port to 80, so the test server's port has to be set
        // after it.
        Thttp::port = web.port();
        joined_server();
        men_w_l_join = std::make_shared<Tgui_joinmen>();
        // The join id is sent back to the game server when the downloads are over, which is why
        // the tests expect 7 as the last byte.
        men_w_l_join->joinid = 7;
    }
    void TearDown() override {
        // The common reset does not touch the deadline, so a test that shortens it would otherwise
        // affect the later ones.
        Thttp::deadline_ms = constants::kHttpJobDeadlineMs;
        Transfer::TearDown();
    }
    // Steps as frames do, a millisecond apart, until `done` or 10 s passed;
    // `each` sees every step. The console output.
    static std::string step_until(int32_t limit, const std::function<bool()>& done,
                                  const std::function<void()>& each = [] {}) {
        return capture_stdout([&] {
            // The time limit only keeps a stuck job from hanging the suite. When it is reached the
            // function returns normally, and the checks that follow fail.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < end) {
                Thttp::get(limit);
                each();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // Steps until the jobs are done.
    static std::string run(int32_t limit) {
        return step_until(limit, [] { return Thttp::list.empty(); });
    }
    testkit::HttpServer web;
    testkit::ScratchFolder dir{"http_dl"};
};

TEST_F(HttpDownload, BodyIsReadInBlocksAndTheServerToldAtTheEnd) {
    // The server knows the file only under its encoded name, so the download succeeds only if the
    // space is sent as %20.
    web.body("/a%20b.png", std::string(10000, 'x'));
    Thttp::addjob(u"http://127.0.0.1/a b.png", u"gfx/dl/a b.png");
    Thttp::addjob(u"http://127.0.0.1/a b.png", u"gfx/dl/a b.png");  // waits once
    EXPECT_EQ(Thttp::list.size(), 1u);
    // Waiting for state 1 stops the steps once the request has gone out, before any of the body is
    // taken.
    std::string out = step_until(16777216, [] { return Thttp::state == 1; });
    ASSERT_FALSE(web.requests().empty());
    EXPECT_EQ(web.requests()[0].substr(0, web.requests()[0].find("\r\n")), "GET /a%20b.png HTTP/1.1");
    EXPECT_NE(web.requests()[0].find("Host: 127.0.0.1\r\nUser-Agent: Zentrik\r\nAccept: */*"), std::string::npos);
    // Each step takes one block of 4096 bytes at most.
    std::vector<int32_t> reads;
    out += step_until(
        16777216, [] { return Thttp::read == 10000; },
        [&] {
            // A value is recorded only when it changes, because many steps may pass without new
            // data. For 10000 bytes this gives 4096, 8192 and 10000.
            if (reads.empty() || reads.back() != Thttp::read) reads.push_back(Thttp::read);
        });
    EXPECT_EQ(reads, (std::vector<int32_t>{4096, 8192, 10000}));
    // The whole body is in memory, but the server is told only after the file has been written,
    // which takes the one further step below.
    EXPECT_TRUE(udp_con->out.empty());
    out += capture_stdout([] { Thttp::get(16777216); });
    EXPECT_NE(out.find("File loaded (10000 b)"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "gfx/dl/a b.png"), 10000u);
    ASSERT_EQ(udp_con->out.size(), 1u);
    EXPECT_EQ(udp_con->out[0]->d, (Bytes{252, 51, 7}));
}

// A file fetched from a web host is the owner's only, as one received over
// the game's own port is, even under a zero umask and over a partial file
// left by an earlier run: a script among the downloads must not be left for
// other users of the host to rewrite.
TEST_F(HttpDownload, AFetchedFileIsTheOwnersOnlyWhateverTheUmask) {
    web.body("/s.lua", "print('x')");
    dir.put("gfx/dl/s.lua.part", "left over");
    // The leftover is given wide permissions explicitly, since the mode it was created with
    // depends on the umask of the process.
    ASSERT_EQ(::chmod((dir.path() / "gfx/dl/s.lua.part").c_str(), 0666), 0);
    Thttp::addjob(u"127.0.0.1/s.lua", u"gfx/dl/s.lua");
    Thttp::addjob(u"127.0.0.1/s.lua", u"gfx/fresh/s.lua");
    // The umask belongs to the whole process, so it is put back before any check can end the test.
    const mode_t old_umask = ::umask(0);
    const std::string out = run(16777216);
    ::umask(old_umask);
    auto mode_of = [&](const char* rel) {
        struct stat st;
        // If the file cannot be examined the result is 01000, which equals none of the expected
        // modes, so a missing file fails the check.
        return ::stat((dir.path() / rel).c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000u;
    };
    EXPECT_EQ(mode_of("gfx/dl/s.lua"), 0600u) << out;
    EXPECT_EQ(mode_of("gfx/fresh/s.lua"), 0600u) << out;
    // The folder created for the download is private as well: 0700 lets only the owner enter or
    // list it.
    EXPECT_EQ(mode_of("gfx/fresh"), 0700u) << out;
}

TEST_F(HttpDownload, RefusalsEndTheJobWithoutWritingAnything) {
    web.body("/big.png", std::string(101, 'x'));
    web.body("/ok.png", "ok");
    // The address redirects to itself, so only a limit on the number of redirects can end the job.
    web.redirect("/loop.png", "127.0.0.1/loop.png");
    web.hang("/slow.png");
    // The silent server is given up after 300 ms instead of the usual 10 seconds, which keeps the
    // test short.
    Thttp::timeout_ms = 300;
    struct Case {
        const char* source;
        const char* dest;
        const char* line;
    } cases[] = {
        {"127.0.0.1/big.png", "dl/big.png", "File is too large and will not be downloaded"},
        {"127.0.0.1/ok.png", "/tmp/zk_abs.png", "failed (absolute paths are not allowed)"},
        {"127.0.0.1/ok.png", "sys/x.png", "failed (tried to access 'sys' folder)"},
        {"127.0.0.1/ok.png", "gfx/../x.png", "failed (path contains dots which is not allowed)"},
        {"127.0.0.1/none.png", "dl/none.png", "File not found (404)"},
        {"127.0.0.1/loop.png", "dl/loop.png", "Too many redirects"},
        {"127.0.0.1/slow.png", "dl/slow.png", "Unexpected reply ()"},
    };
    for (const auto& c : cases) {
        Thttp::addjob(from_utf8(c.source), from_utf8(c.dest));
        // The size limit is 100 bytes, so the body of 101 is one byte too large.
        const std::string out = run(100);
        EXPECT_NE(out.find(c.line), std::string::npos) << c.source << ": " << out;
        EXPECT_TRUE(Thttp::list.empty()) << c.source;
    }
    // Not even the destination folder may appear: a refused or failed job must end before anything
    // is created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dl"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/zk_abs.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sys/x.png"));
}

TEST_F(HttpDownload, AHostIsReachedOnTheWebPortOnly) {
    // The port a host names is never connected to: the host does not
    // resolve, and the job ends as a connection that never stood.
    testkit::HttpServer other;
    other.body("/a.png", "picture");
    web.body("/a.png", "picture");
    Thttp::addjob(from_utf8("127.0.0.1:" + std::to_string(other.port()) + "/a.png"), u"gfx/dl/a.png");
    const std::string out = run(16777216);
    EXPECT_NE(out.find("HTTP Timeout"), std::string::npos) << out;
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(web.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gfx/dl/a.png"));
    // A failed job still counts as done. The server gets the usual message, since it would
    // otherwise wait for this client without end.
    ASSERT_EQ(udp_con->out.size(), 1u);
    EXPECT_EQ(udp_con->out[0]->d, (Bytes{252, 51, 7}));
}

TEST_F(HttpDownload, AWebHostThatDripsIsLeftAtTheDeadlineWithoutHoldingAStep) {
    // One header byte every 50 ms: never silent long enough for the wait for
    // the next byte to end it, so only the job's deadline does.
    web.drip("/drip.png", 50);
    web.body("/next.png", "next");
    // A byte every 50 ms is well within the 1000 ms of permitted silence, so the deadline of 1500
    // ms is what has to end the job.
    Thttp::timeout_ms = 1000;
    Thttp::deadline_ms = 1500;
    Thttp::addjob(u"127.0.0.1/drip.png", u"gfx/dl/drip.png");
    Thttp::addjob(u"127.0.0.1/next.png", u"gfx/dl/next.png");
    const auto begun = std::chrono::steady_clock::now();
    auto last = begun;
    std::chrono::steady_clock::duration longest{};
    int steps = 0;
    // The steps stop as soon as the first job has left the list, while the second is still
    // waiting.
    const std::string out = step_until(
        16777216, [] { return Thttp::list.size() < 2; },
        [&] {
            const auto now = std::chrono::steady_clock::now();
            // Measures the longest gap between two steps, including the pause of a millisecond. A
            // step that blocked on the network would show up here.
            longest = std::max(longest, now - last);
            last = now;
            ++steps;
        });
    const auto took = std::chrono::steady_clock::now() - begun;
    EXPECT_NE(out.find("HTTP Timeout"), std::string::npos) << out;
    // The lower bound shows that the job was not cut off before its deadline; the wide upper bound
    // leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(8));
    // The frames went on all the while: no step waited for the web host.
    EXPECT_GT(steps, 10);
    EXPECT_LT(longest, std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gfx/dl/drip.png"));
    // The next job has a deadline of its own and is fetched.
    EXPECT_NE(run(16777216).find("File loaded (4 b)"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "gfx/dl/next.png"), 4u);
}

}  // namespace
}  // namespace zk
