// The process command line: system and working folder, console silence,
// server values that win over the configuration scripts, and the start-up
// action (start a server game or join one). The values live in
// core/commandline.h, where every subsystem reads them.
#pragma once

#include <vector>

#include "core/commandline.h"
#include "core/text.h"

namespace zk {

// Reads the process arguments (app_argc/app_argv) into the globals above. The
// start-up sequence runs it twice; the working folder of -path is changed in
// the first run only, so that a relative folder is not entered twice.
void commandline();
// The same scan over given arguments (element 0 is the program name).
void commandline_scan(const std::vector<String>& args);
// Applies the server values over what the configuration scripts set and
// chooses `cmdl_action` (0 none, 1 join, 2 start a server game). Values are
// kept within the ranges of their setting words: texts are cut to the words'
// lengths, a port above 65535 is ignored like a player count outside 1..32.
void commandline_postload();
// Performs `cmdl_action`.
void commandline_postload_action();

}  // namespace zk
