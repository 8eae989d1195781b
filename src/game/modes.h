// The game-mode rules, the round-end codes and the spray colours. The modes'
// tables and the round state are plain data in world/match.h; the mode in
// force is slot 1 of `set_sv_gamemode`.
#pragma once

#include <array>
#include <memory>

#include "console/above.h"
#include "core/array.h"
#include "core/text.h"
#include "objects/above.h"
#include "world/match.h"

namespace zk {

struct Ttimer;

// Builds the game-mode tables and `set_sc` at start-up.
void gmode_setup();
// The name of team 1 or 2 in the mode in force: the mode's own name for it,
// else the language's default team names. Texts sent and shown in the game
// (team-change notices) use the long names, texts 549 and 550; the team
// choice menu passes its short names, texts 292 and 293.
String gmode_team_name(int team, int text1 = 549, int text2 = 550);

// Spray colours 0..7: red, green, blue.
inline std::array<std::array<int, 3>, 8> set_sc{};

// Round-end modes (the outcome) and types (the announcement); usually the
// same number, except for flags (types 40, 41) and domination (50, 51),
// which end with the elimination modes 1 and 2.
enum RoundEnd {
    kRoundEndNone = 0,
    kRoundEndTWin = 1,
    kRoundEndCTWin = 2,
    kRoundEndDraw = 3,
    kRoundEndCommencing = 4,
    kRoundEndRestart = 5,
    kRoundEndVipKilled = 10,
    kRoundEndVipEscaped = 11,
    kRoundEndVipNotEscaped = 12,
    kRoundEndBombExploded = 20,
    kRoundEndBombDefused = 21,
    kRoundEndTargetSaved = 22,
    kRoundEndHostagesNotRescued = 30,
    kRoundEndHostagesRescued = 31,
    kRoundEndFlagT = 40,
    kRoundEndFlagCT = 41,
    kRoundEndDominationT = 50,
    kRoundEndDominationCT = 51,
    kRoundEndInfected = 60,
    kRoundEndSurvived = 61,
};
// The modes that count as a win of T or of CT at the next round start.
bool roundend_t_win(int mode);
bool roundend_ct_win(int mode);

}  // namespace zk
