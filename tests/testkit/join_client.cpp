/*
 * Plays the client side of a game join over datagrams and takes apart what the server sends back.
 * Writer builds message bodies and send() numbers them; pump() is the one place that receives and
 * resends, and it hands datagrams to deliver(), which puts bodies in order into ready_. next() and
 * poll() take bodies from that queue, and await() searches them for a prefix and returns a Reader
 * behind it. The join steps are built on send() and await() and must run in protocol order:
 * challenge, request, map check, map loaded, snapshot, ready. Acknowledgements and resends happen
 * only while a call is pumping, so a client left alone falls silent.
 */
#include "testkit/join_client.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/bank.h"
#include "core/constants.h"
#include "core/digest.h"
#include "core/text.h"

#include <zlib.h>

namespace zk::testkit {

using Clock = std::chrono::steady_clock;

// The position moves on even past the end, so pos() can exceed the body's size; left() allows for
// that and gives 0.
uint8_t Reader::u8() { return pos_ < b_.size() ? b_[pos_++] : (pos_++, 0); }
uint16_t Reader::u16() {
    // The low byte is read in a statement of its own because the operands of | have no fixed order
    // of evaluation. Bytes 34 12 (hex) give 0x1234.
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | (u8() << 8));
}
int32_t Reader::i32() {
    uint32_t lo = u16();
    return static_cast<int32_t>(lo | (static_cast<uint32_t>(u16()) << 16));
}
int64_t Reader::i64() {
    // The low half goes through uint32_t so that a set top bit is not sign-extended over the high
    // half. FF FF FF FF 00 00 00 00 gives 4294967295, not -1.
    uint64_t lo = static_cast<uint32_t>(i32());
    return static_cast<int64_t>(lo | (static_cast<uint64_t>(static_cast<uint32_t>(i32())) << 32));
}
float Reader::f32() {
    uint32_t u = static_cast<uint32_t>(i32());
    float f;
    // Copies the bit pattern; reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &u, 4);
    return f;
}
std::string Reader::sstr() {
    size_t n = u8();
    std::string s;
    // A count larger than the rest of the body ends the text early instead of padding it with
    // zeros.
    for (size_t i = 0; i < n && pos_ < b_.size(); ++i) s.push_back(static_cast<char>(b_[pos_++]));
    return s;
}
std::string Reader::lstr() {
    size_t n = u16();
    std::string s;
    for (size_t i = 0; i < n && pos_ < b_.size(); ++i) s.push_back(static_cast<char>(b_[pos_++]));
    return s;
}
std::u16string Reader::wide() {
    size_t n = u16();
    std::u16string s;
    // Needs two whole bytes for a unit; a single odd byte at the end stays unread.
    for (size_t i = 0; i < n && left() >= 2; ++i) s.push_back(static_cast<char16_t>(u16()));
    return s;
}
Bytes Reader::bank() {
    size_t n = u16();
    Bytes out;
    for (size_t i = 0; i < n && pos_ < b_.size(); ++i) out.push_back(b_[pos_++]);
    return out;
}

