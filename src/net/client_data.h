// One answer to a script's client data request, as it travels in message 53
// and as the "clientdata" hook receives it.
#pragma once

#include "core/text.h"

namespace zk {

struct ClientData {
    int mode = 0;
    int a = 0;
    int b = 0;
    // Mode 5: 1 for the mod list (`text` joined by ","), 0 for one mod.
    int marker = 0;
    String text;
};

}  // namespace zk
