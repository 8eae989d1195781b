/*
 * Solves constraints between bodies by changing their velocities. A joint's PreStep reads the
 * bodies' current state, turns the position or angle error into a velocity bias and works out how
 * much impulse a unit of velocity change needs. Update then measures the relative velocity and
 * applies the impulse that moves it towards the bias. Update relies on the values cached by
 * PreStep, so PreStep has to run first in each step. Joints that keep an accumulated impulse apply
 * it again in the next PreStep, which gives the solver a head start. The factory functions build
 * joints and register them when given a simulator.
 */
#include "physics/engine/joints.h"

#include <cmath>

namespace zk {

namespace {

// a x b for 2-D vectors.
float Cross(const Vector2& a, const Vector2& b) { return a.X * b.Y - a.Y * b.X; }

// v rotated by the rotation part of a body matrix.
void Rotate(const Vector2& v, const TMatrix& m, Vector2& out) { Vector2::TransformNormalRef(v, m, out); }

// K = invMass * I + invI * [[r.Y^2, -r.X r.Y], [-r.X r.Y, r.X^2]] in the 2 x 2 block.
void FillMassBlock(TMatrix& k, float inverseMass, float inverseInertia, const Vector2& r, bool diagonal) {
    // The diagonal form uses only inverseMass and the other form only inverseInertia and r, so
    // callers build K by adding separate blocks. Entries outside the 2 x 2 block are left as they
    // were.
    if (diagonal) {
        k.M11 = inverseMass;
        k.M12 = 0.0f;
        k.M21 = 0.0f;
        k.M22 = inverseMass;
        return;
    }
    // With r = (2, 0) and inverseInertia 0.5 only M22 is non-zero, at 2: an impulse along X passes
    // through the body's position and cannot turn it, while one along Y can.
    k.M11 = inverseInertia * r.Y * r.Y;
    k.M12 = -inverseInertia * r.X * r.Y;
    k.M21 = -inverseInertia * r.X * r.Y;
    k.M22 = inverseInertia * r.X * r.X;
}

// The inverse of the 2 x 2 block of m into b (other entries of b untouched).
bool Invert2D(const TMatrix& m, TMatrix& b) {
    // A zero determinant is not tested directly; the divisions then give infinity or NaN, which
    // the check below catches. Nothing is written to b on failure, so the caller has to look at
    // the return value.
    const float det = m.M11 * m.M22 - m.M12 * m.M21;
    const float m11 = m.M22 / det, m12 = -m.M12 / det, m21 = -m.M21 / det, m22 = m.M11 / det;
    if (!std::isfinite(m11) || !std::isfinite(m12) || !std::isfinite(m21) || !std::isfinite(m22)) return false;
    b.M11 = m11;
    b.M12 = m12;
    b.M21 = m21;
    b.M22 = m22;
    return true;
}

// Zero maps to 0, so the angle joints can clamp an impulse's size and put the direction back
// afterwards.
float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// a / b, or 0 when b leaves nothing to move (both sides immovable) and the
// quotient would be infinite.
float SafeDivide(float a, float b) {
    // Relies on floating-point division by zero giving infinity or NaN instead of trapping: 1 / 0
    // and 0 / 0 both return 0 here.
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

// Relative velocity of the anchor points along n, for the two distance joints.
template <class J>
void DistanceJointVelocity(J& j) {
    // The direction runs from anchor 1 to anchor 2, so a positive _dvNormal means the anchors are
    // moving apart and a negative one that they are closing. It uses the offsets and direction
    // left by the last pre-step.
    j._body1->GetVelocityAtWorldOffset(j._r1, j._velocity1);
    j._body2->GetVelocityAtWorldOffset(j._r2, j._velocity2);
    j._dv = Vector2::SubtractVectors(j._velocity2, j._velocity1);
    j._dvNormal = Vector2::Dot(j._dv, j._worldAnchorDifferenceNormalized);
}

// impulse along n: + to body 2, - to body 1.
template <class J>
void DistanceJointApply(J& j, float magnitude) {
    // A positive magnitude pushes the anchors apart, a negative one pulls them together. The
    // bodies get equal and opposite impulses, and each also gets the turning effect of an impulse
    // that acts at its anchor and not at its position.
    j._impulse = Vector2::ScaleVector(j._worldAnchorDifferenceNormalized, magnitude);
    TBody& b1 = *j._body1;
    TBody& b2 = *j._body2;
    b2.ApplyImmediateImpulse(j._impulse);
    b2.ApplyAngularImpulse(Cross(j._r2, j._impulse));
    const Vector2 minus(-j._impulse.X, -j._impulse.Y);
    b1.ApplyImmediateImpulse(minus);
    b1.ApplyAngularImpulse(Cross(j._r1, minus));
}

// Steps 2 and 3 of both distance joints' pre-step: the bodies' masses, the anchors
// in world space and the distance between them.
template <class J>
float DistanceJointMeasure(J& j) {
    // Masses are read again at every pre-step, so a change made to a body between steps is picked
    // up. _r1 and _r2 are offsets from the body positions in world orientation, and Update keeps
    // using them until the next pre-step.
    const TBody& b1 = *j._body1;
    const TBody& b2 = *j._body2;
    j._body1InverseMass = b1._inverseMass;
    j._body1InverseMomentOfInertia = b1._inverseMomentOfInertia;
    j._body2InverseMass = b2._inverseMass;
    j._body2InverseMomentOfInertia = b2._inverseMomentOfInertia;
    b1.GetBodyMatrixRef(j._body1MatrixTemp);
    b2.GetBodyMatrixRef(j._body2MatrixTemp);
    Rotate(j._anchor1, j._body1MatrixTemp, j._r1);
    Rotate(j._anchor2, j._body2MatrixTemp, j._r2);
    j._worldAnchor1 = Vector2::AddVectors(b1._position, j._r1);
    j._worldAnchor2 = Vector2::AddVectors(b2._position, j._r2);
    j._worldAnchorDifference = Vector2::SubtractVectors(j._worldAnchor2, j._worldAnchor1);
    return j._worldAnchorDifference.Length();
}

// Direction, effective mass and warm start of both distance joints.
template <class J>
void DistanceJointPrepare(J& j, float distance, float& kNormal) {
    // Coinciding anchors have no direction: the joint pushes nothing along it.
    if (distance != 0.0f)
        j._worldAnchorDifferenceNormalized =
            Vector2(j._worldAnchorDifference.X / distance, j._worldAnchorDifference.Y / distance);
    else
        j._worldAnchorDifferenceNormalized = Vector2();
    // The direction must be final here, because the lever arms, the effective mass and the warm
    // start all use it.
    const Vector2& n = j._worldAnchorDifferenceNormalized;
    j._r1cn = Cross(j._r1, n);
    j._r2cn = Cross(j._r2, n);
    // Sums how easily the anchors move along n. With inverse masses 1 and 1 and both offsets
    // parallel to n, the cross products are 0, kNormal is 2 and, without softness, the effective
    // mass is 0.5.
    kNormal = j._body1InverseMass + j._body2InverseMass + j._body1InverseMomentOfInertia * j._r1cn * j._r1cn +
              j._body2InverseMomentOfInertia * j._r2cn * j._r2cn;
    // Softness enlarges the divisor and so weakens the joint; it also keeps the quotient finite
    // when neither body can move.
    j._effectiveMass = SafeDivide(1.0f, kNormal + j._softness);
    // Warm start: the impulse summed so far is applied along the new direction. Callers that want
    // it dropped must clear it before this call.
    DistanceJointApply(j, j._accumulatedImpulse);
}

// Stores a body-local anchor and where it stands now.
void SetDistanceAnchor(const std::shared_ptr<TBody>& body, const Vector2& anchor, Vector2& local, TMatrix& matrix,
                       Vector2& r, Vector2& world) {
    // The local anchor is kept even without a body; the offset and world position then stay
    // unchanged.
    local = anchor;
    if (!body) return;
    body->GetBodyMatrixRef(matrix);
    Rotate(anchor, matrix, r);
    world = Vector2::AddVectors(body->_position, r);
}

}  // namespace

// ---------------------------------------------------------------- TRevoluteJoint

std::shared_ptr<TRevoluteJoint> TRevoluteJoint::Create(const std::shared_ptr<TBody>& body1,
                                                       const std::shared_ptr<TBody>& body2, const Vector2& anchor) {
    // The bodies are set before the anchor, because SetAnchor converts the point only for bodies
    // that are already there. The zero accumulated impulse makes the first warm start do nothing.
    auto j = std::make_shared<TRevoluteJoint>();
    j->_body1 = body1;
    j->_body2 = body2;
    j->SetAnchor(anchor);
    j->_accumulatedImpulse = Vector2();
    return j;
}

// Takes a world point and stores it in each body's own frame. PreStep works from the local anchors
// alone, so writing _anchor without this conversion would not move the joint.
void TRevoluteJoint::SetAnchor(const Vector2& anchor) {
    _anchor = anchor;
    if (_body1) _body1->GetLocalPositionRef(_anchor, _localAnchor1);
    if (_body2) _body2->GetLocalPositionRef(_anchor, _localAnchor2);
}

// Only body 1 is required; SetAnchor skips a missing body 2. _anchor is already overwritten when
// the exception is thrown.
void TRevoluteJoint::SetInitialAnchor(const Vector2& anchor) {
    _anchor = anchor;
    if (!_body1) throw PhysicsError("Body must be set prior to setting the anchor of the Revolute Joint");
    SetAnchor(anchor);
}

// Combines the current position of body 1 with the offset from the last PreStep, so a rotation
// since then is not yet included. Body 1 must be set.
Vector2 TRevoluteJoint::GetCurrentAnchor() {
    _currentAnchor = Vector2::AddVectors(_body1->_position, _r1);
    return _currentAnchor;
}

// Inverts into _B first, so result keeps its old contents on failure. On success the whole of _B
// is copied, including the entries outside the 2 x 2 block.
bool TRevoluteJoint::MatrixInvert2D(const TMatrix& matrix, TMatrix& result) {
    if (!Invert2D(matrix, _B)) return false;
    result = _B;
    return true;
}

// Prepares the point constraint: K says how the relative anchor velocity answers to an impulse,
// and its inverse lets Update go from a wanted velocity change to the impulse.
void TRevoluteJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    _body1InverseMass = b1._inverseMass;
    _body1InverseMomentOfInertia = b1._inverseMomentOfInertia;
    _body2InverseMass = b2._inverseMass;
    _body2InverseMomentOfInertia = b2._inverseMomentOfInertia;
    b1.GetBodyMatrixRef(_body1MatrixTemp);
    b2.GetBodyMatrixRef(_body2MatrixTemp);
    Rotate(_localAnchor1, _body1MatrixTemp, _r1);
    Rotate(_localAnchor2, _body2MatrixTemp, _r2);

