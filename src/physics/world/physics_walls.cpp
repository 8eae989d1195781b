// Lazy tile walls: only the wall and obstacle tiles next to something that
// moves carry a static box in the simulator, so large maps keep few bodies.
// Walls no longer needed wait in a pool and are reused first-in.
#include <algorithm>
#include <vector>

#include "game/player.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/world/smartphysics.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr float kWallsTile = 32.0f;

struct WallGrid {
    std::vector<PhysicsWall*> walls;
    std::vector<uint8_t> marks;
    // The cells marked since the last clear. Every one of them is cleared,
    // the second ring column and row past the map included: a mark left
    // standing there would keep its wall for good, in the middle of a larger
    // map loaded later.
    std::vector<size_t> marked;

    WallGrid() {
        const size_t n = static_cast<size_t>(PhysicsWallArray::side) * PhysicsWallArray::side;
        walls.assign(n, nullptr);
        marks.assign(n, 0);
    }
};

WallGrid& grid() {
    static WallGrid g;
    return g;
}

// The tile under a pixel position (truncated towards zero); false for a
// position that is not a usable number.
bool tile_of(const Vector2& pos, int& tx, int& ty) {
    if (!physics_usable(pos)) return false;
    tx = static_cast<int>(pos.X / kWallsTile);
    ty = static_cast<int>(pos.Y / kWallsTile);
    return true;
}

void check_position(const Vector2& pos) {
    int tx = 0, ty = 0;
    if (tile_of(pos, tx, ty)) PhysicsWall::CheckTile(tx, ty);
}

void mark_and_set(int tx, int ty, int typ) {
    PhysicsWallArray::mark(tx, ty);
    PhysicsWall::Set(tx, ty, typ);
}

// Switches a wall off into the pool; its place in `List` is the caller's.
void park(PhysicsWall& w) {
    if (PhysicsWallArray::covers(w.tileX, w.tileY)) {
        PhysicsWall*& slot = PhysicsWallArray::wall(w.tileX, w.tileY);
        if (slot == &w) slot = nullptr;
    }
    PhysicsWall::PoolList.push_back(&w);
    w.body->SetPosition(Vector2(-32.0f * static_cast<float>(PhysicsWall::PoolList.size()), -96.0f));
    w.body->SetEnabled(false);
    w.geom->isRemoved = 1;
    w.geom->SetCollisionEnabled(false);
    w.tileX = w.tileY = -2;
}

}  // namespace

int physics_render_class(int tx, int ty) {
    if (!map_mode.valid(tx, ty)) return 0;
    const int mode = map_mode(tx, ty);
    return map_tls_render.valid(mode) ? map_tls_render[mode] : 0;
}

PhysicsWall*& PhysicsWallArray::wall(int tx, int ty) { return grid().walls[index(tx, ty)]; }

bool PhysicsWallArray::marked(int tx, int ty) { return covers(tx, ty) && grid().marks[index(tx, ty)] != 0; }

void PhysicsWallArray::mark(int tx, int ty) {
    if (!covers(tx, ty)) return;
    WallGrid& g = grid();
    const size_t i = index(tx, ty);
    if (g.marks[i]) return;
    g.marks[i] = 1;
    g.marked.push_back(i);
}

void PhysicsWallArray::clear_marks() {
    WallGrid& g = grid();
    for (size_t i : g.marked) g.marks[i] = 0;
    g.marked.clear();
}

void PhysicsWall::CheckTile(int tx, int ty) {
    // Far outside the arrays no neighbour can be covered (and tx + 1 must not overflow).
    if (tx < -2 || ty < -2 || tx > PhysicsWallArray::side || ty > PhysicsWallArray::side) return;
    const int lastX = map_xsize, lastY = map_ysize;
    for (int i = tx - 1; i <= tx + 1; ++i) {
        for (int j = ty - 1; j <= ty + 1; ++j) {
            if (!PhysicsWallArray::covers(i, j)) continue;
            if (i >= 0 && j >= 0 && i <= lastX && j <= lastY) {
                const int cls = physics_render_class(i, j);
                if (cls == 3) mark_and_set(i, j, typ_wall);
                else if (cls == 2) mark_and_set(i, j, typ_obstacle);
                continue;
            }
            // The closing ring: column and row -1 and the two columns and rows
            // after the last, except the cells beyond both the last column and
            // the last row.
            if (i > lastX + 2 || j > lastY + 2) continue;
            if (i <= lastX || i == -1 || j <= lastY || j == -1) mark_and_set(i, j, typ_wall);
        }
    }
}

