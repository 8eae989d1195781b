// The client's declared pictures and sounds. Each is declared once at
// start-up with its file and frame layout and held in a named global; the
// data is (re)loaded through the mod folders whenever the client mod list
// changes. The server reads no picture or sound: it only resolves the paths,
// and every picture holds a blank placeholder. The declarations, loaders and
// lists are defined by client/gui (declared_media.cpp).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/media.h"
#include "core/text.h"

namespace zk {

struct TResGfx;
struct TResSfx;
using TResGfxRef = std::shared_ptr<TResGfx>;
using TResSfxRef = std::shared_ptr<TResSfx>;

// Alternative extensions handed to the media path look-up.
inline std::vector<String> GfxExts;
inline std::vector<String> SfxExts;

struct TResGfx : TImage {
    // Handle modes.
    static constexpr int TOPLEFT = 0, MIDHANDLE = 1, MIDHANDLEINT = 2;
    // Mask modes.
    static constexpr int NOMASK = 0, MASKBLACK = 1, MASKMAGENTA = 2, MASKALPHA = 3;
    // `flags` of a declaration loaded as one raw pixmap.
    static constexpr int PIXMAPFLAG = -1000;

    String path;
    String sourcePath;
    int frameWOrig = 0, frameHOrig = 0;
    int frameW = 0, frameH = 0;
    int frameFirst = 0;
    int frameCount = 0;
    int midHandled = 0;
    int maskMode = 0;
    int hd = 0;
    int isLoaded = 0;
    int isEssential = 1;

    // Every declared picture, the newest first.
    static inline TList<TResGfx> list;

    static TResGfxRef Init(StringView path, int flags, int maskMode, int midHandled);
    static TResGfxRef InitAnim(StringView path, int frameW, int frameH, int frameFirst, int frameCount, int flags,
                               int maskMode, int midHandled, int hd);
    static TResGfxRef InitPixmap(StringView path);

    // The file to load: an enabled mod's, the path itself or the path with an
    // alternative extension; empty when none exists.
    String resolve() const;
    int LoadNeeded() const;
    void LoadData();
    // Cuts a read picture into this declaration's frames; LoadData's second
    // half, once the file was read into `pixmap` from `resolved`.
    void LoadFromPixmap(const TPixmapRef& pixmap, const String& resolved);
    void CreateFallback();
    void ClearData();
    void InitTImageValues(int width, int height, int frames, int mask_r, int mask_g, int mask_b);
    void SetImage(const TImage* image);

    static int LoadNeededAll();
    static void LoadAll();
    static void ClearAll();
};

struct TResSfx {
    String path;
    String sourcePath;
    TSoundRef r;
    int isLoaded = 0;
    int loop = 0;

    // Every declared sound, the newest first.
    static inline TList<TResSfx> list;

    static TResSfxRef Init(StringView path, int loop);
    String resolve() const;
    int LoadNeeded() const;
    void LoadData();
    void ClearData();

