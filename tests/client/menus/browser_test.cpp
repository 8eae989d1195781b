// The server browser: filters, the two sort passes, the favourites, recent
// and cache files, and the once-in-ten-seconds reset.
#include <gtest/gtest.h>

#include "client/menus/windows.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/session.h"
#include "net/above.h"
#include "net/korb.h"
#include "net/net.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Runs the server list widget against hand-made servers and checks the rows, counters, files and
// console text it produces. Servers go into the static Tgui_sl::lists, where index 0 is the
// internet list and 2 the favourites; update() filters and sorts them into sl->list, and shown()
// reads the names back from there. Lists, filters and the clock ms are globals shared by the
// tests, so SetUp() gives them known values. A test that changes lists or filters must call
// update() before it looks at the rows.
class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        Tgui_win::wins.clear();
        for (auto& l : Tgui_sl::lists) l.clear();
        auto w = Tgui_win::Create(u"", 0, 0, 630, 470);
        men_w_n_tab = Tgui_tab::Create(w, {u"", u"", u"", u""}, 16, 25);
        sl = Tgui_sl::Create(w, 16, 50, 608, 379);
        men_w_n_list = sl;
        // At 0 a filter lets every server through, inactive ones included, so a test sees the
        // effect of just the filter it sets.
        for (int* f : {&set_f_online, &set_f_pw, &set_f_korb, &set_f_player, &set_f_bots, &set_f_full, &set_f_fog,
                       &set_f_scripts, &set_f_forcelight, &set_f_recoil, &set_f_offScreenDamage,
                       &set_f_hasTransfers, &set_f_mode})
            *f = 0;
        set_f_name.clear();
        set_f_map.clear();
        set_sysfolder = u"sys";
        // ResetActsOnceInTenSeconds counts from this value: reset() acts at 100000, does nothing
        // at 109999 and acts again at 110000.
        ms = 100000;
    }
    void TearDown() override {
        for (auto& l : Tgui_sl::lists) l.clear();
        Tgui_win::wins.clear();
        men_w_n_list.reset();
        korb_gotmsg = 0;
        set_f_online = 1;
    }
    // A server of the internet list: name, players, bots, slots, ping (-1: none).
    std::shared_ptr<Tsv> server(const char16_t* name, int pl, int bots, int plmax, int ping, size_t list = 0) {
        // The address is counted up for each server, so no two share one; the first is 10.0.0.1.
        auto s = Tsv::addNoCheck(++next_ip_, 36963, Tgui_sl::lists[list], 1);
        s->name = name;
        s->pl = pl;
        s->bots = bots;
        s->plmax = plmax;
        // A ping of -1 is stored as gotping 0 and ping 0. The silent server therefore holds the
        // lowest ping number, and sorting by ping has to look at gotping to put it last.
        s->gotping = ping >= 0 ? 1 : 0;
        s->ping = std::max(ping, 0);
        s->active = 1;
        s->version = 1;
        return s;
    }
    std::vector<String> shown() const {
        std::vector<String> names;
        for (const auto& s : sl->list) names.push_back(s->name);
        return names;
    }
    testkit::ScratchFolder folder{"browser"};
    std::shared_ptr<Tgui_sl> sl;
    int32_t next_ip_ = 0x0A000000;
};

// Column 5 ranks by pl minus bots: silent has 9, while a, b and c tie at 2 and fall back to their
// pings of 40, 90 and 20. Direction 1 reverses the whole order, ties included.
TEST_F(Browser, SortPasses) {
    server(u"b", 3, 1, 10, 90);
    server(u"a", 2, 0, 10, 40);
    server(u"silent", 9, 0, 10, -1);
    server(u"c", 3, 1, 10, 20);
    struct Case {
        int sort, dir;
        std::vector<String> order;
    } cases[] = {
        {5, 0, {u"silent", u"c", u"a", u"b"}},  // humans first, then the lower ping
        {5, 1, {u"b", u"a", u"c", u"silent"}},
        {3, 0, {u"a", u"b", u"c", u"silent"}},
        {6, 0, {u"c", u"a", u"b", u"silent"}},  // answering servers first
    };
    for (const auto& c : cases) {
        sl->sort = c.sort;
        sl->sortdir = c.dir;
        sl->update();
        EXPECT_EQ(shown(), c.order) << c.sort << " " << c.dir;
    }
    EXPECT_EQ(sl->vscr->maxscr, 4);
    EXPECT_EQ(men_w_n_tab->tab[0], u"Internet (4)");
    // The player total leaves bots out: the pl values add up to 17, less 2 bots gives 15.
    EXPECT_EQ(sl->draw_stats(), (std::vector<String>{u"4 Servers (4)", u"15 Players (15)", u"2 Bots (2)"}));
}