    // Three parts add up to K: both masses together, then the turning of body 1 about its offset
    // and that of body 2 about its own.
    FillMassBlock(_K1, _body1InverseMass + _body2InverseMass, 0.0f, _r1, true);
    FillMassBlock(_K2, 0.0f, _body1InverseMomentOfInertia, _r1, false);
    FillMassBlock(_K3, 0.0f, _body2InverseMomentOfInertia, _r2, false);
    TMatrix::AddRef(_K1, _K2, _K);
    TMatrix::AddRef(_K, _K3, _K);
    // Softness goes onto the first row of the two-body matrix.
    _K.M11 += _softness;
    _K.M12 += _softness;
    // Two immovable bodies give a K that cannot be inverted. The flag stops the warm start and
    // Update, which would otherwise work with the inverse of an earlier step still in _matrix.
    _unsolvable = MatrixInvert2D(_K, _matrix) ? 0 : 1;

    const Vector2 p1 = Vector2::AddVectors(b1._position, _r1);
    const Vector2 p2 = Vector2::AddVectors(b2._position, _r2);
    const Vector2 d = Vector2::SubtractVectors(p2, p1);
    // The bias is the relative velocity that closes the gap. With a gap of 0.1 along X, a bias
    // factor of 0.2 and inverseDt 60 it is -1.2, so anchor 2 is steered back towards anchor 1.
    _velocityBias = Vector2::ScaleVector(d, -(_biasFactor * inverseDt));
    _jointError = d.Length();
    if (_unsolvable) return;

