// The attacks whose own rules are built elsewhere: each does the least the
// attack dispatch needs until it lands. Whoever builds one deletes it here.
#include "game/attack.h"

namespace zk {

void game_weapon_melee(Tpl&, int, int) {}
void game_build(int, int, int, int, int, int, int, int, float, int) {}
void game_weapon_portalgun(int, int, int, int, int) {}
void game_weapon_impulse(int, int, int) {}

}  // namespace zk
