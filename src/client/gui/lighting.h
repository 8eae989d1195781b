// The client's lighting and shadows: light sources, lit rooms and light
// stripes, the lighting engine, the pseudo-3D tile layer, the shadow shells,
// the pool of reusable lights and the player-shadow pass. Objects of every
// subsystem hold lights and call these operations as they move, turn and
// vanish; in the server build the engine is neutral (its bodies sit in
// media_null.cpp), creating a light gives null and the pool stays empty, so
// every holder keeps a null light.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/media.h"

namespace zk {

struct TLightSource;
using TLightSourceRef = std::shared_ptr<TLightSource>;

// Colour as red, green, blue.
using LightColor = std::vector<int>;

struct TLightSource {
    int LightType = 0, MaxLightSize = 0, ColorR = 0, ColorG = 0, ColorB = 0;

    // The lights in use.
    static inline TList<TLightSource> List;

    virtual ~TLightSource() = default;
    virtual void ChangeRotation(float rot);
    virtual void ChangeAlpha(float alpha);
    virtual void ChangeState(int on);
    virtual void Remove();
    static int pOver(int a, int b, int c, int d, int e, int f);
    virtual void ChangePosition(float x, float y);
    virtual void ChangeRadius(float radius);
    virtual void ChangeAngle(int a, int b = 0);
    virtual void ChangeColor(const LightColor& rgb);
    static TLightSourceRef CreateLight(int x, int y, float radius, const LightColor& rgb, int size, float alpha);
    virtual void UpdateLight(int mode);
    static void DrawLightsList();
    static void DrawLightsColorList();
    static void UpdatLightsList();
    virtual void DrawLineLight(float a, float b, float c, float d, float e, float f, float g, float h, float i);
    virtual void DrawLineLight2(float a, float b, float c, float d, float e, int f);
    virtual int RayTraceCollision(float x1, float y1, float x2, float y2);
};

// A lit rectangle of the map.
struct TLightingRoom {
    static inline TList<TLightingRoom> List;
    virtual ~TLightingRoom() = default;
    virtual void ChangeState(int on);
    virtual void Remove();
    static void UpdateRooms(int x, int y);
    virtual void ReInit(const std::array<int, 5>& box, const LightColor& rgb, const std::array<int, 7>& params);
    static std::shared_ptr<TLightingRoom> CreateRoom(const std::array<int, 5>& box, const LightColor& rgb, int a,
                                                     int b);
    static void DrawRooms();
    static void DrawRoomsLight();
    static void DrawRoomsRect();
};

// A band of light.
struct TLightingStripe {
    static inline TList<TLightingStripe> List;
    virtual ~TLightingStripe() = default;
    virtual void ChangeState(int on);
    virtual void Remove();
    virtual void ReInit(const std::array<int, 5>& box, const LightColor& rgb, int a, float b);
    static std::shared_ptr<TLightingStripe> CreateStripe(const std::array<int, 5>& box, const LightColor& rgb, int a,
                                                         float b);
    static void DrawStripesDay();
    static void DrawStripesLight();
    static void DrawStripesLightColor();
};

// The lighting engine.
struct TSmartLighting {
    static inline int CameraX = 0, CameraY = 0, ShadowRotation = 0, MapWidth = 0, MapHeight = 0, TileSetCount = 0,
                      Initialized = 0;
    static inline int SETTING_MODE = 0, SETTING_GLOBALBRIGHTNESS = 0, SETTING_NIGHTBRIGHTNESS = 0,
                      SETTING_SHADOWBLUR = 0, SETTING_ROOMBUFFER = 0, SETTING_COLORTONE = 0, SETTING_COLORBUFFER = 0,
                      SETTING_WALLSHADOW = 0, SETTING_MULTIDAYBUFFER = 0, SETTING_SHADOWOCCLUSION = 0,
                      SETTING_DAYSHADOWBRIGHTNESS = 0, SETTING_SECONDBUFFERBRIGHTNESS = 0;
    static inline float SETTING_SUNANGLE = 0, SETTING_LIGHTSBUFFERALPHA = 0, SETTING_SHADOWZ_OBSTACLE = 0,
                        SETTING_SHADOWZ_WALL = 0;

