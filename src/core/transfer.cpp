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

// The operator's list has always used a containment test on these texts.
bool listed_picture(StringView ext) { return contains(u"bmp,jpg,jpeg,png", lower(ext)); }
bool listed_sound(StringView ext) { return contains(u"wav,ogg", lower(ext)); }

// Paths named by maps and scripts must be real picture or sound names.
bool media_extension(StringView path) {
    String ext = lower(extension_of(path));
    for (auto e : {u"bmp", u"jpg", u"jpeg", u"png", u"wav", u"ogg"})
        if (ext == e) return true;
    return false;
}

bool may_offer(StringView path) { return path_is_safe(path) && media_extension(path); }

void debug_line(const String& text) {
    if (debug_setting() != 0) con(text);
}

}  // namespace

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

    if (readable) {
        int64_t size = file_size(r->file);
        if (size < 0) {
            std::string native = resolve_read_path(r->file);
            if (!native.empty()) size = file_size(from_utf8(native));
        }
        r->size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        // The bytes offered to clients are read only while hosting.
        if (e_server != 0) {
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
        // An HTTP download entry; the network reads its parts.
        e_server_files.push_back(String(line));
        debug_line(u"adding HTTP transfer file: " + String(line));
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
    String ext = extension_of(p);
    bool picture, sound;
    if (trusted) {
        picture = listed_picture(ext);
        sound = !picture && listed_sound(ext);
    } else {
        picture = media_extension(p) && listed_picture(ext);
        sound = media_extension(p) && !picture;
    }
    if (!picture && !sound) {
        con(String(kError) + u"Can't add '" + p + u"' to transfer list: no valid file type!");
        return;
    }
    if (std::find(e_server_files.begin(), e_server_files.end(), p) != e_server_files.end()) {
        debug_line(u"ignoring duplicate transfer file: " + p);
    } else {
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
