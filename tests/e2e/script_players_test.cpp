// The script functions that read players, items and images, checked by an
// autorun script in the real server while two test clients are joined.
#include <gtest/gtest.h>

#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// A remote line naming "runchecks" runs the checks; each prints "CHECK <name>
// ok" or "CHECK <name> FAIL <value>".
const char* kChecks = R"lua(
local function check(name, ok, got)
  print('CHECK ' .. name .. (ok and ' ok' or (' FAIL ' .. tostring(got))))
end
local function listtext(t)
  local s = {}
  for i, v in ipairs(t) do s[i] = tostring(v) end
  return table.concat(s, ' ')
end
function onlog(line)
  if done or not string.find(line, 'runchecks', 1, true) then return end
  done = true
  check('ip', player(1, 'ip') == '127.0.0.1', player(1, 'ip'))
  print('PORT ' .. player(1, 'port') .. ' ' .. player(2, 'port'))
  check('bot', player(1, 'bot') == false)
  check('exists 0', player(0, 'exists') == false)
  check('Health', player(1, 'Health') == false)
  check('weapon', player(1, 'weapon') == 0 and player(1, 'weapontype') == 0, player(1, 'weapon'))
  check('votemap', player(1, 'votemap') == '', player(1, 'votemap'))
  check('mousex', player(1, 'mousex') == -1, player(1, 'mousex'))
  check('mousedist', player(1, 'mousedist') == -1, player(1, 'mousedist'))
  check('team2', listtext(player(0, 'team2')) == '2', listtext(player(0, 'team2')))
  check('table', listtext(player(0, 'table')) == '1 2', listtext(player(0, 'table')))
  local x, y = player(1, 'x'), player(1, 'y')
  local close = ' ' .. listtext(closeplayers(x, y, 100000)) .. ' '
  check('spectator not close', player(1, 'team') == 0 and not close:find(' 1 '), close)
  check('filter 3', #closeplayers(x, y, 100000, 3) == 0)
  check('itemtype 100', itemtype(100, 'name') == false)
  check('objecttype 50', objecttype(50, 'name') == false)
  check('stats count', stats(0, 'count') == 0, stats(0, 'count'))
  check('no image', image('', 0, 0, 1) == 0)
  local id = image('gfx/none.png', 0, 0, 1)
  check('image', id > 0, id)
  check('imageparam framecount', imageparam(id, 'framecount') == 0)
  print('CHECKS DONE')
end
addhook('log', 'onlog')
)lua";

// The script does the checking inside the server, while the test sets the scene and counts the
// verdicts. The order matters: both clients join, the second takes its team, and only then does
// the remote line start the checks, which run once.
TEST(ScriptPlayers, AutorunChecksWithTwoClients) {
    WorkFolder dir(true);
    dir.write("sys/server.cfg", "sv_maxplayers 8\r\nsv_rcon pw\r\ndebuglog 1\r\n");
    dir.write("sys/lua/autorun/check.lua", kChecks);
    ServerProcess p;
    const auto port = p.host(dir.path(), "zk_outpost");
    ASSERT_NE(port, 0);
    JoinClient a(port), b(port);
    // The script addresses the players as 1 and 2, so a has to join before b.
    ASSERT_EQ(a.join(dir.file("maps/zk_outpost.map")).code, 0);
    zk::testkit::JoinFields f;
    f.name = "Second";
    auto second = b.join(dir.file("maps/zk_outpost.map"), f);
    ASSERT_EQ(second.code, 0);
    // The second client joins the CTs; the first stays a spectator.
    b.ready();
    b.send({20, 2, 0});
    // Waiting until a is told of the team change makes sure the server has applied it. Without
    // this the 'team2' check, which expects just player 2, could run too early.
    ASSERT_TRUE(a.await({20, static_cast<uint8_t>(second.id), 2}, 3000, true));

    // The text need not be a command: the log hook looks for the word in the logged line.
    a.rcon("pw", "runchecks");
    ASSERT_TRUE(p.wait_for("CHECKS DONE"));
    int checks = 0;
    for (const auto& line : p.lines()) {
        if (line.rfind("CHECK ", 0) != 0) continue;
        ++checks;
        // A failed check ends in its value instead of " ok", and the whole line is shown with the
        // failure.
        EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
    }
    // The exact count catches a check that was dropped without a trace. It has to change with the
    // script.
    EXPECT_EQ(checks, 18);
    auto printed = [&](const std::string& want) {
        for (const auto& line : p.lines())
            if (line == want) return true;
        return false;
    };
    // The ports the script reads for players 1 and 2 must be the ones the clients really use.
    EXPECT_TRUE(printed("PORT " + std::to_string(a.port()) + " " + std::to_string(b.port())));
    // Comes from the 'no image' check, where an empty path must give 0 and also print an error.
    EXPECT_TRUE(printed("LUA ERROR: image - can't load image at ''"));
    // Both joined clients are told about the image.
    const Bytes created = {51, 0, 12, 'g', 'f', 'x', '/', 'n', 'o', 'n', 'e', '.', 'p', 'n', 'g'};
    // The 12 is the length of "gfx/none.png". Only the start of the message is compared, not the
    // position or mode.
    EXPECT_TRUE(a.await(created, 3000, true));
    EXPECT_TRUE(b.await(created, 3000, true));
}

}  // namespace
