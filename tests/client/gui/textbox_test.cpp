// Colour-coded text and the text boxes: runs, widths, wrapping, line breaks,
// scrolling and the server-information box.
#include <gtest/gtest.h>

#include <unistd.h>

#include "client/gui/textbox.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/transfer.h"
#include "gui_fixture.h"
#include "net/image_download.h"
#include "net/join.h"
#include "net/serverinfo.h"
#include "net/smartsocket.h"
#include "testkit/http_server.h"

namespace zk {
namespace {

using test::GuiTest;

const String kRedCode = u"\u00A9255000000";
const String kGreenCode = u"\u00A9000255000";

TEST_F(GuiTest, ColourRunsAndWidths) {
    // Text without a code gets the default colour 150150150, so each run starts with nine digits.
    EXPECT_EQ(get_color_segments(u"plain"), (std::vector<String>{u"150150150plain"}));
    EXPECT_EQ(get_color_segments(kRedCode + u"one" + kGreenCode + u"two"),
              (std::vector<String>{u"255000000one", u"000255000two"}));
    // A code followed at once by another colours no text and yields no run of its own.
    EXPECT_EQ(get_color_segments(kRedCode + kGreenCode + u"word"), (std::vector<String>{u"000255000word"}));
    EXPECT_EQ(toColorString(5, 10, 255), u"\u00A9005010255");
    EXPECT_EQ(toColorString(255, 0, 0), kRedCode);
    gui_text_width = ten_per_char;
    EXPECT_EQ(TextWidthAdv(kRedCode), 0);
    // The two codes take no room, and the three letters at 10 each make 30.
    EXPECT_EQ(TextWidthAdv(kRedCode + u"ab" + kGreenCode + u"c"), 30);
    EXPECT_EQ(TextWidthAdv(u"a\u00AEgfx/x.pngb"), 20);  // no image loaded: the reference takes no room
}

TEST_F(GuiTest, APictureALineShowsIsRegistered) {
    const struct {
        String line;
        const char16_t* path;
    } cases[] = {
        {u"a\u00AEgfx/x.pngb", u"gfx/x.png"},
        {u"\u00AEab\u00AEgfx/y.png", u"gfx/y.png"},  // a second mark starts the path again
        {kRedCode + u"\u00AEgfx/z.p", u"gfx/z.p"},    // cut short by the line's end
    };
    for (const auto& c : cases) {
        // The registry is emptied for each case, so a size of 1 afterwards can come only from this
        // case's line.
        Tres::freeall();
        auto box = Tgui_tb::Create(nullptr, 0, 0, 300, 100);
        box->addline(c.line);
        ASSERT_EQ(Tres::list.size(), 1u) << to_utf8(c.line);
        const auto r = Tres::get(c.path, 1);
        ASSERT_TRUE(r) << to_utf8(c.line);
        EXPECT_EQ(r->mode, 0);
    }
    Tres::freeall();
}

TEST_F(GuiTest, WrappedLinesKeepTheirColourAndBreakAtAHyphen) {
    gui_text_width = ten_per_char;
    auto box = Tgui_tb::Create(nullptr, 0, 0, 123, 100);  // room for 9 characters
    box->addline(kGreenCode + u"alpha-beta");
    // The text has 10 characters, one more than fits. The cut falls at the hyphen, which is
    // dropped, and the colour code is repeated on the second line.
    EXPECT_EQ(box->lines, (std::vector<String>{kGreenCode + u"alpha", kGreenCode + u"beta"}));
    box->clear();
    box->addline(u"abcdefghijklmnop");  // no break character: cut where it fits
    EXPECT_EQ(box->lines, (std::vector<String>{u"abcdefghi", u"jklmnop"}));
    // Characters are counted over the wrapped lines, 9 + 7, and the scroll range below counts
    // wrapped lines rather than added ones.
    EXPECT_EQ(box->chars(), 16);
    EXPECT_EQ(box->vscr->maxscr, 2);
}

TEST_F(GuiTest, AddSplitsAtLineFeedsAndDropsOnlyCarriageReturns) {
    auto box = Tgui_tb::Create(nullptr, 0, 0, 300, 100);
    box->add(u"one\r\ntwo\r\nthree");
    EXPECT_EQ(box->lines, (std::vector<String>{u"one", u"two", u"three"}));
    box->clear();
    box->add(u"one\ntwo\n\nfour\n");
    // An empty line in the middle is kept, but the line feed at the end starts no further line.
    EXPECT_EQ(box->lines, (std::vector<String>{u"one", u"two", u"", u"four"}));
}

TEST_F(GuiTest, ARightClickOnABoxAsksForItsMenuAndTheConsoleBoxOpensOne) {
    const struct {
        const char* what;
        bool console;
        int mx;
        int event;
        bool menu;
    } cases[] = {
        {"a text box", false, 150, 11, false},
        {"the console's box", true, 150, 11, true},
        {"on the scroll bar strip", false, 290, 0, false},
    };
    for (const auto& c : cases) {
        GuiTest::reset();
        auto w = window(100, 100, 300, 200);
        // The box covers x from 100 to 300 on screen, so the case at 290 falls on the scroll bar
        // at its right edge.
        auto box = Tgui_tb::Create(w, 0, 0, 200, 100);
        if (c.console) con_txt = box;
        in_mx = c.mx;
        in_my = 150;
        in_mhit[2] = 1;
        gui_draw();
        EXPECT_EQ(gui_event, c.event) << c.what;
        if (c.event != 0) {
            EXPECT_EQ(gui_focus, box) << c.what;
        }
        const auto menu = Tgui_cm::getcm();
        ASSERT_EQ(menu != nullptr, c.menu) << c.what;
        if (menu) {
            EXPECT_EQ(menu->button, std::vector<String>{l[222]});
        }
    }
}

TEST_F(GuiTest, ScrolltoFindsTheFirstLineHoldingAText) {
    auto box = Tgui_tb::Create(nullptr, 0, 0, 300, 140);
    for (int i = 1; i <= 60; ++i) box->addline(i == 43 ? String(u"the needle") : u"line " + str(i));
    box->scrollto(u"needle");
    // Lines are counted from 0, so the 43rd line is at scroll position 42.
    EXPECT_EQ(box->vscr->scr, 42);
    box->vscr->scr = 7;
    box->scrollto(u"nothing");
    // A text that is not found leaves the position where it was.
    EXPECT_EQ(box->vscr->scr, 7);
    EXPECT_EQ(box->vscr->scrv, 10);
}

class ServerInfoBox : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // mkdtemp writes the folder name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zk-svinfo-XXXXXX";
        dir_ = mkdtemp(tmpl);
        // With the shared pointer empty, hud_serverinfo_box() has to set up a new box, so no lines
        // carry over from an earlier test.
        hud_w_si_tb.reset();
    }
    void TearDown() override {
        hud_w_si_tb.reset();
        ServerInfoXML::objectList.clear();
        delete_dir(latin1(dir_), true);
        GuiTest::TearDown();
    }
    String path(const char* name) const { return latin1(dir_ + "/" + name); }
    std::string dir_;
};