    // Warm start with the impulse summed so far: plus on body 2, minus on body 1, the same signs
    // as in Update.
    const Vector2& p = _accumulatedImpulse;
    b2.ApplyImmediateImpulse(p);
    b2.ApplyAngularImpulse(Cross(_r2, p));
    b1.ApplyImmediateImpulse(Vector2(-p.X, -p.Y));
    b1.ApplyAngularImpulse(-Cross(_r1, p));
}

// Corrects the relative anchor velocity once. Each call reads velocities already changed by
// earlier calls and other joints, so repeated calls work towards a common solution.
void TRevoluteJoint::Update() {
    if (IsBroken() || _unsolvable) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    Vector2 v1, v2;
    b1.GetVelocityAtWorldOffset(_r1, v1);
    b2.GetVelocityAtWorldOffset(_r2, v2);
    _dv = Vector2::SubtractVectors(v2, v1);
    // What is still missing from the wanted velocity. The softness term grows with the impulse
    // already given, so a soft joint yields under load.
    _dvBias = Vector2(_velocityBias.X - _dv.X - _softness * _accumulatedImpulse.X,
                      _velocityBias.Y - _dv.Y - _softness * _accumulatedImpulse.Y);
    Vector2::TransformRef(_dvBias, _matrix, _impulse);
    b2._linearVelocity.X += _body2InverseMass * _impulse.X;
    b2._linearVelocity.Y += _body2InverseMass * _impulse.Y;
    b2._angularVelocity += _body2InverseMomentOfInertia * Cross(_r2, _impulse);
    b1._linearVelocity.X -= _body1InverseMass * _impulse.X;
    b1._linearVelocity.Y -= _body1InverseMass * _impulse.Y;
    b1._angularVelocity -= _body1InverseMomentOfInertia * Cross(_r1, _impulse);
    // The sum is not clamped, because a pivot has to hold in both directions. It feeds the
    // softness term of the next Update and the next warm start.
    _accumulatedImpulse.Add(_impulse);
}

// ---------------------------------------------------------------- TFixedRevoluteJoint

std::shared_ptr<TFixedRevoluteJoint> TFixedRevoluteJoint::Create(const std::shared_ptr<TBody>& body,
                                                                 const Vector2& anchor) {
    // A null body is accepted here and leaves the local anchor at its default, whereas SetAnchor
    // throws without a body.
    auto j = std::make_shared<TFixedRevoluteJoint>();
    j->_body = body;
    j->_anchor = anchor;
    if (body) body->GetLocalPositionRef(anchor, j->_localAnchor);
    return j;
}

void TFixedRevoluteJoint::SetAnchor(const Vector2& anchor) {
    _anchor = anchor;
    _SetAnchor(anchor);
}

// The world point is both the target that PreStep pulls towards and the source of the body-local
// anchor, so the two coincide right after this call.
void TFixedRevoluteJoint::_SetAnchor(const Vector2& anchor) {
    _anchor = anchor;
    if (!_body) throw PhysicsError("Body must be set prior to setting the anchor of the revolute joint");
    _body->GetLocalPositionRef(anchor, _localAnchor);
}

bool TFixedRevoluteJoint::MatrixInvert2D(const TMatrix& matrix, TMatrix& result) {
    if (!Invert2D(matrix, _B)) return false;
    result = _B;
    return true;
}

// The joint treats the world as the second body, so the attached body takes the impulse with its
// sign reversed. The size limit applies to each call separately and is skipped while _maxImpulse
// is at its largest value.
void TFixedRevoluteJoint::_ApplyClamped(const Vector2& impulse) {
    Vector2 v(-impulse.X, -impulse.Y);
    if (_maxImpulse < MathHelper::MaxValueF) Calculator::TruncateRef(v, _maxImpulse, v);
    TBody& b = *_body;
    b.ApplyImmediateImpulse(v);
    _floatTemp1 = Cross(_r1, v);
    b.ApplyAngularImpulse(_floatTemp1);
}

// Same scheme as the two-body joint with a partner that does not move, so only one mass and one
// inertia block go into K.
void TFixedRevoluteJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    TBody& b = *_body;
    _bodyInverseMass = b._inverseMass;
    _bodyInverseMomentOfInertia = b._inverseMomentOfInertia;
    b.GetBodyMatrixRef(_bodyMatrixTemp);
    Rotate(_localAnchor, _bodyMatrixTemp, _r1);

