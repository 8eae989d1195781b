#include "physics/world/smartphysics.h"

#include "console/settings.h"
#include "core/state.h"

namespace zk {

// ---------------------------------------------------------------- handles

void PhysicsUniqueID::SetTexture(const String& path) {
    if (path.size() < 2) return;
    textureString = path;
}

PhysicsUniqueID* PhysicsUniqueID::GetByID(int id) {
    return physics_lookup(
        id, cacheCount, list, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsUniqueID& h) { return h.id == id; });
}

PhysicsUniqueID* PhysicsUniqueID::GetByType(int, int) {
    // Platforms and objects are the only kinds found this way; neither is
    // made by this world yet.
    return nullptr;
}

String PhysicsUniqueID::GetNameByID(int typ) {
    switch (typ) {
        case player: return u"player";
        case item: return u"item";
        case projectile: return u"projectile";
        case platform: return u"platform";
        case controller: return u"controller";
        case physObject: return u"object";
        default: return u"unknown";
    }
}

std::shared_ptr<PhysicsUniqueID> PhysicsUniqueID::GetNew(int typ, int typId) {
    auto h = std::make_shared<PhysicsUniqueID>();
    h->id = ++count;
    h->typ = typ;
    h->typId = typId;
    if (h->id <= cacheCount) map[static_cast<size_t>(h->id)] = h.get();
    list.push_back(h);
    return h;
}

TBody* PhysicsUniqueID::GetBody() const {
    switch (typ) {
        case player:
            if (auto* p = PhysicsPlayer::GetByID(typId)) return p->body.get();
            return nullptr;
        case item:
            if (auto* i = PhysicsItem::GetByID(typId)) return i->body.get();
            return nullptr;
        default: return nullptr;
    }
}

TGeom* PhysicsUniqueID::GetGeom() const {
    switch (typ) {
        case player:
            if (auto* p = PhysicsPlayer::GetByID(typId)) return p->geom.get();
            return nullptr;
        case item:
            if (auto* i = PhysicsItem::GetByID(typId)) return i->geom.get();
            return nullptr;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- the world

void SmartPhysics::Initialize() {
    physics = TPhysicsSimulator::Create(Vector2());
    physics->EnableDiagnostics = 0;
    for (int id = 1; id <= PhysicsPlayer::cacheCount; ++id) PhysicsPlayer::Create(id, -32 * id, -160);
    unMovableItems[63] = 1;
}

void SmartPhysics::Start() {
    if (!running()) return;
    for (const auto& i : PhysicsItem::List) i->Disable();
    for (const auto& p : PhysicsPlayer::list) p->Disable();
}

void SmartPhysics::StartRound() { Start(); }

std::vector<float> physics_substeps(float frameFactor) {
    std::vector<float> steps;
    float t = frameFactor * 1.2f * 0.025f;
    while (t > 0.0f) {
        steps.push_back(t >= 0.025f ? 0.025f : t);
        t -= 0.025f;
    }
    return steps;
}

void SmartPhysics::Update() {
    if (!running()) return;
    PhysicsWall::UpdateAll();
    PhysicsItem::UpdateAll();
    PhysicsProjectile::UpdateAll();
    const std::vector<float> steps = physics_substeps(fpsfac);
    for (size_t k = 0; k < steps.size(); ++k) {
        physics->Update(steps[k]);
        // Between sub-steps, never after the last: a fast player meets the
        // walls of the tiles it moves into.
        if (k + 1 < steps.size()) PhysicsWall::UpdatePlayers();
    }
    PhysicsPlayer::UpdateAll();
}

void SmartPhysics::SetCamera(float x, float y) {
    if (enabled != 1) return;
    cameraX = x;
    cameraY = y;
}

void physics_enable_from_setting() { SmartPhysics::enabled = set_sv_physics[1] != 0 ? 1 : 0; }

void physics_update() {
    physics_enable_from_setting();
    if (SmartPhysics::enabled == 1) SmartPhysics::Update();
}

}  // namespace zk
