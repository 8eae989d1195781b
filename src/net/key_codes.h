// The size of the key code table. Key names, key bindings and the script key
// messages between client and server all carry codes below it.
#pragma once

namespace zk {

constexpr int kKeyCodes = 300;

}  // namespace zk
