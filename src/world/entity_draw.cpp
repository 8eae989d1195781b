// The per-frame passes over the entity list. On the server every drawing and
// sound is empty; what remains are the timed rules: flag returns, item
// spots, hurt zones, delay triggers and the generators' clocks.
#include <vector>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "objects/item.h"
#include "world/entity.h"
#include "world/trigger.h"

namespace zk {

namespace {

void flag_rule(Te& e) {
    if (e.state != 1) {
        e.ints[5] = 0;
        return;
    }
    if (sec_over != 1) return;
    const int enemy = e.ints[0] == 0 ? 2 : 1;
    bool carried = false;
    for (const auto& p : Tpl::list)
        if (p->flag > 0 && p->team == enemy) carried = true;
    if (carried) {
        e.ints[5] = 0;
        return;
    }
    if (++e.ints[5] <= 9) return;
    e.ints[5] = 0;
    Tee::run(e.x, e.y, 1, 0, 1, 0, 0);
    const int item_type = e.ints[0] == 0 ? 70 : 71;
    std::vector<int> ids;
    for (const auto& i : Titem::list)
        if (i->player == 0 && i->typ == item_type) ids.push_back(i->id);
    for (int id : ids) Titem::fadeout(id);
}

void item_spot_rule(Te& e) {
    if (e_server != 1 || e.state != 0 || e.ints[1] != 2 || sec_over != 1) return;
    if (Titem::getattile(e.x, e.y, 0) != 0) {
        e.ints[9] = 0;
        return;
    }
    ++e.ints[9];
    if (e.ints[2] <= e.ints[9]) {
        e.ints[9] = 0;
        game_spawnitem(e.ints[0], e.x, e.y, -1, 0, -1, -1);
    }
}

void hurt_rule(const Te& e) {
    if (e_server != 1 || e.state != 0 || e.ints[1] == 1 || sec_over != 1) return;
    const int w = e.ints[2] < 1 ? 1 : e.ints[2], h = e.ints[3] < 1 ? 1 : e.ints[3];
    std::vector<int> victims;
    for (const auto& p : Tpl::list)
        if (p->team > 0 && p->health != 0 && p->tilex >= e.x && p->tilex < e.x + w && p->tiley >= e.y &&
            p->tiley < e.y + h)
            victims.push_back(p->id);
    for (int id : victims) game_damage(id, 0, e.ints[0], 0, 239, 0, 0);
}

void weather_rule(Te& e) {
    if (e.state != 0 || e.ints[0] != 5 || sec_over != 1) return;
    // Thunderstorm: the countdown to the next flash and thunder clap.
    if (e.ints[9] == 0) {
        e.ints[9] = Rand(10, 30);
        return;
    }
    --e.ints[9];
    if (e.ints[9] == 2) Rnd(0, 0.3);  // the flash of the clients' view
}

void fx_rule(Te& e) {
    if (e.state != 0) return;
    if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(e.ints[9])) < e.ints[5]) return;
    e.ints[9] = ms;
}

void delay_rule(Te& e) {
    if (e_server != 1 || e.state != 1) return;
    if (!e.timer) {
        e.timer = Ttimer::set(0);
        return;
    }
    const int32_t passed = e.timer->elapsed();
    const bool due = e.ints[1] < 1 ? passed > int64_t{e.ints[0]} * 1000 : passed > e.ints[1];
    if (!due) return;
    e.state = 0;
    e.triggerentities(1);
}

}  // namespace

void Te::draw(int /*w*/, int /*h*/, int level, int /*screen*/) {
    if (e_state_set == 4 && set_ed_entitygraphics == 0) return;
    // Levels 0 and 1 only draw on the server.
    if (level != 2) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        TeRef e = *it;
        switch (e->typ) {
            case 15: flag_rule(*e); break;
            case 21: item_spot_rule(*e); break;
            case 27: hurt_rule(*e); break;
            case 29: e->age += 2.0f * fpsfac; break;
            case 52: weather_rule(*e); break;
            case 53: fx_rule(*e); break;
            case 94: delay_rule(*e); break;
            default: break;
        }
    }
}

}  // namespace zk
