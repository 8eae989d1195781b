// Leaving a hosted game: the leave message to every joined player, the
// hooks, bots and time-outs, a server shutdown and the client's request.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "console/con.h"
#include "client/gui/hud.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "console/settings.h"
#include "core/language.h"
#include "core/state.h"
#include "core/transfer.h"
#include "core/frameclock.h"
#include "core/mods.h"
#include "game/game.h"
#include "game/player.h"
#include "lua/lua_host.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/transport_fixture.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/weapons.h"
#include "game/modes.h"
#include "testkit/scratch.h"

namespace zk::testpeer {
namespace {

// Hosts a game on the loopback transport of the base fixture. SetUp hooks three Lua events to
// printing functions, add_player seats players, and a test runs its leave inside printed(), so
// hook calls and console lines come back as one ordered list. What went over the wire is checked
// apart, with sent().
class netLeave : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        Tpl::list.clear();
        e_server = 1;
        // State 2 stands for a running game throughout these tests; a leave that tears the game
        // down is recognised by the value going back to 0.
        e_state_set = 2;
        set_debuglog = 0;
        set_silent = 0;
        lua_reset();
        // Every hook call prints its name and arguments.
        lua_pcmd(u"function on(h) return function(...) print(h .. ' ' .. table.concat({...}, ' ')) end end\n"
                 u"leave_fn, disconnect_fn, shutdown_fn = on('leave'), on('disconnect'), on('shutdown')\n"
                 u"addhook('leave', 'leave_fn') addhook('disconnect', 'disconnect_fn') "
                 u"addhook('shutdown', 'shutdown_fn')",
                 0, 0);
    }
    // The player list, the server flag, the game state and the Lua hooks are globals that outlive
    // the fixture object, so they are put back here before the base class takes its transport
    // down.
    void TearDown() override {
        Tpl::list.clear();
        e_server = 0;
        lua_reset();
        e_state_set = 0;
        set_silent = 1;
        TransportFixture::TearDown();
    }
    // Seats a player without any join handshake. With a peer he gets that peer's connection,
    // address and port; with nullptr he has no connection, which suits bots and the players a
    // client merely knows about. The name is "p" plus the id, and the notice tests below count on
    // "p3".
    std::shared_ptr<Tpl> add_player(int id, const Peer* p, int bot = 0) {
        auto pl = std::make_shared<Tpl>();
        pl->id = id;
        pl->bot = bot;
        pl->name = u"p" + str(int32_t(id));
        if (p) {
            pl->con = con_of(*p);
            pl->ip = pl->con->ip;
            pl->port = pl->con->port;
            pl->net_mode = 1;
        }
        Tpl::list.add(pl);
        return pl;
    }
    // Whether a reliable packet of the connection holds these message bytes.
    static bool sent(const std::shared_ptr<Tudp_con>& c, const Bytes& msg) {
        // Works on a copy so that lp, when set, can be searched together with the queued packets;
        // a message may still sit there and not in out. Even packet ids mark reliable packets, and
        // the bytes are searched for as one run, so the message may share its packet with others.
        std::vector<std::shared_ptr<Tudp_p>> packets = c->out;
        if (c->lp) packets.push_back(c->lp);
        for (const auto& p : packets)
            if ((p->id & 1) == 0 && std::search(p->d.begin(), p->d.end(), msg.begin(), msg.end()) != p->d.end())
                return true;
        return false;
    }
    // Runs f with stdout captured and splits the output into lines. Silence gives an empty vector,
    // which the tests use to prove that no hook ran.
    std::vector<std::string> printed(const std::function<void()>& f) {
        ::testing::internal::CaptureStdout();
        f();
        std::string out = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        // Moving p past each newline means a final newline adds no empty line: "a\nb\n" yields "a"
        // and "b", then p equals the size and the loop stops. Blank lines in between are kept.
        for (size_t p = 0, n; p < out.size(); p = n + 1) {
            n = out.find('\n', p);
            // Text after the last newline still counts as a line.
            if (n == std::string::npos) n = out.size();
            lines.push_back(out.substr(p, n - p));
        }
        return lines;
    }
    // A second remote end, so that two joined players can have separate connections.
    Peer other;
};

