// Tudp_p: writers and readers of the datagram fields.
#include <cstring>
#include <limits>
#include <new>

#include "net/udp/udp.h"

namespace zk {

namespace {

// Packets come and go at the datagram rate. Their memory (the shared block of
// object and count, and the payload buffer) is kept for the next packets
// instead of going back to the heap each time; both stores are bounded.
constexpr size_t kPoolKeep = 1024;
// Every pooled block has this one size, so a returned block fits any later pooled request.
constexpr size_t kBlockSize = 256;
// A buffer larger than this goes back to the heap (a rare long packet).
constexpr size_t kBufferKeep = 4096;
// Room reserved in a new buffer, so that short packets grow without another allocation.
constexpr size_t kBufferFresh = 512;

// Never destroyed: packets held by static lists are freed during exit.
std::vector<void*>& free_blocks() {
    // The full capacity is reserved at once, so giving a block back does not allocate. Neither
    // store has a lock, so packets must be made and freed on one thread.
    static auto* blocks = [] {
        auto* v = new std::vector<void*>;
        v->reserve(kPoolKeep);
        return v;
    }();
    return *blocks;
}

std::vector<std::vector<uint8_t>>& free_buffers() {
    static auto* buffers = [] {
        auto* v = new std::vector<std::vector<uint8_t>>;
        v->reserve(kPoolKeep);
        return v;
    }();
    return *buffers;
}

// allocate_shared rebinds the allocator to its own type, which holds object and count together.
// That is why it is a template and converts from other instances.
template <class T>
struct PoolAlloc {
    using value_type = T;
    PoolAlloc() = default;
    template <class U>
    PoolAlloc(const PoolAlloc<U>&) {}
    // Judged for the rebound type; one that is too large or too strictly aligned goes to the heap.
    static constexpr bool pooled = sizeof(T) <= kBlockSize && alignof(T) <= alignof(std::max_align_t);
    T* allocate(size_t n) {
        if (n != 1 || !pooled) return static_cast<T*>(::operator new(n * sizeof(T)));
        auto& blocks = free_blocks();
        // Takes the whole block size even for a smaller T, because the block may later serve
        // another type.
        if (blocks.empty()) return static_cast<T*>(::operator new(kBlockSize));
        void* b = blocks.back();
        blocks.pop_back();
        return static_cast<T*>(b);
    }
    void deallocate(T* p, size_t n) {
        auto& blocks = free_blocks();
        // Must mirror the test in allocate, so that only blocks of full size enter the store.
        if (n == 1 && pooled && blocks.size() < kPoolKeep) {
            blocks.push_back(p);
            return;
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const PoolAlloc<U>&) const {
        // The allocator holds no state, so any instance may free what another allocated.
        return true;
    }
};

}  // namespace

std::vector<uint8_t> udp_take_buffer() {
    auto& buffers = free_buffers();
    if (buffers.empty()) {
        std::vector<uint8_t> fresh;
        fresh.reserve(kBufferFresh);
        return fresh;
    }
    std::vector<uint8_t> b = std::move(buffers.back());
    buffers.pop_back();
    // Empties the buffer but keeps its capacity, which is the point of the store.
    b.clear();
    return b;
}

void udp_give_buffer(std::vector<uint8_t>&& buffer) {
    auto& buffers = free_buffers();
    // Buffers without memory, oversized ones and those beyond the store's limit are freed here;
    // the caller's vector ends up empty either way.
    if (buffer.capacity() == 0 || buffer.capacity() > kBufferKeep || buffers.size() >= kPoolKeep) {
        std::vector<uint8_t>().swap(buffer);
        return;
    }
    buffers.push_back(std::move(buffer));
    // Leaves the caller a vector that is surely empty, as drop goes on holding it.
    buffer = std::vector<uint8_t>();
}

Tudp_p::~Tudp_p() { udp_give_buffer(std::move(d)); }

std::shared_ptr<Tudp_p> Tudp_p::Create() {
    auto p = std::allocate_shared<Tudp_p>(PoolAlloc<Tudp_p>());
    p->d = udp_take_buffer();
    return p;
}

void Tudp_p::drop() {
    udp_give_buffer(std::move(d));
    // From here on append, wsys and wlastsys do nothing.
    hasd = false;
}

void Tudp_p::append(const void* bytes, size_t n) {
    if (!hasd) return;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    d.insert(d.end(), b, b + n);
}

// Finds where the leading system entries end: three bytes each, with a type from 1 to 4. For the
// bytes 1, 5, 0, 2, 7, 0, 100 the result is 6.
size_t udp_system_end(const uint8_t* d, size_t size) {
    size_t pos = 0;
    if (size == 0 || d[0] < 1 || d[0] > 4) return 0;
    while (pos < size && d[pos] >= 1 && d[pos] <= 4) pos += 3;
    // An entry cut off by the packet's end must not give a position past it.
    return pos < size ? pos : size;
}

int Tudp_p::wsys(uint8_t type, uint16_t value) {
    if (!hasd) return 0;
    const uint8_t e[3] = {type, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    // Goes in front of everything, so of two calls the later entry comes first. A value of 258 is
    // stored as 2, 1.
    d.insert(d.begin(), e, e + 3);
    return 0;
}

int Tudp_p::wlastsys(uint8_t type, uint16_t value) {
    if (!hasd) return 0;
    const uint8_t e[3] = {type, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    // Inserts behind the system entries already there, so they keep the order of the calls.
    size_t at = udp_system_end(d.data(), d.size());
    d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), e, e + 3);
    return 0;
}

int Tudp_p::wsstr(StringView text) {
    // The length field is one byte, so longer text is cut; each character keeps its low byte only.
    size_t n = std::min<size_t>(text.size(), 255);
    wbyte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) wbyte(static_cast<uint8_t>(text[i]));
    return 0;
}

int Tudp_p::wstr(StringView text) {
    size_t n = std::min<size_t>(text.size(), 65535);
    wshort(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) wbyte(static_cast<uint8_t>(text[i]));
    return 0;
}

int Tudp_p::wtstr(StringView text, uint8_t term) {
    // The text should not contain the terminator, since rtstr stops at the first one.
    for (char16_t c : text) wbyte(static_cast<uint8_t>(c));
    wbyte(term);
    return 0;
}

int Tudp_p::wbank(const Bank* bank) {
    if (!bank) {
        wshort(0);
        return 0;
    }
    // A block longer than its count field could say is cut to what the count says.
    size_t n = std::min<size_t>(bank->size(), 65535);
    wshort(static_cast<uint16_t>(n));
    append(bank->data(), n);
    return 0;
}

// Moves the position even when too few bytes are left, so later fixed reads fail too. With 5 bytes
// and position 4, take(2) gives -1 and leaves the position at 6. The cap keeps it within 32 bits.
int64_t Tudp_p::take(int n) {
    int64_t old = readpos;
    int64_t next = old + n;
    if (next > std::numeric_limits<int32_t>::max()) next = std::numeric_limits<int32_t>::max();
    readpos = static_cast<int32_t>(next);
    if (old < 0 || next > size()) return -1;
    return old;
}

uint64_t Tudp_p::rfixed(int n) {
    int64_t at = take(n);
    // A failed read gives 0, so callers that must tell it from a real 0 check avail first.
    if (at < 0) return 0;
    uint64_t v = 0;
    // The lowest byte comes first: 2, 1 reads as 258.
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(d[static_cast<size_t>(at + i)]) << (8 * i);
    return v;
}

uint8_t Tudp_p::rbyte() { return static_cast<uint8_t>(rfixed(1)); }
uint16_t Tudp_p::rshort() { return static_cast<uint16_t>(rfixed(2)); }
int32_t Tudp_p::rint() { return static_cast<int32_t>(static_cast<uint32_t>(rfixed(4))); }
int64_t Tudp_p::rlong() { return static_cast<int64_t>(rfixed(8)); }

float Tudp_p::rfloat() {
    uint32_t u = static_cast<uint32_t>(rfixed(4));
    float f;
    // Copies the bits unchanged; a cast would convert the number instead.
    std::memcpy(&f, &u, 4);
    return f;
}

double Tudp_p::rdouble() {
    uint64_t u = rfixed(8);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

void Tudp_p::rbytes(int32_t n) {
    // A negative count skips nothing, so the position never moves back this way.
    if (n < 0) n = 0;
    int64_t next = static_cast<int64_t>(readpos) + n;
    // A position already past the end comes back to the end as well.
    if (next > size()) next = size();
    readpos = static_cast<int32_t>(next);
}

String Tudp_p::rsstr() {
    int64_t at = take(1);
    if (at < 0) return String();
    int n = d[static_cast<size_t>(at)];
    // A length beyond the packet gives an empty string and uses up the length byte alone.
    if (avail() < n) return String();
    String s(static_cast<size_t>(n), u'\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = d[static_cast<size_t>(readpos + i)];
    readpos += n;
    return s;
}

String Tudp_p::rstr() {
    int64_t at = take(2);
    if (at < 0) return String();
    // Two length bytes, the low one first; otherwise as in rsstr.
    int n = d[static_cast<size_t>(at)] | (d[static_cast<size_t>(at + 1)] << 8);
    if (avail() < n) return String();
    String s(static_cast<size_t>(n), u'\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = d[static_cast<size_t>(readpos + i)];
    readpos += n;
    return s;
}

String Tudp_p::rtstr(uint8_t term) {
    String s;
    if (readpos < 0 || readpos >= size()) return s;
    while (readpos < size()) {
        uint8_t b = d[static_cast<size_t>(readpos)];
        ++readpos;
        // The terminator is consumed but not returned; without one, the rest of the packet is the
        // text.
        if (b == term) break;
        s.push_back(b);
    }
    return s;
}

std::optional<Bank> Tudp_p::rbank() {
    int64_t at = take(2);
    if (at < 0) return std::nullopt;
    int n = d[static_cast<size_t>(at)] | (d[static_cast<size_t>(at + 1)] << 8);
    int64_t from = take(n);
    // A block cut short gives nullopt, while a count of 0 gives an empty bank.
    if (from < 0) return std::nullopt;
    return Bank(std::vector<uint8_t>(d.begin() + from, d.begin() + from + n));
}

}  // namespace zk
