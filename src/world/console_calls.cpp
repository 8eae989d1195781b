// What the console reads of the map (console/above.h).
#include "console/above.h"
#include "core/bank.h"
#include "world/entity.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/tilefx.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

// The map sizes hold the last valid tile index, not a count: with map_xsize 49 the columns run
// from 0 to 49.
int map_last_x() { return map_xsize; }
int map_last_y() { return map_ysize; }

namespace {

// A buffer that is not loaded counts as 0 bytes, so map_facts can add up all five without checking
// each.
int64_t bank_size(const std::shared_ptr<Bank>& b) { return b ? static_cast<int64_t>(b->size()) : 0; }

}  // namespace

MapFacts map_facts() {
    MapFacts m;
    m.name = map_name;
    m.last_x = map_xsize;
    m.last_y = map_ysize;
    m.tileset = map_tls_name;
    m.tiles = map_tls_c;
    m.tile_fx = static_cast<int64_t>(Ttilefx::list.size());
    m.background = map_back;
    m.entities = static_cast<int64_t>(Te::list.size());
    m.level0 = Te::level0;
    m.level1 = Te::level1;
    m.buffer_bytes = bank_size(map_buffer_map) + bank_size(map_buffer_bg) + bank_size(map_buffer_briefing) +
                     bank_size(map_buffer_tileset) + bank_size(map_buffer_lua);
    return m;
}

std::vector<EntityFacts> entities_facts() {
    std::vector<EntityFacts> out;
    for (const auto& e : Te::list) out.push_back(EntityFacts{e->typ, e->x, e->y, e->res});
    return out;
}

int64_t entities_created() { return static_cast<int64_t>(Te::clist.size()); }

// An id outside the table gives no value. A gap inside it, such as 7, is still valid and returns
// the name that entity_types_setup left unset.
std::optional<String> entity_type_name(int typ) {
    if (!e_name.valid(typ)) return std::nullopt;
    return e_name[typ];
}

bool tile_valid(int x, int y) { return map_mode.valid(x, y); }

// The position is not checked here; tile_valid is the test for it. A mode without an entry in the
// walk table gives -1.
int tile_walk_class(int x, int y) {
    const int m = map_mode(x, y);
    return map_tls_wlkbl.valid(m) ? map_tls_wlkbl[m] : -1;
}

// The map_entity test spares the list search on tiles without an entity. For type 25, ints[1] is
// the remaining strength: 30 left and 30 damage gives 0, which is below 1 and runs the trigger.
void breakable_damage(int x, int y, int damage) {
    if (map_entity(x, y) == 0) return;
    if (auto e = Te::get(x, y); e && e->typ == 25) {
        e->ints[1] -= damage;
        if (e->ints[1] < 1) Tee::run(x, y, 1, 0, 1, 0, 0);
    }
}

void entities_trigger_named(const String& name) {
    for (auto it = Te::list.begin(); it != Te::list.end(); ++it) {
        // The copied reference keeps the entity alive during the run, even if the list drops it
        // meanwhile.
        TeRef e = *it;
        if (e->name == name) Tee::run(e->x, e->y, 1, 0, 1, 1, 0);
    }
}

void entity_trigger_at(int x, int y) {
    for (const auto& e : Te::list)
        if (e->x == x && e->y == y) {
            Tee::run(x, y, 1, 0, 1, 1, 0);
            // The run goes by tile, so going on to a second entity there would only repeat the
            // same call.
            return;
        }
}

const std::vector<String>& map_cycle_unique() { return map_cycle_noDouble; }

}  // namespace zk
