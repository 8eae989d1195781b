// The replay browser: folders at the top, replays inside a folder, the click
// that selects and the click that opens, and deleting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/menus/files.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/language.h"
#include "testkit/scratch.h"

namespace zk {
namespace {

// Builds a replay window over a scratch folder. The tree holds a loose replay, a folder with a
// replay, a text file and an inner folder, and an empty folder, so each kind of entry that the
// browser shows or leaves out occurs once.
class Replays : public ::testing::Test {
protected:
    void SetUp() override {
        language_load(u"EN-English");
        set_sysfolder = u"sys";
        men_w_rpl = Tgui_win::Create(u"Replays", 10, 10, 400, 400);
        men_w_rpl_list = Tgui_replaylist::Create(men_w_rpl, 10, 30, 380, 300);
        dir.put("sys/replays/loose.replay", "x");
        dir.put("sys/replays/cup/final.replay", "x");
        dir.put("sys/replays/cup/notes.txt", "x");
        dir.put("sys/replays/cup/inner/deep.replay", "x");
        std::filesystem::create_directories("sys/replays/empty");
    }
    void TearDown() override {
        // The rows live in a static list that outlives the widget, so they are cleared separately.
        Tgui_replaylist::list->clear();
        men_w_rpl_list.reset();
        men_w_rpl.reset();
        Tgui_win::wins.clear();
    }
    static std::vector<String> rows() {
        std::vector<String> out;
        for (const auto& e : *Tgui_replaylist::list) out.push_back(e->fileName + u"|" + e->folder);
        // The order in which a directory is read is not fixed, so the rows are sorted, all but a
        // leading back row, which keeps its place.
        std::sort(out.begin() + (out.empty() || out[0] != u"[<]|" ? 0 : 1), out.end());
        return out;
    }
    testkit::ScratchFolder dir{"replays"};
};

// The loose replay has no row at the top, and inside "cup" neither the text file nor the inner
// folder appears. Replay rows lose their extension and carry their folder with a trailing
// backslash.
TEST_F(Replays, TheTopShowsFoldersAndAFolderItsReplays) {
    menu_loadreplays(u"");
    EXPECT_EQ(rows(), (std::vector<String>{u"[cup]|cup", u"[empty]|empty"}));
    EXPECT_EQ(men_w_rpl->title, u"Replays");
    menu_loadreplays(u"cup");
    EXPECT_EQ(rows(), (std::vector<String>{u"[<]|", u"final|cup\\"}));
    EXPECT_EQ(men_w_rpl->title, u"Replays - cup");
}

TEST_F(Replays, AFolderRowIsSelectedByOneClickAndOpenedByTheNext) {
    menu_loadreplays(u"");
    auto cup = Tgui_replaylist::list->first();
    // Either folder may come first, so the other of the two rows is taken when the first is not
    // "cup".
    if (cup->folder != u"cup") cup = *std::next(Tgui_replaylist::list->begin());
    menu_selectreplay(cup);
    EXPECT_EQ(men_w_rpl_list->sel, cup);
    EXPECT_EQ(Tgui_replaylist::list->size(), 2u);
    // The row is already selected, so the same call now opens it.
    menu_selectreplay(cup);
    EXPECT_EQ(men_w_rpl->title, u"Replays - cup");
    // Going back takes a single call; the back row need not be selected first.
    menu_selectreplay(Tgui_replaylist::list->first());  // the back row
    EXPECT_EQ(men_w_rpl->title, u"Replays");
}

TEST_F(Replays, DeletingAReplayOrAFolder) {
    menu_loadreplays(u"cup");
    std::shared_ptr<Tgui_replaylistentry> final;
    for (const auto& e : *Tgui_replaylist::list)
        if (e->fileName == u"final") final = e;
    // Stops here if the row is missing, before a null entry is passed on.
    ASSERT_TRUE(final);
    menu_deletereplay(final);
    EXPECT_FALSE(std::filesystem::exists("sys/replays/cup/final.replay"));
    EXPECT_EQ(men_w_rpl->title, u"Replays - cup");
    // The folder goes with everything left in it, the text file and the inner folder included, and
    // the browser returns to the top.
    menu_deletereplay(Tgui_replaylistentry::Create(u"[cup]", u"cup"));
    EXPECT_FALSE(std::filesystem::exists("sys/replays/cup"));
    // Following ".." would remove "sys" and the replays with it, so the entry must have no effect.
    menu_deletereplay(Tgui_replaylistentry::Create(u"[..]", u".."));
    EXPECT_TRUE(std::filesystem::exists("sys/replays"));
    EXPECT_EQ(rows(), (std::vector<String>{u"[empty]|empty"}));
}

}  // namespace
}  // namespace zk
