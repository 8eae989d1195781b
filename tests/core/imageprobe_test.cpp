/*
 * Checks how picture size, colour count and format are read from file headers. Small builders
 * assemble the header bytes, the fixture writes them into a temporary folder, and the path goes to
 * GetImageInfo or to one of the single-format detectors. None of the files holds real pixel data.
 * Web pictures take a second path: the first call only starts the request, TSmartSocket_UpdateAll
 * carries it through, and a later call with the same address finds the answer.
 */
#include "core/imageprobe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "net/smartsocket.h"
#include "testkit/http_server.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// BMP, GIF and TGA store the low byte first, PNG and JPEG the high byte, so 0x1234 is 34 12 in
// le16 and 12 34 in be16.
Bytes le16(unsigned v) { return Bytes{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
Bytes le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
Bytes be16(unsigned v) { return Bytes{char(v >> 8 & 0xFF), char(v & 0xFF)}; }
Bytes be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// The header chunk is 13 bytes long: 4 + 4 for the size, one each for depth and colour type, and
// three zeros. The checksum after it is zero, so a probe that verified it would reject these
// files.
Bytes png(unsigned w, unsigned h, int depth, int type) {
    return Bytes("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + char(depth) + char(type) +
           Bytes(3, '\0') + be32(0);
}
// The pixel offset 54 is the 14-byte file header plus a 40-byte info header. Only the declared
// header_size varies; the bytes written stay at 40.
Bytes bmp(unsigned header_size, unsigned w, unsigned h, int bits, unsigned compression) {
    return "BM" + le32(0) + le32(0) + le32(54) + le32(header_size) + le32(w) + le32(h) + le16(1) + le16(bits) +
           le32(compression) + Bytes(20, '\0');
}
const Bytes kSoi("\xFF\xD8", 2);
// A segment length counts its own two bytes: 2 + 7 + 7 = 16. The explicit 7 keeps the zero inside
// the literal, which would otherwise end the string after JFIF.
const Bytes kJfif = Bytes("\xFF\xE0", 2) + be16(16) + Bytes("JFIF\0\x01\x02", 7) + Bytes(7, '\0');
// The frame header stores the height before the width. Its length is 2 + 1 + 2 + 2 + 1 + 9 = 17,
// with three bytes for each of the three components.
Bytes sof(unsigned w, unsigned h) { return Bytes("\xFF\xC0", 2) + be16(17) + char(8) + be16(h) + be16(w) + char(3) + Bytes(9, '\0'); }
// A TGA header is 18 bytes with no signature, so a probe can go only by plausible fields and the
// file name.
Bytes tga(int cmap, int type, int cmap_bits, unsigned w, unsigned h, int depth, int desc) {
    return Bytes{0, char(cmap), char(type), 0, 0, 0, 0, char(cmap_bits)} + le32(0) + le16(w) + le16(h) + char(depth) +
           char(desc);
}

class ImageProbe : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("zk_imageprobe_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // When the subfolder does not exist the write fails silently and the path is still returned,
    // which gives the tests a path with no file.
    String put(const std::string& name, const Bytes& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return from_utf8((dir_ / name).string());
    }
    fs::path dir_;
};

TEST_F(ImageProbe, HeadersOfEachKind) {
    struct Case {
        std::string name;
        Bytes content;
        int32_t w, h, colors;
        std::u16string info;
    };
    // The colour count is 2 to the power of the bit depth: 8 gives 256 and 24 gives 16777216. For
    // 32 bits in a BMP the power no longer fits an int32_t and 0 is expected, while a 32-bit TGA
    // counts 24 bits without alpha. A colour-mapped TGA goes by the depth of its map, hence 65536
    // from 16. Where name and content disagree, the content decides and the text says so.
    const Case cases[] = {
        {"a.png", png(3, 2, 8, 2), 3, 2, 256, u"Pixels represented by RGB values"},
        {"b.png", png(7, 9, 16, 6), 7, 9, 65536, u"Pixels represented by RGB values plus alpha"},
        {"a.jpg", png(3, 2, 8, 3), 3, 2, 256, u"This is really a PNG file!"},
        {"c.bmp", bmp(40, 640, 480, 24, 0), 640, 480, 16777216, u"No compression"},
        {"d.bmp", bmp(40, 1, 1, 32, 1), 1, 1, 0, u"RLE-8 compression"},
        {"e.bmp", bmp(124, 5, 7, 24, 0), 0, 0, 1, u"Unknown compression"},
        {"f.jpg", kSoi + kJfif + sof(64, 32), 64, 32, 16777216, u"JFIF version 1.02"},
        {"g.jpg", kSoi + Bytes("\xFF\xE1", 2) + be16(8) + Bytes("Exif\0\0", 6) + sof(5, 6), 5, 6, 16777216,
         u"Not a 100% JFIF-compliant JPEG file"},
        // another segment, then fill bytes before the frame
        {"h.jpeg", kSoi + kJfif + Bytes("\xFF\xDB", 2) + be16(4) + "xy" + Bytes(3, '\0') + sof(2, 3).substr(0), 2, 3,
         16777216, u"JFIF version 1.02"},
        {"i.jpg", kSoi + kJfif, 0, 0, 0, u"JFIF version 1.02"},  // ends before a frame
        {"j.dat", kSoi + kJfif + sof(8, 8), 8, 8, 16777216, u"This is really a JPEG file!"},
        {"k.tga", tga(0, 2, 0, 4, 3, 32, 8), 4, 3, 16777216, u"Uncompressed RGB image, with alpha mask"},
        {"l.tga", tga(1, 9, 16, 4, 3, 8, 0), 4, 3, 65536, u"RLE-compressed color-mapped image, no alpha mask"},
        {"m.tga", tga(0, 77, 0, 1, 1, 24, 3), 1, 1, 16777216, u"Unknown image type"},
        {"n.bmp", tga(0, 2, 0, 4, 3, 24, 0), 0, 0, 0, u""},  // no BMP: and TGA only by its own extension
    };
    for (const auto& c : cases) {
        auto info = GetImageInfo(put(c.name, c.content));
        // An empty expected text marks a file that must give no result at all, unlike i.jpg, which
        // gives one with zero sizes.
        if (c.info.empty()) {
            EXPECT_FALSE(info) << c.name;
            continue;
        }
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->width, c.w) << c.name;
        EXPECT_EQ(info->height, c.h) << c.name;
        EXPECT_EQ(info->colors, c.colors) << c.name;
        EXPECT_EQ(info->info, c.info) << c.name;
    }
}

TEST_F(ImageProbe, GifIsAnnouncedOnStandardOutput) {
    // The low three bits of 0xF7 are 7, and a GIF colour table has 2 to the power of 7 + 1
    // entries, so 256.
    String path = put("a.gif", "GIF89a" + le16(10) + le16(20) + char(0xF7) + Bytes(4, '\0'));
    ::testing::internal::CaptureStdout();
    auto info = GetImageInfo(path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Got GIF???\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 10);
    EXPECT_EQ(info->height, 20);
    EXPECT_EQ(info->colors, 256);
    EXPECT_EQ(info->info, u"GIF version 89a");
}

TEST_F(ImageProbe, TextFileCountsAsTgaOnlyByName) {
    const Bytes text = "just some words in a text file\n";
    // With no signature to contradict it, plain text passes as a TGA under the .tga name, and the
    // same bytes under another name do not.
    EXPECT_TRUE(GetImageInfo(put("x.tga", text)));
    EXPECT_FALSE(GetImageInfo(put("x.dat", text)));
}

TEST_F(ImageProbe, BrokenFilesGiveNoResult) {
    EXPECT_FALSE(GetImageInfo(put("missing/none.png", "")));
    EXPECT_FALSE(GetImageInfo(from_utf8((dir_ / "nothing.png").string())));
    // Twenty bytes end right after the width, so the height is missing.
    EXPECT_FALSE(GetImageInfo(put("short.png", png(1, 1, 8, 2).substr(0, 20))));
    EXPECT_FALSE(GetImageInfo(put("short.jpg", kSoi + Bytes("\xFF\xE0\x00", 3))));
    // A segment length below 2 is no result, never an endless walk.
    for (unsigned len : {0u, 1u}) {
        String p = put("loop.jpg", kSoi + kJfif + Bytes("\xFF\xDB", 2) + be16(len) + sof(1, 1));
        EXPECT_FALSE(GetJPEGInfo(p)) << len;
    }
    // A length of 3 leaves a single byte of content, too little for the JFIF name.
    EXPECT_EQ(GotJPEG(put("tiny.jpg", kSoi + Bytes("\xFF\xE0", 2) + be16(3) + Bytes(20, '\xFF'))), 0);
}

TEST_F(ImageProbe, Detectors) {
    EXPECT_EQ(GotPNG(put("p", png(1, 1, 8, 2))), 1);
    EXPECT_EQ(GotBMP(put("b", bmp(40, 1, 1, 8, 0))), 1);
    // This detector refuses the 124-byte info header, although GetImageInfo still answers for such
    // a file named .bmp.
    EXPECT_EQ(GotBMP(put("b2", bmp(124, 1, 1, 8, 0))), 0);
    EXPECT_EQ(GotGIF(put("g", "GIF87a" + Bytes(7, '\0'))), 1);
    EXPECT_EQ(GotGIF(put("g2", "GIF90a" + Bytes(7, '\0'))), 0);
    EXPECT_EQ(GotJPEG(put("j", kSoi + kJfif + sof(1, 1))), 1);
    String t = put("t.TGA", tga(0, 2, 0, 1, 1, 24, 0));
    // With 1 as second argument the extension must be TGA in either case, so the same header named
    // .bin fails. With 0 the fields decide, and a zero width or a depth of 15 is refused.
    EXPECT_EQ(GotTGA(t, 1), 1);
    EXPECT_EQ(GotTGA(put("t.bin", tga(0, 2, 0, 1, 1, 24, 0)), 1), 0);
    EXPECT_EQ(GotTGA(put("t0.bin", tga(0, 2, 0, 0, 1, 24, 0)), 0), 0);
    EXPECT_EQ(GotTGA(put("t15.bin", tga(0, 2, 0, 1, 1, 15, 0)), 0), 0);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// The answer as the game sees it frame by frame: none at first, at once, then
// the picture's once the frame loop has taken the web answer in.
std::optional<ImageInfo> probe_over_frames(const String& url) {
    auto first = GetImageInfo(url);
    EXPECT_FALSE(first) << "answered before the request ran";
    // The steady clock is not moved by changes to the system time, and the limit keeps a request
    // that never ends from hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        TSmartSocket_UpdateAll();
        // An empty list means that no request is still running, so the answer has been taken in or
        // the request has failed.
        if (TSmartSocket::list.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return GetImageInfo(url);
}

TEST(ImageProbeWeb, AWebPictureIsReadThroughTheFrameLoop) {
    testkit::HttpServer web;
    web.body("/p.png", png(40, 30, 8, 6));
    web.body("/wrong.jpg", png(7, 9, 8, 2));
    auto at = [&](const std::string& rest) { return latin1(web.url() + rest); };
    auto info = probe_over_frames(at("/p.png"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 40);
    EXPECT_EQ(info->height, 30);
    // The content check reads the same answer again: one request each.
    info = probe_over_frames(at("/wrong.jpg"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->info, u"This is really a PNG file!");
    // Counted before the missing picture is asked for, as that request would add to the number.
    EXPECT_EQ(web.requests().size(), 2u);
    EXPECT_FALSE(probe_over_frames(at("/missing.png")));
}

}  // namespace
}  // namespace zk
