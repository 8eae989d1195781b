// A hosting server with a map loaded, remote control on and one joined player
// among four peers, fed arbitrary messages to every handler of pings,
// server-browser queries, remote control, leaving and joining (every step of
// the join, from strangers and from the player): no crash, no hang, and guard
// state that stays bounded. No socket is opened: what would be sent is counted.
//
// The joined player, living in team 1 with a rifle, also sends every game
// message of his own: moving, aiming, firing, switching, reloading,
// throwing, choosing a team, killing himself and asking to respawn, buying,
// dropping, using, building, the bomb, sprays, votes, screen settings,
// names, the map-change answer and chat.
//
// Input: records of [flags u8][length u8][message bytes]. Flag bits 0-1 pick
// the peer (peer 3 is the joined player), bits 2-5 the message id from a
// table (0: the record's first byte is the id), bit 6 a second boundary
// before the message, bit 7 a long pause.
// The map is "fz" with the checksum "c"; map transfer is on for inputs of odd
// length. Message table entry 15 is a map check (252 step 3) that carries
// the record's bytes as its checksum and the right answer to the sending
// peer's own join nonce, so that joins get past the address proof. The player was offered ten files:
// his file requests (252 step 50) queue a transfer that the transfer step
// sends between records, and message 100 carries his script file answers.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/state.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/bans.h"
#include "net/crypt.h"
#include "net/floodguard.h"
#include "net/join.h"
#include "net/server_start.h"
#include "net/transfer.h"
#include "net/net.h"
#include "net/rcon.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/mapfile.h"

