// Dynamic objects: the type table, creation, removal, look-ups and the tile
// rules. Damage, upgrades and destruction are in dynobject_damage.cpp, the
// messages in dynobject_net.cpp.
#include "objects/dynobject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "console/above.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/tween.h"
#include "world/entity.h"
#include "world/match.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

// ---------------------------------------------------------------------------
// Type table

namespace {

// One row of the type table. cls holds a DoClass value; upgrade and next belong together: row 8
// needs 75 points to become type 11, and 0 in both means no further stage.
struct DoRow {
    int id;
    int cls, price, health, killmoney, limit, upgrade, next;
    const char16_t* iname;
};

// In the order the display names follow the language texts 401..419.
constexpr DoRow kDoRows[] = {
    {1, 1, 300, 150, 50, 1000, 2, 3, u"Barricade"},
    {2, 1, 500, 300, 0, 1000, 0, 0, u"Barbed Wire"},
    {3, 1, 1000, 500, 100, 1000, 10, 4, u"Wall I"},
    {4, 1, 2000, 1000, 200, 1000, 10, 5, u"Wall II"},
    {5, 1, 3000, 2000, 300, 1000, 0, 0, u"Wall III"},
    {6, 1, 1500, 1000, 0, 5, 0, 0, u"Gate Field"},
    {7, 1, 5000, 1000, 1500, 1, 0, 0, u"Dispenser"},
    {8, 1, 5000, 500, 1000, 1, 75, 11, u"Turret"},
    {11, 1, 20000, 750, 1000, 1, 100, 12, u"Dual Turret"},
    {12, 1, 20000, 1000, 1000, 1, 0, 0, u"Triple Turret"},
    {9, 1, 5000, 1000, 1000, 1, 200, 15, u"Supply"},
    {15, 1, 20000, 1500, 1000, 1, 0, 0, u"Super Supply"},
    {10, 1, 20000, 100, 0, 1, 0, 0, u"Construction Site"},
    {13, 1, 3000, 500, 500, 1, 0, 0, u"Teleporter Entrance"},
    {14, 1, 3000, 500, 500, 1, 0, 0, u"Teleporter Exit"},
    {20, 2, 0, 50, 0, 1000, 0, 0, u"Mine"},
    {21, 2, 0, 1, 0, 50, 0, 0, u"Laser Mine"},
    {22, 2, 0, 1000000, 0, 1, 0, 0, u"Orange Portal"},
    {23, 2, 0, 1000000, 0, 1, 0, 0, u"Blue Portal"},
};

}  // namespace

void do_setup() {
    do_name.resize(kDoTypes);
    do_iname.resize(kDoTypes);
    do_type.resize(kDoTypes);
    do_price.resize(kDoTypes);
    do_health.resize(kDoTypes);
    do_killmoney.resize(kDoTypes);
    do_limit.resize(kDoTypes);
    do_upgrade.resize(kDoTypes);
    do_upgrade2.resize(kDoTypes);
    int n = 0;
    for (const auto& r : kDoRows) {
        ++n;
        // The language text follows the row's position, not its type id: type 11 is the ninth row
        // and takes text 409. Inserting or moving a row therefore shifts the display names of
        // those after it.
        do_name[r.id] = l.valid(400 + n) ? l[400 + n] : String();
        do_iname[r.id] = r.iname;
        do_type[r.id] = r.cls;
        do_price[r.id] = r.price;
        do_health[r.id] = r.health;
        do_killmoney[r.id] = r.killmoney;
        do_limit[r.id] = r.limit;
        do_upgrade[r.id] = r.upgrade;
        do_upgrade2[r.id] = r.next;
    }
    // Characters and script images carry fixed English names.
    do_name[30] = do_iname[30] = u"NPC";
    do_type[30] = DO_NPC;
    // A general value for the type; spawn replaces it with the npc_hp entry of the character's
    // kind.
    do_health[30] = 10;
    do_name[40] = do_iname[40] = u"Image";
    do_type[40] = DO_IMAGE;

    npc_hp.resize(kNpcKinds);
    npc_hp[1] = 150;
    npc_hp[2] = 30;
    npc_hp[3] = 20;
    npc_hp[4] = 200;
    npc_hp[5] = 100;
}

