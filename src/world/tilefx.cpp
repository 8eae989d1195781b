/*
 * Animates tile-set tiles and draws the visible part of the map. An animation leaves the map
 * itself alone: update() swaps the image that map_tls_gfxa holds for its tile, so all cells using
 * that tile change together when draw_tile looks the image up. createall() needs the original
 * images in place, which freeall() restores, because start() saves the current image as the one to
 * put back later. Drawing goes from draw_layer through the shared results of TileProp::Get, and
 * footsteps read the floor mode that map_update left in map_mode.
 */
#include "world/tilefx.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "console/above.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "core/state.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

namespace {

TImage* tile_image(int tile) { return map_tls_gfxa.valid(tile) ? map_tls_gfxa[tile] : nullptr; }

void mark(int tile) {
    if (Tileset_animationArray.valid(tile)) Tileset_animationArray[tile] = 1;
}

// Common beginning of both kinds of animation. f_end starts equal to f_start; the caller widens it
// and must also fill gfx.
std::shared_ptr<Ttilefx> start(const Te& e, int speed) {
    auto fx = std::make_shared<Ttilefx>();
    fx->typ = e.typ;
    fx->f = fx->f_start = fx->f_current = e.ints[0];
    fx->f_end = e.ints[0];
    fx->speed = speed;
    fx->original = tile_image(fx->f);
    fx->timer = Ttimer::set(0);
    return fx;
}

// Frames computed from the tile image. The pixel work (scrolling, glitter,
// waves) is the media layer's; without an image (always so on the server)
// the frames stay empty images.
void compute_frames(Ttilefx& fx, int count) {
    const TImage* source = fx.original;
    for (int i = 0; i < count; ++i) {
        auto frame = std::make_shared<TImage>();
        if (source) {
            frame->width = source->width;
            frame->height = source->height;
        }
        // gfx holds plain pointers while made owns the images, so the two are filled and cleared
        // together.
        fx.gfx.push_back(frame.get());
        fx.made.push_back(std::move(frame));
    }
    // f_current is a counter here, not a tile number: with f = 40 and 16 frames it runs from 40 to
    // 55, and update() subtracts f_start to get frame 0 to 15.
    fx.f_end = fx.f_start + count - 1;
}

const std::array<TResSfxRef, 4>* step_sounds(int mode) {
    switch (mode) {
        case 10: return &sfx_pl_dirt;
        case 11: return &sfx_pl_snow;
        case 12: return &sfx_pl_step;
        case 13: return &sfx_pl_tile;
        case 14: return &sfx_pl_wade;
        case 15: return &sfx_pl_metal;
        case 16: return &sfx_pl_wood;
        default: return nullptr;
    }
}

// The visible tile range from the view origin, clipped to the map.
struct TileRange {
    int x0, y0, x1, y1;
};
TileRange visible_tiles(int width, int height) {
    // map_x = 100 and width = 20 give columns 3 to 23 on a map that reaches that far. Both ends
    // are inclusive, since map_xsize is the last column index, and a negative origin is raised to
    // 0.
    TileRange r{std::max(map_x / 32, 0), std::max(map_y / 32, 0), 0, 0};
    r.x1 = std::min(map_x / 32 + width, map_xsize);
    r.y1 = std::min(map_y / 32 + height, map_ysize);
    if (set_4by3 != 0) {
        r.x0 += 2;
        r.x1 -= 3;
    }
    return r;
}

void draw_tile(int x, int y) {
    // Fills the static TileProp fields read below, so no other Get may come in between. The caller
    // has already checked that x and y lie in the grid.
    TileProp::Get(x, y);
    int frame = 0;
    TImage* image = tile_image(TileProp::map_id);
    // Bits 6 and 7 of the modifier say what mapData means: 1 is an image frame, 2 is a colour,
    // which Get has already applied.
    if (((TileProp::modifier >> 6) & 3) == 1 && TileProp::mapData) frame = TileProp::mapData->frame;
    SetRotation(static_cast<float>(TileProp::rot));
    SetColor(static_cast<int>(TileProp::colorR), static_cast<int>(TileProp::colorG), static_cast<int>(TileProp::colorB));
    DrawImage(image, static_cast<float>(x * 32 - map_x + TileProp::xo), static_cast<float>(y * 32 - map_y + TileProp::yo),
              frame);
}

// Layer -1 draws the background and all valid tiles in view, 0 the background alone, 1 to 3 the
// render classes 0 to 2, 4 the class 3, and 10 the shadow map. A water floor (mode 14, class 0)
// thus appears with layer 1 and a wall (mode 1, class 3) with layer 4.
void draw_layer(int width, int height, int layer) {
    if (layer < 1) map_drawbackground();
    if (layer == 10 && set_shadows == 0) return;
    const TileRange r = visible_tiles(width, height);
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y = r.y0; y <= r.y1; ++y) {
            if (!map.valid(x, y)) continue;
            if (layer == 10) {
                if (map_shadows(x, y) >= 0) DrawImage(gfx_spr_shadowmap.get(), static_cast<float>(x * 32 - map_x),
                                                      static_cast<float>(y * 32 - map_y), map_shadows(x, y));
                continue;
            }
            const int mode = map_mode(x, y);
            const int cls = map_tls_render.valid(mode) ? map_tls_render[mode] : 1;
            const bool wanted = layer == -1 || (layer >= 1 && layer <= 3 && cls == layer - 1) || (layer == 4 && cls == 3);
            if (wanted) draw_tile(x, y);
        }
    // draw_tile leaves its rotation and colour set, so both return to neutral for whatever is
    // drawn next.
    SetRotation(0);
    SetColor(255, 255, 255);
}

}  // namespace

