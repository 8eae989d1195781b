/*
 * Computes the damped forces and torques of four kinds of spring and builds the springs. A Create
 * function measures the bodies as they stand and stores the result as the rest value. Update then
 * reads the current positions or rotations, stores the spring error and applies the result to
 * bodies that are not static. The broken test at the top of the next Update reads that stored
 * error, so the step in which a spring first passes its break point still applies its force. The
 * factory functions at the end join creation with queueing in a simulator.
 */
#include "physics/engine/springs.h"

#include <algorithm>
#include <cmath>

namespace zk {

namespace {

// The torque limited to maxTorque in size, its sign kept.
float LimitTorque(float torque, float maxTorque) {
    // The limit works on the size alone: a torque of -12 with a limit of 5 gives 5 here and -5
    // once the sign is put back.
    const float size = std::min(std::fabs(torque), maxTorque);
    // A NaN torque fails both comparisons and yields 0, so it does not reach the body.
    return torque > 0.0f ? size : (torque < 0.0f ? -size : 0.0f);
}

// A null simulator skips the queueing and leaves the caller with a spring to add later. With a
// simulator, the spring waits in the add list until the start of the next step and exerts nothing
// before then.
template <class S>
std::shared_ptr<S> AddedSpring(TPhysicsSimulator* simulator, std::shared_ptr<S> spring) {
    if (simulator) simulator->AddController(spring);
    return spring;
}

}  // namespace

// ---------------------------------------------------------------- TLinearSpring

std::shared_ptr<TLinearSpring> TLinearSpring::Create(const std::shared_ptr<TBody>& body1, const Vector2& attachPoint1,
                                                     const std::shared_ptr<TBody>& body2, const Vector2& attachPoint2,
                                                     float springConstant, float dampningConstant) {
    auto s = std::make_shared<TLinearSpring>();
    s->_body1 = body1;
    s->_body2 = body2;
    s->SetAttachPoint1(attachPoint1);
    s->SetAttachPoint2(attachPoint2);
    s->_springConstant = springConstant;
    s->_dampningConstant = dampningConstant;
    // Measured from body 1 to body 2, the reverse of Update. The direction does not matter here,
    // because just the length is kept, and both bodies must be non-null.
    s->_difference =
        Vector2::SubtractVectors(body2->GetWorldPosition(attachPoint2), body1->GetWorldPosition(attachPoint1));
    s->_restLength = s->_difference.Length();
    return s;
}

// The force lies on the line between the attach points and sums a part for the stretch and a part
// for the speed of separation. With the points at (12, 0) and (0, 0), rest length 10, constant 3
// and bodies at rest, the error is 2, so body 1 gets (-6, 0) and body 2 gets (6, 0).
void TLinearSpring::Update(float) {
    if (IsBroken()) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    b1.GetWorldPositionRef(_attachPoint1, _worldPoint1);
    b2.GetWorldPositionRef(_attachPoint2, _worldPoint2);
    _difference = Vector2::SubtractVectors(_worldPoint1, _worldPoint2);
    const float length = _difference.Length();
    // Coinciding ends have no direction to pull along.
    if (length < _epsilon) return;
    // Positive when stretched and negative when compressed, which turns the pull into a push.
    _springError = length - _restLength;
    _differenceNormalized = Vector2(_difference.X / length, _difference.Y / length);
    _springForce = _springConstant * _springError;
    b1.GetVelocityAtLocalPointRef(_attachPoint1, _velocityAtPoint1);
    b2.GetVelocityAtLocalPointRef(_attachPoint2, _velocityAtPoint2);
    _relativeVelocity = Vector2::SubtractVectors(_velocityAtPoint1, _velocityAtPoint2);
    // The dot product uses the full vector, so the division by length below leaves the speed along
    // the spring. For a difference of (12, 0) and a relative velocity of (2, 5) that is 24 / 12 =
    // 2; the sideways 5 is not damped.
    _temp = Vector2::Dot(_relativeVelocity, _difference);
    _dampningForce = _dampningConstant * _temp / length;
    _force = Vector2::ScaleVector(_differenceNormalized, -(_springForce + _dampningForce));
    if (!b1.IsStatic()) b1.ApplyForceAtLocalPoint(_force, _attachPoint1);
    if (!b2.IsStatic()) {
        // Negated only in this branch, so _force still holds the force on body 1 when body 2 is
        // static.
        _force = Vector2(-_force.X, -_force.Y);
        b2.ApplyForceAtLocalPoint(_force, _attachPoint2);
    }
}

// ---------------------------------------------------------------- TFixedLinearSpring

std::shared_ptr<TFixedLinearSpring> TFixedLinearSpring::Create(const std::shared_ptr<TBody>& body,
                                                               const Vector2& bodyAttachPoint,
                                                               const Vector2& worldAttachPoint, float springConstant,
                                                               float dampningConstant) {
    auto s = std::make_shared<TFixedLinearSpring>();
    s->_body = body;
    s->SetBodyAttachPoint(bodyAttachPoint);
    s->SetWorldAttachPoint(worldAttachPoint);
    s->_springConstant = springConstant;
    s->_dampningConstant = dampningConstant;
    s->_difference = Vector2::SubtractVectors(worldAttachPoint, body->GetWorldPosition(bodyAttachPoint));
    s->_restLength = s->_difference.Length();
    return s;
}

void TFixedLinearSpring::Update(float) {
    if (IsBroken()) return;
    TBody& b = *_body;
    // Returning before the measurement leaves _springError at its earlier value for a static body.
    if (b.IsStatic()) return;
    b.GetWorldPositionRef(_bodyAttachPoint, _bodyWorldPoint);
    // Points from the anchor to the body, so the minus sign in the force below pulls a stretched
    // spring back to the anchor.
    _difference = Vector2::SubtractVectors(_bodyWorldPoint, _worldAttachPoint);
    const float length = _difference.Length();
    if (length < _epsilon) return;
    _springError = length - _restLength;
    _differenceNormalized = Vector2(_difference.X / length, _difference.Y / length);
    _springForce = _springConstant * _springError;
    b.GetVelocityAtLocalPointRef(_bodyAttachPoint, _bodyVelocity);
    // The anchor does not move, so the velocity of the body's point is already the relative
    // velocity.
    _temp = Vector2::Dot(_bodyVelocity, _difference);
    _dampningForce = _dampningConstant * _temp / length;
    _force = Vector2::ScaleVector(_differenceNormalized, -(_springForce + _dampningForce));
    b.ApplyForceAtLocalPoint(_force, _bodyAttachPoint);
}

// ---------------------------------------------------------------- angle springs

std::shared_ptr<TAngleSpring> TAngleSpring::Create(const std::shared_ptr<TBody>& body1,
                                                   const std::shared_ptr<TBody>& body2, float springConstant,
                                                   float dampningConstant) {
    auto s = std::make_shared<TAngleSpring>();
    s->_body1 = body1;
    s->_body2 = body2;
    s->_springConstant = springConstant;
    s->_dampningConstant = dampningConstant;
    // Written directly and not through SetTargetAngle, so the measured difference is kept in full:
    // bodies 7 apart start with a target of 7.
    s->_targetAngle = body2->GetTotalRotation() - body1->GetTotalRotation();
    return s;
}

void TAngleSpring::SetTargetAngle(float angle) { _targetAngle = std::clamp(angle, -5.5f, 5.5f); }

void TAngleSpring::Update(float) {
    if (IsBroken()) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    // With body 1 at 0, body 2 at 1.5 and a target of 0.5 the error is 1. A constant of 4 then
    // turns body 1 by +4 and body 2 by -4, which closes the gap from both sides.
    _springError = b2.GetTotalRotation() - (b1.GetTotalRotation() + _targetAngle);
    // Damping uses each body's own angular velocity, not the relative one, so two bodies that spin
    // together at the same rate are slowed as well.
    if (!b1.IsStatic())
        b1.ApplyTorque(LimitTorque(_springConstant * _springError - _dampningConstant * b1._angularVelocity,
                                   _maxTorque));
    if (!b2.IsStatic())
        b2.ApplyTorque(LimitTorque(-_springConstant * _springError - _dampningConstant * b2._angularVelocity,
                                   _maxTorque));
}

std::shared_ptr<TFixedAngleSpring> TFixedAngleSpring::Create(const std::shared_ptr<TBody>& body,
                                                             float springConstant, float dampningConstant) {
    auto s = std::make_shared<TFixedAngleSpring>();
    s->_body = body;
    s->_springConstant = springConstant;
    s->_dampningConstant = dampningConstant;
    s->_targetAngle = body->GetTotalRotation();
    return s;
}

void TFixedAngleSpring::Update(float) {
    if (IsBroken()) return;
    TBody& b = *_body;
    // The operands are the other way round than in TAngleSpring, so a positive error asks for a
    // positive torque: rotation 0.5, target 2 and constant 4 give 6 before damping and limit.
    _springError = _targetAngle - b.GetTotalRotation();
    // The error is stored before this test, so GetSpringError stays current for a static body.
    if (b.IsStatic()) return;
    b.ApplyTorque(LimitTorque(_springConstant * _springError - _dampningConstant * b._angularVelocity, _maxTorque));
}

// ---------------------------------------------------------------- TControllerFactory

std::shared_ptr<TFixedAngleSpring> TControllerFactory::CreateFixedAngleSpring(TPhysicsSimulator* simulator,
                                                                              const std::shared_ptr<TBody>& body,
                                                                              float springConstant,
                                                                              float dampningConstant) {
    // Create reads the body's rotation, so the body must be non-null even when the simulator is
    // null.
    return AddedSpring(simulator, TFixedAngleSpring::Create(body, springConstant, dampningConstant));
}

std::shared_ptr<TFixedLinearSpring> TControllerFactory::CreateFixedLinearSpring(
    TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body, const Vector2& bodyAttachPoint,
    const Vector2& worldAttachPoint, float springConstant, float dampningConstant) {
    return AddedSpring(simulator,
                 TFixedLinearSpring::Create(body, bodyAttachPoint, worldAttachPoint, springConstant, dampningConstant));
}

std::shared_ptr<TLinearSpring> TControllerFactory::CreateLinearSpring(TPhysicsSimulator* simulator,
                                                                      const std::shared_ptr<TBody>& body1,
                                                                      const Vector2& attachPoint1,
                                                                      const std::shared_ptr<TBody>& body2,
                                                                      const Vector2& attachPoint2,
                                                                      float springConstant, float dampningConstant) {
    return AddedSpring(simulator,
                 TLinearSpring::Create(body1, attachPoint1, body2, attachPoint2, springConstant, dampningConstant));
}

std::shared_ptr<TAngleSpring> TControllerFactory::CreateAngleSpring(TPhysicsSimulator* simulator,
                                                                    const std::shared_ptr<TBody>& body1,
                                                                    const std::shared_ptr<TBody>& body2,
                                                                    float springConstant, float dampningConstant) {
    return AddedSpring(simulator, TAngleSpring::Create(body1, body2, springConstant, dampningConstant));
}

}  // namespace zk
