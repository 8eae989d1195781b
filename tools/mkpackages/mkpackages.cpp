// Builds the two built-in data packages from images drawn here, through the
// program's own package writer: mkpackages <output folder>.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "../common/png_writer.h"
#include "core/files.h"
#include "core/package.h"

using zk::tools::Image;
using zk::tools::Rgba;

namespace {

using Shader = std::function<Rgba(float u, float v)>;  // u, v in 0..1

Image draw(int w, int h, const Shader& shade) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = shade((x + 0.5f) / w, (y + 0.5f) / h);
    return img;
}

// Clamps before scaling, so shaders may overshoot 0..1 without wrapping the byte. Halves round up:
// 0.5 gives 127.5, stored as 128.
uint8_t level(float f) { return static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, f)) * 255.0f)); }

Rgba grey(float f, float a = 1.0f) { return Rgba{level(f), level(f), level(f), level(a)}; }

// Distance from the image centre, scaled so that the middle of each edge is 1. Corners reach about
// 1.41, so 1 - radial goes negative there and relies on level() to clamp it to 0.
float radial(float u, float v) { return std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f; }

// Colour is white everywhere and only alpha cuts the shape, with a hard edge and no partial alpha.
Shader disc() {
    return [](float u, float v) { return grey(1.0f, radial(u, v) <= 1.0f ? 1.0f : 0.0f); };
}

// Stops at the first image that fails to write; those already written stay in the folder.
bool write_images(const std::string& folder, const std::vector<std::pair<std::string, Image>>& images) {
    zk::create_dir(zk::from_utf8(folder), true);
    for (const auto& [name, img] : images) {
        std::string png = zk::tools::encode_png(img);
        if (!zk::write_file_atomic(zk::from_utf8(folder + "/" + name), png)) return false;
    }
    return true;
}

}  // namespace

// Exit status is 2 for wrong usage, 1 when a step fails and 0 once both packages are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkpackages <output folder>\n");
        return 2;
    }
    std::string out = argv[1];
    std::vector<std::pair<std::string, Image>> lighting = {
        {"gfx_toning.png", draw(16, 16, [](float u, float) { return grey(u); })},
        {"gfx_light.png", draw(64, 64, [](float u, float v) { return grey(1.0f - radial(u, v)); })},
        {"gfx_flashlight.png", draw(64, 32, [](float u, float v) { return grey(u * (1.0f - std::fabs(v - 0.5f) * 2.0f)); })},
        {"gfx_penumbra.png", draw(32, 32, [](float u, float) { return grey(1.0f - u); })},
        {"gfx_roommap.png", draw(16, 16, [](float, float) { return grey(0.0f); })},
        {"gfx_roommap_invert.png", draw(16, 16, [](float, float) { return grey(1.0f); })},
        {"gfx_stream.png", draw(32, 8, [](float u, float) { return grey(0.5f + 0.5f * std::sin(u * 6.2831853f)); })},
        {"gfx_blur.png", draw(16, 16, [](float u, float v) { return grey(0.5f, 1.0f - radial(u, v)); })},
        {"gfx_shadowmap.png", draw(16, 16, [](float, float) { return grey(0.0f, 0.5f); })},
        {"gfx_oclussionmap.png", draw(16, 16, [](float u, float v) { return grey((u + v) * 0.5f); })},
    };
    // The arrow widens with v. In its 8x8 grid, row 0 (v = 0.0625) is empty because the nearest
    // columns give 0.125, row 1 has two opaque pixels and row 7 all eight.
    std::vector<std::pair<std::string, Image>> shapes = {
        {"minimap_player.png", draw(8, 8, disc())},
        {"minimap_arrow.png", draw(8, 8, [](float u, float v) { return grey(1.0f, std::fabs(u - 0.5f) * 2.0f <= v ? 1.0f : 0.0f); })},
        {"hud_radar_mask.png", draw(64, 64, disc())},
        {"line.png", draw(4, 1, [](float, float) { return grey(1.0f); })},
    };
    for (int size : {8, 16, 32, 64, 128, 256, 512})
        shapes.push_back({"circle" + std::to_string(size) + "px.png", draw(size, size, disc())});

    // The package writer lists a folder below the working folder.
    if (!zk::change_dir(zk::from_utf8(out))) return 1;
    // Points at the vectors above rather than copying the images, so they must outlive the loop.
    struct Pack {
        const char* name;
        std::vector<std::pair<std::string, Image>>* images;
    };
    for (Pack p : {Pack{"lighting", &lighting}, Pack{"basicshapes", &shapes}}) {
        std::string folder = std::string("images_") + p.name;
        // A run that returned early leaves its image folder behind; clearing it first keeps stale
        // images out of the new package.
        zk::delete_dir(zk::from_utf8(folder), true);
        if (!write_images(folder, *p.images)) return 1;
        // The list is static and outlives an iteration, so it is emptied to keep one package's
        // entries from carrying over to the next.
        zk::TPackage::list.clear();
        const std::string package = std::string(p.name) + ".package";
        if (!zk::TPackage::ExportData(zk::from_utf8("/" + folder), zk::from_utf8(package))) return 1;
        // The program writes its files private; a package is shipped data,
        // which a server running as another user must be able to read.
        if (::chmod(package.c_str(), 0644) != 0) return 1;
        zk::delete_dir(zk::from_utf8(folder), true);
    }
    return 0;
}
