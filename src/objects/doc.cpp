// Collision boxes of characters and script images.
#include <cmath>

#include "objects/dynobject.h"
#include "world/player.h"

namespace zk {

TdocRef Tdoc::add(const TdoRef& object, int xo, int yo, int w, int h) {
    if (!object) return nullptr;
    // An object has at most one box, so an earlier one goes first. The object owns its box while
    // the box refers back weakly, which avoids a reference cycle.
    remove(*object);
    auto box = std::make_shared<Tdoc>();
    box->_do = object;
    box->xo = xo;
    box->yo = yo;
    box->w = w;
    box->h = h;
    box->link_ = list.add(box);
    object->col = box;
    return box;
}

void Tdoc::remove(Tdo& object) {
    if (!object.col) return;
    list.remove(object.col->link_);
    object.col = nullptr;
}

bool Tdoc::place(int& left, int& top) const {
    auto o = _do.lock();
    if (!o) return false;
    float bx = o->x, by = o->y;
    if (o->typ == 40) {
        const int m = o->mode;
        if (m == 2) return false;  // a HUD image has no place in the world
        int follow = 0;
        // These mode ranges attach the image to a player from 1 to 32: mode 140 gives player 8. If
        // there is no such player, the image's own position stands.
        if (m >= 101 && m <= 132) follow = m - 100;
        else if (m >= 133 && m <= 164) follow = m - 132;
        else if (m >= 201 && m <= 232) follow = m - 200;
        if (follow > 0)
            if (auto p = Tpl::get(follow)) {
                bx = p->x;
                by = p->y;
            }
    }
    const double l = static_cast<double>(xo) + bx, t = static_cast<double>(yo) + by;
    // Rejects NaN and keeps the casts below within int range.
    if (!std::isfinite(l) || !std::isfinite(t) || std::fabs(l) > 2e9 || std::fabs(t) > 2e9) return false;
    left = static_cast<int>(l);
    top = static_cast<int>(t);
    return true;
}

namespace {

bool contains(const Tdoc& box, int x, int y) {
    int left = 0, top = 0;
    if (!box.place(left, top)) return false;
    // The far edges are summed in 64 bits because left may be near 2e9. Both edges count as
    // inside: a character at x 100 has its box from 84 to 116.
    const int64_t px = x, py = y;
    return px >= left && px <= static_cast<int64_t>(left) + box.w && py >= top &&
           py <= static_cast<int64_t>(top) + box.h;
}

}  // namespace

int Tdoc::checkpointcollision(int x, int y) {
    bool hit = false;
    for (const auto& box : list) {
        if (!contains(*box, x, y)) continue;
        // Cleared only at the first hit, so a miss leaves the objects of the previous hit in
        // clist.
        if (!hit) clist.clear();
        hit = true;
        if (auto o = box->_do.lock()) clist.add(o);
    }
    return hit ? 1 : 0;
}

int Tdoc::checkwallcollision(int x, int y) {
    // Stops at the first wall box and leaves clist untouched, unlike checkpointcollision.
    for (const auto& box : list)
        if (box->mode >= 200 && contains(*box, x, y)) return 1;
    return 0;
}

}  // namespace zk
