/*
 * Steps a rigid-body world. Adding an object only queues it; Update first takes queued additions
 * and removals into the live lists, then finds pairs, collides them, integrates forces into
 * velocities, solves joints and contacts, and finally moves the bodies. The arbiter list links the
 * phases: the narrow phase refreshes its contacts and the solver works on what is left. While that
 * list is being walked, a flag makes requests to drop arbiters wait until the walk is over.
 */
#include "physics/engine/simulator.h"

#include <algorithm>
#include <chrono>

namespace zk {

namespace {

// Linear search by pointer, so queuing the same object twice keeps its first place. Objects
// already in the world are not noticed here; _ProcessAddedItems filters those.
template <class P>
void QueueOnce(std::vector<P>& queue, const P& item) {
    if (std::find(queue.begin(), queue.end(), item) == queue.end()) queue.push_back(item);
}

// The steady clock never jumps back when the system time is set, so differences stay valid. Whole
// milliseconds mean that a short phase may read 0.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TPhysicsSimulator::TPhysicsSimulator(const Vector2& gravity) {
    // Non-finite gravity throws here, before the pools and the collider are built.
    SetGravity(gravity);
    _Init();
}

std::unique_ptr<TPhysicsSimulator> TPhysicsSimulator::Create(const Vector2& gravity) {
    return std::make_unique<TPhysicsSimulator>(gravity);
}

void TPhysicsSimulator::_Init() {
    _arbiterPool = TArbiterPool::Create(_arbiterPoolSize);
    _contactPool = TContactPool::Create(_contactPoolSize);
    _broadPhaseCollider = TSelectiveSweepCollider::Create(*this);
}

void TPhysicsSimulator::SetGravity(const Vector2& gravity) {
    // Both components are checked before the assignment, so a refused vector leaves the old
    // gravity in force.
    RequireFinite(gravity.X, "Gravity");
    RequireFinite(gravity.Y, "Gravity");
    _gravity = gravity;
}

void TPhysicsSimulator::SetAllowedPenetration(float v) {
    RequireFinite(v, "Allowed penetration");
    _allowedPenetration = v;
}

void TPhysicsSimulator::SetBiasFactor(float v) {
    RequireFinite(v, "Bias factor");
    _biasFactor = v;
}

void TPhysicsSimulator::SetBroadPhaseCollider(std::unique_ptr<IBroadPhaseCollider> collider) {
    // Only geometries in the live list block the change. Queued ones do not, because
    // _ProcessAddedItems hands them to whichever collider is set by then.
    if (!_geomList.IsEmpty())
        throw PhysicsError("The Geomlist must be empty when setting the broad phase collider type");
    // A null argument keeps the present collider, so there is always one to call.
    if (collider) _broadPhaseCollider = std::move(collider);
}

void TPhysicsSimulator::AddGeom(const std::shared_ptr<TGeom>& geom) { QueueOnce(_geomAddList, geom); }
void TPhysicsSimulator::AddBody(const std::shared_ptr<TBody>& body) { QueueOnce(_bodyAddList, body); }
void TPhysicsSimulator::AddController(const std::shared_ptr<TController>& controller) {
    QueueOnce(_controllerAddList, controller);
}
void TPhysicsSimulator::AddJoint(const std::shared_ptr<TJoint>& joint) { QueueOnce(_jointAddList, joint); }

std::shared_ptr<TBody> TPhysicsSimulator::GetBody(const std::u16string& tag) const {
    for (const auto& body : _bodyList) {
        // The pointer form of any_cast gives null for a tag of another type instead of throwing,
        // so such bodies are passed over. Bodies still queued are not found.
        const auto* text = std::any_cast<std::u16string>(&body->_tag);
        if (text && *text == tag) return body;
    }
    return nullptr;
}

void TPhysicsSimulator::Clear() {
    _arbiterList.Clear();
    _geomList.Clear();
    _bodyList.Clear();
    _jointList.Clear();
    _controllerList.Clear();
}

void TPhysicsSimulator::Update(float dt) {
    // A zero step leaves even the queues untouched, and it must not reach _ApplyImpulses, which
    // divides by dt.
    if (dt == 0.0f) return;
    RequireFinite(dt, "Time step");
    if (!EnableDiagnostics) {
        // Additions go before removals, so an object queued for both in one step ends up outside
        // the world.
        _ProcessAddedItems();
        _ProcessRemovedItems();
        _ProcessDisposedItems();
        _DoBroadPhaseCollision();
        _DoNarrowPhaseCollision();
        _ApplyForces(dt);
        _ApplyImpulses(dt);
        _UpdatePositions(dt);
        return;
    }
    // Each phase's own share of the time since the start of the step.
    const long long t0 = NowMs();
    int spent = 0;
    // If the clock reads 3 ms after the first phase and 8 ms after the second, the calls return 3
    // and 5. Each phase must be followed by exactly one call, or its time falls to the next one.
    auto share = [&]() {
        const int total = static_cast<int>(NowMs() - t0);
        const int own = total - spent;
        spent = total;
        return own;
    };
    _ProcessAddedItems();
    _ProcessRemovedItems();
    _ProcessDisposedItems();
    CleanUptime = share();
    _DoBroadPhaseCollision();
    BroadPhaseCollisionTime = share();
    _DoNarrowPhaseCollision();
    NarrowPhaseCollisionTime = share();
    _ApplyForces(dt);
    ApplyForcesTime = share();
    _ApplyImpulses(dt);
    ApplyImpulsesTime = share();
    _UpdatePositions(dt);
    UpdatePositionsTime = share();
    UpdateTime = static_cast<int>(NowMs() - t0);
}

// Where geometries overlap at the point, the one earliest in the list wins.
std::shared_ptr<TGeom> TPhysicsSimulator::Collide(const Vector2& point) {
    for (const auto& geom : _geomList)
        if (geom->Collide(point)) return geom;
    return nullptr;
}

namespace {

// Asks for every cache line of an object, in a run the compiler lays out in full.
template <class T>
void PrefetchObject(const T& object) {
    const char* at = reinterpret_cast<const char*>(&object);
#pragma GCC unroll 16
    // One request per 64 bytes: an object of 200 bytes gets offsets 0, 64, 128 and 192. A prefetch
    // is only a hint and changes no result.
    for (size_t line = 0; line < sizeof(T); line += 64) __builtin_prefetch(at + line);
}

}  // namespace

// Removing at once during the narrow phase would shift the vector under its loop, so only the id
// is noted then, and the arbiters go after the walk.
void TPhysicsSimulator::DropArbitersOf(const TGeom& geom) {
    if (_findingContacts)
        _dropAfterContacts.push_back(geom._id);
    else
        _arbiterList.RemoveWithGeom(geom);
}

void TPhysicsSimulator::_DoNarrowPhaseCollision() {
    // Resting arbiters whose pair the broad phase did not find again are let go.
    _arbiterList.ReleaseResting(*_arbiterPool);
    // The destructor lowers the flag even if a Collide call throws; otherwise later drops would be
    // queued instead of done at once.
    struct FindingContacts {
        bool& flag;
        explicit FindingContacts(bool& f) : flag(f) { flag = true; }
        ~FindingContacts() { flag = false; }
    } finding(_findingContacts);
    // Listeners may not change the list while it is walked: what they add or remove is queued.
    // The arbiters lie apart on the heap: the ones a little ahead are fetched while one collides.
    // So do their geometries and the geometries' corners, which the arbiters
    // fetched earlier point to.
    const auto& arbiters = _arbiterList._list;
    // At i = 0 this asks for arbiter 4, the geometries of arbiter 2 and the corners of arbiter 1.
    // Each distance is shorter than the one before because its pointers are read from data
    // requested in earlier rounds.
    constexpr size_t kAhead = 4, kGeomsAhead = 2, kCornersAhead = 1;
    const size_t n = arbiters.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) PrefetchObject(*arbiters[i + kAhead]);
        if (i + kGeomsAhead < n) {
            const TArbiter& ahead = *arbiters[i + kGeomsAhead];
            PrefetchObject(*ahead.geometryA);
            PrefetchObject(*ahead.geometryB);
        }
        if (i + kCornersAhead < n) {
            const TArbiter& ahead = *arbiters[i + kCornersAhead];
            for (const TGeom* g : {ahead.geometryA.get(), ahead.geometryB.get()}) {
                const auto& corners = g->_worldVertices._vecArray;
                const char* data = reinterpret_cast<const char*>(corners.data());
                for (size_t at = 0; at < corners.size() * sizeof(Vector2); at += 64) __builtin_prefetch(data + at);
            }
        }
        arbiters[i]->Collide();
    }
    _arbiterList.RemoveContactCountEqualsZero(*_arbiterPool);
    // Lowered by hand before the queued ids are worked off, since the walk is over and direct
    // removal is possible again.
    finding.flag = false;
    if (!_dropAfterContacts.empty()) {
        for (int id : _dropAfterContacts) _arbiterList.RemoveWithGeomId(id);
        _dropAfterContacts.clear();
    }
}

