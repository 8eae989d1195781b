// What the foundation needs from the program built on it. Core code calls
// these instead of including a higher subsystem; the console and the program
// body define them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/text.h"

namespace zk {

// An operator line: standard output, the log file and remote control
// (defined by the console).
void con(StringView text);
// Writes every buffered log line and closes the log file (defined by the
// console).
void con_closelog();
// The `debug` setting (defined by the console's settings).
int debug_setting();
// The `cachetimeout` setting, 0..6 (defined by the console's settings).
int cachetimeout_setting();
// Told after a language file was read, so that texts derived from it (the
// game modes' team names) follow it (defined by the game rules).
void language_loaded();
// Reads the start of a web address's body, at most `limit` bytes, while the
// frame loop goes on (defined by the network's HTTP client): `done` is called
// from the frame loop with the body, or with nothing when the request fails.
// False, and `done` is never called, when no request can start.
bool http_read_later(const std::string& url, std::size_t limit,
                     std::function<void(std::optional<std::string>)> done);
// Takes `bytes` that the program keeps on behalf of the script code running
// now (an entry it registers or offers) from that code's memory: what map
// code makes the server keep counts against the map's memory until the next
// map. False, and nothing taken, when it does not fit (defined by the script
// host; true for everything else).
bool script_keeps(std::size_t bytes);
// Ends the program now: leaves the game, closes the log file with every
// buffered line and exits with `status` (defined by the program body).
[[noreturn]] void program_quit(int status = 0);

}  // namespace zk
