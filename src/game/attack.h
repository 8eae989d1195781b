// Attacks, firearms, weapon switching, reloading and ammunition: the one road
// every attack takes, whether it comes from a client's message, a bot, a
// script or the console.
#pragma once

#include "console/above.h"
#include "objects/above.h"

namespace zk {

struct Tpl;

// The primary attack with the held item (`direct` 1: started on this side,
// 0: a client applies the server's announcement).
void game_attack(int id, int direct);
// The primary attack at an angle the attacker gives (the recoil setting).
void game_attack_recoil(int id, int direct, float angle);
// The held item's secondary function; `mode` is read only with `direct` 0.
void game_attack2(int id, int mode, int direct);

// Firearm shots: the fire timer, the buffer of early requests, the volley
// and its relay.
void game_weapon_firearm(Tpl& p, int direct, int mode);
void game_weapon_firearm_recoil(Tpl& p, int direct, int mode, float angle);

// The spread of one bullet in whole degrees: table entry `index` (each
// term -1 beyond the table) spread over -disp..disp-1, moved left by up to
// left-1 and right by up to right-1.
int shot_spread(int index, int disp, int left, int right);

// A buffered shot of the player update: with the recoil setting it fires at
// the last angle the player sent (his rotation when he never sent one).
void game_attack_buffered(int id);


// The attacks built elsewhere (melee strikes, throwing, the bomb, placing
// mines, the portal gun, satchels, timed actions).
void game_weapon_melee(Tpl& p, int direct, int mode);
// Throwing the held grenade or firing the held launcher: the distance aimed
// at, then the throw from 10 units in front of the player.
void game_weapon_grenade(Tpl& p, int direct);
// One throw or launch of type `typ` from (x, y) at `angle` degrees over
// `distance` units: on the server a client's report (message 27) is checked
// and corrected first; `direct` 1 announces it (a client to its server, the
// server to everybody else), 0 applies the server's announcement.
void game_weapon_grenade_net(Tpl& p, int typ, int x, int y, int distance, int direct, float angle);
void game_weapon_bomb(Tpl& p, int action, int direct, int a, int b, int c, int d);
void game_cancelprocess(Tpl& p);
void game_build(int id, int team, int typ, int tx, int ty, int mode, int money, int object, float rot, int direct);
void game_weapon_portalgun(int id, int action, int x, int y, int direct);
void game_weapon_impulse(int id, int typ, int direct);

}  // namespace zk
