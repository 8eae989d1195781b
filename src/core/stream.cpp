/*
 * Builds little-endian numbers and one-byte-per-character text on the virtual read and write that
 * files and memory supply. Typed reads go through read_exact, so a short read throws, while
 * read_line just stops at the end. A FileStream owns its handle from opening to close and behaves
 * as an empty stream once closed.
 */
#include "core/stream.h"

#include <cstring>

#include "core/error.h"
#include "core/files.h"

namespace zk {

void Stream::read_exact(void* buf, size_t n) {
    // Bytes read before the shortage stay consumed: the position is not put back when this throws.
    if (read(buf, n) != n) throw StreamError();
}

uint8_t Stream::read_byte() { uint8_t b[1]; read_exact(b, 1); return b[0]; }

uint16_t Stream::read_short() {
    uint8_t b[2];
    read_exact(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t Stream::read_int() {
    uint8_t b[4];
    read_exact(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

int64_t Stream::read_long() {
    // The low half comes first in the stream. Going through uint32_t keeps a negative low half
    // from spreading its sign over the high one.
    uint32_t lo = static_cast<uint32_t>(read_int());
    uint32_t hi = static_cast<uint32_t>(read_int());
    return static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
}

float Stream::read_float() {
    uint32_t u = static_cast<uint32_t>(read_int());
    float f;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&f, &u, 4);
    return f;
}

double Stream::read_double() {
    uint64_t u = static_cast<uint64_t>(read_long());
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

String Stream::read_line() {
    String line;
    uint8_t b;
    // An empty line and the end of the stream both return an empty text, so callers tell them
    // apart with eof().
    while (read(&b, 1) == 1) {
        if (b == '\n' || b == 0) break;
        if (b != '\r') line += static_cast<char16_t>(b);
    }
    return line;
}

String Stream::read_string(size_t n) {
    std::string bytes(n, '\0');
    read_exact(bytes.data(), n);
    return latin1(bytes);
}

void Stream::write_byte(uint8_t v) { write(&v, 1); }
void Stream::write_short(uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; write(b, 2); }
void Stream::write_int(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    write(b, 4);
}
void Stream::write_long(int64_t v) {
    write_int(static_cast<int32_t>(static_cast<uint64_t>(v)));
    write_int(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
}
void Stream::write_float(float v) { uint32_t u; std::memcpy(&u, &v, 4); write_int(static_cast<int32_t>(u)); }
void Stream::write_double(double v) { uint64_t u; std::memcpy(&u, &v, 8); write_long(static_cast<int64_t>(u)); }

void Stream::write_string(StringView text) {
    std::string bytes = to_latin1(text);
    write(bytes.data(), bytes.size());
}

void Stream::write_line(StringView text) {
    write_string(text);
    write("\r\n", 2);
}

FileStream::~FileStream() { close(); }

size_t FileStream::read(void* buf, size_t n) { return f_ ? std::fread(buf, 1, n, f_) : 0; }
size_t FileStream::write(const void* buf, size_t n) { return f_ ? std::fwrite(buf, 1, n, f_) : 0; }

bool FileStream::eof() {
    if (!f_) return true;
    // The C library reports the end only after a read has hit it, so one byte is fetched and put
    // back.
    int c = std::fgetc(f_);
    if (c == EOF) return true;
    std::ungetc(c, f_);
    return false;
}

int64_t FileStream::pos() { return f_ ? static_cast<int64_t>(std::ftell(f_)) : 0; }
bool FileStream::seek(int64_t p) { return f_ && std::fseek(f_, static_cast<long>(p), SEEK_SET) == 0; }

int64_t FileStream::size() {
    if (!f_) return 0;
    // The position is saved and restored, so asking for the size does not disturb reading.
    long here = std::ftell(f_);
    std::fseek(f_, 0, SEEK_END);
    long end = std::ftell(f_);
    std::fseek(f_, here, SEEK_SET);
    return end;
}

void FileStream::close() {
    if (f_) std::fclose(f_);
    // Clearing the handle makes a second close harmless, such as the destructor's after an
    // explicit one.
    f_ = nullptr;
}

bool FileStream::flush() { return f_ && std::fflush(f_) == 0; }

bool FileStream::take_error() {
    if (!f_ || !std::ferror(f_)) return false;
    std::clearerr(f_);
    return true;
}

std::unique_ptr<FileStream> FileStream::open_read(StringView path) {
    std::string native = resolve_read_path(path);
    if (native.empty()) return nullptr;
    std::FILE* f = open_regular_file(native);
    if (!f) return nullptr;
    return std::unique_ptr<FileStream>(new FileStream(f));
}

std::unique_ptr<FileStream> FileStream::open_write(StringView path) {
    std::FILE* f = open_write_file(native_path(path), false);
    if (!f) return nullptr;
    return std::unique_ptr<FileStream>(new FileStream(f));
}

std::unique_ptr<FileStream> FileStream::open_append(StringView path) {
    std::FILE* f = open_write_file(native_path(path), true);
    if (!f) return nullptr;
    return std::unique_ptr<FileStream>(new FileStream(f));
}

size_t MemoryStream::read(void* buf, size_t n) {
    // The position can lie past the data when a caller shrinks the vector through bytes(); the
    // unsigned difference would then wrap to a huge count.
    size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
    if (n > avail) n = avail;
    if (n) std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

size_t MemoryStream::write(const void* buf, size_t n) {
    // Overwrites from the position and grows only past the end: 4 bytes written at position 8 of
    // 10 give a size of 12.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    if (n) std::memcpy(data_.data() + pos_, buf, n);
    pos_ += n;
    return n;
}

bool MemoryStream::seek(int64_t p) {
    // The end itself is allowed, and writing there appends.
    if (p < 0 || static_cast<uint64_t>(p) > data_.size()) return false;
    pos_ = static_cast<size_t>(p);
    return true;
}

}  // namespace zk
