// Mod folders: mods/<name>/ adds or replaces media, carries a start script
// (lua/main.lua) and describes itself in mod.txt. sys/mods_server.lst and
// sys/mods_client.lst say which mods are enabled.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"

namespace zk {

// Folder names of the enabled mods, in file order.
inline std::vector<String> set_serverModList;
inline std::vector<String> set_clientModList;
// (set_cmdModList, the list of the sv_mods command, lives with the settings.)

// Empties the list and adds the enabled mods of the list file ("name,flag"
// lines; enabled when the flag is 1 and mods/<name> is a folder).
void modsLoadList(std::vector<String>& list, StringView path);
void modsLoadServerList();
void modsLoadClientList();

// Folder, display name, description, author, version.
std::array<String, 5> GetModInfo(StringView folder);

// The file to load for a media path: a client mod's replacement, the file
// itself, or the path with an alternative extension. None found: empty when
// flag is 1, else the path.
String FindMediaPath(StringView path, const std::vector<String>& alternatives, int flag);
// The client mod file (in mods/ or the cache of mods received from servers)
// that replaces rest.ext, or an empty text.
String FindModPath(StringView rest, StringView ext, const std::vector<String>& alternatives);

struct TModLoader {
    // The client mod list as it was at the last reload; none before the first.
    static inline std::optional<std::vector<String>> loadedMods;
    // Rereads the client list when reread is 1, then reloads the media when
    // the list differs from the one loaded before (always the first time).
    static void ReloadMods(int reread);
    // The media reload: the weapon table's forced reload, the declared
    // pictures and sounds, then the weapon check. Set by the subsystems that
    // own them; nothing to reload while unset.
    static inline std::function<void()> reloadMedia;
};

// What the mods' start scripts need from the script state. The script host
// installs one while a state exists (`mod_script_host`); strings carry one
// byte per character.
class ModScriptHost {
public:
    virtual ~ModScriptHost() = default;
    virtual void set_global_string(const String& name, const String& value) = 0;
    virtual void set_global_table(const String& name, const std::vector<std::pair<String, String>>& fields) = 0;
    virtual void set_global_nil(const String& name) = 0;
    virtual String package_path() = 0;
    virtual void set_package_path(const String& path) = 0;
    // Loads and runs a script file in protected mode; false with the error
    // message when loading or running failed.
    virtual bool run_file(const String& path, String& error) = 0;
};
inline ModScriptHost* mod_script_host = nullptr;

// Runs lua/main.lua of every enabled server mod with MOD_DIR and MOD_INFO set.
// The server start calls it after making the script state.
void mods_load_lua();
// Offers the gfx and sfx files of every server mod to joining clients.
void mods_loadServerTransfer();
// Where a client finds a server's mod file: mods/<name>/<tail> becomes
// <sys>/cache/mods/<name>/<tail>. On a server the path is returned unchanged.
// A path that fails the path check gives an empty text.
String mods_fix_resource_path(StringView path);

// Age limit of cached mod files in seconds for set_cachetimeout (-1 never).
int32_t get_mod_cache_timeout();
int64_t get_file_age(StringView path);
int isdirempty(StringView path);

struct TModFileCounter {
    static inline int32_t g_files = 0;
    static void CountFilesInDir(StringView folder);
    static int32_t GetModFileCount();
    static int32_t GetModFileCountFromList(const std::vector<String>& names);
};

}  // namespace zk
