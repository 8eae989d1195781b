// The physics world: bodies, geometries, controllers and joints, and the step that
// advances them. Additions and removals are queued and take effect at the start of
// the next step, so game code (also collision listeners) may make them at any time.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "physics/engine/arbiter.h"
#include "physics/engine/body.h"
#include "physics/engine/broadphase.h"
#include "physics/engine/contact_solver.h"
#include "physics/engine/geom.h"
#include "physics/engine/lists.h"

namespace zk {

// Acts on bodies once per step, before velocities are integrated.
class TController {
public:
    int _isEnabled = 1;
    std::any _tag;

    virtual ~TController() = default;
    const std::any& GetTag() const { return _tag; }
    void SetTag(std::any tag) { _tag = std::move(tag); }
    bool IsEnabled() const { return _isEnabled != 0; }
    void SetEnabled(bool flag) { _isEnabled = flag ? 1 : 0; }
    virtual void Update(float dt) = 0;
};

// A constraint solved together with the contacts.
class TJoint {
public:
    std::any _tag;

    virtual ~TJoint() = default;
    const std::any& GetTag() const { return _tag; }
    void SetTag(std::any tag) { _tag = std::move(tag); }
    virtual void PreStep(float inverseDt) = 0;
    virtual void Update() = 0;
};

class TGeomList : public IList<std::shared_ptr<TGeom>> {};
class TBodyList : public IList<std::shared_ptr<TBody>> {};
class TControllerList : public IList<std::shared_ptr<TController>> {};
class TJointList : public IList<std::shared_ptr<TJoint>> {};

class TPhysicsSimulator {
public:
    Vector2 _gravity;
    std::unique_ptr<TArbiterPool> _arbiterPool;
    int _arbiterPoolSize = 10;
    std::unique_ptr<TContactPool> _contactPool;
    int _contactPoolSize = 100;
    TGeomList _geomList;
    std::vector<std::shared_ptr<TGeom>> _geomAddList, _geomRemoveList;
    TBodyList _bodyList;
    std::vector<std::shared_ptr<TBody>> _bodyAddList, _bodyRemoveList;
    TControllerList _controllerList;
    std::vector<std::shared_ptr<TController>> _controllerAddList, _controllerRemoveList;
    TJointList _jointList;
    std::vector<std::shared_ptr<TJoint>> _jointAddList, _jointRemoveList;
    TArbiterList _arbiterList;
    int _iterations = 5;
    float _allowedPenetration = 0.05f;
    float _biasFactor = 0.8f;
    int _maxContactsToDetect = 10;
    int _maxContactsToResolve = 4;
    int _frictionType = FrictionType::Average;
    // Milliseconds spent in the last step and its phases, kept only while diagnostics are on.
    int UpdateTime = -1, CleanUptime = -1, BroadPhaseCollisionTime = -1, NarrowPhaseCollisionTime = -1,
        ApplyForcesTime = -1, ApplyImpulsesTime = -1, UpdatePositionsTime = -1;
    int EnableDiagnostics = 0;
    std::unique_ptr<IBroadPhaseCollider> _broadPhaseCollider;
    TContactSolver _solver;

    // A usable simulator: lists, pools and the selective-sweep broad phase are made at once.
    explicit TPhysicsSimulator(const Vector2& gravity = Vector2());
    TPhysicsSimulator(const TPhysicsSimulator&) = delete;
    TPhysicsSimulator& operator=(const TPhysicsSimulator&) = delete;
    static std::unique_ptr<TPhysicsSimulator> Create(const Vector2& gravity);

    TGeomList& GetGeomList() { return _geomList; }
    TBodyList& GetBodyList() { return _bodyList; }
    TControllerList& GetControllerList() { return _controllerList; }
    TJointList& GetJointList() { return _jointList; }
    TArbiterList& GetArbiterList() { return _arbiterList; }
    Vector2 GetGravity() const { return _gravity; }
    void SetGravity(const Vector2& gravity);
    int GetIterations() const { return _iterations; }
    void SetIterations(int n) { _iterations = n; }
    float GetAllowedPenetration() const { return _allowedPenetration; }
    void SetAllowedPenetration(float v);
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v);
    int GetMaxContactsToDetect() const { return _maxContactsToDetect; }
    void SetMaxContactsToDetect(int n) { _maxContactsToDetect = n; }
    void SetMaxContactsToResolve(int n) { _maxContactsToResolve = n; }
    int GetMaxContactsToResolve() const { return _maxContactsToResolve; }
    int GetFrictionType() const { return _frictionType; }
    void SetFrictionType(int type) { _frictionType = type; }

    // Refused while geometries are in the world: "The Geomlist must be empty when
    // setting the broad phase collider type".
    void SetBroadPhaseCollider(std::unique_ptr<IBroadPhaseCollider> collider);
    // Each add queues the object unless the add list holds it already; each remove queues it.
    void AddGeom(const std::shared_ptr<TGeom>& geom);
    void RemoveGeom(const std::shared_ptr<TGeom>& geom) { _geomRemoveList.push_back(geom); }
    void AddBody(const std::shared_ptr<TBody>& body);
    void RemoveBody(const std::shared_ptr<TBody>& body) { _bodyRemoveList.push_back(body); }
    void AddController(const std::shared_ptr<TController>& controller);
    void RemoveController(const std::shared_ptr<TController>& controller) {
        _controllerRemoveList.push_back(controller);
    }
    void AddJoint(const std::shared_ptr<TJoint>& joint);
    void RemoveJoint(const std::shared_ptr<TJoint>& joint) { _jointRemoveList.push_back(joint); }
    // Drops the arbiters of a geometry whose shape was changed in place. A collision
    // listener (a script hook) may do that while the narrow phase walks the arbiter
    // list and runs one of those very arbiters: the drop then waits until every pair
    // has found its contacts, so nothing is freed under the walk, and the stale
    // contacts are still gone before the solver runs.
    void DropArbitersOf(const TGeom& geom);
    // The first body whose tag is a text equal to the given one.
    std::shared_ptr<TBody> GetBody(const std::u16string& tag) const;
    // Forgets arbiters, geometries, bodies, joints and controllers; queues and broad phase stay.
    void Clear();
    // One step of dt time units; 0 does nothing, a non-finite dt is refused.
    void Update(float dt);
    // The first geometry that contains the world point.
    std::shared_ptr<TGeom> Collide(const Vector2& point);

    void _DoBroadPhaseCollision() { _broadPhaseCollider->Update(); }
    void _DoNarrowPhaseCollision();
    void _ApplyForces(float dt);
    void _ApplyImpulses(float dt);
    void _UpdatePositions(float dt);
    // Moves the arbiter into the pool when it has no contacts.
    void _ReleaseArbitersWithContactCountZero(std::unique_ptr<TArbiter>& arbiter);
    void _ProcessAddedItems();
    void _ProcessRemovedItems();
    void _ProcessDisposedItems() {}

private:
    void _Init();

    bool _findingContacts = false;      // inside the narrow phase
    std::vector<int> _dropAfterContacts;  // geometry ids whose arbiters go once it ends
};

}  // namespace zk
