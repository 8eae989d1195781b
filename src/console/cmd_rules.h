// What the command words share: the conditions they act under, the player a
// player-text argument names, and short numbers read from text.
#pragma once

#include <optional>

#include "console/above.h"
#include "core/state.h"
#include "core/text.h"

namespace zk {

// This process runs the game as server.
inline bool hosting() { return e_server == 1; }
// A game runs (run state 1 or 2).
inline bool in_game() { return e_state_set == 1 || e_state_set == 2; }
inline bool hosting_in_game() { return hosting() && in_game(); }

// The player a player-text argument names: the exact name, else a plain
// positive id. None prints "Player '<text>' not found.".
std::optional<PlayerFacts> player_named(const String& text);

// The first 9 characters of a text read as a whole number, so a long digit
// string cannot overflow into another value.
int number9(StringView text);
// The same held to lo..hi.
int clamped9(StringView text, int lo, int hi);

}  // namespace zk
