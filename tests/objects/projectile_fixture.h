// Projectile tests: hosting on an open 20 x 20 floor, a frame clock the test
// steps by hand, and hooks that print their arguments.
#pragma once

#include <string>
#include <vector>

#include "console/parse.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "lua/tile_grid.h"
#include "objects/hostage.h"
#include "objects/projectile.h"

namespace zk::gametest {

class ProjectileTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        test::draw_grid(std::vector<std::string>(20, std::string(20, '.')));
        Tpro::freeall();
        Thostage::list.clear();
        set_sv_damagefactor = 1.0f;
        fpsfac = 1.0f;
        sec_over = 0;
        t100_over = 0;
    }
    void TearDown() override {
        Tpro::freeall();
        Thostage::list.clear();
        test::clear_grid();
        fpsfac = 1.0f;
        sec_over = 0;
        t100_over = 1;
        GameTest::TearDown();
    }

    // Hooks that print "projectile a b c d e" and "impact a b c d e f".
    static void print_hooks(const char16_t* extra = u"") {
        lua_reset();
        lua_pcmd(String(u"function onpro(...) print('projectile ' .. table.concat({...}, ' ')) end\n"
                        u"function onimpact(...) print('impact ' .. table.concat({...}, ' ')) end\n") +
                     extra,
                 0, 0);
        addhook(u"projectile", u"onpro", 0);
        addhook(u"projectile_impact", u"onimpact", 0);
    }

    // A flying projectile placed by hand.
    static TproRef flying(int typ, float x, float y, float dir, float flydist, int owner = 1) {
        auto p = Tpro::add(-1, typ, owner);
        p->x = x;
        p->y = y;
        p->dir = p->rot = dir;
        p->flydist = flydist;
        return p;
    }

    // Flight frames until the projectile leaves the flying list (at most n).
    static int fly_until_gone(const TproRef& p, int n = 10000) {
        int frames = 0;
        while (Tpro::list.contains(p.get()) && frames < n) {
            Tpro::draw_flying();
            ++frames;
        }
        return frames;
    }

    static bool lying(const TproRef& p) { return Tpro::glist.contains(p.get()); }
};

}  // namespace zk::gametest
