// Byte streams: files, memory banks and the typed little-endian readers and
// writers on top of them. Reading past the end throws StreamError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/bank.h"
#include "core/text.h"

namespace zk {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to n bytes; returns how many were read.
    virtual size_t read(void* buf, size_t n) = 0;
    // Writes n bytes; returns how many were written.
    virtual size_t write(const void* buf, size_t n) = 0;
    virtual bool eof() = 0;
    virtual int64_t pos() = 0;
    virtual bool seek(int64_t pos) = 0;
    virtual int64_t size() = 0;
    virtual void close() {}

    // Typed access; every reader throws StreamError when the bytes are not there.
    void read_exact(void* buf, size_t n);
    uint8_t read_byte();
    uint16_t read_short();
    int32_t read_int();
    int64_t read_long();
    float read_float();
    double read_double();
    // Bytes up to a line feed, a zero byte or the end; carriage returns dropped;
    // one character per byte. At the end of the stream: an empty text.
    String read_line();
    // n bytes as characters (StreamError when fewer remain).
    String read_string(size_t n);

    void write_byte(uint8_t v);
    void write_short(uint16_t v);
    void write_int(int32_t v);
    void write_long(int64_t v);
    void write_float(float v);
    void write_double(double v);
    // The low 8 bits of each character, then CR LF.
    void write_line(StringView text);
    // The low 8 bits of each character.
    void write_string(StringView text);
};

// A file opened through the file layer (see files.h).
class FileStream : public Stream {
public:
    ~FileStream() override;
    size_t read(void* buf, size_t n) override;
    size_t write(const void* buf, size_t n) override;
    bool eof() override;
    int64_t pos() override;
    bool seek(int64_t pos) override;
    int64_t size() override;
    void close() override;
    bool flush();
    // Whether a read or write failed since the last call; clears that state.
    bool take_error();

    // Null when the file cannot be opened.
    static std::unique_ptr<FileStream> open_read(StringView path);
    static std::unique_ptr<FileStream> open_write(StringView path);   // truncates
    static std::unique_ptr<FileStream> open_append(StringView path);

private:
    explicit FileStream(std::FILE* f) : f_(f) {}
    std::FILE* f_ = nullptr;
};

// A stream over bytes held in memory (a bank, an embedded file, a packet).
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    size_t read(void* buf, size_t n) override;
    size_t write(const void* buf, size_t n) override;
    bool eof() override { return pos_ >= data_.size(); }
    int64_t pos() override { return static_cast<int64_t>(pos_); }
    bool seek(int64_t pos) override;
    int64_t size() override { return static_cast<int64_t>(data_.size()); }
    std::vector<uint8_t>& bytes() { return data_; }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

}  // namespace zk
