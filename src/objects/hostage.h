// Hostages.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Thostage;
struct Tpl;
using ThostageRef = std::shared_ptr<Thostage>;

struct Thostage {
    int id = 0;
    int health = 100;
    int follow = 0;  // the player the hostage follows, 0 none
    int used = 0;    // 1 once a CT has used it
    int look = 0;    // skin 0..7
    float x = 0, y = 0;  // world position
    float rot = 0;       // degrees
    int tilex = 0, tiley = 0;
    int temp = 0;  // 1 once the current shot has hit it

    static inline TList<Thostage> list;

    static ThostageRef get(int id);
    // A living hostage chosen at random, each with the same chance; mode 1
    // takes only those that follow nobody. Null when there is none.
    static ThostageRef getrandom(int mode);
    // The living hostage following nobody that is nearest to the player
    // (distances cut to whole numbers; the first of equal ones wins).
    static ThostageRef getclose(const Tpl& player);
    void damage(int attacker, int damage);
    static void draw();
};

}  // namespace zk
