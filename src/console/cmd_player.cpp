// Player commands. Each handler receives its arguments as the command table
// read them; the game rules behind them arrive with the game subsystem.
#include "console/commands.h"

namespace zk {

void cmd_setmoney(const String&, const String&) {}
void cmd_sethealth(const String&, const String&) {}
void cmd_setmaxhealth(const String&, const String&) {}
void cmd_setarmor(const String&, const String&) {}
void cmd_setscore(const String&, const String&) {}
void cmd_setdeaths(const String&, const String&) {}
void cmd_setassists(const String&, const String&) {}
void cmd_setmvp(const String&, const String&) {}
void cmd_setrank(const String&, const String&) {}
void cmd_speedmod(const String&, const String&) {}
void cmd_setname(const String&, const String&, const String&) {}
void cmd_setpos(const String&, const String&, const String&) {}
void cmd_setweapon(const String&, const String&) {}
void cmd_setammo(const String&, const String&, const String&, const String&) {}
void cmd_equip(const String&, const String&) {}
void cmd_strip(const String&, const String&) {}
void cmd_slap(const String&, int) {}
void cmd_customkill(const String&, const String&, const String&) {}
void cmd_team(const String&, int) {}
void cmd_spawnplayer(const String&, const String&, const String&) {}
void cmd_flashplayer(const String&, const String&) {}
void cmd_shake(const String&, const String&) {}
void cmd_lastinv() {}
void cmd_weapon(const String&) {}
void cmd_autobuy() {}

}  // namespace zk
