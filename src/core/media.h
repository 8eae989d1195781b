// The media layer: every drawing, image, pixmap, font, sound, channel, input,
// window, graphics-mode, loading-screen and clipboard operation the program
// calls, with the shell types those operations hand around, and the sound
// players on top of them. Every layer may call it; the client's interface
// folder (client/gui) defines it.
//
// In the server build the layer is neutral: nothing is decoded, drawn, heard
// or read. Loaders give null, queries give 0, 0.0, the empty text or an empty
// array, and every caller accepts null images, fonts and channels. The
// neutral bodies all sit in client/gui/media_null.cpp, so that a real back
// end replaces that one file; client/gui/media.cpp holds the few operations
// that do work, client/gui/sound.cpp the sound players with their per-frame
// budget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct TResSfx;
struct Tpl;

// ---------------------------------------------------------------- shells

struct TPixmap {
    int width = 0, height = 0;
    uint8_t* pixels = nullptr;
    int pitch = 0, format = 0;

    virtual ~TPixmap() = default;
    virtual void ClearPixels(int argb);
    virtual int ReadPixel(int x, int y);
    virtual void WritePixel(int x, int y, int argb);
    virtual std::shared_ptr<TPixmap> Copy();
    virtual std::shared_ptr<TPixmap> Paste(const std::shared_ptr<TPixmap>& source, int x, int y);
    // A copy of the rectangle.
    virtual std::shared_ptr<TPixmap> Window(int x, int y, int w, int h);
};
using TPixmapRef = std::shared_ptr<TPixmap>;

struct TImageFrame {
    virtual ~TImageFrame() = default;
};
struct TImageFont {};
using TImageFontRef = std::shared_ptr<TImageFont>;

struct TImage {
    float handle_x = 0, handle_y = 0;
    // The four arrays start empty, never null: a walk over an image's frames
    // finds none.
    std::vector<TPixmapRef> pixmaps;
    int width = 0, height = 0;
    std::vector<int32_t> seqs;
    std::vector<std::shared_ptr<TImageFrame>> frames;
    int flags = 0;
    int mask_r = 0, mask_g = 0, mask_b = 0;
    std::vector<int32_t> frameDuration;

    virtual ~TImage() = default;
    static std::shared_ptr<TImage> New() { return std::make_shared<TImage>(); }
    // Puts a pixmap into a frame; no frame is ever uploaded in the server build.
    virtual void SetPixmap(int frame, const TPixmapRef& pixmap);
};
using TImageRef = std::shared_ptr<TImage>;

struct TChannel {
    virtual ~TChannel() = default;
    virtual int Playing();
    virtual void setdepth(float depth);
    virtual void setpan(float pan);
    virtual void setpaused(int paused);
    virtual void setrate(float rate);
    virtual void setvolume(float volume);
    virtual void stop();
};
using TChannelRef = std::shared_ptr<TChannel>;

struct TSound {
    virtual ~TSound() = default;
    // Starts the sound on a new channel.
    virtual TChannelRef Cue() const;
};
using TSoundRef = std::shared_ptr<TSound>;

struct TSDLDisplay {
    int index = 0;
};
struct SDLDisplayMode {
    uint32_t format = 0;
    int width = 0, height = 0, refreshRate = 0;
};
struct SDLRendererInfo {
    virtual ~SDLRendererInfo() = default;
    virtual String GetName();
};
struct TSDLWindow {
    virtual ~TSDLWindow() = default;
    virtual std::shared_ptr<TSDLDisplay> GetDisplay();
    virtual void SetDisplayMode(const SDLDisplayMode& mode);
    virtual int SetFullScreen(int64_t flags);
    virtual void SetSize(int width, int height);
    virtual void SetPosition(int x, int y);
};
struct TSDLRenderer {
    virtual ~TSDLRenderer() = default;
    virtual void SetLogicalSize(int width, int height);
    virtual std::shared_ptr<SDLRendererInfo> GetInfo();
};

