#include "world/mapreset.h"

#include "console/con.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

bool walkable(int x, int y) {
    int mode = map_mode(x, y);
    return map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 1;
}

}  // namespace

void map_reset() {
    objects_round_reset();
    Tp::freeall();

    // The last round's entities go with their sounds and timers; the draw
    // level counts stay those of the loaded map.
    for (const auto& e : Te::list) {
        e->stopsound();
        if (e->timer) e->timer = Ttimer::free(e->timer);
    }
    Te::list.clear();
    for (const auto& pristine : Te::clist) {
        TeRef e = Te::copy(*pristine);
        Te::list.add(e);
        e->setup(0);
    }

    Tee::freeall();
    Tee::triggerstart();

    for (auto it = Te::list.begin(); it != Te::list.end(); ++it) {
        TeRef e = *it;
        if (e->state != 0) continue;
        if (e->typ == 21 || e->typ == 30 || e->typ == 31) entity_objects_place(*e);
    }
    map_update(1, 1, 1, -1, -1, -1, -1);
}

void Tmap_a::rspawns_create() {
    rspawns.clear();
    map_temp.fill(0);
    std::vector<Tpf> found;
    auto visit = [&](int x, int y) {
        found.push_back(Tpf{x, y, 0});
        map_temp(x, y) = 1;
    };
    for (const auto& e : Te::list)
        if ((e->typ == 0 || e->typ == 1 || e->typ == 2) && map_in_bounds(e->x, e->y)) visit(e->x, e->y);
    // `found` doubles as the frontier: nodes are taken in the order they were found.
    for (size_t i = 0; i < found.size(); ++i) {
        const Tpf n = found[i];
        if (map_entity(n.x, n.y) == 1) {
            TeRef e = Te::get(n.x, n.y);
            // A target outside the map is no part of the area.
            if (e && e->typ == 70 && map_in_bounds(e->ints[0], e->ints[1]) && map_temp(e->ints[0], e->ints[1]) == 0)
                visit(e->ints[0], e->ints[1]);
        }
        const int nx[4] = {n.x, n.x - 1, n.x + 1, n.x};
        const int ny[4] = {n.y - 1, n.y, n.y, n.y + 1};
        for (int k = 0; k < 4; ++k)
            if (map_in_bounds(nx[k], ny[k]) && map_temp(nx[k], ny[k]) == 0 && walkable(nx[k], ny[k])) visit(nx[k], ny[k]);
    }
    rspawns = std::move(found);
}

int Tmap_a::rspawn_setrandom(Tpl& player) {
    // One look for a walkable tile first: with none, drawing could never end.
    bool any = false;
    for (const auto& n : rspawns)
        if (map_in_bounds(n.x, n.y) && walkable(n.x, n.y)) {
            any = true;
            break;
        }
    if (!any) {
        con(u"\u00A9255000000FATAL ERROR: no free random spawnpoints found!");
        return 0;
    }
    const int count = static_cast<int>(rspawns.size());
    for (;;) {
        const Tpf& n = rspawns[static_cast<size_t>(Rand(1, count) - 1)];
        if (map_in_bounds(n.x, n.y) && walkable(n.x, n.y)) {
            player.x = static_cast<float>(n.x * 32 + 16);
            player.y = static_cast<float>(n.y * 32 + 16);
            return 1;
        }
    }
}

void Tmap_a::draw(const std::vector<Tpf>&) {}

}  // namespace zk
