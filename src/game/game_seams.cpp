// The least the game rules must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "game/game.h"
#include "game/player.h"

namespace zk {

std::shared_ptr<Tpl> Tpl::get(int id) {
    if (id <= 0) return nullptr;
    for (const auto& p : list)
        if (p->id == id) return p;
    return nullptr;
}

void game() {}
void gmode_setup() {}
void game_serversettings(int, int, const String&) {}

std::shared_ptr<Tstats_general> Tstats_general::getstats() {
    static auto today = std::make_shared<Tstats_general>();
    return today;
}
void Tstats_user::GenerateTop() {}
void stats_save() {}
void stats_generateoutput() {}

}  // namespace zk

namespace zk {

void game_soundpos(int, int, const String&, int) {}
void game_changename(int, const String&, int, int, int) {}

}  // namespace zk
