// Server-information pages: loading, colours, images, layout and the cache
// file; the browser's server entries.
#include <gtest/gtest.h>

#include "client/menus/browser.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/state.h"
#include "net/join.h"
#include "net/serverinfo.h"
#include "net/svlist.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Tests the server-information page from its text to its placed elements, then the entries of the
// server browser. A page goes through a file into the static object list and margins of
// ServerInfoXML, which the layout, height and drawing calls read afterwards, so a test has to load
// a page before it looks at objects. Images, downloads and the folder flag are static too, and the
// fixture clears them before each test. Cache files land in the scratch folder because the system
// folder is set to a relative path.
class ServerInfo : public ::testing::Test {
protected:
    void SetUp() override {
        set_debuglog = 0;
        set_silent = 0;
        con_silent = 0;
        set_sysfolder = u"sys";
        ServerInfoImage::List.clear();
        GetImageProcess::list.clear();
        ServerInfoXML::foldersCreated = 0;
    }
    // Loads a page from a file, as the browser does.
    int load(const std::string& xml) {
        // A file that cannot be read would hand the loader an empty list of lines, so the load
        // would be refused instead of the test crashing here.
        folder.put("page.xml", xml);
        return ServerInfoXML::Load(u"page.xml", read_lines(u"page.xml").value_or(std::vector<String>{}));
    }
    // The bounds-checked access makes a missing element throw, which ends the test with a failure
    // instead of reading past the list.
    const ServerInfoObject& object(size_t i) { return *ServerInfoXML::objectList.at(i); }

    testkit::ScratchFolder folder{"serverinfo"};
};

const std::string kHead = "<?xml version=\"1.0\"?>\n";

TEST_F(ServerInfo, ReadsColoursOfSixAndEightDigits) {
    ASSERT_EQ(load(kHead +
                   "<serverinfo>\n"
                   "<text color=\"#FF0000\">red</text>\n"
                   "<text color=\"#80FF0000\">half</text>\n"
                   "<text color=\"#00FF00\" hover-color=\"#400000FF\">green</text>\n"
                   "<text color=\"#12345\">bad</text>\n"
                   "</serverinfo>\n"),
              1);
    // The element with the malformed colour still counts; only its colour is discarded.
    ASSERT_EQ(ServerInfoXML::objectList.size(), 4u);
    const auto& red = object(0);
    EXPECT_EQ(red.text, u"red");
    EXPECT_EQ(red.colorAlpha, 255);
    EXPECT_EQ(red.colorRed, 255);
    EXPECT_EQ(red.colorGreen, 0);
    EXPECT_EQ(red.colorBlue, 0);
    // Without a hover-color attribute the hover colour copies the normal one, alpha included.
    EXPECT_EQ(red.hoverColorAlpha, 255);
    EXPECT_EQ(red.hoverColorRed, 255);
    EXPECT_EQ(red.hoverColorGreen, 0);
    const auto& half = object(1);
    // Eight digits put alpha first: #80FF0000 is alpha 0x80 = 128, then red 255, green 0, blue 0.
    // Six digits mean alpha 255.
    EXPECT_EQ(half.colorAlpha, 128);
    EXPECT_EQ(half.colorRed, 255);
    EXPECT_EQ(half.colorGreen, 0);
    EXPECT_EQ(half.hoverColorAlpha, 128);
    const auto& green = object(2);
    EXPECT_EQ(green.colorAlpha, 255);
    EXPECT_EQ(green.colorGreen, 255);
    // An explicit hover colour has its own alpha, 0x40 = 64, independent of the 255 of the normal
    // colour.
    EXPECT_EQ(green.hoverColorAlpha, 64);
    EXPECT_EQ(green.hoverColorGreen, 0);
    EXPECT_EQ(green.hoverColorBlue, 255);
    const auto& bad = object(3);
    // Five digits are no valid colour, so the text keeps the default, where red and green are 255.
    EXPECT_EQ(bad.colorRed, 255);
    EXPECT_EQ(bad.colorGreen, 255);
}

