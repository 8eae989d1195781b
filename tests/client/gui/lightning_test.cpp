// The lightning beam: one particle per shooter, the bolt's splitting and
// branching, and the clearing of the particle lists.
#include "client/gui/lightning.h"

#include <gtest/gtest.h>

#include "core/random.h"
#include "game/game.h"
#include "game/player.h"

namespace zk {
namespace {

// Creates beams and small bolts, draws them until they expire, and builds a bolt shape to examine
// its segments. Both particle kinds and the players live in static lists, which TearDown empties
// so that sizes counted in one test are not disturbed by another.
class Lightning : public ::testing::Test {
protected:
    void TearDown() override {
        TLightningParticle::list.clear();
        TLightningParticleSmall::list.clear();
        Tpl::list.clear();
    }
};

TEST_F(Lightning, ASecondShotRefreshesTheShootersBeam) {
    auto a = std::make_shared<Tpl>();
    a->id = 1;
    a->x = 100.5f;
    a->y = 50;
    auto b = std::make_shared<Tpl>();
    b->id = 2;
    auto first = TLightningParticle::Create(a, 110, 60, 400, 60);
    // Lowering the timer makes the later 10 prove that the second shot restarted it.
    first->timer = 3;
    auto again = TLightningParticle::Create(a, 120, 70, 500, 90);
    EXPECT_EQ(again, first);
    EXPECT_EQ(TLightningParticle::list.size(), 1u);
    EXPECT_EQ(again->timer, 10);
    // The ends are stored relative to the shooter and cut to whole numbers: 120 - 100.5 = 19.5
    // becomes 19, and 500 - 100.5 = 399.5 becomes 399.
    EXPECT_EQ((std::array<int, 4>{again->x0, again->y0, again->x1, again->y1}),
              (std::array<int, 4>{19, 20, 399, 40}));
    TLightningParticle::Create(b, 0, 0, 1, 1);
    EXPECT_EQ(TLightningParticle::list.size(), 2u);
}

TEST_F(Lightning, BeamsFadeOverTenDrawnFramesAndSmallBoltsOverOne) {
    lightning_setup();
    auto a = std::make_shared<Tpl>();
    a->id = 1;
    Tpl::list.add(a);
    TLightningParticle::Create(a, 0, 0, 300, 0);
    TLightningParticleSmall::Create(0, 0, 50, 50);
    TLightningParticleSmall::Draw();
    EXPECT_TRUE(TLightningParticleSmall::list.empty());
    // Nine draws leave the beam one short of its ten frames, so the next draw removes it.
    for (int i = 0; i < 9; ++i) TLightningParticle::Draw();
    EXPECT_EQ(TLightningParticle::list.size(), 1u);
    Tpl::list.clear();  // a shooter who left still fades
    TLightningParticle::Draw();
    EXPECT_TRUE(TLightningParticle::list.empty());
}

TEST_F(Lightning, ClearingTheMatchEmptiesBothLists) {
    TLightningParticle::Create(std::make_shared<Tpl>(), 0, 0, 1, 1);
    TLightningParticleSmall::Create(0, 0, 1, 1);
    clear();
    EXPECT_TRUE(TLightningParticle::list.empty());
    EXPECT_TRUE(TLightningParticleSmall::list.empty());
}

TEST_F(Lightning, TheBoltSplitsLongSegmentsAndBranchesFromEveryOne) {
    TLightning shape;
    EXPECT_EQ(shape.createBranches(std::make_shared<TSegmentList>()), nullptr);
    auto none = std::make_shared<TSegmentList>();
    shape.segmentize(none, 4, 5, 0);
    EXPECT_TRUE(none->empty());

    // Branching uses random numbers, so a fixed seed makes the shape repeatable.
    SeedRnd(11);
    shape.setStartEndPoint(0, 0, 10, 0);  // too short to split
    ASSERT_EQ(shape.segments->size(), 1u);
    EXPECT_FALSE(shape.branches->empty());

    shape.setStartEndPoint(0, 0, 600, 0);
    // Sixteen segments are four rounds of halving, about 37.5 units each; the single segment from
    // the previous call is gone.
    EXPECT_EQ(shape.segments->size(), 16u);
    EXPECT_GE(shape.branches->size(), 16u);
    // The halves stay one chain from the start to the end.
    int walked = 0;
    // The front of the list need not be the start of the chain, so the walk first goes back
    // through the lastSegment links.
    std::shared_ptr<TSegment> s = shape.segments->front();
    while (s->lastSegment.lock()) s = s->lastSegment.lock();
    EXPECT_FLOAT_EQ(s->startpoint->x, 0);
    for (; s->nextSegment; s = s->nextSegment) ++walked;
    // Sixteen segments in one unbroken chain have fifteen links between them.
    EXPECT_EQ(walked, 15);
    EXPECT_FLOAT_EQ(s->endpoint->x, 600);
}

}  // namespace
}  // namespace zk