void Ttilefx::ini() {
    freeall();
    createall();
}

void Ttilefx::createall() {
    if (set_tileanimations != 1) return;
    for (const auto& e : Te::list) {
        if (e->typ != 8 && e->typ != 10) continue;
        if (canCreateNewTileFXFromEntity(*e) == 0) continue;
        if (e->typ == 8) CreateAnimationTileFX(*e);
        else CreateTileFX(*e);
    }
}

// Returns 1 when the tile exists and no animation belongs to it yet. Two animations on one tile
// would write the same map_tls_gfxa entry, so the first entity in the list wins.
int Ttilefx::canCreateNewTileFXFromEntity(const Te& e) {
    const int tile = e.ints[0];
    const String who = u"\u00A9255000000ERROR: " + (e_name.valid(e.typ) ? e_name[e.typ] : String()) + u" @ " +
                       str(e.x) + u"|" + str(e.y);
    if (tile < 0 || tile > map_tls_c) {
        con(who + u" tried to create FX on an inexistent tile!");
        return 0;
    }
    for (const auto& fx : list)
        if (fx->f == tile) {
            con(who + u" tried to create FX on a tile which already has FX!");
            return 0;
        }
    return 1;
}

void Ttilefx::CreateAnimationTileFX(const Te& e) {
    auto fx = start(e, e.ints[2]);
    // The last tile is raised to at least the first, then held to the tile set: first 10 and last
    // 5 give the single frame 10, and a last of 300 stops at 255 when map_tls_c is 255.
    fx->f_end = std::min(std::max({e.ints[1], 0, fx->f_start}), map_tls_c);
    // These images belong to the tile set, so made stays empty.
    for (int t = fx->f_start; t <= fx->f_end; ++t) fx->gfx.push_back(tile_image(t));
    mark(fx->f);
    list.add(fx);
}

void Ttilefx::CreateTileFX(const Te& e) {
    const int effect = e.ints[1];
    if (effect < 0 || effect > 6) return;
    int frames = 0, speed = 0;
    if (effect == 0) {
        // Scrolling: as many frames as one step needs to cross the tile once.
        const int size = 32;
        const int sx = std::min(std::abs(e.ints[2]), size / 2), sy = std::min(std::abs(e.ints[3]), size / 2);
        // The larger shift decides: shifts of 4 and -10 give step 10 and 32 / 10 = 3 frames. The
        // minimum of 1 prevents a division by zero, so no shift gives 32 frames; the cap of 16
        // leaves at least two.
        const int step = std::max({sx, sy, 1});
        frames = size / step;
        speed = 60;
    } else if (effect <= 3) {
        frames = 16;  // glitter
        speed = 50;
    } else {
        frames = 30;  // waves
        speed = 80;
    }
    auto fx = start(e, speed);
    compute_frames(*fx, frames);
    mark(fx->f);
    list.add(fx);
}

