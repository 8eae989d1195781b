// A rigid body: mass, pose, velocities, the forces gathered during a step and the
// bias velocities the contact solver uses to push overlapping bodies apart. A body
// has no shape; geometries attach to it through its update handler.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "physics/engine/math.h"

namespace zk {

class PhysicsUniqueID;  // the game's handle of the thing a body simulates

// Told of every change of a body's position or rotation.
class TBodyEventListener {
public:
    virtual ~TBodyEventListener() = default;
    virtual void BodyChanged(const Vector2& position, float rotation) = 0;
};

class TBodyEventHandler {
public:
    std::vector<std::shared_ptr<TBodyEventListener>> _listeners;

    // Appends the listener unless it is already there.
    void Add(const std::shared_ptr<TBodyEventListener>& listener);
    void Clear() { _listeners.clear(); }
    void Remove(const TBodyEventListener* listener);
    void Updated(const Vector2& position, float rotation) const {
        for (const auto& l : _listeners) l->BodyChanged(position, rotation);
    }
};

class TBody {
public:
    std::shared_ptr<PhysicsUniqueID> physId;
    float _mass = 1.0f;
    float _inverseMass = 1.0f;
    float _inverseMomentOfInertia = 1.0f;
    Vector2 _position;
    float _rotation = 0.0f;       // kept in (0, 2pi] by every change
    float _totalRotation = 0.0f;  // _revolutions * 2pi + _rotation
    Vector2 _linearVelocity;
    float _angularVelocity = 0.0f;
    Vector2 _linearVelocityBias;  // position correction, used once by the next position step
    float _angularVelocityBias = 0.0f;
    Vector2 _force;
    Vector2 _impulse;  // gathered for the next force step
    int _ignoreGravity = 0;
    int _isStatic = 0;
    int _enabled = 1;
    float _momentOfInertia = 1.0f;
    int _revolutions = 0;  // full turns taken out of _rotation
    Vector2 _previousPosition;
    float _previousRotation = 0.0f;
    Vector2 _previousLinearVelocity;
    float _previousAngularVelocity = 0.0f;
    float _torque = 0.0f;
    float _linearDragCoefficient = 0.001f;
    float _rotationalDragCoefficient = 0.001f;
    std::any _tag;
    int _id;
    TBodyEventHandler updateHandler;
    // Scratch of the contact solver: the step that last copied the body, and where to.
    unsigned _solverStamp = 0;
    int _solverIndex = 0;

    static int _count;  // bodies made so far

    TBody();
    TBody(const TBody&) = delete;
    TBody& operator=(const TBody&) = delete;

    // A new body with the source's mass, moment of inertia, drags and flags (no pose, velocity or tag).
    static std::shared_ptr<TBody> CloneBody(const TBody& body);

    bool IsEnabled() const { return _enabled != 0; }
    void SetEnabled(bool flag) { _enabled = flag ? 1 : 0; }
    // Refuses 0 ("Mass cannot be 0"), negative and non-finite masses.
    void SetMass(float mass);
    float GetMass() const { return _mass; }
    void SetMomentOfInertia(float momentOfInertia);
    float GetMomentOfInertia() const { return _momentOfInertia; }
    float GetInverseMomentOfInertia() const { return _inverseMomentOfInertia; }
    void SetStatic(bool flag);
    bool IsStatic() const { return _isStatic != 0; }
    void SetLinearDragCoefficient(float c);
    float GetLinearDragCoefficient() const { return _linearDragCoefficient; }
    void SetRotationalDragCoefficient(float c);
    float GetRotationalDragCoefficient() const { return _rotationalDragCoefficient; }
    void SetPosition(const Vector2& position);
    Vector2 GetPosition() const { return _position; }
    int GetRevolutions() const { return _revolutions; }
    // Stores the rotation in (0, 2pi] and adds the turns taken out to _revolutions.
    void SetRotation(float rotation);
    float GetRotation() const { return _rotation; }
    float GetTotalRotation() const { return _totalRotation; }
    void SetLinearVelocity(const Vector2& v);
    Vector2 GetLinearVelocity() const { return _linearVelocity; }
    void SetAngularVelocity(float w);
    float GetAngularVelocity() const { return _angularVelocity; }
    Vector2 GetForce() const { return _force; }
    float GetTorque() const { return _torque; }
    void SetTag(std::any tag) { _tag = std::move(tag); }
    const std::any& GetTag() const { return _tag; }
    void SetIgnoreGravity(bool flag) { _ignoreGravity = flag ? 1 : 0; }
    bool GetIgnorGravity() const { return _ignoreGravity != 0; }
    // Zeroes pose, velocities, forces and turns without telling the geometries.
    void ResetDynamics();

