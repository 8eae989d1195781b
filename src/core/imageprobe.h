// Picture header probe: width, height, colour count and a short description
// of JPEG, GIF, BMP, PNG and TGA files, read from the header alone.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text.h"

namespace zk {

struct ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t colors = 0;  // 2^bits kept in 32 bits (2^32 and above become 0)
    String info;
};

// By the file name's extension first, then by content (the description then
// says what the file really is). None when the file is no readable picture.
// A path beginning "http://" is read from the web in the background through
// the HTTP client: until its answer has come (the frame loop takes it in) the
// picture is answered as missing, then from the body kept.
std::optional<ImageInfo> GetImageInfo(StringView path);

std::optional<ImageInfo> GetJPEGInfo(StringView path);
std::optional<ImageInfo> GetGIFInfo(StringView path);
std::optional<ImageInfo> GetBMPInfo(StringView path);
std::optional<ImageInfo> GetPNGInfo(StringView path);
std::optional<ImageInfo> GetTGAInfo(StringView path);

int GotJPEG(StringView path);
int GotGIF(StringView path);
int GotBMP(StringView path);
int GotPNG(StringView path);
// With flag 1 the extension must also be "tga".
int GotTGA(StringView path, int flag);

}  // namespace zk
