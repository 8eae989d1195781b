/*
 * Simulates the motion of one rigid body and converts points and velocities between its own axes
 * and the world. Forces, torques and impulses gather in fields until a later call uses them.
 * IntegrateVelocity turns force and torque into velocity and IntegratePosition turns velocity into
 * pose, so a force moves the body within the same step only if the velocity is integrated first.
 * SetPosition, SetRotation and IntegratePosition end by telling the listeners. A static body keeps
 * its mass but has zero inverses, so forces and impulses add nothing to its velocity.
 */
#include "physics/engine/body.h"

#include <algorithm>
#include <cmath>

namespace zk {

int TBody::_count = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;

void RequireFiniteVector(const Vector2& v, const char* what) {
    RequireFinite(v.X, what);
    RequireFinite(v.Y, what);
}

}  // namespace

// Compares the pointers held, not the listeners' contents, so that a listener registered twice is
// still told once per change.
void TBodyEventHandler::Add(const std::shared_ptr<TBodyEventListener>& listener) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

// Does nothing if the listener is absent. Updated loops over this same vector, so a listener must
// not add or remove listeners from inside BodyChanged.
void TBodyEventHandler::Remove(const TBodyEventListener* listener) {
    std::erase_if(_listeners, [&](const auto& l) { return l.get() == listener; });
}

// The increment comes first, so the first id is 1. CloneBody builds through here too, which gives
// a clone its own id.
TBody::TBody() : _id(++_count) {}

std::shared_ptr<TBody> TBody::CloneBody(const TBody& body) {
    auto b = std::make_shared<TBody>();
    b->SetMass(body._mass);
    b->SetMomentOfInertia(body._momentOfInertia);
    b->SetLinearDragCoefficient(body._linearDragCoefficient);
    b->SetRotationalDragCoefficient(body._rotationalDragCoefficient);
    b->SetStatic(body.IsStatic());
    b->SetEnabled(body.IsEnabled());
    b->SetIgnoreGravity(body.GetIgnorGravity());
    return b;
}

void TBody::SetMass(float mass) {
    if (mass == 0.0f) throw PhysicsError("Mass cannot be 0");
    // Written as !(mass > 0) because every comparison with NaN is false; this form refuses NaN
    // along with negatives. Both checks come before the store, so a refused mass leaves the body
    // unchanged.
    if (!(mass > 0.0f) || !std::isfinite(mass)) throw PhysicsError("Mass must be a positive finite number");
    _mass = mass;
    // A static body must stay at zero inverse mass even when its mass changes; SetStatic(false)
    // later derives the inverse from the stored _mass.
    _inverseMass = _isStatic ? 0.0f : 1.0f / mass;
}

void TBody::SetMomentOfInertia(float momentOfInertia) {
    if (momentOfInertia == 0.0f) throw PhysicsError("Moment of Inertia cannot be 0");
    if (!(momentOfInertia > 0.0f) || !std::isfinite(momentOfInertia))
        throw PhysicsError("Moment of Inertia must be a positive finite number");
    _momentOfInertia = momentOfInertia;
    _inverseMomentOfInertia = _isStatic ? 0.0f : 1.0f / momentOfInertia;
}

// Only the inverses are overwritten, so _mass and _momentOfInertia survive a static phase: mass 4
// gives inverse 0 while static and 0.25 again afterwards.
void TBody::SetStatic(bool flag) {
    _isStatic = flag ? 1 : 0;
    if (flag) {
        _inverseMass = 0.0f;
        _inverseMomentOfInertia = 0.0f;
    } else {
        _inverseMass = 1.0f / _mass;
        _inverseMomentOfInertia = 1.0f / _momentOfInertia;
    }
}

void TBody::SetLinearDragCoefficient(float c) {
    RequireFinite(c, "Linear drag");
    _linearDragCoefficient = c;
}

void TBody::SetRotationalDragCoefficient(float c) {
    RequireFinite(c, "Rotational drag");
    _rotationalDragCoefficient = c;
}

void TBody::SetPosition(const Vector2& position) {
    RequireFiniteVector(position, "Position");
    _position = position;
    _Notify();
}

void TBody::SetRotation(float rotation) {
    RequireFinite(rotation, "Rotation");
    _rotation = rotation;
    _NormalizeRotation();
    _Notify();
}

