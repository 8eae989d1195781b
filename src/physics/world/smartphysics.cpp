#include "physics/world/smartphysics.h"

#include <cmath>

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "objects/image.h"
#include "world/fow.h"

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

std::shared_ptr<PhysicsUniqueID> PhysicsUniqueID::GetShared(int id) {
    if (id <= 0) return nullptr;
    // Handles are issued in order, so id n is the n-th unless lists were reset.
    if (static_cast<size_t>(id) <= list.size() && list[static_cast<size_t>(id) - 1]->id == id)
        return list[static_cast<size_t>(id) - 1];
    for (const auto& h : list)
        if (h->id == id) return h;
    return nullptr;
}

PhysicsUniqueID* PhysicsUniqueID::GetByType(int typ, int typId) {
    return image_physics_handle(typ, typId).get();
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
    h->collision = std::make_shared<CollisionEvent>();
    h->collision->physId = h.get();
    if (h->id <= cacheCount) map[static_cast<size_t>(h->id)] = h.get();
    list.push_back(h);
    return h;
}

namespace {

template <class F>
auto with_thing(const PhysicsUniqueID& h, F&& f) -> decltype(f(*PhysicsPlayer::GetByID(0))) {
    switch (h.typ) {
        case PhysicsUniqueID::player:
            if (auto* p = PhysicsPlayer::GetByID(h.typId)) return f(*p);
            break;
        case PhysicsUniqueID::item:
            if (auto* i = PhysicsItem::GetByID(h.typId)) return f(*i);
            break;
        case PhysicsUniqueID::platform:
            if (auto* p = PhysicsPlatform::GetByID(h.typId)) return f(*p);
            break;
        case PhysicsUniqueID::physObject:
            if (auto* o = PhysicsObject::GetByID(h.typId)) return f(*o);
            break;
        default: break;
    }
    return nullptr;
}

}  // namespace

TBody* PhysicsUniqueID::GetBody() const {
    return with_thing(*this, [](auto& thing) -> TBody* { return thing.body.get(); });
}

TGeom* PhysicsUniqueID::GetGeom() const {
    return with_thing(*this, [](auto& thing) -> TGeom* { return thing.geom.get(); });
}

// ---------------------------------------------------------------- the world

void SmartPhysics::Initialize() {
    physics = TPhysicsSimulator::Create(Vector2());
    physics->EnableDiagnostics = 0;
    for (int id = 1; id <= PhysicsPlayer::cacheCount; ++id) PhysicsPlayer::Create(id, -32 * id, -160);
    unMovableItems[63] = 1;
    fow_physics_blockers = physics_fow_blockers;
}

void SmartPhysics::Start() {
    if (!running()) return;
    for (const auto& i : PhysicsItem::List) i->Disable();
    for (const auto& c : PhysicsController::List) c->Disable();
    for (const auto& p : PhysicsPlayer::list) p->Disable();
    for (const auto& p : PhysicsPlatform::list) p->Disable();
    for (const auto& o : PhysicsObject::List) o->Disable();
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

namespace {

bool finite(const Vector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// Whether everything the step integrates is still a number. An explicit step
// can drive a fast spin or a light body past the float range (the drag then
// overshoots further each step), and such a value would break every later
// step and every operation on the body.
bool steady(const TBody& b) {
    return finite(b._position) && std::isfinite(b._rotation) && finite(b._linearVelocity) &&
           std::isfinite(b._angularVelocity) && finite(b._linearVelocityBias) && std::isfinite(b._angularVelocityBias) &&
           finite(b._force) && std::isfinite(b._torque) && finite(b._impulse);
}

// Takes every motion from the body and leaves it where it last was.
void stop(TBody& b) {
    b._linearVelocity = b._previousLinearVelocity = b._linearVelocityBias = b._force = b._impulse = Vector2();
    b._angularVelocity = b._previousAngularVelocity = b._angularVelocityBias = b._torque = 0.0f;
    Vector2 at = finite(b._position) ? b._position : b._previousPosition;
    if (!finite(at)) at = Vector2();
    float rot = std::isfinite(b._rotation) ? b._rotation : b._previousRotation;
    if (!std::isfinite(rot)) rot = 0.0f;
    b._previousPosition = at;
    b._previousRotation = rot;
    b.SetPosition(at);
    b.SetRotation(rot);
}

}  // namespace

void SmartPhysics::StopRunawayBodies() {
    if (!physics) return;
    for (const auto& body : physics->GetBodyList()) {
        if (steady(*body)) continue;
        stop(*body);
        const PhysicsUniqueID* h = body->physId.get();
        con(u"\u00A9255000000Physics Error: Physics Object (" + (h ? h->GetTypeName() : String(u"unknown")) + u", " +
            str(h ? h->typId : 0) + u") was stopped: its motion is not a finite number");
    }
}

void SmartPhysics::Update() {
    if (!running()) return;
    PhysicsWall::UpdateAll();
    PhysicsItem::UpdateAll();
    PhysicsProjectile::UpdateAll();
    PhysicsPlatform::UpdateAll();
    if (e_server == 1) PhysicsController::UpdateAll();
    const std::vector<float> steps = physics_substeps(fpsfac);
    for (size_t k = 0; k < steps.size(); ++k) {
        physics->Update(steps[k]);
        StopRunawayBodies();
        // A collision hook may have switched the world off (or a test torn it down).
        if (!running()) return;
        // Between sub-steps, never after the last: a fast player meets the
        // walls of the tiles it moves into.
        if (k + 1 < steps.size()) PhysicsWall::UpdatePlayers();
    }
    PhysicsPlayer::UpdateAll();
    PhysicsObject::UpdateParenting();
    // The recorded hits are consumed every frame, so the list never grows.
    CollisionHit::UpdateAll();
}

void SmartPhysics::SetCamera(float x, float y) {
    if (enabled != 1) return;
    cameraX = x;
    cameraY = y;
}

void physics_enable_from_setting() { SmartPhysics::enabled = set_sv_physics[1] != 0 ? 1 : 0; }

void physics_update() {
    physics_enable_from_setting();
    if (SmartPhysics::enabled != 1) return;
    // The game step after this must run whatever the physics frame met: a
    // refusal of the engine ends only this physics frame, and the bodies it
    // left unsteady are stopped so that the next frame runs clean.
    try {
        SmartPhysics::Update();
    } catch (const PhysicsError& e) {
        con(u"\u00A9255000000Physics Error: " + latin1(e.what()));
        SmartPhysics::StopRunawayBodies();
    }
}

bool physics_running() { return SmartPhysics::running(); }

void physics_start_round() { SmartPhysics::StartRound(); }

}  // namespace zk
