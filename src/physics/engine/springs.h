// Springs: controllers that pull bodies towards a rest length or a rest angle with
// a damped force or torque, applied in the simulator's force phase. The rest value
// is measured when a spring is made, so every spring starts relaxed. A spring is
// broken while its break point is below the absolute spring error; a broken spring
// applies nothing but stays with the simulator.
#pragma once

#include <memory>

#include "physics/engine/body.h"
#include "physics/engine/math.h"
#include "physics/engine/simulator.h"

namespace zk {

// Between a body-local point of each of two bodies.
class TLinearSpring : public TController {
public:
    // Shared ownership keeps both bodies alive as long as the spring, even after they leave the
    // simulator. Update dereferences them without a null test, so both must be set before the
    // spring takes part in a step.
    std::shared_ptr<TBody> _body1, _body2;
    // Given in the coordinates of the respective body, so the points move and turn with it.
    Vector2 _attachPoint1, _attachPoint2;
    // Create replaces the zero rest length with the measured distance. A spring made without
    // Create keeps 0 and pulls its two ends together.
    float _springConstant = 0.0f, _dampningConstant = 0.0f, _restLength = 0.0f;
    // Compared with a length error, not with a force.
    float _breakpoint = MathHelper::MaxValueF;
    // Left by the last Update that got as far as measuring. It stays unchanged when Update returns
    // early, be it for a broken spring or for coinciding ends.
    float _springError = 0.0f;
    // Working values of Update, which reads none of them before writing it in the same call, so
    // they carry nothing from one step to the next.
    Vector2 _difference, _force, _worldPoint1, _worldPoint2, _velocityAtPoint1, _velocityAtPoint2, _relativeVelocity,
        _differenceNormalized, _vectorTemp2;
    // _epsilon is the shortest length that still counts as having a direction; the other three are
    // working values like the vectors above.
    float _dampningForce = 0.0f, _springForce = 0.0f, _epsilon = 0.00001f, _temp = 0.0f;

    // The spring returned is not yet known to any simulator; TControllerFactory creates and adds
    // in one call.
    static std::shared_ptr<TLinearSpring> Create(const std::shared_ptr<TBody>& body1, const Vector2& attachPoint1,
                                                 const std::shared_ptr<TBody>& body2, const Vector2& attachPoint2,
                                                 float springConstant, float dampningConstant);
    void Update(float dt) override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    // Swapping a body keeps the attach point and the rest length, so the spring may be under
    // tension at once. Call SetRestLength if the new distance is to be the relaxed one.
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    Vector2 GetAttachPoint1() const { return _attachPoint1; }
    void SetAttachPoint1(const Vector2& p) { _attachPoint1.Set(p); }
    Vector2 GetAttachPoint2() const { return _attachPoint2; }
    void SetAttachPoint2(const Vector2& p) { _attachPoint2.Set(p); }
    float GetSpringConstant() const { return _springConstant; }
    void SetSpringConstant(float v) { _springConstant = v; }
    float GetDampningConstant() const { return _dampningConstant; }
    void SetDampningConstant(float v) { _dampningConstant = v; }
    float GetBreakPoint() const { return _breakpoint; }
    // Raising the limit to the stored error mends a broken spring: with an error of 6 and a limit
    // of 5, SetBreakPoint(6) is enough, because the test is strict.
    void SetBreakPoint(float v) { _breakpoint = v; }
    float GetSpringError() const { return _springError; }
    float GetRestLength() const { return _restLength; }
    // Takes effect at the next Update. It does not mend a broken spring, since the error is not
    // measured again while the spring is broken.
    void SetRestLength(float v) { _restLength = v; }
    // Looks at the stored error and not at the present positions, so moving the bodies back
    // together does not mend the spring.
    bool IsBroken() const { return _breakpoint < std::fabs(_springError); }
};

// Between a body-local point and a fixed world point.
class TFixedLinearSpring : public TController {
public:
    std::shared_ptr<TBody> _body;
    // The first point is in body coordinates, the second in world coordinates.
    Vector2 _bodyAttachPoint, _worldAttachPoint;
    float _springConstant = 0.0f, _dampningConstant = 0.0f, _restLength = 0.0f;
    float _breakPoint = MathHelper::MaxValueF;
    // Besides the early returns for a broken spring and coinciding points, a static body also
    // leaves this value as it was.
    float _springError = 0.0f;
    Vector2 _difference, _bodyWorldPoint, _bodyVelocity, _vectorTemp1, _vectorTemp2, _force, _differenceNormalized;
    float _dampningForce = 0.0f, _springForce = 0.0f, _epsilon = 0.00001f, _temp = 0.0f;

