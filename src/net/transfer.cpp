// The server's half of the file transfer to joining clients: the list of the
// files the game uses, the client's request groups, and the paced sending of
// the requested files in chunks over the game connection.
#include "net/transfer.h"

#include <algorithm>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/player.h"
#include "net/join.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "net/voice.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {

namespace {

const String kTransferNetError = u"\u00A9255000000NET: ";

// The address lookup alone isn't enough: the record must hold this very connection object. If the
// player's connection is another one, or there is no player at that address, the result is null.
std::shared_ptr<Tpl> player_of(const std::shared_ptr<Tudp_con>& c) {
    if (!c) return nullptr;
    auto p = Tpl::get(game_net_pid(c->ip, c->port));
    return p && p->con == c ? p : nullptr;
}

void resource_refused(const String& path, StringView why) {
    con(kTransferNetError + u"Can't send resource file '" + path + u"' (" + String(why) + u")");
}

// The list a joiner is offered, in the order the client checks it.
std::vector<String> offered_files(int setting, int withmap) {
    // The map's own files are listed whatever the setting, and the size limit isn't applied to
    // them. Setting 0 adds neither resources nor HTTP entries.
    std::vector<String> list;
    const int32_t limit = transfer_getsizelimit(setting);
    if (map_buffer_bg) list.push_back(u"gfx/backgrounds/" + map_back);
    else if (!map_back.empty()) con(kTransferNetError + u"Can't send background file (unbuffered)");
    if (map_buffer_briefing) list.push_back(u"maps/" + map_name + u".txt");
    if (map_buffer_tileset) list.push_back(u"gfx/tiles/" + map_tls_name);
    else con(kTransferNetError + u"Can't send tileset file (unbuffered)");
    if (map_buffer_lua) list.push_back(u"maps/" + map_name + u".lua");
    if (setting > 0) {
        for (const auto& r : Tres::list) {
            if (!r->buffer) {
                resource_refused(r->file, u"unbuffered");
                continue;
            }
            // A file of exactly the limit is refused too: under setting 4 (51200) a buffer of
            // 51199 bytes is offered and one of 51200 is not.
            if (static_cast<int64_t>(r->buffer->size()) >= limit) {
                resource_refused(r->file, u"exceeds client size limits");
                continue;
            }
            // A script's file goes to single players unless it is cached.
            if (lua_filetransfer_HasFile(r->file) && !lua_filetransfer_cache.contains(r->file)) continue;
            // Settings 2 and 3 filter by kind, not by a smaller size; for them
            // transfer_getsizelimit falls to its default, kTransferMaxFile.
            if (setting == 2 && !transfer_isGfx(r->file)) {
                resource_refused(r->file, u"client accepts images only");
                continue;
            }
            if (setting == 3 && !transfer_isSfx(r->file)) {
                resource_refused(r->file, u"client accepts sounds only");
                continue;
            }
            list.push_back(r->file);
        }
    }
    if (withmap == 1) {
        if (map_buffer_map) list.push_back(u"maps/" + map_name + u".map");
        else con(kTransferNetError + u"Can't send map file (unbuffered)");
    }
    // Entries with ">" go out whole as list entries, for the client to download over HTTP; an
    // entry without one is left out here.
    if (setting > 0)
        for (const auto& entry : e_server_files)
            if (entry.find(u'>') != String::npos) list.push_back(entry);
    return list;
}

// Groups of at most ten entries, each in a reliable datagram of its own;
// every group announces the entries it holds.
template <class Write>
void write_groups(Tudp_con& c, uint8_t subtype, size_t count, const Write& write) {
    // With 23 entries a datagram is opened at i = 0, 10 and 20, announcing 10, 10 and 3. With
    // none, nothing is sent, so a count of 0 stays free to mark the end of the list.
    for (size_t i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            auto p = c.Createpacket(1, 1);
            p->wbyte(252);
            p->wbyte(50);
            p->wbyte(subtype);
            p->wshort(static_cast<uint16_t>(std::min<size_t>(count - i, 10)));
        }
        // `p` is out of scope by now, so the entry is written through the connection's last
        // packet. `write` must not create a packet itself, or the rest of the group would land in
        // the wrong one.
        write(*c.lp, i);
    }
}

