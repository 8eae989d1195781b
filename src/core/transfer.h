// The transfer list: the pictures and sounds a joining client must receive
// (`Tres.list`, data compressed ahead of time) and the paths announced to
// joining clients (`e_server_files`), including files fetched by HTTP.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/bank.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct TSound;

// Paths offered to joining clients besides the map and its tiles.
inline std::vector<String> e_server_files;
// Files the script transfers cached under sys/cache/transfer/: path -> cached name.
inline std::map<String, String> lua_filetransfer_cache;

// A path's file kind by the whole extension of the file's own name: 1 a
// picture ("bmp,jpg,jpeg,png"), 2 a sound ("wav,ogg"), 0 neither.
int transfer_file_kind(StringView path);

struct Tres {
    String file;   // the path as registered; with typ and mode it names the entry
    String rpath;  // the path actually read
    int typ = 0;   // 1 picture, 2 sound
    int mode = 0;  // the client's load flags for a picture (0..4)
    // The client's own copy of a sound entry, loaded by the media layer (none
    // in this build, whose media layer loads nothing).
    std::shared_ptr<TSound> sound;
    // The file's data as a compressed bank; only while hosting, null when the
    // file could not be read (or may not be offered).
    std::shared_ptr<Bank> buffer;
    int32_t size = -1;  // size of `file` when registered, -1 when missing

    static inline TList<Tres> list;
    // Interface pictures a folder registration never offers (paths without extension).
    static constexpr std::array<std::u16string_view, 10> noTransfer = {
        u"gfx/splash", u"gfx/gametitle", u"gfx/gui_c", u"gfx/gui_server", u"gfx/netspeed",
        u"gfx/gui_icons", u"gfx/gui_load", u"gfx/gui_shade", u"gfx/cursor", u"sfx/menu"};

    // Registers a picture (typ 1) or sound (typ 2) named by a map entity, an
    // object or a script; returns the existing entry for the same path, typ
    // and mode. Null for an empty path or a sprite sheet without frame size.
    // The file is read for sending only when its path passes the path check
    // and carries a picture or sound extension; otherwise the entry exists
    // without data. The fourth argument is not used.
    static std::shared_ptr<Tres> add(StringView path, int typ, int mode, int flag = 0);
    static std::shared_ptr<Tres> get(StringView path, int typ);
    static int isres(StringView path);
    static int counttype(int typ);
    static void freeall();
    static void freeunused() {}

    // Empties e_server_files and reads <sys>/servertransfer.lst.
    static void loadServerTransfer();
    // One trimmed line of the operator's transfer list file.
    static void addServerTransfer(StringView line);
    // A transfer line from a script: the line handling alone (folder, HTTP
    // entry or file), with the script's paths held to the path check and to
    // picture and sound extensions.
    static void addScriptTransfer(StringView line);
    // Registers one existing file of the operator or a mod folder.
    static void addToServerTransfer(StringView path) { add_to_transfer(path, true); }
    // Registers every file below a folder of the operator or a mod folder.
    static void loadDirectory(StringView folder, StringView prefix) { load_directory(folder, prefix, true); }

private:
    static std::shared_ptr<Tres> add_entry(StringView path, int typ, int mode, bool trusted);
    static void add_line(StringView line, bool trusted);
    static void add_to_transfer(StringView path, bool trusted);
    static void load_directory(StringView folder, StringView prefix, bool trusted);
};

}  // namespace zk
