/*
 * Turns the name in argument 1 into a single answer by testing it against a chain of literals. The
 * first match writes its value and returns; a name that matches none falls through to Tmo::getv,
 * whose result goes out as text.
 */
#include "lua/script_game.h"

#include "console/options.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "net/udp/udp.h"
#include "world/mapcycle.h"

namespace zk {

// The game's own values come first; every other name is a setting's command
// word, answered by the option registry.
void script_game(const ScriptArgs& a, ScriptResults& out) {
    const String name = a.text(1);
    if (name == u"version") return out.text(constants::kVersion);
    if (name == u"dedicated") return out.boolean(true);
    if (name == u"phase") return out.integer(game_phase);
    if (name == u"round") return out.integer(game_round);
    // Widened before the multiplication, so the sum is done in 64 bits: 2 minutes and 5 seconds
    // give 125.
    if (name == u"timeleft") return out.integer(static_cast<int64_t>(hud_min) * 60 + hud_sec);
    if (name == u"score_t") return out.integer(game_score_t);
    if (name == u"score_ct") return out.integer(game_score_ct);
    if (name == u"winrow_t") return out.integer(game_winrow_t);
    if (name == u"winrow_ct") return out.integer(game_winrow_ct);
    if (name == u"maptimeleft") {
        int limit = set_sv_timelimit[1];
        if (limit < 1 || !game_mapstart) return out.number(-1000);
        // Seconds left: with limit 10, a start time of 5000 and ms at 65000, (600000 + 5000 -
        // 65000) / 1000 gives 540. Past the limit the result is negative.
        return out.number((static_cast<double>(limit) * 60000.0 + game_mapstart->time - ms) / 1000.0);
    }
    if (name == u"nextmap") return out.text(map_getfromcycle());
    if (name == u"ticks") return out.integer(e_server_ticks);
    if (name == u"port") return out.text(udp ? str(static_cast<int32_t>(udp->LocalPort())) : String(u"no socket"));
    if (name == u"bombplanted") return out.boolean(game_bombtimer && game_bombtimer->time != 0);
    if (name == u"sysfolder") return out.text(set_sysfolder);
    out.text(Tmo::getv(name));
}

}  // namespace zk
