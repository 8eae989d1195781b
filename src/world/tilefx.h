// The client side of the tile grid: tile animations made from the map's
// animation entities, footstep effects chosen by the floor mode, and the
// drawing of the tile layers, the background and the editor overlay. On the
// server every image, drawing and sound operation is empty; what remains is
// the footstep's mode and its effect calls, and the animation records when
// the option is on.
#pragma once

#include <memory>
#include <vector>

#include "core/array.h"
#include "core/list.h"
#include "core/media.h"

namespace zk {

struct Te;
struct Tpl;
struct Ttimer;

// One running tile animation.
struct Ttilefx {
    int typ = 0;  // the entity type that made it (8 or 10)
    int f = 0;    // the animated tile-set tile
    int f_start = 0, f_end = 0, f_current = 0;
    std::shared_ptr<Ttimer> timer;
    int speed = 0;  // milliseconds per frame
    // The tile image the animation replaces, put back when it ends.
    TImage* original = nullptr;
    // The frames, and the frames computed for this animation (kept alive here).
    std::vector<TImage*> gfx;
    std::vector<TImageRef> made;

    static inline TList<Ttilefx> list;

    // Frees every animation, then makes the map's animations when the
    // `tileanimations` option is on.
    static void ini();
    // With the `tileanimations` option on, one animation for each usable
    // Info_Animation and Info_TileFX entity, in entity-list order (the map
    // loader calls it after its own freeall).
    static void createall();
    static int canCreateNewTileFXFromEntity(const Te& e);
    static void CreateAnimationTileFX(const Te& e);
    static void CreateTileFX(const Te& e);
    static void update();
    static void freeall();
};

// 1 for each tile-set tile that has an animation.
constexpr int kTileAnimationMarks = 512;
inline Array<int32_t> Tileset_animationArray(kTileAnimationMarks);

// The footstep of tile (x, y): plays one of the four sounds of its floor
// mode and, with a player, the snow puff or water splash; returns the tile's
// mode (0 for a tile outside the map).
int map_tls_stepfx(int x, int y, const Tpl* player);

void map_drawbackground();
void map_draw(int width, int height, int layer);
void map_draw3D(int width, int height, int layer);
// Editor overlay: mode 0 nothing, 1 icons of modified tiles; any other mode
// throws "invalid drawmode <mode>".
void map_draw_modes(int width, int height, int mode);
void map_light_disableAllSmartBufferStuff();
void map_light_updatesettings();
void map_light_init_once();
void map_light_prepare();

}  // namespace zk