namespace {

zk::ManualClock fuzz_clock(5000);
std::string folder;

void ignore_report(const zk::String&) {}

// Remote commands the fuzzer finds the password for run only as far as
// harmless words: output lines and kicks.
int only_harmless(const zk::String& text) {
    return zk::starts_with(text, u"echo ") || zk::starts_with(text, u"kick ") ? 0 : 2;
}

void remove_folder() {
    if (chdir("/") == 0) std::filesystem::remove_all(folder);
}

// 1 (no message id) stands for the map check with the right nonce answer.
constexpr uint8_t kMapCheck = 1;
constexpr uint8_t kIds[16] = {229, 236, 241, 242, 247, 248, 249, 250, 251, 253, 252, 100, 242, 249, 0, kMapCheck};

// The add cipher's answer to the peer's nonce, as a client computes it.
std::vector<uint8_t> map_check(int32_t ip, uint16_t port, const uint8_t* checksum, size_t len) {
    const zk::String nonce = zk::join_nonce(ip, port);
    const zk::String answer = zk::korb_crypt(zk::String(nonce.rbegin(), nonce.rend()),
                                             zk::constants::kJoinNonceKey, 0);
    std::vector<uint8_t> d{252, 3, static_cast<uint8_t>(std::min<size_t>(len, 255))};
    d.insert(d.end(), checksum, checksum + std::min<size_t>(len, 255));
    d.push_back(static_cast<uint8_t>(answer.size()));
    for (char16_t c : answer) d.push_back(static_cast<uint8_t>(c));
    d.push_back(0);
    return d;
}

// `snapshots`: accepted map-loaded steps, each of which queues a snapshot of
// a few dozen packets that no peer here acknowledges.
void check_bounds(size_t records, size_t snapshots) {
    if (zk::Tfloodvio::size() > zk::constants::kFloodViolationsMax) std::abort();
    if (zk::Trconfail::size() > zk::constants::kRconFailsMax) std::abort();
    // Four peers and the message ids of the table.
    if (zk::Tfloodguard::extcount() > 64 || zk::Tfloodguard::intcount() > 64) std::abort();
    if (zk::Tnamedguard::size() > 16 || zk::Tsendledger::size() > 4) std::abort();
    if (zk::Tudp_con::list.size() > 5) std::abort();
    // The joined player and up to one joiner per other peer.
    if (zk::Tpl::list.size() > 4) std::abort();
    for (const auto& con : zk::Tudp_con::list)
        if (con->out.size() > 64 + 4 * records + 48 * snapshots) std::abort();
    // A request list holds no more paths than were offered; one transfer
    // per player.
    for (const auto& p : zk::Tpl::list)
        if (static_cast<int>(p->transfer.size()) > std::max(p->transferoffered, 0)) std::abort();
    if (zk::Ttrans::list.size() > zk::Tpl::list.size() || zk::Ttrans_spray::list.size() > 16) std::abort();
    // Files go only to joins that proved their address.
    for (const auto& t : zk::Ttrans::list)
        if (!zk::join_verified(t->id)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        char tmpl[] = "/tmp/zk-fuzz-net-XXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
        folder = tmpl;
        std::atexit(remove_folder);
        std::filesystem::create_directory("sys");
        zk::set_platform_clock(&fuzz_clock);
        zk::udp_report = ignore_report;
        zk::parse_hook_fn = only_harmless;
        zk::set_sysfolder = u"sys";
        zk::set_debuglog = 0;
        zk::set_silent = 1;
        zk::map_createblank(20, 20, u"none", 0);
        zk::media_declare();
        zk::weapons_create_arrays();
        zk::weapons_setup();
        zk::gmode_setup();
        zk::do_setup();
        return true;
    }();
    (void)ready;
    zk::Fudp_close(0);
    zk::Tudp_con::list.clear();
    zk::Tudp_ignore::list.clear();
    zk::Tpl::freeall();
    zk::Titem::freeall();
    zk::Tfloodguard::freeall();
    zk::Tfloodvio::freeall();
    zk::Tnamedguard::freeall();
    zk::Tsendledger::freeall();
    zk::TSimpleProt::freeall();
    zk::Trconfail::freeall();
    zk::Ttrans::freeall();
    zk::Ttrans_spray::freeall();
    zk::e_server = 1;
    zk::e_state_set = 2;
    zk::set_sv_rcon = {u"s3", u"s3"};
    zk::set_sv_floodprot = 1;
    zk::set_sv_pinglimit = 100;
    zk::set_sv_anticlock = 3;
    zk::set_sv_maxplayers = {8, 8};
    const uint8_t transfer = size & 1;
    zk::set_sv_maptransfer = {transfer, transfer};
    zk::ms = 100000;
    zk::map_name = u"fz";
    zk::set_sv_map = {u"fz", u"fz"};
    zk::map_checksum = u"c";
    zk::sec_clientverification = u"abcdefghij";
    zk::set_transfer_speed = 25;
    zk::map_buffer_map = std::make_shared<zk::Bank>(3000);

    const int32_t ip = 0x7F000001;
    auto player = zk::Tpl::add(0, 1);
    player->name = u"p";
    player->ip = ip;
    player->port = 40003;
    player->con = zk::Tudp_con::get(ip, 40003, 1);
    player->net_mode = 1;
    player->team = 1;
    player->health = 100;
    zk::Titem::give(1, 30, 90, 30);
    zk::Titem::give(1, 51, 0, 1);
    player->setweapon(30, 0);
    player->transferoffered = 10;

    size_t pos = 0, records = 0, snapshots = 0;
    while (pos + 2 <= size) {
        uint8_t flags = data[pos];
        size_t len = data[pos + 1];
        pos += 2;
        if (len > size - pos) len = size - pos;
        const uint16_t port = static_cast<uint16_t>(40000 + (flags & 3));
        std::vector<uint8_t> d{1, 0};
        const uint8_t id = kIds[(flags >> 2) & 15];
        if (id == kMapCheck) {
            const auto check = map_check(ip, port, data + pos, len);
            d.insert(d.end(), check.begin(), check.end());
        } else {
            if (id) d.push_back(id);
            d.insert(d.end(), data + pos, data + pos + len);
        }
        pos += len;
        ++records;
        if (d.size() > 3 && d[2] == 252 && d[3] == 5) ++snapshots;

        const int step = (flags & 0x80) ? 11000 : 150;
        zk::ms += step;
        fuzz_clock.advance(step);
        zk::Fudp_receive(d.data(), static_cast<int>(d.size()), ip, port);
        zk::game_net_process();
        zk::sec_over = (flags & 0x40) ? 1 : 0;
        if (zk::sec_over) zk::TSimpleProt::UpdateSec();
        zk::game_net_connection_timeouts();
        zk::sec_over = 0;
        zk::transfer_server_update();
        zk::Fudp_send(fuzz_clock.now);
        if (zk::p_rconmode != 0 || zk::con_silent != 0) std::abort();
        check_bounds(records, snapshots);
    }
    zk::Ttrans::freeall();
    zk::Ttrans_spray::freeall();
    zk::Tpl::freeall();
    zk::Titem::freeall();
    zk::Tudp_con::list.clear();
    zk::e_server = 0;
    zk::e_state_set = 0;
    return 0;
}