TEST_F(ServerInfo, ReadsElementsAttributesAndMargins) {
    ASSERT_EQ(load(kHead +
                   "<serverinfo margin-left=\"10\" margin-top=\"3\">\n"
                   "<text align=\"right\" url=\"http://x.example\" size=\"20\">a &amp; b</text>\n"
                   "<unknown/>\n"
                   "<br/>\n"
                   "<image source=\"gfx/logo.bmp\" width=\"32\" height=\"16\" align=\"center\" webimage=\"1\"/>\n"
                   "<image source=\"https://example.com/p.png\"/>\n"
                   "</serverinfo>\n"),
              1);
    EXPECT_EQ(ServerInfoXML::marginLeft, 10);
    EXPECT_EQ(ServerInfoXML::marginTop, 3);
    // A margin the root does not name is 0.
    EXPECT_EQ(ServerInfoXML::marginRight, 0);
    // The unknown element is skipped without spoiling the page, so text, break and the two images
    // remain.
    ASSERT_EQ(ServerInfoXML::objectList.size(), 4u);
    EXPECT_EQ(object(0).text, u"a & b");
    // Alignment is kept as a number: right is 2 and, for the image below, center is 1.
    EXPECT_EQ(object(0).align, 2);
    EXPECT_EQ(object(0).size, 20);
    EXPECT_EQ(object(0).url, u"http://x.example");
    EXPECT_EQ(object(1).objectType, ServerInfoObject::Break);
    EXPECT_EQ(object(2).objectType, ServerInfoObject::Image);
    // The webimage attribute has no say. The scheme of the source decides: a plain path gives 0
    // here, the https source below gives 1.
    EXPECT_EQ(object(2).webImage, 0);
    EXPECT_EQ(object(2).width, 32);
    EXPECT_EQ(object(2).align, 1);
    EXPECT_EQ(object(3).webImage, 1);
    // An image without a width attribute is 50 wide.
    EXPECT_EQ(object(3).width, 50);
}

TEST_F(ServerInfo, RefusesPagesThatAreNotServerInformation) {
    struct Case {
        std::string file;
        int lines_printed;
    } cases[] = {
        {"<serverinfo>\n<text>a</text>\n</serverinfo>\n", 0},  // first line without "xml"
        {kHead + "<serverinfo><text>a</text></serverinfo>\n", 0},  // two lines only
        {kHead + "<page>\n<text>a</text>\n</page>\n", 0},
        {kHead + "<serverinfo>\n  \n</serverinfo>\n", 2},  // parsing line, then "Root Is Empty"
        {kHead + "<serverinfo>\n<text>a</text\n\n", 0},
        {kHead + "\n\n", 0},
    };
    for (const auto& c : cases) {
        // A good page is loaded before each bad one, so the empty list at the end shows that a
        // refusal also drops the old page and does not leave it on display.
        ASSERT_EQ(load(kHead + "<serverinfo>\n<text>old</text>\n</serverinfo>\n"), 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(load(c.file), 0) << c.file;
        std::string out = testing::internal::GetCapturedStdout();
        // Counting line ends checks how much was printed. Only the page with an empty root gets as
        // far as parsing and prints two lines; the others are refused silently.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines_printed) << c.file << out;
        EXPECT_TRUE(ServerInfoXML::objectList.empty()) << c.file;
    }
}

TEST_F(ServerInfo, ImagesAreCachedWithoutTheirSchemeAndLocalSourcesStayInTheGameFolder) {
    auto web = ServerInfoImage::Get(u"https://example.com/p.png", 1);
    ASSERT_TRUE(web);
    // The cache path is the address without its scheme. The http and https forms therefore lead to
    // the same entry, and the second request below starts no further download.
    EXPECT_EQ(web->path, u"example.com/p.png");
    ASSERT_TRUE(web->process);
    EXPECT_EQ(web->process->URL, u"example.com/p.png");
    EXPECT_EQ(ServerInfoImage::Get(u"http://example.com/p.png", 1), web);
    EXPECT_EQ(GetImageProcess::list.size(), 1u);

    auto local = ServerInfoImage::Get(u"gfx/logo.bmp", 0);
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->process);
    // A parent-folder step is refused with either kind of slash, and the caller gets a null
    // pointer.
    for (const char16_t* bad : {u"gfx/../../etc/passwd", u"gfx\\..\\x.bmp"}) EXPECT_FALSE(ServerInfoImage::Get(bad, 0));

    // The page itself loads, since the source is not judged until the image is needed. Drawing
    // asks for it, is refused, and has to cope with an element that has no image.
    ASSERT_EQ(load(kHead + "<serverinfo>\n<image source=\"gfx/../../secret.bmp\"/>\n</serverinfo>\n"), 1);
    ServerInfoXML::Draw(0, 0, 300, 200, 0, nullptr);
    EXPECT_FALSE(object(0).infoImage);
}

