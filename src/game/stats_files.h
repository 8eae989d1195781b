// The statistics files written behind the game: the minute step makes the
// contents on the game thread and one writer thread writes each file whole
// (temporary file and rename), in the order given; the outcome lines are
// printed by the game thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/text.h"

namespace zk {

// While set, `stats_save` and `stats_generateoutput` hand their file
// writing to the writer thread (the minute step); otherwise they first wait
// for what it still has to write, and write themselves.
inline bool stats_write_behind = false;
// Starts the writer thread, so that the first minute step does not pay for
// it inside a frame.
void stats_files_start();
// The minute step's save: the ranking, both statistics files and the page.
// The contents are made now; the files are written behind the game, and
// their lines come at a later frame.
void stats_save_behind();
// Hands a file's whole content to the writer thread. `failed` is the line
// printed when it cannot be written; `written` + milliseconds + " ms!" the
// one printed when it was (none when `written` is empty), counting
// `spent_ms` already spent on the content.
void stats_files_write_later(StringView path, std::string bytes, const String& failed, const String& written,
                             int32_t spent_ms);
// The same for a content the writer thread makes first with `make`; when that
// throws, `error` + the reason is printed instead of writing. The file is a
// page to publish: a new one takes the umask's permissions.
void stats_files_make_later(StringView path, std::function<std::string()> make, const String& failed,
                            const String& written, const String& error, int32_t spent_ms);
// Prints the lines of the writes finished meanwhile (each frame).
void stats_files_poll();
// Waits until every handed-over file is written, then prints their lines.
void stats_files_wait();

}  // namespace zk
