// Script key binds, client data requests, client settings and script menus:
// the script functions, the messages of both sides and the menu parser.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/gui/hud.h"
#include "client/gui/keys.h"
#include "console/settings.h"
#include "core/digest.h"
#include "core/mods.h"
#include "core/transfer.h"
#include "game/game_fixture.h"
#include "lua/bind.h"
#include "lua/clientdata.h"
#include "lua/menu.h"
#include "net/floodguard.h"
#include "net/net.h"
#include "script_eval.h"
#include "testkit/scratch.h"

namespace zk::gametest {
namespace {

using test::script_eval;
using test::script_run;

// Plays both ends of the script messages in one process. The fixture starts as the server, and
// be_client() turns it into a client of peer; handle() then feeds a raw body straight to the route
// of a message id, without a socket.
class luaScriptInteraction : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Tfloodguard::freeall();
        // The tests that count 60 accepted messages need the flood guard switched on and its
        // records empty.
        set_sv_floodprot = 1;
        keynames_setup();
        Tres::freeall();
        lua_bind::list.clear();
        lua_reset();
        script_run(test::kListText);
        // show prints its arguments as one "HOOK ..." line, with a list as {a,b}, so that hooked()
        // can pick hook runs out of the console output. ipairs stops at the first nil, and
        // arguments after it are not shown.
        script_run(
            "function show(...) local t = {} for i, v in ipairs({...}) do "
            "t[i] = type(v) == 'table' and ('{' .. table.concat(v, ',') .. '}') or tostring(v) end "
            "print('HOOK ' .. table.concat(t, ' ')) end");
    }
    // These settings are globals, so a test that became a client or set a mod list would otherwise
    // change the tests after it.
    void TearDown() override {
        lua_bind::list.clear();
        set_serverModList.clear();
        set_light = 0;
        e_server_ip = 0;
        e_server_port = 0;
        Tfloodguard::freeall();
        GameTest::TearDown();
    }
    // Runs the handler of `id` on a body sent by `from`; `read` is where it
    // left the read position.
    int handle(int id, const Bytes& body, const Peer& from) {
        // The handlers take no arguments: they read the sender from udp_con and the body from
        // udp_p, so both must be set before the call.
        udp_con = con_of(from);
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        const int r = game_net_routes[static_cast<size_t>(id)]();
        // Kept so that tests can check that a short or false body did not lead the handler past
        // its end.
        read = udp_p->readpos;
        return r;
    }
    // A client accepts messages only from its server's address, so peer is made that server; any
    // other Peer then counts as a stranger.
    void be_client() {
        e_server = 0;
        e_server_ip = con_of(peer)->ip;
        e_server_port = peer.port();
    }
    // The "HOOK ..." lines printed while f runs.
    template <class F>
    static std::vector<std::string> hooked(F&& f) {
        std::vector<std::string> out;
        // rfind with start 0 matches only at the beginning of the line, and substr(5) drops the
        // "HOOK " mark.
        for (const auto& line : printed(f))
            if (line.rfind("HOOK ", 0) == 0) out.push_back(line.substr(5));
        return out;
    }
    // Builds a text as the messages carry it: the number of characters in two bytes, then two
    // bytes for each character, low byte first. "Hi" becomes 2 0 0x48 0 0x69 0.
    static Bytes wide(const std::u16string& s) {
        Bytes b = {static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)};
        for (char16_t c : s) b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
        return b;
    }
    static Bytes cat(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    int read = 0;
};