// Compares without regard to case against both names of each type. The lowest matching id wins,
// and -1 means no match.
int do_find(StringView name) {
    const String want = lower(name);
    // Types without a name count too: an empty text names type 0.
    for (int t = 0; t < do_name.size() && t < do_iname.size(); ++t)
        if (lower(do_iname[t]) == want || lower(do_name[t]) == want) return t;
    return -1;
}

bool do_known(int typ) { return do_name.valid(typ) && !do_name[typ].empty(); }

int Tdo::cls() const { return do_type.valid(typ) ? do_type[typ] : 0; }

// ---------------------------------------------------------------------------
// Id and tile indexes

namespace {

// The data behind DoIndex. by_id, used, full, tiles and the two counters describe the same set of
// objects, so insert, erase and clear must change them together; sync compares count with the list
// size to notice outside changes.
struct IndexState {
    std::vector<TdoRef> by_id = std::vector<TdoRef>(kDoMaxId + 1);
    // One bit per id (set: taken; id 0 is never handed out) and one bit per
    // word of `used` that is full, so the lowest free id is two scans away.
    std::array<uint64_t, (kDoMaxId + 1) / 64> used{};
    // 65536 ids fill 1024 words of used, and those need 16 words here.
    std::array<uint64_t, (kDoMaxId + 1) / 64 / 64> full{};
    std::unordered_map<int64_t, std::vector<TdoRef>> tiles;
    size_t count = 0;
    // Objects outside the tile index (characters, images, unknown types).
    size_t others = 0;
    // The last creation number given out. clear leaves it alone, so objects made later still sort
    // after earlier ones.
    int64_t seq = 0;

    IndexState() { mark(0, true); }

    // Sets or clears the id's bit, then derives the full bit from the updated word, so the order
    // matters. Id 130 is bit 2 of used[2], and that word is summarised by bit 2 of full[0].
    void mark(int id, bool taken) {
        const int w = id / 64;
        const uint64_t bit = uint64_t{1} << (id % 64);
        if (taken) used[w] |= bit;
        else used[w] &= ~bit;
        const uint64_t fbit = uint64_t{1} << (w % 64);
        if (used[w] == ~uint64_t{0}) full[w / 64] |= fbit;
        else full[w / 64] &= ~fbit;
    }
};

// A function-local static is built on first use, so the index is ready even for a caller that runs
// during static initialisation.
IndexState& S() {
    static IndexState s;
    return s;
}

// Packs the column into the high half and the row into the low half: tile (2, 3) gives 2 * 2^32 +
// 3. The row passes through uint32_t so that a negative one does not spread its sign bits over the
// column.
int64_t tile_key(int tx, int ty) {
    return (static_cast<int64_t>(tx) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(ty));
}

}  // namespace

bool DoIndex::tile_indexed(int typ) {
    return do_type.valid(typ) && (do_type[typ] == DO_BUILDING || do_type[typ] == DO_MINE);
}

void DoIndex::insert(const TdoRef& o) {
    auto& s = S();
    // The first holder of an id keeps it: a second record with the same id, or one out of range,
    // leaves the indexes unchanged.
    if (o->id < 1 || o->id > kDoMaxId || s.by_id[o->id]) return;
    s.by_id[o->id] = o;
    s.mark(o->id, true);
    ++s.count;
    if (tile_indexed(o->typ)) {
        o->tilekey_ = tile_key(o->tilex(), o->tiley());
        auto& v = s.tiles[o->tilekey_];
        // Sorted by creation number instead of appended, because retype and moveto insert old
        // objects again. On a tile holding numbers 3 and 9, a returning 5 lands between them, as
        // in the list.
        auto at = std::upper_bound(v.begin(), v.end(), o->seq_,
                                   [](int64_t seq, const TdoRef& e) { return seq < e->seq_; });
        v.insert(at, o);
    } else {
        o->tilekey_ = -1;
        ++s.others;
    }
}

void DoIndex::erase(Tdo& o) {
    auto& s = S();
    // Compares the record and not just the id, so an unindexed duplicate cannot evict the object
    // that holds the slot.
    if (o.id < 1 || o.id > kDoMaxId || s.by_id[o.id].get() != &o) return;
    s.by_id[o.id].reset();
    s.mark(o.id, false);
    --s.count;
    if (o.tilekey_ != -1) {
        // Searches under the stored key, not the current position: moveto has already changed x
        // and y when this runs.
        auto it = s.tiles.find(o.tilekey_);
        if (it != s.tiles.end()) {
            auto& v = it->second;
            v.erase(std::remove_if(v.begin(), v.end(), [&](const TdoRef& e) { return e.get() == &o; }), v.end());
            // Empty entries are dropped so that tiles.size() stays the number of occupied tiles,
            // which each_on_tiles relies on.
            if (v.empty()) s.tiles.erase(it);
        }
        o.tilekey_ = -1;
    } else {
        --s.others;
    }
}

