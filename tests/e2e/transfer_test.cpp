// Files for joining clients through the real binary: a joiner without the
// map is offered the game's files, asks for some, receives them in paced
// chunks and is admitted; refused and oversized requests; spray logos
// relayed between joined players.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/bank.h"
#include "core/bank_compress.h"
#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::Reader;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

using Clock = std::chrono::steady_clock;

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

Bytes file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Server {
    WorkFolder dir{true};
    ServerProcess p;
    uint16_t port = 0;

    explicit Server(const std::string& cfg) {
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\n" + cfg);
    }
    void start() {
        port = p.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
};

// Challenge, join request and a map check without the map: the answer's
// code and the player id.
std::pair<int, int> ask_for_files(JoinClient& c, const std::string& name, uint8_t download) {
    const std::string nonce = c.challenge();
    JoinFields f;
    f.name = name;
    auto answer = c.request(f);
    if (!answer || answer->u8() != 0) return {-1, 0};
    const int id = answer->u8();
    auto mc = c.mapcheck("", zk::testkit::nonce_answer(nonce), download);
    return {mc ? mc->u8() : -1, id};
}

// The join answer that admits the player: its id.
int admitted(JoinClient& c, int ms = 5000) {
    auto r = c.await({252, 2, 0}, ms);
    return r ? r->u8() : -1;
}

TEST(TransferOnTheWire, TheMapTravelsInPacedChunksAndTheJoinerIsAdmitted) {
    Server s("sv_maptransfer 1\r\ntransfer_speed 25\r\n");
    // A picture that does not compress: 60,000 bytes are 64 chunks.
    s.dir.write("gfx/big.png", random_bytes(60000, 1));
    s.dir.write("sys/servertransfer.lst", "gfx/big.png\r\n");
    s.start();
    JoinClient c(s.port);
    auto [code, id] = ask_for_files(c, "Fetcher", 1);
    ASSERT_EQ(code, 13);
    auto offer = c.read_offer();
    ASSERT_TRUE(offer);
    ASSERT_FALSE(offer->group_counts.empty());
    EXPECT_EQ(offer->group_counts.back(), 0);
    EXPECT_NE(std::find(offer->paths.begin(), offer->paths.end(), "maps/zk_outpost.map"), offer->paths.end());
    EXPECT_NE(std::find(offer->paths.begin(), offer->paths.end(), "gfx/big.png"), offer->paths.end());
    EXPECT_TRUE(s.p.wait_for("Starting transfer to Fetcher (files: " + std::to_string(offer->paths.size()) + ") ..."));

    c.request_files({"maps/zk_outpost.map", "gfx/big.png"});
    EXPECT_TRUE(s.p.wait_for("Fetcher needs 2 files. Starting to send files..."));
    auto map = c.receive_file();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->path, "maps/zk_outpost.map");
    const Bytes on_disk = file_bytes(s.dir.file("maps/zk_outpost.map"));
    ASSERT_TRUE(map->inflated);
    EXPECT_EQ(map->plain, on_disk);
    EXPECT_EQ(map->total, static_cast<int32_t>(map->packed.size()));
    EXPECT_TRUE(s.p.wait_for("Sending 'maps/zk_outpost.map' (" + std::to_string(map->packed.size()) + " b) to Fetcher..."));
    for (auto [sub, n] : map->chunks) EXPECT_LE(n, 950);
    EXPECT_EQ(map->chunks.front().first, 5);
    EXPECT_EQ(map->chunks.back().first, 7);

    auto big = c.receive_file(15000);
    ASSERT_TRUE(big);
    ASSERT_TRUE(big->inflated);
    EXPECT_EQ(big->plain, file_bytes(s.dir.file("gfx/big.png")));
    ASSERT_EQ(big->chunks.size(), 64u);  // 60,004 bytes: 5, 62 x 6, 7 with 154
    EXPECT_EQ(big->chunks.back(), std::make_pair(7, 60004 - 63 * 950));
    // No second carries more than 25 chunks: every run of 26 chunks spans
    // more than most of a second.
    std::vector<Clock::time_point> all = map->arrivals;
    all.insert(all.end(), big->arrivals.begin(), big->arrivals.end());
    for (size_t i = 0; i + 25 < all.size(); ++i)
        EXPECT_GT(all[i + 25] - all[i], std::chrono::milliseconds(800)) << "chunk " << i;

    EXPECT_EQ(admitted(c), id);
    auto ml = c.maploaded("zk_outpost", zk::testkit::map_checksum(s.dir.file("maps/zk_outpost.map")));
    ASSERT_TRUE(ml);
    EXPECT_EQ(ml->u8(), 0);
}

// What the map's entities and the server information name is registered
// during the start and stays so: the operator sees it, a joiner is offered it.
TEST(TransferOnTheWire, TheMapsAndTheBannersPicturesAndSoundsAreOfferedFromTheStart) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_maptransfer 1\r\nsv_rcon pw\r\n");
    dir.copy_fixture_map("fx_entities");  // names gfx/sprites/a.png, gfx/img.png and sfx/a.wav
    for (const char* f : {"gfx/sprites/a.png", "gfx/img.png", "sfx/a.wav", "gfx/banner.png"})
        dir.write(f, random_bytes(200, 5));
    dir.write("sys/serverinfo.txt", "Welcome to \xAEgfx/banner.png\n");
    ServerProcess p;
    const uint16_t port = p.host(dir.path(), "fx_entities");
    ASSERT_NE(port, 0);

    JoinClient c(port);
    auto [code, id] = ask_for_files(c, "Fetcher", 1);
    ASSERT_EQ(code, 13);
    auto offer = c.read_offer();
    ASSERT_TRUE(offer);
    for (const char* f : {"gfx/sprites/a.png", "gfx/img.png", "sfx/a.wav", "gfx/banner.png"})
        EXPECT_EQ(std::count(offer->paths.begin(), offer->paths.end(), f), 1) << f;

    c.rcon("pw", "resources");
    ASSERT_TRUE(p.wait_for("ext. res. total size: "));
    const auto& lines = p.lines();
    for (const char* entry : {"* image (0): gfx/banner.png (", ": gfx/sprites/a.png (", ": gfx/img.png (",
                              "* sound (0): sfx/a.wav ("})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(entry) != std::string::npos; }))
            << entry;
}

