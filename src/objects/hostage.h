// Hostages: the people the CTs lead to a rescue point in the Standard mode.
// A following hostage walks behind its leader one tile at a time along a
// path; every change pays or costs money and is told to the clients with
// message 29. The server decides, clients repeat the walk to show it.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Thostage;
struct Tpl;
using ThostageRef = std::shared_ptr<Thostage>;

// Hostage ids run from 1 to this.
constexpr int kHostageMaxId = 255;

struct Thostage {
    // Units a hostage walks per frame.
    static constexpr int speed = 4;

    int id = 0;
    // 1..100 alive, 0 rescued, -1 killed (then already out of the list).
    int health = 100;
    int follow = 0;  // the player the hostage follows, 0 none
    int used = 0;    // 1 once a CT has used it (the first-use reward is paid)
    int look = 0;    // skin 0..7
    float x = 0, y = 0;  // centre, world units
    float rot = 0;       // degrees, 0 up, clockwise
    // Client walking animation.
    int movedframe = 0, lastmove = 0, laststep = 0, feetframe = 0, feettimer = 0, feetrot = 0, rotoffset = 0;
    int blocked = 0;       // frames to wait before the next path step
    int tx = -1, ty = -1;  // target tile of the current step, -1 none
    int tilex = 0, tiley = 0;  // the tile it stands on (server)
    int temp = 0;  // 1 once the current shot has hit it
    int fog = 0;   // client: hidden by fog of war

    static inline TList<Thostage> list;

    // A new hostage with the lowest free id, appended to the list; the caller
    // places it. Null (after a line on standard output) when all ids are taken.
    static ThostageRef add(int mode = 1);
    static ThostageRef get(int id);
    static void freeall();
    // The per-frame pass: leaders are followed, steps walked, rescues made.
    static void draw();
    // A player starts (mode 1) or stops (any other mode) leading a hostage.
    static void use(int player, int hostage, int mode);
    // The next path step towards the leader (server).
    void findtarget();
    // Hurts this hostage; attacker 0 is nobody. A kill may kick the attacker.
    void damage(int attacker, int damage);
    // Rescues this hostage (server).
    void rescue();
    static void rescueAchievement(const Tpl&) {}
    static int livingcount();
    // A living hostage chosen at random, each with the same chance; mode 1
    // takes only those that follow nobody. Null when there is none.
    static ThostageRef getrandom(int mode);
    // The living hostage following nobody that is nearest to the player
    // (distances cut to whole numbers; the first of equal ones wins).
    static ThostageRef getclose(const Tpl& player);

    // A client applies message 29 to its copy of the hostage and to the
    // named player's money.
    static void apply_message(int id, int subtype, int a, int b);

    // The round start's hostages: one for every hostage entity of the map
    // in the Standard mode, after the old ones are gone.
    static void roundstart();
};

}  // namespace zk
