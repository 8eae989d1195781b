// Bots through the real binary: the join queue and their names, a broken bot
// script freezing them once, automatic filling around a test client, and our
// own bot script playing whole rounds on the default map.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::JoinClient;
using zk::testkit::JoinFields;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// Prints "JOINED <frame> <id> <bot> <name>" and "LEFT <id>", counting frames
// with the hook that runs every frame.
const char* kWatch = R"lua(
frames = 0
function onframe() frames = frames + 1 end
function onjoin(id)
  print('JOINED ' .. frames .. ' ' .. id .. ' ' .. tostring(player(id, 'bot')) .. ' ' .. player(id, 'name'))
end
function onleave(id) print('LEFT ' .. id) end
addhook('frame', 'onframe')
addhook('join', 'onjoin')
addhook('leave', 'onleave')
)lua";

struct Joined {
    int frame = 0;
    int id = 0;
    bool bot = false;
    std::string name;
};

class Bots : public ::testing::Test {
protected:
    void start(const std::string& cfg) {
        dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 16\r\nsv_rcon pw\r\n" + cfg);
        dir.write("sys/lua/autorun/watch.lua", kWatch);
        port = server.host(dir.path(), "zk_outpost");
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : server.lines()) std::printf("| %s\n", l.c_str());
    }
    // Waits for the n-th JOINED line; all of them so far.
    std::vector<Joined> joined(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        server.wait_for_match([&](const std::string&) { return parse_joined().size() >= n; }, timeout);
        return parse_joined();
    }
    std::vector<Joined> parse_joined() const {
        std::vector<Joined> out;
        for (const auto& line : server.lines()) {
            if (line.rfind("JOINED ", 0) != 0) continue;
            std::istringstream in(line.substr(7));
            Joined j;
            std::string bot;
            in >> j.frame >> j.id >> bot;
            std::getline(in >> std::ws, j.name);
            j.bot = bot == "true";
            out.push_back(j);
        }
        return out;
    }
    size_t count(const std::string& text) const {
        const auto& lines = server.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    // Runs a console line by remote control and waits until the server has
    // run it.
    void command(const std::string& line) {
        static int n = 0;
        const std::string mark = "sync " + std::to_string(++n);
        if (!operator_) operator_ = std::make_unique<JoinClient>(port);
        operator_->rcon("pw", line);
        operator_->rcon("pw", "echo " + mark);
        ASSERT_TRUE(server.wait_for_match([&](const std::string& l) { return l == mark; })) << line;
    }

    WorkFolder dir{true};
    ServerProcess server;
    uint16_t port = 0;
    std::unique_ptr<JoinClient> operator_;
};

TEST_F(Bots, QueuedBotsJoinOneByOneWithNamesFromTheFile) {
    start("bot_count 3\r\n");
    const auto j = joined(3);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_NEAR(j[0].frame, 150, 2);
    std::set<std::string> names;
    for (size_t i = 0; i < j.size(); ++i) {
        EXPECT_TRUE(j[i].bot);
        if (i > 0) {
            EXPECT_GE(j[i].frame - j[i - 1].frame, 10);
            EXPECT_LE(j[i].frame - j[i - 1].frame, 20);
        }
        ASSERT_EQ(j[i].name.rfind("[b] ", 0), 0u) << j[i].name;
        const auto file = dir.read("bots/names.txt");
        ASSERT_TRUE(file);
        EXPECT_NE(file->find(j[i].name.substr(4) + "\n"), std::string::npos) << j[i].name;
        names.insert(j[i].name);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(count("failed to load 'bot"), 0u);
}

TEST_F(Bots, WithoutTheNameFileBotsArePlayers) {
    dir.remove("bots/names.txt");
    start("bot_count 2\r\n");
    EXPECT_EQ(count("ERROR: failed to load 'bot\\names.txt'"), 1u);
    const auto j = joined(2);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].name, "[b] Player");
    EXPECT_EQ(j[1].name.rfind("[b] Player", 0), 0u);
    EXPECT_NE(j[0].name, j[1].name);
}