    // Rotation by _rotation, then translation to _position.
    TMatrix GetBodyMatrix() const;
    void GetBodyMatrixRef(TMatrix& out) const { out = GetBodyMatrix(); }
    TMatrix GetBodyRotationMatrix() const;
    void GetBodyRotationMatrixRef(TMatrix& out) const { out = GetBodyRotationMatrix(); }
    Vector2 GetXVectorInWorldCoordinates() const;
    Vector2 GetYVectorInWorldCoordinates() const;
    Vector2 GetWorldPosition(const Vector2& local) const;
    void GetWorldPositionRef(const Vector2& local, Vector2& out) const { out = GetWorldPosition(local); }
    Vector2 GetLocalPosition(const Vector2& world) const;
    void GetLocalPositionRef(const Vector2& world, Vector2& out) const { out = GetLocalPosition(world); }
    Vector2 GetVelocityAtLocalPoint(const Vector2& local) const;
    void GetVelocityAtLocalPointRef(const Vector2& local, Vector2& out) const { out = GetVelocityAtLocalPoint(local); }
    Vector2 GetVelocityAtWorldPoint(const Vector2& world, Vector2& out) const;
    void GetVelocityAtWorldPointRef(const Vector2& world, Vector2& out) const;
    // v + w x r
    void GetVelocityAtWorldOffset(const Vector2& r, Vector2& out) const {
        out.X = _linearVelocity.X - _angularVelocity * r.Y;
        out.Y = _linearVelocity.Y + _angularVelocity * r.X;
    }
    void GetVelocityBiasAtWorldOffset(const Vector2& r, Vector2& out) const {
        out.X = _linearVelocityBias.X - _angularVelocityBias * r.Y;
        out.Y = _linearVelocityBias.Y + _angularVelocityBias * r.X;
    }

    void ApplyForce(const Vector2& force);
    void ApplyForceAtLocalPoint(const Vector2& force, const Vector2& local);
    void ApplyForceAtWorldPoint(const Vector2& force, const Vector2& world);
    void ClearForce() { _force = Vector2(); }
    void ApplyTorque(float torque);
    void ClearTorque() { _torque = 0.0f; }
    // Gathered; acts at the body's next force step.
    void ApplyImpulse(const Vector2& impulse);
    void ApplyImpulses();
    void ApplyImmediateImpulse(const Vector2& impulse);
    void ClearImpulse() { _impulse = Vector2(); }
    void ApplyAngularImpulse(float impulse);
    void ApplyDrag();
    void IntegrateVelocity(float dt);
    void IntegratePosition(float dt);
    // Solver impulses (not checked: they come from the engine itself).
    void ApplyImpulseAtWorldOffset(const Vector2& j, const Vector2& r) {
        _linearVelocity.X += j.X * _inverseMass;
        _linearVelocity.Y += j.Y * _inverseMass;
        _angularVelocity += _inverseMomentOfInertia * (r.X * j.Y - r.Y * j.X);
    }
    void ApplyBiasImpulseAtWorldOffset(const Vector2& j, const Vector2& r) {
        _linearVelocityBias.X += j.X * _inverseMass;
        _linearVelocityBias.Y += j.Y * _inverseMass;
        _angularVelocityBias += _inverseMomentOfInertia * (r.X * j.Y - r.Y * j.X);
    }

private:
    void _NormalizeRotation();
    void _Notify() const { updateHandler.Updated(_position, _rotation); }
};

}  // namespace zk
