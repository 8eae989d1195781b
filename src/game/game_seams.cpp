// The least the game rules must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "game/game.h"
#include "game/player.h"
#include "net/server_start.h"
#include "world/world_tick.h"

namespace zk {

std::shared_ptr<Tpl> Tpl::get(int id) {
    if (id <= 0) return nullptr;
    for (const auto& p : list)
        if (p->id == id) return p;
    return nullptr;
}

// The game step until the game rules land: the world tick, then a pending
// leave or map change.
void Tpl::free(int id) {
    if (auto p = get(id)) list.remove(p);
}
void Tpl::freeall() { list.clear(); }

void game() {
    dedicated_draw();
    if (e_leave == 1) game_leave_check();
    if (e_changemap != 0) game_changemap_check();
}
void gmode_setup() {}
// Id 0 puts every requested server setting into force; the announcements of
// single settings to the clients come with the game rules.
void game_serversettings(int id, int, const String&) {
    if (id == 0) settings_copy_all();
}
void leaderboard_clear() {}
void game_drop(int, int) {}
void player_objects_remove(int) {}
void game_check_roundend() {}
bool leave_floodguard(int) { return true; }
void Tstats_user::loaduser() {}
void Tstats_general::loadstats() {}

std::shared_ptr<Tstats_general> Tstats_general::getstats() {
    static auto today = std::make_shared<Tstats_general>();
    return today;
}
void Tstats_user::GenerateTop() {}
void stats_save() {}
void stats_generateoutput() {}

}  // namespace zk

// What the world's entities use until the game rules land.
#include "lua/lua_http.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "world/world.h"

namespace zk {

void clear() {
    world_clear();
    Titem::list.clear();
    Tdo::list.clear();
    Tpro::freeall();
    Thostage::list.clear();
    lua_http::list.clear();
}

int Tpl::count_in_area(int x, int y, int w, int h) {
    int n = 0;
    for (const auto& p : list)
        if (p->health > 0 && p->tilex >= x && p->tilex < x + w && p->tiley >= y && p->tiley < y + h) ++n;
    return n;
}

int Tpl::count_living(int team) {
    int n = 0;
    for (const auto& p : list)
        if (p->health > 0 && (team == 1 ? p->team == 1 : (p->team == 2 || p->team == 3))) ++n;
    return n;
}

void Tpl::tilepos(int) {}
void Tpl::drawAll() {}

void game_damage(int victim, int, int damage, int, int, int, int) {
    if (auto p = Tpl::get(victim)) p->health = p->health > damage ? p->health - damage : 0;
}
void game_kill(int victim, int, int, int, int, int, int) {
    if (auto p = Tpl::get(victim)) p->health = 0;
}
void game_explosion(float, float, int, int, int, int, int, int) {}
void game_spawnitem(int typ, int x, int y, int, int, int, int) { Titem::add(-1, typ, x, y); }
void game_message(int, int, const String&, int, int) {}
void game_roundend_mode(int, int, int, int) {}

}  // namespace zk

namespace zk {

void game_soundpos(int, int, const String&, int) {}
void game_changename(int, const String&, int, int, int) {}

}  // namespace zk