Writer& Writer::u8(uint8_t v) {
    b_.push_back(v);
    return *this;
}
// Low byte first, the mirror of Reader::u16(); i32() and i64() build on this order.
Writer& Writer::u16(uint16_t v) { return u8(static_cast<uint8_t>(v & 0xFF)).u8(static_cast<uint8_t>(v >> 8)); }
Writer& Writer::i32(int32_t v) {
    // Shifts the unsigned value so that no sign bits are drawn in: -2 is written as FE FF FF FF.
    return u16(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFF)).u16(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
}
Writer& Writer::i64(int64_t v) {
    return i32(static_cast<int32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFF)).i32(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
}
Writer& Writer::sstr(const std::string& s) {
    // The count has one byte, so longer texts are cut to 255 bytes, and the same limit in the next
    // line keeps count and bytes in step.
    u8(static_cast<uint8_t>(std::min<size_t>(s.size(), 255)));
    b_.insert(b_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(s.size(), 255)));
    return *this;
}
Writer& Writer::lstr(const std::string& s) {
    u16(static_cast<uint16_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
}
Writer& Writer::raw(const Bytes& b) {
    b_.insert(b_.end(), b.begin(), b.end());
    return *this;
}

// Each character moves by the key's character at its position; the key
// repeats without its last character (a one-character key repeats whole),
// and values stay within 0..255 by wrapping over 255.
std::string add_cipher(const std::string& text, const std::string& key, int mode) {
    // Without this an empty key would make the period 0 - 1, wrapped to a huge value, and the key
    // would be indexed out of range.
    if (key.empty()) return text;
    // The key "abc" has period 2, so the text moves by a, b, a, b and so on.
    const size_t period = key.size() == 1 ? 1 : key.size() - 1;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int v = static_cast<uint8_t>(text[i]);
        int k = static_cast<uint8_t>(key[i % period]);
        v = mode == 0 ? v + k : v - k;
        // One correction is enough, since sum and difference lie within -255..510. 200 with key
        // byte 100 gives 300, wrapped to 45; revealing gives 45 - 100 = -55, wrapped back to 200.
        if (v > 255) v -= 255;
        if (v < 0) v += 255;
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Narrows each 16-bit unit to one byte, as add_cipher() works on bytes; a unit above 255 would
// lose its high part.
std::string join_key(std::u16string_view key) { return std::string(key.begin(), key.end()); }

std::string nonce_answer(const std::string& nonce) {
    // The nonce is reversed first and hidden afterwards, so the key's first character moves the
    // nonce's last one.
    return add_cipher(std::string(nonce.rbegin(), nonce.rend()), join_key(zk::constants::kJoinNonceKey), 0);
}

std::string map_checksum(const std::string& map_file) {
    std::ifstream f(map_file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened raises no error here: it yields no bytes, and the checksum is that of an
    // empty bank.
    Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return zk::to_utf8(zk::SHA256String(zk::ChecksumBank(zk::Bank(bytes))));
}

Bytes JoinFields::encode() const {
    Writer w;
    w.u8(252).u8(1).sstr(name);
    // raw_password wins over password when both are set, so a test can put any bytes on the wire.
    w.sstr(raw_password ? *raw_password
                        : password.empty() ? std::string()
                                           : add_cipher(password, join_key(zk::constants::kJoinPasswordKey), 0));
    w.sstr(add_cipher(version, join_key(zk::constants::kJoinVersionKey), 0)).u16(version_number);
    w.i32(korbid).lstr(korbname).u8(steamos).lstr(steamname).i64(steamid);
    w.sstr(spray).sstr(proof1).sstr(proof2).sstr(platform);
    // An unset group leaves no marker behind. Whatever is written next takes its place in the
    // message, so unsetting screen while language stays set moves the language texts to where the
    // screen numbers would be.
    if (joinmode) w.u8(*joinmode);
    if (screen) w.i32(screen->first).i32(screen->second);
    if (language) w.lstr(language->first).lstr(language->second);
    if (flags) w.u8((*flags)[0]).u8((*flags)[1]).u8((*flags)[2]);
    return w.bytes();
}

JoinClient::JoinClient(uint16_t server_port, int32_t address) : peer_(address), server_(server_port) {}

void JoinClient::send(const Bytes& message, bool reliable) {
    if (reliable) {
        const uint16_t id = out_id_;
        // Reliable ids are even and run 2, 4 ... 65534, then 2 again; 0 is skipped. The sum is
        // computed as int, so it can be compared before it is cut to 16 bits.
        out_id_ = static_cast<uint16_t>(out_id_ + 2 > 65535 ? 2 : out_id_ + 2);
        Bytes raw = zk::testpeer::datagram(id, {}, message);
        peer_.send_raw(raw, server_);
        // Keeps the finished datagram under its id, so pump() resends identical bytes until
        // deliver() sees the acknowledgement.
        unacked_[id] = {raw, Clock::now()};
    } else {
        // Carries the last reliable id plus one, which ties the body to that message: after
        // reliable 2, out_id_ is 4 and this goes out as 3. It is not stored, so a lost one stays
        // lost.
        peer_.send(server_, static_cast<uint16_t>(out_id_ - 1), {}, message);
    }
}

void JoinClient::deliver(const zk::testpeer::Datagram& d) {
    // An entry of type 1 names one of our reliable ids that has arrived; erasing it stops the
    // resends.
    for (auto [type, value] : d.sys)
        if (type == 1) unacked_.erase(value);
    if (d.reliable()) {
        // Acknowledged every time: the first acknowledgement may be lost.
        peer_.send(server_, static_cast<uint16_t>(out_id_ - 1), {{1, d.id}}, {});
        // Forward distance modulo 65536, so it holds across the wrap. With 4 expected, id 8 is 4
        // ahead, while id 2 gives 65534 and counts as old.
        const int ahead = static_cast<uint16_t>(d.id - in_id_);
        if (ahead >= 32768) return;  // an old one again: dropped
        // emplace keeps the first copy when a datagram that is still waiting arrives twice.
        early_.emplace(d.id, d.body);
        // Releases the expected body and all that now follow without a gap. With 4 expected and 6
        // waiting, the arrival of 4 delivers both, and 8 is expected next.
        for (auto it = early_.find(in_id_); it != early_.end(); it = early_.find(in_id_)) {
            // An empty body still uses up its id but gives the caller nothing.
            if (!it->second.empty()) ready_.push_back(it->second);
            early_.erase(it);
            const uint16_t done = in_id_;
            in_id_ = static_cast<uint16_t>(in_id_ + 2 > 65535 ? 2 : in_id_ + 2);
            // Unreliable bodies bound to the id just delivered go out before the next reliable
            // one; several may share an id, and they keep their order of arrival.
            auto [a, b] = held_.equal_range(static_cast<uint16_t>(done + 1));
            for (auto h = a; h != b; ++h) ready_.push_back(h->second);
            held_.erase(a, b);
        }
    } else if (d.id == 0 || !d.body.empty()) {
        // An unreliable body follows the reliable one before it.
        const uint16_t before = static_cast<uint16_t>(d.id - 1);
        // Same modular distance as above. With 4 expected, id 3 follows 2, which is already
        // delivered, so it is ready at once; id 5 follows 4, so it is held until 4 has come.
        const int missing = static_cast<uint16_t>(before - in_id_);
        if (before < 2 || missing >= 32768) ready_.push_back(d.body);
        else held_.emplace(d.id, d.body);
    }
}

// Takes in at most one datagram, then repeats each message that has gone more than 400 ms without
// acknowledgement. There is no limit on repeats.
void JoinClient::pump(int ms) {
    if (auto d = peer_.recv(ms)) deliver(*d);
    const auto now = Clock::now();
    for (auto& [id, p] : unacked_) {
        if (now - p.sent > std::chrono::milliseconds(400)) {
            peer_.send_raw(p.raw, server_);
            // Restarts the 400 ms; otherwise every later pump would send the message again.
            p.sent = now;
        }
    }
}

std::optional<Bytes> JoinClient::next(int ms) {
    // Waits in slices of 20 ms so that resends continue during a long wait. A body already queued
    // returns without pumping, and with ms = 0 an empty queue returns at once without reading the
    // socket, which is what poll() is for.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (ready_.empty() && Clock::now() < end) pump(20);
    if (ready_.empty()) return std::nullopt;
    Bytes b = std::move(ready_.front());
    ready_.pop_front();
    return b;
}

std::optional<Bytes> JoinClient::poll() {
    // A few datagrams at most: acknowledgements carry no body.
    for (int i = 0; i < 8 && ready_.empty(); ++i) pump(0);
    if (ready_.empty()) return std::nullopt;
    Bytes b = std::move(ready_.front());
    ready_.pop_front();
    return b;
}

std::optional<Reader> JoinClient::await(const Bytes& prefix, int ms, bool anywhere) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // One deadline covers all bodies together, so each next() gets only the time left. At
        // least 1 ms is passed because the rounded-down remainder may be 0.
        auto b = next(static_cast<int>(std::max<int64_t>(left, 1)));
        if (!b) break;
        auto at = std::search(b->begin(), b->end(), prefix.begin(), prefix.end());
        if (at == b->begin() || (anywhere && at != b->end()))
            return Reader(*b, static_cast<size_t>(at - b->begin()) + prefix.size());
        // A body passed over has left the queue: a later await() will not find it, only skipped()
        // shows it.
        skipped_.push_back(*b);
    }
    return std::nullopt;
}

// Bodies that arrive meanwhile pile up in ready_.
void JoinClient::stay(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) pump(20);
}

