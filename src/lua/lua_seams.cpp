// The least the script host must offer the start-up sequence and the frame
// loop until its own code lands. Whoever builds a real function deletes its
// stub here (and its declaration in core/seams.h, including the real header).
#include "core/seams.h"

namespace zk {

void lua_reset() {}
// The time hooks of a frame: "ms100", "second", "minute", "always" when their
// flag is set, then "frame" with the frame's length in seconds, then the
// script timers.
void lua_time_hooks(int, int, int, int, float) {}
void lua_http_UpdateAll() {}
void lua_bind_UpdateAll() {}
// Calls the functions of hook "shutdown".
void lua_shutdown_hook() {}
// Closes the script state, if one exists.
void lua_close() {}
void bot_loadnames() {}
void bot_tables_setup() {}
void hooks_setup() {}
void keynames_setup() {}

}  // namespace zk
