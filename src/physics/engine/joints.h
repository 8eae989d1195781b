// Joints: constraints between two bodies, or between a body and the world, solved
// by sequential impulses inside the simulator's step. The simulator calls PreStep
// once per step (before the contacts' pre-step) and Update once per iteration.
//
// A joint is broken while its break point is below the absolute joint error; a
// broken joint stays in the simulator but stops correcting. A constraint that
// cannot be solved in a step (a matrix without inverse, bodies that cannot turn)
// applies nothing in that step instead of filling the bodies with infinities.
#pragma once

#include <memory>

#include "physics/engine/body.h"
#include "physics/engine/interpolators.h"
#include "physics/engine/math.h"
#include "physics/engine/simulator.h"

namespace zk {

// Two bodies pinned at one common world point.
class TRevoluteJoint : public TJoint {
public:
    // The joint shares ownership of both bodies, so a body stays alive while a joint still points
    // to it, even after the game has dropped its own pointer.
    std::shared_ptr<TBody> _body1, _body2;
    float _biasFactor = 0.2f;
    float _softness = 0.0f;
    // Breaking is opt-in: with this default no error up to MaxValueF breaks the joint, until
    // SetBreakPoint lowers the limit to something the error can exceed.
    float _breakpoint = MathHelper::MaxValueF;
    // A result of the solver, not a setting: it has a getter and no setter. IsBroken takes its
    // absolute value, so the sign makes no difference to breaking.
    float _jointError = 0.0f;
    TMatrix _matrix = TMatrix::_identity;
    // The pin is held both as a world point and as one local point for each body. These describe
    // the same spot, so change them together through SetAnchor and not one field at a time. The
    // accumulated impulse is a vector because the pin holds x and y at once.
    Vector2 _anchor, _localAnchor1, _localAnchor2, _r1, _r2, _velocityBias, _accumulatedImpulse, _currentAnchor;
    // A pin in the plane has two coupled directions, x and y, so it is solved with a matrix whose
    // upper 2 x 2 block MatrixInvert2D inverts. TPinJoint and TSliderJoint act along one line and
    // get by with single numbers.
    TMatrix _K = TMatrix::_identity, _K1 = TMatrix::_identity, _K2 = TMatrix::_identity, _K3 = TMatrix::_identity;
    TMatrix _body1MatrixTemp = TMatrix::_identity, _body2MatrixTemp = TMatrix::_identity;
    float _body1InverseMass = 0.0f, _body1InverseMomentOfInertia = 0.0f;
    float _body2InverseMass = 0.0f, _body2InverseMomentOfInertia = 0.0f;
    TMatrix _B = TMatrix::_identity;
    Vector2 _dv, _dvBias, _impulse;
    int _unsolvable = 0;  // 1 for a step whose constraint matrix has no inverse

    // The anchor is one world point shared by both bodies. TPinJoint::Create differs here: it
    // takes one body-local anchor after each body.
    static std::shared_ptr<TRevoluteJoint> Create(const std::shared_ptr<TBody>& body1,
                                                  const std::shared_ptr<TBody>& body2, const Vector2& anchor);

    void PreStep(float inverseDt) override;
    void Update() override;

