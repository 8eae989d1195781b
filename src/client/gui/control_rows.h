// The control rows of the options window: what each row's command is, how it
// reads, and the key bound to it. The menus fill them from the control files;
// the key-binding list shows and edits them.
#pragma once

#include <vector>

#include "core/text.h"

namespace zk {

// Control rows: command, description and bound key (0: none).
inline std::vector<String> set_ctrl_bind, set_ctrl_info;
inline std::vector<int> set_ctrl_key;

}  // namespace zk
