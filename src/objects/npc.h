// Characters that hunt players (object type 30; the kind in `player`): each
// step turns, walks towards a goal tile, and on the server decides to
// attack the nearest visible player, approach him or walk to where he was
// last seen. Clients run the same steps between the server's messages.
#pragma once

#include <memory>

namespace zk {

struct Tdo;
struct Tpl;

// One step of a character.
void npc_update(Tdo& npc);
// Turns towards the goal direction, else walks towards the goal point; 1
// while turning or walking, 0 at rest.
int npc_move(Tdo& npc, float speed, float turn);
// The nearest living player in range with a free line; the later of equals.
std::shared_ptr<Tpl> npc_findplayer(const Tdo& npc);
// The next goal tile towards the point (x, y), told to the clients (server).
void npc_straightmove(Tdo& npc, int x, int y);
// An attack on player `target`: kind 0 strike or shot, 1 the start of a
// charge, 2 the charged beam.
void npc_attack(Tdo& npc, int target, int kind);

}  // namespace zk