// The quiet time starts anew after each body, so a server that keeps sending at shorter intervals
// keeps this from returning.
std::vector<Bytes> JoinClient::drain(int quiet_ms) {
    std::vector<Bytes> all;
    while (auto b = next(quiet_ms)) all.push_back(*b);
    return all;
}

// Queued bodies of the old session are dropped, while skipped_ and nonce_ stay. The raised
// sessions_ makes the next challenge() carry a different session number.
void JoinClient::new_session() {
    out_id_ = in_id_ = 2;
    unacked_.clear();
    early_.clear();
    held_.clear();
    ready_.clear();
    ++sessions_;
}

std::string JoinClient::challenge() {
    const uint16_t id = out_id_;
    out_id_ = static_cast<uint16_t>(out_id_ + 2 > 65535 ? 2 : out_id_ + 2);
    // Lies in 1..16384, so it is never 0. Port 50000 gives 50000 & 16383 = 848, so session 849,
    // and 850 after one new_session().
    const uint16_t session = static_cast<uint16_t>(1 + ((peer_.port() + sessions_) & 0x3FFF));
    // Built by hand because send() has no way to add the session entry; the id step and the entry
    // in unacked_ must therefore match what send() does.
    Bytes raw = zk::testpeer::datagram(id, {{3, session}}, {252, 0});
    peer_.send_raw(raw, server_);
    unacked_[id] = {raw, Clock::now()};
    auto r = await({252, 0});
    nonce_ = r ? r->sstr() : std::string();
    return nonce_;
}

