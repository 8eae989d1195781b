// The physics world's answers to the script host's calls (lua/above.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/constants.h"
#include "game/player.h"
#include "lua/above.h"
#include "lua/script_api.h"
#include "lua/script_values.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "physics/world/smartphysics.h"

namespace zk {

// Returns 0 when the player has no physics entry or the entry has no physics id, so callers must
// read 0 as none.
int physics_id_of_player(int id) {
    const PhysicsPlayer* h = PhysicsPlayer::GetByID(id);
    return h && h->physId ? h->physId->id : 0;
}

int physics_id_of_item(const Titem& item) {
    // A switched-off body no longer belongs to the item of its old id.
    const PhysicsItem* h = PhysicsItem::GetByID(item.id);
    return h && h->item.get() == &item && h->physId ? h->physId->id : 0;
}

// The lookup needs the owning player as well as the projectile id. Comparing the object itself
// then rejects an entry that now holds a different projectile under the same pair of numbers; such
// a mismatch returns 0.
int physics_id_of_projectile(const Tpro& projectile) {
    const PhysicsProjectile* h = PhysicsProjectile::GetByID(projectile.id, projectile.player);
    return h && h->projectile.get() == &projectile && h->physId ? h->physId->id : 0;
}

// Without enabled physics the push is dropped silently.
void physics_push_player(int id, float fx, float fy) {
    if (SmartPhysics::enabled == 1) PhysicsPlayer::SetForce(id, fx, fy);
}

namespace {

// The kind a list mode asks for: 0 every kind, -1 no list mode.
int list_kind(std::string_view mode) {
    // The names must match exactly. "table" maps to 0, which physics_list treats as no filter, so
    // 0 must stay distinct from the -1 of an unknown mode.
    if (mode == "table") return 0;
    if (mode == "players") return PhysicsUniqueID::player;
    if (mode == "items") return PhysicsUniqueID::item;
    if (mode == "projectiles") return PhysicsUniqueID::projectile;
    if (mode == "platforms") return PhysicsUniqueID::platform;
    if (mode == "controllers") return PhysicsUniqueID::controller;
    if (mode == "objects") return PhysicsUniqueID::physObject;
    return -1;
}

// The id is clamped to 0..INT32_MAX before the cast, because a script number may lie outside the
// range of int. An id without a handle adds nothing. There is no check for duplicates: adding the
// same wheel twice makes the controller handle it twice per pass. The list shares ownership of the
// handle, so users of the list must still test whether the thing was destroyed.
void add_wheel(std::vector<std::shared_ptr<PhysicsUniqueID>>& wheels, double id) {
    if (auto h = PhysicsUniqueID::GetShared(static_cast<int>(std::clamp<int64_t>(script_integer_of(id), 0, INT32_MAX))))
        wheels.push_back(std::move(h));
}

// The controller attributes a script may set.
using ControllerSetter = void (*)(PhysicsController&, double);

// Built once, on the first call. The setters store what they are given without checking it, so the
// range test in physics_setattribute must run before them. The two rear forces are integer fields
// and go through script_integer_of, unlike the front ones.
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

// Appends to ids without clearing it, in the order of the global list. False means the mode is no
// list mode and ids is untouched; a known mode with no live things still returns true.
bool physics_list(std::string_view mode, std::vector<int32_t>& ids) {
    const int kind = list_kind(mode);
    if (kind < 0) return false;
    for (const auto& h : PhysicsUniqueID::list)
        if (!h->destroyed && (kind == 0 || h->typ == kind)) ids.push_back(h->id);
    return true;
}

// An unknown id gives -1 here, but an empty string from physics_type_name and a null pointer from
// physics_body.
int physics_type(int id) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    return h ? h->typ : -1;
}

String physics_type_name(int id) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    return h ? h->GetTypeName() : String();
}

// The pointer is borrowed from the physics thing, so the caller must not free it.
const TBody* physics_body(int id) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    return h ? h->GetBody() : nullptr;
}

// These three read physId without a null test, so the thing must already have its physics id,
// which PhysicsController::Create, for one, assigns before it adds the controller to its list.
int physics_id(const PhysicsPlatform& thing) { return thing.physId->id; }
int physics_id(const PhysicsObject& thing) { return thing.physId->id; }
int physics_id(const PhysicsController& thing) { return thing.physId->id; }

// The value comes as a function and is called only once the target and the attribute name are
// accepted, so a refused name never evaluates it. For "force_up" with 500 the id leads to a handle
// of the controller kind, its typId to the controller, and the table's setter stores 500. The
// result is false for a missing thing, a kind without that attribute or a refused number.
bool physics_setattribute(int id, std::string_view name, const std::function<double()>& value) {
    const PhysicsUniqueID* h = PhysicsUniqueID::GetByID(id);
    if (h && h->typ == PhysicsUniqueID::controller) {
        PhysicsController* c = PhysicsController::GetByID(h->typId);
        if (!c) return false;
        // Handled ahead of the table because it takes no value. It zeroes the eight forces but
        // leaves steering angle, sensitivity and wheel lists alone, so a vehicle's front wheels
        // can still be turned.
        if (name == "force_clear") {
            c->force_up = c->force_down = c->force_left = c->force_right = 0;
            c->force_front_up = c->force_front_down = 0;
            c->force_rear_up = c->force_rear_down = 0;
            return true;
        }
        const ControllerSetter* set = find_value(controller_attributes(), name);
        if (!set) return false;
        const double v = value();
        // Forces and angles stay within the bound of every other physics
        // number, so the engine can take them and the step stays finite. A
        // wheel's value is an id: one that names nothing adds nothing.
        const bool wheel = name == "add_frontwheel" || name == "add_rearwheel";
        // The finite test is needed beside the bound, since a NaN compares false with everything
        // and would pass the bound alone.
        if (!wheel && (!std::isfinite(v) || std::fabs(v) > constants::kPhysicsMaxExtent)) return false;
        (*set)(*c, v);
        return true;
    }
    if (h && h->typ == PhysicsUniqueID::physObject && name == "property") {
        const double v = value();
        // Clamping to the int range comes before the cast, which would be undefined for larger
        // values. Any result other than 1 from phys_setproperty is reported as false.
        return phys_setproperty(h->id, static_cast<int>(std::clamp<int64_t>(script_integer_of(v), INT32_MIN, INT32_MAX))) == 1;
    }
    return false;
}

}  // namespace zk
