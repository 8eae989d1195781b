// Items lying in the world or carried by players.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Titem;
using TitemRef = std::shared_ptr<Titem>;

struct Titem {
    int id = 0;
    int typ = 0;
    int player = 0;  // 0 = lying on the map
    int x = 0, y = 0;  // tile while lying on the map
    int ammo = 0, ammoin = 0;
    float rot = 0;

    static inline TList<Titem> list;

    static TitemRef add(int id, int typ, int x, int y);
    static void fadeout(int id);
    static void freedropped(int id);
    static int countAtTile(int x, int y, int typ);
    static int getattile(int x, int y, int typ);
    static void draw();
};

}  // namespace zk
