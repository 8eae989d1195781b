// Hostages.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Thostage;
using ThostageRef = std::shared_ptr<Thostage>;

struct Thostage {
    int id = 0;
    int health = 100;
    int follow = 0;  // the player the hostage follows, 0 none
    float x = 0, y = 0;  // world position
    int tilex = 0, tiley = 0;
    int temp = 0;  // 1 once the current shot has hit it

    static inline TList<Thostage> list;

    static ThostageRef get(int id);
    void damage(int attacker, int damage);
    static void draw();
};

}  // namespace zk
