/*
 * Checks the tile path search on small drawn maps, where '.' can be walked and '#' blocks. A test
 * draws a grid, runs some of pf_findpath, pf_short, pf_distance and pf_distance_s on it and
 * compares whole paths, node counts or step counts, so a change in tie-breaking shows as well as a
 * wrong length. The searches share arrays and a stamp, pf_session, that outlive a single call, and
 * the last tests set these by hand to reach the stamp's wrap and the heap's growth. A grid must be
 * drawn before a search, since the arrays take their size from it.
 */
#include "lua/pathfind.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "tile_grid.h"

namespace zk::test {
namespace {

class PathFind : public ::testing::Test {
protected:
    void TearDown() override { clear_grid(); }
};

using Nodes = std::vector<std::pair<int, int>>;

Nodes tiles_of(const std::vector<Tpf>& path) {
    Nodes out;
    for (const Tpf& n : path) out.emplace_back(n.x, n.y);
    return out;
}

std::vector<int> numbers_of(const std::vector<Tpf>& path) {
    std::vector<int> out;
    for (const Tpf& n : path) out.push_back(n.c);
    return out;
}

// A corridor that winds through `rows` rows of `width` tiles: the only way
// from (0, 0) to the end of the last row walks every tile of it.
std::vector<std::string> snake(int width, int rows) {
    std::vector<std::string> g;
    for (int r = 0; r < rows; ++r) {
        g.push_back(std::string(static_cast<size_t>(width), '.'));
        if (r + 1 < rows) {
            std::string wall(static_cast<size_t>(width), '#');
            // The single gap lies at the right end below even rows and at the left end below odd
            // ones, which forces the walk to change direction in each row. The grid has 2 * rows -
            // 1 lines, and the corridor has rows * width + rows - 1 tiles.
            wall[r % 2 == 0 ? static_cast<size_t>(width - 1) : 0] = '.';
            g.push_back(wall);
        }
    }
    return g;
}

// Several paths of four steps join these corners. The expected one depends on the order in which
// neighbours are tried and equal heap entries leave the heap, so reordering either breaks this
// test although the lengths stay right.
TEST_F(PathFind, EqualPathsAreChosenByTheFixedNeighbourAndHeapOrder) {
    draw_grid({"...", "...", "..."});
    auto path = pf_findpath(0, 0, 2, 2, 1, 0);
    EXPECT_EQ(tiles_of(path), (Nodes{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(numbers_of(path), (std::vector<int>{5, 4, 3, 2, 1}));

    // With the fifth argument 0 the same path comes goal first. The number in c belongs to the
    // tile, not to the place in the list: the goal has 1 in both directions.
    auto back = pf_findpath(0, 0, 2, 2, 0, 0);
    EXPECT_EQ(tiles_of(back), (Nodes{{2, 2}, {1, 2}, {1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(numbers_of(back), (std::vector<int>{1, 2, 3, 4, 5}));

    EXPECT_EQ(tiles_of(pf_findpath(0, 0, 1, 1, 1, 0)), (Nodes{{0, 0}, {1, 0}, {1, 1}}));
}

TEST_F(PathFind, WalksAroundWallsAndObstaclesAndNeverOntoThem) {
    draw_grid({".o...",
               ".###.",
               "...#.",
               "~#...",
               "....."});
    auto path = pf_findpath(0, 0, 4, 0, 1, 0);
    EXPECT_EQ(tiles_of(path), (Nodes{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {4, 3}, {4, 2},
                                     {4, 1}, {4, 0}}));
    // Ten steps for the eleven nodes above. If the 'o' at (1, 0) could be walked, the top row
    // would give four.
    EXPECT_EQ(pf_distance(0, 0, 4, 0, 100), 10);
    EXPECT_EQ(pf_distance_s(0, 0, 4, 0, 100), 10);
}

TEST_F(PathFind, EndsOnWallsOutsideTheMapAndUnreachableGoals) {
    draw_grid({"..#", ".##", "#.."});
    struct Case {
        int x1, y1, x2, y2;
        size_t findpath;       // nodes pf_findpath gives
        bool short_found;      // pf_short with bound 10
        int distance;          // pf_distance with bound 10
    };
    // The fifth value counts nodes and the last one steps: from the wall at (2, 0) the way over
    // (1, 0) and (0, 0) to (0, 1) has 4 nodes and distance 3.
    const Case cases[] = {
        {0, 0, 0, 0, 1, true, 0},          // same walkable tile
        {2, 0, 2, 0, 0, true, kPfNoDistance},  // same wall tile: pf_short still answers
        {0, 0, 2, 0, 0, false, kPfNoDistance}, // goal on a wall
        {0, 0, 2, 2, 0, false, kPfNoDistance}, // goal walled in
        {2, 0, 0, 1, 4, true, 3},          // a start on a wall is allowed
        {-1, 0, 0, 0, 0, false, kPfNoDistance},
        {0, 0, 3, 0, 0, false, kPfNoDistance},
        {0, 0, 0, 3, 0, false, kPfNoDistance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " -> " + std::to_string(c.x2) + "," +
                     std::to_string(c.y2));
        auto path = pf_findpath(c.x1, c.y1, c.x2, c.y2, 1, 0);
        EXPECT_EQ(path.size(), c.findpath);
        if (c.findpath == 1) {
            EXPECT_EQ(path[0].x, c.x1);
            EXPECT_EQ(path[0].c, 1);
        }
        auto s = pf_short(c.x1, c.y1, c.x2, c.y2, 10);
        EXPECT_EQ(s.has_value(), c.short_found);
        // An answer that is present holds at least one node, even for the same wall tile, where
        // pf_findpath gives none.
        if (s) {
            EXPECT_FALSE(s->empty());
        }
        EXPECT_EQ(pf_distance(c.x1, c.y1, c.x2, c.y2, 10), c.distance);
    }
}

TEST_F(PathFind, TeleportersLinkTheirTileToTheTarget) {
    draw_grid({"..#..",
               "..#..",
               "..#.."});
    // Type 70 is the teleporter, and its first two ints are the target tile. Column 2 is all wall,
    // so the jump from (1, 0) to (3, 0) is the only way across. It counts as one step, which makes
    // the distance 3; pf_distance_s and pf_short do not take it.
    TeRef tele = place_entity(70, 1, 0);
    tele->ints[0] = 3;
    tele->ints[1] = 0;
    auto path = pf_findpath(0, 0, 4, 0, 1, 0);
    EXPECT_EQ(tiles_of(path), (Nodes{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(pf_distance(0, 0, 4, 0, 100), 3);
    EXPECT_EQ(pf_distance_s(0, 0, 4, 0, 100), kPfNoDistance);
    EXPECT_FALSE(pf_short(0, 0, 4, 0, 100).has_value());

    // A target outside the map or on a wall is never followed.
    for (auto target : {std::pair{9, 0}, std::pair{-1, 0}, std::pair{2, 1}, std::pair{3, 77}}) {
        tele->ints[0] = target.first;
        tele->ints[1] = target.second;
        EXPECT_TRUE(pf_findpath(0, 0, 4, 0, 1, 0).empty());
    }
    // Only a teleporter teleports.
    tele->typ = 71;
    tele->ints[0] = 3;
    tele->ints[1] = 0;
    EXPECT_TRUE(pf_findpath(0, 0, 4, 0, 1, 0).empty());
}

TEST_F(PathFind, ShortPathsStayWithinTheirBound) {
    draw_grid({"........"});
    // The bound counts steps and is inclusive: five steps, thus six nodes, fit a bound of 5, and a
    // sixth step does not.
    auto five = pf_short(0, 0, 5, 0, 5);
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(tiles_of(*five), (Nodes{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_FALSE(pf_short(0, 0, 6, 0, 5).has_value());
    EXPECT_EQ(pf_distance(0, 0, 5, 0, 5), 5);
    EXPECT_EQ(pf_distance(0, 0, 6, 0, 5), kPfNoDistance);
}

TEST_F(PathFind, FindpathGivesUpAfterTenThousandExpansions) {
    draw_grid(snake(100, 95));  // about 9700 tiles of corridor
    const int last_x = 99, last_y = 2 * 94;  // the last row is walked left to right
    auto found = pf_findpath(0, 0, last_x, last_y, 1, 0);
    ASSERT_FALSE(found.empty());
    // 95 rows of 100 tiles and the 94 gaps between them make 9594 nodes, just under the limit.
    EXPECT_EQ(found.size(), 95u * 100u + 94u);

    draw_grid(snake(100, 110));  // about 11000 tiles: beyond the limit
    // Row 109 is odd and so is walked right to left, which puts the end of the corridor at x = 0.
    EXPECT_TRUE(pf_findpath(0, 0, 0, 2 * 109, 1, 0).empty());
    // The distance search has no such limit.
    EXPECT_EQ(pf_distance(0, 0, 0, 2 * 109, INT_MAX), 110 * 100 + 109 - 1);
}

TEST_F(PathFind, HugeRandomnessNeitherOverflowsNorBreaksThePath) {
    SeedRnd(7);
    draw_grid({"......", "......", "......"});
    for (int randomness : {1, 5, 1000000, INT_MAX}) {
        SCOPED_TRACE(randomness);
        auto path = pf_findpath(0, 0, 5, 2, 1, randomness);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(tiles_of(path).front(), (std::pair{0, 0}));
        EXPECT_EQ(tiles_of(path).back(), (std::pair{5, 2}));
        // Whatever the random costs do to the route, neighbours in the list must be exactly one
        // tile apart, without diagonals.
        for (size_t k = 1; k < path.size(); ++k)
            EXPECT_EQ(std::abs(path[k].x - path[k - 1].x) + std::abs(path[k].y - path[k - 1].y), 1);
        // The arrays are indexed by x * pf_map_h + y, so the goal (5, 2) on this map of height 3
        // is entry 17. The cost is 64 bits wide because several steps with a randomness of INT_MAX
        // can add up to more than an int holds.
        const int64_t goal_cost = pf_gcost[static_cast<size_t>(5 * pf_map_h + 2)];
        EXPECT_GE(goal_cost, static_cast<int64_t>(path.size() - 1));
    }
}

TEST_F(PathFind, TheStampWrapsAndForgetsEveryTileReached) {
    draw_grid({"....."});
    ASSERT_EQ(pf_findpath(0, 0, 4, 0, 1, 0).size(), 5u);
    // Each search takes the next stamp, and a tile counts as reached only if it carries that
    // stamp. This spares clearing the arrays between searches.
    const int32_t before = pf_session;
    ASSERT_EQ(pf_findpath(0, 0, 4, 0, 1, 0).size(), 5u);
    EXPECT_EQ(pf_session, before + 1);

    // Stale entries carrying the stamp the wrap starts again with: they must
    // not count as reached in the next search.
    pf_session = kPfSessionLimit;
    // After the wrap the stamp is 1 again. Unless the search clears the array then, all five tiles
    // would look reached at cost 0 and no path would be found.
    std::fill(pf_visited.begin(), pf_visited.end(), 1);
    std::fill(pf_gcost.begin(), pf_gcost.end(), 0);
    EXPECT_EQ(pf_findpath(0, 0, 4, 0, 1, 0).size(), 5u);
    EXPECT_EQ(pf_session, 1);

    // A new map size makes the arrays anew.
    draw_grid({"...", "..."});
    EXPECT_EQ(pf_findpath(0, 0, 2, 1, 1, 0).size(), 4u);
    EXPECT_EQ(pf_map_w, 3);
    EXPECT_EQ(pf_map_h, 2);
    EXPECT_EQ(pf_visited.size(), 6u);
    EXPECT_EQ(pf_session, 1);
}

TEST_F(PathFind, TheHeapGrowsKeepingEveryEntryAndPopsInOrder) {
    draw_grid({"."});
    pf_prepare_buffers();
    // The heap as the program starts with it.
    pf_heap_cap = kPfHeapStart;
    // An earlier search may have grown the heap, so all three arrays go back to the starting size
    // together with the capacity; the check for 8192 below depends on it.
    for (auto* a : {&pf_heap_x, &pf_heap_y}) a->assign(kPfHeapStart, 0);
    pf_heap_f.assign(kPfHeapStart, 0);
    SeedRnd(3);
    std::vector<int64_t> pushed;
    for (int k = 0; k < 4096; ++k) {
        const int64_t f = Rand(0, 500);
        pushed.push_back(f);
        // x carries the entry's number and y repeats its key, so each popped pair can be checked
        // against pushed. A growth that lost or mixed up one of the three arrays would show here.
        pf_heap_push(k, static_cast<int>(f), f);
    }
    EXPECT_EQ(pf_heap_cap, 8192);
    EXPECT_EQ(pf_heap_size, 4096);
    std::vector<bool> seen(4096, false);
    int64_t last = -1;
    int x = 0, y = 0, popped = 0;
    while (pf_heap_pop(x, y)) {
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 4096);
        EXPECT_FALSE(seen[static_cast<size_t>(x)]);
        seen[static_cast<size_t>(x)] = true;
        EXPECT_EQ(y, pushed[static_cast<size_t>(x)]);
        // 4096 keys from a few hundred values hold many duplicates, so keys may repeat but must
        // not fall.
        EXPECT_GE(y, last);
        last = y;
        ++popped;
    }
    EXPECT_EQ(popped, 4096);
    EXPECT_EQ(pf_heap_pop(x, y), 0);
}

}  // namespace
}  // namespace zk::test