struct TGraphics {
    virtual ~TGraphics() = default;
};
using TGraphicsRef = std::shared_ptr<TGraphics>;
struct TDraw2dGraphics : TGraphics {
    std::shared_ptr<void> _backendGraphics;
    int g_width = 0, g_height = 0, viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;
    float origin_x = 0, origin_y = 0, handle_x = 0, handle_y = 0;
    static std::shared_ptr<TDraw2dGraphics> Current();
    virtual void Validate();
};
struct TGraphicsContext {
    int width = 0, height = 0;
    std::shared_ptr<TSDLWindow> window;
};
struct TGraphicsDriver {
    virtual ~TGraphicsDriver() = default;
};
using TGraphicsDriverRef = std::shared_ptr<TGraphicsDriver>;
struct TGLDraw2DDriver : TGraphicsDriver {};
struct TD3D9SDLDraw2DDriver : TGraphicsDriver {
    virtual void ResetDevice();
};
struct TSDLRenderDraw2DDriver : TGraphicsDriver {
    std::shared_ptr<TSDLRenderer> renderer;
    virtual std::shared_ptr<TSDLWindow> GetWindow();
};
struct TDraw2dDriver {};
struct TSDLGraphics {
    std::shared_ptr<TGraphicsContext> _context;
};
struct TD3D9Graphics {};
struct IDirect3D9 {};
struct IDirect3DTexture9 {};
struct IDirect3DSurface9 {};
struct D3DLOCKED_RECT {};
struct D3DVIEWPORT9 {};
struct D3DSURFACE_DESC {};
struct D3DPRESENT_PARAMETERS {
    int BackBufferWidth = 0, BackBufferHeight = 0;
};
struct IDirect3DDevice9 {
    virtual ~IDirect3DDevice9() = default;
    virtual int EndScene();
    virtual int BeginScene();
    virtual int SetTexture(int stage, IDirect3DTexture9* texture);
    virtual int Reset(const D3DPRESENT_PARAMETERS& parameters);
    virtual int GetBackBuffer(int swapChain, int index, int type, uint8_t* surface);
};
struct TD3D9SDLGraphics {
    int _width = 0, _height = 0;
    std::shared_ptr<TSDLGraphics> _g;
    virtual ~TD3D9SDLGraphics() = default;
    virtual std::shared_ptr<IDirect3DDevice9> GetDirect3DDevice();
};
struct TD3D9RenderImageFrame {
    int _width = 0, _height = 0;
    uint8_t* _surface = nullptr;
    virtual ~TD3D9RenderImageFrame() = default;
    virtual void ReleaseNow();
};
struct TGLImageframe {};
struct TRenderImage {};
struct TGraphicsMode {};

// Which graphics back ends this build has: none.
struct GraphicsDriver {
    static int GetOpenGL();
    static int GetSDLRender();
    static int GetD3D9();
};

struct Application {
    static inline int setting_4by3 = 0;
    static inline float input_mousex = 0, input_mousey = 0;
    static float GetPolledMouseX();
    static float GetPolledMouseY();
    static float GetMouseX();
    static float GetMouseY();
};

// Off-screen drawing buffers; unsupported here.
struct SmartImageBuffer {
    static int IsSupported();
    static void Initialize(const TGraphicsRef& graphics);
    static std::shared_ptr<SmartImageBuffer> CreateBuffer(int size);
    void SetBuffer(const TImage* image);
    void DrawBuffer(int x, int y);
    void BindBuffer();
    void Clear(float r, float g, float b, float a);
    void UnBindBuffer();
};

// The client's loading screen and intro, with its counters.
struct LoadScreen {
    static constexpr int STATE_DISABLED = 0, STATE_INTRO_BAR = 1, STATE_INTRO_OUTRO = 2, STATE_LOAD_MAP = 3,
                         STATE_LOAD_EXPORT = 4, STATE_LOAD_MODS = 5;
    static inline int PROCESS_MAPS = 0;
    // Media files the next mod reload reads.
    static inline int PROCESS_MODS = 0;
    // Pictures and sounds loaded so far.
    static inline int intro_count_images = 0;
    static inline int intro_count_sounds = 0;
    static inline int progress = 0;

    static int GetState();
    static float GetProgress();
    static void InitIntro();
    static void Intro();
    static void Update(int state);
    static void SetProgress(float value);
    static void SetState(int state);
    static void SetTitle(const String& title, const String& subtitle);
    static void SkipIntro();
    static void DrawScreen();
    static void DrawLoadingScreen(int state);
    static void DrawWindow(const String& title, float x, float y, float width, float height);
};

