// A tiny PNG writer for the build tools that make our own images (data
// packages, tile sets): 8-bit RGBA, no filtering, zlib from the system.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zk::tools {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Pixels lie row by row, so at(3, 2) in an image 10 wide is element 23. Neither at() checks its
// range; callers must stay inside width and height.
class Image {
public:
    Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Rgba& at(int x, int y) { return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)]; }
    const Rgba& at(int x, int y) const {
        return px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
    }

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Most significant byte first, the order PNG wants: 300 goes out as 00 00 01 2C.
inline void png_put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts the data alone, while the CRC covers the type and the data; that is why the
// two are joined in body first. type must hold at least four characters.
inline void png_chunk(std::string& out, const char* type, const std::string& data) {
    png_put32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    png_put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The image as PNG file bytes.
inline std::string encode_png(const Image& img) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    png_put32(ihdr, static_cast<uint32_t>(img.width()));
    png_put32(ihdr, static_cast<uint32_t>(img.height()));
    // The explicit length is needed because the text holds zero bytes, at which a plain literal
    // would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, no filter choice, no interlace
    png_chunk(out, "IHDR", ihdr);
    std::string raw;
    for (int y = 0; y < img.height(); ++y) {
        // Each row opens with its filter byte, 0 for none, so a row takes 1 + 4 * width bytes.
        raw += '\0';
        for (int x = 0; x < img.width(); ++x) {
            const Rgba& p = img.at(x, y);
            raw += static_cast<char>(p.r);
            raw += static_cast<char>(p.g);
            raw += static_cast<char>(p.b);
            raw += static_cast<char>(p.a);
        }
    }
    // compressBound gives the worst case to allocate; compress then puts the real size into len,
    // and the buffer is trimmed to it.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    z.resize(len);
    png_chunk(out, "IDAT", z);
    png_chunk(out, "IEND", "");
    return out;
}

}  // namespace zk::tools
