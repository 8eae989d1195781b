/*
 * Fills the entity type table and manages the live entity list: adding, copying, searching,
 * counting, reordering and freeing. entity_types_setup has to run before inzone can find anything,
 * since the reach of each type comes from that table. Searches walk the list from the front, so
 * list order decides which of several entities on a tile is found, and arrange changes that order.
 * The level and weather counters are totals over the list and are only brought up to date by
 * updatelevels.
 */
#include "world/entity.h"

#include <cstdlib>
#include <vector>

#include "core/frameclock.h"
#include "core/media.h"
#include "core/transfer.h"
#include "core/random.h"
#include "core/state.h"
#include "world/tiles.h"

namespace zk {

namespace {

struct TypeRow {
    int id;
    const char16_t* name;
    const char16_t* sn;
};

// Each id is used directly as an index, so it must stay below kEntityTypeCount. Gaps such as 7 or
// 36 to 49 are allowed and simply leave their names unset.
constexpr TypeRow kTypes[] = {
    {0, u"Info_T", u"T"},
    {1, u"Info_CT", u"CT"},
    {2, u"Info_VIP", u"VIP"},
    {3, u"Info_Hostage", u"H"},
    {4, u"Info_RescuePoint", u"RPoint"},
    {5, u"Info_BombSpot", u"BSpot"},
    {6, u"Info_EscapePoint", u"EPoint"},
    {8, u"Info_Animation", u"Anim"},
    {9, u"Info_Storm", u"Storm"},
    {10, u"Info_TileFX", u"TileFX"},
    {11, u"Info_NoBuying", u"NoBuying"},
    {12, u"Info_NoWeapons", u"NoWpns"},
    {13, u"Info_NoFOW", u"NoFOW"},
    {14, u"Info_Quake", u"Quake"},
    {15, u"Info_CTF_Flag", u"CTF"},
    {16, u"Info_OldRender", u"OldRender"},
    {17, u"Info_Dom_Point", u"DOM"},
    {18, u"Info_NoBuildings", u"NoBuild"},
    {19, u"Info_BotNode", u"BNode"},
    {20, u"Info_TeamGate", u"TGate"},
    {21, u"Env_Item", u"Item"},
    {22, u"Env_Sprite", u"Spr"},
    {23, u"Env_Sound", u"Snd"},
    {24, u"Env_Decal", u"Dcl"},
    {25, u"Env_Breakable", u"Brkbl"},
    {26, u"Env_Explode", u"Expl"},
    {27, u"Env_Hurt", u"Hurt"},
    {28, u"Env_Image", u"Img"},
    {29, u"Env_Object", u"Obj"},
    {30, u"Env_Building", u"Build"},
    {31, u"Env_NPC", u"NPC"},
    {32, u"Env_Room", u"Room"},
    {33, u"Env_Light", u"Light"},
    {34, u"Env_LightStripe", u"LStripe"},
    {35, u"Env_Cube3D", u"C3D"},
    {50, u"Gen_Particles", u"Particles"},
    {51, u"Gen_Sprites", u"Sprites"},
    {52, u"Gen_Weather", u"Weather"},
    {53, u"Gen_FX", u"FX"},
    {70, u"Func_Teleport", u"Tel"},
    {71, u"Func_DynWall", u"DWall"},
    {72, u"Func_Message", u"MSG"},
    {73, u"Func_GameAction", u"GAction"},
    {80, u"Info_NoWeather", u"NoWeather"},
    {81, u"Info_RadarIcon", u"RadIcn"},
    {90, u"Trigger_Start", u"Start"},
    {91, u"Trigger_Move", u"Move"},
    {92, u"Trigger_Hit", u"Hit"},
    {93, u"Trigger_Use", u"Use"},
    {94, u"Trigger_Delay", u"Delay"},
    {95, u"Trigger_Once", u"Once"},
    {96, u"Trigger_If", u"If"},
};

// Stops the entity's sound, drops its timer and releases its light.
void release(Te& e) {
    e.stopsound();
    if (e.timer) e.timer = Ttimer::free(e.timer);
    e.freelight();
}

// Rectangle of a zone type from the entity's tile, w x h with values below 1 as 1.
bool in_rect(const Te& e, int w, int h, int x, int y) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // Both edges are inclusive, hence the - 1: a width of 3 from x 10 covers 10, 11 and 12.
    return x >= e.x && x <= e.x + w - 1 && y >= e.y && y <= e.y + h - 1;
}

}  // namespace