    // Takes the distance between the two points at the time of the call as the rest length, so the
    // body should be in place first.
    static std::shared_ptr<TFixedLinearSpring> Create(const std::shared_ptr<TBody>& body,
                                                      const Vector2& bodyAttachPoint, const Vector2& worldAttachPoint,
                                                      float springConstant, float dampningConstant);
    void Update(float dt) override;

    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    void SetBody(std::shared_ptr<TBody> b) { _body = std::move(b); }
    float GetSpringConstant() const { return _springConstant; }
    void SetSpringConstant(float v) { _springConstant = v; }
    float GetDampningConstant() const { return _dampningConstant; }
    void SetDampningConstant(float v) { _dampningConstant = v; }
    float GetBreakPoint() const { return _breakPoint; }
    void SetBreakPoint(float v) { _breakPoint = v; }
    float GetSpringError() const { return _springError; }
    Vector2 GetBodyAttachPoint() const { return _bodyAttachPoint; }
    void SetBodyAttachPoint(const Vector2& p) { _bodyAttachPoint.Set(p); }
    Vector2 GetWorldAttachPoint() const { return _worldAttachPoint; }
    // Moving the anchor keeps the rest length, so the body is drawn after it: a relaxed spring of
    // length 10 whose anchor moves 3 farther away has an error of 3 at the next Update.
    void SetWorldAttachPoint(const Vector2& p) { _worldAttachPoint.Set(p); }
    float GetRestLength() const { return _restLength; }
    void SetRestLength(float v) { _restLength = v; }
    bool IsBroken() const { return _breakPoint < std::fabs(_springError); }
};

// Holds the relative rotation of two bodies at a target angle.
class TAngleSpring : public TController {
public:
    std::shared_ptr<TBody> _body1, _body2;
    // _targetAngle is the total rotation of body 2 minus that of body 1.
    float _springConstant = 0.0f, _dampningConstant = 0.0f, _targetAngle = 0.0f;
    // Limits the angle error, while _maxTorque limits the torque; reaching the torque limit does
    // not break the spring.
    float _breakpoint = MathHelper::MaxValueF;
    // Applied to each body's torque separately and after damping is added, so it caps the damping
    // too. It should be zero or more; zero leaves the spring without effect.
    float _maxTorque = MathHelper::MaxValueF;
    // Positive when body 2 has turned beyond the target relative to body 1.
    float _springError = 0.0f;

    static std::shared_ptr<TAngleSpring> Create(const std::shared_ptr<TBody>& body1,
                                                const std::shared_ptr<TBody>& body2, float springConstant,
                                                float dampningConstant);
    void Update(float dt) override;