    FillMassBlock(_K1, _bodyInverseMass, 0.0f, _r1, true);
    FillMassBlock(_K2, 0.0f, _bodyInverseMomentOfInertia, _r1, false);
    TMatrix::AddRef(_K1, _K2, _K);
    // Softness goes onto the diagonal of the one-body matrix. One description of this
    // joint puts it on the first row as the two-body joint does; the diagonal keeps the
    // matrix symmetric, and no game thing uses this joint, so nothing relies on either.
    _K.M11 += _softness;
    _K.M22 += _softness;
    // A body with zero inverse mass and inertia gives an all-zero K when there is no softness; the
    // joint then does nothing this step.
    _unsolvable = MatrixInvert2D(_K, _matrix) ? 0 : 1;

    const Vector2 p = Vector2::AddVectors(b._position, _r1);
    // Points from the body's anchor to the fixed point. If the target lies 0.1 to the right, the
    // bias is negative along X, and the reversed sign in _ApplyClamped turns that into a push to
    // the right.
    const Vector2 d = Vector2::SubtractVectors(_anchor, p);
    _velocityBias = Vector2::ScaleVector(d, -(_biasfactor * inverseDt));
    _jointError = d.Length();
    if (_unsolvable) return;
    _ApplyClamped(_accumulatedImpulse);
}

void TFixedRevoluteJoint::Update() {
    if (IsBroken() || _unsolvable) return;
    TBody& b = *_body;
    Vector2 v;
    b.GetVelocityAtWorldOffset(_r1, v);
    // The velocity of the fixed point minus that of the anchor, with the fixed point at rest.
    _dv = Vector2(-v.X, -v.Y);
    _dvBias = Vector2(_velocityBias.X - _dv.X - _softness * _accumulatedImpulse.X,
                      _velocityBias.Y - _dv.Y - _softness * _accumulatedImpulse.Y);
    Vector2::TransformRef(_dvBias, _matrix, _impulse);
    _ApplyClamped(_impulse);
    _accumulatedImpulse.Add(_impulse);
}

// ---------------------------------------------------------------- TPinJoint

std::shared_ptr<TPinJoint> TPinJoint::Create(const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                             const std::shared_ptr<TBody>& body2, const Vector2& anchor2) {
    // Both bodies must exist, since their positions are read to measure the distance that the
    // joint will hold.
    auto j = std::make_shared<TPinJoint>();
    j->_body1 = body1;
    j->_body2 = body2;
    // Measured with the anchors added unturned, as the bodies stand.
    const Vector2 p1 = Vector2::AddVectors(body1->_position, anchor1);
    const Vector2 p2 = Vector2::AddVectors(body2->_position, anchor2);
    j->_targetDistance = Vector2::SubtractVectors(p2, p1).Length();
    j->SetAnchor1(anchor1);
    j->SetAnchor2(anchor2);
    return j;
}

// The anchor is body-local. Moving it later leaves _targetDistance as it was, so the joint pulls
// the new anchor to the old distance.
void TPinJoint::SetAnchor1(const Vector2& anchor) {
    SetDistanceAnchor(_body1, anchor, _anchor1, _body1MatrixTemp, _r1, _worldAnchor1);
}

void TPinJoint::SetAnchor2(const Vector2& anchor) {
    SetDistanceAnchor(_body2, anchor, _anchor2, _body2MatrixTemp, _r2, _worldAnchor2);
}

void TPinJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    const float distance = DistanceJointMeasure(*this);
    _jointError = distance - _targetDistance;
    // Negative when the anchors are too far apart: distance 5, target 4, factor 0.2 and inverseDt
    // 60 give -12, a closing speed.
    _velocityBias = -_biasFactor * inverseDt * (distance - _targetDistance);
    DistanceJointPrepare(*this, distance, _kNormal);
}

void TPinJoint::Update() {
    if (IsBroken()) return;
    DistanceJointVelocity(*this);
    // With effective mass 0.5, anchors separating at 2, no bias and no softness this gives -1. Two
    // bodies of inverse mass 1, with offsets along the joint, then have no relative speed left
    // along it. There is no clamp, so the joint both pulls and pushes like a rigid rod.
    _impulseMagnitude = _effectiveMass * (_velocityBias - _dvNormal - _softness * _accumulatedImpulse);
    DistanceJointApply(*this, _impulseMagnitude);
    _accumulatedImpulse += _impulseMagnitude;
}

// ---------------------------------------------------------------- TSliderJoint

std::shared_ptr<TSliderJoint> TSliderJoint::Create(const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                                   const std::shared_ptr<TBody>& body2, const Vector2& anchor2,
                                                   float min, float max) {
    // min and max bound the distance between the anchors; between them the joint exerts nothing.
    // They are stored unchecked and should be in ascending order.
    auto j = std::make_shared<TSliderJoint>();
    j->_body1 = body1;
    j->_body2 = body2;
    j->_min = min;
    j->_max = max;
    j->SetAnchor1(anchor1);
    j->SetAnchor2(anchor2);
    return j;
}

void TSliderJoint::SetAnchor1(const Vector2& anchor) {
    SetDistanceAnchor(_body1, anchor, _anchor1, _body1MatrixTemp, _r1, _worldAnchor1);
}

void TSliderJoint::SetAnchor2(const Vector2& anchor) {
    SetDistanceAnchor(_body2, anchor, _anchor2, _body2MatrixTemp, _r2, _worldAnchor2);
}

// Uses the offset from the last PreStep or SetAnchor1, so it does not follow a later rotation of
// body 1 by itself.
Vector2 TSliderJoint::GetCurrentAnchorPosition() {
    _anchor = Vector2::AddVectors(_body1->_position, _r1);
    return _anchor;
}

// Decides which limit is exceeded before the shared preparation runs, because that step applies
// the accumulated impulse, which a change of side must clear first.
void TSliderJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    _distance = DistanceJointMeasure(*this);
    _jointError = 0.0f;
    if (_distance > _max) {
        // The lower limit builds up positive impulses and the upper one negative, so a sum from
        // the other side would push the wrong way.
        if (_lowerLimitViolated) {
            _accumulatedImpulse = 0.0f;
            _lowerLimitViolated = 0;
        }
        _upperLimitViolated = 1;
        // Within the slop the limit stays active but corrects no position. With _max 10 and _slop
        // 0.1, a distance of 10.05 only has its outward speed stopped, while 10.5 gives an error
        // of 0.5.
        _jointError = _distance < _max + _slop ? 0.0f : _distance - _max;
    } else if (_distance < _min) {
        if (_upperLimitViolated) {
            _accumulatedImpulse = 0.0f;
            _upperLimitViolated = 0;
        }
        _lowerLimitViolated = 1;
        // The error is negative on this side, so the bias drives the anchors apart.
        _jointError = _distance > _min - _slop ? 0.0f : _distance - _min;
    } else {
        // Between the limits the stored impulse is dropped, so the warm start below applies
        // nothing.
        _upperLimitViolated = 0;
        _lowerLimitViolated = 0;
        _jointError = 0.0f;
        _accumulatedImpulse = 0.0f;
    }
    // Keeps the sign of the error, unlike the pin joint; Update subtracts it instead.
    _velocityBias = inverseDt * _biasFactor * _jointError;
    DistanceJointPrepare(*this, _distance, _knormal);
}

void TSliderJoint::Update() {
    if (IsBroken()) return;
    if (!_upperLimitViolated && !_lowerLimitViolated) return;
    DistanceJointVelocity(*this);
    // Aims at the relative speed -_velocityBias, which is closing beyond the upper limit and
    // opening below the lower one.
    _impulseMagnitude = _effectiveMass * (-_velocityBias - _dvNormal - _softness * _accumulatedImpulse);
    const float old = _accumulatedImpulse;
    const float sum = old + _impulseMagnitude;
    // Clamps the running total and not the single impulse. At the upper limit with a total of -3,
    // a new impulse of 5 would give 2; the total stops at 0 and 3 is applied. A later call can
    // thus take back an earlier pull without turning it into a push.
    if (_upperLimitViolated)
        _accumulatedImpulse = std::min(sum, 0.0f);
    else
        _accumulatedImpulse = std::max(sum, 0.0f);
    DistanceJointApply(*this, _accumulatedImpulse - old);
}

// ---------------------------------------------------------------- angle joints