// The caller must have checked `p->con`; it is used here without a test.
void admit(const std::shared_ptr<Tpl>& p) {
    auto out = p->con->Createpacket(1, 1);
    join_write_admit(*out, p->id);
    p->con->lp = nullptr;
}

// One chunk into a reliable datagram of its own.
void write_chunk(Tudp_con& c, uint8_t subtype, const String& path, int32_t total, const Bank& bank, int32_t from,
                 int32_t n) {
    auto p = c.Createpacket(1, 1);
    p->wbyte(252);
    p->wbyte(50);
    p->wbyte(subtype);
    p->wsstr(path);
    // Only the first chunk (5) announces the file's whole size. For 6 and 7 the callers pass 0,
    // and it isn't written.
    if (subtype == 5) p->wint(total);
    p->wint(n);
    for (int32_t k = 0; k < n; ++k) p->wbyte(bank.data()[from + k]);
    c.lp = nullptr;
}

// One unit of the budget spent on a transfer; false once it is finished.
bool send_step(const std::shared_ptr<Ttrans>& t) {
    // Each call does one thing: continue the current file, finish the transfer, or open the next
    // file. A file of 2000 bytes takes three calls: sub-type 5 with 950 bytes, 6 with 950, and 7
    // with the last 100.
    auto p = Tpl::get(t->id);
    if (!t->cfile.empty()) {
        // Nothing is lost without a connection: file and position stay as they are. Ttrans::send
        // picks only transfers whose player has one.
        if (!p || !p->con) return true;
        const int32_t size = t->cbank ? static_cast<int32_t>(t->cbank->size()) : 0;
        const Bank empty;
        const Bank& bank = t->cbank ? *t->cbank : empty;
        // Sub-type 7 is what ends a file, so a file that fitted whole into its first chunk still
        // needs an empty one. A file of 950 bytes goes out as 5 with 950 bytes, then 7 with none.
        if (t->cpos >= size) {
            write_chunk(*p->con, 7, t->cfile, 0, bank, 0, 0);
            t->cfile.clear();
        } else if (t->cpos + kTransferChunk < size) {
            write_chunk(*p->con, 6, t->cfile, 0, bank, t->cpos, kTransferChunk);
            t->cpos += kTransferChunk;
        } else {
            write_chunk(*p->con, 7, t->cfile, 0, bank, t->cpos, size - t->cpos);
            t->cpos = size;
            t->cfile.clear();
        }
        return true;
    }
    // All requested files are out. The player is admitted only once its HTTP downloads are over
    // too; until then the transfer stays in the list.
    if (t->files.empty()) {
        if (!p || p->httptransfer != 0) return true;
        if (p->con) admit(p);
        t->files.clear();
        t->filest.clear();
        Ttrans::list.remove(t);
        return false;
    }
    // The path leaves the queue before it is checked, so a refused one costs a single unit of the
    // budget and the next call goes on with the path after it.
    const String path = t->files.front();
    t->files.pop_front();
    auto bank = Ttrans::getBufferBankIfSendable(path);
    if (!bank) {
        con(kTransferNetError + u"Transmission of '" + path + u"' not allowed");
        return true;
    }
    if (bank->size() == 0)
        con(kTransferNetError + u"Buffer for '" + path +
            u"' is empty (0 bytes) - file is either empty or not properly buffered");
    // The file is opened even when it is empty: the client then gets a first chunk of 0 bytes and,
    // on the next call, the closing one.
    t->cfile = path;
    t->cbank = bank;
    t->cpos = 0;
    if (p && p->con) {
        const auto size = static_cast<int32_t>(bank->size());
        const int32_t n = std::min(size, kTransferChunk);
        write_chunk(*p->con, 5, path, size, *bank, 0, n);
        t->cpos = n;
        con(u"Sending '" + path + u"' (" + str(size) + u" b) to " + p->name + u"...");
    }
    return true;
}

}  // namespace

// Any setting outside 4 to 10 gets the general limit, including 1, 2 and 3.
int32_t transfer_getsizelimit(int setting) {
    switch (setting) {
        case 4: return 51200;
        case 5: return 102400;
        case 6: return 256000;
        case 7: return 512000;
        case 8: return 1048576;
        case 9: return 2097152;
        case 10: return 3145728;
        default: return kTransferMaxFile;
    }
}

