// Dynamic objects (buildings, mines, portals, characters, script images) and
// the building type table.
#pragma once

#include <array>
#include <memory>

#include "core/array.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tdo;
using TdoRef = std::shared_ptr<Tdo>;

struct Tdo {
    int id = 0;
    int typ = 0;
    int health = 0;
    int player = 0;  // owner; the character kind for type 30
    int team = 0;
    float x = 0, y = 0;
    float rot = 0, m_rot = 0;
    // 1 when a map entity placed the object, then that entity's tile.
    std::array<int, 3> entity{};

    // Every dynamic object, newest last.
    static inline TList<Tdo> list;
    static inline int hudobjects = 0, imageCount = 0, imageCountRendered = 0;

    static TdoRef add(int id, int typ, float x, float y);
    static TdoRef spawn(int id, int typ, float x, float y, float rot, int mode, int team, int player, int send);
    static TdoRef get(int id);
    static TdoRef getatpos(int tx, int ty, int cls);
    static void kill(int id, int killer);
    static void draw_ground();
    static void draw_obstacle();
    static void draw_wall();
};

// Building type table (one entry per object type).
inline Array<String> do_name;
inline Array<String> do_iname;
inline Array<int> do_type;
inline Array<int> do_price;
inline Array<int> do_limit;
inline Array<int> do_health;
// Health of a non-player character by kind.
inline Array<int> npc_hp;

}  // namespace zk