TEST_F(Bots, ABrokenBotScriptFreezesTheBotsOnce) {
    dir.write("bots/Standard AI.lua", "print('bot script loaded')\n"
                                      "function ai_onspawn(id) end\n"
                                      "function ai_update_dead(id) end\n"
                                      "function ai_update_living(id) error('broken living') end\n");
    start("bot_count 2\r\nmp_freezetime 0\r\n");
    const std::string freeze =
        "Freezing bots to stop Lua error msg flood! Use 'bot_freeze 0' to unfreeze bots!";
    ASSERT_TRUE(server.wait_for(freeze, std::chrono::seconds(15)));
    joined(2);
    // The server keeps answering; no further error lines come.
    command("echo still here");
    server.drain(std::chrono::milliseconds(1000));
    EXPECT_EQ(count(freeze), 1u);
    EXPECT_EQ(count("broken living"), 1u);
    EXPECT_GE(count("LUA ERROR"), 1u);
    // Unfreezing reloads the script; its error freezes them once more.
    const size_t loads = count("bot script loaded");
    command("bot_freeze 0");
    // The new freeze may come before the command's own sync line was read.
    if (count(freeze) < 2) ASSERT_TRUE(server.wait_for(freeze, std::chrono::seconds(5)));
    EXPECT_EQ(count("bot script loaded"), loads + 1);
    EXPECT_EQ(count(freeze), 2u);
}

TEST_F(Bots, AutomaticFillingMakesRoomForAPerson) {
    start("bot_autofill 1\r\nbot_keepfreeslots 1\r\nsv_maxplayers 10\r\n");
    const auto j = joined(8, std::chrono::seconds(20));
    ASSERT_EQ(j.size(), 8u);
    server.drain(std::chrono::milliseconds(2500));
    EXPECT_EQ(parse_joined().size(), 8u);  // two slots stay free
    EXPECT_EQ(count("LEFT "), 0u);
    JoinClient client(port);
    JoinFields f;
    f.name = "Person";
    auto me = client.join(dir.file("maps/zk_outpost.map"), f);
    ASSERT_EQ(me.code, 0);
    client.ready();
    client.send({20, 1, 0});
    // Within about a second one bot leaves.
    EXPECT_TRUE(server.wait_for("LEFT ", std::chrono::milliseconds(2500)));
    server.drain(std::chrono::milliseconds(500));
    EXPECT_EQ(count("LEFT "), 1u);
}

// Our own bot script on the default map: rounds end, bots buy and kill on
// both sides.
TEST_F(Bots, OurBotsPlayRoundsOnTheDefaultMap) {
    dir.write("sys/lua/autorun/count.lua", R"lua(
buys, endrounds, kills = 0, 0, {0, 0}
function onbuy(id, typ) buys = buys + 1 end
function onkill(killer, victim)
  local t = player(killer, 'team')
  if t >= 1 then kills[math.min(t, 2)] = kills[math.min(t, 2)] + 1 end
end
function onendround(mode)
  endrounds = endrounds + 1
  print('ROUND ' .. endrounds .. ' buys ' .. buys .. ' kills ' .. kills[1] .. ' ' .. kills[2])
end
addhook('buy', 'onbuy')
addhook('kill', 'onkill')
addhook('endround', 'onendround')
)lua");
    start("bot_count 8\r\nmp_roundtime 1\r\nmp_freezetime 1\r\n");
    // Which side scores first is chance (a few rounds can go to one team);
    // the rounds go on until bots have bought and both teams have killed.
    std::string last;
    const bool both_sides = server.wait_for_match(
        [&](const std::string& l) {
            int round = 0, buys = 0, kt = 0, kct = 0;
            if (std::sscanf(l.c_str(), "ROUND %d buys %d kills %d %d", &round, &buys, &kt, &kct) != 4) return false;
            last = l;
            return buys > 0 && kt > 0 && kct > 0;
        },
        std::chrono::seconds(280));
    EXPECT_TRUE(both_sides) << "last round line: " << last;
    EXPECT_EQ(count("LUA ERROR"), 0u);
}

}  // namespace