void PhysicsWall::UpdateAll() {
    if (!SmartPhysics::running()) return;
    PhysicsWallArray::clear_marks();
    for (const auto& p : PhysicsPlatform::list)
        for (const Vector2& v : p->geom->GetWorldVertices()._vecArray) check_position(v);
    for (const auto& o : PhysicsObject::List)
        for (const Vector2& v : o->geom->GetWorldVertices()._vecArray) check_position(v);
    for (const auto& i : PhysicsItem::List)
        if (i->item) check_position(i->body->GetPosition());
    for (const auto& p : PhysicsProjectile::List)
        if (p->projectile) check_position(p->body->GetPosition());
    for (const auto& pl : Tpl::list) {
        const PhysicsPlayer* pp = PhysicsPlayer::GetByID(pl->id);
        if (pl->health >= 1 && !(pp && pp->parentPlatform)) CheckTile(pl->tilex, pl->tiley);
    }
    // Walls whose tile nobody needs any more go to the pool, in list order.
    std::vector<PhysicsWall*> keep;
    keep.reserve(List.size());
    for (PhysicsWall* w : List) {
        if (PhysicsWallArray::marked(w->tileX, w->tileY)) keep.push_back(w);
        else park(*w);
    }
    List = std::move(keep);
}

void PhysicsWall::UpdatePlayers() {
    if (!SmartPhysics::running()) return;
    for (const auto& p : PhysicsPlayer::list) check_position(p->body->GetPosition());
}

void PhysicsWall::Disable() {
    std::erase(List, this);
    park(*this);
}

void PhysicsWall::Enable() {
    body->SetEnabled(true);
    geom->SetCollisionEnabled(true);
    geom->isRemoved = 0;
}

PhysicsWall* PhysicsWall::Get(int tx, int ty) {
    if (!SmartPhysics::running() || !PhysicsWallArray::covers(tx, ty)) return nullptr;
    return PhysicsWallArray::wall(tx, ty);
}

PhysicsWall* PhysicsWall::Set(int tx, int ty, int typ) {
    if (!SmartPhysics::running() || !PhysicsWallArray::covers(tx, ty)) return nullptr;
    if (PhysicsWallArray::wall(tx, ty)) return nullptr;
    if (PoolList.empty()) return Create(tx, ty, typ);
    PhysicsWall* w = PoolList.front();
    PoolList.pop_front();
    w->tileX = tx;
    w->tileY = ty;
    PhysicsWallArray::wall(tx, ty) = w;
    w->body->SetPosition(Vector2(static_cast<float>(tx) * kWallsTile + 16.0f, static_cast<float>(ty) * kWallsTile + 16.0f));
    if (typ == typ_wall || typ == typ_obstacle) w->geom->SetCollisionCategory(typ);
    w->Enable();
    List.push_back(w);
    return w;
}

PhysicsWall* PhysicsWall::Create(int tx, int ty, int typ) {
    if (!SmartPhysics::running() || !PhysicsWallArray::covers(tx, ty)) return nullptr;
    TPhysicsSimulator* sim = SmartPhysics::physics.get();
    auto w = std::make_unique<PhysicsWall>();
    w->body = TBodyFactory::CreateRectangleBody(nullptr, sim, kWallsTile, kWallsTile, 1.0f);
    w->body->SetPosition(Vector2(static_cast<float>(tx) * kWallsTile + 16.0f, static_cast<float>(ty) * kWallsTile + 16.0f));
    w->body->SetStatic(true);
    w->geom = TGeomFactory::CreateRectangleGeom(sim, w->body, kWallsTile, kWallsTile, std::nullopt, 0.0f, 0.1f * kWallsTile);
    w->geom->SetCollisionCategory(physcat::wall);
    w->geom->SetCollidesWith(physcat::wall);
    if (typ == typ_wall || typ == typ_obstacle) w->geom->SetCollisionCategory(typ);
    w->tileX = tx;
    w->tileY = ty;
    PhysicsWallArray::wall(tx, ty) = w.get();
    List.push_back(w.get());
    all.push_back(std::move(w));
    return List.back();
}

}  // namespace zk
