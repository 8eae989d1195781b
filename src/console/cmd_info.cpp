// Information listings and cache commands.
#include <malloc.h>
#include <sys/stat.h>

#include <ctime>

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/mods.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "core/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

String mod_string(const std::vector<String>& list) {
    String out;
    for (const auto& entry : list) {
        out += entry;
        if (entry != list.back()) out += u",";
    }
    return out;
}

// The division drops the remainder, so the exact count follows in brackets: 1536 gives "1 kb (1536
// b)".
String kb(int64_t bytes) { return str(bytes / 1024) + u" kb (" + str(bytes) + u" b)"; }

// A resource without a buffer counts as 0 bytes, so callers can sum over the list without testing
// each pointer.
int64_t bank_size(const std::shared_ptr<Bank>& b) { return b ? static_cast<int64_t>(b->size()) : 0; }

// The name is looked up only for a type from 0 to `weapon_types()` - 1; another type is still
// listed, with empty brackets after its number. The owner is a separate argument because for a
// held weapon the caller passes the id of the player it is listing.
String item_line(const String& head, const ItemFacts& item, int owner) {
    String type = str(int32_t(item.typ));
    String name = item.typ >= 0 && item.typ < weapon_types() ? weapon_name_of(item.typ) : String();
    return head + str(int32_t(item.id)) + u", pl: " + str(int32_t(owner)) + u", typ: " + type + u" (" + name +
           u"), a: " + str(int32_t(item.ammoin)) + u"|" + str(int32_t(item.ammo)) + u", m: " + str(int32_t(item.mode));
}

