// The objects' stages of the game step, which the game step runs once per
// frame.
#pragma once

namespace zk {

// Fires the delayed bullets of bursts whose time has come.
void game_step_burstfire();
// Moves, fades and recolours the tweened images and HUD texts.
void game_step_tweens();

}  // namespace zk
