// A game client for end-to-end tests that speaks the datagram format itself:
// its own reliable ids, acknowledgements, resends, in-order delivery and
// duplicate drop, its own add cipher and join-nonce answer. It joins a
// running server in one call and parses the game state it receives, runs
// single join steps, sends any message and awaits any message.
#pragma once

#include <chrono>
#include <cstdint>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/udp/test_peer.h"

namespace zk::testkit {

using Bytes = std::vector<uint8_t>;

// Reads the little-endian fields of one datagram body; past the end numbers
// read 0 and texts "".
class Reader {
public:
    Reader() = default;
    explicit Reader(Bytes b, size_t pos = 0) : b_(std::move(b)), pos_(pos) {}
    uint8_t u8();
    uint16_t u16();
    int32_t i32();
    int64_t i64();
    float f32();
    std::string sstr();  // u8 count, bytes
    std::string lstr();  // u16 count, bytes
    std::u16string wide();  // u16 count, 16-bit units
    Bytes bank();        // u16 count, bytes
    size_t left() const { return pos_ < b_.size() ? b_.size() - pos_ : 0; }
    size_t pos() const { return pos_; }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
    size_t pos_ = 0;
};

// Writes a message.
class Writer {
public:
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& i32(int32_t v);
    Writer& i64(int64_t v);
    Writer& sstr(const std::string& s);
    Writer& lstr(const std::string& s);
    Writer& raw(const Bytes& b);
    const Bytes& bytes() const { return b_; }
    operator const Bytes&() const { return b_; }

private:
    Bytes b_;
};

// The add cipher as the wire uses it (mode 0 hides, 1 reveals), on bytes.
std::string add_cipher(const std::string& text, const std::string& key, int mode);
// The keys client and server share (the values of core/constants.h).
std::string join_key(std::u16string_view key);
// The map checksum a client proves its map with.
std::string map_checksum(const std::string& map_file);
// The answer to a join nonce.
std::string nonce_answer(const std::string& nonce);

// The fields of a join request; every one can be set.
struct JoinFields {
    std::string name = "Tester";
    std::string password;          // plain; hidden by the client
    std::optional<std::string> raw_password;  // sent as it is when set
    std::string version = "1.0.1.8";
    uint16_t version_number = 1018;
    int32_t korbid = 0;
    std::string korbname;
    uint8_t steamos = 0;
    std::string steamname;
    int64_t steamid = 0;
    std::string spray = "spray.bmp";
    std::string proof1, proof2;
    // When proof1 is empty, the request carries the challenge's answer there
    // (as the game's client sends it); off, the request proves nothing.
    bool echo_challenge = true;
    std::string platform = std::string("\xFA") + "1";
    // The optional groups; each is written when set.
    std::optional<uint8_t> joinmode = 0;
    std::optional<std::pair<int32_t, int32_t>> screen = std::make_pair(800, 600);
    std::optional<std::pair<std::string, std::string>> language = std::make_pair("English", "en");
    std::optional<std::array<uint8_t, 3>> flags = std::array<uint8_t, 3>{1, 0, 1};
    Bytes encode() const;
};

struct PlayerRecord {
    int id = 0;
    std::string name, spray;
    int32_t korbid = 0;
    int steamos = 0;
    std::string steamname;
    int64_t steamid = 0;
    std::string korbname;
    int team = 0, specstate = 0, look = 0;
    int score = 0, deaths = 0, assists = 0, mvp = 0, rank = 0;
    int x = 0, y = 0, rot = 0, health = 0, armor = 0, special = 0, wtyp = 0, wmode = 0, votekick = 0, votemap = 0;
};

struct Snapshot {
    // Settings block fields by name (numbers) and texts.
    std::map<std::string, int64_t> num;
    std::map<std::string, std::string> text;
    std::vector<int> bind_keys;
    // The physics block after the physics byte, as it came.
    Bytes physics_block;
    // Chunk counts of every section in arrival order, the closing 0 included.
    std::map<int, std::vector<int>> chunks;
    std::vector<int> section_order;
    std::vector<PlayerRecord> players;
    std::vector<Bytes> records[14];  // raw records of the sections without parser
    // Sections whose records have no reader here: each chunk's bytes after its count.
    std::map<int, Bytes> raw;
    std::vector<std::string> paths;   // section 10
    int cycle_total = -1;
    std::vector<std::pair<int, std::string>> cycle;  // section 12
    Bytes weapon_data;
    std::string mods;
    bool closed = false;
};

// The file offer of a join: the list groups as they came ([252][50][1]),
// the script file groups ([252][50][3]) and every path in order.
struct FileOffer {
    std::vector<int> group_counts;  // announced counts, the closing 0 included
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::vector<int32_t>>> scripts;
};

// One file received in chunks ([252][50][5|6|7]).
struct ReceivedFile {
    std::string path;
    int32_t total = -1;                            // announced by the first chunk
    std::vector<std::pair<int, int32_t>> chunks;  // sub-type and length
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    Bytes packed;  // the bytes as sent
    Bytes plain;   // uncompressed by the client itself
    bool inflated = false;
};

// The compressed-bank format undone without the program's code: a 32-bit
// size, then a zlib stream of that many bytes (or the negated count of plain
// bytes). Nothing when the data is damaged.
std::optional<Bytes> inflate_bank(const Bytes& packed);

// Whether one of the bodies holds `part` anywhere.
bool holds(const std::vector<Bytes>& bodies, const Bytes& part);

class JoinClient {
public:
    // Speaks from `address` (a loopback address, 127.0.0.1 when none is given).
    explicit JoinClient(uint16_t server_port, int32_t address = zk::testpeer::kLoopback);
    uint16_t port() const { return peer_.port(); }