TEST_F(ServerInfo, AFailedDownloadIsRetriedTwice) {
    auto web = ServerInfoImage::Get(u"https://example.com/p.png", 1);
    for (int expected_tries : {1, 0, 0}) {
        // Setting the stage to -1 by hand plays a failed download. The first two failures use up
        // the two tries and start a new process each; the third finds 0 tries left and starts
        // nothing.
        web->process->stage = -1;
        ServerInfoImage::UpdateAll();
        EXPECT_EQ(web->tries, expected_tries);
    }
    // The first process and the two retries make three; the update does not take the failed ones
    // off this list.
    EXPECT_EQ(GetImageProcess::list.size(), 3u);
}

TEST_F(ServerInfo, TheHeightEndsOneLineBelowAFinalBreak) {
    ASSERT_EQ(load(kHead +
                   "<serverinfo>\n<text>a</text>\n<br/>\n<image source=\"gfx/a.bmp\" height=\"40\"/>\n"
                   "<image source=\"gfx/b.bmp\" height=\"10\"/>\n<br/>\n</serverinfo>\n"),
              1);
    // The start height loses its fraction: 100.7 becomes 100. The text line adds 15, the image
    // line adds the taller image, 40 and not 40 + 10, and the break at the end adds another 15, so
    // the result is 170.
    EXPECT_EQ(ServerInfoXML::GetHeight(0, 100.7f, 0, 0), 100 + 15 + 40 + 15);
}

TEST_F(ServerInfo, TheThreeAlignmentsPlaceElements) {
    // Width 236 leaves 236 - 16 - 20 = 200 pixels right of the left margin.
    ASSERT_EQ(load(kHead +
                   "<serverinfo margin-left=\"20\" margin-top=\"5\">\n"
                   "<image source=\"gfx/a.bmp\" width=\"30\" height=\"20\"/>\n"
                   "<image source=\"gfx/b.bmp\" width=\"30\" align=\"right\"/>\n"
                   "<image source=\"gfx/c.bmp\" width=\"40\" align=\"center\"/>\n"
                   "<br/>\n"
                   "<image source=\"gfx/d.bmp\" width=\"10\" height=\"5\" align=\"center\"/>\n"
                   "</serverinfo>\n"),
              1);
    auto placed = ServerInfoXML::Layout(100, 50, 236, 10);
    ASSERT_EQ(placed.size(), 4u);
    // Left: at L = 120; L becomes 150, R stays 200.
    EXPECT_EQ(placed[0].x, 120);
    // The top margin is added and the last argument subtracted: 50 + 5 - 10 = 45.
    EXPECT_EQ(placed[0].y, 45);
    // Right: at L + R - w = 150 + 200 - 30 = 320; R becomes 170.
    EXPECT_EQ(placed[1].x, 320);
    // Centre: at L + R/2 - w/2 = 150 + 85 - 20 = 215.
    EXPECT_EQ(placed[2].x, 215);
    // After the break the line is as high as its tallest image (50) and L, R start again.
    EXPECT_EQ(placed[3].y, 45 + 50);
    // With L back at 120 and R back at 200, the centre is 120 + 200 / 2 - 10 / 2 = 215.
    EXPECT_EQ(placed[3].x, 120 + 100 - 5);
    EXPECT_EQ(placed[3].width, 10);
    EXPECT_EQ(placed[3].height, 5);
}

TEST_F(ServerInfo, TheCacheFileHoldsThePageLines) {
    // A line carries one byte per character, as it came: here the two bytes
    // of an accented letter of a UTF-8 page.
    const std::vector<String> page{u"<?xml version=\"1.0\"?>", u"<serverinfo>", u"<text>\u00C3\u00A9</text>", u"</serverinfo>"};
    // No folder exists yet in the scratch folder, so writing the cache has to create the whole
    // path first.
    EXPECT_EQ(ServerInfoXML::WriteCache(page), 1);
    EXPECT_EQ(read_lines(u"sys/cache/serverinfo/serverinfo.txt"), page);
    ASSERT_EQ(ServerInfoXML::Load(u"sys/cache/serverinfo/serverinfo.txt", page), 1);
    // Decoding happens at loading, not at writing: the two characters C3 A9 in the file become the
    // one character E9 in the element.
    EXPECT_EQ(object(0).text, u"\u00E9");
}