    // Returns a reference to the member itself, which spares a reference count but follows a later
    // SetBody1 and ends with the joint. Copy the shared_ptr to hold on to the body.
    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    // Swaps the pointer and nothing else. The local anchor, the cached inverse mass and the
    // accumulated impulse still belong to the former body, so set the anchor again after changing
    // a body.
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetBreakPoint() const { return _breakpoint; }
    // Takes effect at the next IsBroken call, since no broken flag is stored. Raising the limit
    // above the present error makes the joint count as whole again.
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    // Moves the common point on the bodies as they stand now.
    void SetAnchor(const Vector2& anchor);
    // The stored world point, which stays where it was last set; GetCurrentAnchor is the call that
    // follows body 1 as it moves.
    Vector2 GetAnchor() const { return _anchor; }
    // Where body 1 holds the common point now (as of the last pre-step).
    Vector2 GetCurrentAnchor();
    // As SetAnchor, but refuses a joint without a first body.
    void SetInitialAnchor(const Vector2& anchor);
    // The inverse of the matrix's upper 2 x 2 block into result; false (and result
    // untouched) when that block has no inverse in single precision.
    bool MatrixInvert2D(const TMatrix& matrix, TMatrix& result);
    // Worked out afresh on each call with a strict comparison. With a break point of 2.5, an error
    // of -3 breaks the joint (2.5 < 3) and an error of exactly 2.5 does not. A negative break
    // point counts as broken even at zero error, and a NaN error compares false and so counts as
    // whole.
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// One body pinned to a fixed world point.
class TFixedRevoluteJoint : public TJoint {
public:
    std::shared_ptr<TBody> _body;
    // Starts at 0.8, where the other joints start at 0.2, and has no getter or setter in this
    // class, so it can be changed through the public field only. Note the lower-case spelling,
    // which differs from _biasFactor elsewhere.
    float _biasfactor = 0.8f;
    float _softness = 0.0f;
    float _breakpoint = MathHelper::MaxValueF;
    // Limits the length of the impulse vector, not each component. An impulse of (3, 4) has length
    // 5, so a limit of 4.5 already cuts it although both components are smaller than that.
    float _maxImpulse = MathHelper::MaxValueF;
    float _jointError = 0.0f;
    Vector2 _localAnchor, _anchor, _r1;
    TMatrix _matrix = TMatrix::_identity;
    Vector2 _velocityBias, _accumulatedImpulse;
    float _floatTemp1 = 0.0f;
    TMatrix _K = TMatrix::_identity, _K1 = TMatrix::_identity, _K2 = TMatrix::_identity;
    TMatrix _bodyMatrixTemp = TMatrix::_identity;
    float _bodyInverseMass = 0.0f, _bodyInverseMomentOfInertia = 0.0f;
    TMatrix _B = TMatrix::_identity;
    Vector2 _dv, _dvBias, _impulse;
    // Concerns one step, unlike a broken joint: when the matrix of a later step has an inverse
    // again, the joint can go back to correcting.
    int _unsolvable = 0;

    // The second partner is the world, so there is one body and one world anchor, and nothing on
    // the other side takes up the opposite impulse.
    static std::shared_ptr<TFixedRevoluteJoint> Create(const std::shared_ptr<TBody>& body, const Vector2& anchor);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    void SetBody(std::shared_ptr<TBody> b) { _body = std::move(b); }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetMaxImpulse() const { return _maxImpulse; }
    // Stored as given. The limit applies to what _ApplyClamped hands to the body, so it bounds the
    // strength of a single application and not the sum over a step's iterations.
    void SetMaxImpulse(float v) { _maxImpulse = v; }
    float GetJointError() const { return _jointError; }
    // _SetAnchor is the variant that refuses a joint without a body; give the joint its body
    // before using this one.
    void SetAnchor(const Vector2& anchor);
    Vector2 GetAnchor() const { return _anchor; }
    // Refuses a joint without a body.
    void _SetAnchor(const Vector2& anchor);
    // Declared here as well as in TRevoluteJoint because the two classes have just TJoint in
    // common. A change to when a block counts as having no inverse should be considered for both.
    bool MatrixInvert2D(const TMatrix& matrix, TMatrix& result);
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }

private:
    // -impulse, limited to _maxImpulse in length, onto the body.
    void _ApplyClamped(const Vector2& impulse);
};

// Two anchor points (body-local) kept at a target distance.
class TPinJoint : public TJoint {
public:
    // Each body goes with the anchor of the same number, which is expressed in that body's own
    // coordinates. Exchanging the bodies without exchanging the anchors moves both attachment
    // points.
    std::shared_ptr<TBody> _body1, _body2;
    float _biasFactor = 0.2f;
    float _softness = 0.0f;
    // Create takes no distance argument, so a length of the caller's own choice goes in through
    // SetTargetDistance afterwards.
    float _targetDistance = 0.0f;
    float _breakpoint = MathHelper::MaxValueF;
    float _jointError = 0.0f;
    // _anchor1 and _anchor2 are the body-local inputs; the world anchors are where those points
    // lie in the world. The world pair has getters but no setters, so move an attachment point
    // through SetAnchor1 or SetAnchor2.
    Vector2 _anchor1, _anchor2, _worldAnchor1, _worldAnchor2, _r1, _r2;
    float _velocityBias = 0.0f;
    // One number is enough because the joint acts along the line between the two anchors; the
    // direction is kept apart in _worldAnchorDifferenceNormalized.
    float _accumulatedImpulse = 0.0f;
    // Gives the direction in which the joint pushes or pulls. A direction needs two distinct
    // points, so anchors that coincide are the case to watch when changing how this is computed.
    Vector2 _worldAnchorDifferenceNormalized;
    float _effectiveMass = 0.0f;
    float _angularImpulse = 0.0f;
    TMatrix _body1MatrixTemp = TMatrix::_identity;
    float _body1InverseMass = 0.0f, _body1InverseMomentOfInertia = 0.0f;
    TMatrix _body2MatrixTemp = TMatrix::_identity;
    float _body2InverseMass = 0.0f, _body2InverseMomentOfInertia = 0.0f;
    float _r1cn = 0.0f, _r2cn = 0.0f, _kNormal = 0.0f;
    Vector2 _accumulatedImpulseVector, _worldAnchorDifference, _dv, _impulse;
    float _impulseMagnitude = 0.0f, _dvNormal = 0.0f;
    Vector2 _angularVelocityComponent1, _angularVelocityComponent2, _velocity1, _velocity2;