TEST(TransferOnTheWire, RequestsAreHeldToWhatMayBeSent) {
    Server s("sv_maptransfer 1\r\n");
    // Compressed banks of exactly 51,200 and 51,199 bytes (stored plain).
    s.dir.write("gfx/at_limit.png", random_bytes(51196, 2));
    s.dir.write("gfx/below.png", random_bytes(51195, 3));
    s.dir.write("sys/servertransfer.lst", "gfx/at_limit.png\r\ngfx/below.png\r\n");
    s.start();

    // Nothing wanted: admitted at once.
    JoinClient a(s.port);
    ASSERT_EQ(ask_for_files(a, "Empty", 4).first, 13);
    auto offer = a.read_offer();
    ASSERT_TRUE(offer);
    EXPECT_TRUE(s.p.wait_for("'gfx/at_limit.png' (exceeds client size limits)"));
    EXPECT_EQ(std::count(offer->paths.begin(), offer->paths.end(), "gfx/at_limit.png"), 0);
    EXPECT_EQ(std::count(offer->paths.begin(), offer->paths.end(), "gfx/below.png"), 1);
    a.request_files({});
    EXPECT_TRUE(s.p.wait_for("Empty needs or accepts no files."));
    EXPECT_GT(admitted(a), 0);

    // A configuration file is never sent; the map spelled in capitals is.
    JoinClient b(s.port);
    ASSERT_EQ(ask_for_files(b, "Greedy", 1).first, 13);
    ASSERT_TRUE(b.read_offer());
    b.request_files({"sys/server.cfg", "maps/ZK_OUTPOST.MAP"});
    EXPECT_TRUE(s.p.wait_for("NET: Transmission of 'sys/server.cfg' not allowed"));
    auto map = b.receive_file();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->path, "maps/ZK_OUTPOST.MAP");
    ASSERT_TRUE(map->inflated);
    EXPECT_EQ(map->plain, file_bytes(s.dir.file("maps/zk_outpost.map")));
    EXPECT_GT(admitted(b), 0);
}

// [28][2][u16 n][bank]: a spray whose data expands to `plain` bytes.
Bytes spray_upload(size_t plain) {
    const zk::Bank packed = zk::CompressBank(zk::Bank(plain));
    Writer w;
    w.u8(28).u8(2).u16(static_cast<uint16_t>(packed.size())).raw(packed.bytes());
    return w;
}

int enter(JoinClient& c, const Server& s, const std::string& name) {
    JoinFields f;
    f.name = name;
    auto j = c.join(s.dir.file("maps/zk_outpost.map"), f);
    EXPECT_EQ(j.code, 0);
    return j.id;
}

TEST(TransferOnTheWire, SpraysReachTheOthersOnlyWhenWhole) {
    Server s("");
    s.start();
    JoinClient a(s.port), b(s.port);
    const int ida = enter(a, s, "Alpha");
    EXPECT_TRUE(a.await({28, 0, 1}, 3000));
    const int idb = enter(b, s, "Bravo");
    EXPECT_TRUE(b.await({28, 0, 1}, 3000));
    a.drain(100);

    // Bravo's spray expands to 1023 bytes: nobody gets it.
    b.send(spray_upload(1023));
    const auto t0 = Clock::now();
    const Bytes good = spray_upload(1024);
    a.send(good);
    auto got = b.await({28, static_cast<uint8_t>(ida), 2}, 2000);
    ASSERT_TRUE(got);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(800));
    EXPECT_EQ(got->bank(), Bytes(good.begin() + 4, good.end()));
    EXPECT_FALSE(a.await({28, static_cast<uint8_t>(idb), 2}, 600));

    // A later joiner gets Alpha's spray, not Bravo's.
    JoinClient c(s.port);
    enter(c, s, "Charlie");
    bool alpha = false, bravo = false;
    // Long enough for a loaded machine to send it; Bravo's must not come in that time either.
    for (const auto& body : c.drain(2000)) {
        alpha = alpha || (body.size() > 2 && body[0] == 28 && body[1] == ida && body[2] == 2);
        bravo = bravo || (body.size() > 2 && body[0] == 28 && body[1] == idb && body[2] == 2);
    }
    for (const auto& body : c.skipped()) bravo = bravo || (body.size() > 2 && body[0] == 28 && body[1] == idb);
    EXPECT_TRUE(alpha);
    EXPECT_FALSE(bravo);
}

TEST(TransferOnTheWire, NoSprayRelayWhenSwitchedOff) {
    Server s("sv_spraytransfer 0\r\n");
    s.start();
    JoinClient a(s.port), b(s.port);
    enter(a, s, "Alpha");
    const int idb = enter(b, s, "Bravo");
    b.send(spray_upload(1024));
    bool asked = false, relayed = false;
    for (const auto& body : a.drain(800)) {
        asked = asked || (body.size() > 2 && body[0] == 28 && body[1] == 0 && body[2] == 1);
        relayed = relayed || (body.size() > 2 && body[0] == 28 && body[1] == idb);
    }
    EXPECT_FALSE(asked);
    EXPECT_FALSE(relayed);
}

}  // namespace
