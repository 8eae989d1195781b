// Shared set-up of the world tests: a temporary working folder holding the
// test tile sets, the world tables built, console lines captured.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/transfer.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "objects/weapons.h"
#include "testkit/server_process.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/world.h"

namespace zk::worldtest {

namespace fs = std::filesystem;

// Where the build wrote the test maps and tile sets (see tools/mapmaker).
inline std::string fixtures_dir() { return testkit::build_dir() + "/tests/world/fixtures"; }

// A sound as a client's media layer loads it: it counts its starts, and each
// start hands out a channel that plays until stopped (or told it ended).
struct CountedSound : TSound {
    struct Channel : TChannel {
        int playing = 1, stops = 0;
        int Playing() override { return playing; }
        void stop() override {
            playing = 0;
            ++stops;
        }
    };
    mutable int cues = 0;
    mutable std::shared_ptr<Channel> last;
    TChannelRef Cue() const override {
        ++cues;
        last = std::make_shared<Channel>();
        return last;
    }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        folder_ = std::make_unique<testkit::WorkFolder>();
        fs::current_path(folder_->path());
        fs::copy(fixtures_dir() + "/gfx", "gfx", fs::copy_options::recursive);
        set_platform_clock(&clock_);
        millisecs_start = 0;
        ms = 0;
        set_silent = 0;
        set_debuglog = 0;
        con_silent = 0;
        e_server = 0;
        e_state_set = 0;
        map_tables_create();
        world_tables_setup();
        weapons_create_arrays();
        weapons_setup();
        clear();
        Tpl::list.clear();
        map_xsize = map_ysize = 0;
    }

    void TearDown() override {
        clear();
        set_volume = 0;
        set_mapsounds = 0;
        e_soundsPlayedThisFrame = 0;
        Tpl::list.clear();
        Ttimer::freeall();
        set_platform_clock(nullptr);
        fs::current_path(old_cwd_);
        folder_.reset();
    }

    // Copies a test map into maps/.
    void use_map(const std::string& name) {
        fs::copy_file(fixtures_dir() + "/maps/" + name + ".map", "maps/" + name + ".map",
                      fs::copy_options::overwrite_existing);
    }

    // Runs f and returns the console lines it printed (colour codes removed).
    std::vector<std::string> lines_of(const std::function<void()>& f) {
        ::testing::internal::CaptureStdout();
        f();
        std::string out = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        size_t p = 0;
        while (p < out.size()) {
            size_t n = out.find('\n', p);
            if (n == std::string::npos) n = out.size();
            lines.push_back(out.substr(p, n - p));
            p = n + 1;
        }
        return lines;
    }

    // Loads a test map and returns the result with the printed lines.
    int load(const std::string& name, std::vector<std::string>* lines = nullptr) {
        use_map(name);
        int result = 0;
        auto out = lines_of([&] { result = map_load(latin1(name), u"maps/"); });
        if (lines) *lines = out;
        return result;
    }

    // Sets the clock to `t` ms since start and takes it as the frame's time.
    void at(int32_t t) {
        clock_.now = t;
        ms = t;
    }

    // A new entity of that type on tile (x, y).
    std::shared_ptr<Te> entity(int typ, int x, int y, const char16_t* name = u"", const char16_t* trigger = u"") {
        auto e = Te::add();
        e->typ = typ;
        e->x = x;
        e->y = y;
        e->name = name;
        e->trigger = trigger;
        return e;
    }

    // Gives the entity a registered sound that the client's media layer
    // loaded, with the volume turned up; the test's TearDown turns it down.
    std::shared_ptr<CountedSound> loaded_sound(Te& e) {
        auto sound = std::make_shared<CountedSound>();
        e.res = std::make_shared<Tres>();
        e.res->typ = 2;
        e.res->sound = sound;
        set_volume = 100;
        e_soundsPlayedThisFrame = 0;
        return sound;
    }

    testkit::WorkFolder& folder() { return *folder_; }
    ManualClock clock_{0};

private:
    fs::path old_cwd_;
    std::unique_ptr<testkit::WorkFolder> folder_;
};

}  // namespace zk::worldtest
