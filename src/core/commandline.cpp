/*
 * Judges command-line texts: player limit and port by numeric range, the remote-control value by
 * not being empty.
 */
#include "core/commandline.h"

#include "core/helpers.h"

namespace zk {

bool commandline_sets_maxplayers() {
    const int n = to_int(cmdl_max);
    return n >= 1 && n <= 32;
}

bool commandline_sets_port() {
    const int n = to_int(cmdl_port);
    return n > 0 && n <= 65535;
}

bool commandline_sets_rcon() { return !cmdl_rcon.empty(); }

}  // namespace zk