void Ttilefx::update() {
    for (const auto& fx : list) {
        if (fx->timer->elapsed() < fx->speed) continue;
        fx->timer->reset(0);
        // The counter moves before the image is set, so the first step after creation shows the
        // second frame, if there is one.
        if (++fx->f_current > fx->f_end) fx->f_current = fx->f_start;
        if (!map_tls_gfxa.valid(fx->f)) {
            con(u"\u00A9255000000ERROR: Tile #" + str(fx->f) + u" does not exist in the tileset for TileFX!");
            continue;
        }
        if (fx->gfx.empty()) continue;
        const size_t i = std::min(static_cast<size_t>(fx->f_current - fx->f_start), fx->gfx.size() - 1);
        map_tls_gfxa[fx->f] = fx->gfx[i];
    }
}

void Ttilefx::freeall() {
    for (int i = 0; i < Tileset_animationArray.size(); ++i) Tileset_animationArray[i] = 0;
    for (const auto& fx : list) {
        // Must come before made is cleared, because the tile-set entry may still point at a frame
        // that made owns.
        if (map_tls_gfxa.valid(fx->f)) map_tls_gfxa[fx->f] = fx->original;
        fx->gfx.clear();
        fx->made.clear();
        if (fx->timer) fx->timer = Ttimer::free(fx->timer);
    }
    list.clear();
}

int map_tls_stepfx(int x, int y, const Tpl* player) {
    // The player's tile may lie outside the map (or the map may be smaller
    // than the player thinks); such a tile has no floor to sound.
    if (map_in_bounds(x, y) == 0 || !map_mode.valid(x, y)) return 0;
    const int mode = map_mode(x, y);
    const auto* sounds = step_sounds(mode);
    // A mode without step sounds, such as a wall, is still returned to the caller.
    if (!sounds) return mode;
    sfx((*sounds)[static_cast<size_t>(Rand(0, 3))], 0, static_cast<float>(x * 32 + 16), static_cast<float>(y * 32 + 16), 1);
    if (player && mode == 11) {
        Tp::Create(10, player->x, player->y, -1);
    } else if (player && mode == 14) {
        const float px = player->x + static_cast<float>(Rnd(-5, 5)), py = player->y + static_cast<float>(Rnd(-5, 5));
        Tp::Create(1, px, py, -1);
    }
    return mode;
}

void map_drawbackground() {
    if (!map_back_gfx) return;  // no background image (always so on the server)
    // With map_back_scr_tile 1 the background moves along with the map; otherwise it keeps its
    // place on the screen.
    const float x = map_back_scr_tile == 1 ? map_back_x - static_cast<float>(map_x) : map_back_x;
    const float y = map_back_scr_tile == 1 ? map_back_y - static_cast<float>(map_y) : map_back_y;
    DrawImage(nullptr, x, y, 0);
    // The scroll advances on each call, so drawing two layers below 1 in one frame would double
    // its speed.
    map_back_x += map_back_scr_x * fpsfac;
    map_back_y += map_back_scr_y * fpsfac;
}

void map_draw(int width, int height, int layer) { draw_layer(width, height, layer); }

// The 3-D view draws the same layers; raising the walls by their heights is
// the media layer's part.
void map_draw3D(int width, int height, int layer) { draw_layer(width, height, layer); }

void map_draw_modes(int width, int height, int mode) {
    if (mode == 0) return;
    if (mode != 1) throw std::runtime_error(to_latin1(u"invalid drawmode " + str(mode)));
    const TileRange r = visible_tiles(width, height);
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y = r.y0; y <= r.y1; ++y)
            if (map_modifier.valid(x, y) && map_modifier(x, y) != 0)
                DrawImage(nullptr, static_cast<float>(x * 32 - map_x), static_cast<float>(y * 32 - map_y), 0);
}

void map_light_disableAllSmartBufferStuff() {
    set_light = 0;
    set_mapshadows = 1;
    set_drawradar = 1;
    if (p_boot != 1) light_engine_unsupported();
}

// Single precision on purpose: 100 gives 0 and 50 gives 128.
void map_light_updatesettings() {
    // In double precision 100 * 2.55 lands just below 255 and truncates to 254, which would give 1
    // instead of 0.
    light_day_shadow_brightness(255 - static_cast<int>(static_cast<float>(set_shadows) * 2.55f));
}

void map_light_init_once() {}
void map_light_prepare() {}

}  // namespace zk