    const std::shared_ptr<TBody>& GetBody1() const { return _body1; }
    // The target angle is not measured again for the new body, so the pair turns towards the old
    // difference.
    void SetBody1(std::shared_ptr<TBody> b) { _body1 = std::move(b); }
    const std::shared_ptr<TBody>& GetBody2() const { return _body2; }
    void SetBody2(std::shared_ptr<TBody> b) { _body2 = std::move(b); }
    float GetSpringConstant() const { return _springConstant; }
    void SetSpringConstant(float v) { _springConstant = v; }
    float GetDampningConstant() const { return _dampningConstant; }
    void SetDampningConstant(float v) { _dampningConstant = v; }
    float GetTargetAngle() const { return _targetAngle; }
    // Limited to -5.5 .. 5.5.
    void SetTargetAngle(float angle);
    float GetBreakpoint() const { return _breakpoint; }
    void SetBreakpoint(float v) { _breakpoint = v; }
    float GetMaxTorque() const { return _maxTorque; }
    void SetMaxTorque(float v) { _maxTorque = v; }
    float GetSpringError() const { return _springError; }
    bool IsBroken() const { return _breakpoint < std::fabs(_springError); }
};

// Holds one body at an angle.
class TFixedAngleSpring : public TController {
public:
    std::shared_ptr<TBody> _body;
    // _targetAngle is a total rotation of the body itself, not a difference between two bodies.
    float _springConstant = 0.0f, _dampningConstant = 0.0f, _targetAngle = 0.0f;
    float _breakpoint = MathHelper::MaxValueF;
    float _maxTorque = MathHelper::MaxValueF;
    // Target minus rotation, so it is positive while the body still has to turn in the positive
    // direction.
    float _springError = 0.0f;

    static std::shared_ptr<TFixedAngleSpring> Create(const std::shared_ptr<TBody>& body, float springConstant,
                                                     float dampningConstant);
    void Update(float dt) override;

    const std::shared_ptr<TBody>& GetBody() const { return _body; }
    void SetBody(std::shared_ptr<TBody> b) { _body = std::move(b); }
    float GetSpringConstant() const { return _springConstant; }
    void SetSpringConstant(float v) { _springConstant = v; }
    float GetDampningConstant() const { return _dampningConstant; }
    void SetDampningConstant(float v) { _dampningConstant = v; }
    float GetTargetAngle() const { return _targetAngle; }
    // Stored as given, without the range limit of TAngleSpring::SetTargetAngle: a target of 10
    // stays 10.
    void SetTargetAngle(float angle) { _targetAngle = angle; }
    float GetBreakpoint() const { return _breakpoint; }
    void SetBreakpoint(float v) { _breakpoint = v; }
    float GetMaxTorque() const { return _maxTorque; }
    void SetMaxTorque(float v) { _maxTorque = v; }
    float GetSpringError() const { return _springError; }
    // With a break point of 1, moving the target of a resting body by 2 makes the next Update
    // store an error of 2 and apply one last torque; the Updates after it return at once.
    bool IsBroken() const { return _breakpoint < std::fabs(_springError); }
};

// Makes springs and, when a simulator is given, adds them to it.
class TControllerFactory {
public:
    // Keep the returned pointer to change the settings later or to hand it to RemoveController.
    static std::shared_ptr<TFixedAngleSpring> CreateFixedAngleSpring(TPhysicsSimulator* simulator,
                                                                     const std::shared_ptr<TBody>& body,
                                                                     float springConstant, float dampningConstant);
    static std::shared_ptr<TFixedLinearSpring> CreateFixedLinearSpring(TPhysicsSimulator* simulator,
                                                                       const std::shared_ptr<TBody>& body,
                                                                       const Vector2& bodyAttachPoint,
                                                                       const Vector2& worldAttachPoint,
                                                                       float springConstant, float dampningConstant);
    // Each attach point belongs to the body named just before it and is in that body's
    // coordinates.
    static std::shared_ptr<TLinearSpring> CreateLinearSpring(TPhysicsSimulator* simulator,
                                                             const std::shared_ptr<TBody>& body1,
                                                             const Vector2& attachPoint1,
                                                             const std::shared_ptr<TBody>& body2,
                                                             const Vector2& attachPoint2, float springConstant,
                                                             float dampningConstant);
    // The target is the difference in rotation at the time of the call, so turn the bodies into
    // place first.
    static std::shared_ptr<TAngleSpring> CreateAngleSpring(TPhysicsSimulator* simulator,
                                                           const std::shared_ptr<TBody>& body1,
                                                           const std::shared_ptr<TBody>& body2, float springConstant,
                                                           float dampningConstant);
};

}  // namespace zk