std::optional<Reader> JoinClient::request(const JoinFields& fields) {
    // Works on a copy, so the caller's fields stay as given. A proof1 set by the caller is sent
    // unchanged.
    JoinFields f = fields;
    if (f.echo_challenge && f.proof1.empty() && !nonce_.empty()) f.proof1 = nonce_answer(nonce_);
    send(f.encode());
    return await({252, 2});
}

std::optional<Reader> JoinClient::mapcheck(const std::string& checksum, const std::string& answer, uint8_t download) {
    send(Writer().u8(252).u8(3).sstr(checksum).sstr(answer).u8(download));
    return await({252, 4});
}

std::optional<Reader> JoinClient::maploaded(const std::string& map, const std::optional<std::string>& checksum) {
    Writer w;
    w.u8(252).u8(5).sstr(map);
    // Without a checksum the field is left out entirely, which differs on the wire from an empty
    // text with its count byte 0.
    if (checksum) w.sstr(*checksum);
    send(w);
    return await({252, 6});
}

void JoinClient::ready() { send({252, 10}); }

void JoinClient::rcon(const std::string& password, const std::string& command) {
    send(Writer().u8(242).sstr(password).lstr(command));
}

std::optional<Snapshot> JoinClient::read_snapshot(int ms) {
    // The settings block follows [252][6][0] in the open body.
    Snapshot s;
    // The third byte is the answer code, so only an accepted step matches. The reads below follow
    // wire order, including the order of names in the loops; moving one shifts every field after
    // it.
    auto r = await({252, 6, 0}, ms);
    if (!r) return std::nullopt;
    s.text["map"] = r->sstr();
    s.text["server"] = r->sstr();
    s.num["score_t"] = r->u16();
    s.num["score_ct"] = r->u16();
    for (const char* n : {"roundtime", "freezetime", "c4timer"}) s.num[n] = r->u8();
    s.num["roundclock"] = r->i32();
    for (const char* n : {"phase", "bombclock", "maxplayers", "fow", "specmode", "gamemode", "respawndelay",
                          "infammo", "radar"})
        s.num[n] = r->u8();
    s.text["supply"] = r->sstr();
    s.text["buymenu"] = r->sstr();
    for (const char* n : {"hud", "flashlight", "smokeblock", "hovertext", "friendlyfire"}) s.num[n] = r->u8();
    s.text["background"] = r->sstr();
    s.num["scroll_x"] = r->i32();
    s.num["scroll_y"] = r->i32();
    s.num["scroll_tile"] = r->i32();
    s.num["forcelight"] = r->u8();
    s.num["daylight"] = r->u16();
    for (const char* n : {"recoil", "hudscale", "voicechat", "steamos", "lagcomp", "hooks", "lagcompdiv"})
        s.num[n] = r->u8();
    const int binds = r->u8();
    for (int i = 0; i < binds; ++i) s.bind_keys.push_back(r->u16());
    s.num["seed"] = r->i32();
    s.num["offscreendamage"] = r->u8();
    s.num["leaderboard"] = r->u8();
    s.num["physics"] = r->u8();
    // The physics block: platforms (fixed part, image, moment, vertices),
    // objects (the same with tile, tire, property and a parent), controllers.
    const size_t block = r->pos();
    // Nothing here is interpreted, but each record must be walked at its exact length to find
    // where the block ends. A controller takes 7 + 3 = 10 bytes; the other two kinds vary with
    // their text and vertex count.
    for (const char* n : {"phys_platforms", "phys_objects", "phys_controllers"}) {
        const int count = r->u8();
        s.num[n] = count;
        for (int i = 0; i < count; ++i) {
            r->u8();
            r->u16();
            r->u16();
            r->u16();
            if (std::string(n) != "phys_controllers") {
                r->lstr();
                if (std::string(n) == "phys_objects") r->u16(), r->u8();
                r->f32();
                for (int v = r->u16(); v > 0; --v) r->i32();
            }
            if (std::string(n) != "phys_platforms") r->u8(), r->u16();
        }
    }
    s.physics_block.assign(r->bytes().begin() + static_cast<std::ptrdiff_t>(block),
                           r->bytes().begin() + static_cast<std::ptrdiff_t>(std::min(r->pos(), r->bytes().size())));
    s.text["end"] = r->sstr();

    // The sections, each starting a body of its own.
    while (!s.closed) {
        // The time limit applies to each body anew, not to the whole snapshot. If the closing
        // section does not come, everything read so far is discarded.
        auto b = next(ms);
        if (!b) return std::nullopt;
        Reader in(*b);
        if (in.u8() != 252 || in.u8() != 7) {
            skipped_.push_back(*b);
            continue;
        }
        const int sec = in.u8();
        // Chunks in a row count once: sections 1, 1, 2 are noted as 1, 2.
        if (s.section_order.empty() || s.section_order.back() != sec) s.section_order.push_back(sec);
        if (sec == 200) {
            s.text["closing"] = in.sstr();
            s.closed = true;
            // What the server wrote behind the closing section comes next.
            if (in.left() > 0) ready_.push_front(Bytes(b->begin() + static_cast<std::ptrdiff_t>(in.pos()), b->end()));
            break;
        }
        // Sections 11 and 13 hold one value with a 16-bit length and no record count, so they must
        // branch off before the count is read.
        if (sec == 11) {
            s.weapon_data = in.bank();
            continue;
        }
        if (sec == 13) {
            s.mods = in.lstr();
            continue;
        }
        int count = in.u8();
        // In section 12 a count of 255 is a marker: the total follows instead of records, and no
        // chunk is noted.
        if (sec == 12 && count == 255) {
            s.cycle_total = in.u16();
            continue;
        }
        s.chunks[sec].push_back(count);
        for (int i = 0; i < count; ++i) {
            if (sec == 1) {
                PlayerRecord p;
                p.id = in.u8();
                // Names and sprays arrive hidden, each with its own key; mode 1 reveals them.
                p.name = add_cipher(in.sstr(), join_key(zk::constants::kJoinNameKey), 1);
                p.spray = add_cipher(in.sstr(), join_key(zk::constants::kJoinSprayKey), 1);
                p.korbid = in.i32();
                p.steamos = in.u8();
                p.steamname = in.lstr();
                p.steamid = in.i64();
                p.korbname = in.lstr();
                p.team = in.u8();
                p.specstate = in.u8();
                p.look = in.u8();
                // Scores travel raised by 1000 so that negative ones fit an unsigned field: 995
                // means -5.
                p.score = in.u16() - 1000;
                p.deaths = in.u16();
                p.assists = in.u16();
                p.mvp = in.u16();
                p.rank = in.u8();
                p.x = in.u16();
                p.y = in.u16();
                p.rot = in.u16();
                p.health = in.u8();
                p.armor = in.u8();
                p.special = in.u8();
                p.wtyp = in.u8();
                p.wmode = in.u8();
                p.votekick = in.u8();
                p.votemap = in.u16();
                s.players.push_back(p);
            } else if (sec == 10) {
                s.paths.push_back(in.sstr());
            } else if (sec == 12) {
                // Read ahead of the call below, because function arguments have no fixed order of
                // evaluation and the index must come off the wire before the text.
                const int index = in.u16();
                s.cycle.emplace_back(index, in.sstr());
            } else {
                // Fixed-size records of the other sections.
                static const std::map<int, size_t> size = {{2, 7}, {3, 11}, {4, 5}, {5, 15}, {6, 7}, {9, 11}};
                auto it = size.find(sec);
                // Without a known record size the records cannot be told apart, so the rest of the
                // body is taken whole and the break leaves the record loop.
                if (it == size.end()) {  // no reader for this section's records
                    const Bytes& all = in.bytes();
                    s.raw[sec].insert(s.raw[sec].end(), all.begin() + static_cast<std::ptrdiff_t>(in.pos()), all.end());
                    break;
                }
                Bytes rec;
                for (size_t k = 0; k < it->second; ++k) rec.push_back(in.u8());
                if (sec < 14) s.records[sec].push_back(rec);
            }
        }
    }
    return s;
}