// ---------------------------------------------------------------- globals

// View origin of the client in world units (the camera follow moves it onto
// the local player). The dedicated server has no local player and never moves
// it: it stays 0, and screen tests and positional sound measure from there.
inline int map_x = 0;
inline int map_y = 0;

// The open graphics; never any in the server build.
inline TGraphicsRef g;
// Text size of the HUD messages.
inline int gfx_gui_hud_size = 13;
// The built-in menu images; null in the server build.
inline TImageRef gfx_gui_icons_new, gfx_gui_rec, gfx_gui_pause, gfx_gui_play, gfx_avatar_load, gfx_cp_stats;
// Player avatars (default, network account) and the country flags.
inline TImageRef gfx_avatar, gfx_avatar_korb, gfx_flags;

// ------------------------------------------------ drawing state and shapes

void Cls();
void Flip(int sync = -1);
void DrawImage(const TImage* image, float x, float y, int frame = 0);
void DrawImageRect(const TImage* image, float x, float y, float w, float h, int frame = 0);
void DrawImageOval(const TImage* image, float x, float y, float w, float h, int frame = 0);
void DrawImageLineGlow(const TImage* image, float x0, float y0, float x1, float y1, float width);
void TileImage(const TImage* image, float x, float y, int frame = 0);
void DrawText(StringView text, float x, float y);
void DrawTextC(StringView text, float x, float y);
void DrawTextR(StringView text, float x, float y);
void DrawTextS(StringView text, float x, float y);
void DrawTextWidthLimit(StringView text, float x, float y, int width);
void DrawLine(float x0, float y0, float x1, float y1);
void DrawRect(float x, float y, float w, float h);
void DrawLineRect(float x, float y, float w, float h);
void DrawOval(float x, float y, float w, float h);
void DrawPoly(const std::vector<float>& xy);
void DrawPolyDraw2D(const std::vector<float>& xy);
void Plot(float x, float y);

void SetColor(int r, int g, int b);
void SetAlpha(float alpha);
void SetBlend(int mode);
void SetClsColor(int r, int g, int b);
void SetLineWidth(float width);
void SetRotation(float angle);
void SetScale(float sx, float sy);
void SetOrigin(float x, float y);
void SetHandle(float x, float y);
void SetViewport(int x, int y, int w, int h);
void ResetViewPort();
void SetTransform(float rotation, float sx, float sy);
void SetMaskColor(int r, int g, int b);
void SetRenderImage(const TImage* image);
void SetVirtualResolution(float width, float height);
void EnableScaling();
void DisableScaling();
void setviewportaltcheck();

// The out-parameters keep what the caller put in.
void GetColor(int& r, int& g, int& b);
void GetOrigin(float& x, float& y);
float GetAlpha();
float GetRotation();
float GetLineWidth();
// Writes 1.0 to both.
void GetScale(float& sx, float& sy);
int TextWidth(StringView text);
int TextHeight(StringView text);

// ------------------------------------------------------- images, pixmaps

TImageRef LoadImage(StringView path, int flags = -1);
TImageRef LoadImageE(StringView path, int flags = -1);
TImageRef LoadAnimImage(StringView path, int w, int h, int first, int count, int flags = -1);
TImageRef LoadAnimImageE(StringView path, int w, int h, int first, int count, int flags = -1);
TImageRef CreateImage(int w, int h, int frames = 1, int flags = -1);
TPixmapRef LockImage(const TImage* image, int frame = 0);
TImageRef GenerateAlphaImage(const TImage* image);
TImageRef GenerateAlphaAnim(const TImage* image);
TImageRef GenerateKillImage(const TImage* image);
TImageRef GenerateTileBackround(int tile);
TPixmapRef LoadPixmap(StringView path);
TPixmapRef LoadPixmapE(StringView path);
TPixmapRef CreatePixmap(int w, int h, int format = 0);
TPixmapRef GenerateAlphaPixmap(const TPixmap* pixmap);