std::shared_ptr<TAngleJoint> TAngleJoint::Create(const std::shared_ptr<TBody>& body1,
                                                 const std::shared_ptr<TBody>& body2, float targetAngle) {
    auto j = std::make_shared<TAngleJoint>();
    j->_body1 = body1;
    j->_body2 = body2;
    j->_targetAngle = targetAngle;
    return j;
}

void TAngleJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    const TBody& b1 = *_body1;
    const TBody& b2 = *_body2;
    // No wrapping is done here: with target 0, bodies a full turn apart have an error of about
    // 6.28 and are turned back all the way.
    _jointError = b2._totalRotation - b1._totalRotation - _targetAngle;
    _velocityBias = -(_biasFactor * inverseDt) * _jointError;
    // Bodies that cannot turn take no angular impulse: the joint has nothing to do.
    _massFactor = SafeDivide(1.0f - _softness, b1._inverseMomentOfInertia + b2._inverseMomentOfInertia);
}

// Drives the relative spin towards the bias. With spins 0 and 2, inverse inertias of 1, no bias or
// softness and a limit of at least 1, the impulse is -1 and both bodies end at 1. No total is
// kept, so _maxImpulse limits each call.
void TAngleJoint::Update() {
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    const float impulse = (_velocityBias - b2._angularVelocity + b1._angularVelocity) * _massFactor;
    const float c = std::min(std::fabs(impulse), _maxImpulse);
    const float s = Sign(impulse);
    b1._angularVelocity -= s * b1._inverseMomentOfInertia * c;
    b2._angularVelocity += s * b2._inverseMomentOfInertia * c;
}

std::shared_ptr<TFixedAngleJoint> TFixedAngleJoint::Create(const std::shared_ptr<TBody>& body, float targetAngle) {
    auto j = std::make_shared<TFixedAngleJoint>();
    j->_body = body;
    j->_targetAngle = targetAngle;
    return j;
}

// The two-body angle joint against a partner that does not turn. Softness scales the factor
// directly, so a value of 1 switches the correction off.
void TFixedAngleJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    const TBody& b = *_body;
    _jointError = b._totalRotation - _targetAngle;
    _velocityBias = -(_biasFactor * inverseDt) * _jointError;
    _massFactor = SafeDivide(1.0f - _softness, b._inverseMomentOfInertia);
}

void TFixedAngleJoint::Update() {
    TBody& b = *_body;
    const float impulse = (_velocityBias - b._angularVelocity) * _massFactor;
    // The impulse is clamped by size and then given its sign back, so the limit is equal in both
    // directions.
    b._angularVelocity += Sign(impulse) * b._inverseMomentOfInertia * std::min(std::fabs(impulse), _maxImpulse);
}

// The limits bound the rotation of body 2 minus that of body 1; inside them the joint applies
// nothing.
std::shared_ptr<TAngleLimitJoint> TAngleLimitJoint::Create(const std::shared_ptr<TBody>& body1,
                                                           const std::shared_ptr<TBody>& body2, float lowerLimit,
                                                           float upperLimit) {
    auto j = std::make_shared<TAngleLimitJoint>();
    j->_body1 = body1;
    j->_body2 = body2;
    j->_lowerLimit = lowerLimit;
    j->_upperLimit = upperLimit;
    return j;
}

namespace {

// The limit logic shared by both angle-limit joints: flags, error and the
// accumulated impulse cleared when the violated side changes or the angle is free.
template <class J>
void AngleLimitPreStep(J& j) {
    // The caller must have set _difference for this step, and has to apply its warm start
    // afterwards, because the sum may be cleared here.
    j._jointError = 0.0f;
    if (j._difference > j._upperLimit) {
        if (j._lowerLimitViolated) {
            j._accumulatedAngularImpulse = 0.0f;
            j._lowerLimitViolated = 0;
        }
        j._upperLimitViolated = 1;
        // With upper limit 1 and slop 0.1, a difference of 1.05 sets the flag with error 0, and
        // 1.3 gives an error of 0.3. Past the lower limit the error is negative.
        j._jointError = j._difference < j._upperLimit + j._slop ? 0.0f : j._difference - j._upperLimit;
    } else if (j._difference < j._lowerLimit) {
        if (j._upperLimitViolated) {
            j._accumulatedAngularImpulse = 0.0f;
            j._upperLimitViolated = 0;
        }
        j._lowerLimitViolated = 1;
        j._jointError = j._difference > j._lowerLimit - j._slop ? 0.0f : j._difference - j._lowerLimit;
    } else {
        j._upperLimitViolated = 0;
        j._lowerLimitViolated = 0;
        j._jointError = 0.0f;
        j._accumulatedAngularImpulse = 0.0f;
    }
}

// The new accumulated impulse, kept on the side of the violated limit; returns the change.
template <class J>
float AngleLimitAccumulate(J& j, float relativeVelocity) {
    // Works against the relative spin and the bias together, less the softness share of what was
    // already applied.
    j._angularImpulse =
        j._massFactor * (-j._softness * j._accumulatedAngularImpulse - (relativeVelocity + j._velocityBias));
    j._accumulatedAngularImpulseOld = j._accumulatedAngularImpulse;
    const float sum = j._accumulatedAngularImpulseOld + j._angularImpulse;
    // Call this only while a limit is exceeded, since the else branch assumes the lower one. At
    // the upper limit, with a sum of 0 and factor 0.5, a relative spin of 2 returns -1, while -2
    // returns 0 because the bodies are already turning back.
    if (j._upperLimitViolated)
        j._accumulatedAngularImpulse = std::min(sum, 0.0f);
    else
        j._accumulatedAngularImpulse = std::max(sum, 0.0f);
    return j._accumulatedAngularImpulse - j._accumulatedAngularImpulseOld;
}

}  // namespace

void TAngleLimitJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    _difference = b2._totalRotation - b1._totalRotation;
    AngleLimitPreStep(*this);
    _velocityBias = inverseDt * _biasFactor * _jointError;
    const float inertia = b1._inverseMomentOfInertia + b2._inverseMomentOfInertia;
    // The inertia is tested without softness: for two bodies that cannot turn, softness alone
    // would give a finite factor and build up an impulse that moves nothing.
    _massFactor =
        inertia != 0.0f ? SafeDivide(1.0f, b1._inverseMomentOfInertia + _softness + b2._inverseMomentOfInertia) : 0.0f;
    // Warm start, placed after the limit check so that a sum from the opposite side or a free
    // angle is already cleared.
    b1._angularVelocity -= b1._inverseMomentOfInertia * _accumulatedAngularImpulse;
    b2._angularVelocity += b2._inverseMomentOfInertia * _accumulatedAngularImpulse;
}

// The flags come from the last PreStep, so a limit passed between two steps takes effect at the
// next one.
void TAngleLimitJoint::Update() {
    if (!_upperLimitViolated && !_lowerLimitViolated) return;
    TBody& b1 = *_body1;
    TBody& b2 = *_body2;
    const float applied = AngleLimitAccumulate(*this, b2._angularVelocity - b1._angularVelocity);
    b1._angularVelocity -= b1._inverseMomentOfInertia * applied;
    b2._angularVelocity += b2._inverseMomentOfInertia * applied;
}

std::shared_ptr<TFixedAngleLimitJoint> TFixedAngleLimitJoint::Create(const std::shared_ptr<TBody>& body,
                                                                     float lowerLimit, float upperLimit) {
    auto j = std::make_shared<TFixedAngleLimitJoint>();
    j->_body = body;
    j->_lowerLimit = lowerLimit;
    j->_upperLimit = upperLimit;
    return j;
}

void TFixedAngleLimitJoint::PreStep(float inverseDt) {
    if (IsBroken()) return;
    TBody& b = *_body;
    // The body's own total rotation is compared with the limits, as if the other side stood still
    // at angle 0.
    _difference = b._totalRotation;
    AngleLimitPreStep(*this);
    _velocityBias = inverseDt * _biasFactor * _jointError;
    _massFactor = SafeDivide(1.0f - _softness, b._inverseMomentOfInertia);
    b._angularVelocity += b._inverseMomentOfInertia * _accumulatedAngularImpulse;
}

void TFixedAngleLimitJoint::Update() {
    if (!_upperLimitViolated && !_lowerLimitViolated) return;
    TBody& b = *_body;
    const float applied = AngleLimitAccumulate(*this, b._angularVelocity);
    // Only the change in the clamped sum is applied, as the earlier part is already in the
    // velocity.
    b._angularVelocity += b._inverseMomentOfInertia * applied;
}

// ---------------------------------------------------------------- TInteractiveAngleJoint

std::shared_ptr<TInteractiveAngleJoint> TInteractiveAngleJoint::Create(float angle1, float angle2, float angle3,
                                                                       float angle4, float angleMin, float angleMax,
                                                                       float softness, const Vector2& anchor,
                                                                       const std::shared_ptr<TBody>& body1,
                                                                       const std::shared_ptr<TBody>& body2) {
    // Combines a pivot that holds the bodies together with an angle joint that turns them.
    // Softness goes to the pivot only, and the target angle stays 0 until CalculateJoint is
    // called.
    auto j = std::make_shared<TInteractiveAngleJoint>();
    j->_angle1 = angle1;
    j->_angle2 = angle2;
    j->_angle3 = angle3;
    j->_angle4 = angle4;
    j->_angleMin = angleMin;
    j->_angleMax = angleMax;
    j->_softness = softness;
    j->_anchor = anchor;
    j->_body1 = body1;
    j->_body2 = body2;
    j->_revoluteJoint = TRevoluteJoint::Create(body1, body2, anchor);
    j->_revoluteJoint->SetSoftness(softness);
    j->_angleJoint = TAngleJoint::Create(body1, body2, 0.0f);
    j->_circularInterpolator = TCircularInterpolator::Create(angle1, angle2, angle3, angle4, angleMin, angleMax);
    return j;
}

// Registers the two inner joints and not this object, since they do the solving. Unload has to be
// given the same simulator to take them out again.
void TInteractiveAngleJoint::Load(TPhysicsSimulator& simulator) {
    simulator.AddJoint(_revoluteJoint);
    simulator.AddJoint(_angleJoint);
}

