// The game step: one fixed sequence per frame while a game runs.
#include <algorithm>

#include "console/above.h"
#include "console/settings.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/bomb.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/move.h"
#include "game/player.h"
#include "game/round.h"
#include "game/session.h"
#include "world/world_tick.h"

namespace zk {

namespace {

// The local player's keys for this frame. The ids are looked up again after
// every call that runs hooks, which may remove the player.
void step_local_input(int id) {
    auto me = Tpl::get(id);
    if (!me) return;
    hud_camera_follow(*me);
    const bool scores = in_down_showscores != 0;
    if (in_down_attack != 0 && !(scores && hud_contextmenu_open())) {
        if (set_sv_recoil[1] != 0) game_attack_recoil(id, 1, 0.0f);
        else game_attack(id, 1);
    }
    if (!scores && in_down_attack2 != 0 && game_phase > 0) game_attack2(id, 0, 1);
    if (in_hit_use != 0 && game_phase > 0) game_use(id, 0, 0, 0, 0, 1);
    me = Tpl::get(id);
    if (!me) return;
    if (me->proc == 1 && in_down_attack == 0) {
        game_weapon_bomb(*me, 2, 1, 0, 0, 0, 0);
    } else if ((me->proc == 2 || me->proc == 3) &&
               (in_down_use == 0 || !game_bombtimer || game_bombtimer->time == 0)) {
        me->proc = 0;
        game_process(me.get(), 4, 1);
    }
    me = Tpl::get(id);
    if (!me) return;
    hud_autobuy_step(me->team);
    // Rebuying: one item of the last round's list per frame.
    if (hud_rebuystate == 1) {
        auto next = std::find_if(hud_rebuy_last.begin(), hud_rebuy_last.end(), [](int t) { return t != 0; });
        if (next == hud_rebuy_last.end()) {
            hud_rebuystate = 0;
        } else {
            const int item = *next;
            *next = 0;
            game_buy(id, item, 0, 1, 1);
        }
    }
}

// The profiling stopwatches exist once the frame clock made them.
void step_watch(const std::shared_ptr<TDebugTimer>& watch, bool start) {
    if (!watch) return;
    if (start) watch->Begin();
    else watch->Stop();
}

}  // namespace

void game() {
    step_watch(timer_physics, true);
    game_step_physics();
    step_watch(timer_physics, false);
    step_watch(timer_update, true);
    game_roundsystem();
    if (game_living != 1) {
        game_update_dead();
    } else if (e_changemap == 0 && e_player) {
        // The local player of a client: turned, moved and reported.
        game_player_rotate();
        if (game_phase > 0) game_player_move();
        if (set_sv_physics[1] != 0) physics_sync();
        else game_player_sync();
        step_local_input(e_player->id);
    }
    game_microphone();
    Tpl::update();
    game_step_burstfire();
    TLightningSound::Update();
    gui_screen_size_apply();
    game_step_tweens();
    step_watch(timer_update, false);
    dedicated_draw();
    step_watch(timer_hud, true);
    step_watch(timer_hud, false);
    if (e_server == 1) {
        game_step_serverlist();
        transfer_server_update();
        step_watch(timer_bots, true);
        bot_update();
        step_watch(timer_bots, false);
        if (sec_over) ban_second(sec_counter);
    }
    if (e_leave == 1) {
        game_leave_check();
        return;
    }
    if (e_changemap != 0) game_changemap_check();
}

}  // namespace zk
