// The script functions of the physics world: its reader, the creators of
// platforms, objects and controllers, and the changers of parents, textures,
// materials, forces and attributes.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/constants.h"
#include "lua/script_general.h"
#include "lua/script_physics.h"
#include "lua/script_values.h"
#include "physics/world/physics_ops.h"

namespace zk {

namespace {

// The kind a list mode of `physics(0, mode)` asks for: 0 every kind, -1 no
// list mode.
int list_kind(std::string_view mode) {
    if (mode == "table") return 0;
    if (mode == "players") return PhysicsUniqueID::player;
    if (mode == "items") return PhysicsUniqueID::item;
    if (mode == "projectiles") return PhysicsUniqueID::projectile;
    if (mode == "platforms") return PhysicsUniqueID::platform;
    if (mode == "controllers") return PhysicsUniqueID::controller;
    if (mode == "objects") return PhysicsUniqueID::physObject;
    return -1;
}

}  // namespace

void script_physics(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const int id = a.integer(1);
    const std::string_view value = a.bytes(2);
    if (id == 0) {
        if (const int kind = list_kind(value); kind >= 0) {
            std::vector<int32_t> ids;
            for (const auto& h : PhysicsUniqueID::list)
                if (!h->destroyed && (kind == 0 || h->typ == kind)) ids.push_back(h->id);
            out.list(ids);
            return;
        }
    }
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    if (!h) {
        out.boolean(false);
        return;
    }
    if (value == "type") {
        out.number(h->typ);
        return;
    }
    if (value == "typename") {
        out.text(h->GetTypeName());
        return;
    }
    const TBody* body = h->GetBody();
    if (!body) {
        out.boolean(false);
        return;
    }
    if (value == "posx") out.number(body->_position.X);
    else if (value == "posy") out.number(body->_position.Y);
    else if (value == "rot") out.number(body->_rotation);
    else if (value == "velx") out.number(body->_linearVelocity.X);
    else if (value == "vely") out.number(body->_linearVelocity.Y);
    else if (value == "angularvel") out.number(body->_angularVelocity);
    else if (value == "static") out.number(body->_isStatic);
    else if (value == "torque") out.number(body->_torque);
    else if (value == "mass") out.number(body->_mass);
    else out.boolean(false);
}

namespace {

// Creators answer the new thing's physics id; nothing made answers 0 or
// false as the function's row says.
template <class T>
void answer_made(ScriptResults& out, const T* thing, bool zero) {
    if (thing) out.number(thing->physId->id);
    else if (zero) out.number(0);
    else out.boolean(false);
}

// A vertex text: numbers separated by ",", an even count of at least six,
// taken in pairs; a part that is no number counts as 0. Empty for any other
// count.
TVertices vertex_text(const ScriptArgs& a, int k) {
    TVertices v;
    const std::vector<String> parts = split(a.text(k), u",");
    if (parts.size() <= 5 || parts.size() % 2 != 0) return v;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) v.Add(Vector2(to_float(parts[i]), to_float(parts[i + 1])));
    return v;
}

void answer_done(ScriptResults& out, int done) { out.boolean(done == 1); }

}  // namespace

void script_physics_platform_rectangle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_platform_rectangle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), true);
}

void script_physics_platform_circle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_platform_circle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), true);
}

void script_physics_platform_polygon(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const TVertices v = vertex_text(a, 4);
    answer_made(out, v.Count() > 0 ? phys_platform_polygon(v, a.real(1), a.real(2), a.real(3)) : nullptr, true);
}

void script_physics_object_polygon(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const TVertices v = vertex_text(a, 4);
    answer_made(out, v.Count() > 0 ? phys_object_polygon(v, a.real(1), a.real(2), a.real(3)) : nullptr, false);
}

void script_physics_object_tile(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_tile(a.integer(4), a.real(1), a.real(2), a.real(3)), false);
}

void script_physics_object_rectangle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_rectangle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_object_tire(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_tire(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_object_circle(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_object_circle(a.real(1), a.real(2), a.real(3), a.real(4), a.real(5)), false);
}

void script_physics_controller(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_made(out, phys_controller(a.integer(4), a.integer(5), a.real(1), a.real(2), a.real(3)), true);
}

void script_physics_destroy(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_destroy(a.integer(1)));
}

void script_physics_setparent(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    answer_done(out, a.integer(1) == a.integer(2) ? 0 : phys_setparent(a.integer(1), a.integer(2)));
}

void script_physics_settexture(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_settexture(a.integer(1), a.text(2)));
}

