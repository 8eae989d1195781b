// The command interpreter: every console line, configuration script, remote
// command, alias and script call of `parse` runs through here.
#pragma once

#include "core/text.h"

namespace zk {

// Interprets one text. Re-entrant.
void parse(StringView text);
// Runs a command file; 1 when it could be opened, else 0.
int parse_file(StringView path);

}  // namespace zk
