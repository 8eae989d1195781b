/*
 * Keeps registries of pictures and sounds in which declaring a file is separate from loading it.
 * `media_declare` empties both lists and fills the global slots with objects that hold just a path
 * and loading options; `media_reload` later walks the lists, finds the files and loads their data.
 * List and slot share the same object, so a reload updates what the slots show without assigning
 * them again. Each loaded object remembers the file it came from, so a further reload skips it
 * unless its path now leads to a different file. `media_create_exts` must run before paths are
 * resolved, because the search uses its extension lists.
 */
#include "core/declared_media.h"

#include <algorithm>

#include "core/commandline.h"
#include "core/mods.h"
#include "objects/weapons.h"

namespace zk {

// Loading failures ("failed to load: ... - file not found", "- bad format",
// "- not enough frames") belong to the diagnostic channel, which writes
// nothing in this build; they never reach the console.

TResGfxRef TResGfx::Init(StringView path, int flags, int maskMode, int midHandled) {
    // Nothing is read from disk here. The list keeps a reference of its own, so the object stays
    // registered even if the caller drops the returned one.
    auto g = std::make_shared<TResGfx>();
    g->path = String(path);
    g->flags = flags;
    g->maskMode = maskMode;
    g->midHandled = midHandled;
    list.add_first(g);
    return g;
}

// Declares a sheet that loading cuts into `frameCount` cells, starting with cell `frameFirst`.
TResGfxRef TResGfx::InitAnim(StringView path, int frameW, int frameH, int frameFirst, int frameCount, int flags,
                             int maskMode, int midHandled, int hd) {
    auto g = std::make_shared<TResGfx>();
    g->path = String(path);
    // The declared size is stored twice because loading may double frameW and frameH; the Orig
    // pair keeps the value to start from again.
    g->frameWOrig = g->frameW = frameW;
    g->frameHOrig = g->frameH = frameH;
    g->frameFirst = frameFirst;
    g->frameCount = frameCount;
    g->flags = flags;
    g->maskMode = maskMode;
    g->midHandled = midHandled;
    g->hd = hd;
    list.add_first(g);
    return g;
}

TResGfxRef TResGfx::InitPixmap(StringView path) {
    auto g = std::make_shared<TResGfx>();
    g->path = String(path);
    // The flag makes loading keep the pixmap itself. No mask or handle option is set, so both stay
    // at their defaults.
    g->flags = PIXMAPFLAG;
    list.add_first(g);
    return g;
}

// The answer depends on the files present at the time of the call, so the same declaration can
// lead to a different file later. An empty result is taken as not found.
String TResGfx::resolve() const { return FindMediaPath(path, GfxExts, 1); }

// Tells whether `LoadData` would have something to do. A missing file gives 0, as there is nothing
// to load; a loaded picture gives 1 only when its path now resolves to another file.
int TResGfx::LoadNeeded() const {
    const String file = resolve();
    if (file.empty()) return 0;
    if (isLoaded == 0) return 1;
    return file != sourcePath ? 1 : 0;
}

void TResGfx::LoadData() {
    const String file = resolve();
    if (file.empty()) return;                           // file not found
    if (isLoaded != 0 && file == sourcePath) return;    // the data is current
    // Reading comes before any change to the object, so a file that can't be read leaves the
    // earlier picture in use.
    TPixmapRef pixmap = LoadPixmap(file);
    if (!pixmap) return;                                // bad format (always so on the server)
    LoadFromPixmap(pixmap, file);
}

void TResGfx::LoadFromPixmap(const TPixmapRef& pixmap, const String& resolved) {
    if (hd != 0) {
        // Goes back to the declared cell size before the sheet is measured again. Otherwise a
        // second load would start from 64 where 32 was declared and might double it once more.
        frameW = frameWOrig;
        frameH = frameHOrig;
    }
    if (flags == PIXMAPFLAG) {
        pixmaps.assign(1, pixmap);
        width = pixmap->width;
        height = pixmap->height;
        isLoaded = 1;
    }
    // The mask colour is built as (m, 0, m): magenta, 255 0 255, for both the magenta and the
    // alpha mode, and black for the others.
    const int m = (maskMode == MASKMAGENTA || maskMode == MASKALPHA) ? 255 : 0;
    // Without a frame width and with no more than one frame, the whole picture becomes frame 0.
    if (frameCount <= 1 && frameW <= 0) {
        InitTImageValues(pixmap->width, pixmap->height, 1, m, 0, m);
        SetPixmap(0, pixmap);
    } else {
        // A sheet may hold every frame at double size.
        if (hd != 0 && frameW > 0 && frameH > 0 &&
            (pixmap->width / (2 * frameW)) * (pixmap->height / (2 * frameH)) >= frameFirst + frameCount) {
            // Example with cells of 8x8 and four frames: a 64x16 sheet holds 4 x 1 cells of 16x16,
            // which is enough, so the size doubles. A 32x8 sheet holds none and stays at 8x8. A
            // normal-size sheet with room for four times the needed cells would also pass the
            // test, so hd sheets shouldn't carry that much spare space.
            frameW *= 2;
            frameH *= 2;
        }
        // Whole cells per row and per column; a partial cell at the edge isn't counted. A size of
        // 0 gives 0 and not a division by zero.
        const int across = frameW > 0 ? pixmap->width / frameW : 0;
        const int down = frameH > 0 ? pixmap->height / frameH : 0;
        // Leaves before the image values are reset, so the frames of an earlier load survive. The
        // test for `across` also protects the remainder and the division in the loop below.
        if (frameFirst + frameCount > across * down || across == 0) return;  // not enough frames
        InitTImageValues(frameW, frameH, frameCount, m, 0, m);
        // Cells are counted row by row: with four across, cell 6 is column 2 of row 1. Frames are
        // stored from 0, whatever `frameFirst` is.
        for (int c = frameFirst; c < frameFirst + frameCount; ++c) {
            TPixmapRef cell = pixmap->Window((c % across) * frameW, (c / across) * frameH, frameW, frameH);
            // Each cell is copied, so a frame has pixels of its own. A cell that couldn't be cut
            // out is stored as null and keeps its place in the numbering.
            SetPixmap(c - frameFirst, cell ? cell->Copy() : nullptr);
        }
    }
    // Placed after the image values are set, because the middle depends on the size of a frame and
    // not on that of the sheet.
    if (midHandled == MIDHANDLE) MidHandleImage(*this);
    else if (midHandled == MIDHANDLEINT) MidHandleImageInt(*this);
    // A single picture is declared with a frame count of 0, so the count is raised to 1 to have
    // its one frame treated.
    if (maskMode == MASKALPHA) AlphaMask(*this, std::max(frameCount, 1));
    isLoaded = 1;
    // `LoadNeeded` and `LoadData` compare against this path. It is written only once the frames
    // are complete, so a failed load is tried again by the next reload.
    sourcePath = resolved;
    ++LoadScreen::intro_count_images;
}

// Gives a picture that couldn't be loaded a size of 2x2 and the declared number of frames, all
// without pixels, so frame numbers stay in range. isLoaded stays 0: the picture still counts as
// needed when its file turns up, and a loaded picture is never replaced.
void TResGfx::CreateFallback() {
    if (isLoaded != 0) return;
    const int n = std::max(frameCount, 1);
    InitTImageValues(2, 2, n, 0, 0, 0);
    for (int i = 0; i < n; ++i) SetPixmap(i, nullptr);
}

// Clears the declared layout along with the data: frame size, frame count, mask and handle are
// gone, while the path and the flags stay. A cleared sheet must be declared again before it can
// load as a sheet; otherwise it would be read as one single picture.
void TResGfx::ClearData() {
    sourcePath.clear();
    frameW = frameH = frameFirst = frameCount = midHandled = maskMode = hd = isLoaded = 0;
    width = height = 0;
    mask_r = mask_g = mask_b = 0;
    handle_x = handle_y = 0;
    pixmaps.clear();
    frames.clear();
    seqs.clear();
    frameDuration.clear();
}

void TResGfx::InitTImageValues(int w, int h, int count, int r, int g, int b) {
    width = w;
    height = h;
    mask_r = r;
    mask_g = g;
    mask_b = b;
    // A negative count is treated as 0. The four arrays get the same length, so one frame number
    // fits them all, and assigning drops whatever an earlier load left in them.
    const auto n = static_cast<size_t>(std::max(count, 0));
    pixmaps.assign(n, nullptr);
    frames.assign(n, nullptr);
    seqs.assign(n, 0);
    frameDuration.assign(n, 0);
}

// Takes over size, mask, handle and frames of another image, leaving this object's own path as it
// is. A null image changes none of these but still marks the object as loaded, so `CreateFallback`
// then leaves it alone.
void TResGfx::SetImage(const TImage* image) {
    if (image) {
        width = image->width;
        height = image->height;
        flags = image->flags;
        mask_r = image->mask_r;
        mask_g = image->mask_g;
        mask_b = image->mask_b;
        handle_x = image->handle_x;
        handle_y = image->handle_y;
        pixmaps = image->pixmaps;
        frames = image->frames;
        seqs = image->seqs;
    }
    isLoaded = 1;
}

// Searches the path of each registered picture, so the count reflects the files found at this
// moment.
int TResGfx::LoadNeededAll() {
    int n = 0;
    for (const auto& g : list) n += g->LoadNeeded();
    return n;
}

void TResGfx::LoadAll() {
    for (const auto& g : list) {
        // The fallback follows each load directly. It acts only when nothing has ever been loaded,
        // so a picture whose new file fails keeps its old frames.
        g->LoadData();
        g->CreateFallback();
    }
}

void TResGfx::ClearAll() {
    // The objects stay registered; only their contents go.
    for (const auto& g : list) g->ClearData();
}

// As with pictures, this only registers the path. The loop option is kept for the later load.
TResSfxRef TResSfx::Init(StringView path, int loop) {
    auto s = std::make_shared<TResSfx>();
    s->path = String(path);
    s->loop = loop;
    list.add_first(s);
    return s;
}

String TResSfx::resolve() const { return FindMediaPath(path, SfxExts, 1); }

int TResSfx::LoadNeeded() const {
    // `LoadData` skips sounds under the same setting, so the count of needed files must leave them
    // out as well.
    if (set_nosfx != 0) return 0;
    const String file = resolve();
    if (file.empty()) return 0;
    if (isLoaded == 0) return 1;
    return file != sourcePath ? 1 : 0;
}

void TResSfx::LoadData() {
    if (set_nosfx != 0) return;
    const String file = resolve();
    if (file.empty()) return;                         // file not found
    if (isLoaded != 0 && file == sourcePath) return;  // the data is current
    r = LoadSound(file, loop);
    if (!r) return;                                   // bad format (always so on the server)
    isLoaded = 1;
    sourcePath = file;
}

// Unlike the pictures, a cleared sound keeps all of its declaration, path and loop, so it can be
// loaded again without a new one.
void TResSfx::ClearData() {
    sourcePath.clear();
    r = nullptr;
    isLoaded = 0;
}

int TResSfx::LoadNeededAll() {
    int n = 0;
    for (const auto& s : list) n += s->LoadNeeded();
    return n;
}

void TResSfx::LoadAll() {
    for (const auto& s : list) s->LoadData();
}

void TResSfx::ClearAll() {
    for (const auto& s : list) s->ClearData();
}

// Both `resolve` methods search with these lists, so they must be filled before files are counted
// or loaded.
void media_create_exts() {
    GfxExts = {u"png", u"bmp", u"jpg"};
    SfxExts = {u"ogg", u"wav"};
}

// Uses the same tests as the loading itself, so it gives the number of files the next reload would
// try to read, apart from what the weapon step of the reload changes.
int media_count_needed() { return TResGfx::LoadNeededAll() + TResSfx::LoadNeededAll(); }

void media_reload() {
    // Runs before the lists are walked, so that what it marks for loading is taken up by the same
    // pass. The check at the end needs both lists finished.
    weapons_forceReload();
    TResGfx::LoadAll();
    TResSfx::LoadAll();
    weapons_verify();
}

namespace {

// Short names that keep the table below readable, one declaration to a line.
constexpr int NONE = TResGfx::NOMASK, BLACK = TResGfx::MASKBLACK, MAGENTA = TResGfx::MASKMAGENTA,
              ALPHA = TResGfx::MASKALPHA;
constexpr int TOPLEFT = TResGfx::TOPLEFT, CENTRE = TResGfx::MIDHANDLE;

TResGfxRef pic(const char16_t* path, int mask, int handle) { return TResGfx::Init(path, 0, mask, handle); }
// Sheets declared this way start at cell 0. With `hd` left at 0 a sheet is always cut at the
// declared size.
TResGfxRef sheet(const char16_t* path, int w, int h, int n, int mask, int handle, int hd = 0) {
    return TResGfx::InitAnim(path, w, h, 0, n, 0, mask, handle, hd);
}

// The numbers after a sheet's path are cell width, cell height and frame count, and must agree
// with the file: a sheet with fewer whole cells isn't loaded, and its slot then gets the fallback.
// A 32x32 sheet of 40 frames needs, for example, 8 x 5 cells.
void declare_pictures() {
    gfx_shell = sheet(u"gfx/shells.bmp", 8, 8, 4, MAGENTA, CENTRE, 1);
    gfx_menu_bg = pic(u"gfx/splash.bmp", NONE, TOPLEFT);
    gfx_menu_title = pic(u"gfx/gametitle.png", NONE, TOPLEFT);
    gfx_gui_c = sheet(u"gfx/gui_c.bmp", 16, 16, 4, ALPHA, TOPLEFT);
    gfx_gui_server = sheet(u"gfx/gui_server.bmp", 10, 10, 9, ALPHA, TOPLEFT);
    gfx_gui_netspeed = pic(u"gfx/netspeed.bmp", MAGENTA, TOPLEFT);
    gfx_gui_icons = sheet(u"gfx/gui_icons.bmp", 16, 16, 24, ALPHA, TOPLEFT);
    gfx_gui_load = pic(u"gfx/gui_load.bmp", ALPHA, CENTRE);
    gfx_gui_shade = pic(u"gfx/gui_shade.bmp", ALPHA, TOPLEFT);
    gfx_gui_cursor = pic(u"gfx/cursor.bmp", MAGENTA, TOPLEFT);
    // Declared without mask and handle, as the pixmap itself is wanted here.
    gfx_gui_pointer_pixmap = TResGfx::InitPixmap(u"gfx/pointer.bmp");
    for (int i = 0; i < 9; ++i) {
        // Indexes 0 to 3 are t1 to t4, 4 to 7 are ct1 to ct4 and 8 is vip: index 5 gives ct2.bmp.
        // Code that picks a player picture depends on this order.
        const String file = i < 4   ? u"gfx/player/t" + str(i + 1) + u".bmp"
                            : i < 8 ? u"gfx/player/ct" + str(i - 3) + u".bmp"
                                    : String(u"gfx/player/vip.bmp");
        gfx_player[static_cast<size_t>(i)] = TResGfx::InitAnim(file, 32, 32, 0, 6, 0, MAGENTA, CENTRE, 1);
    }
    gfx_pl_feet = sheet(u"gfx/player/legs.bmp", 32, 32, 8, MAGENTA, CENTRE, 1);
    gfx_equipment = sheet(u"gfx/equipment.bmp", 32, 32, 3, MAGENTA, CENTRE, 1);
    gfx_randomplayer = pic(u"gfx/player/randomplayer.bmp", MAGENTA, CENTRE);
    gfx_playermarker = pic(u"gfx/player/marker.bmp", MAGENTA, CENTRE);
    gfx_hostage = sheet(u"gfx/player/hostages.bmp", 32, 32, 8, MAGENTA, CENTRE, 1);
    GFX_RADARBACK = pic(u"gfx/hud_radar_simple.png", MAGENTA, TOPLEFT);
    GFX_RADARBACK2 = pic(u"gfx/hud_radar_advanced.png", MAGENTA, TOPLEFT);
    GFX_RADARBACK3 = pic(u"gfx/hud_radar_ring.png", MAGENTA, TOPLEFT);
    GFX_RADAR_ICON = sheet(u"gfx/hud_radar_icons.png", 32, 32, 24, MAGENTA, CENTRE, 1);
    GFX_RADARLINE = pic(u"gfx/hud_radar_line.png", MAGENTA, TOPLEFT);
    gfx_w_uspsil = pic(u"gfx/weapons/usp_silenced.bmp", MAGENTA, CENTRE);
    gfx_w_m4a1sil = pic(u"gfx/weapons/m4a1_silenced.bmp", MAGENTA, CENTRE);
    gfx_w_rpg = pic(u"gfx/weapons/rpg.bmp", MAGENTA, CENTRE);
    gfx_w_rocket = pic(u"gfx/weapons/rocket.bmp", MAGENTA, CENTRE);
    gfx_w_grenade = pic(u"gfx/weapons/grenade.bmp", MAGENTA, CENTRE);
    gfx_w_noflag = sheet(u"gfx/weapons/noflag.bmp", 2, 33, 4, MAGENTA, CENTRE);
    gfx_w_remote = pic(u"gfx/weapons/remote.bmp", MAGENTA, CENTRE);
    gfx_buildings = sheet(u"gfx/buildings.png", 32, 32, 10, MAGENTA, CENTRE);
    gfx_w_turret = pic(u"gfx/weapons/turret.bmp", MAGENTA, CENTRE);
    gfx_w_turret2 = pic(u"gfx/weapons/turret2.bmp", MAGENTA, CENTRE);
    gfx_w_turret3 = pic(u"gfx/weapons/turret3.bmp", MAGENTA, CENTRE);
    gfx_npc_zombie = sheet(u"gfx/npc/zombie.bmp", 32, 32, 6, MAGENTA, CENTRE, 1);
    gfx_npc_headcrab = pic(u"gfx/npc/headcrab.bmp", MAGENTA, CENTRE);
    gfx_npc_snark = pic(u"gfx/npc/snark.bmp", MAGENTA, CENTRE);
    gfx_npc_vortigaunt = pic(u"gfx/npc/vortigaunt.bmp", MAGENTA, CENTRE);
    gfx_npc_soldier = pic(u"gfx/npc/soldier.bmp", MAGENTA, CENTRE);
    gfx_hud_nums = sheet(u"gfx/hud_nums.bmp", 24, 33, 12, BLACK, TOPLEFT, 1);
    gfx_hud_slot = pic(u"gfx/hud_slot.bmp", NONE, TOPLEFT);
    gfx_hud_slothead = sheet(u"gfx/hud_slotheads.bmp", 10, 10, 9, BLACK, TOPLEFT);
    gfx_hud_radar = pic(u"gfx/hud_radar.bmp", BLACK, TOPLEFT);
    gfx_hud_symbols = sheet(u"gfx/hud_symbols.bmp", 32, 32, 13, BLACK, TOPLEFT, 1);
    gfx_hud_voice = sheet(u"gfx/hud_voice.bmp", 32, 32, 5, BLACK, TOPLEFT, 1);
    gfx_hud_arrow = pic(u"gfx/hud_arrow.bmp", BLACK, CENTRE);
    gfx_hud_buildhelper = pic(u"gfx/hud_buildhelper.png", BLACK, TOPLEFT);
    gfx_hud_shade = pic(u"gfx/hud_shade.bmp", ALPHA, TOPLEFT);
    gfx_hud_shade_c = pic(u"gfx/hud_shade_c.bmp", ALPHA, TOPLEFT);
    gfx_spr_wave = pic(u"gfx/sprites/wave.bmp", ALPHA, CENTRE);
    gfx_spr_raindrop = pic(u"gfx/sprites/raindrop.bmp", ALPHA, CENTRE);
    gfx_spr_snowflake = pic(u"gfx/sprites/snowflake.bmp", ALPHA, CENTRE);
    gfx_spr_blink = pic(u"gfx/sprites/flare1.bmp", ALPHA, CENTRE);
    gfx_spr_gunfire = pic(u"gfx/sprites/flare3.bmp", ALPHA, CENTRE);
    gfx_spr_shadowmap = sheet(u"gfx/shadowmap.bmp", 32, 32, 18, ALPHA, TOPLEFT);
    gfx_spr_explosion = sheet(u"gfx/explosion.png", 64, 64, 25, BLACK, CENTRE);
    gfx_spr_decals = sheet(u"gfx/decals.bmp", 32, 32, 72, ALPHA, CENTRE);
    gfx_spr_fragm = sheet(u"gfx/fragments.bmp", 32, 32, 16, ALPHA, CENTRE);
    gfx_spr_knifeslash = pic(u"gfx/knifeslash.bmp", ALPHA, CENTRE);
    gfx_spr_mag = pic(u"gfx/weapons/mag.bmp", BLACK, CENTRE);
    gfx_spr_blood = pic(u"gfx/blood.bmp", ALPHA, CENTRE);
    gfx_spr_scope2 = pic(u"gfx/scope.png", BLACK, CENTRE);
    gfx_lasermine = sheet(u"gfx/weapons/lasermine_planted.bmp", 32, 32, 3, BLACK, CENTRE);
    gfx_blendmap = sheet(u"gfx/blendmap.bmp", 32, 32, 40, MAGENTA, TOPLEFT);
    gfx_block = pic(u"gfx/block.bmp", MAGENTA, TOPLEFT);
    // No file belongs to these two arrays here. They are emptied so that a repeated declaration
    // leaves no old pictures in them, and their entries are null until they are filled elsewhere.
    gfx_spr_smokepuff.fill(nullptr);
    gfx_player_shadow.fill(nullptr);
}

// Sounds of one folder: single files and numbered sets (stem1.ext, stem2.ext...).
struct SoundFolder {
    // Must end with a slash, since the file name is appended directly. Only the pointer is kept,
    // which is enough for the string literals used below.
    const char16_t* folder;
    void operator()(TResSfxRef& slot, const char16_t* file, int loop = 0) const {
        slot = TResSfx::Init(String(folder) + file, loop);
    }
    template <size_t N>
    void operator()(std::array<TResSfxRef, N>& set, const char16_t* stem, const char16_t* ext) const {
        // The length of the slot array decides how many files are asked for, so enlarging an array
        // needs further numbered files. The numbers start at 1: index 2 of the set "die" is
        // sfx/player/die3.wav.
        for (size_t i = 0; i < N; ++i)
            set[i] = TResSfx::Init(String(folder) + stem + str(static_cast<int32_t>(i + 1)) + ext, 0);
    }
};

void declare_sounds() {
    const SoundFolder pl{u"sfx/player/"};
    pl(sfx_die_abyss, u"die_abyss.ogg");
    pl(sfx_die_toxic, u"die_toxic.ogg");
    // An array slot with a stem and an extension selects the numbered form; a single slot takes
    // the complete file name.
    pl(sfx_die, u"die", u".wav");
    pl(sfx_hit, u"hit", u".wav");
    pl(sfx_spray, u"sprayer.wav");
    pl(sfx_spawn, u"spawn.wav");
    pl(sfx_build, u"build.wav");
    pl(sfx_dominate, u"dominate.wav");
    pl(sfx_vote, u"vote.wav");
    pl(sfx_repair, u"repair.wav");
    pl(sfx_flashlight, u"flashlight.wav");
    pl(sfx_pl_dirt, u"pl_dirt", u".wav");
    pl(sfx_pl_metal, u"pl_metal", u".wav");
    pl(sfx_pl_snow, u"pl_snow", u".wav");
    pl(sfx_pl_step, u"pl_step", u".wav");
    pl(sfx_pl_tile, u"pl_tile", u".wav");
    pl(sfx_pl_wade, u"pl_wade", u".wav");
    pl(sfx_pl_wood, u"pl_wood", u".wav");
    pl(sfx_zm_die, u"zm_die.wav");
    pl(sfx_zm_radio, u"zm_radio.wav");
    pl(sfx_zm_hit, u"zm_hit.wav");
    pl(sfx_zm_spray, u"zm_spray.wav");
    pl(sfx_zm_attack, u"zm_attack", u".wav");

    SoundFolder{u"sfx/env/"}(sfx_mystery, u"mystery.wav");

    const SoundFolder mat{u"sfx/materials/"};
    mat(sfx_mat_flesh, u"flesh", u".wav");
    mat(sfx_mat_glass, u"glass", u".wav");
    mat(sfx_mat_metal, u"metal", u".wav");
    mat(sfx_mat_stone, u"stone", u".wav");
    mat(sfx_mat_wood, u"wood", u".wav");
    mat(sfx_mat_bustglass, u"bustglass.wav");
    mat(sfx_mat_burstwood, u"burstwood.wav");

    // The position in this table is the index in `sfx_r`: 0 is affirm and 7 is ctwin. Inserting a
    // name in the middle would shift the sounds after it, and the number of names must match
    // `kRadioSounds`, because a missing one would be a null pointer.
    static constexpr const char16_t* kRadio[kRadioSounds] = {
        u"affirm",    u"backup",    u"blow",       u"bombdef",     u"bombpl",   u"clear",       u"coverme",
        u"ctwin",     u"enemydown", u"enemys",     u"fallback",    u"fireassis", u"fireinhole", u"followme",
        u"getinpos",  u"go",        u"hosdown",    u"inpos",       u"letsgo",   u"locknload",   u"matedown",
        u"moveout",   u"negative",  u"position",   u"regroup",     u"reportin", u"reportingin", u"rescued",
        u"roger",     u"rounddraw", u"sticktog",   u"stormfront",  u"takepoint", u"terwin",     u"vip"};
    // Clears the whole array first, so entries beyond the names above hold no sound from an
    // earlier declaration.
    sfx_r.fill(nullptr);
    for (int i = 0; i < kRadioSounds; ++i)
        sfx_r[static_cast<size_t>(i)] = TResSfx::Init(String(u"sfx/radio/") + kRadio[i] + u".ogg", 0);

    const SoundFolder w{u"sfx/weapons/"};
    w(sfx_w_ak47, u"ak47.wav");
    w(sfx_w_aug, u"aug.wav");
    w(sfx_w_awp, u"awp.wav");
    w(sfx_w_deagle, u"deagle.wav");
    w(sfx_w_elite, u"elite.wav");
    w(sfx_w_fiveseven, u"fiveseven.wav");
    w(sfx_w_g3sg1, u"g3sg1.wav");
    w(sfx_w_glock18, u"glock18.wav");
    w(sfx_w_m3, u"m3.wav");
    w(sfx_w_m4a1, u"m4a1.wav");
    w(sfx_w_m249, u"m249.wav");
    w(sfx_w_mac10, u"mac10.wav");
    w(sfx_w_mp5, u"mp5.wav");
    w(sfx_w_p90, u"p90.wav");
    w(sfx_w_p228, u"p228.wav");
    w(sfx_w_scout, u"scout.wav");
    w(sfx_w_sg550, u"sg550.wav");
    w(sfx_w_sg552, u"sg552.wav");
    w(sfx_w_tmp, u"tmp.wav");
    w(sfx_w_ump45, u"ump45.wav");
    w(sfx_w_usp, u"usp.wav");
    w(sfx_w_xm1014, u"xm1014.wav");
    w(sfx_w_laser, u"laser.ogg");
    w(sfx_w_flamethrower, u"flamethrower.ogg");
    w(sfx_w_galil, u"galil.wav");
    w(sfx_w_famas, u"famas.wav");
    w(sfx_w_rocket, u"rocket.ogg");
    w(sfx_w_chainsaw, u"chainsaw.wav");
    w(sfx_w_portalgun, u"portalgun.ogg");
    w(sfx_w_m134, u"m134.wav");
    w(sfx_w_fnf2000, u"fnf2000.wav");
    w(sfx_w_airstrike, u"airstrike.ogg");
    w(sfx_w_teslacoil, u"teslacoil.wav");
    // The one sound declared here as looping; it goes on until it is stopped, while the start and
    // end sounds play once.
    w(sfx_w_teslacoil_loop, u"teslacoil_loop.wav", 1);
    w(sfx_w_teslacoil_start, u"teslacoil_start.wav");
    w(sfx_w_teslacoil_end, u"teslacoil_end.wav");
    w(sfx_w_c4, u"c4.wav");
    w(sfx_w_c4_disarm, u"c4_disarm.wav");
    w(sfx_w_c4_explode, u"c4_explode.wav");
    w(sfx_w_g_bounce, u"g_bounce.wav");
    w(sfx_w_g_flash, u"g_flash.wav");
    w(sfx_w_g_smoke, u"g_smoke.wav");
    w(sfx_w_knife_hit, u"knife_hit.wav");
    w(sfx_w_knife_hitwall, u"knife_hitwall.wav");
    w(sfx_w_knife_slash, u"knife_slash.wav");
    w(sfx_w_machete_hit, u"machete_hit.wav");
    w(sfx_w_machete_hitwall, u"machete_hitwall.wav");
    w(sfx_w_machete_slash, u"machete_slash.wav");
    w(sfx_w_clipin, u"w_clipin.wav");
    w(sfx_w_clipout, u"w_clipout.wav");
    w(sfx_w_roundin, u"w_roundin.wav");
    w(sfx_w_empty, u"w_empty.wav");
    w(sfx_w_nv, u"nvg.ogg");
    w(sfx_w_shell, u"shell.wav");
    w(sfx_w_usp_silenced, u"usp_silenced.wav");
    w(sfx_w_m4a1_silenced, u"m4a1_silenced.wav");
    w(sfx_w_silencer_off, u"silencer_off.wav");
    w(sfx_w_silencer_on, u"silencer_on.wav");
    w(sfx_w_zoom, u"zoom.wav");
    w(sfx_w_click, u"click.wav");
    w(sfx_w_glaunch, u"glaunch.ogg");
    w(sfx_w_melee, u"melee.wav");
    w(sfx_w_barbedwire, u"barbedwire.wav");
    w(sfx_w_minecharge, u"mine_charge.wav");
    w(sfx_w_mineactivate, u"mine_activate.wav");
    w(sfx_w_ric, u"ric", u".ogg");
    w(sfx_w_ricmetal, u"ricmetal", u".wav");
    w(sfx_w_explode, u"explode", u".wav");

    // These files lie directly in the sound folder, so the prefix names no subfolder.
    const SoundFolder hud{u"sfx/"};
    hud(sfx_hud_denyselect, u"wpn_denyselect.wav");
    hud(sfx_hud_on, u"wpn_hudon.wav");
    hud(sfx_hud_off, u"wpn_hudoff.wav");
    hud(sfx_hud_moveselect, u"wpn_moveselect.wav");
    hud(sfx_hud_select, u"wpn_select.wav");

    const SoundFolder npc{u"sfx/npc/"};
    npc(sfx_npc_snark_attack, u"snark_attack.wav");
    npc(sfx_npc_snark_die, u"snark_die.wav");
    npc(sfx_npc_headcrab_attack, u"headcrab_attack.wav");
    npc(sfx_npc_headcrab_die, u"headcrab_die.wav");
    npc(sfx_npc_vortigaunt_attack, u"vortigaunt_attack.wav");
    npc(sfx_npc_vortigaunt_die, u"vortigaunt_die.wav");
    npc(sfx_npc_vortigaunt_charge, u"vortigaunt_charge.wav");
    npc(sfx_npc_vortigaunt_ranged, u"vortigaunt_ranged.wav");

    const SoundFolder items{u"sfx/items/"};
    items(sfx_i_ammo, u"ammo.wav");
    items(sfx_i_drop, u"drop.wav");
    items(sfx_i_kevlar, u"kevlar.wav");
    items(sfx_i_pickup, u"pickup.wav");

    SoundFolder{u"sfx/hostage/"}(sfx_hostage, u"hos", u".wav");
}

}  // namespace

void media_declare() {
    // Emptying the lists first keeps a second call from registering the files twice. It also drops
    // whatever other code registered before, so such declarations must come after this call or
    // `LoadAll` won't reach them.
    TResGfx::list.clear();
    TResSfx::list.clear();
    declare_pictures();
    declare_sounds();
}

}  // namespace zk