// Each case sets one filter and puts it back to 0. Player filter 1 drops Botland although its four
// players are all bots, so bots count as players there. Bot filter 3 wants humans and no bots,
// which also drops the empty servers.
TEST_F(Browser, FiltersOfTheInternetList) {
    auto full = server(u"Full House", 10, 0, 10, 50);
    auto bots = server(u"Botland", 4, 4, 10, 50);
    auto empty = server(u"de_dust fans", 0, 0, 10, 50);
    empty->map = u"de_dust";
    auto locked = server(u"Private", 2, 0, 10, 50);
    locked->pw = 1;
    auto down = server(u"Down", 0, 0, 10, 50);
    down->active = 0;
    struct Case {
        int* filter;
        int value;
        std::vector<String> kept;
    } cases[] = {
        {&set_f_online, 1, {u"Full House", u"Botland", u"de_dust fans", u"Private"}},
        {&set_f_online, 2, {u"Down"}},
        {&set_f_pw, 1, {u"Private"}},
        {&set_f_player, 1, {u"de_dust fans", u"Down"}},
        {&set_f_player, 4, {u"Full House"}},
        {&set_f_bots, 3, {u"Full House", u"Private"}},
        {&set_f_full, 1, {u"Full House"}},
        {&set_f_full, 2, {u"Botland", u"de_dust fans", u"Private", u"Down"}},
    };
    sl->sort = 3;
    for (const auto& c : cases) {
        *c.filter = c.value;
        sl->update();
        std::vector<String> want = c.kept;
        // The kept names are listed in creation order, while column 3 sorts without regard to
        // case. A plain comparison would put de_dust fans after Private instead of before Down.
        std::sort(want.begin(), want.end(), [](const String& a, const String& b) { return lower(a) < lower(b); });
        EXPECT_EQ(shown(), want) << c.value;
        *c.filter = 0;
    }
    // Text matches anywhere and in either case, so OT finds Botland. A leading bracket ties it to
    // the start of the name and a closing one to the end; both together demand the whole name.
    struct Name {
        const char16_t* filter;
        std::vector<String> kept;
    } names[] = {{u"OT", {u"Botland"}}, {u"[d", {u"de_dust fans", u"Down"}}, {u"s]", {u"de_dust fans"}},
                 {u"[down]", {u"Down"}}};
    for (const auto& n : names) {
        set_f_name = n.filter;
        sl->update();
        EXPECT_EQ(shown(), n.kept) << to_utf8(String(n.filter));
    }
    // Cleared so that the map filter alone decides which rows stay.
    set_f_name.clear();
    set_f_map = u"[de_";
    sl->update();
    EXPECT_EQ(shown(), (std::vector<String>{u"de_dust fans"}));
    EXPECT_EQ(sl->draw_stats()[0], u"5 Servers (1)");
}

TEST_F(Browser, FavouritesAndRecentFiles) {
    // Two entries survive from this file: the header, the line without a colon, the commented
    // address, the blank line and the repeated address are all skipped.
    folder.put("sys/favorites.lst",
               "// Zentrik Favorites List\r\n10.0.0.1:36963\r\nno colon\r\n//1.2.3.4:5\r\n\r\n10.0.0.1:36963\r\n"
               "10.0.0.2:4000\r\n");
    sl->loadfavs();
    ASSERT_EQ(Tgui_sl::lists[2].size(), 2u);
    EXPECT_EQ(sl->isfavorite(0x0A000002, 4000), 1);
    // Only the low 16 bits of the port count: 4000 + 65536 is 69536, which wraps back to 4000.
    EXPECT_EQ(sl->isfavorite(0x0A000002, 4000 + 65536), 1);
    sl->sel_ip = 0x0A000001;
    sl->sel_port = 36963;
    // Removal works on sel_ip and sel_port and rewrites the file from the loaded entries, so the
    // skipped lines vanish too. The selection itself stays, which the copyaddress() calls below
    // rely on.
    sl->removefav();
    EXPECT_EQ(*load_bytes(u"sys/favorites.lst"), "// Zentrik Favorites List\r\n10.0.0.2:4000\r\n");
    EXPECT_EQ(sl->copyaddress(0), u"10.0.0.1:36963");
    EXPECT_EQ(sl->copyaddress(1), u"Zentrik Server 10.0.0.1:36963");

    for (int i = 1; i <= 21; ++i) sl->addrecent(0x0B000000 + i, 36963);
    auto lines = read_lines(u"sys/recentlyjoined.lst");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 21u);  // the header and 20 servers
    EXPECT_EQ((*lines)[0], u"// Zentrik 'Recently Joined' List");
    EXPECT_EQ((*lines)[1], u"11.0.0.21:36963");
    EXPECT_EQ((*lines)[20], u"11.0.0.2:36963");  // the oldest was dropped
    sl->addrecent(0x0B000005, 36963);
    EXPECT_EQ(read_lines(u"sys/recentlyjoined.lst")->at(1), u"11.0.0.21:36963");
    EXPECT_EQ(men_w_n_tab->tab[3], u"Recently Joined (20)");
}

TEST_F(Browser, AJoinNotesItsServerFirstAmongTheRecentlyJoined) {
    folder.put("sys/recentlyjoined.lst", "// Zentrik 'Recently Joined' List\r\n10.0.0.9:36963\r\n");
    e_server_ip = 0x7F000001;
    e_server_port = 36970;
    join_screen_open();
    auto lines = read_lines(u"sys/recentlyjoined.lst");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<String>{u"// Zentrik 'Recently Joined' List", u"127.0.0.1:36970", u"10.0.0.9:36963"}));
    // TearDown() does not touch the joined address, so it is cleared here for the tests that
    // follow.
    e_server_ip = 0;
    e_server_port = 0;
}

