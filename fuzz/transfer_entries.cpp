// Lines of arbitrary text offered to the transfer list as map code offers
// them (the script function's line handling, charged to the map): never a
// crash, never a read outside the folder it runs in, and every download
// entry kept names a picture or a sound by a safe path, once.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"
#include "core/text.h"
#include "core/transfer.h"
#include "lua/lua_budget.h"

namespace {

std::string fuzz_transfer_folder;

void fuzz_transfer_remove() {
    if (chdir("/") == 0) std::filesystem::remove_all(fuzz_transfer_folder);
}

bool fuzz_transfer_prepare() {
    char tmpl[] = "/tmp/zk-fuzz-transfer-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    fuzz_transfer_folder = tmpl;
    std::atexit(fuzz_transfer_remove);
    std::filesystem::create_directories("maps/sub");
    std::filesystem::create_directories("gfx");
    for (const char* f : {"maps/a.png", "maps/sub/b.wav", "maps/noext", "gfx/c.jpg"}) std::ofstream(f) << "data";
    zk::set_sysfolder = u"sys";
    zk::set_silent = 1;
    zk::e_server = 1;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_transfer_prepare();
    (void)ready;
    zk::e_server_files.clear();
    zk::Tres::freeall();
    zk::lua_budget_map_reset();
    zk::lua_map_body_running = true;
    const zk::String text = zk::latin1(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& line : zk::split(text, u"\n"))
        if (!line.empty()) zk::Tres::addScriptTransfer(line);
    zk::lua_map_body_running = false;
    for (size_t i = 0; i < zk::e_server_files.size(); ++i) {
        const zk::String& entry = zk::e_server_files[i];
        if (std::count(zk::e_server_files.begin(), zk::e_server_files.end(), entry) != 1) std::abort();
        const size_t gt = entry.find(u'>');
        if (gt == zk::String::npos) continue;
        const zk::String dest = zk::trimstr(entry.substr(gt + 1));
        if (!zk::path_is_safe(dest) || zk::transfer_file_kind(dest) == 0) std::abort();
    }
    return 0;
}
