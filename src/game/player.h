// What the game rules add to the player record (world/player.h): the voice
// relay's mute table and the spray colours.
#pragma once

#include "core/array.h"
#include "world/player.h"

namespace zk {

// The voice relay's mute table [listener, talker], ids 0..32: not 0 when the
// listener does not want to hear the talker.
inline Array2D<int> set_server_voicemute{33, 33};

// The spray colour of a player's colour index (clamped into 0..7).
int spray_colour(int index, int channel);

}  // namespace zk