    static int LoadNeededAll();
    static void LoadAll();
    static void ClearAll();
};

// Start-up: the declaration table (72 pictures, 204 sounds) and the two
// arrays of plain image slots. The lists are emptied first.
void media_declare();
// Start-up: the alternative extensions of pictures and sounds.
void media_create_exts();
// The media files the next reload reads (for `LoadScreen.PROCESS_MODS`).
int media_count_needed();
// Reloads every declared picture, then every declared sound.
void media_reload();

// Pictures.
inline TResGfxRef gfx_shell, gfx_menu_bg, gfx_menu_title, gfx_gui_c, gfx_gui_server, gfx_gui_netspeed, gfx_gui_icons,
    gfx_gui_load, gfx_gui_shade, gfx_gui_cursor, gfx_gui_pointer_pixmap;
inline std::array<TResGfxRef, 9> gfx_player;
inline TResGfxRef gfx_pl_feet, gfx_equipment, gfx_randomplayer, gfx_playermarker, gfx_hostage;
inline TResGfxRef GFX_RADARBACK, GFX_RADARBACK2, GFX_RADARBACK3, GFX_RADAR_ICON, GFX_RADARLINE;
inline TResGfxRef gfx_w_uspsil, gfx_w_m4a1sil, gfx_w_rpg, gfx_w_rocket, gfx_w_grenade, gfx_w_noflag, gfx_w_remote;
inline TResGfxRef gfx_buildings, gfx_w_turret, gfx_w_turret2, gfx_w_turret3;
inline TResGfxRef gfx_npc_zombie, gfx_npc_headcrab, gfx_npc_snark, gfx_npc_vortigaunt, gfx_npc_soldier;
inline TResGfxRef gfx_hud_nums, gfx_hud_slot, gfx_hud_slothead, gfx_hud_radar, gfx_hud_symbols, gfx_hud_voice,
    gfx_hud_arrow, gfx_hud_buildhelper, gfx_hud_shade, gfx_hud_shade_c;
inline TResGfxRef gfx_spr_wave, gfx_spr_raindrop, gfx_spr_snowflake, gfx_spr_blink, gfx_spr_gunfire,
    gfx_spr_shadowmap, gfx_spr_explosion, gfx_spr_decals, gfx_spr_fragm, gfx_spr_knifeslash, gfx_spr_mag,
    gfx_spr_blood, gfx_spr_scope2;
inline TResGfxRef gfx_lasermine, gfx_blendmap, gfx_block;
// Plain image slots that client code fills later.
inline std::array<TImageRef, 4> gfx_spr_smokepuff;
inline std::array<TImageRef, 9> gfx_player_shadow;

// Sounds: sfx/player/.
inline TResSfxRef sfx_die_abyss, sfx_die_toxic;
inline std::array<TResSfxRef, 3> sfx_die, sfx_hit;
inline TResSfxRef sfx_spray, sfx_spawn, sfx_build, sfx_dominate, sfx_vote, sfx_repair, sfx_flashlight;
inline std::array<TResSfxRef, 4> sfx_pl_dirt, sfx_pl_metal, sfx_pl_snow, sfx_pl_step, sfx_pl_tile, sfx_pl_wade,
    sfx_pl_wood;
inline TResSfxRef sfx_zm_die, sfx_zm_radio, sfx_zm_hit, sfx_zm_spray;
inline std::array<TResSfxRef, 4> sfx_zm_attack;
// sfx/env/.
inline TResSfxRef sfx_mystery;
// sfx/materials/.
inline std::array<TResSfxRef, 3> sfx_mat_flesh, sfx_mat_glass, sfx_mat_metal, sfx_mat_stone, sfx_mat_wood;
inline TResSfxRef sfx_mat_bustglass, sfx_mat_burstwood;
// sfx/radio/: slots 0..34 are declared, 35..39 stay empty.
constexpr int kRadioSounds = 35;
inline std::array<TResSfxRef, 40> sfx_r;
// sfx/weapons/.
inline TResSfxRef sfx_w_ak47, sfx_w_aug, sfx_w_awp, sfx_w_deagle, sfx_w_elite, sfx_w_fiveseven, sfx_w_g3sg1,
    sfx_w_glock18, sfx_w_m3, sfx_w_m4a1, sfx_w_m249, sfx_w_mac10, sfx_w_mp5, sfx_w_p90, sfx_w_p228, sfx_w_scout,
    sfx_w_sg550, sfx_w_sg552, sfx_w_tmp, sfx_w_ump45, sfx_w_usp, sfx_w_xm1014, sfx_w_laser, sfx_w_flamethrower,
    sfx_w_galil, sfx_w_famas, sfx_w_rocket, sfx_w_chainsaw, sfx_w_portalgun, sfx_w_m134, sfx_w_fnf2000,
    sfx_w_airstrike, sfx_w_teslacoil, sfx_w_teslacoil_loop, sfx_w_teslacoil_start, sfx_w_teslacoil_end, sfx_w_c4,
    sfx_w_c4_disarm, sfx_w_c4_explode, sfx_w_g_bounce, sfx_w_g_flash, sfx_w_g_smoke, sfx_w_knife_hit,
    sfx_w_knife_hitwall, sfx_w_knife_slash, sfx_w_machete_hit, sfx_w_machete_hitwall, sfx_w_machete_slash,
    sfx_w_clipin, sfx_w_clipout, sfx_w_roundin, sfx_w_empty, sfx_w_nv, sfx_w_shell, sfx_w_usp_silenced,
    sfx_w_m4a1_silenced, sfx_w_silencer_off, sfx_w_silencer_on, sfx_w_zoom, sfx_w_click, sfx_w_glaunch, sfx_w_melee,
    sfx_w_barbedwire, sfx_w_minecharge, sfx_w_mineactivate;
inline std::array<TResSfxRef, 5> sfx_w_ric;
inline std::array<TResSfxRef, 2> sfx_w_ricmetal;
inline std::array<TResSfxRef, 6> sfx_w_explode;
// sfx/.
inline TResSfxRef sfx_hud_denyselect, sfx_hud_on, sfx_hud_off, sfx_hud_moveselect, sfx_hud_select;
// sfx/npc/.
inline TResSfxRef sfx_npc_snark_attack, sfx_npc_snark_die, sfx_npc_headcrab_attack, sfx_npc_headcrab_die,
    sfx_npc_vortigaunt_attack, sfx_npc_vortigaunt_die, sfx_npc_vortigaunt_charge, sfx_npc_vortigaunt_ranged;
// sfx/items/.
inline TResSfxRef sfx_i_ammo, sfx_i_drop, sfx_i_kevlar, sfx_i_pickup;
// sfx/hostage/.
inline std::array<TResSfxRef, 5> sfx_hostage;

}  // namespace zk