std::optional<Bytes> inflate_bank(const Bytes& packed) {
    if (packed.size() < 4) return std::nullopt;
    const int32_t h = Reader(packed).i32();
    // Zero or less means plain bytes, and the negated size must match exactly: -5 needs 9 bytes in
    // all. The negation is done in 64 bits because the lowest 32-bit value has no positive
    // counterpart.
    if (h <= 0) {
        if (static_cast<int64_t>(-static_cast<int64_t>(h)) != static_cast<int64_t>(packed.size()) - 4) return std::nullopt;
        return Bytes(packed.begin() + 4, packed.end());
    }
    Bytes out(static_cast<size_t>(h));
    uLongf len = static_cast<uLongf>(h);
    // The buffer has exactly the announced size, so a longer stream fails in uncompress() and a
    // shorter one fails the comparison of len.
    if (uncompress(out.data(), &len, packed.data() + 4, static_cast<uLong>(packed.size() - 4)) != Z_OK ||
        len != static_cast<uLongf>(h))
        return std::nullopt;
    return out;
}

std::optional<FileOffer> JoinClient::read_offer(int ms) {
    FileOffer o;
    for (;;) {
        // The time limit applies to each group. Other sub-types are read and dropped without going
        // to skipped_.
        auto r = await({252, 50}, ms);
        if (!r) return std::nullopt;
        const int sub = r->u8();
        const int n = r->u16();
        if (sub == 3) {
            // Stops at the end of the body, so too large a count adds no empty entries.
            for (int i = 0; i < n && r->left() > 0; ++i) {
                std::pair<std::string, std::vector<int32_t>> e;
                e.first = r->sstr();
                for (int w = 0; w < 8; ++w) e.second.push_back(r->i32());
                o.scripts.push_back(e);
            }
            continue;
        }
        if (sub != 1) continue;
        o.group_counts.push_back(n);
        // A list group with count 0 ends the offer; script groups do not end it.
        if (n == 0) return o;
        for (int i = 0; i < n && r->left() > 0; ++i) o.paths.push_back(r->sstr());
    }
}

