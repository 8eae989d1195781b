// Voice clips between joined test clients through the real server: what the
// listeners receive, piece by piece, under the voice-chat rules.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <thread>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// A zlib stream of exactly `n` bytes (one stored block).
Bytes stored_clip(int n, uint8_t seed) {
    const int raw = n - 11;
    Bytes data(static_cast<size_t>(raw));
    for (int i = 0; i < raw; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 3);
    Bytes s{0x78, 0x01, 0x01, static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8),
            static_cast<uint8_t>(~raw), static_cast<uint8_t>(~raw >> 8)};
    s.resize(s.size() + data.size());
    std::copy(data.begin(), data.end(), s.end() - static_cast<std::ptrdiff_t>(data.size()));
    const uLong a = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(raw));
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<uint8_t>(a >> (8 * k)));
    return s;
}

// A piece from a client: the id byte must name a player, but the server
// takes the talker from the sender.
Bytes piece(uint8_t kind, const Bytes& clip, size_t from, size_t n) {
    Bytes b{225, 32, kind, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    b.insert(b.end(), clip.begin() + static_cast<std::ptrdiff_t>(from),
             clip.begin() + static_cast<std::ptrdiff_t>(from + n));
    return b;
}

class Voice : public ::testing::Test {
protected:
    void start(const std::string& cfg) {
        dir.write("sys/server.cfg", "sv_maxplayers 12\r\n" + cfg);
        dir.write("sys/lua/autorun/voice.lua",
                  "n = 0\nfunction v(id)\n  n = n + 1\n  print('voice hook ' .. id .. ' ' .. n)\n"
                  "  if n >= 4 then return 1 end\n  return 0\nend\naddhook('voice', 'v')\n");
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    int join(JoinClient& c, const std::string& name) {
        JoinFields f;
        f.name = name;
        auto j = c.join(dir.file("maps/zk_outpost.map"), f);
        c.ready();
        return j.code == 0 ? j.id : 0;
    }
    // A whole clip from a client, optionally waiting before the data.
    void talk(JoinClient& c, const Bytes& clip, uint8_t mode = 1, int pause_ms = 0) {
        c.send({225, 32, 0, mode, 1});
        if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        size_t at = 0;
        for (; clip.size() - at > 1024; at += 1024) c.send(piece(1, clip, at, 1024));
        c.send(piece(2, clip, at, clip.size() - at));
    }
    // Every voice piece among the bodies until the line is quiet. Other
    // messages may share a datagram, so a piece is found where a whole one
    // fits; pieces of one datagram follow each other.
    static std::vector<Bytes> voice_of(JoinClient& c, int quiet_ms = 600) {
        std::vector<Bytes> out;
        for (const auto& body : c.drain(quiet_ms)) {
            auto length = [&](size_t i) -> size_t {
                if (i + 3 > body.size() || body[i] != 225 || body[i + 1] < 1 || body[i + 1] > 32) return 0;
                if (body[i + 2] == 0) return i + 5 <= body.size() ? 5 : 0;
                if (body[i + 2] > 2 || i + 5 > body.size()) return 0;
                const size_t n = 5 + size_t(body[i + 3] | (body[i + 4] << 8));
                return i + n <= body.size() ? n : 0;
            };
            size_t i = 0;
            while (i < body.size() && length(i) == 0) ++i;
            for (size_t n; i < body.size() && (n = length(i)) > 0; i += n)
                out.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(i),
                                 body.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        return out;
    }
    static Bytes expect_piece(uint8_t talker, uint8_t kind, const Bytes& clip, size_t from, size_t n) {
        Bytes b{225, talker, kind, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        b.insert(b.end(), clip.begin() + static_cast<std::ptrdiff_t>(from),
                 clip.begin() + static_cast<std::ptrdiff_t>(std::min(clip.size(), from + n)));
        b.resize(5 + n, 0);
        return b;
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
};

TEST_F(Voice, ClipsReachTheOtherPlayersPieceByPiece) {
    start("sv_voicechat 1\r\n");
    JoinClient a(port), b(port), c(port);
    const int ida = join(a, "Anna");
    ASSERT_EQ(ida, 1);
    ASSERT_EQ(join(b, "Ben"), 2);
    ASSERT_EQ(join(c, "Cleo"), 3);
    a.drain(300);
    b.drain(300);
    c.drain(300);

    const Bytes clip = stored_clip(1500, 5);
    talk(a, clip);
    const std::vector<Bytes> want{{225, 1, 0, 1, 1}, expect_piece(1, 1, clip, 0, 1024),
                                  expect_piece(1, 2, clip, 1024, 476)};
    EXPECT_EQ(voice_of(b), want);
    EXPECT_EQ(voice_of(c), want);
    EXPECT_TRUE(voice_of(a, 100).empty());
    EXPECT_TRUE(server.wait_for("voice hook 1 1"));


    // A short rest goes as a last piece of 100 bytes.
    const Bytes shorter = stored_clip(1050, 9);
    talk(a, shorter);
    auto got = voice_of(b);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], expect_piece(1, 2, shorter, 1024, 100));
    EXPECT_EQ(voice_of(c, 100), got);

    // Too small, or too late: nothing.
    talk(a, stored_clip(999, 1));
    EXPECT_TRUE(voice_of(b).empty());
    talk(a, stored_clip(1500, 2), 1, 2100);
    EXPECT_TRUE(voice_of(b).empty());
    EXPECT_TRUE(voice_of(c, 100).empty());

    // Ben mutes Anna: he gets the start piece with mode 4 only; Cleo all.
    b.send({225, 1, 3, 1});
    b.drain(300);  // the server reads it before Anna talks
    talk(a, clip);
    EXPECT_EQ(voice_of(b), (std::vector<Bytes>{{225, 1, 0, 4, 1}}));
    EXPECT_EQ(voice_of(c).size(), 3u);

    // The hook vetoes from its fourth call on.
    talk(a, clip);
    EXPECT_TRUE(server.wait_for("voice hook 1 4"));
    EXPECT_TRUE(voice_of(c).empty());
}

TEST_F(Voice, ASpectatorIsRefusedUnderTeamOnlyAndCountedUnderFifteen) {
    start("sv_voicechat 2\r\ndebug 1\r\n");
    JoinClient a(port), b(port);
    ASSERT_EQ(join(a, "Anna"), 1);
    ASSERT_EQ(join(b, "Ben"), 2);
    b.drain(300);
    for (int i = 0; i < 15; ++i) a.send({225, 32, 0, 2, 1});
    a.drain(500);
    server.drain();
    const std::string warning = "FLOOD WARNING (INT): 127.0.0.1 (1) seems To flood msg ID 225.";
    for (const auto& l : server.lines()) EXPECT_EQ(l.find(warning), std::string::npos);
    EXPECT_NE(std::find(server.lines().begin(), server.lines().end(), "Anna is talking"), server.lines().end());
    a.send({225, 32, 0, 2, 1});
    EXPECT_TRUE(server.wait_for(warning));
    EXPECT_TRUE(voice_of(b, 300).empty());
}

}  // namespace