TEST_F(netLeave, AKickWithAReasonTellsEveryJoinedPlayerAndRunsBothHooks) {
    auto kicked = add_player(2, &peer);
    auto stays = add_player(3, &other);
    // Takes its own reference, so the connection can be examined after the leave whatever happens
    // to the player record.
    auto con = kicked->con;
    auto lines = printed([] { game_leave(2, 16, 1, u"bad"); });
    // Message number 253, the leaving player's id 2, reason 16, then the text as a length byte of
    // 3 and its characters. The kicked player gets the same bytes as the one who stays.
    const Bytes msg{253, 2, 16, 3, 'b', 'a', 'd'};
    EXPECT_TRUE(sent(con, msg));
    EXPECT_TRUE(sent(stays->con, msg));
    EXPECT_EQ(con->timeout, 27);
    EXPECT_EQ(con->kill, 27);
    EXPECT_FALSE(Tpl::get(2));
    EXPECT_EQ(lines, (std::vector<std::string>{"leave 2 16", "disconnect 2 16"}));
}

// A leaving carrier drops the bomb and the flag where he stands, and his
// images and projectiles go with him.
TEST_F(netLeave, ACarrierDropsBombAndFlagAndHisObjectsGo) {
    weapons_create_arrays();
    weapons_setup();
    gmode_setup();
    do_setup();
    Titem::freeall();
    // Items, dynamic objects and projectiles live in global lists; they are emptied here and again
    // at the end so that the counts below see just this test's objects and later tests see none of
    // them.
    Tdo::freeall();
    Tpro::freeall();
    auto pl = add_player(2, &peer);
    pl->team = 1;
    pl->health = 100;
    pl->x = pl->y = 48;
    Titem::give(2, 55, 0, 0);
    Titem::give(2, 71, 0, 0);
    // The carrier marks on the player are set by hand, alongside the two items given above.
    pl->bomb = 1;
    pl->flag = 1;
    // One dynamic object and one projectile are made to belong to player 2, so there is something
    // for the leave to clear away.
    Tdo::add(-1, 40, 0, 0)->player = 2;
    Tpro::add(-1, 54, 2);
    printed([] { game_leave(2, 0, 1, u""); });
    std::vector<int> lying;
    // An item with player 0 is held by nobody and so lies on the map. The types are sorted because
    // the order of dropping is not part of the check.
    for (const auto& it : Titem::list)
        if (it->player == 0) lying.push_back(it->typ);
    std::sort(lying.begin(), lying.end());
    EXPECT_EQ(lying, (std::vector<int>{55, 71}));
    // A dynamic object may remain in its list as long as it is no longer alive, while projectiles
    // must be gone from both of their lists.
    for (const auto& o : Tdo::list) EXPECT_FALSE(o->player == 2 && o->alive());
    for (const auto& g : Tpro::list) EXPECT_NE(g->player, 2);
    for (const auto& g : Tpro::glist) EXPECT_NE(g->player, 2);
    Titem::freeall();
    Tdo::freeall();
    Tpro::freeall();
}

// The same bot is used twice: reason 1 leaves him in the game without a hook call, and reason 8
// then removes him but runs the disconnect hook alone, not the leave hook.
TEST_F(netLeave, HooksAndBotsFollowTheReason) {
    add_player(4, nullptr, 1);
    EXPECT_TRUE(printed([] { game_leave(4, 1, 1, u""); }).empty());  // a bot stays on a ping time-out
    EXPECT_TRUE(Tpl::get(4));
    EXPECT_EQ(printed([] { game_leave(4, 8, 1, u""); }), (std::vector<std::string>{"disconnect 4 8"}));
    EXPECT_FALSE(Tpl::get(4));
    EXPECT_TRUE(printed([] { game_leave(9, 0, 1, u""); }).empty());  // nobody: nothing
}