int transfer_filelist_httpCount(const std::vector<String>& list) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const String& s) { return s.find(u'>') != String::npos; }));
}
int transfer_filelist_httpCount() { return transfer_filelist_httpCount(e_server_files); }

// The dot is sought only after the last slash of either kind, so a dotted folder doesn't count:
// "a.b/c" gives "", "gfx/Logo.PNG" gives "png".
String transfer_extension(StringView path) {
    const auto slash = path.find_last_of(u"/\\");
    const StringView name = slash == StringView::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind(u'.');
    return dot == StringView::npos ? String() : lower(name.substr(dot + 1));
}

// The transfer list's own rule (`transfer_file_kind`): what it registers as
// a picture is offered as one and taken by a client.
int transfer_isGfx(StringView path) { return transfer_file_kind(path) == 1 ? 1 : 0; }
int transfer_isSfx(StringView path) { return transfer_file_kind(path) == 2 ? 1 : 0; }

void transfer_write_script_groups(Tudp_con& c, const std::vector<ScriptFileOffer>& offers) {
    // Entries are filtered before grouping, because write_groups announces the count it is given;
    // skipping one while writing would leave a group shorter than announced.
    std::vector<const ScriptFileOffer*> sent;
    for (const auto& o : offers)
        if (o.send) sent.push_back(&o);
    write_groups(c, 3, sent.size(), [&](Tudp_p& p, size_t i) {
        p.wsstr(sent[i]->path);
        // Each entry has a fixed shape of a path and eight int32 words. Five words are padded with
        // three zeros, and words past the eighth are dropped.
        for (int w = 0; w < 8; ++w)
            p.wint(static_cast<size_t>(w) < sent[i]->words.size() ? sent[i]->words[static_cast<size_t>(w)] : 0);
    });
}

void transfer_server_sendfiles(int withmap) {
    if (!udp_con) return;
    auto c = udp_con;
    // Without a matching player the offer is made as for setting 1: all kinds of files up to the
    // general limit.
    auto p = e_server == 1 ? player_of(c) : nullptr;
    const int setting = p ? p->transfersetting : 1;
    const auto list = offered_files(setting, withmap);
    write_groups(*c, 1, list.size(), [&](Tudp_p& out, size_t i) { out.wsstr(list[i]); });
    const auto scripts = lua_filetransfer_offers(p ? p->id : 0);
    transfer_write_script_groups(*c, scripts);
    // A group of sub-type 1 with a count of 0 closes the whole offer, so it has to follow the
    // script groups as well.
    auto end = c->Createpacket(1, 1);
    end->wbyte(252);
    end->wbyte(50);
    end->wbyte(1);
    end->wshort(0);
    // A client asks for no more paths than it was offered.
    if (p) p->transferoffered = static_cast<int>(list.size() + scripts.size());
    const String count = u" (files: " + str(static_cast<int64_t>(list.size())) + u") ...";
    con(p ? u"Starting transfer to " + p->name + count : u"Starting transfer" + count);
}

void transfer_get_server(int subtype) {
    if (!udp_con || !udp_p) return;
    auto c = udp_con;
    if (subtype != 2) {
        con(u"\u00A9255150000NET: Received invalid transfer data (" + ip_to_dotted(c->ip) + u":" +
            str(int32_t(c->port)) + u", 252:50:" + str(int32_t(subtype)) + u")");
        return;
    }
    Tudp_p& in = *udp_p;
    if (in.avail() < 2) return;
    auto p = Tpl::getbycon(c.get());
    // Files go only to a joiner that proved its address by its map check.
    if (p && !join_verified(p->id)) p = nullptr;
    // The count has three meanings: 1 to 65534 is a group of requested paths, 0 ends the requests,
    // and 65535 ends them while HTTP downloads are still to come.
    const int n = in.rshort();
    if (n >= 1 && n <= 65534) {
        for (int k = 0; k < n && in.avail() > 0; ++k) {
            // The path is read before any test, so that a dropped request still moves the read
            // position on to the next one.
            const String path = in.rsstr();
            if (!p || static_cast<int>(p->transfer.size()) >= p->transferoffered) continue;
            bool known = false;
            for (const auto& s : p->transfer) known = known || *s == path;
            if (!known) p->transfer.add(std::make_shared<String>(path));
        }
        return;
    }
    if (!p) return;
    p->httptransfer = n == 65535 ? 1 : 0;
    // Once transferdone is set, a further closing message comes through here and can't queue the
    // files a second time.
    const bool nothing = p->transfer.empty() || p->transferdone == 1;
    if (nothing) {
        // With HTTP downloads still to come the joiner isn't admitted yet; that waits for a
        // closing message with a count of 0.
        if (n == 65535) return;
        p->transferdone = p->httptransferdone = 1;
        con(p->name + u" needs or accepts no files.");
        auto out = c->Createpacket(1, 1);
        join_write_admit(*out, p->id);
        c->lp = nullptr;
        return;
    }
    p->transferdone = p->httptransferdone = 1;
    const auto count = static_cast<int64_t>(p->transfer.size());
    con(count == 1 ? p->name + u" needs 1 file. Starting to send file..."
                   : p->name + u" needs " + str(count) + u" files. Starting to send files...");
    // The transfer must exist before the files are added: addFileToCurrentConnection looks it up
    // and does nothing when there is none.
    Ttrans::addForCurrentConnection();
    for (const auto& s : p->transfer) Ttrans::addFileToCurrentConnection(*s);
}

