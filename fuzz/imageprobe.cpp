// Picture header probe on arbitrary bytes: the first byte picks the file
// name's extension, the rest is the file. Must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/imageprobe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The GIF reader announces itself on standard output; keep the run quiet.
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    static const std::string base =
        (std::filesystem::temp_directory_path() / ("zk_fuzz_imageprobe_" + std::to_string(::getpid()))).string();
    static const char* const ext[] = {".jpg", ".png", ".bmp", ".gif", ".tga", ".dat"};
    if (size == 0) return 0;
    std::string path = base + ext[data[0] % 6];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    zk::GetImageInfo(zk::from_utf8(path));
    std::remove(path.c_str());
    return 0;
}