void JoinClient::request_files(const std::vector<std::string>& paths, bool http_pending) {
    // 25 paths go out as groups of 10, 10 and 5, then the end group; with no paths only the end
    // group is sent.
    for (size_t i = 0; i < paths.size(); i += 10) {
        Writer w;
        const size_t n = std::min<size_t>(paths.size() - i, 10);
        w.u8(252).u8(50).u8(2).u16(static_cast<uint16_t>(n));
        for (size_t k = 0; k < n; ++k) w.sstr(paths[i + k]);
        send(w);
    }
    send(Writer().u8(252).u8(50).u8(2).u16(http_pending ? 65535 : 0));
}

std::optional<ReceivedFile> JoinClient::receive_file(int ms) {
    ReceivedFile f;
    for (;;) {
        auto r = await({252, 50}, ms);
        if (!r) return std::nullopt;
        const int sub = r->u8();
        if (sub < 5 || sub > 7) continue;
        const std::string path = r->sstr();
        // The first chunk seen fixes the path; chunks of other files are dropped from then on.
        if (!f.path.empty() && path != f.path) continue;
        f.path = path;
        // Only sub-type 5 carries the total, so total stays -1 if none came. 7 marks the last
        // chunk.
        if (sub == 5) f.total = r->i32();
        const int32_t n = r->i32();
        f.chunks.emplace_back(sub, n);
        f.arrivals.push_back(Clock::now());
        for (int32_t k = 0; k < n && r->left() > 0; ++k) f.packed.push_back(r->u8());
        if (sub != 7) continue;
        // Data that does not unpack is still returned, with inflated false and the bytes in
        // packed.
        if (auto plain = inflate_bank(f.packed)) {
            f.plain = *plain;
            f.inflated = true;
        }
        return f;
    }
}

