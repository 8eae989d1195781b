// The script reader of the physics world.
#include <string_view>

#include "lua/script_general.h"
#include "physics/world/smartphysics.h"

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

}  // namespace zk
