// Script file transfers.
#include "lua/filetransfer.h"

#include <algorithm>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/program.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/above.h"
#include "game/send.h"
#include "lua/bind.h"
#include "lua/hooks.h"
#include "lua/lua_http.h"
#include "net/join.h"
#include "net/transfer.h"

namespace zk {

namespace {

// Send cuts a file by this size. With the 950 bytes the header names, a file of 2000 bytes goes
// out as 950, 950 and 100.
constexpr int kPiece = kTransferChunk;

// Copies n bytes one at a time with no bounds check, so the caller must keep from + n within the
// bank's size, as the three branches of Send do.
void write_bytes(Tudp_p& p, const Bank& bank, int from, int n) {
    for (int i = 0; i < n; ++i) p.wbyte(bank.data()[from + i]);
}

}  // namespace

String lua_filetransfer::sha() const { return SHA256String(checksum); }

// The checks come first, then the memory charge, the registration and the announcement. A refusal
// prints a console line and leaves no offer behind. An accepted offer sends no file data yet: that
// begins when StartTransfer is called for the path.
void lua_filetransfer::SendFileToClient(const String& path, int player) {
    if (!path_is_safe(path) || !is_readable_file(path)) {
        con(u"\u00A9255000000ERROR: Can't add '" + path + u"' to transfer list: file does not exist!");
        return;
    }
    // The whole extension decides: a part of one ("a.pn") or none names no
    // picture or sound that a client could use.
    const bool picture = transfer_isGfx(path) == 1;
    if (!picture && transfer_isSfx(path) != 1) {
        con(u"\u00A9255000000ERROR: Can't add '" + path + u"' to transfer list: no valid file type!");
        return;
    }
    const auto res = picture ? Tres::add(path, 1, 1, 1) : Tres::add(path, 2, 0, 1);
    // An offer without stored data would be useless, since Send aborts a transfer whose bank is
    // null.
    if (!res || !res->buffer) {
        con(u"\u00A9255000000NET: Transmission of '" + path + u"' not allowed");
        return;
    }
    // The offer and its cache entry are kept until the game is cleared.
    if (!script_keeps(2 * path.size() * sizeof(char16_t) + constants::kLuaMapHoldOverheadBytes)) {
        // Nothing is registered yet at this point. The path is charged twice, for the offer and
        // for the cache key, at two bytes a character: a path of 20 characters counts 80 bytes
        // plus the fixed overhead.
        con(u"\u00A9255000000ERROR: Can't add '" + path + String(constants::kTransferNoMemory));
        return;
    }
    const auto offer = Create(path, player, res);
    // Player 0 passes everyone on the list. An id that matches nobody sends nothing, yet the offer
    // stays registered.
    for (const auto& p : Tpl::list) {
        if (player != 0 && p->id != player) continue;
        send_to(*p, [&](Tudp_p& out) {
            out.wbyte(100);
            out.wbyte(1);
            out.wsstr(path);
            // Eight words are written whatever the digest's length, with zeros for missing ones,
            // so this part of the message keeps a fixed size.
            for (size_t w = 0; w < 8; ++w) out.wint(w < offer->checksum.size() ? offer->checksum[w] : 0);
            out.wsstr(String());
        }, 1, 1);
    }
}

// Registers without checking the path or the stored data; SendFileToClient has done both. Offers
// of one path are not merged, which is why StartTransfer walks the entire list.
std::shared_ptr<lua_filetransfer> lua_filetransfer::Create(const String& path, int player,
                                                            const std::shared_ptr<Tres>& res) {
    auto offer = std::make_shared<lua_filetransfer>();
    offer->file = path;
    offer->checksum = Checksum(path);
    offer->id = player;
    offer->res = res;
    list.add(offer);
    // Only offers to everybody enter the cache, which holds one digest per path: a later offer of
    // the same path replaces the earlier text.
    if (player == 0) CacheAdd(path, offer->sha());
    return offer;
}

void lua_filetransfer::StartTransfer(const String& path, int player) {
    for (const auto& offer : list) {
        if (offer->file != path || (offer->id != 0 && offer->id != player)) continue;
        bool running = false;
        // State 2 does not count as running, because a finished transfer stays listed until Send
        // has told the hook about it.
        for (const auto& t : TLuaFileTransferInstance::list)
            if (t->lft == offer && t->id == player && t->state != 2) running = true;
        if (!running) TLuaFileTransferInstance::Create(offer, player);
    }
}

// Runs on the client. The file is looked up by its digest, not by its path, so the same content
// offered under another name is found as well.
int lua_filetransfer::AcknowledgeFile(const String& path, const String& sha) {
    // The digest text becomes a file name here, so it has to pass the path check first; an empty
    // text counts as not held.
    const int held = !sha.empty() && path_is_safe(sha) && file_type(set_sysfolder + u"/cache/transfer/" + sha) == FILETYPE_FILE ? 1 : 0;
    // Without a connection to the server no answer goes out, but the caller still gets the flag.
    if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
        auto p = c->Createpacket(1, 1);
        p->wbyte(100);
        p->wbyte(2);
        p->wsstr(path);
        p->wbyte(static_cast<uint8_t>(held));
    }
    return held;
}