TEST_F(ServerInfoBox, HoldsTheFileLinesUnchanged) {
    // The literal is split after \xA9 because a hex escape takes in all hex digits that follow,
    // and would swallow the colour's digits.
    write_file_atomic(path("serverinfo.txt"), std::string("Welcome\n\xA9" "255000000Rules\n\nBye\n"));
    EXPECT_TRUE(join_serverinfo_lines().empty());
    EXPECT_EQ(hud_serverinfo_box().loadfile(path("serverinfo.txt"), 1), 1);
    const std::vector<String> want{u"Welcome", kRedCode + u"Rules", u"", u"Bye"};
    EXPECT_EQ(hud_w_si_tb->lines, want);
    EXPECT_EQ(join_serverinfo_lines(), want);
    // A missing file empties the box.
    EXPECT_EQ(hud_serverinfo_box().loadfile(path("missing.txt"), 0), 0);
    EXPECT_EQ(hud_w_si_tb->size(), 0);
}

TEST_F(ServerInfoBox, AStructuredPageThatFailsShowsItsError) {
    write_file_atomic(path("serverinfo.txt"),
                      std::string("<?xml version=\"1.0\"?>\n<serverinfo>\n<text>open</wrong>\n</serverinfo>\n"));
    // The text element is closed by the wrong tag. Loading still returns 1, and the box then holds
    // the error as its single line, in red.
    EXPECT_EQ(hud_serverinfo_box().loadfile(path("serverinfo.txt"), 1), 1);
    ASSERT_FALSE(ServerInfoXML::errorMessage.empty());
    EXPECT_EQ(hud_w_si_tb->lines, (std::vector<String>{kRedCode + ServerInfoXML::errorMessage}));
}

TEST_F(ServerInfoBox, AShownPageFetchesItsWebPicturesOneAtATime) {
    testkit::HttpServer http;
    const std::string host = "127.0.0.1:" + std::to_string(http.port());
    write_file_atomic(path("serverinfo.txt"), "<?xml version=\"1.0\"?>\n<serverinfo>\n<image source=\"http://" + host +
                                                   "/a.png\"/>\n<image source=\"http://" + host +
                                                   "/b.png\"/>\n</serverinfo>\n");
    auto win = window(0, 0, 640, 480);
    auto box = Tgui_svinfo::Create(win, 0, 0, 600, 400);
    ASSERT_EQ(box->loadfile(path("serverinfo.txt"), 1), 1);
    // The frame: the GUI draws its windows, then the frame loop's web step.
    const auto frame = [] {
        gui_draw();
        TSmartSocket::UpdateAll();
        usleep(5000);
    };
    // Frames run until the first connection arrives. The limit of 1000 frames at 5 ms each gives
    // the download at least five seconds before the check fails.
    for (int i = 0; i < 1000 && http.accepted() == 0; ++i) frame();
    EXPECT_EQ(http.accepted(), 1);
    // The first download still runs: the second picture waits for it.
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_EQ(http.accepted(), 1);
    // These lists are static and the first download is still under way, so they are emptied here
    // before the local server goes out of scope.
    TSmartSocket::list.clear();
    GetImageProcess::list.clear();
    ServerInfoImage::List.clear();
}

}  // namespace
}  // namespace zk
