// Shared set-up of the game tests: a fresh transport with a manual clock, the
// weapon and game-mode tables built, hosting, and players made by `Tpl::add`
// on the transport's connections.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/maplook.h"
#include "game/session.h"
#include "game/modes.h"
#include "game/player.h"
#include "lua/hooks.h"
#include "lua/lua_host.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "net/udp/transport_fixture.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"

namespace zk::gametest {

using testpeer::Bytes;
using testpeer::Peer;

// A sound that counts how often it starts.
struct CountingSound : TSound {
    mutable int cues = 0;
    TChannelRef Cue() const override {
        ++cues;
        return nullptr;
    }
};

class GameTest : public testpeer::TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        free_world_things();
        e_server = 1;
        e_state_set = 2;
        ms = 0;
        set_silent = 0;
        set_debuglog = 0;
        set_sv_gamemode = {0, 0};
        set_sv_infammo = {0, 0};
    }
    void TearDown() override {
        free_world_things();
        lua_reset();
        e_player = nullptr;
        // A client's purchases fill the automatic buying's slots.
        hud_autobuy_primary = hud_autobuy_secondary = 0;
        in_down_attack = in_down_attack2 = in_down_use = in_hit_use = in_down_showscores = 0;
        in_blockmodeswitch = 0;
        e_server_ip = 0;
        e_server_port = 0;
        e_server = 0;
        e_state_set = 0;
        set_sv_gamemode = {0, 0};
        set_sv_ff = {0, 0};
        set_silent = 1;
        TransportFixture::TearDown();
    }

    // Nothing a test made (players, items, projectiles, objects, hostages,
    // the flood guard's counts per player id) reaches the next test, which
    // may run in the same process.
    static void free_world_things() {
        Tfloodguard::freeall();
        Tpl::freeall();
        Titem::freeall();
        Tpro::freeall();
        Tdo::freeall();
        Thostage::freeall();
    }

    // A new player on the next free id; joined ones get a connection.
    std::shared_ptr<Tpl> player(int team = 1, bool joined = false) {
        auto p = Tpl::add(1, -1);
        p->team = team;
        p->health = 100;
        if (joined) {
            peers_.push_back(std::make_unique<Peer>());
            p->con = con_of(*peers_.back());
            p->ip = p->con->ip;
            p->port = p->con->port;
            p->net_mode = 1;
        }
        return p;
    }

    // A player that only reports the blasts reaching it, through the hook of
    // `watch_hits`, far from dying.
    std::shared_ptr<Tpl> probe(float x, float y, int team = 2) {
        auto p = player(team);
        p->x = x;
        p->y = y;
        p->health = p->maxhealth = 100000;
        return p;
    }
    // A "hit" hook on the script state that prints "hit <victim> <source>
    // <weapon> <amount>" and refuses the damage, so nobody is hurt or told.
    static void watch_hits() {
        lua_pcmd(u"function onprobe(v, s, w, hp, ap, raw) print('hit '..v..' '..s..' '..w..' '..raw) return 1 end", 0, 0);
        addhook(u"hit", u"onprobe", 0);
    }
    static std::string hit_line(int victim, int source, int weapon, int amount) {
        return "hit " + std::to_string(victim) + " " + std::to_string(source) + " " + std::to_string(weapon) + " " +
               std::to_string(amount);
    }

    // Every message byte written for the player since the last call.
    static Bytes sent(const std::shared_ptr<Tpl>& p) {
        Bytes all;
        if (!p->con) return all;
        for (const auto& packet : p->con->out) all.insert(all.end(), packet->d.begin(), packet->d.end());
        p->con->out.clear();
        p->con->lp.reset();
        return all;
    }

    // Turns this process into a client of the test peer, `self` its local
    // player.
    void become_client(const std::shared_ptr<Tpl>& self) {
        e_server = 0;
        e_player = self;
        e_server_ip = testpeer::kLoopback;
        e_server_port = peer.port();
    }
    // Every message byte the client wrote to its server since the last call.
    Bytes to_server() {
        Bytes all;
        auto c = Tudp_con::get(testpeer::kLoopback, peer.port(), 1);
        for (const auto& packet : c->out) all.insert(all.end(), packet->d.begin(), packet->d.end());
        c->out.clear();
        c->lp.reset();
        return all;
    }

    // The lines printed while f runs (colour codes removed).
    template <class F>
    static std::vector<std::string> printed(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        std::string out = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        for (size_t p = 0, n; p < out.size(); p = n + 1) {
            n = out.find('\n', p);
            if (n == std::string::npos) n = out.size();
            lines.push_back(out.substr(p, n - p));
        }
        return lines;
    }

    // The peer behind a joined player's connection.
    Peer& peer_of(const std::shared_ptr<Tpl>& p) {
        for (auto& peer : peers_)
            if (peer->port() == p->port) return *peer;
        throw std::logic_error("no peer");
    }

private:
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace zk::gametest
