// The least the script host must offer the start-up sequence and the frame
// loop until its own code lands. Whoever builds a real function deletes its
// stub here (and its declaration in core/seams.h, including the real header).
#include "core/seams.h"

namespace zk {

void bot_loadnames() {}
void bot_tables_setup() {}
int bot_add(int, const String&) { return 0; }
void bot_killall() {}
void bot_remove(int) {}

}  // namespace zk
