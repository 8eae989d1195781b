// The client's small world effects (decals, sparkles, muzzle flashes, trails,
// flares, editor markers) and the player-drawing helpers. None of them has an
// effect in this build; their lists exist so that clearing a match can empty
// them.
#pragma once

#include "core/list.h"
#include "core/media.h"

namespace zk {

struct Tp;
struct Tpl;

struct TDecal {
    static void init(int, int) {}
    static void draw(int, int, int) {}
    static void Clear() {}
    static void Add(const Tp*, int, int) {}
};

struct TSparkle {
    static inline TList<TSparkle> LIST;
    static void CreateEffect(int, int, int, int, int, int, int) {}
    static void CreateEffect360(float, float, float, int, float, float, float) {}
    static void Draw() {}
    void SetColor(float, float, float) {}
};

struct MuzzleFlash {
    static inline TList<MuzzleFlash> list;
    static void Create(const Tpl*) {}
    static void draw() {}
};

struct trail {
    static void Update(const Tpl*) {}
};

struct NativeFlare {
    static inline TList<NativeFlare> list;
};

struct Ted_tr {
    static inline TList<Ted_tr> list;
    static void update() {}
    static void drawat(int, int) {}
};

struct Teditor_actionlist {
    static void reset() {}
};

inline void editor_menu_setup() {}
inline void editor_start() {}
inline void editor_minimap() {}
inline void editor_update_light() {}
inline TImageRef editor_exportmapimg() { return nullptr; }

// Player-drawing helpers of the client HUD.
void DrawPlayerUI(const TImage* image, int itemType);
void DrawPlayerSpeakIcons();
void drawflag();
// The physics world's player bodies drive the legs (a client in physics mode;
// nothing calls it in this build): each body's position is kept as the old
// one, a living player's speed is held to what he may run, and his feet turn
// and step with it.
void UpdatePlayerLegs();

}  // namespace zk