// Ignores the receiver: an offer made to one player answers 1 here too.
int lua_filetransfer::HasFile(const String& path) {
    for (const auto& offer : list)
        if (offer->file == path) return 1;
    return 0;
}

// The size is passed both as progress and as total, so the hook sees a complete file; without
// stored data both are 0.
void lua_filetransfer::NotifyHooks(int player) const {
    const int size = res && res->buffer ? static_cast<int>(res->buffer->size()) : 0;
    hook_run(HOOK_FILETRANSFER, player, 2, file, size, size, sha());
}

// With a path, the first matching offer is reported whoever it was made for, and the walk ends
// there.
void lua_filetransfer::NotifyHooksPreExisting(int player, const String& path) {
    for (const auto& offer : list) {
        if (path.empty()) {
            if (offer->id == 0) offer->NotifyHooks(player);
        } else if (offer->file == path) {
            offer->NotifyHooks(player);
            return;
        }
    }
}

// Offers to all carry id 0 and survive a player's leaving. Entries are removed during the walk, so
// the list type must allow that.
void lua_filetransfer::free(int player) {
    for (const auto& offer : list)
        if (offer->id == player) list.remove(offer.get());
    // Transfers carry the receiver's own id, so this also ends those that came from an offer to
    // all.
    TLuaFileTransferInstance::Free(player);
}

// Leaves the digest cache alone; script_requests_clear empties that separately.
void lua_filetransfer::freeall() {
    list.clear();
    TLuaFileTransferInstance::FreeAll();
}

void lua_filetransfer::CacheClear() { lua_filetransfer_cache.clear(); }
void lua_filetransfer::CacheAdd(const String& path, const String& sha) { lua_filetransfer_cache[path] = sha; }
// The result tells script_removefiletransfer whether it still has to look in the server's file
// list.
int lua_filetransfer::CacheRemove(const String& path) { return lua_filetransfer_cache.erase(path) > 0 ? 1 : 0; }
// Uses find because operator[] would insert an empty entry for an unknown path and so change
// CacheHas and CacheCount.
String lua_filetransfer::CacheGet(const String& path) {
    auto it = lua_filetransfer_cache.find(path);
    return it == lua_filetransfer_cache.end() ? String() : it->second;
}
bool lua_filetransfer::CacheHas(const String& path) { return lua_filetransfer_cache.contains(path); }
int lua_filetransfer::CacheCount() { return static_cast<int>(lua_filetransfer_cache.size()); }

// The transfer shares the stored data and the offer, so both outlive the offer's removal from its
// list. The bank may be null; Send deals with that.
void TLuaFileTransferInstance::Create(const std::shared_ptr<lua_filetransfer>& offer, int player) {
    auto t = std::make_shared<TLuaFileTransferInstance>();
    t->bank = offer->res ? offer->res->buffer : nullptr;
    t->id = player;
    t->lft = offer;
    list.add(t);
}

void TLuaFileTransferInstance::Update() {
    if (timer.elapsed() < 100) return;
    // Restarts from the current time instead of adding 100, so a late step is not made up for by
    // quick ones.
    timer.time = ms;
    // The allowance, counted in pieces, is refilled on one step in ten, about once a second:
    // steptimer runs from 1 to 9, the tenth step sets it to 0 and the next one refills. What is
    // left over is not carried on.
    if (steptimer == 0) {
        availbw = set_transfer_speed;
        steptimer = 1;
    } else if (++steptimer > 9) {
        steptimer = 0;
    }
    if (!list.empty()) Send();
}

// Answers 0 as well when the player is gone or has no connection; Send relies on this before it
// uses the player.
int TLuaFileTransferInstance::IsOutBufferOk() const {
    auto p = Tpl::get(id);
    return p && p->con && static_cast<int>(p->con->out.size()) < 2 * set_transfer_speed ? 1 : 0;
}

// Status is 0 while pieces are going out and 1 after the last one; status 2 is left to the offer's
// own NotifyHooks. The progress is the number of bytes sent so far.
void TLuaFileTransferInstance::NotifyHooks() const {
    hook_run(HOOK_FILETRANSFER, id, state - 1, lft->file, pos, bank ? static_cast<int>(bank->size()) : 0, lft->sha());
}