void transfer_get() {
    if (!udp_p || udp_p->avail() < 1) return;
    const int subtype = udp_p->rbyte();
    if (e_server == 1) transfer_get_server(subtype);
    else transfer_get_client(subtype);
}

// ------------------------------------------------------------ sending

std::shared_ptr<Ttrans> Ttrans::addForCurrentConnection() {
    // A player has at most one transfer; a second call returns the one already there. Player id 0
    // gets none.
    auto p = udp_con ? Tpl::getbycon(udp_con.get()) : nullptr;
    if (!p || p->id == 0) return nullptr;
    for (const auto& t : list)
        if (t->id == p->id) return t;
    auto t = std::make_shared<Ttrans>();
    t->id = p->id;
    // The stall clock starts now, so a fresh transfer isn't given up before its first chunk.
    t->progress = ms;
    list.add(t);
    return t;
}

void Ttrans::addFileToCurrentConnection(const String& path) {
    auto p = udp_con ? Tpl::getbycon(udp_con.get()) : nullptr;
    if (!p) return;
    for (const auto& t : list) {
        if (t->id != p->id) continue;
        // The check is against `filest`, not `files`: a path leaves `files` when its sending
        // starts, and could otherwise be queued and sent again.
        if (std::find(t->filest.begin(), t->filest.end(), path) != t->filest.end()) return;
        t->filest.push_back(path);
        t->files.push_back(path);
        return;
    }
}

void Ttrans::free(int player) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->id != player) continue;
        // Removal ends the loop at once, so the iterator isn't used after its link is gone.
        list.remove(it.link());
        return;
    }
}

void Ttrans::freeall() { list.clear(); }

int Ttrans::hastransfer(int player) {
    for (const auto& t : list)
        if (t->id == player) return 1;
    return 0;
}

int Ttrans::isOutBufferOk() const {
    auto p = Tpl::get(id);
    // With a speed of 100 the transfer pauses once 200 entries are queued for the player and
    // resumes at 199. The product is taken in 64 bits so that a large setting can't overflow.
    return p && p->con && static_cast<int64_t>(p->con->out.size()) < 2 * static_cast<int64_t>(set_transfer_speed);
}

bool Ttrans::waiting() const {
    if (!cfile.empty() || !files.empty()) return false;
    auto p = Tpl::get(id);
    // A transfer without a player record counts as waiting too, so send() neither serves it nor
    // gives it up as stalled.
    return !p || p->httptransfer != 0;
}

// Only buffers already in memory are returned; the requested path never opens a file. A known path
// whose buffer isn't loaded gives null, which send_step reports as not allowed.
std::shared_ptr<Bank> Ttrans::getBufferBankIfSendable(const String& path) {
    const String maps[4] = {u"maps/" + map_name + u".map", u"gfx/backgrounds/" + map_back,
                            u"maps/" + map_name + u".txt", u"gfx/tiles/" + map_tls_name};
    const std::shared_ptr<Bank>* banks[4] = {&map_buffer_map, &map_buffer_bg, &map_buffer_briefing,
                                             &map_buffer_tileset};
    for (int k = 0; k < 4; ++k)
        if (path == maps[k]) return *banks[k];
    // Exact matches come first, so differing case matters only when no map file has that very
    // path. Resources below must match exactly.
    const String low = lower(path);
    for (int k = 0; k < 4; ++k)
        if (low == lower(maps[k])) return *banks[k];
    for (const auto& r : Tres::list)
        if (r->file == path) return r->buffer;
    return nullptr;
}

