/*
 * Reads the lists of enabled mods into two shared lists and lets those lists steer everything
 * else. The client list decides which replacement file a media lookup returns, when media is
 * reloaded and which files are counted; the server list decides which Lua scripts run and which
 * folders are offered for transfer. The list loaders must therefore run before the functions that
 * walk the lists, since an empty list makes those do nothing. Paths received from a server are
 * redirected into a per-mod cache, which the media lookup searches beside the mod's own folder.
 */
#include "core/mods.h"

#include <ctime>
#include <filesystem>

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"
#include "core/transfer.h"

namespace zk {

namespace {

bool is_file(const String& path) { return file_type(path) == FILETYPE_FILE; }

// Key before the first "=", value after it; a line without "=" is all key.
std::pair<String, String> key_value(const String& line) {
    // Splits at the first "=" alone, so "version=1=2" gives "version" and "1=2". Neither side is
    // trimmed.
    auto eq = line.find(u'=');
    if (eq == String::npos) return {line, String()};
    return {line.substr(0, eq), line.substr(eq + 1)};
}

// The folder of the running executable, taken from its /proc link; the working folder stands in
// when the link cannot be read.
String program_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return current_dir();
    return from_utf8(exe.parent_path().string());
}

}  // namespace

void modsLoadList(std::vector<String>& list, StringView path) {
    // Cleared before any check, so a missing or unreadable list file leaves no mods enabled rather
    // than the previous ones.
    list.clear();
    if (file_type(path) == FILETYPE_NONE) return;
    auto lines = read_lines(path);
    if (!lines) {
        con(u"\u00A9255000000Error: Failed to read " + String(path));
        return;
    }
    for (const auto& line : *lines) {
        auto pieces = split(line, u",");
        // "abc,1" is kept if mods/abc is a folder, while "abc,0" and a bare "abc" are skipped.
        // Pieces after the second are ignored, and a name listed twice is added twice.
        if (pieces.size() < 2) continue;
        String name = trim_controls(pieces[0]);
        if (name.empty() || to_int(pieces[1]) != 1) continue;
        if (file_type(u"mods/" + name) != FILETYPE_DIR) continue;
        list.push_back(name);
    }
}

void modsLoadServerList() { modsLoadList(set_serverModList, set_sysfolder + u"/mods_server.lst"); }
void modsLoadClientList() { modsLoadList(set_clientModList, set_sysfolder + u"/mods_client.lst"); }

std::array<String, 5> GetModInfo(StringView folder) {
    // These defaults stand for whatever mod.txt does not set, or for all fields when it is absent
    // or unreadable.
    std::array<String, 5> info{String(folder), String(folder), u"No description available", u"", u"1.0"};
    const String path = u"mods/" + String(folder) + u"/mod.txt";
    if (!is_file(path)) return info;
    auto lines = read_lines(path);
    if (!lines) return info;
    for (const auto& line : *lines) {
        auto [key, value] = key_value(line);
        if (line.find(u'=') == String::npos) continue;
        // Keys must match exactly: "name = Foo" yields the key "name " and is ignored. A repeated
        // key keeps its last value.
        if (key == u"name") info[1] = value;
        else if (key == u"description") info[2] = value;
        else if (key == u"author") info[3] = value;
        else if (key == u"version") info[4] = value;
    }
    return info;
}

String FindModPath(StringView rest, StringView ext, const std::vector<String>& alternatives) {
    auto slash = rest.find(u'/');
    StringView after = slash == StringView::npos ? rest : rest.substr(slash + 1);
    if (starts_with(after, u"cache/") || set_clientModList.empty()) return String();

    const String r(rest), e(ext);
    String answer;
    // Later mods override earlier ones, even with a mere alternative extension: if A has x.bmp and
    // B has only x.png, a request for x.bmp with png as alternative returns B's x.png.
    for (const auto& m : set_clientModList) {
        const String own = u"mods/" + m + u"/" + r + u".";
        const String cached = u"sys/cache/mods/" + m + u"/" + r + u".";
        if (is_file(own + e)) {
            answer = own + e;
            continue;
        }
        // Within one mod the order is own exact file, cached exact file, cached alternative, own
        // alternative. Starting from the earlier answer keeps it when this mod has no match.
        String candidate = answer;
        for (const auto& a : alternatives)
            if (a != e && is_file(own + a)) candidate = own + a;
        if (is_file(cached + e)) {
            answer = cached + e;
            continue;
        }
        for (const auto& a : alternatives)
            if (a != e && is_file(cached + a)) candidate = cached + a;
        answer = candidate;
    }
    return answer;
}

String FindMediaPath(StringView path, const std::vector<String>& alternatives, int flag) {
    if (starts_with(path, u"incbin::")) return String(path);
    auto dot = path.rfind(u'.');
    const String ext = dot == StringView::npos ? String() : String(path.substr(dot + 1));
    const String rest = dot == StringView::npos ? String(path) : String(path.substr(0, dot));
    String mod = FindModPath(rest, ext, alternatives);
    if (!mod.empty()) return mod;
    if (is_file(rest + u"." + ext)) return rest + u"." + ext;
    // The first existing alternative wins here, whereas FindModPath keeps the last one in the
    // list.
    for (const auto& a : alternatives)
        if (a != ext && is_file(rest + u"." + a)) return rest + u"." + a;
    return flag == 1 ? String() : String(path);
}

