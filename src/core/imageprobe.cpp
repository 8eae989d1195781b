/*
 * Reads the headers of pictures to report size, colour count and a line about the format, without
 * decoding pixels. GetImageInfo is the way in: probe tries the parser that fits the extension,
 * then goes by the file's own signature. The parsers and signature tests open their data through
 * open_image, so local files and web pictures look alike to them. A web picture is first requested
 * through web_picture, and GetImageInfo gives nothing until a later call finds the answer in
 * g_web. It then lends the body to the parsers through g_fetched for the length of one probe.
 */
#include "core/imageprobe.h"

#include <map>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/stream.h"
#include "core/program.h"

namespace zk {

namespace {

// Letter case of the prefix does not matter; other paths go to the file layer.
bool is_web(StringView path) { return lower(mid(path, 0, 7)) == u"http://"; }

// The body of the web picture being probed: one probe asks for the file
// several times, and it is fetched once.
struct Fetched {
    String path;
    std::optional<std::string> body;
};
// Filled by GetImageInfo just around its call of probe. Outside that span a parser called directly
// with a web address finds no body and returns nothing.
std::optional<Fetched> g_fetched;

// Web pictures asked for: done once the answer came, with the body or none.
struct WebPicture {
    bool done = false;
    std::optional<std::string> body;
};
std::map<String, WebPicture> g_web;

// The body of a web picture whose answer has come; asks for it the first
// time (nothing until then).
const WebPicture* web_picture(StringView path) {
    String key(path);
    auto it = g_web.find(key);
    if (it != g_web.end()) return &it->second;
    // Finished entries are dropped only when the table is full; open requests stay, as their
    // answers still need a place. If open requests alone fill it, the caller gets null. A pointer
    // returned earlier may dangle after this line, so it must not be kept across calls.
    if (g_web.size() >= constants::kImageProbeWebEntries) std::erase_if(g_web, [](const auto& e) { return e.second.done; });
    if (g_web.size() >= constants::kImageProbeWebEntries) return nullptr;
    // The entry goes in before the request, so the callback finds it even if the answer comes
    // before http_read_later returns.
    g_web.emplace(key, WebPicture{});
    // The key is captured by value because `path` is a view that may be gone when the answer
    // comes. The entry is looked up again, not held by pointer, so a missing one is simply
    // ignored.
    auto done = [key](std::optional<std::string> body) {
        auto at = g_web.find(key);
        if (at == g_web.end()) return;
        at->second.done = true;
        at->second.body = std::move(body);
    };
    // A request that could not be started counts as done without a body, so callers do not wait
    // for an answer that will not come.
    if (!http_read_later(to_latin1(key), constants::kImageProbeHttpBytes, done)) g_web[key].done = true;
    return &g_web[key];
}

std::optional<std::string> web_body(StringView path) {
    if (g_fetched && g_fetched->path == path) return g_fetched->body;
    return std::nullopt;
}

// The parsers open the same picture several times and read from the start each time, so a web body
// is copied into a new stream per call.
std::unique_ptr<Stream> open_image(StringView path) {
    if (!is_web(path)) return open_read_stream(path);
    auto body = web_body(path);
    if (!body) return nullptr;
    return std::make_unique<MemoryStream>(std::vector<uint8_t>(body->begin(), body->end()));
}

// Sequential big- and little-endian reads; a short read throws StreamError.
class Reader {
public:
    explicit Reader(Stream& s) : s_(s) {}
    uint8_t byte() { return s_.read_byte(); }
    // The first byte is read in a statement of its own, since C++ does not fix which side of "|"
    // is evaluated first. The bytes 1 and 44 give 300 here and 11265 in le16.
    uint32_t be16() { uint32_t a = byte(); return (a << 8) | byte(); }
    uint32_t le16() { uint32_t a = byte(); return a | (uint32_t(byte()) << 8); }
    uint32_t be32() { uint32_t a = be16(); return (a << 16) | be16(); }
    uint32_t le32() { uint32_t a = le16(); return a | (le16() << 16); }
    // Skips n bytes; false when the stream ends first.
    bool skip(int64_t n) {
        uint8_t buf[4096];
        // Skips by reading and discarding, so the stream need not be able to seek. An n of zero or
        // less succeeds without reading.
        while (n > 0) {
            size_t want = n < static_cast<int64_t>(sizeof buf) ? static_cast<size_t>(n) : sizeof buf;
            size_t got = s_.read(buf, want);
            if (got == 0) return false;
            n -= static_cast<int64_t>(got);
        }
        return true;
    }
    bool at_end() { return s_.eof(); }

private:
    Stream& s_;
};

// The first n bytes of a file, or nothing when it is shorter or unreadable.
std::optional<std::vector<uint8_t>> header(StringView path, size_t n) {
    auto s = open_image(path);
    if (!s) return std::nullopt;
    std::vector<uint8_t> b(n);
    size_t got = 0;
    // One read may give fewer bytes than asked, so it goes on until n are there; a read of 0 means
    // the file is too short.
    while (got < n) {
        size_t r = s->read(b.data() + got, n - got);
        if (r == 0) return std::nullopt;
        got += r;
    }
    return b;
}

// These readers do not check bounds: the caller must have asked header for enough bytes, o + 2 for
// le16 and o + 4 for the 32-bit ones.
uint32_t le16(const std::vector<uint8_t>& b, size_t o) { return b[o] | (uint32_t(b[o + 1]) << 8); }
uint32_t le32(const std::vector<uint8_t>& b, size_t o) { return le16(b, o) | (le16(b, o + 2) << 16); }
uint32_t be32(const std::vector<uint8_t>& b, size_t o) {
    return (uint32_t(b[o]) << 24) | (uint32_t(b[o + 1]) << 16) | (uint32_t(b[o + 2]) << 8) | b[o + 3];
}

// 2^k computed in 64 bits and kept in 32.
int32_t pow2(int64_t k) {
    // A shift by 64 or more is undefined, hence the guard. 8 gives 256 and 24 gives 16777216,
    // while 32 to 63 give 0 because the set bit lies above the 32 kept.
    if (k < 0 || k >= 64) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(uint64_t(1) << k));
}

// What follows the last point, in lower case and without the point; empty when there is none.
String extension(StringView path) {
    auto dot = path.rfind(u'.');
    return dot == StringView::npos ? String() : lower(path.substr(dot + 1));
}

// Checks the eight signature bytes and the name of the first chunk at offset 12, passing over the
// chunk length at 8 to 11. The caller must supply at least 16 bytes.
bool has_png_signature(const std::vector<uint8_t>& b) {
    static constexpr uint8_t sig[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    for (int i = 0; i < 8; ++i)
        if (b[i] != sig[i]) return false;
    return b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R';
}

}  // namespace

// Walks the segments from the start of the file until a frame header gives the size. A file that
// ends between segments still returns the info text without a size; one that ends inside a field
// throws StreamError and gives nothing.
std::optional<ImageInfo> GetJPEGInfo(StringView path) {
    auto s = open_image(path);
    if (!s) return std::nullopt;
    try {
        Reader r(*s);
        if (r.byte() != 0xFF || r.byte() != 0xD8) return std::nullopt;
        ImageInfo out;
        // Passes over the marker of the first segment unchecked; the identifier read below decides
        // between the two info texts.
        r.skip(2);
        int64_t n = r.be16();
        if (n < 2) return std::nullopt;
        uint8_t id[5];
        for (auto& c : id) c = r.byte();
        // A segment length counts its own two bytes, so those and the five of the identifier are
        // already used up. With the two version bytes that makes 9, and a usual JFIF length of 16
        // leaves 7 to skip.
        int64_t read_in_segment = 2 + 5;
        if (id[0] != 'J' || id[1] != 'F' || id[2] != 'I' || id[3] != 'F' || id[4] != 0) {
            out.info = u"Not a 100% JFIF-compliant JPEG file";
        } else {
            int major = r.byte(), minor = r.byte();
            read_in_segment += 2;
            out.info = u"JFIF version " + str(major) + u"." + (minor < 10 ? u"0" : u"") + str(minor);
        }
        // A length smaller than what was already read would make the skip count negative.
        if (n < read_in_segment) return std::nullopt;
        if (!r.skip(n - read_in_segment)) return out;

        bool need_ff = true;
        for (;;) {
            if (need_ff) {
                if (r.at_end()) return out;
                if (r.byte() != 0xFF) return std::nullopt;
            }
            uint8_t marker = r.byte();
            int64_t length = r.be16();
            // Markers C0 to C3 are frame headers, which store height before width. Precision is
            // bits per component, so 8 bits and 3 components give 2^24 = 16777216 colours.
            if (marker >= 0xC0 && marker <= 0xC3) {
                int64_t precision = r.byte();
                out.height = static_cast<int32_t>(r.be16());
                out.width = static_cast<int32_t>(r.be16());
                int64_t components = r.byte();
                out.colors = pow2(precision * components);
                return out;
            }
            // A length below 2 would walk back over the same bytes forever.
            if (length < 2) return std::nullopt;
            if (!r.skip(length - 2)) return out;
            // Fill bytes of zero; the first other byte stands for the next 0xFF.
            for (;;) {
                if (r.at_end()) return out;
                if (r.byte() != 0) break;
            }
            // The loop above has already taken the byte that stands for 0xFF, so the next round
            // starts at the marker itself.
            need_ff = false;
        }
    } catch (const StreamError&) {
        return std::nullopt;
    }
}

// The signature is read on its own first, so a file of another kind is turned down before the
// longer header is asked for.
std::optional<ImageInfo> GetGIFInfo(StringView path) {
    auto sig = header(path, 3);
    if (!sig || (*sig)[0] != 'G' || (*sig)[1] != 'I' || (*sig)[2] != 'F') return std::nullopt;
    stdout_line(u"Got GIF???");
    auto b = header(path, 11);
    if (!b) return std::nullopt;
    ImageInfo out;
    out.info = u"GIF version " + latin1(std::string((*b).begin() + 3, (*b).begin() + 6));
    out.width = static_cast<int32_t>(le16(*b, 6));
    out.height = static_cast<int32_t>(le16(*b, 8));
    // The low three bits hold the bits per palette entry index less one: 7 means 8 bits and 256
    // colours.
    out.colors = pow2(((*b)[10] & 7) + 1);
    return out;
}

std::optional<ImageInfo> GetBMPInfo(StringView path) {
    auto sig = header(path, 18);
    if (!sig || (*sig)[0] != 'B' || (*sig)[1] != 'M') return std::nullopt;
    // Offset 14 holds the size of the info header, which tells the layouts apart.
    bool v3 = le32(*sig, 14) == 40;
    // With the 40-byte header the size comes first; other headers are read
    // as if the following fields came right after the header size.
    size_t at = v3 ? 26 : 18;
    // `at` points to the plane count, with bits per pixel 2 bytes further and the compression code
    // 4 further. That code ends at at + 7, hence 8 more bytes: 34 in all for the 40-byte header,
    // 26 otherwise.
    auto b = header(path, at + 8);
    if (!b) return std::nullopt;
    ImageInfo out;
    // Width and height are filled in for the 40-byte header alone. The signed cast keeps a
    // negative height, which BMP uses for rows stored top down.
    if (v3) {
        out.width = static_cast<int32_t>(le32(*b, 18));
        out.height = static_cast<int32_t>(le32(*b, 22));
    }
    out.colors = pow2(le16(*b, at + 2));
    switch (le32(*b, at + 4)) {
        case 0: out.info = u"No compression"; break;
        case 1: out.info = u"RLE-8 compression"; break;
        case 2: out.info = u"RLE-4 compression"; break;
        default: out.info = u"Unknown compression"; break;
    }
    return out;
}

std::optional<ImageInfo> GetPNGInfo(StringView path) {
    auto b = header(path, 26);
    if (!b || !has_png_signature(*b)) return std::nullopt;
    ImageInfo out;
    out.width = static_cast<int32_t>(be32(*b, 16));
    out.height = static_cast<int32_t>(be32(*b, 20));
    // Byte 24 is the depth of one sample, not of a whole pixel, so 8 gives 256 for an RGB picture
    // too.
    out.colors = pow2((*b)[24]);
    switch ((*b)[25]) {
        case 0: out.info = u"Pixels represented by grayscale values"; break;
        case 2: out.info = u"Pixels represented by RGB values"; break;
        case 3: out.info = u"Pixels represented by palette indices"; break;
        case 4: out.info = u"Pixels represented by grayscale values plus alpha"; break;
        case 6: out.info = u"Pixels represented by RGB values plus alpha"; break;
        default: out.info = u"Unknown pixel format"; break;
    }
    return out;
}

// TGA has no signature at its start, so a file of 18 bytes or more gives a result whatever it
// holds. The caller must have a reason to take it for a TGA, which is why probe goes by the
// extension.
std::optional<ImageInfo> GetTGAInfo(StringView path) {
    auto b = header(path, 18);
    if (!b) return std::nullopt;
    ImageInfo out;
    switch ((*b)[2]) {
        case 0: out.info = u"No image data present"; break;
        case 1: out.info = u"Uncompressed color-mapped image"; break;
        case 2: out.info = u"Uncompressed RGB image"; break;
        case 3: out.info = u"Uncompressed grayscale image"; break;
        case 9: out.info = u"RLE-compressed color-mapped image"; break;
        case 10: out.info = u"RLE-compressed RGB image"; break;
        case 11: out.info = u"RLE-compressed grayscale image"; break;
        case 32: out.info = u"Color-mapped image (Huffman/Delta/RLE-compressed)"; break;
        case 33: out.info = u"Color-mapped image (Huffman/Delta/RLE-compressed, 4-pass quadtree)"; break;
        default: out.info = u"Unknown image type"; break;
    }
    out.width = static_cast<int32_t>(le16(*b, 12));
    out.height = static_cast<int32_t>(le16(*b, 14));
    int depth = (*b)[16];
    // The low four bits of the descriptor give the number of alpha bits per pixel.
    switch ((*b)[17] & 15) {
        case 0: out.info += u", no alpha mask"; break;
        case 1: out.info += u", with background mask"; break;
        case 8: out.info += u", with alpha mask"; break;
        default: break;
    }
    // With a colour map, byte 7 gives the bits of one map entry and sets the colour count;
    // otherwise the pixel depth does. 32 bits count as 24, since the other 8 carry no colour,
    // giving 16777216.
    int k = (*b)[1] != 0 ? (*b)[7] : depth;
    out.colors = k == 32 ? pow2(24) : pow2(k);
    return out;
}

// Besides the two start bytes, the first segment must be followed by 0xFF, where the next marker
// begins. The 9 is the two length bytes plus the seven skipped, so a shorter segment is turned
// down.
int GotJPEG(StringView path) {
    auto s = open_image(path);
    if (!s) return 0;
    try {
        Reader r(*s);
        if (r.byte() != 0xFF || r.byte() != 0xD8) return 0;
        if (!r.skip(2)) return 0;
        int64_t n = r.be16();
        if (n < 9 || !r.skip(7) || !r.skip(n - 9)) return 0;
        return r.byte() == 0xFF ? 1 : 0;
    } catch (const StreamError&) {
        return 0;
    }
}

// Stricter than GetGIFInfo, which accepts the three letters with whatever version follows.
int GotGIF(StringView path) {
    auto b = header(path, 6);
    if (!b) return 0;
    std::string sig((*b).begin(), (*b).end());
    return sig == "GIF87a" || sig == "GIF89a" ? 1 : 0;
}

// Accepts the 40-byte info header alone, so a BMP with another header is reported only when its
// extension is bmp.
int GotBMP(StringView path) {
    auto b = header(path, 18);
    return b && (*b)[0] == 'B' && (*b)[1] == 'M' && le32(*b, 14) == 40 ? 1 : 0;
}

int GotPNG(StringView path) {
    auto b = header(path, 16);
    return b && has_png_signature(*b) ? 1 : 0;
}

// With flag 1 the extension must be tga as well, because nonzero sizes and a common depth are weak
// evidence that other files can meet by chance.
int GotTGA(StringView path, int flag) {
    if (flag == 1 && extension(path) != u"tga") return 0;
    auto b = header(path, 17);
    if (!b) return 0;
    int depth = (*b)[16];
    return le16(*b, 12) > 0 && le16(*b, 14) > 0 && (depth == 8 || depth == 16 || depth == 24 || depth == 32) ? 1 : 0;
}

namespace {
// Declared ahead because GetImageInfo calls it before its definition below.
std::optional<ImageInfo> probe(StringView path);
}  // namespace

std::optional<ImageInfo> GetImageInfo(StringView path) {
    if (is_web(path)) {
        const WebPicture* web = web_picture(path);
        // Nothing here can mean that the answer is still on its way or that the table is full, so
        // a later call may succeed.
        if (!web || !web->done) return std::nullopt;
        // The body is copied, so the parsers do not depend on the entry in g_web. Resetting it
        // after the probe frees the copy, while g_web keeps its own for the next call.
        g_fetched = Fetched{String(path), web->body};
        auto r = probe(path);
        g_fetched.reset();
        return r;
    }
    return probe(path);
}

namespace {

std::optional<ImageInfo> probe(StringView path) {
    const String ext = extension(path);
    std::optional<ImageInfo> r;
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe" || ext == u"jfif") r = GetJPEGInfo(path);
    else if (ext == u"gif") r = GetGIFInfo(path);
    else if (ext == u"bmp") r = GetBMPInfo(path);
    else if (ext == u"png") r = GetPNGInfo(path);
    else if (ext == u"tga") r = GetTGAInfo(path);
    // A parser that accepts the file under its extension settles the matter; the signature tests
    // run only after it failed or when the extension is unknown.
    if (r) return r;

    // Keeps size and colours but puts the text in place of the format line, to tell that the name
    // does not fit the content.
    auto really = [](std::optional<ImageInfo> found, const char16_t* text) {
        if (found) found->info = text;
        return found;
    };
    // A PNG named x.jpg fails in GetJPEGInfo at its first byte, 137 instead of 255, passes GotPNG
    // further down and is reported as really a PNG.
    if (GotJPEG(path)) if (auto f = GetJPEGInfo(path)) return really(f, u"This is really a JPEG file!");
    if (GotBMP(path)) if (auto f = GetBMPInfo(path)) return really(f, u"This is really a BMP file!");
    if (GotPNG(path)) if (auto f = GetPNGInfo(path)) return really(f, u"This is really a PNG file!");
    if (GotGIF(path)) if (auto f = GetGIFInfo(path)) return really(f, u"This is really a GIF file!");
    if (GotTGA(path, 1)) if (auto f = GetTGAInfo(path)) return really(f, u"This is really a TGA file!");
    return std::nullopt;
}

}  // namespace

}  // namespace zk
