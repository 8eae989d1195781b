// Shared set-up of the dynamic-object tests: the game fixture with the
// object type table built, the building rules at their defaults and a small
// tile grid ('.' floor, '#' wall).
#pragma once

#include <string>
#include <vector>

#include "console/parse.h"
#include "core/language.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "objects/dynobject.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk::gametest {

class DoTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        language_load(u"EN-English");
        do_setup();
        entity_types_setup();
        Tdo::freeall();
        Ted::freeall();
        set_sv_killteambuildings = 2;
        set_sv_killbuildingmoney = 1;
        set_sv_killbuildings = 1;
        set_sv_teleportreload = 5;
        set_debug = 0;
        grid({"..........", "..........", "..........", "..........", "..........", "..........",
              "..........", "..........", "..........", "#........."});
    }
    void TearDown() override {
        Tdo::freeall();
        Ted::freeall();
        Te::freeall();
        map_create_arrays(0, 0);
        map_xsize = map_ysize = 0;
        GameTest::TearDown();
    }

    static void grid(const std::vector<std::string>& rows) {
        map_modes_create();
        map_tls_grow(256);
        map_tls_mode[0] = 0;  // floor
        map_tls_mode[1] = 1;  // wall
        const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
        map_create_arrays(w, h);
        map_xsize = w - 1;
        map_ysize = h - 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) map(x, y) = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 1 : 0;
        map_update(1, 1, 1, -1, -1, -1, -1);
    }

    static void run(const std::string& line) { parse(latin1(line)); }

    // A message as bytes: its id, then each value as a little-endian short
    // when marked so, else one byte.
    static Bytes msg(std::initializer_list<int> bytes) {
        Bytes b;
        for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
        return b;
    }
    static Bytes msg_id(int id, int oid, std::initializer_list<int> rest) {
        Bytes b{static_cast<uint8_t>(id), static_cast<uint8_t>(oid & 0xFF), static_cast<uint8_t>(oid >> 8)};
        for (int v : rest) b.push_back(static_cast<uint8_t>(v));
        return b;
    }

    // An entity of that type standing on tile (x, y).
    static TeRef test_entity(int typ, int x, int y, std::initializer_list<int> ints = {}) {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = y;
        int i = 0;
        for (int v : ints) e->ints[static_cast<size_t>(i++)] = v;
        return e;
    }

    // An object spawned the way the console does, as the server.
    static TdoRef building(int typ, int tx, int ty, int team = 1, int owner = 0) {
        return Tdo::spawn(-1, typ, tx * 32, ty * 32, 0, 0, team, owner, 0);
    }
};

}  // namespace zk::gametest