// Player id 0 with reason 4 addresses the whole server. Clients are sent that pair, yet the hooks
// see reason 5 for each player in turn, the bot included.
TEST_F(netLeave, AServerShutdownTellsEveryoneAndRunsTheHooksWithReasonFive) {
    auto a = add_player(1, &peer);
    add_player(5, nullptr, 1);
    // A cached transfer file is planted so the test can see that the shutdown empties the cache.
    lua_filetransfer_cache[u"gfx/a.png"] = u"ab";
    auto lines = printed([] { game_leave(0, 4, 1, u""); });
    EXPECT_TRUE(sent(a->con, Bytes{253, 0, 4}));
    EXPECT_TRUE(lua_filetransfer_cache.empty());
    // The shutdown hook gets no arguments, so its printed line is the name followed by the
    // separating space.
    EXPECT_EQ(lines, (std::vector<std::string>{"leave 1 5", "disconnect 1 5", "leave 5 5", "disconnect 5 5",
                                               "shutdown "}));
}

// Both requests come through the real socket and game_net. Reason 4 from a client is ignored and
// the player stays; reason 0 on the next packet removes him, which also shows that the connection
// survived the refused request.
TEST_F(netLeave, AClientMayLeaveButNotShutTheServerDown) {
    add_player(2, &peer);
    const uint16_t first = 2;
    peer.send(port, first, {}, {253, 4});
    // Waits up to a second for the datagram to arrive, since game_net would otherwise find nothing
    // to read.
    readable(udp->fd(), 1000);
    printed([] { game_net(0); });
    EXPECT_TRUE(Tpl::get(2));
    // Reliable ids are even and go up by two, so the packet after id 2 must carry id 4 to be in
    // sequence.
    peer.send(port, first + 2, {}, {253, 0});
    readable(udp->fd(), 1000);
    auto lines = printed([] { game_net(0); });
    EXPECT_FALSE(Tpl::get(2));
    EXPECT_EQ(lines, (std::vector<std::string>{"leave 2 0", "disconnect 2 0"}));
}

// Leaves forged with a player's address and port ahead of its sequence, then
// the player's own packets of those ids (a shutdown, which a client may not
// ask for): the player stays.
// A server that leaves its game waits for its connected players to confirm
// the shutdown, at most five seconds; bots do not hold it.
TEST_F(netLeave, AServerLeavingItsGameWaitsForConnectedPlayersAtMostFiveSeconds) {
    struct Case {
        const char* name;
        bool confirms;       // the connected player answers [253][5]
        int32_t waited;      // ms since the leave began, when checked again
    } cases[] = {{"the player confirms", true, 100}, {"the wait runs out", false, 5001}};
    // The first pass ends with the game torn down, so each pass sets up the server flag, the state
    // and the players again.
    for (const auto& c : cases) {
        Tpl::list.clear();
        e_server = 1;
        e_state_set = 2;
        korb_server_mode = 0;
        add_player(2, &peer);
        add_player(5, nullptr, 1);
        // The timer is a shared global that an earlier test may have made already. Setting its
        // time to ms starts the wait now, with nothing elapsed.
        if (!e_leavetimer) e_leavetimer = Ttimer::set(0);
        e_leavetimer->time = ms;
        e_leave = 1;
        TModLoader::loadedMods.reset();
        printed([] { game_leave_check(); });
        EXPECT_EQ(e_state_set, 2) << c.name;  // a connected player is still there
        if (c.confirms) {
            peer.send(port, 2, {}, {253, 5});
            readable(udp->fd(), 1000);
            // The confirmation is handled as a leave with reason 5: it runs both hooks and takes
            // the player off the list, which is what ends the wait early.
            EXPECT_EQ(printed([] { game_net(0); }), (std::vector<std::string>{"leave 2 5", "disconnect 2 5"}));
            EXPECT_FALSE(Tpl::get(2)) << c.name;
        }
        // Moves the start of the wait back instead of sleeping. At 100 ms only the confirmation
        // can explain the end of the game, with bot 5 still seated; at 5001 ms the five-second
        // limit has just passed although player 2 never answered.
        e_leavetimer->time = ms - c.waited;
        TModLoader::loadedMods.reset();
        auto lines = printed([] { game_leave_check(); });
        EXPECT_EQ(e_state_set, 0) << c.name;
        EXPECT_EQ(e_server, 0) << c.name;
        EXPECT_EQ(e_leave, 0) << c.name;
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("----- Disconnected -----") != std::string::npos; }),
                  lines.end())
            << c.name;
        // The connection and the packet sequence it has reached must not carry over into the next
        // case.
        Tudp_con::list.clear();
    }
}

