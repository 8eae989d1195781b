// The neutral bodies of the media layer, the lighting and the radar: each
// returns at once, allocates nothing and gives nothing, 0, 0.0, the empty
// text, an empty array or null. A back end that draws and plays replaces
// this file.
#include "client/gui/lighting.h"
#include "client/gui/radar.h"
#include "core/media.h"

namespace zk {

// Shells.
void TPixmap::ClearPixels(int) {}
// Gives 0 even for a pixel just written, as WritePixel keeps nothing. Width and height are plain
// fields and may still be set, so a loop over them runs its full length.
int TPixmap::ReadPixel(int, int) { return 0; }
void TPixmap::WritePixel(int, int, int) {}
// The result is null and not the source itself, so a caller must keep its own reference and test
// the copy before use.
TPixmapRef TPixmap::Copy() { return nullptr; }
TPixmapRef TPixmap::Paste(const TPixmapRef&, int, int) { return nullptr; }
TPixmapRef TPixmap::Window(int, int, int, int) { return nullptr; }
// The image's `pixmaps` and `frames` stay as they were; the call neither stores the pixmap nor
// makes room for the frame.
void TImage::SetPixmap(int, const TPixmapRef&) {}
// A channel counts as finished from the start, so a loop that waits for a sound to end leaves at
// once.
int TChannel::Playing() { return 0; }
void TChannel::setdepth(float) {}
void TChannel::setpan(float) {}
void TChannel::setpaused(int) {}
void TChannel::setrate(float) {}
void TChannel::setvolume(float) {}
void TChannel::stop() {}
// Volume or pan can be set on the result only after a null test, because there is no channel
// object to call.
TChannelRef TSound::Cue() const { return nullptr; }
String SDLRendererInfo::GetName() { return String(); }
std::shared_ptr<TSDLDisplay> TSDLWindow::GetDisplay() { return nullptr; }
void TSDLWindow::SetDisplayMode(const SDLDisplayMode&) {}
int TSDLWindow::SetFullScreen(int64_t) { return 0; }
void TSDLWindow::SetSize(int, int) {}
void TSDLWindow::SetPosition(int, int) {}
void TSDLRenderer::SetLogicalSize(int, int) {}
// Without an info object GetName above is not reached from here; the pointer must be tested first.
std::shared_ptr<SDLRendererInfo> TSDLRenderer::GetInfo() { return nullptr; }
std::shared_ptr<TDraw2dGraphics> TDraw2dGraphics::Current() { return nullptr; }
void TDraw2dGraphics::Validate() {}
void TD3D9SDLDraw2DDriver::ResetDevice() {}
std::shared_ptr<TSDLWindow> TSDLRenderDraw2DDriver::GetWindow() { return nullptr; }
// In Direct3D 0 is the success code, so callers that check these results carry on as if the device
// had done the work.
int IDirect3DDevice9::EndScene() { return 0; }
int IDirect3DDevice9::BeginScene() { return 0; }
int IDirect3DDevice9::SetTexture(int, IDirect3DTexture9*) { return 0; }
int IDirect3DDevice9::Reset(const D3DPRESENT_PARAMETERS&) { return 0; }
// Reports success too but leaves the last argument untouched, so nothing may be read through it as
// if it had been filled.
int IDirect3DDevice9::GetBackBuffer(int, int, int, uint8_t*) { return 0; }
// Gives no device, so the pointer needs a test before any of the device calls above.
std::shared_ptr<IDirect3DDevice9> TD3D9SDLGraphics::GetDirect3DDevice() { return nullptr; }
void TD3D9RenderImageFrame::ReleaseNow() {}
// This and the next two tests all say no, so code that picks a path by driver must have a branch
// for none of them.
int GraphicsDriver::GetOpenGL() { return 0; }
int GraphicsDriver::GetSDLRender() { return 0; }
int GraphicsDriver::GetD3D9() { return 0; }
// The polled and the plain position are both 0, so a movement worked out as their difference is 0
// as well.
float Application::GetPolledMouseX() { return 0; }
float Application::GetPolledMouseY() { return 0; }
float Application::GetMouseX() { return 0; }
float Application::GetMouseY() { return 0; }
// Agrees with CreateBuffer, which gives null: code that asks here first doesn't go on to use a
// buffer it can't get.
int SmartImageBuffer::IsSupported() { return 0; }
void SmartImageBuffer::Initialize(const TGraphicsRef&) {}
std::shared_ptr<SmartImageBuffer> SmartImageBuffer::CreateBuffer(int) { return nullptr; }
void SmartImageBuffer::SetBuffer(const TImage*) {}
void SmartImageBuffer::DrawBuffer(int, int) {}
void SmartImageBuffer::BindBuffer() {}
void SmartImageBuffer::Clear(float, float, float, float) {}
void SmartImageBuffer::UnBindBuffer() {}
// Doesn't follow SetState, so waiting for a state other than 0 would not end.
int LoadScreen::GetState() { return 0; }
float LoadScreen::GetProgress() { return 0; }
void LoadScreen::InitIntro() {}
void LoadScreen::Intro() {}
void LoadScreen::Update(int) {}
void LoadScreen::SetProgress(float) {}
void LoadScreen::SetState(int) {}
void LoadScreen::SetTitle(const String&, const String&) {}
void LoadScreen::SkipIntro() {}
void LoadScreen::DrawScreen() {}
void LoadScreen::DrawLoadingScreen(int) {}
void LoadScreen::DrawWindow(const String&, float, float, float, float) {}

// Drawing state and shapes.
void Cls() {}
// Comes back immediately for every argument, so a loop that calls it gets no pacing from here and
// must keep its own time.
void Flip(int) {}
// The image pointer is not looked at, so the null that the loaders below give can be passed on.
void DrawImage(const TImage*, float, float, int) {}
void DrawImageRect(const TImage*, float, float, float, float, int) {}
void DrawImageOval(const TImage*, float, float, float, float, int) {}
void DrawImageLineGlow(const TImage*, float, float, float, float, float) {}
void TileImage(const TImage*, float, float, int) {}
// The list widgets call this from the same methods that test the mouse, so their rows go on taking
// clicks although no text appears.
void DrawText(StringView, float, float) {}
void DrawTextC(StringView, float, float) {}
void DrawTextR(StringView, float, float) {}
void DrawTextS(StringView, float, float) {}
void DrawTextWidthLimit(StringView, float, float, int) {}
void DrawLine(float, float, float, float) {}
void DrawRect(float, float, float, float) {}
void DrawLineRect(float, float, float, float) {}
void DrawOval(float, float, float, float) {}
// The points are not read, so an empty list or an odd number of values makes no difference.
void DrawPoly(const std::vector<float>&) {}
void DrawPolyDraw2D(const std::vector<float>&) {}
void Plot(float, float) {}
// The colour is neither checked nor stored, and GetColor can't give it back.
void SetColor(int, int, int) {}
void SetAlpha(float) {}
void SetBlend(int) {}
void SetClsColor(int, int, int) {}
void SetLineWidth(float) {}
void SetRotation(float) {}
void SetScale(float, float) {}
void SetOrigin(float, float) {}
void SetHandle(float, float) {}
void SetViewport(int, int, int, int) {}
void ResetViewPort() {}
void SetTransform(float, float, float) {}
void SetMaskColor(int, int, int) {}
void SetRenderImage(const TImage*) {}
void SetVirtualResolution(float, float) {}
void EnableScaling() {}
void DisableScaling() {}
void setviewportaltcheck() {}
// The arguments are left as they are, not set to 0. A caller must give them values before the
// call, or it reads uninitialised variables; GetOrigin works the same way.
void GetColor(int&, int&, int&) {}
void GetOrigin(float&, float&) {}
// Stays 0 even after SetAlpha(1). Saving and restoring the value is harmless, since SetAlpha
// ignores what it gets, but a product with it becomes 0.
float GetAlpha() { return 0; }
float GetRotation() { return 0; }
float GetLineWidth() { return 0; }
// Unlike GetColor and GetOrigin this does write its arguments. With a scale of 1 a size divided or
// multiplied by it stays the same, while 0 would break the division.
void GetScale(float& sx, float& sy) {
    sx = 1.0f;
    sy = 1.0f;
}
// Every text measures 0, so centring one in 200 pixels gives (200 - 0) / 2 = 100. Code that
// divides by a text's width must guard against 0.
int TextWidth(StringView) { return 0; }
int TextHeight(StringView) { return 0; }

// Images and pixmaps.
TImageRef LoadImage(StringView, int) { return nullptr; }
TImageRef LoadImageE(StringView, int) { return nullptr; }
TImageRef LoadAnimImage(StringView, int, int, int, int, int) { return nullptr; }
TImageRef LoadAnimImageE(StringView, int, int, int, int, int) { return nullptr; }
// Null even for a valid size, so an image meant as a target for drawing needs a test before its
// fields are used.
TImageRef CreateImage(int, int, int, int) { return nullptr; }
// No lock is counted, so UnlockImage may be called or left out after the null result.
TPixmapRef LockImage(const TImage*, int) { return nullptr; }
// The generators give null and not the source image: a caller that assigns the result over its
// only reference loses the source.
TImageRef GenerateAlphaImage(const TImage*) { return nullptr; }
TImageRef GenerateAlphaAnim(const TImage*) { return nullptr; }
TImageRef GenerateKillImage(const TImage*) { return nullptr; }
TImageRef GenerateTileBackround(int) { return nullptr; }
// The path is not looked up, so null says nothing about whether the file exists and should not be
// reported as a missing file.
TPixmapRef LoadPixmap(StringView) { return nullptr; }
TPixmapRef LoadPixmapE(StringView) { return nullptr; }
TPixmapRef CreatePixmap(int, int, int) { return nullptr; }
TPixmapRef GenerateAlphaPixmap(const TPixmap*) { return nullptr; }
void GrabImage(const TImage*, int, int, int) {}
// Takes a reference, so the caller must have an image. Its handle_x and handle_y keep their
// values.
void MidHandleImage(TImage&) {}
void MidHandleImageInt(TImage&) {}
void AutoMidHandle(int) {}
void SetImageHandle(TImage&, float, float) {}
void UnlockImage(const TImage*, int) {}
void FreeImageDirectX(const TImage*) {}
void LoadPointer() {}
void AlphaMask(TImage&, int) {}
void WritePixel(const TPixmap*, int, int, int) {}
// Ignores the image's own width field and accepts null, so the two can differ for an image whose
// field was set by hand.
int ImageWidth(const TImage*) { return 0; }
int ImageHeight(const TImage*) { return 0; }
int ReadPixel(const TPixmap*, int, int) { return 0; }
int CheckTransparentTile(const TPixmap*, int, int) { return 0; }
// No file is written, and the 0 is the caller's only sign of that.
int SavePixmapPNG(const TPixmap*, StringView) { return 0; }
int SavePixmapJPeg(const TPixmap*, StringView) { return 0; }

// Fonts.
TImageFontRef LoadImageFont(StringView, int) { return nullptr; }
// Saving the current font and setting it again later passes null to SetImageFont, which accepts
// it.
TImageFontRef GetImageFont() { return nullptr; }
void SetImageFont(const TImageFontRef&) {}
void LoadFonts() {}
void LoadHudFont() {}
void UpdateMenuFonts() {}

// Sounds and channels.
TSoundRef LoadSound(StringView, int) { return nullptr; }
TSoundRef LoadSoundE(StringView, int) { return nullptr; }
TChannelRef CueSound(const TSound*) { return nullptr; }
// The null can go straight into the channel functions below, which take a plain pointer and don't
// follow it. Calling a method on it needs a test.
TChannelRef PlaySound(const TSound*) { return nullptr; }
void StopChannel(TChannel*) {}
void PauseChannel(TChannel*) {}
void ResumeChannel(TChannel*) {}
void SetChannelRate(TChannel*, float) {}
void SetAudioDriver(StringView) {}
void EnableOpenALAudio() {}
void AudioConsole() {}
// Says no to every name, also to the "OpenAL" that getaudiosetting in media.cpp stores, and so
// agrees with the empty list from AudioDrivers.
int AudioDriverExists(StringView) { return 0; }
std::vector<String> AudioDrivers() { return {}; }

// Input.
int KeyHit(int) { return 0; }
// Like KeyHit above, no key is ever reported. The keyboard scan in Tgui_keys::getkey therefore
// runs through all its codes and finds nothing.
int KeyDown(int) { return 0; }
int MouseHit(int) { return 0; }
int MouseDown(int) { return 0; }
int MouseX() { return 0; }
int MouseY() { return 0; }
int MouseZ() { return 0; }
// A loop that reads characters until it gets 0 ends with its first call.
int GetChar() { return 0; }
int AppSuspended() { return 0; }
// No request to quit arrives this way, so a main loop needs another condition to end on.
int AppTerminate() { return 0; }
// The position isn't kept: MouseX and MouseY still give 0 afterwards.
void MoveMouse(int, int) {}
void HideMouse() {}
void ShowMouse() {}
void RawMoveMouse(int, int) {}

// Window, graphics driver and resolution.
TGraphicsRef Graphics(int, int, int, int, int) { return nullptr; }
// With Graphics above giving null as well, setupwindow in media.cpp takes its fallback to 850x480,
// and its second try leaves `g` null too.
TGraphicsDriverRef GetGraphicsDriver() { return nullptr; }
TGraphicsDriverRef GLDraw2DDriver() { return nullptr; }
TGraphicsDriverRef D3D7Draw2DDriver() { return nullptr; }
TGraphicsDriverRef D3D9Draw2DDriver() { return nullptr; }
std::shared_ptr<SDLDisplayMode> SDL_GetClosestDisplayMode(int, int, int) { return nullptr; }
void EndGraphics() {}
void GraphicsSuper() {}
// The four references keep their old contents. As CountGraphicsModes gives 0, a loop over the mode
// numbers doesn't get as far as this call.
void GetGraphicsMode(int, int&, int&, int&, int&) {}
void SetGraphics(const TGraphicsRef&) {}
void SetGraphicsDriver(const TGraphicsDriverRef&) {}
void SetParseGraphics() {}
void SetSmartResolution() {}
void SetSmartResolutionBasic() {}
void SetSmartResolutionMode(int) {}
// Writes neither argument, like the two calls after it, so callers must set a default of their own
// beforehand.
void GetMaxResolution(int&, int&) {}
void GetResolutionWidth(int&) {}
void GetResolutionHeight(int&) {}
void UpdateResolutionsElement() {}
void EnableBoarders() {}
void DisableBoarders() {}
void DrawBoarders() {}
void SetBoardersDraw(int) {}
// Width and height are both 0, so a ratio must not be worked out from them by division;
// GetGraphicsRatio gives 0 directly.
int GraphicsWidth() { return 0; }
int GraphicsHeight() { return 0; }
int GraphicsDepth() { return 0; }
int GraphicsWindow() { return 0; }
int GraphicsModeExists(int, int, int, int) { return 0; }
int CountGraphicsModes() { return 0; }
int SetGraphicsDriverById(int) { return 0; }
// This and DriverIdToName don't undo each other: every name becomes 0, and every id becomes "gl".
int DriverNameToId(StringView) { return 0; }
int DriverIdToUIIndex(int) { return 0; }
int GetResolutionID(int, int) { return 0; }
int GetResolutionIDByNumber(int) { return 0; }
int GetResolutionsOptions() { return 0; }
int GetResolutionsOptionsCount() { return 0; }
int GetCurrentResolution() { return 0; }
int GetBorderWidth() { return 0; }
int GetBorderHeight() { return 0; }
int GetFixedBorderWidth() { return 0; }
int GetFixedBorderHeight() { return 0; }
int ResizeSDLRenderWindow(int, int) { return 0; }
float GetGraphicsRatio() { return 0; }
std::vector<String> GetResolutions() { return {}; }
// One of the few results here that isn't empty, so a text built from the driver's name still has
// something to show.
String DriverIdToName(int) { return u"gl"; }
String DriverIdToShortName(int) { return u"GL"; }

// Loading screen and intro.
void SetLoadingScreenTitle(StringView) {}
void SetTempLoadingScreenTitle(StringView) {}
void SetLoadingScreenSecondBar(float) {}
void SetLoadingScreenSecondBarComplete() {}
void EnableLoadingScreen() {}
void DisableLoadingScreen() {}
void DrawLoadingScreen() {}
void LoadingScreenMapSmartUpdate() {}
void LoadIntroSmartUpdate() {}
void SetSkipIntro(int) {}

// Clipboard and platform.
String GetClipboardText() { return String(); }
// Nothing is kept, so reading the clipboard back gives an empty text.
int SetClipboardText(StringView) { return 0; }
// GetOSName in media.cpp turns this 0 into "Unknown".
int getos() { return 0; }
void run(StringView) {}
void m_con(StringView) {}

// Lights, rooms, stripes and the lighting engine.
void TLightSource::ChangeRotation(float) {}
void TLightSource::ChangeAlpha(float) {}
void TLightSource::ChangeState(int) {}
void TLightSource::Remove() {}
int TLightSource::pOver(int, int, int, int, int, int) { return 0; }
void TLightSource::ChangePosition(float, float) {}
void TLightSource::ChangeRadius(float) {}
void TLightSource::ChangeAngle(int, int) {}
void TLightSource::ChangeColor(const LightColor&) {}
// Callers get null and must test it before changing the light's state, radius or position.
TLightSourceRef TLightSource::CreateLight(int, int, float, const LightColor&, int, float) { return nullptr; }
void TLightSource::UpdateLight(int) {}
void TLightSource::DrawLightsList() {}
void TLightSource::DrawLightsColorList() {}
void TLightSource::UpdatLightsList() {}
void TLightSource::DrawLineLight(float, float, float, float, float, float, float, float, float) {}
void TLightSource::DrawLineLight2(float, float, float, float, float, int) {}
int TLightSource::RayTraceCollision(float, float, float, float) { return 0; }

void TLightingRoom::ChangeState(int) {}
void TLightingRoom::Remove() {}
void TLightingRoom::UpdateRooms(int, int) {}
void TLightingRoom::ReInit(const std::array<int, 5>&, const LightColor&, const std::array<int, 7>&) {}
// The fixed array sizes are part of the type, so a call with a different count of numbers doesn't
// compile, even though none of them is read.
std::shared_ptr<TLightingRoom> TLightingRoom::CreateRoom(const std::array<int, 5>&, const LightColor&, int, int) {
    return nullptr;
}
void TLightingRoom::DrawRooms() {}
void TLightingRoom::DrawRoomsLight() {}
void TLightingRoom::DrawRoomsRect() {}

void TLightingStripe::ChangeState(int) {}
void TLightingStripe::Remove() {}
void TLightingStripe::ReInit(const std::array<int, 5>&, const LightColor&, int, float) {}
std::shared_ptr<TLightingStripe> TLightingStripe::CreateStripe(const std::array<int, 5>&, const LightColor&, int,
                                                               float) {
    return nullptr;
}
void TLightingStripe::DrawStripesDay() {}
void TLightingStripe::DrawStripesLight() {}
void TLightingStripe::DrawStripesLightColor() {}

void TSmartLighting::SetTileHeight(int, int) {}
void TSmartLighting::DrawSpriteLightFloor(const TImage*, int, int, int, int, const LightColor&, int, int) {}
void TSmartLighting::ResetFBO() {}
void TSmartLighting::SetGlobalBrightness(int) {}
// Gives null itself and doesn't go through TLightSource::CreateLight, so a back end has to supply
// both.
TLightSourceRef TSmartLighting::CreateLight(int, int, float, const LightColor&, int, float, int, int) {
    return nullptr;
}
std::shared_ptr<TLightingRoom> TSmartLighting::CreateRoom(const std::array<int, 5>&, const LightColor&,
                                                          const std::array<int, 7>&) {
    return nullptr;
}
// Takes six numbers where TLightingStripe::CreateStripe takes five, so one array can't be handed
// to both.
std::shared_ptr<TLightingStripe> TSmartLighting::CreateStripe(const std::array<int, 6>&, const LightColor&, int,
                                                              float) {
    return nullptr;
}
void TSmartLighting::SetTimeInit(int) {}
void TSmartLighting::SetSunAngle(float) {}
void TSmartLighting::SetOpenGL(int) {}
void TSmartLighting::ClearEverything() {}
void TSmartLighting::DrawLayer1() {}
void TSmartLighting::DrawLayer2() {}
void TSmartLighting::DrawLayer3() {}
void TSmartLighting::DrawLayer4() {}
void TSmartLighting::SetQuality(int) {}
void TSmartLighting::SetCamera(int, int) {}
void TSmartLighting::SetTime(float) {}
void TSmartLighting::InitMap(int, int) {}
// Not a real measure here: the points (0, 0) and (3, 4) give 0 and not 5. Nothing but the lighting
// should rest on it.
float TSmartLighting::distance(float, float, float, float) { return 0; }
// Tiles aren't stored, so it doesn't matter whether InitMap ran before or which coordinates are
// given.
void TSmartLighting::SetTile(int, int, int, int) {}
void TSmartLighting::DrawMainBuffer() {}
void TSmartLighting::DrawColorLights() {}
void TSmartLighting::DrawDayToning() {}
void TSmartLighting::DrawWallShadows() {}
void TSmartLighting::GlobalInit(const TGraphicsRef&) {}
void TSmartLighting::Update() {}
void TSmartLighting::UpdateDay() {}
void TSmartLighting::DrawTilesFloor(int) {}
void TSmartLighting::GenerateRoomBuffer() {}
void TSmartLighting::GenerateLightColor() {}
void TSmartLighting::GenerateToning() {}
void TSmartLighting::GenerateMainBuffer() {}
// Always 0, whatever SetNightColor was given.
int TSmartLighting::GetNightColor(int) { return 0; }
void TSmartLighting::UpdateWallLighting() {}
void TSmartLighting::GenerateDayBuffer() {}
void TSmartLighting::BlurDayBuffer() {}
void TSmartLighting::DrawDebug(int, int) {}
void TSmartLighting::SetDayQuality(int) {}
void TSmartLighting::DrawSpriteLight(const TImage*, float, float, float, float, const LightColor&, int, float, int) {}
void TSmartLighting::SetNightColor(int, int, int) {}
void TSmartLighting::SetToningInitColor(int, int, int) {}

// The pseudo-3D layer and the shadow shells.
void tile3D::Transform(float, float, float) {}
void tile3D::SetCameraCenter(float, float, float) {}
void tile3D::CreateCube(float, float, float, float, float) {}
void tile3D::CreateRect(const TImage*, float, float, float, float, float, float, int) {}
void tile3D::CreateTile(const TImage*, float, float, float, float, float, int, int) {}
void tile3D::CreateMapTile(const TImage*, float, float, float, float, float, int, int) {}
void tile3D::CreateIMG(const TImage*, float, float, float, float, float) {}
void tile3D::CreateParticleIMG(const TImage*, float, float, float, float, float) {}
void tile3D::CreateParticleLine(float, float, float, float, float) {}
void tile3D::CreateParticlePlot(float, float, float) {}
// Calls any two tiles equal, so a sort that uses it has no order to go by. The pointers aren't
// followed and may be null.
int tile3D::Comparess(const tile3D*, const tile3D*) { return 0; }
void tile3D::Draw3DPlot(float, float, float) {}
void tile3D::Draw3DLine(float, float, float, float, float) {}
void tile3D::Draw3DSprite(const TImage*, float, float, float, int) {}
void tile3D::Draw3DCube(float, float, float, float, float) {}
void tile3D::Draw3DTile(const TImage*, float, float, float, int, float, float) {}
void tile3D::Draw3DRect(const TImage*, float, float, float, float, float, int, int, int) {}
void tile3D::draw(float, float) {}
// Has no result, so a caller can't learn from it that no shadow was made.
void ObstacleShadow::Create(const TImage*, int, int, int, int, int, int) {}
void ObstacleShadow2::Create(const TImage*, int, int, int, int, int, int) {}
void EntityShadow::Create(int, int, int, int, int) {}
void CreatePlayerShadows() {}
void IsoEngine::DrawVoxelWeapon(const TImage*, int, int, float) {}
void Tileset::DrawTile(int, float, float) {}

// Radar, minimap and death markers.
void TSmartRadar::Init() {}
// The image reference may hold null, as the loaders give it; it is neither read nor kept.
void TSmartRadar::SetMode(int, const TImageRef&) {}
void TSmartRadar::DrawIcon(float, float, int, int, int, int, int) {}
void TSmartRadar::DrawCircleBeep(float, float, float, float) {}
void TSmartRadar::SetCamera(float, float) {}
void TSmartRadar::setsize(int) {}
void TSmartRadar::SetMinimapScale(int) {}
void TSmartRadar::Clear() {}
void TSmartRadar::Update() {}
void TSmartRadar::Draw(int, int) {}
void TSmartRadar::RemoveBombSpots() {}
// The spot isn't recorded, so BombSpotTileExists gives 0 even for the tile just passed. The rescue
// and escape points behave the same way.
void TSmartRadar::CreateBombSpot(int, int) {}
int TSmartRadar::MiniMapExist() { return 0; }
void TSmartRadar::RemoveResquePoints() {}
void TSmartRadar::CreateResquePoint(int, int) {}
void TSmartRadar::RemoveEscapePoints() {}
void TSmartRadar::CreateEscapePoint(int, int) {}
int TSmartRadar::BombSpotTileExists(int, int) { return 0; }
int TSmartRadar::RPTileExists(int, int) { return 0; }
int TSmartRadar::EPTileExists(int, int) { return 0; }
void TSmartMinimap::Clear() {}
void TSmartMinimap::update() {}
void TSmartMinimap::draw(int) {}
void DeathIcon::Create(int, int, int) {}
void DeathIcon::update() {}
// Create keeps no markers, so there is nothing to release and the call may come at any time, also
// twice.
void DeathIcon::freeall() {}

}  // namespace zk
