// The client's half of the file transfer: which offered files it asks for,
// the rules that keep a server from writing where it should not, and the
// receiver that collects chunks and stores the finished files.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/digest.h"
#include "core/events.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/transfer.h"
#include "net/above.h"
#include "net/join.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Decides which of a server's offered files to ask for, sends those requests, and turns the
// arriving chunks into stored files. transfer_get_client puts accepted paths into e_server_files
// and, when an empty list arrives, sends them back as requests. Chunks of both the join and the
// script transfers run through transfer_read_chunk, which gathers them per path in
// Ttrans_recv::list until finish uncompresses and writes the file. lua_filetransfer_cache, from
// path to checksum, is shared by all these steps: it spares requests, admits script chunks and
// names cache files. transfer_client_begin has to run before a join's first offer.
const String kClientNetError = u"\u00A9255000000NET: ";

// The paths the joined server offered in this join, and whether this join's
// requests went out: a server that repeats its list cannot make the client
// decide or ask again.
std::unordered_set<String> tclient_offered;
bool tclient_requested = false;

// Later tests look for one separator only; letter case stays as it was.
String slashed(StringView path) { return replace_all(path, u"\\", u"/"); }

// The one check every received, requested or downloaded path passes first:
// relative, no drive, no control character, and no empty, "." or ".."
// component.
bool safe_relative(StringView path) {
    // Splitting works on the turned slashes, so "gfx\..\a.png" shows its ".." component just as
    // "gfx/../a.png" does.
    const String p = slashed(path);
    // A colon is refused anywhere, which covers both "c:/a.png" and the form without a slash,
    // "c:a.png".
    if (!path_is_safe(p) || p.find(u':') != String::npos) return false;
    for (const auto& part : split(p, u"/"))
        if (part.empty() || part == u"." || part == u"..") return false;
    return true;
}

// The mod cache path of "mods/<name>/<rest>" below the system folder.
String mod_cache_path(StringView path) {
    // Skips the five characters of "mods/", so callers must have checked that prefix. For
    // "mods/abc/gfx/x.png" the rest is "abc/gfx/x.png", the name "abc" and the tail "gfx/x.png",
    // which gives "/cache/mods/abc/gfx/x.png" below the system folder.
    const StringView rest = path.substr(5);
    const auto slash = rest.find(u'/');
    const String name(rest.substr(0, slash));
    const String tail = slash == StringView::npos ? String() : String(rest.substr(slash + 1));
    return set_sysfolder + u"/cache/mods/" + name + u"/" + tail;
}

// The string is both the value kept in lua_filetransfer_cache and the file's name below
// "cache/transfer/".
String checksum_of(const std::vector<int32_t>& words) { return SHA256String(words); }

// Compares the path exactly as received, so case and kind of slash count; null means no download
// of it is running.
std::shared_ptr<Ttrans_recv> find_recv(const String& path) {
    for (const auto& r : Ttrans_recv::list)
        if (r->file == path) return r;
    return nullptr;
}

// A broken chunk stream: nothing of the file is kept or stored.
void break_file(const std::shared_ptr<Ttrans_recv>& r) {
    r->data.reset();
    // A reason that is not empty makes add ignore later chunks and finish report the failure. It
    // starts with the closing quote because finish writes "Transmission of '" and the path in
    // front of it.
    r->failed = u"' failed (failed to uncompress data)";
}