void GrabImage(const TImage* image, int x, int y, int frame = 0);
void MidHandleImage(TImage& image);
// Handle at the centre, rounded to whole pixels.
void MidHandleImageInt(TImage& image);
void AutoMidHandle(int on);
void SetImageHandle(TImage& image, float x, float y);
void UnlockImage(const TImage* image, int frame = 0);
void FreeImageDirectX(const TImage* image);
void LoadPointer();
void AlphaMask(TImage& image, int frames);
void WritePixel(const TPixmap* pixmap, int x, int y, int argb);

int ImageWidth(const TImage* image);
int ImageHeight(const TImage* image);
int ReadPixel(const TPixmap* pixmap, int x, int y);
int CheckTransparentTile(const TPixmap* pixmap, int x, int y);
int SavePixmapPNG(const TPixmap* pixmap, StringView path);
int SavePixmapJPeg(const TPixmap* pixmap, StringView path);

// ------------------------------------------------------------------ fonts

TImageFontRef LoadImageFont(StringView path, int size);
TImageFontRef GetImageFont();
void SetImageFont(const TImageFontRef& font);
void LoadFonts();
void LoadHudFont();
void UpdateMenuFonts();
// The HUD text size from the HUD settings.
void UpdateHudFont();

// ------------------------------------------------------ sounds, channels

TSoundRef LoadSound(StringView path, int flags = 0);
TSoundRef LoadSoundE(StringView path, int flags = 0);
TChannelRef CueSound(const TSound* sound);
TChannelRef PlaySound(const TSound* sound);
void StopChannel(TChannel* channel);
void PauseChannel(TChannel* channel);
void ResumeChannel(TChannel* channel);
void SetChannelRate(TChannel* channel, float rate);
void SetAudioDriver(StringView name);
void EnableOpenALAudio();
void AudioConsole();
int AudioDriverExists(StringView name);
std::vector<String> AudioDrivers();
// The sound driver setting the client shows.
void getaudiosetting();

// ------------------------------------------------------------------ input

int KeyHit(int key);
int KeyDown(int key);
int MouseHit(int button);
int MouseDown(int button);
int MouseX();
int MouseY();
int MouseZ();
int GetChar();
int AppSuspended();
int AppTerminate();
void MoveMouse(int x, int y);
void HideMouse();
void ShowMouse();
void RawMoveMouse(int x, int y);

// ------------------------------------- window, graphics driver, resolution

TGraphicsRef Graphics(int width, int height, int depth = 0, int hertz = 60, int flags = 0);
TGraphicsDriverRef GetGraphicsDriver();
TGraphicsDriverRef GLDraw2DDriver();
TGraphicsDriverRef D3D7Draw2DDriver();
TGraphicsDriverRef D3D9Draw2DDriver();
std::shared_ptr<SDLDisplayMode> SDL_GetClosestDisplayMode(int display, int width, int height);

void EndGraphics();
void GraphicsSuper();
void GetGraphicsMode(int index, int& width, int& height, int& depth, int& hertz);
void SetGraphics(const TGraphicsRef& graphics);
void SetGraphicsDriver(const TGraphicsDriverRef& driver);
void SetParseGraphics();
void SetSmartResolution();
void SetSmartResolutionBasic();
void SetSmartResolutionMode(int mode);
void GetMaxResolution(int& width, int& height);
void GetResolutionWidth(int& width);
void GetResolutionHeight(int& height);
void UpdateResolutionsElement();
void Check4by3();
void EnableBoarders();
void DisableBoarders();
void DrawBoarders();
void SetBoardersDraw(int on);

int GraphicsWidth();
int GraphicsHeight();
int GraphicsDepth();
int GraphicsWindow();
int GraphicsModeExists(int width, int height, int depth = 0, int hertz = 0);
int CountGraphicsModes();
int SetGraphicsDriverById(int id);
int DriverNameToId(StringView name);
int DriverIdToUIIndex(int id);
int GetResolutionID(int width, int height);
int GetResolutionIDByNumber(int number);
int GetResolutionsOptions();
int GetResolutionsOptionsCount();
int GetCurrentResolution();
int GetBorderWidth();
int GetBorderHeight();
int GetFixedBorderWidth();
int GetFixedBorderHeight();
int ResizeSDLRenderWindow(int width, int height);
float GetGraphicsRatio();
std::vector<String> GetResolutions();
String DriverIdToName(int id);
String DriverIdToShortName(int id);
// Opens the window from the screen settings, with one fallback to 850 x 480
// windowed; it never waits for a window.
void setupwindow();