    // Sends a message in a reliable (or unreliable) datagram of its own.
    void send(const Bytes& message, bool reliable = true);
    // The next message body that arrives in order, or nothing within `ms`.
    std::optional<Bytes> next(int ms = 2000);
    // The next message body if one has already arrived, without waiting.
    std::optional<Bytes> poll();
    // Delivered bodies until one holds `prefix` (at its start, or anywhere
    // when `anywhere`); a reader after the prefix. Bodies passed over are kept
    // in skipped().
    std::optional<Reader> await(const Bytes& prefix, int ms = 3000, bool anywhere = false);
    // Everything that arrives until nothing came for `quiet_ms`.
    std::vector<Bytes> drain(int quiet_ms = 300);
    // Receives and acknowledges for `ms` (what arrives waits for next()).
    void stay(int ms);
    const std::vector<Bytes>& skipped() const { return skipped_; }

    // Single steps of the join.
    // Step 0 behind a session-reset entry, as the game's client sends it; the
    // nonce ("" when no answer).
    std::string challenge();
    // Starts the numbering of both directions anew, as a client does that
    // joins the same server again after a map change (the server forgot its
    // connection); the next challenge opens a new session.
    void new_session();
    // Step 1; the answer after [252][2].
    std::optional<Reader> request(const JoinFields& fields);
    std::optional<Reader> mapcheck(const std::string& checksum, const std::string& answer, uint8_t download = 0);
    std::optional<Reader> maploaded(const std::string& map, const std::optional<std::string>& checksum);
    // Reads the snapshot that follows an accepted map-loaded step.
    std::optional<Snapshot> read_snapshot(int ms = 5000);
    void ready();

    // Steps 0, 1, 3, 5, 10: the player id (0 when refused) and the snapshot.
    // `map_file` is the map on disk whose checksum proves the map.
    struct Joined {
        int id = 0;
        int code = -1;
        std::string map;
        Snapshot snapshot;
    };
    Joined join(const std::string& map_file, const JoinFields& fields = {});
    // How long join() waits between the accepted request and its map check,
    // as a client loading its map does.
    int mapcheck_delay_ms = 0;
    // Joins as `name` and, when admitted and `team` is not 0, picks that
    // team; the join's result.
    Joined enter(const std::string& map_file, const std::string& name, uint8_t team);

    // The file offer that follows a map check answered with 13.
    std::optional<FileOffer> read_offer(int ms = 3000);
    // The request groups (of at most ten paths) and the end group: 0, or
    // 65535 when HTTP downloads are still to come.
    void request_files(const std::vector<std::string>& paths, bool http_pending = false);
    // Collects the chunks of the next file until its last chunk.
    std::optional<ReceivedFile> receive_file(int ms = 5000);

    // A remote command (242) with the plain password.
    void rcon(const std::string& password, const std::string& command);

private:
    void pump(int ms);
    void deliver(const zk::testpeer::Datagram& d);

    zk::testpeer::Peer peer_;
    uint16_t server_;
    uint16_t out_id_ = 2;  // the next reliable id
    uint16_t in_id_ = 2;   // the next reliable id expected
    struct Pending {
        Bytes raw;
        std::chrono::steady_clock::time_point sent;
    };
    std::map<uint16_t, Pending> unacked_;
    std::map<uint16_t, Bytes> early_;              // reliable bodies ahead of order
    std::multimap<uint16_t, Bytes> held_;          // unreliable bodies waiting for their reliable one
    std::deque<Bytes> ready_;
    std::vector<Bytes> skipped_;
    std::string nonce_;
    uint16_t sessions_ = 0;
};

}  // namespace zk::testkit
