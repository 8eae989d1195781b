// The lightning gun's beam.
#include "client/gui/lightning.h"

#include <cmath>

#include "client/gui/effects.h"
#include "core/media.h"
#include "core/random.h"
#include "game/above.h"
#include "game/player.h"
#include "objects/above.h"

namespace zk {

namespace {

// Builds jagged lightning bolts with side branches, draws them in layered passes and keeps the
// list of active beams. lightning_beam is the entry for a shot: it starts the sound and creates or
// refreshes the shooter's beam. The Draw functions then rebuild a shared shape for each beam with
// fresh random numbers, so a beam changes its form from frame to frame. lightning_setup must have
// made the shared shapes first; without them nothing is drawn, though beams still expire. Angles
// are kept in degrees and converted with this factor.
constexpr double kRadians = 3.141592653589793 / 180.0;

std::shared_ptr<TSegment> segment(float x0, float y0, float x1, float y1) {
    return TSegment::getInstance(std::make_shared<TPoint>(TPoint{x0, y0}), std::make_shared<TPoint>(TPoint{x1, y1}));
}

float length_of(const TSegment& s) { return s.endpoint->sub(*s.startpoint).length(); }

// The style of the glow pass being drawn.
float draw_alpha = 0, draw_width = 0;

}  // namespace

std::shared_ptr<TLightning> TLightning::getInstance(int x0, int y0, int x1, int y1) {
    auto l = std::make_shared<TLightning>();
    l->setStartEndPoint(x0, y0, x1, y1);
    return l;
}

void TLightning::SetGlowColor(int r, int g, int b) {
    glowred = r;
    glowgreen = g;
    glowblue = b;
}

// The order matters, as each generation grows out of the finished segments of the one before. With
// the default values the bolt gets 4 rounds at offset 5, the branches 3 rounds and their branches
// 1 round, both at offset -2. The negative sign is harmless because the side is random anyway.
void TLightning::setStartEndPoint(int x0, int y0, int x1, int y1) {
    auto s = segment(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    segments = std::make_shared<TSegmentList>();
    branches = std::make_shared<TSegmentList>();
    branches2 = std::make_shared<TSegmentList>();
    segments->push_back(s);
    segmentize(segments, generations, offset, 0);
    branches = createBranches(segments);
    segmentize(branches, generations - 1, offset - 7, 1);
    branches2 = createBranches(branches);
    segmentize(branches2, generations - 3, offset - 7, 1);
}

void TLightning::segmentize(const TSegmentListRef& list, int rounds, int off, int isBranch) {
    if (!list || list->empty()) return;
    const float shortest = isBranch ? MIN_SEG_BRANCH_LENGTH : MIN_SEG_LENGTH;
    for (int round = 0; round < rounds; ++round) {
        // The rounds walk a copy because the list itself is changed inside the loop. New halves
        // are therefore split in the next round at the earliest.
        const TSegmentList walk = *list;
        for (const auto& old : walk) {
            // A bolt segment of 30 is split into halves of about 16 at offset 5, which are under
            // the minimum of 20 and stay whole from then on.
            if (length_of(*old) < shortest) continue;
            std::erase(*list, old);
            TPoint m = old->getMidPoint();
            const int side = Rand(1, 2) == 1 ? -90 : 90;
            const double a = (old->angle + side) * kRadians;
            // At angle 0 with side 90 and offset 5, the midpoint moves by 0 in x and 5 in y.
            m.x += static_cast<float>(std::cos(a) * off);
            m.y += static_cast<float>(std::sin(a) * off);
            // Both halves share this one point, so they meet exactly.
            auto mid = std::make_shared<TPoint>(m);
            auto first = TSegment::getInstance(old->startpoint, mid);
            auto second = TSegment::getInstance(mid, old->endpoint);
            // If the previous segment was split earlier in this round, this is already its new
            // second half, since the back link was updated then. The back link is weak and the
            // forward link owning, so the chain forms no ownership cycle.
            auto before = old->lastSegment.lock();
            auto after = old->nextSegment;
            first->lastSegment = before;
            first->nextSegment = second;
            second->lastSegment = first;
            second->nextSegment = after;
            // Both neighbours must be pointed at the new halves; drawSegments follows the back
            // link to join the edges.
            if (before) before->nextSegment = first;
            if (after) after->lastSegment = second;
            old->nextSegment.reset();
            // Appending in walking order keeps the list running from start to end when every
            // segment is split. A short one left whole ends up ahead of the new halves.
            list->push_back(first);
            list->push_back(second);
        }
    }
}

TSegmentListRef TLightning::createBranches(const TSegmentListRef& list) {
    // A null result is fine for the callers here: segmentize and drawSegments both return at once
    // on it.
    if (!list || list->empty()) return nullptr;
    auto out = std::make_shared<TSegmentList>();
    const double n = static_cast<double>(list->size());
    double i = 0;
    for (const auto& s : *list) {
        ++i;
        const double a = (s->angle + Rand(-BRANCH_ANGLE_MOD, BRANCH_ANGLE_MOD)) * kRadians;
        const double f = Rnd(1.0, 3.0);
        // Position in the list scales the length: the 8th of 16 segments, 12 long and with factor
        // 2, gives 8/16 * 2 * 12 = 12. Early segments can come out as 0.
        const int len = static_cast<int>(i / n * f * length_of(*s));
        const float ex = s->endpoint->x, ey = s->endpoint->y;
        out->push_back(segment(ex, ey, static_cast<float>(static_cast<int>(ex + std::cos(a) * len)),
                               static_cast<float>(static_cast<int>(ey + std::sin(a) * len))));
    }
    return out;
}

void TLightning::draw() {
    struct Pass {
        const TSegmentListRef* list;
        float a, b;
        int glow;
    };
    // Branches come first so that the bolt lies over them. For the bolt, a wide faint pass is
    // followed by narrower, stronger ones, which makes the glow denser towards the middle. The
    // table points at the members, so no list is copied.
    const Pass passes[] = {{&branches2, 0.4f, 3.0f, 1}, {&branches2, 0.5f, 1.0f, 0}, {&branches, 0.5f, 5.0f, 1},
                           {&branches, 0.6f, 1.0f, 0},  {&segments, 0.09f, 20.0f, 1}, {&segments, 0.25f, 11.0f, 1},
                           {&segments, 0.55f, 6.0f, 1}};
    for (const auto& p : passes) {
        setDrawings(p.a, p.b, p.glow);
        drawSegments(*p.list);
    }
}

// Must precede drawSegments, which takes its width from the value stored here.
void TLightning::setDrawings(float alpha, float width, int) {
    draw_alpha = alpha;
    draw_width = width;
    SetAlpha(alpha);
}

void TLightning::drawSegments(const TSegmentListRef& list) {
    if (!list) return;
    for (const auto& s : *list) {
        const TPoint dir = s->endpoint->sub(*s->startpoint);
        // A segment without length has no direction to normalise. The negated test also rejects a
        // length that is not a number.
        if (!(dir.length() > 0)) continue;
        // Half the width to either side of the line: a pass of width 20 reaches 10 each way.
        const TPoint n = dir.normalize().normal().mult(draw_width / 2);
        TPoint ns = n;
        if (auto before = s->lastSegment.lock()) {
            const TPoint d0 = before->endpoint->sub(*before->startpoint);
            // Starting with the previous segment's normal makes this start edge equal to that
            // segment's end edge, so a bend shows no gap.
            if (d0.length() > 0) ns = d0.normalize().normal().mult(draw_width / 2);
        }
        const TPoint a = s->startpoint->add(ns), b = s->endpoint->add(n), c = s->endpoint->sub(n),
                     d = s->startpoint->sub(ns);
        // The corners go round the outline, start to end on one side and back on the other;
        // another order would cross the shape over itself.
        DrawPoly({a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y});
    }
}

std::shared_ptr<TLightningParticle> TLightningParticle::Create(const std::shared_ptr<Tpl>& pl, int x0, int y0, int x1,
                                                               int y1) {
    if (!pl) return nullptr;
    // Stored relative to the shooter and cut to whole numbers: a point at 300 with the shooter at
    // 100.5 becomes 199. Draw adds his current position back, so the beam moves with him.
    const auto fx = [&](int v) { return static_cast<int>(static_cast<float>(v) - pl->x); };
    const auto fy = [&](int v) { return static_cast<int>(static_cast<float>(v) - pl->y); };
    std::shared_ptr<TLightningParticle> p;
    for (const auto& q : list)
        if (q->pl == pl) p = q;
    if (!p) {
        p = std::make_shared<TLightningParticle>();
        p->pl = pl;
        list.add(p);
    }
    p->x0 = fx(x0);
    p->y0 = fy(y0);
    p->x1 = fx(x1);
    p->y1 = fy(y1);
    // Draw counts down after drawing, so a beam lasts ten drawn frames from its latest shot.
    p->timer = 10;
    return p;
}

// The shooter is looked up by id and compared as an object, so another player who has taken over
// the id does not inherit the beam.
void TLightningParticle::Draw() {
    for (const auto& p : list) {
        // A shooter who left is no longer drawn, but his beam still fades.
        if (particle_lightning && p->pl && Tpl::get(p->pl->id) == p->pl) {
            const auto sx = [&](int v) { return static_cast<int>(static_cast<float>(v) + p->pl->x - map_x); };
            const auto sy = [&](int v) { return static_cast<int>(static_cast<float>(v) + p->pl->y - map_y); };
            particle_lightning->setStartEndPoint(sx(p->x0), sy(p->y0), sx(p->x1), sy(p->y1));
            particle_lightning->draw();
        }
        if (--p->timer < 1) list.remove(p);
    }
}

std::shared_ptr<TLightningParticleSmall> TLightningParticleSmall::Create(int x0, int y0, int x1, int y1) {
    auto p = std::make_shared<TLightningParticleSmall>();
    p->x0 = x0;
    p->y0 = y0;
    p->x1 = x1;
    p->y1 = y1;
    list.add(p);
    return p;
}

void TLightningParticleSmall::Draw() {
    for (const auto& p : list) {
        if (particle_lightningsmall) {
            particle_lightningsmall->setStartEndPoint(p->x0 - map_x, p->y0 - map_y, p->x1 - map_x, p->y1 - map_y);
            particle_lightningsmall->draw();
        }
        // Removed after one pass, even when the shared shape does not exist yet.
        list.remove(p);
    }
}

void lightning_setup() {
    particle_lightning = std::make_shared<TLightning>();
    particle_lightningsmall = std::make_shared<TLightning>();
}

// Empties the effect lists only; the two shared shapes stay usable without another
// lightning_setup.
void gui_effects_clear() {
    TLightningSound::list.clear();
    TLightningParticle::list.clear();
    TLightningParticleSmall::list.clear();
    MuzzleFlash::list.clear();
}

void lightning_beam(const std::shared_ptr<Tpl>& shooter, int x0, int y0, int x1, int y1) {
    TLightningSound::Create(shooter);
    TLightningParticle::Create(shooter, x0, y0, x1, y1);
}

}  // namespace zk
