// Controllers: a player who presses the use key near a controller's seat
// drives the physics thing it names with the movement keys, along the map's
// axes, along the body's own axes, or as a vehicle on its wheel objects.
#include <cmath>

#include "core/constants.h"
#include "core/state.h"
#include "game/player.h"
#include "game/send.h"
#include "net/udp/udp.h"
#include "physics/world/above.h"
#include "physics/world/smartphysics.h"

namespace zk {

namespace {

constexpr float kToDegrees = 57.2958f;
constexpr float kToRadians = 0.0174533f;

// Unit vector for an angle in degrees. The map's y axis points down, so 0 is right and 90 is (0,
// 1), down the map.
Vector2 dir(float degrees) {
    const float a = degrees * kToRadians;
    return Vector2(std::cos(a), std::sin(a));
}

Vector2 scaled(const Vector2& v, float f) { return Vector2(v.X * f, v.Y * f); }

// The live wheel objects of a list.
template <class F>
void each_wheel(const std::vector<std::shared_ptr<PhysicsUniqueID>>& wheels, F&& f) {
    for (const auto& h : wheels) {
        // Wheel lists keep handles of things that may since have been destroyed, and a script can
        // add a handle of any kind, so both are filtered at each use instead of when the list is
        // filled.
        if (!h || h->typ != PhysicsUniqueID::physObject || h->destroyed) continue;
        if (PhysicsObject* o = PhysicsObject::GetByID(h->typId)) f(*o);
    }
}

}  // namespace

// The comparison is strict: with radius 20 a player at distance 35.9 is in reach and one at 36 is
// not. UpdateAll releases a driver only beyond 36, so at exactly 36 a driver keeps the seat though
// nobody could take it.
bool controller_in_reach(float dx, float dy, float radius) { return std::hypot(dx, dy) < radius + 16.0f; }

// Does nothing for a player who is gone or has no connection. The controller id travels as one
// byte, which is why Create limits the ids it hands out.
void tell_driver(int playerId, int subtype, int controllerId) {
    auto pl = Tpl::get(playerId);
    if (!pl || !pl->con) return;
    auto p = pl->con->Createpacket_fit(0, 3);
    p->wbyte(84);
    p->wbyte(static_cast<uint8_t>(subtype));
    p->wbyte(static_cast<uint8_t>(controllerId));
}

// Finds live controllers only; use GetByIDClient where a disabled one must be found too. The List
// owns the result.
PhysicsController* PhysicsController::GetByID(int id) {
    PhysicsController* c = GetByIDClient(id);
    return c && !c->physId->destroyed ? c : nullptr;
}

// Also returns disabled controllers, which SetClient relies on to revive an existing id instead of
// creating a second controller with it.
PhysicsController* PhysicsController::GetByIDClient(int id) {
    return physics_lookup(
        id, cacheCount, List, [id] { return map[static_cast<size_t>(id)]; },
        [id](const PhysicsController& q) { return q.id == id; });
}

// Reading the parent also lets go of it once it is destroyed, so GetX and GetY can change the
// controller.
PhysicsUniqueID* PhysicsController::GetParent() {
    if (parent && parent->destroyed) parent.reset();
    return parent.get();
}

float PhysicsController::GetX() { return physics_glued_position(GetParent(), position).X; }
float PhysicsController::GetY() { return physics_glued_position(GetParent(), position).Y; }

void PhysicsController::Enable() { physId->destroyed = 0; }

// Frees the driver, then empties the controller but leaves it in List, where GetDestroyed can pick
// it up again. The driver has to be released before playerId is cleared, since that is the link to
// him.
void PhysicsController::Disable() {
    // A driver must not stay held by a controller that is gone.
    if (playerId > 0) {
        // The player may be driving another controller by now, so he is released only if his own
        // record still names this one.
        if (PhysicsPlayer* pp = PhysicsPlayer::GetByID(playerId); pp && pp->controllerId == id) {
            pp->controllerId = 0;
            if (e_server == 1) tell_driver(playerId, 2, id);
        }
    }
    physId->destroyed = 1;
    playerId = 0;
    parent.reset();
    physObject.reset();
    position = Vector2();
    vehicle_wheels_front.clear();
    vehicle_wheels_rear.clear();
    steeringAngle = 25;
    steeringSensitivity = 2;
}

// Has a side effect: the controller found is already enabled when it is returned, so the caller
// must follow up with Init to give it a position, radius and target.
PhysicsController* PhysicsController::GetDestroyed() {
    for (const auto& c : List)
        if (c->physId->destroyed) {
            c->Enable();
            return c.get();
        }
    return nullptr;
}

// Resets forces, steering and wheels, but not playerId or parent. Those are cleared by Disable, so
// a revived controller starts without them, while calling Init on a live one keeps its driver.
void PhysicsController::Init(const Vector2& pos, float r, const std::shared_ptr<PhysicsUniqueID>& thing, int typ) {
    position = pos;
    radius = r;
    physObject = thing;
    moveTyp = typ;
    physId->destroyed = 0;
    force_up = force_down = force_left = force_right = force_front_up = force_front_down = 400;
    force_rear_up = force_rear_down = 400;
    vehicle_wheels_front.clear();
    vehicle_wheels_rear.clear();
    steeringAngle = 35;
    steeringSensitivity = 2;
}

// An id below 1 asks for the next free number, as SetServer does; a client passes the id it was
// told. Returns null when physics is not running or the numbers are used up.
PhysicsController* PhysicsController::Create(int id, int x, int y, int r,
                                             const std::shared_ptr<PhysicsUniqueID>& thing, int typ) {
    if (!SmartPhysics::running()) return nullptr;
    if (id < 1) {
        if (count + 1 > constants::kPhysicsMaxWireId) return nullptr;
        id = ++count;
    }
    auto c = std::make_unique<PhysicsController>();
    c->id = id;
    // The map is a shortcut for low ids and does not own the controller; List does.
    if (id <= cacheCount) map[static_cast<size_t>(id)] = c.get();
    // Must come before Init, which writes through physId.
    c->physId = PhysicsUniqueID::GetNew(PhysicsUniqueID::controller, id);
    c->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(r), thing, typ);
    List.push_back(std::move(c));
    return List.back().get();
}

