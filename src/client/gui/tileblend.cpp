// Tile blending and the client's frame drawing order.
#include "client/gui/tileblend.h"

#include <algorithm>

#include "client/gui/lightning.h"
#include "console/settings.h"
#include "core/random.h"
#include "core/state.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/particles.h"
#include "world/tilefx.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Offsets in clockwise order with y growing downwards: direction 2 is (1, 0), the right neighbour,
// and 5 is (-1, 1), below left.
constexpr int kDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

bool is_blend_tile(int x, int y) {
    if (!map_modifier.valid(x, y)) return false;
    const int m = map_modifier(x, y);
    // A modifier of 70 (64 + 6) qualifies; 200 (128 + 64 + 8) does not, because bit 128 is set.
    // The data record is checked too, as updatetile() dereferences it at once.
    return (m & 64) != 0 && (m & 128) == 0 && map_data.valid(x, y) && map_data(x, y);
}

}  // namespace

void Ttileblend::updatetile(int x, int y) {
    if (!is_blend_tile(x, y)) return;
    Tmap_d& d = *map_data(x, y);
    // Only the low three bits choose the neighbour: frame 10 gives 2, the tile to the right. The
    // whole frame value is still the gradient in the cache key.
    const int dir = d.frame & 7;
    const int nx = x + kDirX[dir], ny = y + kDirY[dir];
    // map_xsize and map_ysize are the last valid indexes, not counts, hence the "<=" here and in
    // the loops below.
    const bool inside = nx >= 0 && ny >= 0 && nx <= map_xsize && ny <= map_ysize && map.valid(nx, ny);
    const int own = map(x, y);
    const int other = inside ? map(nx, ny) : 0;
    if (own == other) {
        // Clears bit 64 and keeps the others, so 70 becomes 6. From then on is_blend_tile()
        // rejects the tile, even if its neighbour changes again. A tile 0 that faces off the map
        // loses its mark this way too.
        map_modifier(x, y) = static_cast<uint8_t>(map_modifier(x, y) & ~64);
        return;
    }
    // The tile gets a plain pointer; the cache entry in `list` is what keeps the image alive.
    d.img = set_tileanimations == 1 ? addblend(d.frame, own, other).get() : nullptr;
}

void Ttileblend::ini(int clear) {
    if (clear == 1) freeall();
    // The cache is dropped before this test, so switching tile effects off still frees the images.
    if (set_tileanimations != 1) return;
    for (int x = 0; x <= map_xsize; ++x)
        for (int y = 0; y <= map_ysize; ++y) updatetile(x, y);
}

void Ttileblend::freeall() {
    // The tiles hold the images only by plain pointer: they must not keep one
    // that is about to go.
    for (int x = 0; x <= map_xsize; ++x)
        for (int y = 0; y <= map_ysize; ++y)
            if (map_data.valid(x, y) && map_data(x, y) && map_data(x, y)->img)
                for (const auto& b : list)
                    if (b->img.get() == map_data(x, y)->img) map_data(x, y)->img = nullptr;
    for (const auto& b : list) b->img.reset();
    list.clear();
}

TImageRef Ttileblend::addblend(int gradient, int tile1, int tile2) {
    if (set_tileanimations != 1) return nullptr;
    // The fields are bytes, so the arguments are cut to bytes before comparing: 258 is stored and
    // looked up as 2. Comparing the raw value would never match and would add an entry on each
    // call.
    const auto g = static_cast<uint8_t>(gradient), t1 = static_cast<uint8_t>(tile1), t2 = static_cast<uint8_t>(tile2);
    for (const auto& b : list)
        if (b->gradient == g && b->tile1 == t1 && b->tile2 == t2) return b->img;
    // A new combination is recorded without an image, so later calls find the entry instead of
    // adding another.
    auto b = std::make_shared<Ttileblend>();
    b->gradient = g;
    b->tile1 = t1;
    b->tile2 = t2;
    list.add(b);
    return nullptr;
}

void game_draw_shake() {
    if (e_quake <= 0) return;
    // e_quake 45.7 gives q 30. At 0.5 q is 0: nothing moves, but the value still falls until the
    // test above ends the shake.
    const int q = std::min(30, static_cast<int>(e_quake));
    map_x += Rand(-q, q);
    map_y += Rand(-q, q);
    e_quake -= fpsfac;
}