TEST_F(luaScriptInteraction, KeyNamesAreUnifiedBeforeTheyAreBound) {
    auto joiner = player(1, true);
    // The calls run in this order and build on each other: 'A' is refused because 'a' has bound
    // that key. 'F5' is refused while nothing is bound to it, yet 'f5' is accepted, and after
    // 'MOUSE1' the name 'mouse1' counts as bound.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"addbind('a')", "true"},       {"addbind('A')", "false"},   {"addbind('F5')", "false"},
        {"addbind('f5')", "true"},      {"addbind('nokey')", "false"}, {"addbind('')", "false"},
        {"removebind('space')", "false"}, {"addbind('MOUSE1')", "true"}, {"addbind('mouse1')", "false"},
        {"removebind('Mouse1')", "true"},
    };
    for (const auto& [expr, want] : cases) EXPECT_EQ(script_eval(expr), want) << expr;
    // 65 is A and 116 is F5. The mouse button was bound and removed again.
    EXPECT_EQ(lua_bind::codes(), (std::vector<int>{65, 116}));
    // Every call sends the whole list; the last one holds A and F5.
    const Bytes all = sent(joiner);
    // The message id 224, the count 2 in two bytes, then each key code in two bytes, low byte
    // first: 0x41 = 65 and 0x74 = 116.
    const Bytes last = {224, 2, 0, 0x41, 0, 0x74, 0};
    ASSERT_GE(all.size(), last.size());
    // all holds the lists of the earlier calls as well, so only its end is compared.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), all.end() - static_cast<long>(last.size())));
    // A new script state keeps the binds; removing them all tells everybody.
    lua_reset();
    EXPECT_EQ(lua_bind::list.size(), 2u);
    script_run("removeallbinds()");
    EXPECT_EQ(sent(joiner), (Bytes{224, 0, 0}));
    EXPECT_TRUE(lua_bind::list.empty());
}

TEST_F(luaScriptInteraction, KeyBindChangesAreToldOnTheConsoleWhileDebugluaIsOn) {
    struct Case {
        const char* code;
        const char* line;
    };
    // The order matters: each line finds the binds the one before it left. The last call leaves no
    // key bound, so the same sequence works again in the second round.
    const Case cases[] = {
        {"addbind('a')", "Lua: Adding key bind 'a'"},
        {"addbind('A')", "LUA ERROR: Cannot add 'A' key bind (key does not exist or is already bound)!"},
        {"removebind('a')", "Lua: Removing key bind 'a'"},
        {"removebind('a')", "LUA ERROR: Cannot remove 'a' key bind (key is not bound)!"},
        {"removeallbinds()", "Lua: Removing ALL key binds"},
    };
    for (int debug : {1, 0}) {
        set_debuglua = debug;
        for (const auto& c : cases) {
            const auto lines = printed([&] { script_run(c.code); });
            // With the setting off the errors are silent too, not only the notices.
            if (debug == 1) EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.code;
            else EXPECT_TRUE(lines.empty()) << c.code;
        }
    }
    set_debuglua = 1;
}

TEST_F(luaScriptInteraction, KeyReportsRunTheKeyHook) {
    auto me = player(1, true);
    script_run("addhook('key', 'show')");
    const std::string id = std::to_string(me->id);
    // The body is the key code in two bytes. Message 227 reports a press, shown as 1, and 228 a
    // release, shown as 0. The hook gets the key's name instead of its code.
    EXPECT_EQ(hooked([&] { EXPECT_EQ(handle(227, {0x41, 0}, peer_of(me)), kNetOk); }),
              std::vector<std::string>{id + " A 1"});
    // 0x23 and 1 make the code 0x0123 = 291.
    EXPECT_EQ(hooked([&] { EXPECT_EQ(handle(228, {0x23, 1}, peer_of(me)), kNetOk); }),
              std::vector<std::string>{id + " mwheeldown 0"});
    // Out of the table, short, from a stranger, at a client: nothing runs.
    Peer stranger;
    struct Case {
        int id;
        Bytes body;
        bool from_me;
        int result;
    };
    // In order: code 300, which lies past the table, code 0, a body one byte short, and a good
    // body from an unknown sender.
    const Case bad[] = {{227, {0x2C, 1}, true, kNetMalformed}, {228, {0, 0}, true, kNetMalformed},
                        {227, {0x41}, true, kNetMalformed},    {227, {0x41, 0}, false, kNetBadSender}};
    for (const auto& c : bad)
        EXPECT_TRUE(hooked([&] { EXPECT_EQ(handle(c.id, c.body, c.from_me ? peer_of(me) : stranger), c.result); })
                        .empty());
    // The flood guard lets 60 presses through in 3 seconds.
    Tfloodguard::freeall();
    // The guard was emptied just above because the presses handled earlier in this test may count
    // towards the 60 as well.
    auto runs = hooked([&] {
        for (int i = 0; i < 61; ++i) handle(227, {0x41, 0}, peer_of(me));
    });
    EXPECT_EQ(runs.size(), 60u);
    // A press over the limit gives the same result as one from an unknown sender.
    EXPECT_EQ(handle(227, {0x41, 0}, peer_of(me)), kNetBadSender);
    be_client();
    EXPECT_EQ(handle(227, {0x41, 0}, peer), kNetWrongSide);
}

