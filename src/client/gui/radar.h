// The client's radar, minimap and death markers (neutral in the server build;
// their bodies sit in media_null.cpp), and the camera follow that puts the
// view origin `map_x`, `map_y` on a player. Only a client with a local player
// follows one; the dedicated server never moves the origin.
#pragma once

#include "core/media.h"

namespace zk {

struct Tpl;

// The view is 850 x 480; its centre lies this far from the origin.
constexpr int kViewCentreX = 425, kViewCentreY = 240;
// Where the view of a spectator who may watch nothing is kept.
constexpr int kCameraParked = -100000;

// Mouse look of the client: off at start.
inline int map_mouse = 0;
inline int map_mouse_smooth = 1;
// Divisor of the mouse offset.
inline float map_mouse_ditance = 2.25f;
inline float map_mouse_multiplier = 1.0f;
// Smoothing weight of the mouse position.
inline float map_mouse_speed = 0.05f;
// The smoothed mouse position.
inline float map_mouse_x = 0, map_mouse_y = 0;

struct Tmap_scroll {
    // Set at start-up: beyond this many pixels the smooth follow jumps.
    static inline float maxDelta = 0;
    static inline float smoothScrollFactor = 0;

    // Eases the origin toward the player, or jumps when he is far off.
    static void toplayer_smoothly(const Tpl& pl);
    // Puts the player at the view centre, moved by the mouse look.
    static void toplayer_instantly(const Tpl& pl);
};

struct TSmartRadar {
    static inline TImageRef minimap;
    static inline int BufferSize = 0, initialized = 0;

    static void Init();
    static void SetMode(int mode, const TImageRef& image);
    static void DrawIcon(float x, float y, int a, int b, int c, int d, int e);
    static void DrawCircleBeep(float x, float y, float r, float a);
    static void SetCamera(float x, float y);
    static void setsize(int size);
    static void SetMinimapScale(int scale);
    static void Clear();
    static void Update();
    static void Draw(int x, int y);
    static void RemoveBombSpots();
    static void CreateBombSpot(int tx, int ty);
    static int MiniMapExist();
    static void RemoveResquePoints();
    static void CreateResquePoint(int tx, int ty);
    static void RemoveEscapePoints();
    static void CreateEscapePoint(int tx, int ty);
    static int BombSpotTileExists(int tx, int ty);
    static int RPTileExists(int tx, int ty);
    static int EPTileExists(int tx, int ty);
};

struct TSmartMinimap {
    static inline int detail = 0, Height = 0;
    static void Clear();
    static void update();
    static void draw(int mode);
};

struct DeathIcon {
    static void Create(int x, int y, int team);
    static void update();
    static void freeall();
};

}  // namespace zk
