// The least the game rules must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "net/server_start.h"
#include "objects/dynobject.h"
#include "objects/projectile.h"

namespace zk {

// Id 0 puts every requested server setting into force; the announcements of
// single settings to the clients come with the game rules.
void game_serversettings(int id, int, const String&) {
    if (id == 0) settings_copy_all();
}
void game_drop(int, int, int, int, int, int, int, int, int, int) {}
void player_objects_remove(int player) {
    Tdo::killfromplayer(player, 1, 1);
    Tpro::killallofplayer(player);
}
void bot_spawn(Tpl&) {}

}  // namespace zk

// What the world's entities use until the game rules land.
#include "client/gui/media.h"
#include "lua/lua_http.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "world/world.h"

namespace zk {

void Tpl::tilepos(int) {}

namespace {
void note_call(const String& call) {
    if (game_seam_calls.size() >= 64) game_seam_calls.erase(game_seam_calls.begin());
    game_seam_calls.push_back(call);
}
}  // namespace

void game_explosion(int x, int y, int attacker, int weapon, int fixed, int ignorewalls, float radius, float damage) {
    note_call(u"game_explosion " + str(x) + u" " + str(y) + u" " + str(attacker) + u" " + str(weapon) + u" " +
              str(fixed) + u" " + str(ignorewalls) + u" " + str(radius) + u" " + str(damage));
    game_explosion_calls.push_back({x, y, attacker, weapon, fixed, ignorewalls, radius, damage});
}
int game_freeline(int, float, float, float, float, float) { return 1; }

}  // namespace zk
