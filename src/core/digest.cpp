/*
 * Computes SHA-256, MD5 and CRC-32 values. SHA-256 input from files, streams, banks and strings
 * goes byte by byte into a Sha256 object, which packs it into 64-byte blocks for sha256_block;
 * SHA256Core instead pads a caller's word array in place and runs the same block step. A SHA-256
 * digest is eight signed words, which SHA256String turns into hex, and eight zero words stand for
 * input that could not be digested. MD5 takes text and returns hex directly. The CRC functions
 * share one table and start from a register with all bits set.
 */
#include "core/digest.h"

#include <algorithm>

#include "core/files.h"

namespace zk {

namespace {

constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kSha256Init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Masking the left shift keeps n = 0 defined: a shift by 32 is undefined in C++, while 32 & 31
// gives 0 and the result is v.
inline uint32_t rotr(uint32_t v, int n) { return (v >> n) | (v << ((32 - n) & 31)); }

// One 64-byte block, given as sixteen big-endian words.
void sha256_block(uint32_t h[8], const uint32_t block[16]) {
    uint32_t w[64];
    std::copy(block, block + 16, w);
    // Each new word depends on those 2, 7, 15 and 16 places back, so the loop must run upward. The
    // sums rely on unsigned wrap-around modulo 2^32.
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        uint32_t ch = (e & f) ^ (~e & g);
        uint32_t t1 = k + S1 + ch + kSha256K[i] + w[i];
        uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = S0 + maj;
        // The order matters: each variable is copied before it is overwritten, and t1 and t2 were
        // already taken from the old values.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the result to the state the block began with chains the blocks, so they must arrive
    // in message order.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    h[4] += e; h[5] += f; h[6] += g; h[7] += k;
}

// The bit patterns stay the same but turn signed: 0xffffffff becomes -1.
DigestWords to_words(const uint32_t h[8]) {
    DigestWords out(8);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<int32_t>(h[i]);
    return out;
}

// SHA-256 over bytes fed in pieces, so that a large file never has to be held
// in memory as a whole.
class Sha256 {
public:
    Sha256() { std::copy(kSha256Init, kSha256Init + 8, h_); }
    void update(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) put(p[i]);
    }
    // A full buffer is compressed at once, so fill_ is below 64 between calls; finish() needs that
    // free byte for its marker.
    void put(uint8_t byte) {
        buf_[fill_++] = byte;
        ++length_;
        if (fill_ == 64) flush();
    }
    // Writes the padding straight into buf_ and not through put(), so that length_ counts message
    // bytes only. The state is not reset afterwards, so one object serves one message.
    DigestWords finish() {
        uint64_t bits = length_ * 8;
        buf_[fill_++] = 0x80;
        // The length needs the last 8 bytes of a block. A 55-byte message reaches 56 with the
        // marker and fits one block; a 56-byte one reaches 57, so this block is zero-filled and
        // the length goes into another.
        if (fill_ > 56) {
            while (fill_ < 64) buf_[fill_++] = 0;
            flush();
        }
        while (fill_ < 56) buf_[fill_++] = 0;
        for (int i = 7; i >= 0; --i) buf_[fill_++] = static_cast<uint8_t>(bits >> (8 * i));
        flush();
        return to_words(h_);
    }

private:
    void flush() {
        uint32_t block[16];
        for (int i = 0; i < 16; ++i)
            block[i] = (uint32_t(buf_[4 * i]) << 24) | (uint32_t(buf_[4 * i + 1]) << 16) |
                       (uint32_t(buf_[4 * i + 2]) << 8) | uint32_t(buf_[4 * i + 3]);
        sha256_block(h_, block);
        fill_ = 0;
    }
    uint32_t h_[8];
    uint8_t buf_[64];
    size_t fill_ = 0;
    uint64_t length_ = 0;
};

DigestWords zero_digest() { return DigestWords(8, 0); }

}  // namespace

// Expects the message as big-endian words, with the bytes of an incomplete last word in its low
// end. L is the length in bytes, n the padded length in words. The array is changed in place, so a
// second call on it hashes different data; words between the marker and the length are hashed as
// the caller left them.
DigestWords SHA256Core(std::vector<int32_t>& words, int64_t L, int64_t n) {
    // Outside callers (scripts) hand in the array; one that cannot hold the
    // message and its padding gives no digest instead of writing past it.
    if (L < 0 || n <= 0 || n % 16 != 0 || static_cast<int64_t>(words.size()) < n || n < 16 * ((L + 8) / 64 + 1))
        return zero_digest();
    uint32_t last = static_cast<uint32_t>(words[L / 4]);
    // Appends the 0x80 marker and moves the bytes to the high end. With L % 4 == 1 and the word
    // 0x61 this gives 0x6180 << 16 = 0x61800000; with L % 4 == 0 the old content is shifted out
    // entirely, leaving 0x80000000.
    last = (last * 256u + 128u) << (8 * (3 - L % 4));
    words[L / 4] = static_cast<int32_t>(last);
    // The length in bits is L * 8, so its upper 32 bits are L >> 29.
    words[n - 2] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(L) >> 29));
    words[n - 1] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(L) * 8));
    uint32_t h[8];
    std::copy(kSha256Init, kSha256Init + 8, h);
    uint32_t block[16];
    for (int64_t b = 0; b < n; b += 16) {
        for (int i = 0; i < 16; ++i) block[i] = static_cast<uint32_t>(words[b + i]);
        sha256_block(h, block);
    }
    return to_words(h);
}

