// Engine state shared by every subsystem: the run state, the server flag and
// the frame clock values.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace zk {

// The system folder (command-line option -sys).
inline String set_sysfolder = u"sys";

// Run state: 0 no game, 1 and 3 client game states, 2 a server game runs;
// any other value leaves the frame loop and ends the program.
inline int e_state_set = 0;
// 1 while this process hosts a game.
inline int e_server = 0;
// 1 from the console banner until the first-map step has finished.
inline int p_boot = 0;
// The start-up action chosen by the command line: 0 none, 1 join, 2 server.
inline int cmdl_action = 0;

inline int32_t millisecs_start = 0;
// Milliseconds since program start, taken once at the start of each frame.
inline int32_t ms = 0;
inline int32_t ms_old = 0;
// Length of the last frame in ms / 20, at most 10 (1.0 = a 20 ms frame).
inline float fpsfac = 1.0f;
inline float fpstime = 0.0f;
inline int fpsframe = 0;
inline int sec_over = 0, minute_over = 0, t50_over = 1, t100_over = 1;
inline int sec_counter = 0;

// e_state(-1) reads the run state; any other value sets it and returns 0.
inline int e_state(int v) {
    if (v == -1) return e_state_set;
    e_state_set = v;
    return 0;
}

}  // namespace zk