// ------------------------------------------------- loading screen, intro

void SetLoadingScreenTitle(StringView title);
void SetTempLoadingScreenTitle(StringView title);
void SetLoadingScreenSecondBar(float value);
void SetLoadingScreenSecondBarComplete();
void EnableLoadingScreen();
void DisableLoadingScreen();
void DrawLoadingScreen();
void LoadingScreenMapSmartUpdate();
void LoadIntroSmartUpdate();
void SetSkipIntro(int skip);

// --------------------------------------------------- clipboard, platform

String GetClipboardText();
int SetClipboardText(StringView text);
int getos();
// Opens a program or address.
void run(StringView target);
void m_con(StringView text);

// 1 "Windows", 2 "MacOS", 3 "Linux", anything else "Unknown".
String GetOSName(int os);
// The text as it is, without a line end, on standard output.
void Notify(StringView text);
void cons(StringView text);
// Answers a screenshot request with the console line that this build takes
// none.
void screenshot();
void LoadMediaPostProcess();
// Start-up: the built-in menu images (none here).
void LoadInternalMenuResources();
// The run state as the client code asks it: 0 none, 1 joining or hosting,
// 2 and 3 the client's later states.
int ingame();
// 1 when (x, y) lies in the 850 x 480 view widened by margin (the far edges
// excluded).
int InScreen(float x, float y, float margin);
// The same in world coordinates around the view origin.
int InGameScreen(float x, float y, float margin);
// ORs in bit (bit mod 32).
void SetBit(int32_t& bits, int bit);
// ORs in the signed 32-bit (1 << (bit mod 32)) widened with its sign: only
// bits 0..31 can be named, and bit 31 sets bits 31..63.
void SetBitLong(int64_t& bits, int bit);

// ---------------------------------------------------------- sound players

// Sounds started in the current frame; the frame clock sets it to 0.
inline int e_soundsPlayedThisFrame = 0;
// At most this many sounds start in one frame (forced ones aside).
constexpr int kSoundsPerFrame = 20;

// A declared sound plays its loaded sound, which the server never has; a
// null sound plays nothing and costs nothing.
TChannelRef play(const TResSfx* sound, int force, float volume);
TChannelRef play(const TSound* sound, int force, float volume);
TChannelRef sfx(const TResSfx* sound, int offset, float x, float y, float volume);
TChannelRef sfx(const TSound* sound, int offset, float x, float y, float volume);
inline TChannelRef play(const std::shared_ptr<TResSfx>& sound, int force, float volume) {
    return play(sound.get(), force, volume);
}
inline TChannelRef sfx(const std::shared_ptr<TResSfx>& sound, int offset, float x, float y, float volume) {
    return sfx(sound.get(), offset, x, y, volume);
}
void sfxupdate(TChannel& channel, int offset, float x, float y, float volume);

// A sound a server asked this client to play at a map position.
struct TPosSound {
    String file;  // below sfx/
    int x = 0, y = 0;
    TChannelRef channel;
    float vol = 0;
    int loop = 0;
    float rate = 1.0f;
    int state = 1;

    static inline TList<TPosSound> list;

    // Null for an empty name and for a name that leaves the game folder.
    static std::shared_ptr<TPosSound> Create(StringView file, int x, int y, float vol, int loop);
    void remove();
    static void update();
    // Leaving a game: every playing sound stops and the list empties.
    static void cleanup();
};

// The looping beam sound of one player's lightning gun.
struct TLightningSound {
    std::shared_ptr<Tpl> player;
    TChannelRef channel;
    float cooldown = 0;  // frames left

    // One record per player object until the match is cleared.
    static inline TList<TLightningSound> list;

    static std::shared_ptr<TLightningSound> Create(const std::shared_ptr<Tpl>& player);
    void UpdateSelf();
    static void Update();
};

}  // namespace zk
