// The settings table: every setting is declared here once. The globals
// (settings.h), the console words, the option registry rows and the answers of
// the script function "game" are all generated from these rows.
//
// Row kinds (macro parameters of ZK_SETTINGS):
//   S1(word, type, global, initial, reader, answer, registry)
//       a plain setting and its first console word
//   S2(word, type, global, initial, reader, hosting, answer, registry)
//       a two-slot setting: slot 0 requested, slot 1 in force (starts empty)
//   S3(word, type, global, initial, fixed, reader, hosting, answer, registry)
//       a two-slot setting with a third element fixed at start-up
//   W(word, global, reader, hosting, answer, registry)
//       a further word on a global declared by an earlier row, or on
//       `setting_none` for a word that reads its value and stores nothing
//   H(category, title)
//       a header of the option registry
//
// reader   rd::range(lo, hi)    one word, first 9 characters, clamped
//          rd::onoff()          one word: 1/true/on, anything else 0
//          rd::toggle()         one word like onoff; empty toggles
//          rd::low8()           one word as a number, low 8 bits kept
//          rd::decimal(lo, hi)  one word as a decimal number, clamped
//          rd::word(n)          one word, at most n characters (-1: any)
//          rd::text(n)          text up to ";" or a quote, at most n (-1: any)
//          rd::word_trim()      one word, blanks trimmed
//          rd::debug()          toggle or number, then 0..2
//          rd::supply()         item list (see cmd_supplyitems)
//          rd::custom(handler)  the word's own handler does everything
//          .guard(given)        a command-line value wins: the word only
//                               consumes its argument while given() is true
//          .then(fn)            fn(changed) after storing
// hosting  host::none, host::copy, host::copy_announce(id), host::changed,
//          host::changed_announce(id), host::next_map
// answer   GV: "game" answers the value; NOGV: no answer; GV0: answers "0"
// registry reg::none, reg::opt(cat, values, help), reg::opt_def(cat, def, values, help)
//          (opt takes the initial value, written as the word's argument, as default)
//
// Rows holding a registry entry stand in registry order: the client list
// first, then the server list; the rest follows by topic.
#pragma once

#include "core/constants.h"