void entity_types_setup() {
    e_name = Array<String>(kEntityTypeCount);
    e_sn = Array<String>(kEntityTypeCount);
    e_area = Array<int32_t>(kEntityTypeCount);
    e_rgb = Array2D<int32_t>(kEntityTypeCount, 3);
    e_hideInEditor = Array<int32_t>(kEntityTypeCount);
    for (const auto& t : kTypes) {
        e_name[t.id] = t.name;
        e_sn[t.id] = t.sn;
    }
    // The reach in tiles that inzone uses: 2 covers a square of 5 x 5 tiles around the entity, 1 a
    // square of 3 x 3. Types without a reach are tested by rectangle or exact tile instead.
    e_area[0] = 2;
    e_area[1] = 2;
    e_area[5] = 2;
    e_area[4] = 1;
    e_hideInEditor[16] = 1;
    for (int id = 0; id < kEntityTypeCount; ++id) {
        // Ids outside the ranges below, such as 5, keep this starting colour.
        int r = 255, g = 255, b = 0;
        if (id == 0) r = 255, g = 0, b = 0;
        else if (id == 1) r = 0, g = 0, b = 255;
        else if (id >= 21 && id <= 35) r = 128, g = 255, b = 0;
        else if (id >= 50 && id <= 53) r = 255, g = 200, b = 0;
        else if (id >= 70 && id <= 73) r = 255, g = 128, b = 255;
        else if (id >= 90 && id <= 96) r = 100, g = 200, b = 255;
        e_rgb(id, 0) = r;
        e_rgb(id, 1) = g;
        e_rgb(id, 2) = b;
    }
}

void Te::freeall() {
    // Clearing the list only drops its references, so sounds and timers are released first, in
    // case an entity is still held elsewhere.
    for (const auto& e : list) release(*e);
    weatherentities = 0;
    list.clear();
}

// Frees only the first entity found on the tile and returns 1, or 0 when there is none. The level
// counters are not adjusted here.
int Te::free(int x, int y) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const TeRef& e = *it;
        if (e->x != x || e->y != y) continue;
        release(*e);
        // e refers into the list and must not be used after the removal; this copy keeps the
        // entity alive for the type test below.
        TeRef keep = e;
        list.remove(it.link());
        // Removing a storm in the editor recomputes the wind from the others.
        if (keep->typ == 9 && e_state_set == 4) {
            map_storm_x = map_storm_y = 0;
            for (const auto& s : list)
                if (s->typ == 9) s->setup(0);
        }
        return 1;
    }
    return 0;
}

void Te::freelight() { light = nullptr; }

std::shared_ptr<TChannel> Te::playsound(int everywhere, float volume) const {
    const TSound* sound = res ? res->sound.get() : nullptr;
    if (everywhere != 0) return play(sound, 0, volume);
    // The tile's centre in map units: tile 3 gives 3 * 32 + 16 = 112.
    return sfx(sound, 0, static_cast<float>(x * 32 + 16), static_cast<float>(y * 32 + 16), volume);
}

void Te::stopsound() {
    if (chan) chan->stop();
    chan = nullptr;
}

// The copy is not put in any list. State, rotation, channel, timer, ai, age and firing start from
// their defaults, while the resource and light are shared with the source.
TeRef Te::copy(const Te& e) {
    auto c = std::make_shared<Te>();
    c->name = e.name;
    c->typ = e.typ;
    c->x = e.x;
    c->y = e.y;
    c->trigger = e.trigger;
    c->res = e.res;
    c->light = e.light;
    c->ints = e.ints;
    c->strs = e.strs;
    return c;
}

// The new entity is in the list at once, as type 0 on tile (0, 0), so the caller should fill it in
// before anything searches the list.
TeRef Te::add() {
    auto e = std::make_shared<Te>();
    list.add(e);
    return e;
}

TeRef Te::get(int x, int y) {
    for (const auto& e : list)
        if (e->x == x && e->y == y) return e;
    return nullptr;
}

int Te::count(int typ) {
    if (typ == -1) return static_cast<int>(list.size());
    int n = 0;
    for (const auto& e : list)
        if (e->typ == typ) ++n;
    return n;
}