void DoIndex::clear() {
    auto& s = S();
    // Only the taken ids hold an object: the bits find them without touching
    // the whole table (a megabyte) at every round start.
    for (size_t w = 0; w < s.used.size(); ++w)
        for (uint64_t bits = s.used[w]; bits != 0; bits &= bits - 1)
            s.by_id[w * 64 + static_cast<size_t>(std::countr_zero(bits))].reset();
    s.used.fill(0);
    s.full.fill(0);
    // The fill also wiped the reservation of id 0; without this, lowest_free would hand it out.
    s.mark(0, true);
    s.tiles.clear();
    s.count = s.others = 0;
}

void DoIndex::sync() {
    auto& s = S();
    // Only the two sizes are compared, which keeps the check cheap enough to run on each look-up.
    if (s.count == Tdo::list.size()) return;
    // Someone emptied or changed the list without the objects' operations.
    clear();
    for (auto it = Tdo::list.begin(); it != Tdo::list.end(); ++it) {
        (*it)->link_ = it.link();
        insert(*it);
    }
    // Objects sharing an id with an earlier one are not indexed; count them
    // so that the next call does not rebuild again.
    s.count = Tdo::list.size();
}

TdoRef DoIndex::get(int id) {
    sync();
    if (id < 1 || id > kDoMaxId) return nullptr;
    return S().by_id[id];
}

// Skips full words of the summary, then counts trailing ones twice. With ids 0 to 63 taken,
// full[0] ends in one 1 and gives word 1; used[1] ends in none, so the answer is 64.
int DoIndex::lowest_free() {
    sync();
    auto& s = S();
    for (size_t i = 0; i < s.full.size(); ++i) {
        if (s.full[i] == ~uint64_t{0}) continue;
        const size_t w = i * 64 + static_cast<size_t>(std::countr_one(s.full[i]));
        const int id = static_cast<int>(w * 64 + static_cast<size_t>(std::countr_one(s.used[w])));
        return id <= kDoMaxId ? id : -1;
    }
    return -1;
}

// Does not call sync itself; getatpos and each_on_tiles do so first. The pointer leads into the
// live index and must not be kept across a change to it.
const std::vector<TdoRef>* DoIndex::on_tile(int tx, int ty) {
    auto& s = S();
    auto it = s.tiles.find(tile_key(tx, ty));
    return it == s.tiles.end() ? nullptr : &it->second;
}

void Tdo::each_on_tiles(int x1, int y1, int x2, int y2, const std::function<void(Tdo&)>& f) {
    DoIndex::sync();
    auto& s = S();
    if (x2 < x1 || y2 < y1) return;
    // Computed in 64 bits because a large rectangle overflows int. If 100 by 100 tiles are asked
    // for and 40 are occupied, walking the 40 is cheaper.
    const int64_t area = (static_cast<int64_t>(x2) - x1 + 1) * (static_cast<int64_t>(y2) - y1 + 1);
    if (area > static_cast<int64_t>(s.tiles.size())) {
        // Fewer occupied tiles than tiles asked for: walk the occupied ones.
        std::vector<TdoRef> hits;
        // The hits are collected before any call because f may change the map being walked. Tiles
        // come in hash order here, but objects on one tile keep list order. An object that an
        // earlier call removed still gets its call; the reference keeps its record alive.
        for (const auto& [key, v] : s.tiles)
            for (const auto& o : v) {
                const int tx = o->tilex(), ty = o->tiley();
                if (tx >= x1 && tx <= x2 && ty >= y1 && ty <= y2) hits.push_back(o);
            }
        for (const auto& o : hits) f(*o);
        return;
    }
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            if (auto v = DoIndex::on_tile(x, y)) {
                const std::vector<TdoRef> here = *v;  // f may change the index
                for (const auto& o : here) f(*o);
            }
}

// ---------------------------------------------------------------------------
// Creation and removal