    // Bodies and anchors alternate, each anchor being local to the body before it. World points
    // have to be converted to body coordinates first.
    static std::shared_ptr<TPinJoint> Create(const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                             const std::shared_ptr<TBody>& body2, const Vector2& anchor2);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    float GetTargetDistance() const { return _targetDistance; }
    void SetTargetDistance(float v) { _targetDistance = v; }
    Vector2 GetAnchor1() const { return _anchor1; }
    // Takes a point in body 1's coordinates, so the attachment turns and travels with that body
    // and needs no new call when the body moves.
    void SetAnchor1(const Vector2& anchor);
    Vector2 GetAnchor2() const { return _anchor2; }
    void SetAnchor2(const Vector2& anchor);
    Vector2 GetWorldAnchor1() const { return _worldAnchor1; }
    Vector2 GetWorldAnchor2() const { return _worldAnchor2; }
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// Two anchor points kept between a minimum and a maximum distance.
class TSliderJoint : public TJoint {
public:
    std::shared_ptr<TBody> _body1, _body2;
    float _biasFactor = 0.2f;
    // A length here. The two angle limit joints have the same default of 0.01, but there it is an
    // angle, so tuning one does not carry over to the others.
    float _slop = 0.01f;
    float _softness = 0.0f;
    // The allowed range of the distance; with equal values it shrinks to one fixed length. For a
    // range of 2 to 5, a distance of 6 is 1 too long and a distance of 1.5 is 0.5 too short.
    float _min = 0.0f, _max = 0.0f;
    float _breakpoint = MathHelper::MaxValueF;
    float _jointError = 0.0f;
    Vector2 _anchor1, _anchor2, _worldAnchor1, _worldAnchor2;
    // One flag for each end of the range. While _min is not above _max, a distance cannot lie
    // beyond both ends, so at most one end is violated at a time.
    int _upperLimitViolated = 0, _lowerLimitViolated = 0;
    Vector2 _r1, _r2;
    float _velocityBias = 0.0f;
    float _accumulatedImpulse = 0.0f;
    Vector2 _worldAnchorDifferenceNormalized;
    float _effectiveMass = 0.0f;
    Vector2 _anchor;
    float _distance = 0.0f;
    float _angularImpulse = 0.0f;
    TMatrix _body1MatrixTemp = TMatrix::_identity;
    float _body1InverseMass = 0.0f, _body1InverseMomentOfInertia = 0.0f;
    TMatrix _body2MatrixTemp = TMatrix::_identity;
    float _body2InverseMass = 0.0f, _body2InverseMomentOfInertia = 0.0f;
    float _r1cn = 0.0f, _r2cn = 0.0f, _knormal = 0.0f;
    Vector2 _accumulatedImpulseVector, _worldAnchorDifference, _dv, _impulse;
    float _impulseMagnitude = 0.0f, _dvNormal = 0.0f;
    Vector2 _angularVelocityComponent1, _angularVelocityComponent2, _velocity1, _velocity2;