// Serves one transfer per step, the first unfinished one on the list; those behind it wait until
// it has left.
void TLuaFileTransferInstance::Send() {
    std::shared_ptr<TLuaFileTransferInstance> t;
    for (const auto& c : list) {
        if (c->state == 2) continue;
        // A transfer without data is dropped without a hook call, and the search goes on to the
        // next.
        if (!c->bank) {
            con(u"\u00A9255000000NET: Buffer for '" + c->lft->file + u"' is NULL (transfer aborted)");
            c->state = 2;
            list.remove(c.get());
            continue;
        }
        t = c;
        break;
    }
    if (!t) return;
    // Rounded up, so that speeds from 1 to 9 still send a piece per step. At speed 25 a step sends
    // up to 3: eight steps use 24, the ninth sends the last one and the tenth none.
    const int pieces = std::min((set_transfer_speed + 9) / 10, availbw);
    const String& file = t->lft->file;
    const int size = static_cast<int>(t->bank->size());
    for (int i = 0; i < pieces && t->state != 2; ++i) {
        if (!t->IsOutBufferOk()) break;
        --availbw;
        // Not null here, as IsOutBufferOk has just found the same player.
        auto p = Tpl::get(t->id);
        if (t->state == 0) {
            if (size == 0) {
                con(u"\u00A9255000000NET: Buffer for '" + file +
                    u"' is empty (0 bytes) - file is either empty or not properly buffered");
                continue;
            }
            const int n = std::min(kPiece, size);
            // Sub-type 5 opens the file and is the only one that carries the total size; 6 and 7
            // give just the length of their piece.
            send_to(*p, [&](Tudp_p& out) {
                out.wbyte(100);
                out.wbyte(5);
                out.wsstr(file);
                out.wint(size);
                out.wint(n);
                write_bytes(out, *t->bank, 0, n);
            }, 1, 1, false);
            t->pos = n;
            t->state = 1;
            con(u"Sending '" + file + u"' (" + str(size) + u" b) to " + p->name + u"...");
        } else if (t->pos + kPiece < size) {
            // The comparison is strict, so the closing message keeps the last bytes: with 1900
            // bytes and 950 sent, 950 + 950 is not below 1900 and the rest goes out as sub-type 7.
            send_to(*p, [&](Tudp_p& out) {
                out.wbyte(100);
                out.wbyte(6);
                out.wsstr(file);
                out.wint(kPiece);
                write_bytes(out, *t->bank, t->pos, kPiece);
            }, 1, 1, false);
            t->pos += kPiece;
        } else {
            // May be 0: a file that fitted into the first piece still needs this closing message
            // to reach state 2.
            const int n = size - t->pos;
            send_to(*p, [&](Tudp_p& out) {
                out.wbyte(100);
                out.wbyte(7);
                out.wsstr(file);
                out.wint(n);
                write_bytes(out, *t->bank, t->pos, n);
            }, 1, 1, false);
            t->pos = size;
            t->state = 2;
        }
        // The hook may free players or transfers: the transfer is held here.
        t->NotifyHooks();
    }
    if (t->state == 2) list.remove(t.get());
}

void TLuaFileTransferInstance::Free(int player) {
    for (const auto& t : list)
        if (t->id == player) list.remove(t.get());
}

void TLuaFileTransferInstance::FreeAll() { list.clear(); }

// Web addresses are dropped silently. Only the test uses the lower-case copy; the offer keeps the
// path as the script wrote it.
void script_reqfiletransfer(const ScriptArgs& a, ScriptResults&) {
    if (e_server != 1) return;
    const String path = a.text(1);
    const String low = lower(path);
    if (starts_with(low, u"http://") || starts_with(low, u"https://")) return;
    lua_filetransfer::SendFileToClient(path, a.integer(2));
}

void script_addfiletransfer(const ScriptArgs& a, ScriptResults&) {
    const String path = a.text(1);
    if (starts_with(lower(path), u"mods/")) {
        con(u"\u00A9255000000ERROR: mod files are not allowed in servertransfer.lst: " + path);
        return;
    }
    // Empty texts and those starting with two slashes are skipped without a message.
    if (path.empty() || starts_with(path, u"//")) return;
    Tres::addScriptTransfer(path);
}

// A cached script offer takes precedence; the server's file list is touched only when the cache
// had no such path, and then loses every equal entry.
void script_removefiletransfer(const ScriptArgs& a, ScriptResults&) {
    const String path = a.text(1);
    if (lua_filetransfer::CacheRemove(path) == 1) return;
    std::erase(e_server_files, path);
}

// What the join and the file transfer call.
int lua_filetransfer_CacheCount() { return lua_filetransfer::CacheCount(); }
void lua_filetransfer_NotifyHooksPreExisting(int player, const String& path) {
    lua_filetransfer::NotifyHooksPreExisting(player, path);
}
int lua_filetransfer_HasFile(const String& path) { return lua_filetransfer::HasFile(path); }
void lua_filetransfer_AcknowledgeFile(const String& path, const String& checksum) {
    lua_filetransfer::AcknowledgeFile(path, checksum);
}
void lua_filetransfer_StartTransfer(const String& path, int player) { lua_filetransfer::StartTransfer(path, player); }
// Returns copies of all offers, not just the player's; the last field says whether this player may
// have it.
std::vector<ScriptFileOffer> lua_filetransfer_offers(int player) {
    std::vector<ScriptFileOffer> out;
    for (const auto& o : lua_filetransfer::list) out.push_back({o->file, o->checksum, o->id == 0 || o->id == player});
    return out;
}
void lua_filetransfer_update() { TLuaFileTransferInstance::Update(); }

void script_requests_clear() {
    lua_http::list.clear();
    lua_bind::list.clear();
    lua_filetransfer::freeall();
    lua_filetransfer::CacheClear();
}

}  // namespace zk
