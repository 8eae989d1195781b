// The least the network must offer the start-up sequence and the frame loop
// until its own code lands. Whoever builds a real function deletes its stub
// here (and its declaration in core/seams.h, including the real header there).
#include "core/seams.h"
#include "game/player.h"

// Message handlers not built yet: each answers "no handler".
#include "net/handlers.h"

namespace zk {

int n031_entityevent() { return 2; }
int n033_spawnitem() { return 2; }
int n035_doremove() { return 2; }
int n036_domode() { return 2; }
int n037_dohealth() { return 2; }
int n038_dodata() { return 2; }
int n040_killdwpn() { return 2; }
int n049_dospawn() { return 2; }
int n041_killprojectile() { return 2; }
int n051_dynamicimage() { return 2; }
int n052_groundprojectile() { return 2; }
int n054_tween() { return 2; }
int n055_killprojectile() { return 2; }
int n058_spawnprojectile() { return 2; }
int n059_imagehitzone() { return 2; }
int n063_moveprojectile() { return 2; }
int n065_positionalsound() { return 2; }
int n234_hudtxt() { return 2; }
int n042_playerdata() { return 2; }
int n043_vote() { return 2; }
int n232_clientsettings() { return 2; }
int n238_changename() { return 2; }
int n240_msg() { return 2; }
int n243_conmsg() { return 2; }

}  // namespace zk
