// Player bodies: movement input arrives as a velocity, the body's position is
// copied back into the player record after the sub-steps, and on the server a
// player whose body ends up inside a wall tile is killed.
#include <array>
#include <cmath>

#include "console/parse.h"
#include "core/declared_media.h"
#include "core/state.h"
#include "game/player.h"
#include "physics/engine/body_factory.h"
#include "physics/engine/geom_factory.h"
#include "physics/world/smartphysics.h"
#include "world/tiles.h"

namespace zk {

namespace {

constexpr float kSpeed = 125.0f;

// The crush test: a living player whose centre lies in a wall tile, or in a
// physics object that stops things, is killed through the console command.
void crush_test(int id, float x, float y) {
    const int tx = static_cast<int>(x * 0.03125f);
    const int ty = static_cast<int>(y * 0.03125f);
    if (tx < 0 || ty < 0 || tx > map_xsize || ty > map_ysize) return;
    if (physics_render_class(tx, ty) == 3 || PhysicsObject::ContainsPoint(x, y) == 1) parse(u"killplayer " + str(id));
}

}  // namespace

PhysicsPlayer* PhysicsPlayer::GetByID(int id) {
    return physics_lookup(
        id, cacheCount, list, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsPlayer& p) { return p.id == id; });
}

PhysicsPlayer* PhysicsPlayer::Create(int id, int x, int y) {
    auto p = std::make_unique<PhysicsPlayer>();
    p->id = id;
    if (id >= 1 && id <= cacheCount) map[static_cast<size_t>(id)] = p.get();
    p->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::player, id);
    TPhysicsSimulator* sim = SmartPhysics::physics.get();
    p->body = TBodyFactory::CreateCircleBody(p->physId, sim, 32.0f, 1.0f);
    p->geom = TGeomFactory::CreateCircleGeom(sim, p->body, 16.0f, 10, std::nullopt, 0.0f, -1.0f);
    p->Init(Vector2(static_cast<float>(x), static_cast<float>(y)));
    list.push_back(std::move(p));
    return list.back().get();
}

void PhysicsPlayer::Init(const Vector2& position) {
    body->SetPosition(position);
    body->SetLinearDragCoefficient(3.0f);
    body->SetRotationalDragCoefficient(411.0f);
    geom->SetCollidesWith(physcat::wall | physcat::obstacle);
    geom->SetCollisionCategory(physcat::player);
}

void PhysicsPlayer::Enable() {
    physId->destroyed = 0;
    geom->SetCollisionEnabled(true);
    geom->isRemoved = 0;
}

void PhysicsPlayer::Disable() {
    if (controllerId > 0)
        if (PhysicsController* c = PhysicsController::GetByID(controllerId)) c->playerId = 0;
    SetPosition(id, -32 * id, -160);
    controllerId = 0;
    parentPlatform = nullptr;
    physId->destroyed = 1;
    geom->SetCollisionEnabled(false);
    geom->isRemoved = 1;
}

void PhysicsPlayer::SetForce(int id, float fx, float fy) {
    if (!SmartPhysics::running() || !std::isfinite(fx) || !std::isfinite(fy)) return;
    PhysicsPlayer* p = GetByID(id);
    if (!p || p->controllerId >= 1) return;
    p->moved = 2;
    Vector2 v(fx * kSpeed, fy * kSpeed);
    if (p->parentPlatform) p->parentPlatform->TransformVectorToLocalSpace(v);
    p->body->SetLinearVelocity(v);
}

void PhysicsPlayer::SetPosition(int id, int x, int y) {
    if (!SmartPhysics::running()) return;
    PhysicsPlayer* p = GetByID(id);
    if (!p) return;
    Vector2 pos(static_cast<float>(x), static_cast<float>(y));
    if (p->parentPlatform) p->parentPlatform->TransformPointToLocalSpace(pos, 0.0f);
    p->body->SetPosition(pos);
}

void PhysicsPlayer::UpdateAll() {
    std::array<bool, cacheCount + 1> seen{};
    // Kill hooks may remove players: the pass holds ids and looks each one up
    // when its turn comes.
    std::vector<int> ids;
    for (const auto& pl : Tpl::list) ids.push_back(pl->id);
    for (int pid : ids) {
        auto pl = Tpl::get(pid);
        if (!pl) continue;
        if (pid >= 1 && pid <= cacheCount) seen[static_cast<size_t>(pid)] = true;
        PhysicsPlayer* p = GetByID(pid);
        if (pl->health < 1) {
            if (p) p->Disable();
            continue;
        }
        if (!p) continue;
        p->Enable();
        if (p->moved > 0 && --p->moved == 0) p->body->SetLinearVelocity(Vector2());

        Vector2 pos = p->body->GetPosition();
        if (p->parentPlatform) p->parentPlatform->TransformPointToWorldSpace(pos, 0.0f);
        if (!physics_usable(pos)) {
            // A body that blew up goes back to where the game has the player.
            p->body->SetLinearVelocity(Vector2());
            p->body->SetAngularVelocity(0.0f);
            p->parentPlatform = nullptr;
            const Vector2 back(pl->x, pl->y);
            if (physics_usable(back)) p->body->SetPosition(back);
            continue;
        }
        const float d = std::hypot(pos.X - pl->x, pos.Y - pl->y);
        pl->x = pos.X;
        pl->y = pos.Y;
        if (d > 0.01f) pl->net_idletimer = 0;
        pl->feetspeed = p->parentPlatform ? 0.0f : d;
        pl->feetframe += d * 0.05f;
        // A feet sheet of tall frames has twice the leg frames.
        const bool tall = gfx_pl_feet && gfx_pl_feet->frameH > 32;
        if (pl->feetframe > (tall ? 15.0f : 7.0f)) pl->feetframe = 0.0f;

        if (e_server == 1) {
            crush_test(pid, pos.X, pos.Y);
            pl = Tpl::get(pid);
            if (!pl) continue;
        }
        pl->tilepos(1);
    }
    for (int id = 1; id <= cacheCount; ++id)
        if (!seen[static_cast<size_t>(id)])
            if (PhysicsPlayer* p = GetByID(id)) p->Disable();
}

void physics_player_set_position(int id, int x, int y) { PhysicsPlayer::SetPosition(id, x, y); }

void physics_player_set_force(int id, float fx, float fy) { PhysicsPlayer::SetForce(id, fx, fy); }

}  // namespace zk