    static void SetTileHeight(int tile, int height);
    static void DrawSpriteLightFloor(const TImage* image, int x, int y, int w, int h, const LightColor& rgb, int a,
                                     int b);
    static void ResetFBO();
    static void SetGlobalBrightness(int value);
    static TLightSourceRef CreateLight(int x, int y, float radius, const LightColor& rgb, int size, float alpha, int a,
                                       int b);
    static std::shared_ptr<TLightingRoom> CreateRoom(const std::array<int, 5>& box, const LightColor& rgb,
                                                     const std::array<int, 7>& params);
    static std::shared_ptr<TLightingStripe> CreateStripe(const std::array<int, 6>& box, const LightColor& rgb, int a,
                                                         float b);
    static void SetTimeInit(int time);
    static void SetSunAngle(float angle);
    static void SetOpenGL(int on);
    static void ClearEverything();
    static void DrawLayer1();
    static void DrawLayer2();
    static void DrawLayer3();
    static void DrawLayer4();
    static void SetQuality(int quality);
    static void SetCamera(int x, int y);
    static void SetTime(float time);
    static void InitMap(int width, int height);
    static float distance(float x1, float y1, float x2, float y2);
    static void SetTile(int x, int y, int a, int b);
    static void DrawMainBuffer();
    static void DrawColorLights();
    static void DrawDayToning();
    static void DrawWallShadows();
    static void GlobalInit(const TGraphicsRef& graphics);
    static void Update();
    static void UpdateDay();
    static void DrawTilesFloor(int layer);
    static void GenerateRoomBuffer();
    static void GenerateLightColor();
    static void GenerateToning();
    static void GenerateMainBuffer();
    static int GetNightColor(int channel);
    static void UpdateWallLighting();
    static void GenerateDayBuffer();
    static void BlurDayBuffer();
    static void DrawDebug(int x, int y);
    static void SetDayQuality(int quality);
    static void DrawSpriteLight(const TImage* image, float x, float y, float w, float h, const LightColor& rgb, int a,
                                float b, int c);
    static void SetNightColor(int r, int g, int b);
    static void SetToningInitColor(int r, int g, int b);
};
// How long the warning about an unsupported light engine stays on screen.
inline float light_engine_unsupported_warning = 0;

// Reusable lights: a finished light hands itself back here, and buildings
// take theirs from here. Nothing returns a light in the server build, so it
// stays empty.
struct Tp_lightpool {
    static inline TList<TLightSource> pool;

    // The first pooled light not larger than size, taken out and set up;
    // null when none fits.
    static TLightSourceRef GetLight(float x, float y, float radius, const LightColor& rgb, int size, float alpha);
    // Switches the light off and pools it; null is ignored.
    static void ReturnLight(const TLightSourceRef& light);
    static void ClearPool();
    // Puts every pooled light (also) at the front of the lights in use.
    static void RecoverPool();
};

// One element of the pseudo-3D drawing layer.
struct tile3D {
    float x = 0, y = 0, z = 0, height = 0, w = 0, h = 0;
    TImageRef img;
    float dist = 0;
    int typeID = 0;
    float alpha = 0, rot = 0, sx = 0, sy = 0;
    int cr = 0, cg = 0, cb = 0, blend = 0, frame = 0, Push = 0;

    static inline TList<tile3D> list;
    static inline float CameraCX = 0, CameraCY = 0, Scale = 0;

    static void Transform(float x, float y, float z);
    static void SetCameraCenter(float x, float y, float z);
    static void CreateCube(float x, float y, float z, float w, float h);
    static void CreateRect(const TImage* image, float x, float y, float z, float w, float h, float rot, int frame);
    static void CreateTile(const TImage* image, float x, float y, float z, float w, float h, int frame, int a);
    static void CreateMapTile(const TImage* image, float x, float y, float z, float w, float h, int frame, int a);
    static void CreateIMG(const TImage* image, float x, float y, float z, float w, float h);
    static void CreateParticleIMG(const TImage* image, float x, float y, float z, float w, float h);
    static void CreateParticleLine(float x0, float y0, float x1, float y1, float z);
    static void CreateParticlePlot(float x, float y, float z);
    static int Comparess(const tile3D* a, const tile3D* b);
    static void Draw3DPlot(float x, float y, float z);
    static void Draw3DLine(float x0, float y0, float x1, float y1, float z);
    static void Draw3DSprite(const TImage* image, float x, float y, float z, int frame);
    static void Draw3DCube(float x, float y, float z, float w, float h);
    static void Draw3DTile(const TImage* image, float x, float y, float z, int frame, float a, float b);
    static void Draw3DRect(const TImage* image, float x, float y, float z, float w, float h, int a, int b, int c);
    void draw(float x, float y);
};

struct ObstacleShadow {
    static void Create(const TImage* image, int a, int b, int c, int d, int e, int f);
};
struct ObstacleShadow2 {
    static void Create(const TImage* image, int a, int b, int c, int d, int e, int f);
};
struct EntityShadow {
    static void Create(int a, int b, int c, int d, int e);
};
void CreatePlayerShadows();

struct Tpl;
// The body image a player is drawn with: his team's skin by `look` (the
// zombie in game mode 4 for team 1), null for a spectator, a look outside
// 0..3 or an image not declared.
TImage* player_body_image(const Tpl& p);
// The body image of a player's shadow at this drawing scale, or null when he
// casts none: hidden by the fog, in the stealth suit, a spectator, dead, or
// off the screen by more than 99 pixels.
TImage* player_shadow_body(const Tpl& p, float scale);
// The shadow pass of the frame (player shadows on and map shadows at 2 or
// more).
void drawPlayerShadows(float scale);

struct IsoEngine {
    static void DrawVoxelWeapon(const TImage* image, int x, int y, float rot);
};

struct Tileset {
    static inline int drawFromArray = 0;
    static inline std::array<int, 512> animationArray{};
    static void DrawTile(int tile, float x, float y);
    // Every animation entry back to 0.
    static void ResetAnimationArray();
};

}  // namespace zk