TEST_F(luaScriptInteraction, AClientTakesTheBindListOnlyWhole) {
    be_client();
    // The list holds 65 and 0x012C = 300. A code outside the table is left out without failing the
    // message.
    EXPECT_EQ(handle(224, {2, 0, 0x41, 0, 0x2C, 1}, peer), kNetOk);
    EXPECT_EQ(lua_bind::codes(), std::vector<int>{65});  // 300 is skipped
    // Three codes are announced and two are there. The old list must survive this, so it may be
    // replaced only once the whole message is known to be good.
    EXPECT_EQ(handle(224, {3, 0, 1, 0, 2, 0}, peer), kNetMalformed);
    EXPECT_EQ(lua_bind::codes(), std::vector<int>{65});
    Peer stranger;
    // An empty list is well formed and would clear the binds, so the sender has to be checked as
    // well.
    EXPECT_EQ(handle(224, {0, 0}, stranger), kNetBadSender);
    e_server = 1;
    EXPECT_EQ(handle(224, {0, 0}, peer), kNetWrongSide);
}

TEST_F(luaScriptInteraction, RequestsGoToJoinedClientsAndOthersAreAnsweredHere) {
    auto a = player(1, true), b = player(2, true);
    // net_mode 0 marks a player who has not finished joining. Neither this player nor the bot can
    // be asked over the network, so the server answers for both.
    auto joining = player(0, true);
    joining->net_mode = 0;
    auto bot = player(1);
    bot->bot = 1;
    set_light = 1;
    script_run("addhook('clientdata', 'show')");
    // Player 0 means everybody. The local answers run the hook during the call itself, so their
    // lines are already printed when reqcld returns.
    const auto lines = hooked([&] { script_run("reqcld(0, 3)"); });
    EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(joining->id) + " 3 1 0",
                                              std::to_string(bot->id) + " 3 1 0"}));
    EXPECT_EQ(sent(a), (Bytes{53, 3}));
    EXPECT_EQ(sent(b), (Bytes{53, 3}));
    // A parameter follows the mode as one length byte and its characters. With a player id given,
    // b gets nothing.
    script_run("reqcld(" + std::to_string(a->id) + ", 5, 'modA')");
    EXPECT_EQ(sent(a), (Bytes{53, 5, 4, 'm', 'o', 'd', 'A'}));
    EXPECT_TRUE(sent(b).empty());
    // A mode out of range ends the call at the first local answer.
    EXPECT_TRUE(hooked([&] { script_run("reqcld(0, 7)"); }).empty());
    // A local answer's error is one line, without traceback or hook line.
    script_run("freehook('clientdata', 'show') function bad() error('boom') end addhook('clientdata', 'bad')");
    const auto errors = printed([&] { script_run("reqcld(" + std::to_string(bot->id) + ", 3)"); });
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning and the end are compared, since the text between them names the error's
    // position.
    EXPECT_EQ(errors[0].rfind("LUA ERROR: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].substr(errors[0].size() - 4), "boom") << errors[0];
}

TEST_F(luaScriptInteraction, FileAndModAnswersKeepToSafePaths) {
    // The files live in a folder of their own, wherever the test is run from.
    const zk::testkit::ScratchFolder scratch("lua_safe_paths");
    std::filesystem::create_directories("gfx");
    std::filesystem::create_directories("maps");
    std::filesystem::create_directories("mods/modA");
    std::ofstream("gfx/a.png") << "png";
    std::ofstream("maps/x.map") << "map";
    std::ofstream("mods/modA/mod.txt") << "A mod\nline two\n";
    std::ofstream("secret.txt") << "secret";
    // The mod list is set by hand: the folder of modA exists below, while modB is only a name in
    // the list.
    set_serverModList = {u"modA", u"modB"};
    const String digest = SHA256String(Checksum(u"gfx/a.png"));
    ASSERT_EQ(digest.size(), 64u);
    struct Case {
        int mode;
        std::u16string parameter;
        int a;
        std::u16string text;
    };
    // In mode 4 a leading "../" still gives the file's digest, whereas a path into maps or one
    // that climbs out of gfx gives an empty text. A missing file gives 64 zeros, so it differs
    // from a refused path. In mode 5 an empty parameter lists the mods and their number, a listed
    // name gives its mod.txt, and names with "../" give 0.
    const Case cases[] = {
        {4, u"../gfx/a.png", 0, digest},
        {4, u"gfx/a.png", 0, digest},
        {4, u"maps/x.map", 0, u""},
        {4, u"gfx/..\\secret.txt", 0, u""},
        {4, u"gfx/missing.png", 0, std::u16string(64, u'0')},
        {5, u"", 2, u"modA,modB"},
        {5, u"modA", 1, u"A mod\nline two\n"},
        {5, u"../modA", 0, u""},
        {5, u"modA/../modA", 0, u""},
    };
    for (const auto& c : cases) {
        const ClientData d = clientdata_local(c.mode, String(c.parameter));
        EXPECT_EQ(d.a, c.a) << to_utf8(c.parameter);
        EXPECT_EQ(d.text, String(c.text)) << to_utf8(c.parameter);
    }
}

TEST_F(luaScriptInteraction, AnswersFromClientsReachTheHook) {
    auto me = player(1, true);
    script_run("addhook('clientdata', 'show')");
    const std::string id = std::to_string(me->id);
    struct Case {
        Bytes body;
        int result;
        std::string hook;  // empty: no run
    };
    // In mode 1 each number is sent with 32768 added: 0x7F9C = 32668 means -100 and 0x8032 = 32818
    // means 50. Mode 0 sends plain numbers. Mode 5 reaches the hook as true with a table split at
    // the commas, or as false with the text as it is. The malformed cases are an unknown mode, a
    // position one byte short, a text shorter than its length says, a body that ends early and an
    // empty one.
    const Case cases[] = {
        {{1, 0x9C, 0x7F, 0x32, 0x80}, kNetOk, id + " 1 -100 50"},
        {{0, 5, 0, 7, 0}, kNetOk, id + " 0 5 7"},
        {{3, 1}, kNetOk, id + " 3 1 0"},
        {{4, 1, 2, 'a', 'b'}, kNetOk, id + " 4 1 ab"},
        {{5, 1, 2, 9, 'm', 'o', 'd', 'A', ',', 'm', 'o', 'd', 'B'}, kNetOk, id + " 5 true {modA,modB}"},
        {{5, 0, 0, 0, 1, 'x'}, kNetOk, id + " 5 false x"},
        {{7, 0, 0}, kNetMalformed, ""},
        {{1, 0x9C, 0x7F, 0x32}, kNetMalformed, ""},
        {{4, 1, 5, 'a'}, kNetMalformed, ""},
        {{5, 1}, kNetMalformed, ""},
        {{}, kNetMalformed, ""},
    };
    for (const auto& c : cases) {
        const auto lines = hooked([&] { EXPECT_EQ(handle(53, c.body, peer_of(me)), c.result); });
        if (c.hook.empty()) EXPECT_TRUE(lines.empty()) << c.hook;
        else EXPECT_EQ(lines, std::vector<std::string>{c.hook});
        // Checked for the malformed bodies too, where a length taken on trust would move the
        // position beyond the data.
        EXPECT_LE(read, static_cast<int>(c.body.size()));
    }
    Peer stranger;
    EXPECT_EQ(handle(53, {3, 1}, stranger), kNetBadSender);
}

TEST_F(luaScriptInteraction, AClientAnswersItsServer) {
    const zk::testkit::ScratchFolder scratch("lua_client_answers");
    be_client();
    std::filesystem::create_directories("gfx");
    std::ofstream("gfx/a.png") << "png";
    map_x = -100;
    map_y = 50;
    // Collects everything queued for the server as one byte string and empties the queue, so that
    // the next answer holds only its own bytes.
    auto answer = [&](const Bytes& request) {
        EXPECT_EQ(handle(53, request, peer), kNetOk);
        auto server = con_of(peer);
        Bytes all;
        for (const auto& p : server->out) all.insert(all.end(), p->d.begin(), p->d.end());
        server->out.clear();
        server->lp.reset();
        return all;
    };
    // The answer has the layout the server's handler reads for mode 1, with -100 and 50 shifted by
    // 32768.
    EXPECT_EQ(answer({1}), (Bytes{53, 1, 0x9C, 0x7F, 0x32, 0x80}));
    const std::string digest = to_utf8(SHA256String(Checksum(u"gfx/a.png")));
    // After the message id and the mode come the value 0 and the length 64, then the digest as
    // text.
    Bytes want = {53, 4, 0, 64};
    want.insert(want.end(), digest.begin(), digest.end());
    EXPECT_EQ(answer({4, 12, '.', '.', '/', 'g', 'f', 'x', '/', 'a', '.', 'p', 'n', 'g'}), want);
    // The length byte announces three characters and one follows.
    EXPECT_EQ(handle(53, {4, 3, 'g'}, peer), kNetMalformed);
    EXPECT_EQ(handle(53, {7}, peer), kNetMalformed);
    // The map position is global and is put back for later tests.
    map_x = map_y = 0;
}

TEST_F(luaScriptInteraction, ClientSettingsPassOnlyTheTextsGiven) {
    script_run("addhook('clientsetting', 'show')");
    // The second argument decides which texts the hook gets: 1 the first, 2 the second, 4 both. A
    // text that is not wanted is left out and not passed as "", which would show as an extra space
    // at the end of the line.
    EXPECT_EQ(hooked([] { lua_clientsetting(3, 1, u"a", u""); }), std::vector<std::string>{"3 1 a"});
    EXPECT_EQ(hooked([] { lua_clientsetting(3, 2, u"", u"b"); }), std::vector<std::string>{"3 2 b"});
    EXPECT_EQ(hooked([] { lua_clientsetting(3, 4, u"x", u"y"); }), std::vector<std::string>{"3 4 x y"});
}

TEST_F(luaScriptInteraction, TheMenuTextParser) {
    struct Case {
        std::u16string text;
        bool shown;
        std::u16string title;
        int style;
        int button;
        std::u16string label, right;
    };
    // The text is a title followed by buttons, separated by commas, and without a button no menu
    // is shown. '|' splits a button into its label and its right-hand text, while '\|' stands for
    // the character itself. "@b" and "@i" after the title choose styles 1 and 2. A ')' that closes
    // the right-hand text is dropped unless a backslash stands before it.
    const Case cases[] = {
        {u"Title", false, u"", 0, 0, u"", u""},
        {u"T,Buy\\|Sell|100", true, u"T", 0, 1, u"Buy|Sell", u"100"},
        {u"T@b,A", true, u"T", 1, 1, u"A", u""},
        {u"T@i,A", true, u"T", 2, 1, u"A", u""},
        {u"T,|rest", true, u"T", 0, 1, u"", u"rest"},
        {u"T,(x)", true, u"T", 0, 1, u"(x)", u""},
        {u"T,(x|y)", true, u"T", 0, 1, u"(x", u"y"},
        {u"T,(x|y\\)", true, u"T", 0, 1, u"(x", u"y)"},
        {u"T,a\\|b", true, u"T", 0, 1, u"a|b", u""},
        {u"T,1,2,3,4,5,6,7,8,9,10", true, u"T", 0, 9, u"9", u""},
    };
    for (const auto& c : cases) {
        const LuaMenu m = lua_menu_parse(c.text);
        SCOPED_TRACE(to_utf8(c.text));
        EXPECT_EQ(m.shown, c.shown);
        // For a menu that is not shown the other fields are left unchecked.
        if (!c.shown) continue;
        EXPECT_EQ(m.title, String(c.title));
        EXPECT_EQ(m.style, c.style);
        EXPECT_EQ(m.button[static_cast<size_t>(c.button)], String(c.label));
        EXPECT_EQ(m.button2[static_cast<size_t>(c.button)], String(c.right));
    }
    // Ten or more button fields: nine buttons.
    const LuaMenu ten = lua_menu_parse(u"T,1,2,3,4,5,6,7,8,9,10");
    // Buttons count from 1, and the tenth field is dropped.
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(ten.button[static_cast<size_t>(i)], str(i));
    // The window shows "(x)" as "x" that cannot be chosen.
    int enabled = 1;
    // enabled is changed by the call: it goes in as 1 and comes back as 0 because of the brackets.
    EXPECT_EQ(hud_script_button(u"(x)", enabled), u"x");
    EXPECT_EQ(enabled, 0);
}

TEST_F(luaScriptInteraction, MenusReachJoinedPlayersAndAnswersTheHook) {
    auto a = player(1, true), b = player(2, true);
    auto joining = player(0, true);
    joining->net_mode = 0;
    script_run("menu(0, 'Title,A,B')");
    // The byte after the id is 0 for a menu to everybody and the player's id for a menu to one.
    // The closing 255 stands where an answer carries the chosen button.
    const Bytes want = cat({{235, 0}, wide(u"Title,A,B"), {255}});
    EXPECT_EQ(sent(a), want);
    EXPECT_EQ(sent(b), want);
    EXPECT_TRUE(sent(joining).empty());
    script_run("menu(" + std::to_string(b->id) + ", string.rep('x', 500))");
    EXPECT_TRUE(sent(a).empty());
    const Bytes to_b = sent(b);
    // The text of 500 characters is cut to 400: two leading bytes, two for the length, 800 for the
    // characters and the closing one.
    ASSERT_EQ(to_b.size(), 2u + 2u + 800u + 1u);
    // << binds more tightly than |, so this joins the low byte with the high byte moved up by 8.
    EXPECT_EQ(to_b[2] | to_b[3] << 8, 400);
    // After "UTF-8:" each xNN is one byte in hex: 54 69 3A 41 gives "Ti:A".
    script_run("menu(" + std::to_string(a->id) + ", 'UTF-8:x54x69x3Ax41')");
    EXPECT_EQ(sent(a), cat({{235, static_cast<uint8_t>(a->id)}, wide(u"Ti:A"), {255}}));

    script_run("addhook('menu', 'show')");
    const auto id = static_cast<uint8_t>(a->id);
    const std::string ids = std::to_string(a->id);
    struct Case {
        Bytes body;
        int result;
        std::string hook;
    };
    // Button 0 reaches the hook as well. Button 10 is a well-formed answer that runs nothing. The
    // malformed ones name another player's id, lack the button, announce 0x7FFF = 32767 characters
    // with one present, or end within the length.
    const Case cases[] = {
        {cat({{id}, wide(u"Title"), {2}}), kNetOk, ids + " Title 2"},
        {cat({{id}, wide(u"Title"), {0}}), kNetOk, ids + " Title 0"},
        {cat({{id}, wide(u"Title"), {10}}), kNetOk, ""},
        {cat({{static_cast<uint8_t>(b->id)}, wide(u"Title"), {1}}), kNetMalformed, ""},
        {cat({{id}, wide(u"Title")}), kNetMalformed, ""},
        {{id, 0xFF, 0x7F, 'T', 0}, kNetMalformed, ""},
        {{id, 0}, kNetMalformed, ""},
    };
    for (const auto& c : cases) {
        const auto lines = hooked([&] { EXPECT_EQ(handle(235, c.body, peer_of(a)), c.result); });
        if (c.hook.empty()) EXPECT_TRUE(lines.empty());
        else EXPECT_EQ(lines, std::vector<std::string>{c.hook});
        EXPECT_LE(read, static_cast<int>(c.body.size()));
    }
    Peer stranger;
    EXPECT_EQ(handle(235, cat({{1}, wide(u"T"), {1}}), stranger), kNetBadSender);
    // The flood guard lets 60 answers through in 3 seconds.
    Tfloodguard::freeall();
    const auto runs = hooked([&] {
        for (int i = 0; i < 61; ++i) handle(235, cat({{id}, wide(u"Title"), {1}}), peer_of(a));
    });
    EXPECT_EQ(runs.size(), 60u);
}

TEST_F(luaScriptInteraction, ServerMessagesFromScriptsReachEveryPlayerOrOne) {
    auto a = player(1, true), b = player(2, true);
    // msg: to everyone, the "UTF-8:" form decoded; msg2: only to the one named.
    script_run("msg('UTF-8:xC3xA9x41')");
    // The bytes C3 A9 are one character in UTF-8, U+00E9, so the text sent is two characters long,
    // not three.
    const Bytes all = cat({{240, 0, 1}, wide(u"\u00E9A")});
    EXPECT_EQ(sent(a), all);
    EXPECT_EQ(sent(b), all);
    script_run("msg2(" + std::to_string(b->id) + ", 'UTF-8:x48x69')");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(sent(b), cat({{240, 0, 1}, wide(u"Hi")}));
    // Outside a running game nothing is sent.
    e_state_set = 0;
    // Both functions are tried, as each has to check the game state.
    script_run("msg('late') msg2(" + std::to_string(a->id) + ", 'late')");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_TRUE(sent(b).empty());
}

TEST_F(luaScriptInteraction, AClientShowsAMenuAndReportsTheChoice) {
    be_client();
    // Runs the client's side of the same message: the text is parsed into the lua_menu_ globals,
    // which the checks below read. "@b" gives style 1, and "(x)" keeps its brackets here, since
    // they are taken off only when the window is drawn.
    EXPECT_EQ(handle(235, cat({{0}, wide(u"Shop@b,Buy\\|Sell|100,(x)"), {255}}), peer), kNetOk);
    EXPECT_EQ(lua_menu_title, u"Shop");
    EXPECT_EQ(lua_menu_style, 1);
    EXPECT_EQ(lua_menu_button[1], u"Buy|Sell");
    EXPECT_EQ(lua_menu_button2[1], u"100");
    EXPECT_EQ(lua_menu_button[2], u"(x)");
    // Choosing button 1 sends the menu's title back with it.
    game_luamenu(0, lua_menu_title, 1, 1);
    auto server = con_of(peer);
    Bytes all;
    for (const auto& p : server->out) all.insert(all.end(), p->d.begin(), p->d.end());
    EXPECT_EQ(all, cat({{235, 0}, wide(u"Shop"), {1}}));
    // Five characters are announced and a single byte follows.
    EXPECT_EQ(handle(235, {0, 5, 0, 'T'}, peer), kNetMalformed);
}

}  // namespace
}  // namespace zk::gametest
