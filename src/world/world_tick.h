// The server's world tick, run once per frame by the game step.
#pragma once

namespace zk {

void dedicated_draw();

}  // namespace zk
