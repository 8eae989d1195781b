// Lag compensation: each living player's recent positions, newest first, so
// that a shot tests its targets where the shooter saw them.
#include <cmath>
#include <memory>

#include "console/settings.h"
#include "game/player.h"

namespace zk {

void Tmn::addPlayerNode(Tpl& player) {
    auto node = std::make_shared<Tmn>();
    node->x = static_cast<int>(player.x);
    node->y = static_cast<int>(player.y);
    player.nodes.add_first(node);
    // Trimmed to the bound after every insertion, also when the setting was
    // lowered meanwhile, so the history never outgrows it.
    const int64_t keep = static_cast<int64_t>(set_sv_lagcompensation) * 6;
    while (!player.nodes.empty() && static_cast<int64_t>(player.nodes.size()) > keep)
        player.nodes.remove(player.nodes.last().get());
}

void Tmn::getCompensatedPlayerPosition(const Tpl& shooter, const Tpl& target) {
    xpos = static_cast<int>(target.x);
    ypos = static_cast<int>(target.y);
    const int ping = shooter.ping;
    if (ping == 65535 || ping == 65534 || ping <= 10) return;
    if (set_sv_lagcompensationdivisor < 1) return;
    const double n = std::ceil(static_cast<double>(ping) / static_cast<double>(set_sv_lagcompensationdivisor));
    if (n <= 0) return;
    int64_t k = 0;
    for (const auto& node : target.nodes) {
        if (++k == static_cast<int64_t>(n)) {
            xpos = node->x;
            ypos = node->y;
            return;
        }
    }
    // Fewer nodes than asked for: the oldest one.
    if (auto oldest = target.nodes.last()) {
        xpos = oldest->x;
        ypos = oldest->y;
    }
}

void Tmn::resetPlayer(Tpl& player) { player.nodes.clear(); }

}  // namespace zk