// Digests exactly `size` bytes and closes the caller's stream. A null stream gives the zero
// digest, whereas a negative size counts as 0 and gives the digest of an empty message.
DigestWords ChecksumStream(Stream* stream, int64_t size) {
    if (!stream) return zero_digest();
    if (size < 0) size = 0;
    Sha256 sha;
    // Static storage keeps 64 KiB off the stack, and one buffer per thread lets threads digest at
    // the same time.
    static thread_local uint8_t chunk[65536];
    uint8_t pending[4];  // bytes of a word not yet complete
    size_t pcount = 0;
    int64_t got = 0;
    // Only the bytes sized for are read: a file that grew meanwhile must not
    // run past the message the digest was laid out for.
    while (got < size) {
        size_t want = static_cast<size_t>(std::min<int64_t>(size - got, sizeof chunk));
        size_t n = stream->read(chunk, want);
        if (n == 0) break;
        got += static_cast<int64_t>(n);
        size_t keep = (pcount + n) % 4;
        // Still less than one whole word in hand: the bytes are only collected. Otherwise n is
        // greater than keep, because pcount is at most 3, so the tail kept below comes wholly from
        // this chunk.
        if (pcount + n - keep == 0) {
            std::copy(chunk, chunk + n, pending + pcount);
            pcount += n;
            continue;
        }
        sha.update(pending, pcount);
        sha.update(chunk, n - keep);
        std::copy(chunk + n - keep, chunk + n, pending);
        pcount = keep;
    }
    stream->close();
    if (got < size) {
        // The stream ended early; the message keeps its announced length with
        // zero bytes. Bytes are shifted into the low end of their word, so the
        // bytes of the last incomplete word sit behind zeros within the slots
        // that word holds of the message.
        int64_t slots = std::min<int64_t>(4, size - (got - static_cast<int64_t>(pcount)));
        // With size 10 and 5 bytes read, pcount is 1 and slots is 4: three zeros, the kept byte,
        // then zeros for positions 8 and 9. With 9 bytes read, slots is 2: one zero, then the
        // byte.
        for (int64_t i = static_cast<int64_t>(pcount); i < slots; ++i) sha.put(0);
        sha.update(pending, pcount);
        for (int64_t i = got - static_cast<int64_t>(pcount) + slots; i < size; ++i) sha.put(0);
    } else {
        sha.update(pending, pcount);
    }
    return sha.finish();
}

// A file that cannot be opened gives the zero digest, while an empty file gives the real digest of
// no bytes.
DigestWords Checksum(StringView path) {
    auto stream = open_read_stream(path);
    if (!stream) return zero_digest();
    int64_t size = stream->size();
    return ChecksumStream(stream.get(), size);
}

DigestWords GetFileChecksum(StringView path) { return Checksum(path); }

DigestWords ChecksumBank(const Bank& bank) {
    MemoryStream stream(bank.bytes());
    return ChecksumStream(&stream, static_cast<int64_t>(bank.size()));
}

// Only the low byte of each character counts, so U+0141 hashes like "A" (0x41).
DigestWords ChecksumString(StringView text) {
    Sha256 sha;
    for (char16_t c : text) sha.put(static_cast<uint8_t>(c & 0xFF));
    return sha.finish();
}

// Writes each word's highest four bits first, giving 64 digits; a list that does not hold exactly
// eight words gives an empty text.
String SHA256String(const std::vector<int32_t>& words) {
    if (words.size() != 8) return String();
    static constexpr char16_t digits[] = u"0123456789abcdef";
    String out;
    out.reserve(64);
    for (int32_t w : words) {
        uint32_t u = static_cast<uint32_t>(w);
        for (int shift = 28; shift >= 0; shift -= 4) out += digits[(u >> shift) & 15];
    }
    return out;
}

// ---- MD5 ----

uint32_t RotateLeft(uint32_t value, int n) {
    // Reduces the count to 0..31, so -1 becomes 31, a rotation right by one. Zero is handled apart
    // because the counter-shift by 32 would be undefined.
    n &= 31;
    return n ? (value << n) | (value >> (32 - n)) : value;
}
uint32_t Rol(uint32_t value, int n) { return RotateLeft(value, n); }
uint32_t Ror(uint32_t value, int n) {
    n &= 31;
    return n ? (value >> n) | (value << (32 - n)) : value;
}