void Ttrans::send() {
    // A transfer whose player acknowledged nothing for so long that not one
    // chunk could go out is given up: its player leaves.
    std::vector<int> stalled;
    // The subtraction is unsigned so that the age stays right when `ms` wraps. The ids are
    // collected first because the list must not change while it is walked.
    for (const auto& t : list)
        if (!t->waiting() && static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(t->progress)) >
                                 constants::kTransferStallMs)
            stalled.push_back(t->id);
    for (int id : stalled) {
        if (auto p = Tpl::get(id); p && p->con)
            con(u"\u00A9255150000JOIN FAILURE: " + replace_controls(p->name, u'?') + u" (" + ip_to_dotted(p->con->ip) +
                u":" + str(int32_t(p->con->port)) + u") can't join (file transfer stalled)");
        // The transfer goes first, and the player is looked up again before being made to leave.
        Ttrans::free(id);
        if (Tpl::get(id)) game_leave(id, 7, 1, String());
    }
    // A tenth of the speed, rounded up, capped by what is left of the budget. A speed of 25 allows
    // 3 chunks a step: eight steps send 24, the ninth 1 and the tenth none.
    int count = (set_transfer_speed + 9) / 10;
    count = std::min(count, availbw);
    for (int k = 0; k < count; ++k) {
        // The next transfer after the one served last that has something to
        // send and room in its player's queue; a transfer that only waits for
        // its player's HTTP downloads lets the others go ahead.
        std::vector<std::shared_ptr<Ttrans>> order;
        // The order is rebuilt for each chunk, since send_step may have removed a finished
        // transfer.
        for (const auto& t : list) order.push_back(t);
        size_t first = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->id == served) first = i + 1;
        std::shared_ptr<Ttrans> next;
        for (size_t i = 0; i < order.size() && !next; ++i) {
            // With players 3, 5 and 8 in the list and 5 served last, `first` is 2 and the order
            // tried is 8, 3, 5. If the one served last is gone, it starts at the front.
            const auto& t = order[(first + i) % order.size()];
            if (!t->waiting() && t->isOutBufferOk()) next = t;
        }
        // Nobody can take a chunk now; the unspent budget stays for the later steps of the same
        // round.
        if (!next) return;
        --availbw;
        served = next->id;
        next->progress = ms;
        send_step(next);
    }
}

void transfer_server_update() {
    if (set_sv_maptransfer[1] != 0 && Ttrans::timer.elapsed() > 99) {
        // The timer is set to now, not moved on by 100 ms, so a long frame gives one step and no
        // burst to catch up.
        Ttrans::timer.time = ms;
        // A round has ten steps, about a second: steptimer goes from 0 to 1 with the budget
        // refilled, up to 9, then back to 0. Unspent budget is overwritten, not added up.
        if (Ttrans::steptimer == 0) {
            Ttrans::steptimer = 1;
            Ttrans::availbw = set_transfer_speed;
        } else if (++Ttrans::steptimer > 9) {
            Ttrans::steptimer = 0;
        }
        // send() runs even when the budget is used up, as it also gives up stalled transfers.
        if (!Ttrans::list.empty()) Ttrans::send();
    }
    if (set_sv_spraytransfer[1] != 0 && Ttrans_spray::timer.elapsed() > 99) {
        Ttrans_spray::timer.time = ms;
        if (!Ttrans_spray::list.empty()) Ttrans_spray::send();
    }
    // The script transfers are called on every update, outside the 100 ms pacing and both settings
    // above.
    lua_filetransfer_update();
}

// This drops the outgoing, incoming and spray queues together. Ttrans keeps its `served`,
// `steptimer` and `availbw`; a leftover `served` that matches nobody just starts the next round at
// the front.
void transfers_clear() {
    TVoiceChatReiceivePacket::Reset();
    Ttrans::freeall();
    Ttrans_recv::freeall();
    Ttrans_spray::freeall();
}

}  // namespace zk
