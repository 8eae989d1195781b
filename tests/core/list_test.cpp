/*
 * Exercises zk::TList, a list of shared pointers that may be changed while it is being walked. add
 * returns a Link, a weak handle on the element's place, while an iterator keeps the place it
 * stands on alive and can therefore step on after a removal. The tests fill lists with numbered
 * items, change them during or between walks, and compare the numbers visited with the numbers
 * left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/list.h"

namespace {

struct Item {
    int v;
};

// Reads the list by walking it, so each use after a change also shows that the remaining places
// are still joined correctly.
std::vector<int> values(const zk::TList<Item>& l) {
    std::vector<int> out;
    for (const auto& p : l) out.push_back(p->v);
    return out;
}

}  // namespace

TEST(TList, KeepsInsertionOrder) {
    zk::TList<Item> l;
    for (int i = 0; i < 4; ++i) l.add(std::make_shared<Item>(Item{i}));
    EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(l.size(), 4u);
}

TEST(TList, SurvivesRemovalDuringAWalk) {
    struct Case {
        const char* what;
        int remove_at;       // value being visited when removing
        std::vector<int> remove;
        std::vector<int> visited;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"current", 1, {1}, {0, 1, 2, 3}, {0, 2, 3}},
        {"next", 1, {2}, {0, 1, 3}, {0, 1, 3}},
        {"previous", 2, {1}, {0, 1, 2, 3}, {0, 2, 3}},
        {"current and next", 1, {1, 2}, {0, 1, 3}, {0, 3}},
        {"everything", 0, {0, 1, 2, 3}, {0}, {}},
    };
    for (const auto& c : cases) {
        zk::TList<Item> l;
        // Keeps the pointers so that remove gets the very objects that were added; the index
        // equals the item's value.
        std::vector<std::shared_ptr<Item>> items;
        for (int i = 0; i < 4; ++i) {
            items.push_back(std::make_shared<Item>(Item{i}));
            l.add(items.back());
        }
        std::vector<int> visited;
        for (const auto& p : l) {
            // Recorded before the removal, so the current element counts as visited even when it
            // is removed. In "current and next" items 1 and 2 go during the visit to 1, and the
            // walk continues at 3: 0, 1, 3.
            visited.push_back(p->v);
            if (p->v == c.remove_at)
                for (int r : c.remove) l.remove(items[static_cast<size_t>(r)]);
        }
        EXPECT_EQ(visited, c.visited) << c.what;
        EXPECT_EQ(values(l), c.left) << c.what;
        EXPECT_EQ(l.size(), c.left.size()) << c.what;
    }
}

TEST(TList, VisitsElementsAddedDuringAWalkAndRemovesByLink) {
    zk::TList<Item> l;
    auto link = l.add(std::make_shared<Item>(Item{0}));
    std::vector<int> visited;
    for (const auto& p : l) {
        visited.push_back(p->v);
        // 0 appends 1 and 1 appends 2, but 2 appends nothing, which ends the walk.
        if (p->v < 2) l.add(std::make_shared<Item>(Item{p->v + 1}));
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2}));
    l.remove(link);
    l.remove(link);  // a second removal is ignored
    EXPECT_EQ(values(l), (std::vector<int>{1, 2}));
    l.clear();
    EXPECT_TRUE(l.empty());
}

TEST(TList, ALongListIsFreedWithoutDeepRecursion) {
    auto l = std::make_unique<zk::TList<Item>>();
    // If each place freed the next from its own destructor, 300000 nested calls could exhaust the
    // stack. Reaching the end is the whole test.
    for (int i = 0; i < 300000; ++i) l->add(std::make_shared<Item>(Item{i}));
    l.reset();
    SUCCEED();
}

TEST(TList, LinksAreWeakHandlesThatSeeRemovalAndFreeing) {
    zk::TList<Item> l;
    auto a = l.add(std::make_shared<Item>(Item{0}));
    auto b = l.add(std::make_shared<Item>(Item{1}));
    zk::TList<Item>::Link copy = a;
    EXPECT_TRUE(copy.valid());
    EXPECT_EQ(copy.value()->v, 0);
    EXPECT_FALSE(zk::TList<Item>::Link().valid());

    // A removed element stays reachable through its link while a walk stands
    // on it, and is gone once nothing holds its place.
    {
        // The iterator holds the place of element 0 until the inner block ends.
        auto it = l.begin();
        l.remove(a);
        EXPECT_FALSE(copy.valid());
        // valid() tells whether the place is still in the list, while value() works as long as
        // something keeps the place alive.
        ASSERT_TRUE(copy.value());
        EXPECT_EQ((*it)->v, 0);
        // Stepping on from a removed place still reaches its old successor.
        ++it;
        EXPECT_EQ((*it)->v, 1);
    }
    EXPECT_FALSE(copy.value());

    // Inserting before a place that is gone appends.
    l.insert_before(copy, std::make_shared<Item>(Item{2}));
    l.insert_before(b, std::make_shared<Item>(Item{3}));
    // 2 went to the end because its place is gone, then 3 went in before 1.
    EXPECT_EQ(values(l), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(l.find_link(b.value().get()).value(), b.value());
    EXPECT_FALSE(l.find_link(nullptr).valid());
}

TEST(TList, AnElementHoldingItsOwnLinkIsFreedWithItsPlace) {
    // The list owns the element and the element holds a link to its own place. If that link owned
    // the place, the two would keep each other alive forever.
    struct Self {
        zk::TList<Self>::Link link;
        std::shared_ptr<int> alive;
    };
    auto alive = std::make_shared<int>(0);
    {
        zk::TList<Self> l;
        for (int i = 0; i < 3; ++i) {
            auto s = std::make_shared<Self>();
            s->alive = alive;
            s->link = l.add(s);
        }
        // One reference is the local variable, the other three belong to the elements; each
        // element freed lowers the count by one.
        EXPECT_EQ(alive.use_count(), 4);
        l.remove(l.first()->link);
        EXPECT_EQ(alive.use_count(), 3);
    }
    EXPECT_EQ(alive.use_count(), 1);
}

TEST(TList, AWalkEndsWhenTheListIsClearedUnderIt) {
    zk::TList<Item> l;
    for (int i = 0; i < 300000; ++i) l.add(std::make_shared<Item>(Item{i}));
    std::vector<int> visited;
    for (const auto& p : l) {
        visited.push_back(p->v);
        if (p->v == 1) {
            // The iterator still stands on element 1 here, so its place has to outlast the
            // clearing. The walk then ends and does not run into the new element -1.
            l.clear();
            l.add(std::make_shared<Item>(Item{-1}));  // a new list behind the cleared one
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1}));
    EXPECT_EQ(values(l), std::vector<int>{-1});
}