namespace {

void update_tiles_around(int tx, int ty) { map_update(1, 1, 1, tx - 1, ty - 1, tx + 1, ty + 1); }

// Drops what an object holds beside its list entry: timers, box, light, image.
void release(Tdo& o) {
    if (o.t1) o.t1 = Ttimer::free(o.t1);
    if (o.t2) o.t2 = Ttimer::free(o.t2);
    Tdoc::remove(o);
    o.light = nullptr;
    o.img = nullptr;
}

}  // namespace

int Tdo::getnextfreeid() { return DoIndex::lowest_free(); }

TdoRef Tdo::get(int id) { return DoIndex::get(id); }

TdoRef Tdo::add(int id, int typ, int x, int y) {
    if (id == -1) {
        id = getnextfreeid();
        if (id == -1) {
            // Refusing this one object keeps the game running; every caller
            // handles the missing object.
            con(u"CRITICAL ERROR: Tdo.add - unable to get free id (too many dynamic objects)");
            con(u"REASON: Game created too many dynamic objects (images,npcs,buildings,mines,...). Check the "
                u"map/script.");
            return nullptr;
        }
    } else {
        if (id < 1 || id > kDoMaxId) return nullptr;
        // Whatever holds the id is removed first, of any type, with its tile update, so the new
        // object finds the slot empty.
        free(id, -1);
    }

    auto o = std::make_shared<Tdo>();
    o->id = id;
    o->typ = typ;
    o->x = o->m_x = static_cast<float>(x);
    o->y = o->m_y = static_cast<float>(y);
    // Must come before list.add: from then until insert the list is one longer than the index
    // count, and a sync in between would rebuild everything.
    DoIndex::sync();
    // insert sorts by this number, so it is set beforehand.
    o->seq_ = ++S().seq;
    o->link_ = list.add(o);
    DoIndex::insert(o);

    switch (o->cls()) {
        case DO_BUILDING:
        // Runs after the object is indexed, so that a tile pass using each_on_tiles can find it.
        case DO_MINE: update_tiles_around(x / 32, y / 32); break;
        case DO_NPC:
            // A character's position is its centre, so the 32 by 32 box starts 16 to the upper
            // left.
            Tdoc::add(o, -16, -16, 32, 32);
            o->health = 1;
            break;
        case DO_IMAGE:
            o->color = {255, 255, 255};
            o->alpha = o->scalex = o->scaley = 1.0f;
            break;
        default: break;
    }
    return o;
}

// Takes tile coordinates and stores the tile's corner in pixels. Health starts at the type's full
// value on a server and at 100 elsewhere. When spawn is the caller, it sets rot, mode, team and
// health again afterwards, but leaves the random rrot of a type 8 turret.
TdoRef Tdo::inibuilding(int id, int player, int typ, int mode, int tx, int ty) {
    auto o = add(id, typ, tx * 32, ty * 32);
    if (!o) return nullptr;
    o->player = player;
    o->mode = mode;
    o->health = e_server ? (do_health.valid(typ) ? do_health[typ] : 0) : 100;
    o->countdown = 0;
    if (typ == 8) o->rot = o->rrot = static_cast<float>(Rand(1, 360));
    if (typ == 9) {
        o->mode = 1;
        // Automatic help tells the builder how to use his supply.
        if (e_server != 1 && player != 0 && player == player_self() && set_autohelp == 1)
            hud_notice(lv(420, {bound_key_name(u"use")}), constants::kHudNoticeRed, constants::kHudNoticeGreen,
                       constants::kHudNoticeBlue, set_hud_saytext_time);
    }
    return o;
}

TdoRef Tdo::spawn(int id, int typ, int x, int y, float rot, int mode, int team, int player, int send) {
    if (!do_known(typ)) return nullptr;
    const bool is_building = do_type.valid(typ) && do_type[typ] == DO_BUILDING;
    // Buildings are snapped to their tile: x 70 gives tile 2 and is stored as 64. Other classes,
    // mines included, keep the pixel position passed in.
    TdoRef o = is_building ? inibuilding(id, player, typ, mode, x / 32, y / 32) : add(id, typ, x, y);
    if (!o) return nullptr;
    if (!std::isfinite(rot)) rot = 0;
    o->rot = rot;
    o->mode = mode;
    o->team = team;
    o->player = player;
    o->health = e_server ? (do_health.valid(typ) ? do_health[typ] : 0) : 100;
    if (typ == 21) {
        // The requested direction becomes the beam code: 0 down, 1 left,
        // 2 up, 3 right.
        const double a = (static_cast<double>(rot) + 180.0) * std::numbers::pi / 180.0;
        const double s = std::sin(a), c = std::cos(a);
        int code;
        // The larger component decides the axis. For rot 0 the angle is 180 degrees, c is -1 and
        // the code is 2; rot 90 gives s = -1 and code 3; rot 180 gives 0 and rot 270 gives 1.
        if (std::fabs(s) > std::fabs(c)) code = s > 0 ? 1 : 3;
        else code = c < 0 ? 2 : 0;
        o->rot = static_cast<float>(code);
        o->mode = 1;
        o->target = -1;
    }
    if (typ == 30) {
        // For characters, player carries the kind, so kind 1 starts with 150 whatever was set
        // above.
        if (npc_hp.valid(player)) o->health = npc_hp[player];
        o->m_rot = rot;
    }
    // Sent last, so that the message describes the finished object.
    if (e_server && send == 1) do_send_spawn(*o);
    return o;
}