// Takes y's bit where x is set and z's elsewhere; MD5_G chooses between x and y by z in the same
// way.
uint32_t MD5_F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t MD5_G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
uint32_t MD5_H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
uint32_t MD5_I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
uint32_t MD5_FF(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    return b + RotateLeft(a + MD5_F(b, c, d) + x + t, s);
}
uint32_t MD5_GG(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    return b + RotateLeft(a + MD5_G(b, c, d) + x + t, s);
}
uint32_t MD5_HH(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    return b + RotateLeft(a + MD5_H(b, c, d) + x + t, s);
}
uint32_t MD5_II(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    return b + RotateLeft(a + MD5_I(b, c, d) + x + t, s);
}

// Lowest byte first, as MD5 prints its words: 0x67452301 becomes "01234567".
String WordToHex(uint32_t word) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    String out;
    for (int byte = 0; byte < 4; ++byte) {
        uint32_t b = (word >> (8 * byte)) & 0xFF;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

String md5(StringView text) {
    const size_t L = text.size();
    // Leaves room for the marker byte and the 8-byte length: 55 characters take 16 words, 56 take
    // 32.
    const size_t n = 16 * ((L + 8) / 64 + 1);
    std::vector<uint32_t> x(n, 0);
    // The whole 16-bit code is ORed in, so characters above 255 spill into
    // the next byte exactly as the packing has always done.
    for (size_t k = 0; k < L; ++k) x[k / 4] |= static_cast<uint32_t>(text[k]) << (8 * (k % 4));
    x[L / 4] |= 0x80u << (8 * (L % 4));
    // The low half of the bit count comes first, the reverse of SHA-256; the high half in x[n - 1]
    // stays 0.
    x[n - 2] = static_cast<uint32_t>(L * 8);

    static constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t A = 0x67452301, B = 0xefcdab89, C = 0x98badcfe, D = 0x10325476;
    for (size_t k = 0; k < n; k += 16) {
        uint32_t a = A, b = B, c = C, d = D;
        for (int i = 0; i < 64; ++i) {
            int round = i / 16;
            int g;
            // Each round reads all sixteen words of the block once in its own order: round 1
            // starts at words 1, 6, 11 and round 2 at 5, 8, 11.
            if (round == 0) g = i;
            else if (round == 1) g = (5 * i + 1) % 16;
            else if (round == 2) g = (3 * i + 5) % 16;
            else g = (7 * i) % 16;
            // T[i] = floor(2^32 * |sin(i + 1)|), as tabled in RFC 1321.
            static constexpr uint32_t T[64] = {
                0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
                0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
                0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
                0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
                0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
                0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
                0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
                0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
            };
            uint32_t xi = x[k + g];
            int s = S[round][i % 4];
            uint32_t r;
            if (round == 0) r = MD5_FF(a, b, c, d, xi, s, T[i]);
            else if (round == 1) r = MD5_GG(a, b, c, d, xi, s, T[i]);
            else if (round == 2) r = MD5_HH(a, b, c, d, xi, s, T[i]);
            else r = MD5_II(a, b, c, d, xi, s, T[i]);
            // r was computed from the old values, so b must be set last, after its old value has
            // moved to c.
            a = d;
            d = c;
            c = b;
            b = r;
        }
        A += a; B += b; C += c; D += d;
    }
    return WordToHex(A) + WordToHex(B) + WordToHex(C) + WordToHex(D);
}

// ---- CRC-32 ----

static std::array<int32_t, 256> make_crc32_table() {
    std::array<int32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Divides by the bit-reversed polynomial, low bit first. For i = 128, seven shifts bring
        // the bit down to 1 and the eighth step leaves the polynomial itself, 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = static_cast<int32_t>(c);
    }
    return t;
}

// Filled before anything can use it; crc32_init fills it again the same way.
std::array<int32_t, 256> crc32_table = make_crc32_table();

void crc32_init() { crc32_table = make_crc32_table(); }

static inline uint32_t crc32_step(uint32_t reg, uint8_t b) {
    return static_cast<uint32_t>(crc32_table[(reg ^ b) & 0xFF]) ^ (reg >> 8);
}

// Returns the register without the final inversion of the common CRC-32, as the stream and bank
// versions do, so empty input gives -1. Characters count by their low byte.
int32_t crc32_string(StringView text) {
    uint32_t reg = 0xFFFFFFFFu;
    for (char16_t c : text) reg = crc32_step(reg, static_cast<uint8_t>(c & 0xFF));
    return static_cast<int32_t>(reg);
}

// Reads from the current position until a read returns nothing, and leaves the stream open. The
// chunk size affects only the buffer, not the result; zero or less means 4096.
int32_t crc32_stream(Stream& stream, int chunk) {
    if (chunk <= 0) chunk = 4096;
    std::vector<uint8_t> buf(static_cast<size_t>(chunk));
    uint32_t reg = 0xFFFFFFFFu;
    for (;;) {
        size_t n = stream.read(buf.data(), buf.size());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) reg = crc32_step(reg, buf[i]);
    }
    return static_cast<int32_t>(reg);
}

int32_t crc32_bank(const Bank& bank) {
    uint32_t reg = 0xFFFFFFFFu;
    for (uint8_t b : bank.bytes()) reg = crc32_step(reg, b);
    return static_cast<int32_t>(reg);
}

}  // namespace zk
