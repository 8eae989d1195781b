// The action flags of a client frame's player input: the console's key words
// (`attack`, `forward`, ...) set them, as the key bindings run those words;
// the client frame reads and clears them.
#pragma once

namespace zk {

// Action flags the bindings set for the player input of a client frame.
inline int in_down_attack = 0, in_down_attack2 = 0, in_down_forward = 0, in_down_back = 0, in_down_left = 0,
           in_down_right = 0, in_down_speed = 0, in_down_use = 0, in_hit_use = 0, in_down_showscores = 0,
           in_down_voicesay = 0, in_down_voicesayteam = 0;
// 1 while the client's automatic buying runs one of its lines, so that the
// buy words ask the server for an automatic purchase.
inline int in_autobuying = 0;

}  // namespace zk