void game_draw() {
    // The shake is added to the origin itself. Without restoring it at the end, the random steps
    // would add up and the view would drift.
    const int keep_x = map_x, keep_y = map_y;
    game_draw_shake();
    if (!Ttilefx::list.empty()) Ttilefx::update();
    if (map_render != 0) {
        game_draw_old();
    } else {
        // The layers from the ground up. Map tiles, background and shadows are
        // pictures only: the media layer draws nothing in this build.
        Tp::draw(0, 0);
        Tdo::draw_reset();
        Tdo::draw_background();
        Tp::draw(1, 0);
        if (Te::level0 > 0) Te::draw(850, 480, 0, 0);
        Tp::draw(2, 0);
        if (!Tdo::list.empty()) Tdo::draw_ground();
        Tpro::draw_ground(0);
        TPosSound::update();
        Titem::draw();
        Tdo::draw_obstacle();
        Tpro::draw_ground(1);
        if (Te::level1 > 0) Te::draw(850, 480, 1, 0);
        Tp::draw(3, 0);
        Thostage::draw();
        Tpl::drawAll();
        Tpro::draw_flying();
        TLightningParticle::Draw();
        TLightningParticleSmall::Draw();
        Tp::draw(4, 0);
        if (!Tdo::list.empty()) Tdo::draw_wall();
        Te::draw(850, 480, 2, 0);
        Tdo::draw_overwall();
        // Level 7 goes before 6, so 6 lies on top of 7.
        for (int level : {5, 7, 6, 8}) Tp::draw(level, 0);
    }
    game_draw_nightvision();
    map_x = keep_x;
    map_y = keep_y;
}

// Ignores map_render. Unlike game_draw(), it draws ground projectiles in one pass (2) before the
// items instead of in passes 0 and 1 around items and obstacles, draws the lightning a second time
// above level 5, and leaves out the small lightning and level 8.
void game_draw3D() {
    const int keep_x = map_x, keep_y = map_y;
    game_draw_shake();
    if (!Ttilefx::list.empty()) Ttilefx::update();
    Tp::draw(0, 0);
    Tdo::draw_reset();
    Tdo::draw_background();
    Tp::draw(1, 0);
    if (Te::level0 > 0) Te::draw(850, 480, 0, 0);
    Tp::draw(2, 0);
    if (!Tdo::list.empty()) Tdo::draw_ground();
    Tpro::draw_ground(2);
    TPosSound::update();
    Titem::draw();
    Tdo::draw_obstacle();
    if (Te::level1 > 0) Te::draw(850, 480, 1, 0);
    Tp::draw(3, 0);
    Thostage::draw();
    Tpl::drawAll();
    Tpro::draw_flying();
    TLightningParticle::Draw();
    Tp::draw(4, 0);
    if (!Tdo::list.empty()) Tdo::draw_wall();
    Te::draw(850, 480, 2, 0);
    Tdo::draw_overwall();
    Tp::draw(5, 0);
    TLightningParticle::Draw();
    Tp::draw(7, 0);
    Tp::draw(6, 0);
    game_draw_nightvision();
    map_x = keep_x;
    map_y = keep_y;
}

// Called from game_draw(), which does the shake, the tile effects and the restoring of the origin.
// This order has no background, position sound or lightning step.
void game_draw_old() {
    if (Te::level0 > 0) Te::draw(850, 480, 0, 0);
    for (int level : {0, 1, 2}) Tp::draw(level, 0);
    Tdo::draw_reset();
    if (!Tdo::list.empty()) Tdo::draw_ground();
    Tpro::draw_ground(2);
    Titem::draw();
    Tdo::draw_obstacle();
    if (Te::level1 > 0) Te::draw(850, 480, 1, 0);
    Tp::draw(3, 0);
    Thostage::draw();
    Tpl::drawAll();
    Tpro::draw_flying();
    Tp::draw(4, 0);
    if (!Tdo::list.empty()) Tdo::draw_wall();
    Te::draw(850, 480, 2, 0);
    Tdo::draw_overwall();
    for (int level : {5, 7, 6, 8}) Tp::draw(level, 0);
}

void game_draw_nightvision() {
    // A dead player leaves here before e_nv is touched, so the switch keeps its state through
    // death.
    if (!e_player || e_player->health <= 0 || e_nv != 1) return;
    if (e_player->nv == 1 || (e_player->team == 1 && set_sv_gamemode[1] == 4)) {
        Rnd(0.0, 1.0);  // the grain of the overlay
        return;
    }
    // Reached when a living player no longer has night vision: the switch goes off and must be
    // turned on anew.
    e_nv = 0;
}

void game_draw_light() {
    if (set_light != 0) Te::update(2, 0);
}

void DrawFPSDebug() {}

void tileblend_update(int x, int y) { Ttileblend::updatetile(x, y); }

// Has the same effect as ini(1): the images go first, then each tile is refreshed.
void tileblend_reset() {
    Ttileblend::freeall();
    Ttileblend::ini(0);
}

}  // namespace zk
