// The game step: one fixed sequence per frame while a game runs.
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/move.h"
#include "game/player.h"
#include "game/round.h"
#include "game/session.h"
#include "world/world_tick.h"

namespace zk {

void game() {
    game_step_physics();
    game_roundsystem();
    if (game_living != 1) {
        game_update_dead();
    } else if (e_changemap == 0 && e_player) {
        // The local player of a client: turned, moved and reported.
        game_player_rotate();
        if (game_phase > 0) game_player_move();
        if (set_sv_physics[1] != 0) physics_sync();
        else game_player_sync();
    }
    Tpl::update();
    game_step_burstfire();
    game_step_tweens();
    dedicated_draw();
    TLightningSound::Update();
    game_microphone();
    if (e_server == 1) {
        game_step_serverlist();
        transfer_server_update();
        bot_update();
        if (sec_over) ban_second(sec_counter);
    }
    if (e_leave == 1) {
        game_leave_check();
        return;
    }
    if (e_changemap != 0) game_changemap_check();
}

}  // namespace zk