TEST_F(netLeave, ALeaveForgedAheadOfAPlayersSequenceDoesNotRemoveThePlayer) {
    game_net_ini(0);
    add_player(2, &peer);
    // The connection expects id 2 first, so these three leaves arrive ahead of their turn and must
    // not be acted on when the sequence reaches 10, 30 and 60.
    for (uint16_t id : {10, 30, 60}) peer.send(port, id, {}, {253, 0});
    readable(udp->fd(), 1000);
    printed([] { game_net(0); });
    // Thirty packets with the even ids 2 to 60, three of which reuse the forged ids. Their reason
    // 4 is refused from a client, so a vanished player could only come from a forged leave.
    for (uint16_t id = 2; id <= 60; id += 2) peer.send(port, id, {}, {253, 4});
    // The packets may take several rounds to read; the loop ends once nothing arrives for 100 ms,
    // or after ten rounds.
    for (int i = 0; i < 10 && readable(udp->fd(), 100); ++i) printed([] { game_net(0); });
    // The next expected id is 60 + 2, which proves that the whole sequence was worked through and
    // did not stall at a gap.
    EXPECT_EQ(con_of(peer)->in_id, 62);
    EXPECT_TRUE(Tpl::get(2));
}

TEST_F(netLeave, OnAClientTheServersWordFreesPlayersAndItsOwnTearsTheGameDown) {
    e_server = 0;
    // Makes the peer the server this client is joined to, so messages meant for the server can be
    // looked up on the peer's connection.
    e_server_ip = con_of(peer)->ip;
    e_server_port = peer.port();
    e_player = add_player(2, nullptr);
    add_player(3, nullptr);
    // Player 3 is not the client's own player: the hooks run here too, but the game goes on.
    EXPECT_EQ(printed([] { game_leave(3, 0, 0, u""); }), (std::vector<std::string>{"leave 3 0", "disconnect 3 0"}));
    EXPECT_FALSE(Tpl::get(3));
    EXPECT_EQ(e_state_set, 2);
    // The server's shutdown: confirmed, and the wait for it to go begins.
    if (!e_leavetimer) e_leavetimer = Ttimer::set(0);
    printed([] { game_leave(0, 4, 0, u""); });
    EXPECT_TRUE(sent(con_of(peer), Bytes{253, 5}));
    EXPECT_EQ(e_leave, 1);
    // Ends the wait by hand, so that the next leave is tested as a direct departure and not as
    // part of a shutdown.
    e_leave = 0;
    // A server's mod list was in force; leaving brings the client's own back.
    testkit::ScratchFolder dir{"leave_mods"};
    std::filesystem::create_directories("mods/own");
    dir.put("sys/mods_client.lst", "own,1\n");
    set_clientModList = {u"servers"};
    // Id 2 is the client's own player, so this word from the server ends the game here and prints
    // the reason with its text and code.
    auto lines = printed([] { game_leave(2, 16, 0, u"bye"); });
    EXPECT_EQ(set_clientModList, std::vector<String>{u"own"});
    set_clientModList.clear();
    // (The label's word comes from the language table, not loaded here.)
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.starts_with("Disconnect Reason: ") && l.ends_with(" - 'bye' (Code 16)");
                           }),
              lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("----- Disconnected -----") != std::string::npos; }),
              lines.end());
    EXPECT_EQ(e_state_set, 0);
    EXPECT_FALSE(e_player);
    EXPECT_TRUE(Tpl::list.empty());
}

