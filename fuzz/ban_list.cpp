// The ban list reader on arbitrary file text: it never crashes, and what it
// keeps is written back and read again as the same bans.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/settings.h"
#include "core/text.h"
#include "net/bans.h"

namespace {

std::string folder;

void remove_folder() {
    if (chdir("/") == 0) std::filesystem::remove_all(folder);
}

bool prepare() {
    char tmpl[] = "/tmp/zk-fuzz-bans-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    folder = tmpl;
    std::atexit(remove_folder);
    std::filesystem::create_directory("sys");
    zk::set_sysfolder = u"sys";
    zk::set_debuglog = 0;
    zk::set_silent = 1;
    return true;
}

// The permanent bans, in no particular order (the file keeps them by type).
std::vector<std::u16string> snapshot() {
    std::vector<std::u16string> s;
    for (const auto& b : zk::Tban::list)
        if (b->temp == 0) s.push_back(zk::str(int32_t(b->typ)) + u"|" + b->data + u"|" + b->reason);
    std::sort(s.begin(), s.end());
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = prepare();
    (void)ready;
    zk::Tban::list.clear();
    {
        std::ofstream out("sys/bans.lst", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zk::Tban::loadall();
    const auto first = snapshot();
    zk::Tban::saveall();
    zk::Tban::list.clear();
    zk::Tban::loadall();
    if (snapshot() != first) std::abort();
    zk::Tban::list.clear();
    return 0;
}