void TPhysicsSimulator::_ApplyForces(float dt) {
    // Controllers run before the bodies are integrated, so a force they add counts in this same
    // step.
    for (const auto& controller : _controllerList)
        if (controller->IsEnabled()) controller->Update(dt);
    for (const auto& bp : _bodyList) {
        TBody& body = *bp;
        if (!body._enabled) continue;
        body.ApplyImpulses();
        if (!body._ignoreGravity) {
            // Gravity is an acceleration, hence the factor: gravity 10 on mass 2 adds a force of
            // 20.
            body._force.X += _gravity.X * body._mass;
            body._force.Y += _gravity.Y * body._mass;
        }
        body.IntegrateVelocity(dt);
        // Force and torque last for one step and must be cleared only after the integration has
        // used them. Disabled bodies skip this and keep theirs.
        body.ClearForce();
        body.ClearTorque();
    }
}

// The solver takes the inverse step, so dt 0.02 is passed as 50.
void TPhysicsSimulator::_ApplyImpulses(float dt) {
    // Joint pre-steps, arbiter pre-steps, then _iterations rounds of joints and arbiters.
    _solver.Solve(*this, 1.0f / dt);
}

// Runs last, so that bodies move with the velocities the solver has corrected.
void TPhysicsSimulator::_UpdatePositions(float dt) {
    for (const auto& body : _bodyList)
        if (body->_enabled) body->IntegratePosition(dt);
}