JoinClient::Joined JoinClient::join(const std::string& map_file, const JoinFields& fields) {
    Joined j;
    const std::string nonce = challenge();
    // Leaves Joined at its defaults, id 0 and code -1. Each later early return keeps what was
    // filled in up to that step.
    if (nonce.empty()) return j;
    auto answer = request(fields);
    if (!answer) return j;
    j.code = answer->u8();
    if (j.code != 0) return j;
    j.id = answer->u8();
    j.map = answer->sstr();
    const std::string checksum = map_checksum(map_file);
    stay(mapcheck_delay_ms);  // a client loading its map
    // A step without an answer leaves the join unfinished (code -1).
    auto mc = mapcheck(checksum, nonce_answer(nonce));
    j.code = mc ? mc->u8() : -1;
    if (j.code != 0) return j;
    auto ml = maploaded(j.map, checksum);
    j.code = ml ? ml->u8() : -1;
    if (j.code != 0) return j;
    // The settings block is the answer's body.
    Bytes rest(ml->bytes());
    // The reader stands behind 252, 6 and the code byte. Going back 3 restores the body from 252
    // on, which is what read_snapshot() waits for.
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(ml->pos() - 3));
    // Goes to the front because snapshot sections may already be queued and must come after the
    // settings.
    ready_.push_front(rest);
    auto snap = read_snapshot();
    if (!snap) {
        // The id and map already read stay set here, so code, not id, tells whether the join was
        // completed.
        j.code = -1;
        return j;
    }
    j.snapshot = *snap;
    ready();
    return j;
}

bool holds(const std::vector<Bytes>& bodies, const Bytes& part) {
    return std::any_of(bodies.begin(), bodies.end(), [&](const Bytes& b) {
        // An empty body holds nothing, not even an empty part, since its begin equals its end.
        return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
    });
}

JoinClient::Joined JoinClient::enter(const std::string& map_file, const std::string& name, uint8_t team) {
    JoinFields f;
    f.name = name;
    Joined j = join(map_file, f);
    // Sent without waiting for an answer; whatever the server replies is left for next() or
    // await().
    if (j.code == 0 && team) send({20, team, 0});
    return j;
}

}  // namespace zk::testkit
