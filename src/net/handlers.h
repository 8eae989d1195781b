// The game message handlers the dispatcher routes to. Each reads its fields
// from `udp_p`, checks its sender through `udp_con` and returns a result code
// (net/net.h).
#pragma once

namespace zk {

// Movement, aim and spectator.
int n010_pos();
int n011_pos();
int n012_rot();
int n013_posrot();
int n014_posrot();
int n015_setpos();
int n032_specpos();
int n044_move_r();
int n045_move_w();
int n046_move_r_d();
int n047_move_w_d();
int n067_clientspec();
int n70_rot();
int n71_posrot();
int n72_posrot();

// Firing and weapons.
int n007_fire();
int n008_firemode();
int n009_weapon();
int n016_reload();
int n027_projectile();
int n050_portalfire();
int n056_weaponimpulse();
int n057_flashlight();
int n060_specflash();
int n068_firedirection();
int n069_weapondata();

// Life, team and round.
int n017_damage();
int n019_kill();
int n020_team();
int n021_spawn();
int n022_roundstart();
int n039_dmrsreq();
int n064_setteamscores();
int n226_competitive_msg();
// The competitive game state the joined server reports (client only). The
// dispatcher has no route to it: id 115 ends its datagram like any unknown id.
int n115_serverstate();
inline int e_competitive_serverstate = 0;

// Items, buildings and objects.
int n023_buy();
int n024_drop();
int n025_collect();
int n026_use();
int n029_hostage();
int n030_process();
int n031_entityevent();
int n033_spawnitem();
int n034_build();
int n035_doremove();
int n036_domode();
int n037_dohealth();
int n038_dodata();
int n040_killdwpn();
int n049_dospawn();

// Effects, projectiles, images and HUD.
int n041_killprojectile();
int n048_fx();
int n051_dynamicimage();
int n052_groundprojectile();
int n054_tween();
int n055_killprojectile();
int n058_spawnprojectile();
int n059_imagehitzone();
int n061_setammo();
int n062_settile();
int n063_moveprojectile();
int n065_positionalsound();
int n066_setbackground();
int n234_hudtxt();

// Chat, names, votes, sprays, settings and map changes.
int n028_spray();
int n042_playerdata();
int n043_vote();
int n232_clientsettings();
int n237_changesettings();
int n238_changename();
int n239_changemap();
int n240_msg();
int n243_conmsg();

// Script interaction.
int n053_clientdata();
int n224_luabindlist();
int n227_luabind();
int n228_luabind();
int n235_luamenu();

// Leaderboard.
int n230_leaderboard();

// Voice.
int n225_voicechatdata();

// Remote control.
int n236_rconcheck();
int n241_rcon();
int n242_rcon();

// File transfer.
int n100_tempfiletransfer();

// Ping, clock and player list.
int n229_clockping();
int n247_pinglist();
int n248_playerjoins();
int n249_ping();

// Server-browser queries.
int n250_ping();
int n251_info();

// Join and leave.
int n252_join();
int n253_leave();

// Physics messages (the physics world defines them).
int n080_phys_pos();
int n081_phys_items();
int n082_phys_projectiles();
int n083_phys_platforms();
int n084_phys_controller();
int n085_phys_parse();
int n086_phys_controller_move();
int n087_phys_objects();

}  // namespace zk
