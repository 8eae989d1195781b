// The command interpreter on arbitrary text: it never crashes, never nests
// without bound, and leaves the nesting depth at 0. Runs in an empty temporary
// folder so that command files and map words find nothing of the build.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/state.h"

namespace {

std::string folder;

void remove_folder() {
    if (chdir("/") == 0) std::filesystem::remove_all(folder);
}

bool prepare() {
    char tmpl[] = "/tmp/zk-fuzz-parse-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    folder = tmpl;
    std::atexit(remove_folder);
    zk::set_sysfolder = u"sys";
    zk::set_debuglog = 0;
    zk::set_silent = 1;
    return true;
}

// Words that end the process or reach the network are kept out.
bool allowed(const std::string& lowered) {
    for (const char* word : {"quit", "logaddress", "connect", "korb", "retry", "lua"})
        if (lowered.find(word) != std::string::npos) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = prepare();
    (void)ready;
    std::string raw(reinterpret_cast<const char*>(data), size);
    std::string lowered;
    for (char c : raw) lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!allowed(lowered)) return 0;
    zk::e_server = 0;
    zk::e_state_set = 0;
    zk::parse(zk::latin1(raw));
    if (zk::p_depth != 0) std::abort();
    zk::Talias::list.clear();
    return 0;
}
