// Map files from anywhere: the reader never crashes, never hangs and never
// makes a grid larger than the clamped size, whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/transfer.h"
#include "game/game.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/world.h"

namespace {

// At namespace scope because the captureless exit handler in setup() cannot reach a local.
std::string work_dir;

bool setup() {
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    // A writable array, since mkdtemp replaces the X's in place.
    char dir[] = "/tmp/zk-fuzz-map-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    work_dir = dir;
    // Registered after work_dir was constructed, so it runs before that string is destroyed.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_dir, ec);
    });
    zk::create_dir(u"maps");
    zk::map_tables_create();
    zk::world_tables_setup();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setup();
    (void)ready;
    // The path is relative and lands in the scratch folder setup() changed into; "wb" truncates,
    // so no bytes of a longer earlier input remain.
    std::FILE* f = std::fopen("maps/fuzz.map", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zk::map_load(u"fuzz", u"maps/");
    // The constant is a highest index, so a side may hold one tile more.
    if (zk::map.width() > zk::kMaxMapIndex + 1 || zk::map.height() > zk::kMaxMapIndex + 1) std::abort();
    zk::clear();
    zk::Tres::freeall();
    return 0;
}
