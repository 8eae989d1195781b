// The physics block of the join reply: every live platform, object and
// controller a joining client must build, in that order so that objects find
// their platforms and controllers their platforms and objects. Destroyed
// things are left out: the client's make-or-update functions switch what
// they build on, so a destroyed thing sent here would stand live and solid in
// the joiner's world although it is gone on the server; when a script reuses
// it, its message 85 builds it on the joiner like on everyone else. The block
// shares the settings packet: it takes only the room left there, and each
// count says how many entries follow.
#include <cstdint>
#include <vector>

#include "console/con.h"
#include "net/join.h"
#include "net/udp/udp.h"
#include "objects/image.h"
#include "physics/world/physics_sync.h"
#include "physics/world/physics_wire.h"

namespace zk {

namespace {

constexpr float kJoinToDegrees = 57.2958f;
constexpr float kJoinToRadians = 0.0174533f;

// The per-kind ids of the live things the last block had no room for.
std::vector<int> g_left_platforms, g_left_objects, g_left_controllers;

// A count byte, then the live things of the list whose entries still fit
// into `room` (at most 255); the ids of the others go to `left`.
template <class List, class Write>
void join_list(Tudp_p& p, int& room, const List& list, Write write, std::vector<int>& left) {
    const size_t at = p.d.size();
    p.wbyte(0);
    int n = 0;
    left.clear();
    for (const auto& t : list) {
        if (t->physId->destroyed || t->id < 1 || t->id > 255) continue;
        Tudp_p entry;
        write(*t, entry);
        if (n == 255 || entry.size() > room) {
            left.push_back(t->id);
            continue;
        }
        p.d.insert(p.d.end(), entry.d.begin(), entry.d.end());
        room -= entry.size();
        ++n;
    }
    if (at < p.d.size()) p.d[at] = static_cast<uint8_t>(n);
}

void write_parent(Tudp_p& p, const PhysicsUniqueID* parent) {
    p.wbyte(static_cast<uint8_t>(parent ? parent->typ : 0));
    p.wshort(static_cast<uint16_t>(parent ? parent->typId : 0));
}

void write_platform(const PhysicsPlatform& k, Tudp_p& p) {
    p.wbyte(static_cast<uint8_t>(k.id));
    p.wshort(phys_offset_clamped(k.body->GetPosition().X));
    p.wshort(phys_offset_clamped(k.body->GetPosition().Y));
    p.wshort(phys_angle(k.body->GetRotation() * kJoinToDegrees));
    p.wstr(k.physId->textureString);
    p.wfloat(k.body->GetMomentOfInertia());
    phys_network_send_vertices(p, k.geom->GetLocalVertices());
}

void write_object(PhysicsObject& o, Tudp_p& p) {
    p.wbyte(static_cast<uint8_t>(o.id));
    p.wshort(phys_offset_clamped(o.position.X));
    p.wshort(phys_offset_clamped(o.position.Y));
    p.wshort(phys_angle(o.rotation * kJoinToDegrees));
    p.wstr(o.physId->textureString);
    p.wbyte(static_cast<uint8_t>(o.tile_id));
    p.wbyte(static_cast<uint8_t>(o.tire));
    p.wbyte(static_cast<uint8_t>(o.property));
    p.wfloat(o.body->GetMomentOfInertia());
    phys_network_send_vertices(p, o.geom->GetLocalVertices());
    write_parent(p, o.GetParent());
}

void write_controller(PhysicsController& c, Tudp_p& p) {
    p.wbyte(static_cast<uint8_t>(c.id));
    p.wshort(phys_offset_clamped(c.position.X));
    p.wshort(phys_offset_clamped(c.position.Y));
    p.wshort(phys_raw_clamped(c.radius));
    write_parent(p, c.GetParent());
}

// The parent an entry names: a live platform (4) or object (6).
std::shared_ptr<PhysicsUniqueID> read_parent(Tudp_p& p) {
    const int kind = p.rbyte();
    const int id = p.rshort();
    return image_physics_handle(kind, id);
}

struct Placed {
    int id = 0;
    float x = 0, y = 0, rot = 0;
};

Placed read_placed(Tudp_p& p, bool turned) {
    Placed at;
    at.id = p.rbyte();
    at.x = phys_offset_coord_read(p.rshort());
    at.y = phys_offset_coord_read(p.rshort());
    at.rot = turned ? phys_angle_read(p.rshort()) * kJoinToRadians : 0.0f;
    return at;
}

std::optional<PhysicsShape> read_shape(Tudp_p& p) {
    TVertices v = phys_read_vertices(p);
    if (!PhysicsShape::polygon_ok(v)) return std::nullopt;
    return PhysicsShape::Polygon(v);
}

}  // namespace

void physics_join_send() {
    if (!udp_con) return;
    Tudp_p& p = *udp_con->Createpacket(1, 0);
    // Three count bytes are always written; the entries share what is left.
    int room = kUdpMaxPayload - kJoinAckRoom - kJoinSettingsTail - p.size() - 3;
    join_list(p, room, PhysicsPlatform::list, write_platform, g_left_platforms);
    join_list(p, room, PhysicsObject::List, write_object, g_left_objects);
    join_list(p, room, PhysicsController::List, write_controller, g_left_controllers);
}

void physics_join_send_rest(Tudp_con& con) {
    if (g_left_platforms.empty() && g_left_objects.empty() && g_left_controllers.empty()) return;
    // The first message starts a packet of its own: the joiner reads it in
    // the game, after the block that closes the join.
    bool first = true;
    auto message = [&](int need) {
        auto p = first ? con.Createpacket(1, 1) : con.Createpacket_fit(1, need + 1);
        first = false;
        p->wbyte(85);
        return p;
    };
    auto texture = [&](const PhysicsUniqueID& h) {
        if (h.textureString.size() < 2) return;
        auto m = message(6 + static_cast<int>(h.textureString.size()));
        m->wbyte(11);
        m->wbyte(static_cast<uint8_t>(h.typ));
        m->wshort(static_cast<uint16_t>(h.typId));
        m->wstr(h.textureString);
    };
    auto parent = [&](int kind, int id, const PhysicsUniqueID* of) {
        if (!of) return;
        auto m = message(8);
        m->wbyte(10);
        m->wbyte(static_cast<uint8_t>(kind));
        m->wshort(static_cast<uint16_t>(id));
        m->wbyte(static_cast<uint8_t>(of->typ));
        m->wshort(static_cast<uint16_t>(of->typId));
    };
    auto shape_size = [](const TGeom& g) { return 16 + 4 * g.GetLocalVertices().Count(); };
    for (int id : g_left_platforms) {
        PhysicsPlatform* k = PhysicsPlatform::GetByID(id);
        if (!k) continue;
        auto m = message(shape_size(*k->geom));
        m->wbyte(0);
        m->wbyte(static_cast<uint8_t>(k->id));
        phys_network_send_position(*m, k->body->GetPosition().X, k->body->GetPosition().Y, k->body->GetRotation());
        m->wfloat(k->body->GetMomentOfInertia());
        phys_network_send_vertices(*m, k->geom->GetLocalVertices());
        texture(*k->physId);
    }
    for (int id : g_left_objects) {
        PhysicsObject* o = PhysicsObject::GetByID(id);
        if (!o) continue;
        auto m = message(shape_size(*o->geom) + 2);
        m->wbyte(2);
        m->wbyte(static_cast<uint8_t>(o->id));
        phys_network_send_position(*m, o->position.X, o->position.Y, o->rotation);
        m->wbyte(static_cast<uint8_t>(o->tile_id));
        m->wbyte(static_cast<uint8_t>(o->tire));
        m->wfloat(o->body->GetMomentOfInertia());
        phys_network_send_vertices(*m, o->geom->GetLocalVertices());
        texture(*o->physId);
        if (o->property != 0) {
            auto pm = message(5);
            pm->wbyte(20);
            pm->wbyte(static_cast<uint8_t>(PhysicsUniqueID::physObject));
            pm->wshort(static_cast<uint16_t>(o->id));
            pm->wbyte(static_cast<uint8_t>(o->property & 0xFF));
        }
        parent(PhysicsUniqueID::physObject, o->id, o->GetParent());
    }
    for (int id : g_left_controllers) {
        PhysicsController* c = PhysicsController::GetByID(id);
        if (!c) continue;
        auto m = message(8);
        m->wbyte(1);
        m->wbyte(static_cast<uint8_t>(c->id));
        m->wshort(phys_offset_coord_unsigned(c->position.X));
        m->wshort(phys_offset_coord_unsigned(c->position.Y));
        m->wshort(phys_raw_clamped(c->radius));
        parent(PhysicsUniqueID::controller, c->id, c->GetParent());
    }
    g_left_platforms.clear();
    g_left_objects.clear();
    g_left_controllers.clear();
}

void physics_join_receive() {
    if (!udp_p) return;
    Tudp_p& p = *udp_p;
    con(u"receiving physics data (" + str(p.avail()) + u" b)");
    if (SmartPhysics::enabled == 1) SmartPhysics::StartRound();
    const int platforms = p.rbyte();
    for (int i = 0; i < platforms && p.avail() > 0; ++i) {
        const Placed at = read_placed(p, true);
        const String image = p.rstr();
        const float moment = p.rfloat();
        const auto shape = read_shape(p);
        if (!shape) continue;
        if (PhysicsPlatform* k = PhysicsPlatform::SetClient(at.id, at.x, at.y, at.rot, *shape, moment)) {
            k->body->SetLinearVelocity(Vector2());
            k->body->SetAngularVelocity(0.0f);
            k->physId->SetTexture(image);
        }
    }
    const int objects = p.rbyte();
    for (int i = 0; i < objects && p.avail() > 0; ++i) {
        const Placed at = read_placed(p, true);
        const String image = p.rstr();
        const int tile = p.rbyte();
        const int tire = p.rbyte();
        const int property = p.rbyte();
        const float moment = p.rfloat();
        const auto shape = read_shape(p);
        const auto parent = read_parent(p);
        if (!shape) continue;
        PhysicsObject* o = PhysicsObject::SetClient(at.id, at.x, at.y, at.rot, *shape, moment);
        if (!o) continue;
        o->physId->SetTexture(image);
        o->tile_id = tile;
        o->tire = tire;
        o->property = property;
        if (parent) o->SetParent(parent);
    }
    const int controllers = p.rbyte();
    for (int i = 0; i < controllers && p.avail() > 0; ++i) {
        const Placed at = read_placed(p, false);
        const int radius = p.rshort();
        const auto parent = read_parent(p);
        if (SmartPhysics::enabled != 1) continue;
        PhysicsController* c =
            PhysicsController::SetClient(at.id, static_cast<int>(at.x), static_cast<int>(at.y), radius);
        if (c && parent) c->SetParent(parent);
    }
}

}  // namespace zk