// A symbolic link, told apart without following it.
bool is_link(const String& path) {
    // A path that `lstat` cannot read counts as no link, so callers go on to treat it as an
    // ordinary entry.
    struct stat st;
    return ::lstat(native_path(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The link's own modification time, not its target's.
int64_t link_time(const String& path) {
    // A failed `lstat` gives 0, the start of the epoch, which an age test sees as very old.
    struct stat st;
    return ::lstat(native_path(path).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

}  // namespace

String GetCmdModString() { return mod_string(set_cmdModList); }
String GetServerModString() { return mod_string(set_serverModList); }
String GetClientModString() { return mod_string(set_clientModList); }

void cmd_aliases() {
    con(u"----- List of Aliases -----");
    for (const auto& a : Talias::list) con(u"alias '" + a->name + u"' '" + a->script + u"'");
}

void cmd_players() {
    con(u"----- List of Players -----");
    for (const auto& player : players_facts()) {
        const PlayerFacts* p = &player;
        String line;
        // Teams 2 and 3 share one colour and, further down, one label. A team outside 0 to 3 gets
        // no colour code and is shown by its number.
        switch (p->team) {
            case 0: line = u"\u00A9180180180"; break;
            case 1: line = u"\u00A9255025000"; break;
            case 2:
            case 3: line = u"\u00A9050150255"; break;
            default: break;
        }
        line += u"# " + str(int32_t(p->id)) + u", " + p->name;
        // The live connection's address comes first. Without a connection the address kept in the
        // player's facts is used, if its ip or port is set; with neither, the line has no IP part.
        if (p->con) line += u", IP " + ip_to_dotted(p->con->ip) + u":" + str(int32_t(p->con->port));
        else if (p->ip != 0 || p->port != 0) line += u", IP " + ip_to_dotted(p->ip) + u":" + str(int32_t(p->port));
        if (p->korbid != 0) line += u", KORB #" + str(p->korbid);
        if (p->steamid != 0) line += u", STEAM #" + str(p->steamid);
        switch (p->team) {
            case 0: line += u", Spec"; break;
            case 1: line += u", T"; break;
            case 2:
            case 3: line += u", CT"; break;
            default: line += u", " + str(int32_t(p->team)); break;
        }
        con(line);
    }
}

void cmd_connections() {
    con(u"----- List of Connections -----");
    for (const auto& c : Tudp_con::list) {
        int64_t bytes = 0;
        // An empty pointer in a queue adds no bytes here but still counts in the queue length
        // printed below.
        for (const auto& q : c->in) bytes += q ? q->size() : 0;
        for (const auto& q : c->out) bytes += q ? q->size() : 0;
        con(ip_to_dotted(c->ip) + u":" + str(int32_t(c->port)) + u" - in #" + str(c->in_id) + u" (" +
            str(static_cast<int64_t>(c->in.size())) + u"), out #" + str(c->out_id) + u" (" +
            str(static_cast<int64_t>(c->out.size())) + u") - " + str(bytes / 1024) + u" kb buffered (" + str(bytes) +
            u" b)");
    }
}

void cmd_maps() {
    con(u"----- Maps -----");
    for (const auto& name : read_dir(u"maps")) {
        // Only the last dot splits off the extension, and its case does not matter: "a.b.MAP" is
        // listed as "a.b". Names without a dot are passed over.
        auto dot = name.rfind(u'.');
        if (dot == String::npos || lower(name.substr(dot + 1)) != u"map") continue;
        con(name.substr(0, dot));
    }
}

void cmd_mapinfo() {
    const MapFacts map = map_facts();
    if (map.name.empty()) {
        con(kRed + u"MAPINFO: no map loaded!");
        return;
    }
    con(u"----- Map Info -----");
    con(u"name: " + map.name);
    // A negative result from `file_size` is shown as 0 kb.
    con(u"file-size: " + kb(std::max<int64_t>(0, file_size(u"maps/" + map.name + u".map"))));
    // `last_x` and `last_y` are the highest tile indices, counted from 0, hence the added 1: a
    // last index of 49 means 50 tiles.
    con(u"map-dimensions: " + str(int32_t(map.last_x + 1)) + u" x " + str(int32_t(map.last_y + 1)) + u" tiles");
    con(u"tileset: " + map.tileset + u" (" + str(int32_t(map.tiles)) + u" tiles)");
    con(u"tile fx: " + str(map.tile_fx));
    con(u"tile blendings: " + str(tile_blends()));
    con(u"background-image: " + (map.background.empty() ? String(u"none") : map.background));
    con(u"ext. ressources: " + str(int32_t(Tres::counttype(1))) + u" image(s), " + str(int32_t(Tres::counttype(2))) +
        u" sound(s)");
    con(u"entities: " + str(map.entities) + u" (l0: " + str(int32_t(map.level0)) + u", l1: " +
        str(int32_t(map.level1)) + u")");
    if (!hosting()) return;
    // Only a host gets this far. The total is the map's own buffer plus the buffers of all
    // resources, and a resource with no buffer adds nothing.
    int64_t total = map.buffer_bytes;
    for (const auto& r : Tres::list) total += bank_size(r->buffer);
    con(u"total transmission size (compressed): " + kb(total));
}

void cmd_resources() {
    con(u"----- Resources -----");
    con(u"ext. res. total: " + str(static_cast<int64_t>(Tres::list.size())));
    con(u"ext. images: " + str(int32_t(Tres::counttype(1))));
    con(u"ext. sounds: " + str(int32_t(Tres::counttype(2))));
    int64_t bytes = 0, compressed = 0;
    for (const auto& r : Tres::list) {
        // Size on disk and size of the buffer are summed separately. Both sums take in every
        // resource, while only types 1 and 2 get a line of their own.
        const int64_t size = std::max<int64_t>(0, file_size(r->file));
        bytes += size;
        compressed += bank_size(r->buffer);
        if (r->typ == 1 || r->typ == 2)
            con(String(r->typ == 1 ? u"* image (" : u"* sound (") + str(int32_t(r->mode)) + u"): " + r->file + u" (" +
                str(size / 1024) + u" kb)");
    }
    con(u"ext. res. total size: " + kb(bytes));
    // Left out when no resource holds any buffered bytes.
    if (compressed >= 1) con(u"compressed for transmission: " + kb(compressed));
}

void cmd_entities() {
    if (!hosting()) return;
    con(u"----- Entities -----");
    const auto entities = entities_facts();
    con(u"entities total: " + str(entities_created()));
    con(u"entities currently: " + str(static_cast<int64_t>(entities.size())));
    for (const auto& e : entities) {
        // The bracket stays open on purpose: each of the two endings below closes it, the known
        // types with an optional resource file after it. At 12, 7 this part reads " @ (12|7".
        const String at = u" @ (" + str(int32_t(e.x)) + u"|" + str(int32_t(e.y));
        const auto name = entity_type_name(e.typ);
        if (!name) {
            con(u"* UNKNOWN TYPE: " + str(int32_t(e.typ)) + at + u")");
            continue;
        }
        con(u"* " + *name + at + (e.res ? u"), res: " + e.res->file : String(u")")));
    }
}

void cmd_items() {
    if (!hosting()) return;
    con(u"----- Items -----");
    // Two passes make up the listing: first the items with the owner noted in each, then the
    // weapon each player holds, where there is one, under that player's id.
    for (const auto& i : items_facts()) con(item_line(u"Titem: #", i, i.player));
    for (const auto& p : players_facts())
        if (const auto held = held_item(p.id)) con(item_line(u"Tpl.weapon: #", *held, p.id));
}

void cmd_debugstats() {
    con(u"----- Debug Stats -----");
    con(u"Players:");
    for (const auto& s : stats_users())
        con(s.name + u" #" + str(s.userID) + u" -> frags: " + str(int32_t(s.frags)) + u", deaths: " +
            str(int32_t(s.deaths)) + u", score: " + str(int32_t(s.score)) + u", played (sec): " + str(int32_t(s.secs)));
    con(u"Cached Hours: ");
    for (const auto& h : stats_hours())
        con(str(int32_t(h.day)) + u"." + str(int32_t(h.month)) + u"." + str(int32_t(h.year)) + u", h " +
            str(int32_t(h.hour)) + u" -> up: " + str(h.up) + u", down: " + str(h.down) + u", players: " +
            str(int32_t(h.players)));
}

void cmd_memory() {
    // The bytes the C allocator has handed out and not yet taken back
    // (`uordblks`): the heap in use, not what the process reserved.
    const auto info = ::mallinfo2();
    con(u"----- Memory -----");
    con(u"allocated memory: " + kb(static_cast<int64_t>(info.uordblks)));
}

void cmd_netinfo() { con(u"----- Net Info -----"); }

// Anything but a directory at this path is reported and left untouched, so the recursive removal
// below runs only on a folder.
void cmd_clearcache() {
    const String folder = set_sysfolder + u"/cache";
    if (file_type(folder) != FILETYPE_DIR) {
        con(u"Cache folder '" + folder + u"' does not exist.");
        return;
    }
    // The recursive removal deletes symbolic links themselves, never what
    // they point to.
    if (delete_dir(folder, true)) con(u"Deleted cache folder '" + folder + u"' and its contents.");
    else con(kRed + u"ERROR: Failed to delete cache folder '" + folder + u"'!");
}

// A timeout of 0 or less switches the cleaning off. Only real directories directly below the root
// are cleaned; loose files there stay, and so does the root itself, even when it ends up empty.
void clear_mod_cache() {
    if (set_cachetimeout <= 0) return;
    const String root = set_sysfolder + u"/cache/mods";
    // With a link as root, the cleaning would delete old files in whatever folder the link points
    // to.
    if (is_link(root)) return;
    for (const auto& name : read_dir(root)) {
        const String sub = root + u"/" + name;
        // The link test is needed besides the directory test, so that a link to a directory is not
        // walked into and files outside the cache are not deleted.
        if (!is_link(sub) && file_type(sub) == FILETYPE_DIR) clear_mod_cache_directory(sub);
    }
}

// Works depth first: old files go, subfolders are cleaned by the same function, and a folder left
// empty is removed at the end. As a subfolder is finished before its parent is tested, a whole
// chain of emptied folders can vanish in one run. This includes the folder first passed in, so a
// caller must not count on it still existing.
void clear_mod_cache_directory(const String& folder) {
    // The limit is compared with a difference of `std::time` values, so it has to be in seconds.
    // The comparison is strict: with a limit of 3600, a file aged exactly 3600 stays and one aged
    // 3601 is deleted.
    const int64_t limit = get_mod_cache_timeout();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const auto& name : read_dir(folder)) {
        const String path = folder + u"/" + name;
        // A link is removed as an entry of the cache; what it names may lie
        // outside the cache and is left alone.
        if (is_link(path)) {
            // The age is the link's own, so a fresh link to an old file stays. This branch must
            // come before the directory test, or a link to a folder could lead the recursion out
            // of the cache.
            if (now - link_time(path) > limit) delete_file(path);
        } else if (file_type(path) == FILETYPE_DIR) {
            clear_mod_cache_directory(path);
        } else if (now - file_time(path) > limit) {
            delete_file(path);
        }
    }
    // A folder's own age plays no part: even a new one is removed when it is empty, while a single
    // recent file keeps it and its parents.
    if (isdirempty(folder)) delete_dir(folder);
}

}  // namespace zk