void TInteractiveAngleJoint::Unload(TPhysicsSimulator& simulator) {
    simulator.RemoveJoint(_revoluteJoint);
    simulator.RemoveJoint(_angleJoint);
}

// The interpolator picks an angle from the input direction and keeps it between the limits; a
// centred input gives 0 moved into that range. The new target acts from the angle joint's next
// PreStep, where the bias is computed.
void TInteractiveAngleJoint::CalculateJoint(float x, float y) {
    _angleJoint->SetTargetAngle(_circularInterpolator->GetValue(x, y));
}

// ---------------------------------------------------------------- TJointFactory

namespace {

// A null simulator is allowed: the joint is then only built, and the caller has to add it. The
// concrete type is kept, so callers can go on configuring the joint.
template <class J>
std::shared_ptr<J> Added(TPhysicsSimulator* simulator, std::shared_ptr<J> joint) {
    if (simulator) simulator->AddJoint(joint);
    return joint;
}

}  // namespace

std::shared_ptr<TFixedRevoluteJoint> TJointFactory::CreateFixedRevoluteJoint(TPhysicsSimulator* simulator,
                                                                             const std::shared_ptr<TBody>& body,
                                                                             const Vector2& anchor) {
    // A static body is refused before anything is built. The body is dereferenced here, so it must
    // not be null.
    if (body->IsStatic()) throw PhysicsError("Fixed joints cannot be created on static bodies");
    return Added(simulator, TFixedRevoluteJoint::Create(body, anchor));
}

std::shared_ptr<TRevoluteJoint> TJointFactory::CreateRevoluteJoint(TPhysicsSimulator* simulator,
                                                                   const std::shared_ptr<TBody>& body1,
                                                                   const std::shared_ptr<TBody>& body2,
                                                                   const Vector2& anchor) {
    return Added(simulator, TRevoluteJoint::Create(body1, body2, anchor));
}

std::shared_ptr<TAngleJoint> TJointFactory::CreateAngleJoint(TPhysicsSimulator* simulator,
                                                             const std::shared_ptr<TBody>& body1,
                                                             const std::shared_ptr<TBody>& body2, float targetAngle) {
    return Added(simulator, TAngleJoint::Create(body1, body2, targetAngle));
}

// Does not test for a static body. One with zero inverse inertia gets a mass factor of 0, so the
// joint leaves it alone.
std::shared_ptr<TFixedAngleJoint> TJointFactory::CreateFixedAngleJoint(TPhysicsSimulator* simulator,
                                                                       const std::shared_ptr<TBody>& body,
                                                                       float targetAngle) {
    return Added(simulator, TFixedAngleJoint::Create(body, targetAngle));
}

std::shared_ptr<TAngleLimitJoint> TJointFactory::CreateAngleLimitJoint(TPhysicsSimulator* simulator,
                                                                       const std::shared_ptr<TBody>& body1,
                                                                       const std::shared_ptr<TBody>& body2,
                                                                       float lowerLimit, float upperLimit) {
    return Added(simulator, TAngleLimitJoint::Create(body1, body2, lowerLimit, upperLimit));
}

std::shared_ptr<TFixedAngleLimitJoint> TJointFactory::CreateFixedAngleLimitJoint(TPhysicsSimulator* simulator,
                                                                                 const std::shared_ptr<TBody>& body,
                                                                                 float lowerLimit, float upperLimit) {
    return Added(simulator, TFixedAngleLimitJoint::Create(body, lowerLimit, upperLimit));
}

// The anchors are body-local, unlike the world anchor of the revolute joints, and both bodies must
// be set.
std::shared_ptr<TPinJoint> TJointFactory::CreatePinJoint(TPhysicsSimulator* simulator,
                                                         const std::shared_ptr<TBody>& body1, const Vector2& anchor1,
                                                         const std::shared_ptr<TBody>& body2, const Vector2& anchor2) {
    return Added(simulator, TPinJoint::Create(body1, anchor1, body2, anchor2));
}

std::shared_ptr<TSliderJoint> TJointFactory::CreateSliderJoint(TPhysicsSimulator* simulator,
                                                               const std::shared_ptr<TBody>& body1,
                                                               const Vector2& anchor1,
                                                               const std::shared_ptr<TBody>& body2,
                                                               const Vector2& anchor2, float min, float max) {
    return Added(simulator, TSliderJoint::Create(body1, anchor1, body2, anchor2, min, max));
}

std::shared_ptr<TInteractiveAngleJoint> TJointFactory::CreateInteractiveAngleJoint(
    TPhysicsSimulator* simulator, float angle1, float angle2, float angle3, float angle4, float angleMin,
    float angleMax, float softness, const Vector2& anchor, const std::shared_ptr<TBody>& body1,
    const std::shared_ptr<TBody>& body2) {
    auto joint = TInteractiveAngleJoint::Create(angle1, angle2, angle3, angle4, angleMin, angleMax, softness, anchor,
                                                body1, body2);
    // Goes through Load and not Added, because this joint enters the simulator as its two inner
    // joints.
    if (simulator) joint->Load(*simulator);
    return joint;
}

}  // namespace zk