void TModLoader::ReloadMods(int reread) {
    if (reread == 1) modsLoadClientList();
    // The reasons for reloading or not go to the diagnostic channel, which
    // writes nothing in this build.
    if (!loadedMods) {
        // The empty value marks that a load has happened; this branch skips the comparison, so
        // media loads even when no client mod is enabled.
        loadedMods.emplace();
    } else if (*loadedMods == set_clientModList) {
        return;
    }
    if (reloadMedia) reloadMedia();
    *loadedMods = set_clientModList;
}


void mods_load_lua() {
    if (set_serverModList.empty() || !mod_script_host) return;
    ModScriptHost& host = *mod_script_host;
    for (const auto& m : set_serverModList) {
        const String dir = u"mods/" + m + u"/";
        const String main = dir + u"lua/main.lua";
        if (!is_file(main)) continue;
        if (set_debug != 0) con(u"parsing Lua mod script for mod '" + m + u"'...");
        host.set_global_string(u"MOD_DIR", dir);

        // Lines without "=" are passed on too, with an empty value, unlike in GetModInfo.
        std::vector<std::pair<String, String>> fields;
        if (is_file(dir + u"mod.txt"))
            if (auto lines = read_lines(dir + u"mod.txt"))
                for (const auto& line : *lines) fields.push_back(key_value(line));
        host.set_global_table(u"MOD_INFO", fields);

        String path = host.package_path();
        const String s = contains(path, u"\\") ? u"\\" : u"/";
        // Entries pile up from mod to mod, so later scripts can also find modules of earlier mods.
        // For mod "abc" this adds ";./mods/abc/lua/?.lua".
        path += u";." + s + u"mods" + s + m + s + u"lua" + s + u"?.lua";
        path += u";." + s + u"mods" + s + m + s + u"lua" + s + u"?" + s + u"init.lua";
        host.set_package_path(path);

        if (e_server != 0) {
            String error;
            // A failing script is reported and the loop goes on with the next mod.
            if (!host.run_file(main, error)) con(u"\u00A9255000000LUA ERROR: " + error);
        }
        host.set_global_nil(u"MOD_DIR");
        host.set_global_nil(u"MOD_INFO");
    }
}

void mods_loadServerTransfer() {
    for (const auto& m : set_serverModList) {
        con(u"adding files of mod '" + m + u"' to transfer list...");
        Tres::loadDirectory(u"mods/" + m + u"/gfx", u"gfx");
        Tres::loadDirectory(u"mods/" + m + u"/sfx", u"sfx");
    }
}

String mods_fix_resource_path(StringView path) {
    if (e_server == 1) return String(path);
    // The path comes from the server: it may only name a place below the
    // game folder, and a mod file only below the cache of that mod.
    if (!path_is_safe(path)) return String();
    if (!starts_with(path, u"mods")) return String(path);
    String rest = mid(path, 5);
    auto slash = rest.find(u'/');
    String name = slash == String::npos ? rest : rest.substr(0, slash);
    String tail = slash == String::npos ? String() : rest.substr(slash + 1);
    return set_sysfolder + u"/cache/mods/" + name + u"/" + tail;
}

int32_t get_mod_cache_timeout() {
    // Indexed by the setting: 1 gives 0 seconds, 2 to 6 give 1, 3, 7, 14 and 30 days. Settings
    // outside 0..6 give -1, the same as 0.
    static constexpr int32_t limits[] = {-1, 0, 86400, 259200, 604800, 1209600, 2592000};
    if (set_cachetimeout < 0 || set_cachetimeout > 6) return -1;
    return limits[set_cachetimeout];
}

int64_t get_file_age(StringView path) { return static_cast<int64_t>(std::time(nullptr)) - file_time(path); }

int isdirempty(StringView path) {
    std::error_code ec;
    std::filesystem::directory_iterator it(native_path(path), ec);
    // A folder that cannot be opened, such as a missing one, counts as not empty.
    if (ec) return 0;
    return it == std::filesystem::directory_iterator() ? 1 : 0;
}

// Adds to g_files without resetting it, because the recursion shares the counter. Subfolders named
// incbindata are left out at every depth.
void TModFileCounter::CountFilesInDir(StringView folder) {
    const String dir(folder);
    for (const auto& name : read_dir(dir)) {
        const String full = dir + u"/" + name;
        int kind = file_type(full);
        if (kind == FILETYPE_DIR) {
            if (name != u"incbindata") CountFilesInDir(full);
        } else if (kind == FILETYPE_FILE) {
            ++g_files;
        }
    }
}

int32_t TModFileCounter::GetModFileCountFromList(const std::vector<String>& names) {
    // Reset here, so each call starts a fresh count; a name given twice is counted twice.
    g_files = 0;
    const String base = program_folder() + u"/mods/";
    for (const auto& name : names) CountFilesInDir(base + name);
    return g_files;
}

int32_t TModFileCounter::GetModFileCount() { return GetModFileCountFromList(set_clientModList); }

}  // namespace zk