    // min comes before max, and both are plain floats, so the compiler accepts them in the wrong
    // order.
    static std::shared_ptr<TSliderJoint> Create(const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                                const std::shared_ptr<TBody>& body2, const Vector2& anchor2,
                                                float min, float max);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetSlop() const { return _slop; }
    void SetSlop(float v) { _slop = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    float GetMin() const { return _min; }
    // Neither setter looks at the other bound; keeping the minimum at or below the maximum is up
    // to the caller. To move a range from 2..5 up to 7..9, set the maximum first, as setting the
    // minimum first leaves 7..5 in between.
    void SetMin(float v) { _min = v; }
    float GetMax() const { return _max; }
    void SetMax(float v) { _max = v; }
    Vector2 GetAnchor1() const { return _anchor1; }
    void SetAnchor1(const Vector2& anchor);
    Vector2 GetAnchor2() const { return _anchor2; }
    void SetAnchor2(const Vector2& anchor);
    Vector2 GetWorldAnchor1() const { return _worldAnchor1; }
    Vector2 GetWorldAnchor2() const { return _worldAnchor2; }
    // Not const, unlike the getters around it, so it cannot be called through a pointer or
    // reference to a const joint.
    Vector2 GetCurrentAnchorPosition();
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// The relative rotation of two bodies held at a target angle.
class TAngleJoint : public TJoint {
public:
    // This joint has no accumulated impulse, in contrast to the angle limit joints, so there is no
    // running total to reset when a body or the target changes.
    std::shared_ptr<TBody> _body1, _body2;
    float _biasFactor = 0.2f;
    float _targetAngle = 0.0f;
    float _softness = 0.0f;
    // Limits a single number, an angular impulse, whereas the limit of the same name in
    // TFixedRevoluteJoint applies to the length of a vector.
    float _maxImpulse = MathHelper::MaxValueF;
    float _breakpoint = MathHelper::MaxValueF;
    // Together with _velocityBias this is what Update goes on using once the joint is broken. Both
    // start at zero, so an Update before the first PreStep has no computed values to work with.
    float _massFactor = 0.0f;
    float _jointError = 0.0f;
    float _velocityBias = 0.0f;

    static std::shared_ptr<TAngleJoint> Create(const std::shared_ptr<TBody>& body1,
                                               const std::shared_ptr<TBody>& body2, float targetAngle);

    void PreStep(float inverseDt) override;
    // Not stopped by a broken joint: it keeps the last bias and mass factor.
    void Update() override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    float GetTargetAngle() const { return _targetAngle; }
    // Can be changed while the joint is in use, which is how TInteractiveAngleJoint steers its
    // bodies. The joint error is measured against this target, so a sudden large change can also
    // push the error past the break point.
    void SetTargetAngle(float v) { _targetAngle = v; }
    float GetMaxImpulse() const { return _maxImpulse; }
    void SetMaxImpulse(float v) { _maxImpulse = v; }
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// One body's rotation held at a target angle.
class TFixedAngleJoint : public TJoint {
public:
    // The angle is held against the world and not against another body, so turning the whole scene
    // means changing the target as well.
    std::shared_ptr<TBody> _body;
    float _biasFactor = 0.2f;
    float _targetAngle = 0.0f;
    float _softness = 0.0f;
    float _maxImpulse = MathHelper::MaxValueF;
    float _breakpoint = MathHelper::MaxValueF;
    float _massFactor = 0.0f;
    float _jointError = 0.0f;
    float _velocityBias = 0.0f;

    static std::shared_ptr<TFixedAngleJoint> Create(const std::shared_ptr<TBody>& body, float targetAngle);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    void SetBody(std::shared_ptr<TBody> b) { _body = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    float GetTargetAngle() const { return _targetAngle; }
    void SetTargetAngle(float v) { _targetAngle = v; }
    float GetMaxImpulse() const { return _maxImpulse; }
    // With a low limit the joint can give way to other forces and lag behind its target; the
    // default leaves it practically unlimited.
    void SetMaxImpulse(float v) { _maxImpulse = v; }
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// The relative rotation of two bodies kept between two limits.
class TAngleLimitJoint : public TJoint {
public:
    std::shared_ptr<TBody> _body1, _body2;
    float _biasFactor = 0.2f;
    float _slop = 0.01f;
    float _softness = 0.0f;
    // Declared upper first, while Create and the factory take the lower limit first. Keep the two
    // orders apart when passing the values on by position.
    float _upperLimit = 0.0f, _lowerLimit = 0.0f;
    // Spelled with a capital P in this class and _breakpoint in the other joints, which matters to
    // code that uses the public fields directly.
    float _breakPoint = MathHelper::MaxValueF;
    float _velocityBias = 0.0f;
    float _accumulatedAngularImpulse = 0.0f;
    float _massFactor = 0.0f;
    float _jointError = 0.0f;
    int _upperLimitViolated = 0, _lowerLimitViolated = 0;
    // Clamping a running total needs its old value as well as the new one. If the total was 3, the
    // new part is -5 and the total may not fall below 0, it ends at 0 and the change to apply is
    // -3, not -5.
    float _difference = 0.0f, _accumulatedAngularImpulseOld = 0.0f, _angularImpulse = 0.0f;

    static std::shared_ptr<TAngleLimitJoint> Create(const std::shared_ptr<TBody>& body1,
                                                    const std::shared_ptr<TBody>& body2, float lowerLimit,
                                                    float upperLimit);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSlop() const { return _slop; }
    void SetSlop(float v) { _slop = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetUpperLimit() const { return _upperLimit; }
    // Stored without a look at the lower limit. The caller keeps the upper limit at or above the
    // lower one; otherwise every angle violates at least one of them.
    void SetUpperLimit(float v) { _upperLimit = v; }
    float GetLowerLimit() const { return _lowerLimit; }
    void SetLowerLimit(float v) { _lowerLimit = v; }
    float GetBreakPoint() const { return _breakPoint; }
    void SetBreakPoint(float v) { _breakPoint = v; }
    float GetJointError() const { return _jointError; }
    bool IsBroken() const { return _breakPoint < std::fabs(_jointError); }
};

// One body's rotation kept between two limits.
class TFixedAngleLimitJoint : public TJoint {
public:
    // The one-body form of TAngleLimitJoint: the limits apply to the body's own rotation and not
    // to a difference between two bodies.
    std::shared_ptr<TBody> _body;
    float _biasFactor = 0.2f;
    float _slop = 0.01f;
    float _softness = 0.0f;
    float _upperLimit = 0.0f, _lowerLimit = 0.0f;
    float _breakpoint = MathHelper::MaxValueF;
    float _velocityBias = 0.0f;
    float _accumulatedAngularImpulse = 0.0f;
    float _massFactor = 0.0f;
    float _jointError = 0.0f;
    int _upperLimitViolated = 0, _lowerLimitViolated = 0;
    float _difference = 0.0f, _accumulatedAngularImpulseOld = 0.0f, _angularImpulse = 0.0f;

    static std::shared_ptr<TFixedAngleLimitJoint> Create(const std::shared_ptr<TBody>& body, float lowerLimit,
                                                         float upperLimit);

    void PreStep(float inverseDt) override;
    void Update() override;

    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    void SetBody(std::shared_ptr<TBody> b) { _body = std::move(b); }
    float GetBiasFactor() const { return _biasFactor; }
    void SetBiasFactor(float v) { _biasFactor = v; }
    float GetSlop() const { return _slop; }
    void SetSlop(float v) { _slop = v; }
    float GetSoftness() const { return _softness; }
    void SetSoftness(float v) { _softness = v; }
    float GetUpperLimit() const { return _upperLimit; }
    void SetUpperLimit(float v) { _upperLimit = v; }
    float GetLowerLimit() const { return _lowerLimit; }
    void SetLowerLimit(float v) { _lowerLimit = v; }
    float GetBreakPoint() const { return _breakpoint; }
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetJointError() const { return _jointError; }
    bool IsBroken() const { return _breakpoint < std::fabs(_jointError); }
};

// Two bodies pinned together whose relative angle is steered by a two-axis input
// (a stick direction) through a circular interpolator.
class TInteractiveAngleJoint {
public:
    // This class does not derive from TJoint, so the simulator cannot hold it; it holds the
    // revolute joint and the angle joint that Load gives it.
    float _angle1 = 0.0f, _angle2 = 0.0f, _angle3 = 0.0f, _angle4 = 0.0f;
    float _angleMin = 0.0f, _angleMax = 0.0f;
    std::shared_ptr<TCircularInterpolator> _circularInterpolator;
    // Shared with the simulator once loaded. Destroying this object therefore does not take the
    // joints out of the simulator; call Unload first.
    std::shared_ptr<TRevoluteJoint> _revoluteJoint;
    std::shared_ptr<TAngleJoint> _angleJoint;
    float _softness = 0.0f;
    std::shared_ptr<TBody> _body1, _body2;
    Vector2 _anchor;

    static std::shared_ptr<TInteractiveAngleJoint> Create(float angle1, float angle2, float angle3, float angle4,
                                                          float angleMin, float angleMax, float softness,
                                                          const Vector2& anchor, const std::shared_ptr<TBody>& body1,
                                                          const std::shared_ptr<TBody>& body2);

    const std::shared_ptr<TRevoluteJoint>& GetRevoluteJoint() const { return _revoluteJoint; }
    // Replaces the held pointer and leaves the simulator alone. Swap joints while unloaded,
    // because a later Unload works on the new joint and the old one would stay in the simulator.
    void SetRevolutJoint(std::shared_ptr<TRevoluteJoint> j) { _revoluteJoint = std::move(j); }
    const std::shared_ptr<TAngleJoint>& GetAngleJoint() const { return _angleJoint; }
    void SetAngleJoint(std::shared_ptr<TAngleJoint> j) { _angleJoint = std::move(j); }
    // Adds (removes) the revolute joint and then the angle joint.
    void Load(TPhysicsSimulator& simulator);
    // Pass the simulator that Load was given, since the two joints are in that one's list.
    void Unload(TPhysicsSimulator& simulator);
    // The angle joint's target from the input direction (x, y).
    void CalculateJoint(float x, float y);
};

// Makes joints and, when a simulator is given, adds them to it.
class TJointFactory {
public:
    // Refuses a static body: "Fixed joints cannot be created on static bodies".
    static std::shared_ptr<TFixedRevoluteJoint> CreateFixedRevoluteJoint(TPhysicsSimulator* simulator,
                                                                         const std::shared_ptr<TBody>& body,
                                                                         const Vector2& anchor);
    // A null simulator is allowed for these functions: the joint is made and returned, and adding
    // it is then left to the caller.
    static std::shared_ptr<TRevoluteJoint> CreateRevoluteJoint(TPhysicsSimulator* simulator,
                                                               const std::shared_ptr<TBody>& body1,
                                                               const std::shared_ptr<TBody>& body2,
                                                               const Vector2& anchor);
    static std::shared_ptr<TAngleJoint> CreateAngleJoint(TPhysicsSimulator* simulator,
                                                         const std::shared_ptr<TBody>& body1,
                                                         const std::shared_ptr<TBody>& body2, float targetAngle);
    static std::shared_ptr<TFixedAngleJoint> CreateFixedAngleJoint(TPhysicsSimulator* simulator,
                                                                   const std::shared_ptr<TBody>& body,
                                                                   float targetAngle);
    // The lower limit comes first, as in TAngleLimitJoint::Create and opposite to the order of the
    // fields.
    static std::shared_ptr<TAngleLimitJoint> CreateAngleLimitJoint(TPhysicsSimulator* simulator,
                                                                   const std::shared_ptr<TBody>& body1,
                                                                   const std::shared_ptr<TBody>& body2,
                                                                   float lowerLimit, float upperLimit);
    static std::shared_ptr<TFixedAngleLimitJoint> CreateFixedAngleLimitJoint(TPhysicsSimulator* simulator,
                                                                             const std::shared_ptr<TBody>& body,
                                                                             float lowerLimit, float upperLimit);
    static std::shared_ptr<TPinJoint> CreatePinJoint(TPhysicsSimulator* simulator, const std::shared_ptr<TBody>& body1,
                                                      const Vector2& anchor1, const std::shared_ptr<TBody>& body2,
                                                      const Vector2& anchor2);
    // Takes the same order as TSliderJoint::Create, with the simulator in front: each body is
    // followed by its local anchor, and the range comes last.
    static std::shared_ptr<TSliderJoint> CreateSliderJoint(TPhysicsSimulator* simulator,
                                                           const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                                           const std::shared_ptr<TBody>& body2, const Vector2& anchor2,
                                                           float min, float max);
    // Seven floats in a row precede the anchor, and the compiler cannot tell them apart, so check
    // their order at each call. The returned object is needed later to steer the angle and to
    // unload both joints.
    static std::shared_ptr<TInteractiveAngleJoint> CreateInteractiveAngleJoint(
        TPhysicsSimulator* simulator, float angle1, float angle2, float angle3, float angle4, float angleMin,
        float angleMax, float softness, const Vector2& anchor, const std::shared_ptr<TBody>& body1,
        const std::shared_ptr<TBody>& body2);
};

}  // namespace zk
