// Server-information pages from other servers: the page loader never
// crashes, whatever the bytes, and a page it refuses leaves no objects.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "client/menus/browser.h"
#include "core/files.h"
#include "net/serverinfo.h"

namespace {

std::string work_dir;

bool setup() {
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/zk-fuzz-serverinfo-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    work_dir = dir;
    // Registered after work_dir is constructed, so it runs before that string is destroyed. The
    // error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(work_dir, ec);
    });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setup();
    (void)ready;
    // Mode wb truncates, so no bytes of the previous input remain in the page.
    std::FILE* f = std::fopen("page.xml", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto lines = zk::read_lines(u"page.xml");
    int loaded = zk::ServerInfoXML::Load(u"page.xml", lines.value_or(std::vector<zk::String>{}));
    if (loaded == 0 && !zk::ServerInfoXML::objectList.empty()) std::abort();
    if (loaded == 1) {
        zk::ServerInfoXML::GetHeight(0, 0, 400, 300);
        zk::ServerInfoXML::Draw(0, 0, 400, 300, 0, nullptr);
    }
    // One process runs many inputs, so these lists are emptied to keep one page's entries from
    // reaching the next.
    zk::ServerInfoImage::List.clear();
    zk::GetImageProcess::list.clear();
    return 0;
}