// The changers that take the physics id and one or two numbers.
void script_physics_setbounciness(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setbounciness(a.integer(1), a.real(2)));
}
void script_physics_setfriction(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setfriction(a.integer(1), a.real(2)));
}
void script_physics_setlineardrag(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setlineardrag(a.integer(1), a.real(2)));
}
void script_physics_setrotationaldrag(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setrotationaldrag(a.integer(1), a.real(2)));
}
void script_physics_setmass(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setmass(a.integer(1), a.real(2)));
}
void script_physics_setforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_setforce(a.integer(1), a.real(2), a.real(3)));
}
void script_physics_settorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_settorque(a.integer(1), a.real(2)));
}
void script_physics_addforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_addforce(a.integer(1), a.real(2), a.real(3)));
}
void script_physics_addtorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_addtorque(a.integer(1), a.real(2)));
}
void script_physics_clearforce(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_clearforce(a.integer(1)));
}
void script_physics_cleartorque(const ScriptArgs& a, ScriptResults& out) {
    if (script_physics_open(out)) answer_done(out, phys_clearTorque(a.integer(1)));
}

namespace {

void add_wheel(std::vector<std::shared_ptr<PhysicsUniqueID>>& wheels, double id) {
    if (auto h = PhysicsUniqueID::GetShared(static_cast<int>(std::clamp<int64_t>(script_integer_of(id), 0, INT32_MAX))))
        wheels.push_back(std::move(h));
}

// The controller attributes a script may set.
using ControllerSetter = void (*)(PhysicsController&, double);

const ValueTable<ControllerSetter>& controller_attributes() {
    static const ValueTable<ControllerSetter> table = {
        {"force_right", [](PhysicsController& c, double v) { c.force_right = static_cast<float>(v); }},
        {"force_left", [](PhysicsController& c, double v) { c.force_left = static_cast<float>(v); }},
        {"force_up", [](PhysicsController& c, double v) { c.force_up = static_cast<float>(v); }},
        {"force_down", [](PhysicsController& c, double v) { c.force_down = static_cast<float>(v); }},
        {"force_front_up", [](PhysicsController& c, double v) { c.force_front_up = static_cast<float>(v); }},
        {"force_front_down", [](PhysicsController& c, double v) { c.force_front_down = static_cast<float>(v); }},
        {"force_rear_up",
         [](PhysicsController& c, double v) { c.force_rear_up = static_cast<int>(script_integer_of(v)); }},
        {"force_rear_down",
         [](PhysicsController& c, double v) { c.force_rear_down = static_cast<int>(script_integer_of(v)); }},
        {"steering_angle", [](PhysicsController& c, double v) { c.steeringAngle = static_cast<float>(v); }},
        {"steering_sensitivity",
         [](PhysicsController& c, double v) { c.steeringSensitivity = static_cast<float>(v); }},
        {"add_frontwheel", [](PhysicsController& c, double v) { add_wheel(c.vehicle_wheels_front, v); }},
        {"add_rearwheel", [](PhysicsController& c, double v) { add_wheel(c.vehicle_wheels_rear, v); }},
    };
    return table;
}

}  // namespace

void script_physics_setattribute(const ScriptArgs& a, ScriptResults& out) {
    if (!script_physics_open(out)) return;
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(a.integer(1));
    const std::string_view name = a.bytes(2);
    auto value = [&] {
        if (!a.present(3)) throw ScriptError("bad argument #3 to 'physics_setattribute' (number expected, got no value)");
        return a.number(3);
    };
    if (h && h->typ == PhysicsUniqueID::controller) {
        PhysicsController* c = PhysicsController::GetByID(h->typId);
        if (!c) return out.boolean(false);
        if (name == "force_clear") {
            c->force_up = c->force_down = c->force_left = c->force_right = 0;
            c->force_front_up = c->force_front_down = 0;
            c->force_rear_up = c->force_rear_down = 0;
            return out.boolean(true);
        }
        const ControllerSetter* set = find_value(controller_attributes(), name);
        if (!set) return out.boolean(false);
        const double v = value();
        // Forces and angles stay within the bound of every other physics
        // number, so the engine can take them and the step stays finite.
        if (!std::isfinite(v) || std::fabs(v) > constants::kPhysicsMaxExtent) return out.boolean(false);
        (*set)(*c, v);
        return out.boolean(true);
    }
    if (h && h->typ == PhysicsUniqueID::physObject && name == "property") {
        const double v = value();
        return out.boolean(phys_setproperty(h->id, static_cast<int>(std::clamp<int64_t>(script_integer_of(v), INT32_MIN, INT32_MAX))) == 1);
    }
    out.boolean(false);
}

}  // namespace zk
