// A fresh physics world on a small tile grid for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/settings.h"
#include "core/state.h"
#include "game/player.h"
#include "lua/tile_grid.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/world/smartphysics.h"
#include "testkit/physics_reset.h"

namespace zk::test {

// Players, items, projectiles, walls and settings live in globals, so both ends of a test reset
// them. A test that changes some other global has to restore it itself.
class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        physics_forget_all();
        Tpl::freeall();
        Titem::list.clear();
        Tpro::glist.clear();
        e_server = 1;
        fpsfac = 1.0f;
        // The second field is the setting in force, which physics_update carries into
        // SmartPhysics::enabled; the first is the one merely set.
        set_sv_physics = {1, 1};
        SmartPhysics::enabled = 1;
        SmartPhysics::Initialize();
    }
    void TearDown() override {
        Tpl::freeall();
        Titem::list.clear();
        Tpro::glist.clear();
        physics_forget_all();
        clear_grid();
        e_server = 0;
        set_sv_physics = {0, 0};
    }

    // The tiles that carry a wall body, as "x,y" texts in list order.
    static std::vector<std::string> wall_tiles() {
        std::vector<std::string> out;
        for (const PhysicsWall* w : PhysicsWall::List) out.push_back(std::to_string(w->tileX) + "," + std::to_string(w->tileY));
        return out;
    }

    // The tile is the pixel divided by 32 and truncated, so 48 lies on tile 1. The item has to be
    // in Titem::list, because the item pass switches off a handle whose item has left the game.
    static std::shared_ptr<Titem> ground_item(int id, int typ, float px, float py) {
        auto it = std::make_shared<Titem>();
        it->id = id;
        it->typ = typ;
        it->x = static_cast<int>(px / 32);
        it->y = static_cast<int>(py / 32);
        Titem::list.add(it);
        PhysicsItem::Set(it, px, py);
        return it;
    }

    // Lookups need both id and owner. The record keeps the fraction of the position, while the
    // body is placed on whole pixels.
    static std::shared_ptr<Tpro> lying_projectile(int id, int owner, int typ, float px, float py) {
        auto p = std::make_shared<Tpro>();
        p->id = id;
        p->player = owner;
        p->typ = typ;
        p->x = px;
        p->y = py;
        Tpro::glist.add(p);
        PhysicsProjectile::Set(p, static_cast<int>(px), static_cast<int>(py));
        return p;
    }
};

}  // namespace zk::test