// Nothing is generated here: the macro hands each row to the five macros its user passes in, so a
// column added to a row kind must be matched in every such set. In settings.h the mp_c4timer row
// becomes `inline Setting2<int> set_sv_c4timer{35, int{}}`, that is {35, 0}, and mp_hud becomes
// {127, 0, 127}; slot 1 stays zero until settings_copy_all runs. W and H rows expand to nothing
// there, so a W row declares no global of its own. Each line but the last needs its trailing
// backslash, and notes inside must use the block form, since a line comment would swallow all the
// rows after it.
#define ZK_SETTINGS(S1, S2, S3, W, H)                                                                                 \
    /* ---- client options of the registry ---- */                                                                    \
    H(0, u":Debugging")                                                                                                \
    S1(u"debug", int, set_debug, 0, rd::debug(), GV,                                                                   \
       reg::opt(0, u"c:0 - Off,1 - Debug Info & FPS,2 - Profiler", u"Show FPS and debug/profile information?"))        \
    S1(u"debugai", int, set_debugai, 0, rd::toggle(), GV, reg::opt(0, u"b", u"Show bot AI debug information?"))       \
    S1(u"debuglua", int, set_debuglua, 1, rd::toggle(), GV, reg::opt(0, u"b", u"Show Lua debug information?"))        \
    S1(u"debuglag", int, set_debuglag, 0, rd::toggle(), GV,                                                            \
       reg::opt(0, u"b", u"Show lag/ping player position cache (as server only)?"))                                    \
    S1(u"debuglog", int, set_debuglog, 1, rd::toggle(), GV, reg::opt(0, u"b", u"Save console output in logfiles?"))   \
    H(1, u":Logging")                                                                                                  \
    S1(u"logsplit", int, set_logsplit, 1, rd::toggle(), GV,                                                            \
       reg::opt(1, u"b", u"Split logfiles (new logfile each day)?"))                                                   \
    S1(u"logstamp", int, set_logstamp, 1, rd::toggle(), GV,                                                            \
       reg::opt(1, u"b", u"Add a timestamp to each logfile line?"))                                                    \
    S1(u"logbatch", int, set_logbatch, 50, rd::range(1, 300), GV,                                                      \
       reg::opt(1, u"i:1-300", u"How many lines will be batched for writing?"))                                        \
    S1(u"logmaxflushrate", int, set_logmaxflushrate, 1000, rd::range(0, 10000), GV,                                    \
       reg::opt(1, u"i:0-10000", u"Max rate in milliseconds for writing logs to drive"))                               \
    H(10, u":Menu")                                                                                                    \
    S1(u"menu_gfx", int, set_menugfx, 2, rd::range(0, 2), GV,                                                          \
       reg::opt(10, u"c:0 - No Effects,1 - Basic Effects,2 - Additional Effects", u"Amount of graphical menu effects")) \
    S1(u"menu_sfx", int, set_menusfx, 1, rd::toggle(), GV, reg::opt(10, u"b", u"Play sounds in the menu?"))           \
    S1(u"menu_red", int, set_menur, 255, rd::range(0, 255), GV, reg::opt(10, u"i:0-255", u"Menu color red (0-255)"))  \
    S1(u"menu_green", int, set_menug, 255, rd::range(0, 255), GV,                                                      \
       reg::opt(10, u"i:0-255", u"Menu color green (0-255)"))                                                          \
    S1(u"menu_blue", int, set_menub, 255, rd::range(0, 255), GV, reg::opt(10, u"i:0-255", u"Menu color blue (0-255)")) \
    S1(u"menu_voxelweapons", int, set_menuvoxelweapons, 1, rd::toggle(), GV,                                           \
       reg::opt(10, u"b", u"Show spinning 3D voxel weapons in buy menu?"))                                             \
    H(11, u":Server List")                                                                                             \
    S1(u"menu_svreqdelay", int, set_menuserverdelay, 30, rd::range(30, 3000), GV,                                      \
       reg::opt(11, u"i:30-3000", u"Delay in MS between 2 serverlist info requests (30-3000)"))                        \
    S1(u"menu_lanscanport", int, set_menulanscanport, 36963, rd::range(1, 65535), GV,                                  \
       reg::opt(11, u"i:1-65535", u"Scan this UDP port to find LAN servers"))                                          \
    H(20, u":HUD Text Display Times")                                                                                  \
    S1(u"hud_deathnotice_time", int, set_hud_deathnotice_time, 8, rd::range(0, 60), GV,                                \
       reg::opt(20, u"i:0-60", u"Display time of death notices in sec."))                                              \
    S1(u"hud_saytext_time", int, set_hud_saytext_time, 10, rd::range(0, 60), GV,                                       \
       reg::opt(20, u"i:0-60", u"Display time of chat msgs in sec."))                                                  \
    S1(u"hud_drawhistory_time", int, set_hud_drawhistory_time, 8, rd::range(0, 60), GV,                                \
       reg::opt(20, u"i:0-60", u"Display time of connect/leave msgs in sec."))                                         \
    S1(u"hud_centertext_time", int, set_hud_centertext_time, 5, rd::range(0, 60), GV,                                  \
       reg::opt(20, u"i:0-60", u"Display time of center msgs in sec."))                                                \
    H(21, u":HUD Notifications")                                                                                       \
    S1(u"hud_fireinthehole", int, set_hud_fireinthehole, 1, rd::onoff(), GV,                                           \
       reg::opt(21, u"b", u"Show 'fire in the hole' radio messages?"))                                                 \
    S1(u"hud_fullrankinfo", int, set_hud_fullrankinfo, 0, rd::onoff(), GV,                                             \
       reg::opt(21, u"b", u"Show full rank info of other players?"))                                                   \
    H(22, u":HUD Number Colors")                                                                                       \
    S1(u"hud_red", int, set_hudr, 150, rd::range(0, 255), GV, reg::opt(22, u"i:0-255", u"HUD numbers red (0-255)"))   \
    S1(u"hud_green", int, set_hudg, 150, rd::range(0, 255), GV,                                                        \
       reg::opt(22, u"i:0-255", u"HUD numbers green (0-255)"))                                                         \
    S1(u"hud_blue", int, set_hudb, 0, rd::range(0, 255), GV, reg::opt(22, u"i:0-255", u"HUD numbers blue (0-255)"))   \
    S1(u"hud_lowred", int, set_hudlowr, 255, rd::range(0, 255), GV,                                                    \
       reg::opt(22, u"i:0-255", u"HUD numbers red when critical (0-255)"))                                             \
    S1(u"hud_lowgreen", int, set_hudlowg, 0, rd::range(0, 255), GV,                                                    \
       reg::opt(22, u"i:0-255", u"HUD numbers green when critical (0-255)"))                                           \
    S1(u"hud_lowblue", int, set_hudlowb, 0, rd::range(0, 255), GV,                                                     \
       reg::opt(22, u"i:0-255", u"HUD numbers blue when critical (0-255)"))                                            \
    H(23, u":HUD Radar Colors")                                                                                        \
    S1(u"radar_red", int, set_radarr, 0, rd::range(0, 255), GV, reg::opt(23, u"i:0-255", u"Radar red (0-255)"))       \
    S1(u"radar_green", int, set_radarg, 220, rd::range(0, 255), GV, reg::opt(23, u"i:0-255", u" Radar green (0-255)")) \
    S1(u"radar_blue", int, set_radarb, 0, rd::range(0, 255), GV, reg::opt(23, u"i:0-255", u"Radar blue (0-255)"))     \
    S1(u"zone_red", int, set_zoner, 0, rd::range(0, 255), GV, reg::opt(23, u"i:0-255", u"Zone icon red (0-255)"))     \
    S1(u"zone_green", int, set_zoneg, 255, rd::range(0, 255), GV,                                                      \
       reg::opt(23, u"i:0-255", u"Zone icon green (0-255)"))                                                           \
    S1(u"zone_blue", int, set_zoneb, 0, rd::range(0, 255), GV, reg::opt(23, u"i:0-255", u"Zone icon blue (0-255)"))   \
    H(30, u":Screenshots")                                                                                             \
    S1(u"screen_format", int, set_scr_format, 0, rd::range(0, 1), GV,                                                  \
       reg::opt(30, u"c:0 - JPG,1 - PNG", u"Screenshot file format (jpg or png)"))                                     \
    S1(u"screen_quality", int, set_scr_quality, 100, rd::range(0, 100), GV,                                            \
       reg::opt(30, u"i:0-100", u"Screenshot quality (jpg) / compression (png) (0-100)"))                              \
    S1(u"screen_folder", String, set_scr_folder, u"screens", rd::word(100), GV,                                        \
       reg::opt(30, u"s", u"Folder where screenshots will be saved"))                                                  \
    H(40, u":Dynamic Crosshair")                                                                                       \
    W(u"ch_red", setting_none, rd::range(0, 255), host::none, GV0,                                                     \
      reg::opt_def(40, u"0", u"i:0-255", u"Dyn. Crosshair color red (0-255)"))                                         \
    W(u"ch_green", setting_none, rd::range(0, 255), host::none, GV0,                                                   \
      reg::opt_def(40, u"255", u"i:0-255", u"Dyn. Crosshair color green (0-255)"))                                     \
    W(u"ch_blue", setting_none, rd::range(0, 255), host::none, GV0,                                                    \
      reg::opt_def(40, u"0", u"i:0-255", u"Dyn. Crosshair color blue (0-255)"))                                        \
    W(u"ch_size", setting_none, rd::range(5, 100), host::none, GV0,                                                    \
      reg::opt_def(40, u"10", u"i:1-100", u"Dyn. Crosshair size (5-100)"))                                             \
    W(u"ch_thickness", setting_none, rd::range(1, 10), host::none, GV0,                                                \
      reg::opt_def(40, u"2", u"i:1-10", u"Dyn. Crosshair line thickness (1-10)"))                                      \
    W(u"ch_bordersize", setting_none, rd::range(1, 10), host::none, GV0,                                               \
      reg::opt_def(40, u"1", u"i:1-10", u"Dyn. Crosshair border size (1-10)"))                                         \
    H(50, u":Scoreboard")                                                                                              \
    S1(u"sb_avatars", int, set_sb_avatars, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player avatar?"))        \
    S1(u"sb_shortcuts", int, set_sb_shortcuts, 0, rd::toggle(), GV,                                                    \
       reg::opt(50, u"b", u"Use abbreviations for columns?"))                                                          \
    S1(u"sb_id", int, set_sb_id, 0, rd::toggle(), GV, reg::opt(50, u"b", u"Display player id?"))                      \
    S1(u"sb_score", int, set_sb_score, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player score?"))             \
    S1(u"sb_assists", int, set_sb_assists, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player assists?"))       \
    S1(u"sb_death", int, set_sb_death, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player deaths?"))            \
    S1(u"sb_kpd", int, set_sb_kpd, 0, rd::toggle(), GV,                                                                \
       reg::opt(50, u"b", u"Display player kills per deaths ratio?"))                                                  \
    S1(u"sb_ping", int, set_sb_ping, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player ping?"))                \
    S1(u"sb_mvp", int, set_sb_mvp, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display player mvp?"))                   \
    S1(u"sb_mutevoice", int, set_sb_mutevoice, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display voicechat mute icon?")) \
    S1(u"sb_flags", int, set_sb_flags, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Display country flags?"))            \
    S1(u"sb_os", int, set_sb_os, 0, rd::toggle(), GV, reg::opt(50, u"b", u"Display player Operating System?"))        \
    S1(u"sb_hidehud", int, set_sb_hidehud, 1, rd::toggle(), GV, reg::opt(50, u"b", u"Hide hud?"))                     \
    S1(u"sb_autosize", int, set_sb_autosize, 1, rd::toggle(), GV,                                                      \
       reg::opt(50, u"b", u"Automatic Scoreboard Size? (when using set_autohudscale)"))                                \
    S1(u"sb_maxresolution", int, set_sb_maxresolution, 0, rd::range(0, 0), GV,                                         \
       reg::opt(50, u"0", u"Max resolution of the scoreboard?"))                                                       \
    H(70, u":Kill Camera")                                                                                             \
    S1(u"killcam", int, set_killcam, 1, rd::toggle(), GV, reg::opt(70, u"b", u"Show kill cam when getting killed?"))  \
    S1(u"killcam_spectator", int, set_killcam_spectator, 1, rd::toggle(), GV,                                          \
       reg::opt(70, u"b", u"Show kill cam when specated player gets killed?"))                                         \
    S1(u"killcam_fx", int, set_killcam_fx, 1, rd::toggle(), GV, reg::opt(70, u"b", u"Show kill cam HUD info?"))       \
    S1(u"killcam_victimtime", int, set_killcam_victimtime, 1250, rd::range(0, 1000), GV,                               \
       reg::opt(70, u"i:0-2000", u"How long does kill cam focus victim/kill spot (0-2000 ms)"))                        \
    S1(u"killcam_scrolltime", int, set_killcam_scrolltime, 300, rd::range(0, 1000), GV,                                \
       reg::opt(70, u"i:0-1000", u"How long does kill cam scroll to killer (0-1000 ms)?"))                             \
    H(80, u":Map Rendering")                                                                                           \
    S1(u"renderdecoration", int, set_renderdecoration, 1, rd::toggle(), GV,                                            \
       reg::opt(80, u"b", u"Render map sprites which are marked as decoration?"))                                      \
    S1(u"renderdecals", int, set_renderdecals, 1, rd::toggle(), GV, reg::opt(80, u"b", u"Render map decals?"))        \
    H(90, u":Misc")                                                                                                    \
    S1(u"steam_login_timeout", int, set_steam_login_timeout, 0, rd::range(0, 3), GV,                                   \
       reg::opt(90, u"c:0 - 1 Second,1 - 5 Seconds,2 - 10 Seconds,3 - 15 Seconds",                                     \
                u"How long should game try to log into steam?"))                                                       \
                                                                                                                       \
    /* ---- server settings of the registry ---- */                                                                   \
    H(100, u":General")                                                                                                \
    S1(u"mp_postspawn", int, set_sv_postspawn, 30, rd::range(0, 5940), GV,                                             \
       reg::opt(100, u"i:0-5940", u"Time in secs that you allowed to spawn after roundstart"))                         \
    S2(u"mp_c4timer", int, set_sv_c4timer, 35, rd::range(0, 255), host::changed_announce(6), GV,                       \
       reg::opt(100, u"i:0-255", u"C4 (bomb) explosion countdown in seconds"))                                         \
    S1(u"mp_mapgoalscore", uint8_t, set_sv_mapgoalscore, 1, rd::onoff(), GV,                                           \
       reg::opt(100, u"b", u"Get additional score for mapgoals?"))                                                     \
    S1(u"mp_autogamemode", int, set_sv_autogamemode, 0, rd::onoff(), GV,                                               \
       reg::opt(100, u"b", u"Switch game mode depending on map prefix?"))                                              \
    S2(u"mp_flashlight", int, set_sv_flashlight, 1, rd::low8(), host::changed_announce(14), GV,                        \
       reg::opt(100, u"b", u"Allow clients to use flashlights?"))                                                      \
    S2(u"mp_smokeblock", int, set_sv_smokeblock, 1, rd::low8(), host::changed_announce(15), GV,                        \
       reg::opt(100, u"b", u"Do smoke grenades block view?"))                                                          \
    S1(u"mp_tempbantime", int, set_sv_tempbantime, 60, rd::range(1, 1440), GV,                                         \
       reg::opt(100, u"i:1-1440", u"Duration of temporary bans (minutes)"))                                            \
    S2(u"sv_daylighttime", int, set_sv_daylighttime, -1, rd::range(-1, 360), host::changed_announce(20), GV,           \
       reg::opt(100, u"i:-1-360", u"Time influencing the day light color/angle (-1=use map value)"))                   \
    S2(u"sv_spraytransfer", uint8_t, set_sv_spraytransfer, 1, rd::onoff(), host::copy, GV,                             \
       reg::opt(100, u"b", u"Transfer spraylogos?"))                                                                   \
    H(101, u":Battle, Damage & Armor")                                                                                 \
    S1(u"mp_damagefactor", float, set_sv_damagefactor, 1.0f, rd::decimal(0, 1000), GV,                                 \
       reg::opt(101, u"f:0-1000", u"Factor for weapon damage"))                                                        \
    S1(u"mp_curtailedexplosions", int, set_sv_curtailedexplosions, 1, rd::onoff(), GV,                                 \
       reg::opt(101, u"b", u"Do walls curtail explosions (more realistic)?"))                                          \
    S2(u"mp_infammo", uint8_t, set_sv_infammo, 0, rd::onoff(), host::changed_announce(9), GV,                          \
       reg::opt(101, u"b", u"Infinite ammo for firearms?"))                                                            \
    S1(u"mp_kevlar", float, set_sv_kevlar, 0.3f, rd::decimal(0, 1), GV,                                                \
       reg::opt(101, u"f:0-1", u"How much does kevlar protect? (0.0-1.0)"))                                            \
    S1(u"mp_shotweakening", int, set_sv_shotweakening, 30, rd::range(0, 100), GV,                                      \
       reg::opt(101, u"i:0-100", u"How much % shot damage is weakened per hit?"))                                      \
    H(102, u":Buying & Dropping")                                                                                      \
    S3(u"mp_buymenu", String, set_sv_buymenu, u"", u"", rd::word(800), host::changed_announce(12), GV,                 \
       reg::opt(102, u"s", u"Buy Menu Items. Format: id,id,...|id,id,...|..."))                                        \
    S1(u"mp_unbuyable", String, set_sv_unbuyable, u"Tactical Shield", rd::word(1000), GV,                              \
       reg::opt(102, u"s", u"Names of weapons which can not be bought"))                                               \
    S1(u"mp_grenaderebuy", int, set_sv_grenaderebuy, 0, rd::onoff(), GV,                                               \
       reg::opt(102, u"b", u"Allow to rebuy grenades?"))                                                               \
    S1(u"mp_deathdrop", uint8_t, set_sv_deathdrop, 0, rd::range(0, 4), GV,                                             \
       reg::opt(102,                                                                                                   \
                u"c:0 - Everything,1 - Prim+Sec+Defuse+NV,2 - Prim+Sec+Defuse,3 - Prim+Sec,4 - Nothing",               \
                u"Which items will be dropped on death?"))                                                             \
    S1(u"mp_dropgrenades", uint8_t, set_sv_dropgrenades, 1, rd::onoff(), GV,                                           \
       reg::opt(102, u"b", u"Can players drop grenades?"))                                                             \
    H(103, u":HUD & Interface")                                                                                        \
    S3(u"mp_hud", uint8_t, set_sv_hud, 127, 127, rd::low8(), host::changed_announce(13), GV,                           \
       reg::opt(103, u"i:0-127", u"Visible HUD elements (bit flags)"))                                                 \
    S2(u"mp_hudscale", int, set_sv_hudscale, 0, rd::low8(), host::changed_announce(22), GV,                            \
       reg::opt(103, u"i:0-3", u"HUD scale/offset mode"))                                                              \
    S2(u"mp_hovertext", int, set_sv_hovertext, 31, rd::low8(), host::changed_announce(16), GV,                         \
       reg::opt(103, u"i:0-31", u"Visible hover texts (bit flags)"))                                                   \
    S1(u"mp_killinfo", uint8_t, set_sv_kilinfo, 1, rd::onoff(), GV,                                                    \
       reg::opt(103, u"b", u"Show hp/armor of player who killed"))                                                     \
    S1(u"mp_mvp", int, set_sv_mvp, 1, rd::toggle(), GV, reg::opt(103, u"b", u"Show most valuable player"))            \
    S1(u"mp_assist", int, set_sv_assist, 1, rd::toggle(), GV, reg::opt(103, u"b", u"Show kill assists"))              \
    S2(u"mp_radar", uint8_t, set_sv_radar, 1, rd::onoff(), host::changed_announce(10), GV,                             \
       reg::opt(103, u"b", u"Display radar?"))                                                                         \
    H(110, u":Lua Scripts")                                                                                            \
    S1(u"mp_luaserver", String, set_sv_luaserver, u"server.lua", rd::text(300), GV,                                    \
       reg::opt(110, u"s", u"Server Lua script file"))                                                                 \
    S1(u"mp_luamap", uint8_t, set_sv_luamap, 0, rd::onoff(), GV,                                                       \
       reg::opt(110, u"b", u"Run Lua scripts of maps and scripts in entities?"))                                       \
    H(111, u":Network & Lag Compensation")                                                                             \
    S1(u"transfer_speed", int, set_transfer_speed, 25, rd::range(1, 500), GV,                                          \
       reg::opt(111, u"i:1-500", u"Map-/file-transfer speed in kilobytes per second (1-500)"))                         \
    S1(u"mp_lagcompensation", int, set_sv_lagcompensation, 2, rd::range(0, 10), GV,                                    \
       reg::opt(111, u"i:0-10", u"Lag compensation limit in tenths of a sec (0-10)"))                                  \
    S1(u"mp_lagcompensationdivisor", int, set_sv_lagcompensationdivisor, 16, rd::range(1, 100), GV,                    \
       reg::opt(111, u"i:1-100", u"Lag compensation divisor (1-100, should be 16)"))                                   \
    S1(u"mp_natholepunching", int, set_sv_natholepunching, 1, rd::onoff(), GV,                                         \
       reg::opt(111, u"b", u"Allow K.O.R.B. NAT hole punching?"))                                                      \
    S1(u"mp_pinglimit", int, set_sv_pinglimit, 500, rd::range(0, 10000), GV,                                           \
       reg::opt(111, u"i:0-10000", u"Kick players with higher ping than this (0 to disable)"))                         \
    H(112, u":DDoS- & Flood Protection")                                                                               \
    S1(u"mp_connectionlimit", int, set_sv_connectionlimit, 64, rd::range(32, 4096).then(settings_after_conlimit), GV,  \
       reg::opt(112, u"i:8-4096", u"Max. accepted server-side UDP connections"))                                       \
    S1(u"mp_floodprot", int, set_sv_floodprot, 1, rd::onoff(), GV, reg::opt(112, u"b", u"Net flood-attack protection")) \
    S1(u"mp_floodprotignoretime", int, set_sv_floodprotignoretime, 600, rd::range(10, 86400), GV,                      \
       reg::opt(112, u"i:10-86400", u"Net flood-attack protection IP ignore time"))                                    \
    S1(u"mp_maxclientsip", int, set_sv_maxclientsip, 5, rd::range(1, 32), GV,                                          \
       reg::opt(112, u"i:1-32", u"How many clients with same IP are allowed?"))                                        \
    H(112, u":Login & Remote Control (RCon)")                                                                          \
    S1(u"mp_maxrconfails", int, set_sv_maxrconfails, 5, rd::range(0, 100).then(settings_after_maxrconfails),           \
       GV, reg::opt(112, u"i:0-100", u"Allowed rcon login attempts per IP (0 for infinite attempts)"))                 \
    S1(u"mp_reservations", String, set_sv_reservations, u"", rd::text(3000), GV,                                       \
       reg::opt(112, u"s", u"Slot reservation (list of K.O.R.B. IDs, comma-separated)"))                               \
    S1(u"mp_localrconoutput", int, set_sv_localrconoutput, 1, rd::onoff(), GV,                                         \
       reg::opt(112, u"b", u"Display output of remotely executed commands locally?"))                                  \
    S1(u"sv_checkkorblogin", int, set_sv_checkkorblogin, 1, rd::onoff(), GV,                                           \
       reg::opt(112, u"b", u"Always check K.O.R.B. login (recommended)?"))                                             \
    S1(u"sv_rconusers", String, set_sv_rconusers, u"", rd::word_trim(), GV,                                            \
       reg::opt(112, u"s", u"RCon users (list of K.O.R.B./Steam IDs, comma-separated)"))                               \
    H(114, u":Voting")                                                                                                 \
    S1(u"mp_mapvoteratio", float, set_sv_mapvoteratio, 0.6f, rd::decimal(0, 1), GV,                                   \
       reg::opt(114, u"f:0-1", u"Percent of votes needed to change a map (0 to disable)"))                             \
    S1(u"mp_kickpercent", float, set_sv_kickpercent, 0.66f, rd::decimal(0, 1), GV,                                     \
       reg::opt(114, u"f:0-1", u"Percent of votes needed to kick a player (0 to disable)"))                            \
    H(115, u":Anti-Cheat")                                                                                             \
    S1(u"mp_trace", int, set_sv_trace, 0, rd::range(0, 6), GV,                                                         \
       reg::opt(115,                                                                                                   \
                u"c:0 - No Tracing,1 - Very Loose Tracing,2 - Loose Tracing,3 - Medium Tracing,4 - Accurate "          \
                u"Tracing,5 - Very Accurate Tracing,6 - Most Accurate Tracing",                                        \
                u"Trace client movements as server + correct position?"))                                              \
    S1(u"mp_antispeeder", int, set_sv_antispeeder, 0, rd::range(0, 6), GV,                                             \
       reg::opt(115, u"i:0-6", u"Protection against speedhackers?"))                                                   \
    S1(u"mp_anticlock", int, set_sv_anticlock, 1, rd::range(0, 3), GV,                                                 \
       reg::opt_def(115, u"2", u"c:0 - Off,1 - Weak,2 - Normal,3 - Strong", u"Protection against time hacks?"))        \
    H(116, u":Anti-Idle")                                                                                              \
    S1(u"mp_idletime", int, set_sv_idletimer, 60, rd::range(10, 3600), GV,                                             \
       reg::opt(116, u"i:10-3600", u"Idletime before action (needs mp_idlekick 1)"))                                   \
    S1(u"mp_idleaction", int, set_sv_idleaction, 0, rd::range(0, 4), GV,                                               \
       reg::opt(116, u"c:0 - Kick,1 - Make Spectator,2 - Slap,3 - Kill,4 - Show Message",                              \
                u"Action when a player idles too long (needs mp_idlekick 1)"))                                         \
    H(102, u":Game Mode: Deathmatch")                                                                                  \
    S1(u"mp_dmspawnmoney", int, set_sv_dmspawnmoney, 2000, rd::range(0, 16000), GV,                                    \
       reg::opt(102, u"i:0-16000", u"How much money get players on each spawn"))                                       \
    S2(u"mp_respawndelay", int, set_sv_respawndelay, 0, rd::range(0, 255), host::changed_announce(8), GV,              \
       reg::opt(102, u"i:0-255", u"Respawn delay in seconds (0 for no delay)"))                                        \
    S1(u"mp_weaponfadeout", int, set_sv_weaponfadeout, 15, rd::range(0, 60), GV,                                       \
       reg::opt(102, u"i:0-60", u"Time in secs before a weapon fades out (0-60)"))                                     \
    S1(u"mp_randomspawn", int, set_sv_randomspawn, 0, rd::onoff(), GV,                                                 \
       reg::opt(102, u"b", u"Spawn on random positions (in DM mode only!)"))                                           \
    H(121, u":Game Mode: Construction")                                                                                \
    S1(u"mp_killbuildingmoney", uint8_t, set_sv_killbuildingmoney, 1, rd::onoff(), GV,                                 \
       reg::opt(121, u"b", u"Get money for killing buildings?"))                                                       \
    S1(u"mp_killbuildings", uint8_t, set_sv_killbuildings, 1, rd::range(0, 3), GV,                                     \
       reg::opt(121, u"c:0 - Kill all,1 - Don't kill Walls,2 - Kill Disp+Turr+Supply,3 - Kill nothing",                \
                u"Kill buildings when builder leaves/changes team?"))                                                  \
    S1(u"mp_dispenser_money", int, set_sv_dispensermoney, 500, rd::range(0, 16000), GV,                                \
       reg::opt(121, u"i:0-16000", u"Amount of money a dispenser dispenses per second"))                               \
    S1(u"mp_dispenser_health", int, set_sv_dispenserhealth, 10, rd::range(0, 100), GV,                                 \
       reg::opt(121, u"i:0-100", u"Amount of health a dispenser dispenses per second"))                                \
    S1(u"mp_turretdamage", int, set_sv_turretdamage, 5, rd::range(0, 1000), GV,                                        \
       reg::opt(121, u"i:0-1000", u"Damage inflicted by each turret hit"))                                             \
    S1(u"mp_unbuildable", String, set_sv_unbuildable, u"", rd::word(1000), GV,                                         \
       reg::opt(121, u"s", u"Names of buildings which can not be build"))                                              \
    S1(u"mp_killteambuildings", int, set_sv_killteambuildings, 2, rd::range(0, 2), GV,                                 \
       reg::opt(121, u"c:0 - unkillable,1 - killable,2 - killable + penalty",                                          \
                u"Can buildings of the own team be destroyed?"))                                                       \
    S1(u"mp_teleportreload", int, set_sv_teleportreload, 5, rd::range(0, 300), GV,                                     \
       reg::opt(121, u"i:0-300", u"Time in sec. a teleporter needs to reload"))                                        \
    S3(u"mp_supply_items", String, set_sv_supply, kDefaultSupplyItems, kDefaultSupplyItems, rd::supply(),              \
       host::changed_announce(11), GV, reg::opt_def(121, u"default", u"s", u"Comma separated list of supply items"))   \
    H(122, u":Game Mode: Zombies!")                                                                                    \
    S1(u"mp_zombiedmg", float, set_sv_zombiedmg, 0.5f, rd::decimal(0, 1), GV,                                          \
       reg::opt(122, u"f:0-1", u"Damage percentage of weapons on zombies (1.0=100%)"))                                 \
    S1(u"mp_zombierecover", int, set_sv_zombierecover, 3, rd::range(0, 100), GV,                                       \
       reg::opt(122, u"i:0-100", u"Zombie health recover per second (0-100)"))                                         \
    S1(u"mp_zombiespeedmod", int, set_sv_zombiespeedmod, 0, rd::range(-100, 100), GV,                                  \
       reg::opt(122, u"i:-100-100", u"Zombie speed modifier (-100-100)"))                                              \
    S1(u"mp_zombiekillscore", int, set_sv_zombiekillscore, 3, rd::range(1, 10), GV,                                    \
       reg::opt(122, u"i:1-10", u"Zombie +score/frags per kill (1-10)"))                                               \
    S1(u"mp_zombiekillequip", int, set_sv_zombiekillequip, 86, rd::range(0, 255), GV,                                  \
       reg::opt(122, u"i:0-255", u"ID of weapon zombies get for each kill (0=none)"))                                  \
    H(150, u":Statistics and Player Ranking")                                                                          \
    S1(u"stats", int, set_stats, 1, rd::range(0, 1), GV,                                                               \
       reg::opt(150, u"b", u"Generate player ranking and traffic statistics?"))                                        \
    S1(u"stats_folder", String, set_stats_folder, u"sys\\stats", rd::word(1000), GV,                                   \
       reg::opt(150, u"s", u"Folder where raw data for stats will be saved"))                                          \
    S1(u"stats_output", String, set_stats_output, u"serverstats.html", rd::word(1000), GV,                             \
       reg::opt(150, u"s", u"Path and filename for stats output file"))                                                \
    S1(u"stats_update", int, set_stats_update, 5, rd::range(1, 300), GV,                                               \
       reg::opt(150, u"i:1-300", u"Update rate in minutes for stats output (1-300)"))                                  \
    S1(u"stats_rank", int, set_stats_rank, 2, rd::range(0, 2), GV,                                                     \
       reg::opt(150, u"c:0 - Off,1 - Simple Rank,2 - Advanced Rank", u"Show rank of a player when he says 'rank'?"))   \
    S1(u"stats_sort", int, set_stats_sort, 1, rd::range(0, 2), GV,                                                     \
       reg::opt(150, u"c:0 - score+frag-deaths,1 - assists+frag-deaths,2 - score+assists+deaths",                      \
                u"Formula used to sort users?"))                                                                       \
    S2(u"stats_leaderboard", int, set_sv_leaderboard, 1, rd::low8(), host::changed, GV,                                \
       reg::opt(150, u"b", u"Enable Leaderboard?"))                                                                    \
    H(160, u":Competitive Game")                                                                                       \
    S1(u"cp_roundend", int, set_cp_roundend, 1, rd::toggle(), GV, reg::opt(160, u"b", u"Competitive roundend message?")) \
                                                                                                                       \
    /* ---- server settings ---- */                                                                                   \
    S2(u"sv_name", String, set_sv_name, u"", rd::text(30), host::changed_announce(1), GV, reg::none)                   \
    S2(u"sv_hostport", int, set_sv_port, 0, rd::range(0, 65535).guard(commandline_sets_port), host::copy, GV, reg::none)          \
    S2(u"sv_password", String, set_sv_password, u"", rd::text(255), host::copy, GV, reg::none)                         \
    S2(u"sv_rcon", String, set_sv_rcon, u"", rd::text(30).guard(commandline_sets_rcon).then(settings_after_rcon), host::copy,     \
       GV, reg::none)                                                                                                  \
    S2(u"sv_maxplayers", int, set_sv_maxplayers, 0, rd::range(1, 32).guard(commandline_sets_maxplayers), host::copy_announce(17), GV,    \
       reg::none)                                                                                                      \
    S2(u"sv_fow", int, set_sv_fow, 0, rd::range(0, 3), host::changed_announce(2), GV, reg::none)                       \
    S2(u"sv_friendlyfire", uint8_t, set_sv_ff, 0, rd::onoff(), host::changed_announce(18), GV, reg::none)              \
    S2(u"sv_lan", int, set_sv_lan, 0, rd::onoff(), host::copy, GV, reg::none)                                          \
    S2(u"sv_korbonly", uint8_t, set_sv_korbonly, 0, rd::onoff(), host::copy, GV, reg::none)                            \
    S2(u"sv_maptransfer", uint8_t, set_sv_maptransfer, 0, rd::onoff(), host::copy, GV, reg::none)                      \
    S2(u"sv_voicechat", uint8_t, set_sv_voicechat, 0, rd::range(0, 3), host::changed_announce(23), GV, reg::none)      \
    S2(u"sv_forcelight", uint8_t, set_sv_forcelight, 0, rd::onoff(), host::changed_announce(19), NOGV, reg::none)      \
    S2(u"sv_gamemode", uint8_t, set_sv_gamemode, 0, rd::range(0, 4), host::changed_announce(7), GV, reg::none)         \
    W(u"sv_gm", set_sv_gamemode, rd::range(0, 4), host::changed_announce(7), NOGV, reg::none)                          \
    S2(u"sv_specmode", uint8_t, set_sv_specmode, 0, rd::range(0, 2), host::changed_announce(3), GV, reg::none)         \
    S2(u"sv_physics", int, set_sv_physics, 0, rd::low8(), host::next_map, GV, reg::none)                               \
    S2(u"sv_offscreendamage", int, set_sv_offscreendamage, 1, rd::low8(), host::changed_announce(24), GV, reg::none)   \
    W(u"mp_checkkorblogin", set_sv_checkkorblogin, rd::onoff(), host::none, GV, reg::none)                             \
    S2(u"sv_map", String, set_sv_map, u"", rd::custom(cmd_map), host::none, GV, reg::none)                             \
    W(u"map", set_sv_map, rd::custom(cmd_map), host::none, NOGV, reg::none)                                            \
    W(u"changemap", set_sv_map, rd::custom(cmd_map), host::none, NOGV, reg::none)                                      \
    W(u"changelevel", set_sv_map, rd::custom(cmd_map), host::none, NOGV, reg::none)                                    \
                                                                                                                       \
    /* ---- game rules ---- */                                                                                        \
    S2(u"mp_timelimit", int, set_sv_timelimit, 0, rd::range(0, 10000), host::copy, GV, reg::none)                      \
    S2(u"mp_winlimit", int, set_sv_winlimit, 0, rd::range(0, 1000000), host::copy, GV, reg::none)                      \
    S2(u"mp_roundlimit", int, set_sv_roundlimit, 0, rd::range(0, 1000000), host::copy, GV, reg::none)                  \
    S2(u"mp_roundtime", int, set_sv_roundtime, 5, rd::range(1, 100), host::changed_announce(4), GV, reg::none)         \
    S2(u"mp_freezetime", int, set_sv_freezetime, 0, rd::range(0, 30), host::changed_announce(5), GV, reg::none)        \
    S2(u"mp_buytime", float, set_sv_buytime, 0.0f, rd::decimal(0, 1000000), host::copy, GV, reg::none)                 \
    S2(u"mp_startmoney", int, set_sv_startmoney, 800, rd::range(0, 16000), host::copy, GV, reg::none)                  \
    S2(u"mp_teamkillpenalty", int, set_sv_teamkillpenalty, 0, rd::range(0, 1000000), host::copy, GV, reg::none)        \
    S2(u"mp_hostagepenalty", int, set_sv_hostagepenalty, 0, rd::range(0, 1000000), host::copy, GV, reg::none)          \
    S2(u"mp_tkpunish", uint8_t, set_sv_tkpunish, 0, rd::onoff(), host::copy, GV, reg::none)                            \
    S2(u"mp_idlekick", uint8_t, set_sv_idlekick, 0, rd::onoff(), host::copy, GV, reg::none)                            \
    S2(u"mp_vulnerablehostages", uint8_t, set_sv_hostagedmg, 0, rd::onoff(), host::copy, GV, reg::none)                \
    S2(u"mp_autoteambalance", uint8_t, set_sv_autoteambalance, 1, rd::onoff(), host::copy, GV, reg::none)              \
    S1(u"mp_spectatemouse", int, set_sv_spectatemouse, 1, rd::onoff(), GV, reg::none)                                  \
    S2(u"mp_recoil", int, set_sv_recoil, 0, rd::low8(), host::next_map, GV, reg::none)                                 \
                                                                                                                       \
    /* ---- bots ---- */                                                                                              \
    S1(u"bot_prefix", String, set_bot_prefix, u"[b] ", rd::text(10), GV, reg::none)                                    \
    S1(u"bot_count", int, set_bot_count, 0, rd::range(0, 32), GV, reg::none)                                           \
    S1(u"bot_autofill", int, set_bot_autofill, 0, rd::onoff(), NOGV, reg::none)                                        \
    S1(u"bot_keepfreeslots", int, set_bot_keepfreeslots, 1, rd::onoff(), NOGV, reg::none)                              \
    S1(u"bot_jointeam", uint8_t, set_bot_jointeam, 0, rd::range(0, 2).then(settings_after_jointeam), GV, reg::none)    \
    S1(u"bot_skill", int, set_bot_skill, 2, rd::range(0, 4), GV, reg::none)                                            \
    S1(u"bot_weapons", int, set_bot_weapons, 0, rd::range(0, 7), GV, reg::none)                                        \
                                                                                                                       \
    /* ---- client settings ---- */                                                                                   \
    S1(u"filter_online", int, set_f_online, 1, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)           \
    S1(u"filter_nopw", int, set_f_pw, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)                \
    S1(u"filter_nokorb", int, set_f_korb, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)             \
    S1(u"filter_players", int, set_f_player, 0, rd::range(0, 9).then(settings_after_filter), NOGV, reg::none)          \
    S1(u"filter_bots", int, set_f_bots, 0, rd::range(0, 3).then(settings_after_filter), NOGV, reg::none)               \
    S1(u"filter_notfull", int, set_f_full, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)            \
    S1(u"filter_fog", int, set_f_fog, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)                 \
    S1(u"filter_scripts", int, set_f_scripts, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)         \
    S1(u"filter_forcelight", int, set_f_forcelight, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)   \
    S1(u"filter_recoil", int, set_f_recoil, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)           \
    S1(u"filter_offscreendamage", int, set_f_offScreenDamage, 0, rd::range(0, 2).then(settings_after_filter), NOGV,    \
       reg::none)                                                                                                      \
    S1(u"filter_transfers", int, set_f_hasTransfers, 0, rd::range(0, 2).then(settings_after_filter), NOGV, reg::none)  \
    S1(u"filter_mode", int, set_f_mode, 0, rd::range(0, 5).then(settings_after_filter), NOGV, reg::none)               \
    S1(u"filter_name", String, set_f_name, u"", rd::text(-1).then(settings_after_filter), NOGV, reg::none)             \
    S1(u"filter_map", String, set_f_map, u"", rd::text(-1).then(settings_after_filter), NOGV, reg::none)               \
    S1(u"markplayer", uint8_t, set_markplayer, 0, rd::toggle(), GV, reg::none)                                         \
    S1(u"lefthand", uint8_t, set_lefthand, 0, rd::toggle(), GV, reg::none)                                             \
    S1(u"recoil", uint8_t, set_recoil, 0, rd::toggle(), GV, reg::none)                                                 \
    S1(u"wiggle", uint8_t, set_wiggle, 0, rd::toggle(), GV, reg::none)                                                 \
    S1(u"spraylogo", String, set_spraylogo, u"", rd::text(50), GV, reg::none)                                          \
    S1(u"spraycolor", int, set_spraycolor, 0, rd::range(0, 7), GV, reg::none)                                          \
    S1(u"relativemovement", uint8_t, set_movement, 0, rd::toggle(), GV, reg::none)                                     \
    S1(u"hud_fastswitch", uint8_t, set_fastswitch, 0, rd::toggle(), GV, reg::none)                                     \
    S1(u"grenademode", uint8_t, set_grenademode, 0, rd::range(0, 1), GV, reg::none)                                    \
    S1(u"ah", uint8_t, set_autohelp, 0, rd::toggle(), GV, reg::none)                                                   \
    S1(u"drawradar", uint8_t, set_drawradar, 0, rd::range(0, 4), GV, reg::none)                                        \
    S1(u"drawminimap", uint8_t, set_minimap_advanced, 0, rd::range(0, 1), NOGV, reg::none)                             \
    S1(u"radarsize", uint8_t, set_radarsize, 0, rd::range(0, 200), NOGV, reg::none)                                    \
    S1(u"radarscale", uint8_t, set_radarscale, 0, rd::range(0, 19), NOGV, reg::none)                                   \
    S1(u"hud_symbolsize", uint8_t, set_hud_symbolsize, 0, rd::range(0, 96), NOGV, reg::none)                           \
    S1(u"hud_msgsize", uint8_t, set_hud_msgsize, 0, rd::range(0, 48), NOGV, reg::none)                                 \
    S1(u"autohudscale", uint8_t, set_autohudscale, 1, rd::range(0, 1), NOGV, reg::none)                                \
    S1(u"autoswitch", uint8_t, set_autoswitch, 0, rd::toggle(), GV, reg::none)                                         \
    S1(u"autoscreen", uint8_t, set_autoscreen, 0, rd::toggle(), GV, reg::none)                                         \
    W(u"hud_takesshots", set_autoscreen, rd::toggle(), host::none, NOGV, reg::none)                                    \
    S1(u"dmgindicator", uint8_t, set_dmgindicator, 0, rd::toggle(), GV, reg::none)                                     \
    S1(u"deathnoticeimg", uint8_t, set_deathnoticeimg, 0, rd::toggle(), NOGV, reg::none)                               \
    S1(u"gore", uint8_t, set_gore, 0, rd::range(0, 4), GV, reg::none)                                                  \
    S1(u"vsync", int, set_vsync, 1, rd::toggle(), NOGV, reg::none)                                                     \
    S1(u"borderless", int, set_borderless, 1, rd::toggle(), NOGV, reg::none)                                           \
    S1(u"playershadows", uint8_t, set_playershadows, 0, rd::onoff(), GV, reg::none)                                    \
    S1(u"itemshadows", uint8_t, set_itemshadows, 0, rd::onoff(), GV, reg::none)                                        \
    S1(u"particles", uint8_t, set_particles, 0, rd::range(0, 4), GV, reg::none)                                        \
    S1(u"bullets", uint8_t, set_bullets, 0, rd::onoff(), GV, reg::none)                                                \
    S1(u"visibleshots", uint8_t, set_visibleshots, 0, rd::onoff(), GV, reg::none)                                      \
    S1(u"tileanimations", uint8_t, set_tileanimations, 0, rd::onoff(), GV, reg::none)                                  \
    S1(u"fowdetails", uint8_t, set_fowdetails, 0, rd::range(0, 2), GV, reg::none)                                     \
    S1(u"fowalpha", uint8_t, set_fowalpha, 30, rd::range(0, 100), GV, reg::none)                                       \
    S1(u"render3d", int, map_rendering, 0, rd::toggle(), NOGV, reg::none)                                              \
    S1(u"volume", uint8_t, set_volume, 0, rd::range(0, 100), GV, reg::none)                                            \
    S1(u"voicechat_volume", uint8_t, set_voicechat_volume, 50, rd::range(0, 100), NOGV, reg::none)                     \
    S1(u"voicechat_muteall", uint8_t, set_voicechat_muteall, 0, rd::onoff(), NOGV, reg::none)                          \
    S1(u"mapsounds", uint8_t, set_mapsounds, 0, rd::onoff(), GV, reg::none)                                            \
    S1(u"soundmode", uint8_t, set_soundmode, 0, rd::range(0, 2), GV, reg::none)                                        \
    S1(u"localport", uint16_t, set_localport, 0, rd::range(0, 65535), GV, reg::none)                                   \
    W(u"clientport", set_localport, rd::range(0, 65535), host::none, NOGV, reg::none)                                  \
    S1(u"download", int, set_download, 6, rd::range(0, 10), NOGV, reg::none)                                           \
    S1(u"cachetimeout", int, set_cachetimeout, 0, rd::range(0, 6), NOGV, reg::none)                                    \
    S1(u"gpad_deadzone", float, set_gpad_deadzone, 0.01f, rd::decimal(0, 0.95f), NOGV, reg::none)                      \
    S1(u"gpad_firezone", float, set_gpad_firezone, 0.9f, rd::decimal(0, 1), NOGV, reg::none)                           \
    S1(u"editor_minimap", int, set_ed_minimap, 1, rd::onoff(), NOGV, reg::none)                                        \
    S1(u"editor_grid", int, set_ed_grid, 1, rd::onoff(), NOGV, reg::none)                                              \
    S1(u"editor_shadows", int, set_ed_shadows, 1, rd::onoff(), NOGV, reg::none)                                        \
    S1(u"editor_entities", int, set_ed_entities, 1, rd::onoff(), NOGV, reg::none)                                      \
    S1(u"editor_entitygraphics", int, set_ed_entitygraphics, 1, rd::onoff(), NOGV, reg::none)                          \
    S1(u"editor_gameplayview", int, set_ed_gameplay, 1, rd::onoff(), NOGV, reg::none)                                  \
    S1(u"ch_autoscale", int, set_cursorautoscale, 0, rd::toggle(), GV, reg::none)                                      \
    S1(u"ch_manualscale", int, set_cursormanualscale, 0, rd::range(0, 200), GV, reg::none)                             \
    S1(u"ch_filtered", int, set_cursorfilter, 1, rd::toggle(), NOGV, reg::none)                                        \
    S1(u"sb_ranks", int, set_sb_ranks, 0, rd::toggle(), GV, reg::none)                                                 \
    S1(u"cp_avatars", int, set_cp_avatars, 0, rd::toggle(), GV, reg::none)                                             \
    S1(u"cp_score", int, set_cp_score, 0, rd::toggle(), GV, reg::none)                                                 \
    S1(u"cp_timer", int, set_cp_timer, 0, rd::toggle(), GV, reg::none)                                                 \
    S1(u"korb_checkversion", int, set_korbcheckversion, 1, rd::onoff(), NOGV, reg::none)                               \
                                                                                                                       \
    /* ---- settings whose words have further effects (command table) ---- */                                         \
    S1(u"name", String, set_playername, u"Player", rd::custom(cmd_name), GV, reg::none)                                \
    W(u"nick", set_playername, rd::custom(cmd_name), host::none, NOGV, reg::none)                                      \
    S1(u"language", String, set_language, u"EN-English", rd::custom(cmd_language), NOGV, reg::none)                    \
    S1(u"shadows", uint8_t, set_shadows, 0, rd::custom(cmd_shadows), GV, reg::none)                                    \
    S1(u"mapshadows", uint8_t, set_mapshadows, 0, rd::custom(cmd_mapshadows), GV, reg::none)                           \
    S1(u"light", uint8_t, set_light, 0, rd::custom(cmd_light), NOGV, reg::none)                                        \
    S1(u"screen4by3", int, set_4by3, 0, rd::custom(cmd_screen4by3), NOGV, reg::none)                                   \
    S1(u"controller", uint8_t, set_controller, 0, rd::custom(cmd_controller), GV, reg::none)                           \
    S1(u"menumusic", int, set_menumusic, 0, rd::custom(cmd_menumusic), NOGV, reg::none)                                \
    S1(u"sounddriver", String, set_sounddriver, u"OpenAL", rd::custom(cmd_sounddriver), GV, reg::none)                 \
    S1(u"korb_user", String, set_korbu, u"", rd::custom(cmd_korb_user), GV, reg::none)                                 \
    S1(u"korb_pw", String, set_korbp, u"", rd::custom(cmd_korb_pw), NOGV, reg::none)                                   \
    S1(u"rcon_password", String, set_rcon_pw, u"", rd::custom(cmd_rcon_password), NOGV, reg::none)                    \
    W(u"rcon_pw", set_rcon_pw, rd::custom(cmd_rcon_password), host::none, NOGV, reg::none)                             \
    /* the add-cipher keys of remote control: client and server must agree */                                          \
    S1(u"rcon_pwkey", String, set_rcon_pwkey, String(constants::kRconPasswordKey), rd::text(255), NOGV, reg::none)     \
    S1(u"rcon_cmdkey", String, set_rcon_cmdkey, String(constants::kRconCommandKey), rd::text(255), NOGV, reg::none)    \
    /* the add-cipher key of the join password: client and server must agree */                                        \
    S1(u"join_pwkey", String, set_join_pwkey, String(constants::kJoinPasswordKey), rd::text(255), NOGV, reg::none)     \
    /* the add-cipher keys of the account password and name at login: they must match the master's */                  \
    S1(u"korb_pwkey", String, set_korb_pwkey, String(constants::kKorbPasswordKey), rd::text(255), NOGV, reg::none)     \
    S1(u"korb_namekey", String, set_korb_namekey, String(constants::kKorbNameKey), rd::text(255), NOGV, reg::none)     \
    /* the add-cipher keys of the old stored login: they must match the program that wrote it */                       \
    S1(u"korb_oldkey1", String, set_korb_oldkey1, String(constants::kKorbOldKey1), rd::text(255), NOGV, reg::none)     \
    S1(u"korb_oldkey2", String, set_korb_oldkey2, String(constants::kKorbOldKey2), rd::text(255), NOGV, reg::none)     \
    S1(u"shadowshade_wall", int, set_shadowshade_wall, 0, rd::custom(cmd_deprecated), GV, reg::none)                   \
    S1(u"shadowshade_obstacle", int, set_shadowshade_obstacle, 0, rd::custom(cmd_deprecated), GV, reg::none)           \
    S1(u"connection", int, set_connection, 2, rd::custom(cmd_nothing), GV, reg::none)