// Recounts from zero, so it has to run again after entities are added, removed or altered.
// weather_blocked skips its zone search while weatherentities is 0, so a stale 0 would let weather
// fall inside type 80 zones.
void Te::updatelevels() {
    level0 = level1 = weatherentities = 0;
    for (const auto& e : list) {
        switch (e->typ) {
            case 13: ++level0; break;
            case 22:
                if (!e->strs[4].empty()) ++level0;
                break;
            case 28:
                if (e->ints[2] == 0) ++level0;
                break;
            case 29:
                if (e->ints[0] == 3 || e->ints[0] == 4) ++level1;
                break;
            case 71:
                // Such an entity counts in one level at most: 4 in level0, 1 or 3 in level1, other
                // values in neither.
                if (e->ints[1] == 4) ++level0;
                else if (e->ints[1] == 1 || e->ints[1] == 3) ++level1;
                break;
            case 80: ++weatherentities; break;
            case 93:
                if (e->ints[0] > 0) ++level1;
                break;
            default: break;
        }
    }
}

void Te::update(int, int) {}
void Te::drawineditor(int, int, int) {}

int Te::inzone(int x, int y, int typ) {
    if (x < 0 || y < 0 || x > map_xsize || y > map_ysize) return 0;
    // Only ids of the type table name zones.
    if (typ < 0 || typ >= kEntityTypeCount || !e_area.valid(typ)) return 0;
    int r = e_area[typ];
    for (const auto& e : list) {
        if (e->typ != typ) continue;
        if (r > 0) {
            // Each axis is tested alone, so the zone is square: with reach 2 around (10, 10), (12,
            // 8) is inside and (13, 10) is not.
            if (std::abs(e->x - x) <= r && std::abs(e->y - y) <= r) return 1;
            continue;
        }
        bool in = false;
        switch (typ) {
            case 18: case 20: case 32: case 80: in = in_rect(*e, e->ints[0], e->ints[1], x, y); break;
            // Type 27 keeps its size in ints[2] and ints[3], because hurt_rule reads ints[0] as
            // the damage.
            case 27: in = in_rect(*e, e->ints[2], e->ints[3], x, y); break;
            default: in = e->x == x && e->y == y;
        }
        if (in) return 1;
    }
    return 0;
}

// Passing -1 for ai_value or n leaves that condition out. Without a match the result is null and
// no random number is drawn, while a single match still draws one.
TeRef Te::getrandom(int typ, int ai_value, int n) {
    std::vector<TeRef> found;
    for (const auto& e : list)
        if (e->typ == typ && (ai_value == -1 || e->ai == ai_value) && (n == -1 || e->ints[0] == n)) found.push_back(e);
    if (found.empty()) return nullptr;
    return found[static_cast<size_t>(Rand(0, static_cast<int32_t>(found.size()) - 1))];
}

void Te::arrange(int mode) {
    // The entities fill slots 1 to count; slot 0 and slot count + 1 stay free for moves to the
    // front and the end. In A B C D, mode 0 on C gives C A B D and mode -1 gives A C B D; on B,
    // mode 1 gives A C B D and mode 2 gives A C D B.
    std::vector<TeRef> slots(list.size() + 2);
    int count = static_cast<int>(list.size());
    int p = 0, i = 1;
    for (const auto& e : list) {
        if (e.get() == this) p = i;
        slots[static_cast<size_t>(i++)] = e;
    }
    // An entity that is not in the live list, such as a fresh copy, changes nothing.
    if (p == 0) return;
    TeRef self = slots[static_cast<size_t>(p)];
    switch (mode) {
        case 0:
            slots[static_cast<size_t>(p)] = nullptr;
            slots[0] = self;
            break;
        case -1:
            if (p > 1) std::swap(slots[static_cast<size_t>(p)], slots[static_cast<size_t>(p - 1)]);
            break;
        case 1:
            if (p < count) std::swap(slots[static_cast<size_t>(p)], slots[static_cast<size_t>(p + 1)]);
            break;
        case 2:
            slots[static_cast<size_t>(p)] = nullptr;
            slots[static_cast<size_t>(count + 1)] = self;
            break;
        // Leaving before the clear below keeps the list as it was for an unknown mode.
        default: return;
    }
    // The slots hold references of their own, so no entity is lost while the list is emptied and
    // refilled in the new order.
    list.clear();
    for (const auto& e : slots)
        if (e) list.add(e);
}

}  // namespace zk