// Brings _rotation into (0, 2pi], counting the turns taken out. Stepping a turn
// at a time would never end for a large value (1e30 - 2pi == 1e30 in floats), so
// the turns are counted at once: the remainder is exact in double precision, and
// for one turn (the only case stepping meets) the result is bit for bit what
// subtracting 2pi once gives.
void TBody::_NormalizeRotation() {
    // A rotation already in range skips the division, and a non-finite one is left as it is;
    // _totalRotation is refreshed in either case.
    if (std::isfinite(_rotation) && (_rotation > kTwoPi || _rotation <= 0.0f)) {
        const double turn = kTwoPi;
        const double r = _rotation;
        double rest = std::fmod(r, turn);  // exact, sign of r
        // r - rest is a whole number of turns, and rounding removes what the division leaves over.
        // For 7.0, rest is about 0.717 and turns is 1.
        double turns = std::nearbyint((r - rest) / turn);
        // Moves zero and negative remainders up one turn and takes that turn off the count, so the
        // total is kept: -1 becomes about 5.283 with -1 turn, and 0 becomes 2pi with -1 turn.
        if (rest <= 0.0) {
            rest += turn;
            turns -= 1.0;
        }
        _rotation = static_cast<float>(rest);
        // Added and clamped in double because the sum could overflow an int, and converting an
        // out-of-range double to int is undefined.
        double revolutions =
            std::clamp(static_cast<double>(_revolutions) + turns, static_cast<double>(MathHelper::MinValueInt),
                       static_cast<double>(MathHelper::MaxValueInt));
        _revolutions = static_cast<int>(revolutions);
    }
    _totalRotation = static_cast<float>(_revolutions) * kTwoPi + _rotation;
}

void TBody::SetLinearVelocity(const Vector2& v) {
    RequireFiniteVector(v, "Linear velocity");
    _linearVelocity = v;
}

void TBody::SetAngularVelocity(float w) {
    RequireFinite(w, "Angular velocity");
    _angularVelocity = w;
}

// Assigns the fields directly, so neither _NormalizeRotation nor _Notify runs. Mass, drag, flags
// and listeners are kept.
void TBody::ResetDynamics() {
    _linearVelocity = Vector2();
    _previousLinearVelocity = Vector2();
    _angularVelocity = 0.0f;
    _previousAngularVelocity = 0.0f;
    _position = Vector2();
    _previousPosition = Vector2();
    _rotation = 0.0f;
    _revolutions = 0;
    _totalRotation = 0.0f;
    _force = Vector2();
    _torque = 0.0f;
    _impulse = Vector2();
}

TMatrix TBody::GetBodyMatrix() const {
    TMatrix m = GetBodyRotationMatrix();
    m.M41 = _position.X;
    m.M42 = _position.Y;
    return m;
}

TMatrix TBody::GetBodyRotationMatrix() const {
    TMatrix m;
    return TMatrix::CreateRotationZRef(_rotation, m);
}

Vector2 TBody::GetXVectorInWorldCoordinates() const {
    float s, c;
    RotationSinCos(_rotation, s, c);
    return {c, s};
}

Vector2 TBody::GetYVectorInWorldCoordinates() const {
    float s, c;
    RotationSinCos(_rotation, s, c);
    return {-s, c};
}

Vector2 TBody::GetWorldPosition(const Vector2& local) const {
    Vector2 out;
    Vector2::TransformRef(local, GetBodyMatrix(), out);
    return out;
}

// Undoes GetWorldPosition in reverse order: first the translation is subtracted, then the rotation
// is undone. The transpose of a pure rotation is its inverse, so no general matrix inversion is
// needed.
Vector2 TBody::GetLocalPosition(const Vector2& world) const {
    TMatrix transposed;
    TMatrix::Transpose(GetBodyRotationMatrix(), transposed);
    Vector2 out;
    Vector2::TransformNormalRef(Vector2::SubtractVectors(world, _position), transposed, out);
    return out;
}

Vector2 TBody::GetVelocityAtLocalPoint(const Vector2& local) const {
    // Subtracting _position leaves the local point rotated into world axes, which is the offset
    // the w x r term needs.
    Vector2 r = Vector2::SubtractVectors(GetWorldPosition(local), _position);
    Vector2 out;
    GetVelocityAtWorldOffset(r, out);
    return out;
}

