// The physics block of the join reply: every live platform, object and
// controller a joining client must build, in that order so that objects find
// their platforms and controllers their platforms and objects. The block
// shares the settings packet: it takes only the room left there, and each
// count says how many entries follow.
#include <cstdint>

#include "console/con.h"
#include "net/join.h"
#include "net/udp/udp.h"
#include "objects/image.h"
#include "physics/world/physics_sync.h"
#include "physics/world/physics_wire.h"

namespace zk {

namespace {

constexpr float kToDegrees = 57.2958f;
constexpr float kToRadians = 0.0174533f;

// A count byte, then the live things of the list whose entries still fit
// into `room` (at most 255).
template <class List, class Write>
void join_list(Tudp_p& p, int& room, const List& list, Write write) {
    const size_t at = p.d.size();
    p.wbyte(0);
    int n = 0;
    for (const auto& t : list) {
        if (n == 255) break;
        if (t->physId->destroyed || t->id < 1 || t->id > 255) continue;
        Tudp_p entry;
        write(*t, entry);
        if (entry.size() > room) continue;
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
    p.wshort(phys_angle(k.body->GetRotation() * kToDegrees));
    p.wstr(k.physId->textureString);
    p.wfloat(k.body->GetMomentOfInertia());
    phys_network_send_vertices(p, k.geom->GetLocalVertices());
}

void write_object(PhysicsObject& o, Tudp_p& p) {
    p.wbyte(static_cast<uint8_t>(o.id));
    p.wshort(phys_offset_clamped(o.position.X));
    p.wshort(phys_offset_clamped(o.position.Y));
    p.wshort(phys_angle(o.rotation * kToDegrees));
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
    at.rot = turned ? phys_angle_read(p.rshort()) * kToRadians : 0.0f;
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
    join_list(p, room, PhysicsPlatform::list, write_platform);
    join_list(p, room, PhysicsObject::List, write_object);
    join_list(p, room, PhysicsController::List, write_controller);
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
