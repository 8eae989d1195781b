// Lag compensation: each living player's recent positions, newest first, so
// that a shot tests its targets where the shooter saw them.
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "world/player.h"

namespace zk {

void Tmn::addPlayerNode(Tpl& player) {
    Tmn node;
    node.x = static_cast<int>(player.x);
    node.y = static_cast<int>(player.y);
    // Trimmed to the bound at every insertion, also when the setting was
    // lowered meanwhile, so the history never outgrows it.
    const int64_t keep = std::max<int64_t>(0, static_cast<int64_t>(set_sv_lagcompensation) * 6);
    player.nodes.push(node, static_cast<size_t>(keep));
}

void Tmn::getCompensatedPlayerPosition(const Tpl& shooter, const Tpl& target) {
    xpos = static_cast<int>(target.x);
    ypos = static_cast<int>(target.y);
    const int ping = shooter.ping;
    if (ping == 65535 || ping == 65534 || ping <= 10) return;
    if (set_sv_lagcompensationdivisor < 1) return;
    const double n = std::ceil(static_cast<double>(ping) / static_cast<double>(set_sv_lagcompensationdivisor));
    if (n <= 0) return;
    const size_t count = target.nodes.size();
    if (count == 0) return;
    // The n-th newest node; with fewer nodes than asked for, the oldest one.
    const Tmn& node = n <= static_cast<double>(count) ? target.nodes.at(static_cast<size_t>(n) - 1) : *target.nodes.last();
    xpos = node.x;
    ypos = node.y;
}

void Tmn::resetPlayer(Tpl& player) { player.nodes.clear(); }

}  // namespace zk
