#include "core/transfer.h"

#include <algorithm>

#include "core/bank_compress.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/program.h"
#include "core/state.h"

namespace zk {

namespace {

constexpr std::u16string_view kError = u"\u00A9255000000ERROR: ";

// The text after the last "." of the file's own name (empty when there is
// none): a dot in a folder name ("gfx/a.b/noext") is no extension.
String extension_of(StringView path) {
    const auto slash = path.find_last_of(u"/\\");
    const StringView name = slash == StringView::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind(u'.');
    return dot == StringView::npos ? String() : String(name.substr(dot + 1));
}

bool may_offer(StringView path) { return path_is_safe(path) && transfer_file_kind(path) != 0; }

// What the program keeps for an entry with texts of `units` characters.
size_t kept_bytes(size_t units) { return units * sizeof(char16_t) + constants::kLuaMapHoldOverheadBytes; }

// Takes what an entry keeps from the memory of the script that makes it;
// false, said on the console, when that memory is full.
bool keep_entry(StringView path, size_t bytes) {
    if (script_keeps(bytes)) return true;
    con(String(kError) + u"Can't add '" + String(path) + String(constants::kTransferNoMemory));
    return false;
}

void debug_line(const String& text) {
    if (debug_setting() != 0) con(text);
}

}  // namespace

// The transfer list, the join offer and a joining client all class a file
// by this one rule, so that what is registered as a picture is offered as
// one. The lists "bmp,jpg,jpeg,png" and "wav,ogg" are matched by whole
// extension, not by "occurs in" (which makes a file without extension, or
// one ending in "pn", a picture): a client must never be made to request or
// store a file of any other kind, and the server offers what a client takes.
int transfer_file_kind(StringView path) {
    const String ext = lower(extension_of(path));
    if (ext == u"bmp" || ext == u"jpg" || ext == u"jpeg" || ext == u"png") return 1;
    if (ext == u"wav" || ext == u"ogg") return 2;
    return 0;
}

std::shared_ptr<Tres> Tres::add(StringView path, int typ, int mode, int) { return add_entry(path, typ, mode, false); }

std::shared_ptr<Tres> Tres::add_entry(StringView path, int typ, int mode, bool trusted) {
    if (path.empty()) return nullptr;
    for (const auto& r : list)
        if (r->file == path && r->typ == typ && r->mode == mode) return r;

    auto r = std::make_shared<Tres>();
    r->file = String(path);
    r->typ = typ;
    r->mode = mode;
    r->rpath = String(path);

    bool sheet = starts_with(path, u"spritesheet:") || starts_with(path, u"<spritesheet:");
    if (sheet) {
        String bare = replace_all(replace_all(r->rpath, u"<", u""), u">", u"");
        auto pieces = split(bare, u":");
        if (pieces.size() < 4) {
            con(String(kError) + u"Spritesheet frame dimensions not set");
            return nullptr;
        }
        r->rpath = pieces[1];  // pieces 2 and 3 are the frame size, read by the client
    }
    if (ends_with(r->rpath, u">")) {
        auto lt = r->rpath.find(u'<');
        if (lt != String::npos) r->rpath.resize(lt);
    }

    // What would be read and sent: a map or script may only name pictures and
    // sounds inside the game folder, never configuration or the stored login.
    const String target = sheet ? r->rpath : r->file;
    const bool readable = trusted || may_offer(target);

    auto cached = lua_filetransfer_cache.find(r->rpath);
    if (cached != lua_filetransfer_cache.end() && !cached->second.empty())
        r->rpath = u"sys/cache/transfer/" + cached->second;

    // The client plays what it registers: a sound is loaded by the media
    // layer, from inside the game folder only.
    if (typ == 2 && path_is_safe(r->rpath)) r->sound = LoadSound(r->rpath);

    int64_t size = -1;
    if (readable) {
        size = file_size(r->file);
        if (size < 0) {
            std::string native = resolve_read_path(r->file);
            if (!native.empty()) size = file_size(from_utf8(native));
        }
        r->size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
    }
    // The entry keeps its texts and, while hosting, the file's data (at most
    // its size once compressed): taken before a byte of it is read.
    const bool hosting = readable && e_server != 0;
    if (!keep_entry(path, kept_bytes(r->file.size() + r->rpath.size()) +
                              (hosting ? static_cast<size_t>(std::max<int64_t>(size, 0)) : 0)))
        return nullptr;
    if (readable) {
        // The bytes offered to clients are read only while hosting.
        if (hosting) {
            if (auto bytes = load_bytes(sheet ? r->rpath : r->file)) {
                Bank plain(std::vector<uint8_t>(bytes->begin(), bytes->end()));
                r->buffer = std::make_shared<Bank>(CompressBank(plain));
            }
        }
    }
    list.add(r);
    return r;
}

std::shared_ptr<Tres> Tres::get(StringView path, int typ) {
    for (const auto& r : list)
        if (r->file == path && r->typ == typ) return r;
    return nullptr;
}

int Tres::isres(StringView path) {
    for (const auto& r : list)
        if (r->file == path) return 1;
    return 0;
}

int Tres::counttype(int typ) {
    int n = 0;
    for (const auto& r : list)
        if (r->typ == typ) ++n;
    return n;
}

void Tres::freeall() { list.clear(); }

void Tres::loadServerTransfer() {
    e_server_files.clear();
    const String path = set_sysfolder + u"/servertransfer.lst";
    if (file_type(path) != FILETYPE_FILE) return;
    auto in = open_read_stream(path);
    if (!in) {
        con(String(kError) + u"Failed to read '" + path + u"'");
        return;
    }
    while (!in->eof()) addServerTransfer(trimstr(in->read_line()));
}

void Tres::addServerTransfer(StringView line) {
    if (starts_with(lower(line), u"mods/")) {
        con(String(kError) + u"mod files are not allowed in servertransfer.lst: " + String(line));
        return;
    }
    if (line.empty() || starts_with(line, u"//")) return;
    add_line(line, true);
}

void Tres::addScriptTransfer(StringView line) { add_line(line, false); }

void Tres::add_line(StringView line, bool trusted) {
    if (line.size() > 1 && ends_with(line, u"*")) {
        String folder = replace_all(line, u"*", u"");
        if (!trusted && !path_is_safe(folder)) {
            con(String(kError) + u"Can't add '" + folder + String(constants::kTransferPathRefused));
            return;
        }
        load_directory(folder, u"", trusted);
        return;
    }
    if (contains(line, u">")) {
        // An HTTP download entry ("address>path"); the network reads its
        // parts. A script's entry names its file as any other offered file
        // must, once, and counts against the script's memory.
        const String entry(line);
        if (!trusted) {
            const String dest = trimstr(entry.substr(entry.find(u'>') + 1));
            if (!path_is_safe(dest)) {
                con(String(kError) + u"Can't add '" + entry + String(constants::kTransferPathRefused));
                return;
            }
            if (transfer_file_kind(dest) == 0) {
                con(String(kError) + u"Can't add '" + entry + u"' to transfer list: no valid file type!");
                return;
            }
            if (std::find(e_server_files.begin(), e_server_files.end(), entry) != e_server_files.end()) {
                debug_line(u"ignoring duplicate transfer file: " + entry);
                return;
            }
            if (!keep_entry(entry, kept_bytes(entry.size()))) return;
        }
        e_server_files.push_back(entry);
        debug_line(u"adding HTTP transfer file: " + entry);
        return;
    }
    add_to_transfer(line, trusted);
}

void Tres::add_to_transfer(StringView path, bool trusted) {
    const String p(path);
    if (!trusted && !path_is_safe(p)) {
        con(String(kError) + u"Can't add '" + p + String(constants::kTransferPathRefused));
        return;
    }
    if (!is_readable_file(p)) {
        con(String(kError) + u"Can't add '" + p + u"' to transfer list: file does not exist!");
        return;
    }
    const int kind = transfer_file_kind(p);
    const bool picture = kind == 1;
    if (kind == 0) {
        con(String(kError) + u"Can't add '" + p + u"' to transfer list: no valid file type!");
        return;
    }
    if (std::find(e_server_files.begin(), e_server_files.end(), p) != e_server_files.end()) {
        debug_line(u"ignoring duplicate transfer file: " + p);
    } else {
        if (!keep_entry(p, kept_bytes(p.size()))) return;
        e_server_files.push_back(p);
        debug_line(u"adding transfer file: " + p);
    }
    if (picture) add_entry(p, 1, 1, trusted);
    else add_entry(p, 2, 0, trusted);
}

void Tres::load_directory(StringView folder, StringView prefix, bool trusted) {
    const String dir(folder);
    const String pre = prefix.empty() ? dir : String(prefix);
    if (file_type(dir) != FILETYPE_DIR) return;
    for (const auto& name : read_dir(dir)) {
        const String full = dir + u"/" + name;
        if (file_type(full) == FILETYPE_DIR) {
            load_directory(full, u"", trusted);
            continue;
        }
        auto dot = name.rfind(u'.');
        const String stem = dot == String::npos ? name : name.substr(0, dot);
        const String key = pre + u"/" + stem;
        if (std::find(noTransfer.begin(), noTransfer.end(), key) != noTransfer.end()) continue;
        add_to_transfer(full, trusted);
    }
}

}  // namespace zk