TEST_F(Browser, ResetActsOnceInTenSeconds) {
    server(u"a", 1, 0, 10, 10);
    auto fav = server(u"f", 1, 0, 10, 10, 2);
    fav->inforeqstate = 1;
    korb_serverlist_mode = 1;
    sl->reset();
    EXPECT_TRUE(Tgui_sl::lists[0].empty());
    EXPECT_EQ(fav->inforeqstate, 0);
    EXPECT_EQ(korb_serverlist_mode, 0);
    EXPECT_EQ(korb_offlinetimer, -1);
    server(u"b", 1, 0, 10, 10);
    ms += 9999;
    sl->reset();
    EXPECT_EQ(Tgui_sl::lists[0].size(), 1u);
    ms += 1;
    sl->reset();
    EXPECT_TRUE(Tgui_sl::lists[0].empty());
}

// With 100 answering servers the 5 silent ones are left out. With just 3 answering, silent ones
// are saved as well, up to 251 records: 303 servers give 251, and 7 give 7.
TEST_F(Browser, CachedListKeepsTheAnsweringServers) {
    struct Case {
        int answering, silent;
        int64_t records;
    } cases[] = {{100, 5, 100}, {3, 300, 251}, {3, 4, 7}};
    for (const auto& c : cases) {
        Tgui_sl::lists[0].clear();
        for (int i = 0; i < c.answering; ++i) server(u"", 1, 0, 10, 30);
        for (int i = 0; i < c.silent; ++i) server(u"", 0, 0, 0, -1);
        korb_gotmsg = 1;
        sl->offlineserverlist_save();
        auto bytes = load_bytes(u"sys/core/svl.cache");
        ASSERT_TRUE(bytes);
        // The header line ends in a date, so only its fixed 24 characters are compared; after its
        // line break each record takes six bytes.
        const size_t header = bytes->find("\r\n") + 2;
        EXPECT_EQ(bytes->substr(0, 24), "// Serverlist cached on ");
        EXPECT_EQ(static_cast<int64_t>(bytes->size() - header), c.records * 6) << c.answering;
        // Loading replaces the list: in the first case it held 105 servers before the call and
        // holds 100 after it.
        std::string out = testkit::capture_stdout([&] { sl->offlineserverlist_load(1); });
        EXPECT_EQ(out, "Cached servers added to list: " + std::to_string(c.records) + "\n");
        EXPECT_EQ(static_cast<int64_t>(Tgui_sl::lists[0].size()), c.records);
    }
    // A cut record and a missing file.
    folder.put("sys/core/svl.cache", std::string("// header\r\n\x01\x02\x03\x04\x05", 16));
    // The 11-byte header is followed by 5 bytes, one short of a record, and that counts as no
    // cached list. Argument 0 reports the problem, while argument 1 below stays silent when the
    // file is gone.
    EXPECT_EQ(testkit::capture_stdout([&] { sl->offlineserverlist_load(0); }),
              "WARNING: Failed to load online serverlist within 15 sec! Trying To Load cached list...\n"
              "ERROR: No cached list found.\n");
    delete_file(u"sys/core/svl.cache");
    EXPECT_EQ(testkit::capture_stdout([&] { sl->offlineserverlist_load(1); }), "");
}

// The selection holds while its row is shown or scrolled past above; below
// the last row drawn, or gone from the list, it is dropped.
TEST_F(Browser, TheSelectionFollowsTheShownRows) {
    korb_serverlist_mode = 1;
    sl->updateSize(608, 50);  // two rows
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) server(name, 0, 0, 10, 10);
    sl->update();
    // select() indexes rows up to 3, so the test must stop here if the list is shorter.
    ASSERT_EQ(shown().size(), 4u);
    auto select = [&](size_t row) {
        sl->sel_ip = sl->list[row]->ip;
        sl->sel_port = sl->list[row]->port;
    };
    struct Case {
        int scroll;
        size_t row;
        bool kept;
    } cases[] = {{0, 1, true}, {0, 2, false}, {2, 3, true}, {2, 0, true}};
    // With two rows drawn, scroll 0 shows rows 0 and 1, so row 2 lies below and is dropped. Scroll
    // 2 shows rows 2 and 3, and row 0 above them keeps its selection.
    for (const auto& c : cases) {
        sl->vscr->scr = c.scroll;
        select(c.row);
        sl->draw();
        EXPECT_EQ(sl->sel_ip != 0, c.kept) << c.scroll << " " << c.row;
    }
    select(1);
    Tgui_sl::lists[0].clear();
    // Emptying the static list does not change the rows by itself; update() has to rebuild them
    // before draw() can find the selected server gone.
    sl->update();
    sl->draw();
    EXPECT_EQ(sl->sel_ip, 0);
    korb_serverlist_mode = 0;
}

}  // namespace
}  // namespace zk
