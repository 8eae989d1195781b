// The player record: one per human player or bot. This holds the fields the
// other subsystems read; the game rules add the rest.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tudp_con;

struct Tpl {
    int id = 0;
    String name;
    int32_t ip = 0;
    int port = 0;
    std::shared_ptr<Tudp_con> con;  // none for bots
    int ping = 0;
    int net_mode = 0;  // 1 once fully joined
    int bot = 0;
    int team = 0;      // 0 spectator, 1 T, 2 CT, 3 VIP
    float x = 0, y = 0, rot = 0;
    int tilex = 0, tiley = 0;
    int health = 0, maxhealth = 100, armor = 0, money = 0;
    int weapon = 0, prevwpn = 0;
    int flag = 0;
    int nv = 0;
    int validrconpw = 0;
    int votekick = 0, votemap = 0, lastvote = 0;
    int bomb = 0;
    int net_changemap = 0;  // 1 once the client answered a map change

    static inline TList<Tpl> list;
    // The player with that id (ids above 0), or null.
    static std::shared_ptr<Tpl> get(int id);
    // Removes the player record with that id; every record.
    static void free(int id);
    static void freeall();
    // Living players whose tile lies in the tile rectangle.
    static int count_in_area(int x, int y, int w, int h);
    // Living players of team 1, or with 2 of teams 2 and 3.
    static int count_living(int team);
    // The tile logic for the tile the player stands on.
    void tilepos(int a);
    // The per-frame pass of every player.
    static void drawAll();
};

}  // namespace zk