// Reuses a disabled controller first, with its old id, because new ids are limited in number and
// Disable does not give any back to the counter.
PhysicsController* PhysicsController::SetServer(int x, int y, int r, const std::shared_ptr<PhysicsUniqueID>& thing,
                                                int typ) {
    if (!SmartPhysics::running()) return nullptr;
    PhysicsController* c = GetDestroyed();
    if (!c) return Create(-1, x, y, r, thing, typ);
    c->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(r), thing, typ);
    return c;
}

// A client's controller has no target thing, so ApplyForce on it finds no body and does nothing;
// the client needs it for its place and radius.
PhysicsController* PhysicsController::SetClient(int id, int x, int y, int r) {
    if (!SmartPhysics::running() || id < 1) return nullptr;
    PhysicsController* c = GetByIDClient(id);
    if (!c) return Create(id, x, y, r, nullptr, move_absolute);
    c->Init(Vector2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(r), nullptr, move_absolute);
    return c;
}

// One press of the use key toggles: it takes a controller in reach if the player drives none, or
// gives up the one he drives. A player holding one cannot take a second without first giving it
// up.
void PhysicsController::UseUpdate(int playerId) {
    auto pl = Tpl::get(playerId);
    if (!pl || !SmartPhysics::running()) return;
    PhysicsPlayer* pp = PhysicsPlayer::GetByID(playerId);
    // A client may go on without a physics entry, since it only sends requests; the code further
    // down that reads pp runs on the server alone.
    if (!pp && e_server == 1) return;
    for (const auto& c : List) {
        if (c->physId->destroyed) continue;
        if (!controller_in_reach(pl->x - c->GetX(), pl->y - c->GetY(), c->radius)) continue;
        if (e_server != 1) {
            // The server decides who drives: a client only asks, like every
            // physics message without reliable delivery (a lost request is
            // asked again with the next press).
            send_server(
                [&](Tudp_p& k) {
                    k.wbyte(84);
                    k.wbyte(1);
                    k.wbyte(static_cast<uint8_t>(c->id));
                },
                0);
            continue;
        }
        if (c->playerId != playerId && pp->controllerId == 0) {
            c->playerId = playerId;
            pp->controllerId = c->id;
        } else if (pp->controllerId != 0 && c->playerId == playerId) {
            c->playerId = 0;
            pp->controllerId = 0;
        }
    }
}

// Runs for the local player. On the server the keys act at once, while a client sends them as one
// byte for the server to apply.
void PhysicsController::UpdateInput() {
    if (!e_player) return;
    PhysicsPlayer* pp = PhysicsPlayer::GetByID(e_player->id);
    if (!pp || pp->controllerId <= 0) return;
    PhysicsController* c = GetByID(pp->controllerId);
    if (!c) return;
    const int keys = movement_keys();
    if (e_server == 1) {
        // Right comes before left in the parameters, hence bit 8 before bit 4. Keys 9, forward and
        // right, pass 1, 0, 8, 0, so ApplyForce must test for nonzero and not for 1.
        c->ApplyForce(keys & 1, keys & 2, keys & 8, keys & 4);
        return;
    }
    send_server(
        [&](Tudp_p& k) {
            k.wbyte(86);
            k.wbyte(static_cast<uint8_t>(keys));
        },
        0);
}

