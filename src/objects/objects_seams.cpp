// What the world's entities and map reset use until the game objects land.
#include <cmath>

#include "core/random.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"

namespace zk {

namespace {

template <class T>
int lowest_free_id(const TList<T>& list) {
    for (int id = 1;; ++id) {
        bool used = false;
        for (const auto& o : list)
            if (o->id == id) {
                used = true;
                break;
            }
        if (!used) return id;
    }
}

template <class T>
void remove_id(TList<T>& list, int id) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->id == id) list.remove(it.link());
}

}  // namespace

void Tdo::draw_ground() {}
void Tdo::draw_obstacle() {}
void Tdo::draw_wall() {}

ThostageRef Thostage::get(int id) {
    for (const auto& h : list)
        if (h->id == id) return h;
    return nullptr;
}
ThostageRef Thostage::getrandom(int mode) {
    std::vector<ThostageRef> candidates;
    for (const auto& h : list)
        if (h->health > 0 && (mode != 1 || h->follow == 0)) candidates.push_back(h);
    if (candidates.empty()) return nullptr;
    return candidates[static_cast<size_t>(Rand(0, static_cast<int32_t>(candidates.size()) - 1))];
}
ThostageRef Thostage::getclose(const Tpl& player) {
    ThostageRef best;
    int64_t bestdist = 10000000;
    for (const auto& h : list) {
        if (h->health <= 0 || h->follow != 0) continue;
        const double dx = h->x - player.x, dy = h->y - player.y;
        const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
        if (d < bestdist) {
            best = h;
            bestdist = d;
        }
    }
    return best;
}
void Thostage::damage(int, int dmg) { health -= dmg; }
void Thostage::draw() {}

}  // namespace zk

// The shot's physics stage until the physics world offers its bullet test.
#include "objects/shoot.h"

namespace zk {

bool shot_physics_hit(float, float, float, float, float, float, float&, float&) { return false; }

}  // namespace zk

// The physics parent of a script image until the physics world offers its
// handle table: no physics thing exists.
#include "objects/image.h"

namespace zk {

std::shared_ptr<PhysicsUniqueID> image_physics_handle(int, int) { return nullptr; }
bool physics_handle_of(int, int&, int&) { return false; }

}  // namespace zk
