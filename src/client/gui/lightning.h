// The lightning gun's beam: a jagged bolt from the shooter to the hit point,
// made by splitting a straight segment at displaced midpoints and growing two
// generations of side branches, drawn as a glow in passes of falling width.
// The beam particles exist on the server too (one per shooter, refreshed by
// every shot); only a drawing client builds the shapes and counts them down.
#pragma once

#include <memory>
#include <vector>

#include "core/list.h"
#include "physics/engine/plane.h"

namespace zk {

struct Tpl;

// A bolt or a branch generation in drawing order.
using TSegmentList = std::vector<std::shared_ptr<TSegment>>;
using TSegmentListRef = std::shared_ptr<TSegmentList>;

struct TLightning {
    static constexpr int MIN_SEG_LENGTH = 20;
    static constexpr int MIN_SEG_BRANCH_LENGTH = 5;
    static constexpr int BRANCH_ANGLE_MOD = 40;

    int glowred = 100, glowgreen = 100, glowblue = 255;
    TSegmentListRef segments = std::make_shared<TSegmentList>();
    TSegmentListRef branches = std::make_shared<TSegmentList>();
    TSegmentListRef branches2 = std::make_shared<TSegmentList>();
    int generations = 4;
    int offset = 5;

    virtual ~TLightning() = default;
    static std::shared_ptr<TLightning> getInstance(int x0, int y0, int x1, int y1);
    virtual void SetGlowColor(int r, int g, int b);
    // Builds the bolt and both branch generations anew.
    virtual void setStartEndPoint(int x0, int y0, int x1, int y1);
    virtual void draw();
    virtual void drawSegments(const TSegmentListRef& list);
    virtual void setDrawings(float alpha, float width, int glow);
    // `rounds` times: every segment at least the minimum length is replaced by
    // two halves meeting at its midpoint moved `offset` pixels sideways.
    virtual void segmentize(const TSegmentListRef& list, int rounds, int offset, int isBranch);
    // One branch from the end of every segment, longer towards the far end;
    // null for an empty list.
    virtual TSegmentListRef createBranches(const TSegmentListRef& list);
};

// The two shapes every beam shares, made at start-up.
inline std::shared_ptr<TLightning> particle_lightning, particle_lightningsmall;

// One beam of a shooter: start and end relative to his position.
struct TLightningParticle {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int timer = 0;  // drawn frames left
    std::shared_ptr<Tpl> pl;

    static inline TList<TLightningParticle> list;

    // A shooter has one beam: a second shot refreshes it.
    static std::shared_ptr<TLightningParticle> Create(const std::shared_ptr<Tpl>& pl, int x0, int y0, int x1, int y1);
    // One drawn frame: every beam follows its shooter and counts down.
    static void Draw();
};

// A small bolt in map coordinates that lasts one drawn frame.
struct TLightningParticleSmall {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static inline TList<TLightningParticleSmall> list;

    static std::shared_ptr<TLightningParticleSmall> Create(int x0, int y0, int x1, int y1);
    static void Draw();
};

// Start-up: the shared shapes.
void lightning_setup();

}  // namespace zk