// The list and the index both give up their references here, so the caller must hold its own to
// use the record afterwards, as free does. The list entry goes first and the index count follows,
// which leaves both sizes equal again.
void Tdo::free_record(Tdo& o) {
    release(o);
    Ttween::freeobject(o);
    list.remove(o.link_);
    DoIndex::erase(o);
}

void Tdo::retype(int newtyp) {
    auto self = DoIndex::get(id);
    // A record that is not the indexed holder of its id has no index entries to move, so only its
    // field changes.
    if (self.get() != this) {
        typ = newtyp;
        return;
    }
    DoIndex::erase(*this);
    typ = newtyp;
    // insert looks at the new type to decide whether the object belongs in the tile index. Id and
    // creation number are unchanged, so its place in the order is kept.
    DoIndex::insert(self);
}

float Tdo::coord(float v) {
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, -constants::kObjectMaxCoord, constants::kObjectMaxCoord);
}

void Tdo::moveto(float nx, float ny) {
    x = coord(nx);
    y = coord(ny);
    // Retyping to the same type serves to re-key the object: it leaves its old tile and is
    // inserted under the new one. Characters and images have no key and need nothing.
    if (tilekey_ != -1) retype(typ);
}

int Tdo::free(int id, int typ) {
    auto o = get(id);
    if (!o || (typ != -1 && typ != o->typ)) return 0;
    free_record(*o);
    // Comes after the removal so that the tiles are worked out without the object; o still keeps
    // the record alive for its position.
    update_tiles_around(o->tilex(), o->tiley());
    return 1;
}

void Tdo::freeall() {
    // Each object lets go of its timers, box, light and image before the containers are emptied in
    // one go. No tile update is made here, unlike in free.
    for (const auto& o : list) release(*o);
    list.clear();
    Tdoc::list.clear();
    Tdoc::clist.clear();
    DoIndex::clear();
    Ttween::freeobjects();
}

// ---------------------------------------------------------------------------
// Look-ups

TdoRef Tdo::getatpos(int tx, int ty, int cls) {
    DoIndex::sync();
    const float fx = static_cast<float>(tx), fy = static_cast<float>(ty);
    // The match is exact: x 64 stands on tile 2, while x 70 gives 2.1875 and matches no tile.
    auto here = [&](const Tdo& o) { return o.x / 32 == fx && o.y / 32 == fy; };
    auto of_class = [&](const Tdo& o) { return cls == -1 || o.cls() == cls; };
    // Buildings, mines and portals are re-keyed whenever a script moves
    // them, so the tile index holds every object of those classes;
    // characters and images are searched in the list.
    if (cls == DO_BUILDING || cls == DO_MINE || S().others == 0) {
        if (auto v = DoIndex::on_tile(tx, ty))
            for (const auto& o : *v)
                if (here(*o) && of_class(*o)) return o;
        return nullptr;
    }
    for (const auto& o : list)
        if (here(*o) && of_class(*o)) return o;
    return nullptr;
}

int Tdo::counttype(int player, int typ, int sameteam) {
    int team = 0;
    if (sameteam == 1) {
        auto p = Tpl::get(player);
        if (!p) return 0;
        // Teams above 2 count as 2, so a player of team 3 counts his objects of team 2.
        team = std::min(p->team, 2);
    }
    int n = 0;
    for (const auto& o : list)
        if (o->player == player && o->typ == typ && (sameteam != 1 || o->team == team)) ++n;
    return n;
}