TEST_F(ServerInfo, AReceivedPageIsCachedAndShownOnceItsRootCloses) {
    const String cache = u"sys/cache/serverinfo/serverinfo.txt";
    const std::vector<String> page{u"<?xml version=\"1.0\"?>", u"<serverinfo>", u"<text>Hi</text>", u"</serverinfo>"};
    testing::internal::CaptureStdout();
    // Message 50 with "1" opens a page and 51 brings one line of it. The loop holds back the
    // closing line to show that an unfinished page is neither written to the cache nor parsed.
    serverinfo_receive(50, u"1");
    for (size_t i = 0; i + 1 < page.size(); ++i) serverinfo_receive(51, page[i]);
    EXPECT_EQ(join_serverinfo_lines(), std::vector<String>(page.begin(), page.end() - 1));
    EXPECT_NE(file_type(cache), FILETYPE_FILE);
    EXPECT_TRUE(ServerInfoXML::objectList.empty());
    serverinfo_receive(51, page.back());
    // The closing message comes after the root has closed; the checks below also require that it
    // leaves the single element as it is and does not add it twice.
    serverinfo_receive(50, u"2");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_lines(cache), page);
    EXPECT_EQ(join_serverinfo_lines(), page);
    ASSERT_EQ(ServerInfoXML::objectList.size(), 1u);
    EXPECT_EQ(object(0).text, u"Hi");
    EXPECT_NE(out.find("Server Info: Parsing XML Data"), std::string::npos) << out;
    // The next page starts from an empty window.
    serverinfo_receive(50, u"1");
    EXPECT_TRUE(join_serverinfo_lines().empty());
    EXPECT_TRUE(ServerInfoXML::objectList.empty());
}

TEST_F(ServerInfo, ACacheFolderThatCannotBeMadeWritesNothing) {
    // A plain file with the folder's name blocks its creation on every platform, without needing
    // special permissions.
    folder.put("sys/cache", "a file, not a folder");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ServerInfoXML::WriteCache({u"<?xml?>"}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(out.rfind("Cache: Failed to create serverinfo folder 'sys/cache'", 0), 0u) << out;
    // The failure is remembered as -1 in a static, which is why the fixture sets it to 0 before
    // each test.
    EXPECT_EQ(ServerInfoXML::foldersCreated, -1);
}

TEST(Tsv, NewEntriesSpreadTheirFirstPings) {
    Tsv::List list;
    ms = 100000;
    set_menuserverdelay = 200;
    auto a = Tsv::addNoCheck(1, 10, list, 1);
    auto b = Tsv::addNoCheck(2, 20, list, 1);
    auto c = Tsv::addNoCheck(3, 30, list, 0);
    // The n-th entry gets ms + n * delay - 3000, here 97200, 97400 and 97600, so the pings go out
    // 200 ms apart instead of all at once.
    EXPECT_EQ(a->pingt, 100000 + 200 - 3000);
    EXPECT_EQ(b->pingt, 100000 + 400 - 3000);
    EXPECT_EQ(c->pingt, 100000 + 600 - 3000);
    // The last argument chooses the end of the list: 1 appends, 0 puts the entry in front. The
    // ping time follows the number of entries, not the position.
    EXPECT_EQ(list.first(), c);
    EXPECT_EQ(list.last(), b);
    // Adding a known address and port returns the existing entry, and the list does not grow.
    EXPECT_EQ(Tsv::add(2, 20, list, 1), b);
    EXPECT_EQ(list.size(), 3u);
    // The address alone is not enough for a match; the port must agree too.
    EXPECT_EQ(Tsv::get(2, 21, list), nullptr);
}

TEST(Tsv, RefreshAsksAgainAndKnowsTheClientsMaps) {
    Tgui_ml_allmaps = {u"de_dust"};
    Tsv s;
    s.active = 1;
    s.map = u"de_dust";
    ms = 5000;
    s.refresh();
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.pingc, 2);
    // The ping time is set 3000 ms into the past: 5000 - 3000 = 2000.
    EXPECT_EQ(s.pingt, 2000);
    EXPECT_EQ(s.existingmap, 1);
    s.map = u"other";
    s.refresh();
    EXPECT_EQ(s.existingmap, 0);
    Tsv copy;
    s.name = u"n";
    s.ping = 42;
    Tsv::copy(s, copy);
    EXPECT_EQ(copy.name, u"n");
    EXPECT_EQ(copy.ping, 42);
    // The copy takes name and ping from the source but starts with a ping count of 100, not with
    // the source's own count.
    EXPECT_EQ(copy.pingc, 100);
    Tgui_ml_allmaps.clear();
}

}  // namespace
}  // namespace zk
