// Clearing the match: every player, object, entity, effect and transfer goes,
// the loaded map's derived state is forgotten and the round state reset, in
// a fixed order, so that the next game starts from nothing.
#include "core/frameclock.h"
#include "core/media.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/above.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/session.h"
#include "objects/burstfire.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/tween.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/particles.h"
#include "world/tilefx.h"
#include "world/trigger.h"

namespace zk {

void clear() {
    // 1. Players, hostages, entities and their event lists.
    Tpl::freeall();
    Thostage::list.clear();
    Te::freeall();
    Tee::freeall();
    // 2. Dynamic objects, the declared resources and the resource paths
    // being received.
    Tdo::freeall();
    Tres::freeall();
    restable_reset();
    // 3. Particles, items, projectiles.
    Tp::freeall();
    Titem::freeall();
    Tpro::freeall();
    hud_autobuy_stop();
    hud_rebuystate = 0;
    // 4. Tile effects and the trigger lists.
    Ttilefx::freeall();
    Ted::freeall();
    // 5. Script timers.
    script_timers_clear();
    // 6. Process state.
    e_server = 0;
    e_leave = 0;
    e_changemap = 0;
    e_player.reset();
    e_flash = 0;
    // 7. The map's derived state.
    fpsfac = 1.0f;
    map_x = map_y = 0;
    map_nobuying = map_noweapons = map_teleporters = 0;
    map_name.clear();
    map_buffer_map = map_buffer_tileset = map_buffer_bg = map_buffer_briefing = map_buffer_lua = nullptr;
    Tcustomtile::list.clear();
    Tcustomtile::batch.clear();
    // 8. Round state, then the round end's own clearing.
    game_phase = 0;
    game_living = 0;
    game_score_t = game_score_ct = 0;
    if (game_bombtimer) game_bombtimer->time = 0;
    if (game_bombsubtimer) game_bombsubtimer->time = 0;
    game_vipescaped = 0;
    game_round = 0;
    game_winrow_t = game_winrow_ct = 0;
    game_roundend_mode(0, -1, 3000, 0);
    // 9. Server information shown to a client.
    serverinfo_clear();
    // 10. Effects: delayed burst bullets, lightning, muzzle flashes, tweens.
    burstFire::list.clear();
    gui_effects_clear();
    Ttween::freeall();
    // 11. Script HTTP requests, key binds, file offers, their transfers and
    // the files known to be held.
    script_requests_clear();
    // 12, 13. The voice receive slots, file and spray transfers.
    transfers_clear();
}

}  // namespace zk