TEST_F(netLeave, AClientWithoutAPlayerOfItsOwnEndsAtOnceWhenTheServerShutsDown) {
    e_server = 0;
    e_server_ip = con_of(peer)->ip;
    e_server_port = peer.port();
    if (!e_leavetimer) e_leavetimer = Ttimer::set(0);
    // A media reload says so, to show where it comes among the lines.
    TModLoader::reloadMedia = [] { con(u"media reloaded"); };
    // Calls the leave handler directly instead of going through the socket. The data therefore
    // starts after the message number: player id 0, then reason 4.
    auto shutdown_notice = [&] {
        return printed([&] {
            TModLoader::loadedMods.reset();
            udp_con = con_of(peer);
            udp_p = Tudp_p::Create();
            udp_p->d = {0, 4};
            EXPECT_EQ(n253_leave(), kNetOk);
        });
    };
    // Gives the index of the first line that contains the text, or the number of lines if there is
    // none; comparing the result with lines.size() thus checks that a text is absent.
    auto position = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
               lines.begin();
    };
    // In the middle of its join (no game yet, no player): confirmed and torn
    // down at once, the line first.
    e_state_set = 0;
    auto lines = shutdown_notice();
    EXPECT_TRUE(sent(con_of(peer), Bytes{253, 5}));
    EXPECT_EQ(e_leave, 0);
    EXPECT_LT(position(lines, "----- Disconnected -----"), position(lines, "media reloaded"))
        << ::testing::PrintToString(lines);
    // With no player of its own the client prints no reason line, only that it was disconnected.
    EXPECT_EQ(position(lines, "Disconnect Reason"), static_cast<long>(lines.size()));

    // With a player of its own it waits for the server to go; at the end of
    // the wait the line comes last.
    e_state_set = 2;
    e_player = add_player(2, nullptr);
    lines = shutdown_notice();
    EXPECT_EQ(position(lines, "----- Disconnected -----"), static_cast<long>(lines.size()));
    EXPECT_EQ(e_leave, 1);
    // One millisecond past the five-second limit, so the next check ends the wait.
    e_leavetimer->time = ms - 5001;
    lines = printed([] {
        TModLoader::loadedMods.reset();
        game_leave_check();
    });
    // The reload hook is global, and left in place it would print into the output of later tests.
    TModLoader::reloadMedia = nullptr;
    EXPECT_EQ(e_leave, 0);
    EXPECT_GT(position(lines, "----- Disconnected -----"), position(lines, "media reloaded"))
        << ::testing::PrintToString(lines);
    e_player.reset();
}

// What a client shows when players leave: the reason's notice on the HUD for
// anyone, and for its own departure a dialog that says why.
class netLeaveShown : public netLeave {
protected:
    void SetUp() override {
        netLeave::SetUp();
        // language_patch works on the global language table, so the table is copied first and put
        // back in TearDown.
        saved_ = l;
        language_patch();
        e_server = 0;
        e_server_ip = con_of(peer)->ip;
        e_server_port = peer.port();
        if (!e_leavetimer) e_leavetimer = Ttimer::set(0);
        Thud_msg::freeall();
        gui_req_w.reset();
    }
    void TearDown() override {
        l = saved_;
        Thud_msg::freeall();
        gui_req_w.reset();
        e_player.reset();
        netLeave::TearDown();
    }
    // Collects the first text of each HUD message in list order, so the tests check the order of
    // two notices as well as their wording.
    static std::vector<String> notices() {
        std::vector<String> out;
        for (const auto& m : Thud_msg::list) out.push_back(m->txt[0]);
        return out;
    }
    // A request window that exists but is hidden does not count as open.
    static bool dialog_open() { return gui_req_w && gui_req_w->visible == 1; }
    Array<String> saved_{kLanguageEntries};
};