int Tdo::sametypetoclose(int typ, int x, int y, int distance, int team) {
    if (distance < 0) return 0;
    const double d2 = static_cast<double>(distance) * distance;
    for (const auto& o : list) {
        // Construction sites (type 10) count against every type, whichever type they will turn
        // into.
        if (o->typ != typ && o->typ != 10) continue;
        // Team 1 looks only at team 1 objects, 2 and above at all teams from 2 up, and 0 or less
        // at every team.
        if (team == 1 && o->team != 1) continue;
        if (team >= 2 && o->team < 2) continue;
        const double dx = static_cast<double>(o->x) - x, dy = static_cast<double>(o->y) - y;
        // Squares are compared, so no root is needed, and the limit itself counts as too close:
        // offsets 60 and 80 give 10000, which meets a distance of 100.
        if (dx * dx + dy * dy <= d2) return 1;
    }
    return 0;
}

// Returns 1 when no entity stands in the way: the marker is 0, nothing is found under marker 1, or
// the entity's type is not in the list below. Tiles off the map and other markers give 0.
int Tdo::checkentity(int tx, int ty) {
    if (tx < 0 || ty < 0 || tx > map_xsize || ty > map_ysize || !map_entity.valid(tx, ty)) return 0;
    const int marker = map_entity(tx, ty);
    if (marker == 0) return 1;
    if (marker != 1) return 0;
    auto e = Te::get(tx, ty);
    if (!e) return 1;
    switch (e->typ) {
        case 0: case 1: case 2: case 3: case 15: case 17: case 21: case 25: case 29: case 70: case 71: return 0;
        default: return 1;
    }
}

int Tdo::checkareaentity(int tx, int ty, int mode) {
    for (const auto& e : Te::list) {
        if (e->typ != 18 || e->state != 0 || e->ints[0] < 1 || e->ints[1] < 1) continue;
        // The sizes include the first tile: x 10 with width 3 covers 10 to 12. The sum is done in
        // 64 bits because map values could overflow int.
        const int64_t x2 = static_cast<int64_t>(e->x) + e->ints[0] - 1;
        const int64_t y2 = static_cast<int64_t>(e->y) + e->ints[1] - 1;
        if (tx < e->x || tx > x2 || ty < e->y || ty > y2) continue;
        // Mode 0 is refused by any matching area, mode 1 only by areas whose third value is 0;
        // other modes pass them all.
        if (mode == 0) return 0;
        if (mode == 1 && e->ints[2] == 0) return 0;
    }
    return 1;
}

int Tdo::sameteam(const Tpl* p) const {
    if (!p) return 0;
    // Without teams only the owner counts as friendly. With teams there are two sides, team 1 and
    // everything above it, so teams 2 and 3 are together and team 0 matches nobody.
    const int gm = set_sv_gamemode[1];
    if (!gmode_teams.valid(gm) || gmode_teams[gm] != 1) return player == p->id ? 1 : 0;
    return ((p->team == 1 && team == 1) || (p->team > 1 && team > 1)) ? 1 : 0;
}

int Tdo::healthpercent() const {
    // Reads health as a percentage already, which fits the 100 that objects start with off the
    // server; do_health plays no part.
    const float p = static_cast<float>(health) / 100.0f * 100.0f;
    if (!(p > 0)) return 0;
    return p >= 100 ? 100 : static_cast<int>(p);
}

int Tdo::hpupnetvalue() const {
    const int full = do_health.valid(typ) ? do_health[typ] : 0;
    // Types without a full health (images, or a health set to 0) have no
    // percentage to tell.
    if (full <= 0) return 0;
    const float pf = static_cast<float>(health) / static_cast<float>(full) * 100.0f;
    if (!(pf > 0)) return 0;
    // Truncated, so a value below 100 means damaged: a turret with 250 of 500 health sends 50.
    if (pf < 100) return static_cast<int>(pf);
    const int points = do_upgrade.valid(typ) ? do_upgrade[typ] : 0;
    if (points <= 0) return 100;
    const float qf = static_cast<float>(upgrade) / static_cast<float>(points) * 100.0f;
    const int q = !(qf > 0) ? 0 : (qf >= 100 ? 100 : static_cast<int>(qf));
    // At full health with 30 of 75 upgrade points q is 40 and the result 140. q is held to 0..100,
    // so the total stays within 200 and fits a byte.
    return 100 + q;
}

}  // namespace zk