Vector2 TBody::GetVelocityAtWorldPoint(const Vector2& world, Vector2& out) const {
    GetVelocityAtWorldPointRef(world, out);
    return out;
}

void TBody::GetVelocityAtWorldPointRef(const Vector2& world, Vector2& out) const {
    GetVelocityAtWorldOffset(Vector2::SubtractVectors(world, _position), out);
}

void TBody::ApplyForce(const Vector2& force) {
    RequireFiniteVector(force, "Force");
    _force.Add(force);
}

// The point is in body coordinates but the force is in world axes; only the point is transformed.
void TBody::ApplyForceAtLocalPoint(const Vector2& force, const Vector2& local) {
    RequireFiniteVector(force, "Force");
    RequireFiniteVector(local, "Point");
    Vector2 d = Vector2::SubtractVectors(GetWorldPosition(local), _position);
    // The 2D cross product of arm and force: an arm of (2, 0) with force (0, 3) adds a torque of
    // 6, while a force along the arm adds none.
    _torque += d.X * force.Y - d.Y * force.X;
    _force.Add(force);
}

void TBody::ApplyForceAtWorldPoint(const Vector2& force, const Vector2& world) {
    RequireFiniteVector(force, "Force");
    RequireFiniteVector(world, "Point");
    Vector2 d = Vector2::SubtractVectors(world, _position);
    _torque += d.X * force.Y - d.Y * force.X;
    _force.Add(force);
}

void TBody::ApplyTorque(float torque) {
    RequireFinite(torque, "Torque");
    _torque += torque;
}

void TBody::ApplyImpulse(const Vector2& impulse) {
    RequireFiniteVector(impulse, "Impulse");
    _impulse.Add(impulse);
}

void TBody::ApplyImpulses() {
    _linearVelocity.X += _impulse.X * _inverseMass;
    _linearVelocity.Y += _impulse.Y * _inverseMass;
    // Cleared so that the next call does not apply the same impulse again.
    _impulse = Vector2();
}

void TBody::ApplyImmediateImpulse(const Vector2& impulse) {
    RequireFiniteVector(impulse, "Impulse");
    _linearVelocity.X += impulse.X * _inverseMass;
    _linearVelocity.Y += impulse.Y * _inverseMass;
}

void TBody::ApplyAngularImpulse(float impulse) {
    RequireFinite(impulse, "Angular impulse");
    _angularVelocity += impulse * _inverseMomentOfInertia;
}

void TBody::ApplyDrag() {
    // Linear drag grows with the speed, rotational drag with the square of the angular speed.
    _force.X += -_linearVelocity.X * _linearDragCoefficient;
    _force.Y += -_linearVelocity.Y * _linearDragCoefficient;
    // One factor keeps its sign and the other is absolute, so the torque opposes the spin either
    // way: at -3 it is +9 times the coefficient.
    _torque += -_rotationalDragCoefficient * _angularVelocity * std::fabs(_angularVelocity);
}

// Drag is computed from the velocity before this step and added to the gathered force. _force and
// _torque are not reset here; they stay, drag included, until ClearForce and ClearTorque.
void TBody::IntegrateVelocity(float dt) {
    if (_isStatic) return;
    ApplyDrag();
    const float ax = _force.X * _inverseMass, ay = _force.Y * _inverseMass;
    _previousLinearVelocity = _linearVelocity;
    _linearVelocity.X += ax * dt;
    _linearVelocity.Y += ay * dt;
    const float dw = _torque * _inverseMomentOfInertia * dt;
    _previousAngularVelocity = _angularVelocity;
    _angularVelocity += dw;
}

void TBody::IntegratePosition(float dt) {
    if (_isStatic) return;
    // The bias shifts only this move and never enters _linearVelocity, so pushing overlapping
    // bodies apart gives them no lasting speed.
    const float vx = _linearVelocity.X + _linearVelocityBias.X;
    const float vy = _linearVelocity.Y + _linearVelocityBias.Y;
    _previousPosition = _position;
    _position.X += vx * dt;
    _position.Y += vy * dt;
    _linearVelocityBias = Vector2();
    const float w = _angularVelocity + _angularVelocityBias;
    _previousRotation = _rotation;
    _rotation += w * dt;
    _NormalizeRotation();
    _angularVelocityBias = 0.0f;
    // Told once, after both position and rotation are final, so listeners do not see a
    // half-updated pose.
    _Notify();
}

}  // namespace zk