TEST_F(netLeaveShown, AnotherPlayersLeaveShowsTheReasonsNotices) {
    const struct {
        int reason;
        const char16_t* text;
        std::vector<String> shown;
    } cases[] = {
        {0, u"", {u"p3 has left the game"}},
        {1, u"", {}},
        {13, u"", {u"p3 has left the game (vote kicked)", u"p3 has been vote kicked and temp. banned!"}},
        {15, u"", {u"p3 has left the game (speedhack detected)", u"p3 seems to be a speedhacker! Kicked!"}},
        {16, u"spam", {u"p3 has left the game (kicked: spam)"}},
        {17, u"10.0.0.1:36963", {u"p3 has left the game (forwarded: 10.0.0.1:36963)"}},
    };
    // The client is player 2 and the one who leaves is always player 3, which is why no dialog may
    // open for any of these reasons.
    e_player = add_player(2, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Thud_msg::freeall();
        // Each leave removes player 3, so he is seated again for every case; the HUD list is
        // emptied as well, to keep notices from adding up.
        add_player(3, nullptr);
        printed([&] { game_leave(3, c.reason, 0, c.text); });
        EXPECT_EQ(notices(), c.shown);
        EXPECT_FALSE(dialog_open());
    }
}

// The title and fixed lines are given as entries of the language table. They are read when the
// cases are built, after SetUp has patched the table. A title of 0 means that no dialog is
// expected.
TEST_F(netLeaveShown, TheClientsOwnDepartureOpensADialogThatSaysWhy) {
    const struct {
        int reason;
        const char16_t* text;
        int title;
        std::vector<String> lines;
    } cases[] = {
        {0, u"", 0, {}},
        {1, u"", 668, {l[669]}},
        {10, u"", 676, {l[677]}},
        {16, u"spam", 670, {l[688], u"spam"}},
        {17, u"10.0.0.1:36963", 228, {l[689], u"10.0.0.1:36963"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The last case may have left its dialog open and has ended the game, so both are reset
        // before the client departs again.
        gui_req_w.reset();
        e_state_set = 2;
        e_player = add_player(2, nullptr);
        printed([&] { game_leave(2, c.reason, 0, c.text); });
        EXPECT_EQ(e_state_set, 0);
        if (c.title == 0) {
            EXPECT_FALSE(dialog_open());
            continue;
        }
        ASSERT_TRUE(dialog_open());
        EXPECT_EQ(gui_req_w->title, l[c.title]);
        EXPECT_EQ(gui_req_tb->lines, c.lines);
        // A forward's first button joins the address on the last line.
        EXPECT_EQ(gui_req_b1->title, l[c.reason == 17 ? 692 : 30]);
    }
}

// Both passes end in the same expired wait; what differs is who began it. The dialog must appear
// after the server's shutdown notice and stay away after the client's own disconnect.
TEST_F(netLeaveShown, OnlyAWaitForTheServersShutdownEndsInItsDialog) {
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown);
        gui_req_w.reset();
        e_state_set = 2;
        e_player = add_player(2, nullptr);
        if (shutdown) {
            printed([] { game_leave(0, 4, 0, u""); });
        } else {
            // The client's own disconnect.
            printed([] { game_leave(2, 0, 1, u""); });
            // Puts the client into the waiting state by hand, so that game_leave_check has a wait
            // to end in this case too.
            e_leave = 1;
        }
        // Nothing may be shown while the wait is still running; the dialog belongs to its end.
        EXPECT_FALSE(dialog_open());
        e_leavetimer->time = ms - 5001;
        printed([] { game_leave_check(); });
        EXPECT_EQ(e_leave, 0);
        EXPECT_EQ(dialog_open(), shutdown);
        if (shutdown) {
            EXPECT_EQ(gui_req_w->title, l[647]);
        }
        // Drops the client's player and whatever is left in the list, so the second pass starts
        // with a fresh player 2.
        e_player.reset();
        Tpl::list.clear();
    }
}

}  // namespace
}  // namespace zk::testpeer