void TPhysicsSimulator::_ReleaseArbitersWithContactCountZero(std::unique_ptr<TArbiter>& arbiter) {
    if (arbiter && arbiter->GetContactCount() == 0) _arbiterPool->Free(std::move(arbiter));
}

void TPhysicsSimulator::_ProcessAddedItems() {
    for (const auto& geom : _geomAddList) {
        // Skipping known geometries keeps the collider from being given the same one twice.
        if (_geomList.Contains(geom.get())) continue;
        // Undoes the mark set by _ProcessRemovedItems, so a removed geometry can come back.
        geom->isRemoved = 0;
        _geomList.Add(geom);
        _broadPhaseCollider->Add(geom);
    }
    _geomAddList.clear();
    for (const auto& body : _bodyAddList)
        if (!_bodyList.Contains(body.get())) _bodyList.Add(body);
    _bodyAddList.clear();
    for (const auto& controller : _controllerAddList)
        if (!_controllerList.Contains(controller.get())) _controllerList.Add(controller);
    _controllerAddList.clear();
    for (const auto& joint : _jointAddList)
        if (!_jointList.Contains(joint.get())) _jointList.Add(joint);
    _jointAddList.clear();
}

void TPhysicsSimulator::_ProcessRemovedItems() {
    // A removed geometry loses its listeners and its arbiters (no exit events).
    for (const auto& geom : _geomRemoveList) {
        geom->isRemoved = 1;
        _geomList.Remove(geom.get());
        geom->ClearListeners();
        _arbiterList.RemoveWithGeom(*geom);
    }
    // One call serves the whole batch, after each geometry in it has been marked with isRemoved.
    if (!_geomRemoveList.empty()) _broadPhaseCollider->ProcessRemovedGeoms();
    _geomRemoveList.clear();
    // A removed body's geometries stop following it.
    for (const auto& body : _bodyRemoveList) {
        _bodyList.Remove(body.get());
        body->updateHandler.Clear();
    }
    _bodyRemoveList.clear();
    for (const auto& controller : _controllerRemoveList) _controllerList.Remove(controller.get());
    _controllerRemoveList.clear();
    for (const auto& joint : _jointRemoveList) _jointList.Remove(joint.get());
    _jointRemoveList.clear();
}

}  // namespace zk
