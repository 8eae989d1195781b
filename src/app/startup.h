// The program body: the start-up sequence, the frame loop and the exit.
#pragma once

#include "core/text.h"

namespace zk {

// Runs start-up and the frame loop; returns the process exit status when the
// loop is left through a run state outside 0..3.
int zk_main(int argc, char** argv);

// The process arguments, for the command-line reader.
inline int app_argc = 0;
inline char** app_argv = nullptr;

// The start-up sequence that `zk_main` runs before the frame loop (for a
// program that runs the loop itself, such as the frame benchmark).
void startup(int argc, char** argv);

void dedicated_welcome();
void saveversion();
void LoadInternalGameResources();
void dedicated_loadmap();
void dedicated_menu();
// One turn of the frame loop; returns false when the loop must be left.
bool frame();
// Runs one frame's work under the frame's exception handler: anything thrown
// prints "FATAL ERROR: " and its text, and the rest of the frame is skipped.
// Returns what the work returned, or true after an error.
bool run_guarded(bool (*work)());
// The end-of-program handler.
void shutdown();

// The next whole line standard input already holds (UTF-8, Latin-1 where not
// valid UTF-8; the line break removed with one white-space character before
// it), the last one also without a line break once the input has ended;
// never waits, false when there is none yet.
bool poll_console_line(String& out);
// Waits at most `ms_max` milliseconds until standard input or the socket
// `socket_fd` (none when negative) has something to read; a signal ends it
// early.
void console_or_socket_wait(int socket_fd, int ms_max);

}  // namespace zk