// Pushes the target's body according to moveTyp; without a target or body nothing happens.
// Opposite keys held together both push, except in the wheel steering, where right wins over left.
void PhysicsController::ApplyForce(int up, int down, int right, int left) {
    TBody* body = physObject ? physObject->GetBody() : nullptr;
    if (!body) return;
    const float r = body->GetRotation() * kToDegrees;
    if (moveTyp == move_absolute) {
        if (up) body->ApplyForce(Vector2(0, -force_up));
        if (down) body->ApplyForce(Vector2(0, force_down));
        if (left) body->ApplyForce(Vector2(-force_left, 0));
        if (right) body->ApplyForce(Vector2(force_right, 0));
        return;
    }
    if (moveTyp == move_relative) {
        // Forward is the body's own heading. At rotation 0 that is (1, 0), left is dir(-90) = (0,
        // -1) and right is dir(-270) = (0, 1).
        if (up) body->ApplyForce(scaled(dir(r), force_up));
        if (down) body->ApplyForce(scaled(dir(r - 180), force_down));
        if (left) body->ApplyForce(scaled(dir(r - 90), force_left));
        if (right) body->ApplyForce(scaled(dir(r - 270), force_right));
        return;
    }
    if (moveTyp != move_vehicle) return;
    each_wheel(vehicle_wheels_front, [&](PhysicsObject& w) {
        const Vector2 heading = dir(w.body->GetRotation() * kToDegrees);
        // The force acts on the driven body but at the wheel's position and along the wheel's
        // heading, so a turned front wheel also swings the body round.
        if (up) body->ApplyForceAtWorldPoint(scaled(heading, force_front_up), w.body->GetPosition());
        if (down) body->ApplyForceAtWorldPoint(scaled(heading, -force_front_down), w.body->GetPosition());
        if (right) {
            // The limit is tested before the step, so the offset can pass it by less than one
            // step: with angle 35 and sensitivity 2 it goes 0, 2, up to 34, then 36, and stops
            // there.
            if (w.tire_rotation_offset < steeringAngle) w.tire_rotation_offset += steeringSensitivity;
        } else if (left) {
            if (w.tire_rotation_offset > -steeringAngle) w.tire_rotation_offset -= steeringSensitivity;
        }
    });
    each_wheel(vehicle_wheels_rear, [&](PhysicsObject& w) {
        const Vector2 heading = dir(w.body->GetRotation() * kToDegrees);
        if (up) body->ApplyForceAtWorldPoint(scaled(heading, static_cast<float>(force_rear_up)), w.body->GetPosition());
        if (down)
            body->ApplyForceAtWorldPoint(scaled(heading, -static_cast<float>(force_rear_down)), w.body->GetPosition());
    });
    // The torque grows with speed, so a standing vehicle does not turn on the spot. At speed 10
    // with force_left 400, left gives -4000, or 4000 while the down key is held.
    const float s = body->GetLinearVelocity().Length();
    if (up) body->ApplyForce(scaled(dir(r), force_up));
    if (down) body->ApplyForce(scaled(dir(r - 180), force_down));
    // Reversing turns the other way.
    const float turn = down ? -1.0f : 1.0f;
    if (left) body->ApplyTorque(-turn * force_left * s);
    if (right) body->ApplyTorque(turn * force_right * s);
}

// First bends each vehicle's velocity toward its wheels, then releases the drivers who have moved
// too far from their seat.
void PhysicsController::UpdateAll() {
    if (!SmartPhysics::running()) return;
    for (const auto& c : List) {
        if (!c->physObject || c->physObject->destroyed) continue;
        TBody* b = c->physObject->GetBody();
        if (!b) continue;
        auto align = [&](const std::shared_ptr<PhysicsUniqueID>& h) {
            const TBody* w = h ? h->GetBody() : nullptr;
            if (!w) return;
            const Vector2 v = b->GetLinearVelocity();
            // Keeps 93% of the velocity and adds 7% of the speed along the wheel's heading, which
            // wears off sideways sliding. With velocity (0, 10) and a wheel heading (1, 0) the
            // result is (0.7, 9.3). Wheels act one after another, each on the velocity the last
            // one left, so more wheels align faster.
            const Vector2 heading = scaled(dir(w->GetRotation() * kToDegrees), 0.07f * v.Length());
            b->SetLinearVelocity(Vector2(0.93f * v.X + heading.X, 0.93f * v.Y + heading.Y));
        };
        for (const auto& h : c->vehicle_wheels_front) align(h);
        for (const auto& h : c->vehicle_wheels_rear) align(h);
    }
    for (const auto& pp : PhysicsPlayer::list) {
        if (pp->physId->destroyed || pp->controllerId <= 0) continue;
        PhysicsController* c = GetByID(pp->controllerId);
        auto pl = Tpl::get(pp->id);
        // Both sides must name each other before the distance counts; otherwise the player is not
        // this controller's driver.
        if (!c || !pl || c->playerId != pp->id) continue;
        if (std::hypot(pl->x - c->GetX(), pl->y - c->GetY()) <= c->radius + 16.0f) continue;
        // The driver is told, and both links are cleared together so that either side is free for
        // a new use.
        tell_driver(pp->id, 2, c->id);
        c->playerId = 0;
        pp->controllerId = 0;
    }
}

void physics_controllers_update_input() { PhysicsController::UpdateInput(); }

void physics_controller_use(int player_id) { PhysicsController::UseUpdate(player_id); }

}  // namespace zk
