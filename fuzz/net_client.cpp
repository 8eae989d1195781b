// This process as a client joined to a fuzzed server: the server's forms of
// the movement, firing, weapon, life, team and round messages, and of the
// item, object, hostage, effect, image, HUD, chat, vote, spray, setting and
// map-change messages, the client data request, the script bind list and the
// script menu, with arbitrary bodies, among a few players (the local
// one included), carried items, ground items, an object and a hostage, some
// from the joined server and some from another address. Nothing crashes or
// hangs, and the players, items, objects, projectiles and queued packets stay
// bounded.
//
// The file transfer too: file lists, checksum groups and chunks of step 50
// of the join message and of message 100, stored into a scratch folder. No
// file lands outside the places a client stores received files, and the
// downloads in progress stay within their caps.
//
// Input: records of [id index, bit 7: from another address][length][body];
// the transfer records take the whole length byte, the others it modulo 40.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "driver/game_messages.h"

namespace {

constexpr int32_t kIp = 0x0100007F;
constexpr uint16_t kPort = 36963;

constexpr uint8_t kIds[] = {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  21,  22,  27,  44,  45,
                            46, 47, 50, 56, 57, 60, 61, 64, 68, 69, 70, 71, 72, 226, 39,  32,  67,  23,  24,
                            25, 26, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 40, 41,  42,  43,  48,  49,  51,
                            52, 54, 55, 58, 59, 62, 63, 65, 66, 232, 234, 237, 238, 239, 240, 243,
                            // The transfer: message 100 and step 50 of the join message.
                            100, 252,
                            // The client data request, the script bind list and the script menu.
                            53, 224, 235,
                            // The competitive state, which no route reaches.
                            115};

namespace fs = std::filesystem;
fs::path scratch;

void remove_scratch() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(scratch.parent_path(), ec);
}

// Every file below the working folder is one a client may store: below
// sys/ only the mod and transfer caches and the log of downloaded files, and
// only the extensions received files may have. Nothing lands beside the
// working folder.
void check_files() {
    for (const auto& e : fs::directory_iterator(scratch.parent_path()))
        if (e.path() != scratch) std::abort();
    for (const auto& e : fs::recursive_directory_iterator(scratch)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), scratch).generic_string();
        for (auto& c : rel) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The transfer cache names its files by their checksum alone.
        if (rel.rfind("sys/cache/transfer/", 0) == 0 || rel == "sys/core/dls.cache") continue;
        if (rel.rfind("sys/", 0) == 0 && rel.rfind("sys/cache/mods/", 0) != 0) std::abort();
        std::string ext = e.path().extension().string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        static const std::string allowed[] = {".bmp", ".jpg", ".jpeg", ".png", ".wav", ".ogg",
                                              ".map", ".txt", ".cfg", ".inf", ".lst"};
        if (std::find(std::begin(allowed), std::end(allowed), ext) == std::end(allowed)) std::abort();
    }
}

void clear_scratch() {
    for (const auto& e : fs::directory_iterator(scratch))
        if (e.path().filename() != "sys") fs::remove_all(e.path());
    fs::remove_all(scratch / "sys" / "cache");
}

void setup_world() {
    using namespace zk;
    map_create_arrays(10, 10);
    map_xsize = map_ysize = 9;
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    Tdo::freeall();
    Thostage::freeall();
    for (int team : {1, 2, 0}) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = team ? 100 : 0;
        p->x = p->y = static_cast<float>(48 + 32 * p->id);
    }
    e_player = Tpl::get(1);
    Titem::give(1, 30, 90, 30);
    Titem::give(1, 51, 0, 1);
    Titem::give(2, 2, 12, 24);
    e_player->setweapon(30, 0);
    game_spawnitem(32, 3, 3, 0, 0, -1, -1);
    Tdo::add(-1, 3, 64, 64);
    Thostage::add();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static std::shared_ptr<Tudp_con> server, stranger;
    static bool ready = [] {
        fuzzkit::load_game_tables(kIp, kPort);
        do_setup();
        server = Tudp_con::Create(kIp, kPort);
        stranger = Tudp_con::Create(kIp, kPort + 1);
        set_silent = 1;
        set_debuglog = 0;
        set_download = 1;
        // The join answered and its downloads running: the join's files are
        // taken for the paths the fuzzed file lists made this client ask for.
        men_w_l_join = Tgui_joinmen::Create(nullptr);
        men_w_l_join->menu = 10;
        char tmpl[] = "/tmp/zk-fuzz-netc-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        scratch = fs::path(tmpl) / "work";
        fs::create_directories(scratch / "sys");
        fs::current_path(scratch);
        std::atexit(remove_scratch);
        return true;
    }();
    (void)ready;
    e_server = 0;
    e_state_set = 2;
    e_server_joinmode = size & 1;
    setup_world();
    size_t at = 0, records = 0;
    while (at + 2 <= size) {
        const uint8_t id = kIds[(data[at] & 0x7F) % sizeof(kIds)];
        udp_con = (data[at] & 0x80) ? stranger : server;
        const bool transfer = id == 100 || id == 252;
        const size_t n = transfer ? data[at + 1] : data[at + 1] % 40;
        fuzzkit::set_packet(data, size, at + 2, n);
        // A handler reads as one message of a datagram: only its result and
        // the read position matter, never more than the body.
        int result = 0;
        if (id == 252) transfer_get();
        else if (id == 115) result = n115_serverstate();
        else result = game_net_routes[id]();
        if (result < 0 || result > 5) std::abort();
        at += 2 + n;
        ++records;
        if (Tpl::list.size() > 3 || Titem::list.size() > 16 + 2 * records || Tpro::list.size() > 2 * 255) std::abort();
        if (Tdo::list.size() > 1 + 2 * records) std::abort();
        if (server->out.size() > 4 * records + 8) std::abort();
        if (Ttrans_recv::list.size() > records || Thttp::list.size() > 10 * records) std::abort();
        for (const auto& r : Ttrans_recv::list)
            if (r->data && r->data->size() > static_cast<size_t>(kTransferMaxFile)) std::abort();
    }
    check_files();
    clear_scratch();
    Ttrans_recv::freeall();
    Thttp::reset();
    e_server_files.clear();
    lua_filetransfer_cache.clear();
    udp_p.reset();
    udp_con.reset();
    server->out.clear();
    server->lp.reset();
    e_player.reset();
    Tpl::freeall();
    Titem::freeall();
    Tpro::freeall();
    Tdo::freeall();
    Thostage::freeall();
    return 0;
}