// Creates the folders of `target`'s folder part one level at a time.
bool make_folders(const String& target) {
    // A bare file name has no folder to create.
    const auto slash = target.rfind(u'/');
    if (slash == String::npos) return true;
    String folder;
    for (const auto& part : split(target.substr(0, slash), u"/")) {
        // Grows the path by one part per round: for "maps/a/b.map" it is "maps", then "maps/a".
        folder += folder.empty() ? part : u"/" + part;
        if (part.empty() || file_type(folder) == FILETYPE_DIR) continue;
        if (!create_dir(folder)) {
            con(u"\u00A9255000000ERROR: Failed to create directory '" + folder + u"' for received files");
            return false;
        }
        con(u"Created directory '" + folder + u"' for received files");
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------ path rules

int transfer_isValidForMapFolder(StringView path) {
    // The -1 is one of the codes that transfer_get_fail_reason puts into words; text files pass
    // because they may accompany maps in that folder.
    const String e = transfer_extension(path);
    return e == u"map" || e == u"txt" ? 1 : -1;
}

// Gives 1 for a file the client may ask for, otherwise a negative reason code. The folder picks
// the rule first: maps, tiles and backgrounds, and weapon sounds each have their own, and the
// general rule for images and sounds applies to the rest.
int transfer_get_is_valid_file(StringView path) {
    // This lowered copy serves the comparisons only; the caller's path keeps its spelling.
    String test = lower(slashed(path));
    // One leading slash is dropped so that the folder prefixes still match; safe_relative further
    // down judges the path as it came.
    if (starts_with(test, u"/")) test.erase(0, 1);
    // Not returned at once, because the path check at the end must win: a bad path gives -7
    // whatever was found before.
    int result;
    if (starts_with(test, u"maps/")) {
        result = transfer_isValidForMapFolder(test);
    } else if (starts_with(test, u"gfx/tiles/") || starts_with(test, u"gfx/backgrounds/")) {
        result = transfer_isGfx(test) ? 1 : -2;
    } else if (starts_with(test, u"sfx/weapons/")) {
        // Reload sounds are sorted out before the extension and the setting are looked at, so
        // "sfx/weapons/x_clipin.wav" gives -3 even when set_download is 2, where other weapon
        // sounds give -5.
        if (contains(test, u"_clipin.") || contains(test, u"_clipout.") || contains(test, u"_roundin.")) result = -3;
        else if (!transfer_isSfx(test)) result = -4;
        else if (set_download == 2) result = -5;
        else result = 1;
    } else if (!transfer_isGfx(test) && !transfer_isSfx(test)) {
        // Outside the folders above, a file must be an image or a sound before the player's
        // setting matters: 2 then turns away sounds, 3 turns away images.
        result = -8;
    } else if (transfer_isSfx(test) && set_download == 2) {
        result = -5;
    } else if (transfer_isGfx(test) && set_download == 3) {
        result = -6;
    } else {
        result = 1;
    }
    // A name with "..", "./" or ":/" anywhere is refused, even where it stays
    // inside its folder.
    if (!safe_relative(path) || contains(test, u":/") || contains(test, u"./") || contains(test, u"..")) return -7;
    return result;
}

String transfer_get_fail_reason(int result) {
    switch (result) {
        case 0: return u"unknown reason";
        case -1: return u"ext. not allowed in 'maps'";
        case -2: return u"ext. not allowed in 'gfx/tiles' or 'gfx/backgrounds'";
        case -3: return u"reload sound not allowed";
        case -4: return u"only sounds allowed in 'sfx/weapons'";
        case -5: return u"sounds not accepted (client setting)";
        case -6: return u"images not accepted (client setting)";
        case -7: return u"invalid path";
        case -8: return u"invalid file type/ext.";
        default: return u"unknown error code: " + str(int32_t(result));
    }
}

void transfer_get_try_request_file(const String& path) {
    const int r = transfer_get_is_valid_file(path);
    if (r == 1) {
        con(u"Checking '" + path + u"': Does not exist. Request transfer!");
        // Queued in the server's own spelling, since the request repeats it and
        // transfer_chunk_wanted later compares arriving paths with this list character by
        // character.
        e_server_files.push_back(path);
    } else {
        con(u"Checking '" + path + u"': Does not exist and does not fit conditions (" + transfer_get_fail_reason(r) +
            u")! Do not request!");
    }
}

// Mod files have a rule of their own: besides images and sounds, a name ending in "mod.txt" is
// allowed, and the folder inside the mod does not matter. The caller has already looked for a
// cached copy.
void transfer_get_try_request_modfile(const String& path) {
    const String test = lower(slashed(path));
    String reason;
    if (!safe_relative(path)) reason = u"invalid path";
    else if (transfer_isGfx(test) || transfer_isSfx(test) || ends_with(test, u"mod.txt")) {
        con(u"Checking mod file '" + path + u"': Not cached. Request transfer!");
        e_server_files.push_back(path);
        return;
    } else {
        reason = u"invalid file type/ext.";
    }
    con(u"Checking mod file '" + path + u"': Does not exist and does not fit conditions (" + reason +
        u")! Do Not request!");
}

void transfer_get_try_add_http_download(const String& entry) {
    if (set_download <= 0) return;
    // An entry is "source>destination"; anything after a second ">" is ignored.
    const auto parts = split(entry, u">");
    if (parts.size() < 2) {
        con(u"\u00A9255000000Malformed HTTP download: '" + entry + u"' - skipping");
        return;
    }
    const String source = trimstr(parts[0]), dest = trimstr(parts[1]);
    // After trimming, each side needs at least three characters to count as usable.
    if (source.size() <= 2 || dest.size() <= 2) {
        con(u"\u00A9255000000Malformed HTTP download! Source: '" + source + u"', destination: '" + dest +
            u"' - skipping");
        return;
    }
    // Whatever already exists at the destination, file or folder, is left alone without a message.
    if (file_type(slashed(dest)) != FILETYPE_NONE) return;
    // The destination has to pass the same path and type rules as a file requested from the game
    // server.
    if (transfer_get_is_valid_file(dest) == 1) Thttp::addjob(source, dest);
}

// ------------------------------------------------------------ the reader

void transfer_client_begin() {
    // All three must be reset together. A path left in tclient_offered would be skipped when the
    // next server offers it, and a set tclient_requested would keep that join from sending any
    // request.
    e_server_files.clear();
    tclient_offered.clear();
    tclient_requested = false;
}

// Handles the server's join messages: subtype 1 lists offers, 3 brings checksums, and 5 to 7 carry
// file chunks. The checksums must be in before the empty list that ends the offers, because that
// is when cached files are taken off the requests.
void transfer_get_client(int subtype) {
    if (!udp_p || !udp_con) return;
    Tudp_p& in = *udp_p;
    switch (subtype) {
        case 1: {
            // The count takes two bytes; a shorter message is dropped before it could be read as
            // the 0 that ends the list.
            if (in.avail() <= 1) return;
            const int n = in.rshort();
            if (n > 0) {
                // Also stops when the packet is used up, so a count larger than the paths that
                // follow does no more rounds than there are bytes.
                for (int k = 0; k < n && in.avail() > 0; ++k) {
                    const String path = in.rsstr();
                    if (!tclient_offered.insert(path).second) continue;
                    // The ">" marks a download entry rather than a path, so it is tested before
                    // any path rule.
                    if (path.find(u'>') != String::npos) {
                        transfer_get_try_add_http_download(path);
                    } else if (starts_with(path, u"mods/")) {
                        const String cache = mod_cache_path(path);
                        if (safe_relative(path) && file_type(cache) == FILETYPE_FILE)
                            con(u"Checking mod file '" + cache + u"': Already cached, do not request.");
                        else
                            transfer_get_try_request_modfile(path);
                    } else if (safe_relative(path) && file_type(slashed(path)) == FILETYPE_FILE) {
                        // Modes 1 and 2 fetch the server's map although one of that name exists;
                        // finish grants the same two modes the right to replace a map. In other
                        // modes the local file stays.
                        const int mode = e_server_joinmode;
                        if ((mode == 1 || mode == 2) && transfer_extension(path) == u"map") {
                            con(u"Checking '" + path + u"': Already exists. Request transfer (" +
                                (mode == 1 ? u"save as temp.map" : u"overwrite existing map") + u")!");
                            e_server_files.push_back(path);
                        } else {
                            con(u"Checking '" + path + u"': Already exists.");
                        }
                    } else if (set_download > 0) {
                        transfer_get_try_request_file(path);
                    }
                }
                // Nothing is sent yet; the requests wait for a message with count 0.
                return;
            }
            // A repeated end of list is ignored, so the requests go out once per join.
            if (tclient_requested) return;
            tclient_requested = true;
            // Counted before the cached files are dropped, so the console may name more files than
            // join_screen_files gets below.
            const auto asked = static_cast<int64_t>(e_server_files.size());
            con(asked == 1 ? String(u"Requesting 1 file from server...")
                           : u"Requesting " + str(asked) + u" files from server...");
            // A file whose checksum is known and whose copy lies in the transfer cache needs no
            // request.
            std::erase_if(e_server_files, [](const String& path) {
                auto it = lua_filetransfer_cache.find(path);
                return it != lua_filetransfer_cache.end() &&
                       file_type(set_sysfolder + u"/cache/transfer/" + it->second) == FILETYPE_FILE;
            });
            const auto& list = e_server_files;
            for (size_t i = 0; i < list.size(); ++i) {
                // Starts a new packet for every ten paths. With 23 files the headers come at 0, 10
                // and 20 and carry the counts 10, 10 and 3.
                if (i % 10 == 0) {
                    auto p = udp_con->Createpacket(1, 1);
                    p->wbyte(252);
                    p->wbyte(50);
                    p->wbyte(2);
                    p->wshort(static_cast<uint16_t>(std::min<size_t>(list.size() - i, 10)));
                }
                // Exactly as many paths must follow a header as its count says.
                udp_con->lp->wsstr(list[i]);
            }
            // A last message without paths closes the request and goes out even when no file is
            // wanted. Its count is 0, or 65535 when Thttp::list holds jobs.
            auto end = udp_con->Createpacket(1, 1);
            end->wbyte(252);
            end->wbyte(50);
            end->wbyte(2);
            end->wshort(Thttp::list.empty() ? 0 : 65535);
            const int requested = static_cast<int>(list.size());
            join_screen_files(requested);
            return;
        }
        case 3: {
            if (in.avail() <= 1) return;
            const int n = in.rshort();
            for (int k = 0; k < n && in.avail() > 0; ++k) {
                const String path = in.rsstr();
                // Eight words of 32 bits make up the 256 bits of one checksum.
                std::vector<int32_t> words(8, 0);
                if (in.avail() > 7)
                    for (auto& w : words) w = in.rint();
                // A later checksum for the same path replaces the earlier one.
                lua_filetransfer_cache[path] = checksum_of(words);
            }
            return;
        }
        case 5:
        case 6:
        case 7: transfer_read_chunk(subtype, false); return;
        default:
            con(u"\u00A9255150000NET: Received invalid transfer data (" + ip_to_dotted(udp_con->ip) + u":" +
                str(int32_t(udp_con->port)) + u")");
    }
}

bool transfer_chunk_wanted(const String& path, bool script) {
    if (!net_from_joined_server()) return false;
    // A script's file goes to the transfer cache under the checksum of its
    // offer, so only an offered path has a place to go.
    if (script) {
        // An offer with an incomplete checksum was stored with an empty one and counts as no
        // offer, since the checksum is the file name.
        auto cached = lua_filetransfer_cache.find(path);
        return cached != lua_filetransfer_cache.end() && !cached->second.empty();
    }
    // The join's files come after the join answer, while the downloads run,
    // and only those this client asked for.
    if (join_screen_phase() != 10) return false;
    return std::find(e_server_files.begin(), e_server_files.end(), path) != e_server_files.end();
}

// Takes one chunk message: the path, for subtype 5 the total size, then the chunk's length and
// bytes. Subtype 5 opens a download, 6 continues it and 7 adds the last bytes and stores the file.
// udp_p must be set, which both callers check.
void transfer_read_chunk(int subtype, bool script) {
    Tudp_p& in = *udp_p;
    if (in.avail() < 1) return;
    const String path = in.rsstr();
    // Whatever the subtype, a four-byte number has to follow the path.
    if (in.avail() <= 3) return;
    if (!transfer_chunk_wanted(path, script)) {
        // Reported for the first chunk only, so a refused file does not print a line for every
        // chunk.
        if (subtype == 5) con(kClientNetError + u"Transmission of '" + path + u"' failed (file was not requested)");
        return;
    }
    if (subtype == 5) {
        // The entry has to exist before add runs, or add would treat the total size as unknown.
        Ttrans_recv::ini(path, in.rint());
        if (in.avail() <= 3) return;
    }
    const int32_t n = in.rint();
    if (n < 0 || n > kTransferChunk) {
        // A chunk no server writes: the file cannot arrive whole.
        if (auto r = find_recv(path)) break_file(r);
        return;
    }
    if (in.avail() < n) return;
    // The two length checks above keep both iterators inside the packet.
    Bank chunk(std::vector<uint8_t>(in.d.begin() + in.readpos, in.d.begin() + in.readpos + n));
    // The bytes were copied around the reader, so its position is moved by hand.
    in.readpos += n;
    Ttrans_recv::add(path, chunk);
    // Comes after add, so that the last chunk is part of what gets uncompressed.
    if (subtype == 7) Ttrans_recv::finish(path);
}

// ------------------------------------------------------------ receiving

void Ttrans_recv::ini(const String& path, int32_t total) {
    // A new download of the same path starts afresh.
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->file == path) list.remove(it.link());
    auto r = std::make_shared<Ttrans_recv>();
    r->file = path;
    r->tsize = total;
    // The entry is listed even when its size is out of range: later chunks then find it marked as
    // failed, and finish can give the reason.
    if (total < 0 || total > kTransferMaxFile) break_file(r);
    list.add(r);
    con(u"Downloading '" + path + u"' from server...");
    join_screen_file_added();
}

void Ttrans_recv::add(const String& path, const Bank& chunk) {
    auto r = find_recv(path);
    if (!r) {
        // Chunks without an opening message still start an entry, but without a total to measure
        // them against.
        con(u"Warning: Download for '" + path + u"' not initialized properly (total size unknown). Initializing...");
        r = std::make_shared<Ttrans_recv>();
        r->file = path;
        r->data = std::make_shared<Bank>(chunk);
        list.add(r);
    } else if (r->failed.empty()) {
        // ini leaves the bank unset, so the first chunk creates it.
        if (!r->data) r->data = std::make_shared<Bank>();
        // Added in 64 bits so that the sum cannot wrap before it is compared.
        const int64_t size = static_cast<int64_t>(r->data->size()) + static_cast<int64_t>(chunk.size());
        // With a known total of 1000 and 900 bytes held, a chunk of 200 makes 1100 and breaks the
        // file. Without a total only kTransferMaxFile limits it.
        if (size > kTransferMaxFile || (r->tsize > 0 && size > r->tsize)) {
            break_file(r);
        } else {
            auto& bytes = r->data->bytes();
            bytes.insert(bytes.end(), chunk.bytes().begin(), chunk.bytes().end());
        }
    }
    const int64_t have = r->data ? static_cast<int64_t>(r->data->size()) : 0;
    // No bytes count as 0 and an unknown total as 1, which also avoids dividing by zero.
    double x = have == 0 ? 0.0 : r->tsize <= 0 ? 1.0 : static_cast<double>(have) / r->tsize;
    x = std::clamp(x, 0.0, 1.0);
    // With 3072 of 8192 bytes the text is "3/8 kb - 37 %", as the 37.5 is cut, not rounded.
    const String progress = str(have / 1024) + u"/" + str(static_cast<int64_t>(r->tsize / 1024)) + u" kb - " +
                            str(static_cast<int64_t>(x * 100)) + u" %";
    join_screen_progress(path, progress, static_cast<float>(x));
}

// Works out where a received file goes, or why it may not be stored; exactly one of path and
// reason is filled. It writes nothing, and finish asks it before uncompressing.
TransferTarget transfer_recv_target(const String& path) {
    const String low = lower(slashed(path));
    const String ext = transfer_extension(path);
    static const std::u16string_view kAllowed[] = {u"bmp", u"jpg", u"jpeg", u"png", u"wav", u"ogg",
                                                   u"map", u"txt", u"cfg", u"inf", u"lst"};
    // Tested apart from the list below only to give Lua files their own message.
    if (ext == u"lua") return {{}, u"' failed (not allowed to receive Lua files for security reasons)"};
    if (std::find(std::begin(kAllowed), std::end(kAllowed), ext) == std::end(kAllowed))
        return {{}, u"' failed (file extension not allowed)"};
    if (starts_with(low, u"/") || low.find(u':') != String::npos)
        return {{}, u"' failed (absolute paths are not allowed)"};
    if (!safe_relative(path) || ends_with(low, u".")) return {{}, u"' failed (path contains dots which is not allowed)"};
    // The test is on the bare prefix, so "system/a.txt" is refused as well as "sys/a.txt".
    if (starts_with(low, u"sys") && !starts_with(low, u"sys/cache/transfer/"))
        return {{}, u"' failed (tried to access 'sys' folder)"};
    const String p = slashed(path);
    // In mode 1 every map goes to the one temporary name, so the player's own maps stay as they
    // are.
    if (e_server_joinmode == 1) return {ext == u"map" ? String(u"maps/temp.map") : p, {}};
    if (starts_with(low, u"mods/")) return {mod_cache_path(p), {}};
    auto cached = lua_filetransfer_cache.find(path);
    // Looked up by the path as received, the key its offer was stored under; the file is then
    // named by checksum, away from the offered path.
    if (cached != lua_filetransfer_cache.end() && !cached->second.empty()) return {set_sysfolder + u"/cache/transfer/" + cached->second, {}};
    return {p, {}};
}

// Returns 1 only when the file was written, 0 for every other outcome.
int Ttrans_recv::finish(const String& path) {
    auto r = find_recv(path);
    if (!r) return 0;
    // The entry is done with, whatever the outcome: a later download of the
    // same path starts clean.
    list.remove(r);
    auto fail = [&](const String& who, StringView why) {
        con(kClientNetError + u"Transmission of '" + who + String(why));
        return 0;
    };
    // Asked before the bank, because break_file also drops the bank and its reason would otherwise
    // be lost.
    if (!r->failed.empty()) return fail(path, r->failed);
    if (!r->data) return fail(path, u"' failed (no bank created)");
    if (r->data->size() < 4) return fail(path, u"' failed (no data received)");
    const TransferTarget target = transfer_recv_target(path);
    if (!target.reason.empty()) return fail(path, target.reason);
    // The chunks are slices of one compressed block, so uncompressing has to wait until all are
    // joined.
    auto plain = UncompressBankChecked(*r->data);
    if (!plain) return fail(path, u"' failed (failed to uncompress data)");
    const bool map = transfer_extension(path) == u"map";
    if (e_server_joinmode == 1 && map)
        con(u"Saving map '" + path + u"' as 'maps/temp.map' (temporary mode)");
    else if (starts_with(lower(path), u"mods/"))
        con(u"Caching mod file " + path + u"...");
    else if (target.path != slashed(path))
        con(u"Caching temporary file " + path + u"...");
    // A download adds files; it replaces one only in the caches or where the
    // player chose to take the server's map over his own.
    const bool replaceable = starts_with(target.path, set_sysfolder + u"/cache/") ||
                             (map && (e_server_joinmode == 1 || e_server_joinmode == 2));
    if (!replaceable && file_type(target.path) != FILETYPE_NONE) return fail(target.path, u"' failed (file exists already)");
    // make_folders has already told the console what went wrong.
    if (!make_folders(target.path)) return 0;
    if (!write_file_atomic(target.path, plain->bytes())) {
        fail(target.path, u"' failed (failed to save file)");
        // Other files may be missing, but without the map the join ends here.
        if (map) {
            con(u"\u00A9255000000ERROR: Map file is crucial for playing. Failed to join server!");
            join_screen_error(103);
        }
        return 0;
    }
    // The temporary map stays out of the menu's file list.
    if (target.path != u"maps/temp.map") menu_files_add(target.path);
    return 1;
}

void Ttrans_recv::freeall() { list.clear(); }

// ------------------------------------------------------------ message 100

int n100_tempfiletransfer() {
    // The subtype byte must be there before anything else is read.
    if (!udp_p || udp_p->avail() < 1) return kNetMalformed;
    Tudp_p& in = *udp_p;
    const int subtype = in.rbyte();
    // Each subtype belongs to one side: 2 is for the server, 1 and 5 to 7 are for the client.
    const bool server = e_server == 1;
    switch (subtype) {
        case 1: {
            if (server) return kNetWrongSide;
            // Only the joined server offers script files: a stranger's offer
            // would decide where a later file of that path is stored.
            if (!net_from_joined_server()) return kNetBadSender;
            const String path = in.rsstr();
            std::vector<int32_t> words;
            for (int k = 0; k < 8 && in.avail() >= 4; ++k) words.push_back(in.rint());
            // With fewer than eight words the checksum stays empty, and transfer_chunk_wanted then
            // turns away the file's chunks.
            const String checksum = words.size() == 8 ? checksum_of(words) : String();
            in.rsstr();  // the download address
            lua_filetransfer_AcknowledgeFile(path, checksum);
            lua_filetransfer_cache[path] = checksum;
            return kNetOk;
        }
        case 2: {
            if (!server) return kNetWrongSide;
            // Only a player asks for script files or says he holds one.
            const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
            // Without a connection the id is 0 and is refused like that of an unknown sender.
            if (pid < 1) return kNetBadSender;
            const String path = in.rsstr();
            const int flag = in.rbyte();
            // 0 asks for the file to be sent; another value says the player already has it, which
            // only concerns scripts hooked to this event.
            if (flag == 0) {
                lua_filetransfer_StartTransfer(path, pid);
            } else if (hook_active[HOOK_FILETRANSFER] == 1) {
                lua_filetransfer_NotifyHooksPreExisting(pid, path);
            }
            return kNetOk;
        }
        case 5:
        case 6:
        case 7:
            if (server) return kNetWrongSide;
            if (!net_from_joined_server()) return kNetBadSender;
            transfer_read_chunk(subtype, true);
            return kNetOk;
        default: return kNetBadSubtype;
    }
}

}  // namespace zk
