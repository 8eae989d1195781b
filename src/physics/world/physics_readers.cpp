// The readers of the physics messages 80 to 83, 85 and 87. The server takes
// only a player's own position and turn (message 80), and only what the
// movement checks allow; everything else comes from the server to a client.
// Every loop over a peer's count stops at the end of the packet, and an entry
// naming something this side does not have is read and dropped.
#include <algorithm>
#include <cmath>

#include "core/constants.h"
#include "core/state.h"
#include "game/move.h"
#include "game/player.h"
#include "net/handler_checks.h"
#include "net/handlers.h"
#include "objects/image.h"
#include "physics/world/physics_wire.h"
#include "physics/world/smartphysics.h"

namespace zk {

namespace {

constexpr int kReadersOnPlatform = 0x8000;
constexpr float kReadersToRadians = 0.0174533f;

// One entry of message 80 as read.
struct PosEntry {
    int flags = 0;
    int x = 0, y = 0;  // x with the platform flag
    int platform = 0;
    uint16_t rot = 0;
    bool position() const { return (flags & 0x40) != 0; }
    bool turn() const { return (flags & 0x80) != 0; }
    bool on_platform() const { return (x & kReadersOnPlatform) != 0; }
};

// False when the packet ends inside the entry.
bool read_entry(PosEntry& e) {
    if (udp_p->avail() < 1) return false;
    e.flags = udp_p->rbyte();
    if (e.position()) {
        if (udp_p->avail() < 4) return false;
        e.x = udp_p->rshort();
        e.y = udp_p->rshort();
        if (e.on_platform()) {
            if (udp_p->avail() < 1) return false;
            e.platform = udp_p->rbyte();
        }
    }
    if (e.turn()) {
        if (udp_p->avail() < 2) return false;
        e.rot = udp_p->rshort();
    }
    return true;
}

// Where a platform-relative position lies in the platform's local space.
Vector2 local_point(const PhysicsPlatform& k, const PosEntry& e) {
    return Vector2(phys_platform_relative_read(static_cast<uint16_t>(e.x & 0x7FFF), k.GetOffsetX()),
                   phys_platform_relative_read(static_cast<uint16_t>(e.y), k.GetOffsetY()));
}

// Puts player `id`'s body where the entry says: in the world (only while
// the world runs), or on the platform it names. The platform link is taken
// or dropped even while the world is off, so it never outlives the entry
// that ended it.
void place(int id, const PosEntry& e) {
    PhysicsPlayer* pp = PhysicsPlayer::GetByID(id);
    if (!pp) return;
    if (!e.on_platform()) {
        pp->parentPlatform = nullptr;
        PhysicsPlayer::SetPosition(id, e.x, e.y);
        return;
    }
    PhysicsPlatform* k = PhysicsPlatform::GetByID(e.platform);
    if (!k) return;
    pp->parentPlatform = k;
    pp->body->SetPosition(local_point(*k, e));
}

// The distance from a point to a platform's outline; 0 inside it.
float outline_distance(const PhysicsPlatform& k, float x, float y) {
    const TVertices& v = k.geom->GetWorldVertices();
    if (MathHelper::PointInPoly(x, y, v)) return 0.0f;
    float best = INFINITY;
    const auto& c = v._vecArray;
    for (size_t i = 0; i < c.size(); ++i) {
        const Vector2& a = c[i];
        const Vector2& b = c[i + 1 == c.size() ? 0 : i + 1];
        const float dx = b.X - a.X, dy = b.Y - a.Y;
        const float len = dx * dx + dy * dy;
        const float t = len > 0.0f ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / len, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy)));
    }
    return best;
}

// A player's own report: only while he lives in a team, only to where the
// movement checks let him go, and onto a live platform only when he is near
// it. The checks may move or remove him, so he is looked up again after.
void server_report(int pid, const PosEntry& e) {
    if (e.position()) {
        auto p = Tpl::get(pid);
        int x = e.x, y = e.y;
        bool near = true;
        if (e.on_platform()) {
            const PhysicsPlatform* k = PhysicsPlatform::GetByID(e.platform);
            near = k && outline_distance(*k, p->x, p->y) <= constants::kPhysicsPlatformReach;
            if (near) {
                const Vector2 world = k->frame().point_to_world(local_point(*k, e), 0.0f);
                near = physics_usable(world);
                x = near ? static_cast<int>(world.X) : 0;
                y = near ? static_cast<int>(world.Y) : 0;
            }
        }
        if (near && game_svchk_playermovement(pid, x, y) == 1 && Tpl::get(pid) == p) place(pid, e);
    }
    auto p = Tpl::get(pid);
    if (!p || !e.turn()) return;
    p->rot = phys_angle_read(e.rot);
    p->net_rotated = 1;
}

// Sender checks of the server's messages: a client, and the server sent it.
int from_server(int need) { return e_server == 1 ? kNetBadSender : client_check(need); }

// A platform or object handle that may be a parent (live ones only).
std::shared_ptr<PhysicsUniqueID> handle_of(int kind, int id) { return image_physics_handle(kind, id); }

// The shape of a made or remade platform or object; none when the corners
// do not make one.
std::optional<PhysicsShape> read_shape() {
    TVertices v = phys_read_vertices(*udp_p);
    if (!PhysicsShape::polygon_ok(v)) return std::nullopt;
    return PhysicsShape::Polygon(v);
}

float offset_read(uint16_t w) { return phys_offset_coord_read(w); }

}  // namespace

int n080_phys_pos() {
    if (e_server == 1) {
        int r;
        const int pid = server_sender(1, r);
        if (!pid) return r;
        PosEntry e;
        if (!read_entry(e)) return kNetMalformed;
        auto p = Tpl::get(pid);
        if (!p || p->team < 1 || p->health <= 0) return kNetOk;
        server_report(pid, e);
        return kNetOk;
    }
    if (int r = client_check(1); r != kNetOk) return r;
    const int count = udp_p->rbyte();
    for (int i = 0; i < count; ++i) {
        PosEntry e;
        if (!read_entry(e)) break;
        const int id = e.flags & 0x3F;
        auto p = Tpl::get(id);
        if (!p) continue;
        if (e.position()) place(id, e);
        if (e.turn()) p->rot = phys_angle_read(e.rot);
    }
    return kNetOk;
}

int n081_phys_items() {
    if (int r = from_server(2); r != kNetOk) return r;
    const int count = udp_p->rshort();
    for (int i = 0; i < count && udp_p->avail() >= 2; ++i) {
        const int id = udp_p->rshort();
        if (id == 0) continue;
        if (udp_p->avail() < 4) break;
        const float x = offset_read(udp_p->rshort());
        const float y = offset_read(udp_p->rshort());
        if (PhysicsItem* it = PhysicsItem::GetByID(id)) it->body->SetPosition(Vector2(x, y));
    }
    return kNetOk;
}

int n082_phys_projectiles() {
    if (int r = from_server(1); r != kNetOk) return r;
    const int count = udp_p->rbyte();
    for (int i = 0; i < count && udp_p->avail() >= 2; ++i) {
        const int owner = udp_p->rbyte();
        const int id = udp_p->rbyte();
        if (id == 0) continue;
        if (udp_p->avail() < 4) break;
        const float x = offset_read(udp_p->rshort());
        const float y = offset_read(udp_p->rshort());
        if (PhysicsProjectile* p = PhysicsProjectile::GetByID(id, owner)) p->body->SetPosition(Vector2(x, y));
    }
    return kNetOk;
}

int n083_phys_platforms() {
    if (int r = from_server(1); r != kNetOk) return r;
    const int count = udp_p->rbyte();
    for (int i = 0; i < count && udp_p->avail() >= 2; ++i) {
        const int id = udp_p->rbyte();
        const int flags = udp_p->rbyte();
        const int need = ((flags & 1) ? 4 : 0) + ((flags & 2) ? 2 : 0) + ((flags & 4) ? 2 : 0);
        if (udp_p->avail() < need) break;
        uint8_t bx = 0, by = 0, px = 0, py = 0;
        if (flags & 1) {
            bx = udp_p->rbyte();
            by = udp_p->rbyte();
            px = udp_p->rbyte();
            py = udp_p->rbyte();
        }
        if (flags & 2) {
            px = udp_p->rbyte();
            py = udp_p->rbyte();
        }
        const uint16_t rot = (flags & 4) ? udp_p->rshort() : 0;
        PhysicsPlatform* k = PhysicsPlatform::GetByID(id);
        if (!k) continue;
        if (flags & 1) {
            k->net_posblockx = bx;
            k->net_posblocky = by;
        }
        if (flags & 3) {
            const auto blockx = static_cast<uint8_t>(k->net_posblockx), blocky = static_cast<uint8_t>(k->net_posblocky);
            k->body->SetPosition(Vector2(phys_block_pixel_read(blockx, px), phys_block_pixel_read(blocky, py)));
        }
        if (flags & 4) k->body->SetRotation(phys_angle_read(rot) * kReadersToRadians);
    }
    return kNetOk;
}

int n087_phys_objects() {
    if (int r = from_server(1); r != kNetOk) return r;
    const int count = udp_p->rbyte();
    for (int i = 0; i < count && udp_p->avail() >= 2; ++i) {
        const int id = udp_p->rbyte();
        const int flags = udp_p->rbyte();
        const int need = ((flags & 1) ? 4 : 0) + ((flags & 2) ? 2 : 0) + ((flags & 4) ? 1 : 0);
        if (udp_p->avail() < need) break;
        const float x = (flags & 1) ? static_cast<float>(udp_p->rshort()) : 0.0f;
        const float y = (flags & 1) ? static_cast<float>(udp_p->rshort()) : 0.0f;
        const uint16_t rot = (flags & 2) ? udp_p->rshort() : 0;
        const uint8_t tire = (flags & 4) ? udp_p->rbyte() : 0;
        PhysicsObject* o = PhysicsObject::GetByID(id);
        if (!o) continue;
        if (flags & 1) o->body->SetPosition(Vector2(x, y));
        if (flags & 2) o->rotation = phys_angle_read(rot) * kReadersToRadians;
        if (flags & 4) o->tire_rotation_offset = phys_tire_read(tire);
    }
    return kNetOk;
}

int n085_phys_parse() {
    if (int r = from_server(1); r != kNetOk) return r;
    const int subtype = udp_p->rbyte();
    switch (subtype) {
        case 0:
        case 2: {
            if (udp_p->avail() < (subtype == 0 ? 13 : 15)) return kNetMalformed;
            const int id = udp_p->rbyte();
            const float x = offset_read(udp_p->rshort());
            const float y = offset_read(udp_p->rshort());
            // The creating call's rotation, handed on as the same number.
            const float rot = static_cast<float>(udp_p->rshort()) * 360.0f / 65536.0f;
            const int tile = subtype == 2 ? udp_p->rbyte() : 0;
            const int tire = subtype == 2 ? udp_p->rbyte() : 0;
            const float moment = udp_p->rfloat();
            const auto shape = read_shape();
            if (!shape) return kNetOk;
            if (subtype == 0) {
                PhysicsPlatform::SetClient(id, x, y, rot, *shape, moment);
            } else if (PhysicsObject* o = PhysicsObject::SetClient(id, x, y, rot, *shape, moment)) {
                o->tile_id = tile;
                o->tire = tire;
            }
            return kNetOk;
        }
        case 1: {
            if (udp_p->avail() < 7) return kNetMalformed;
            const int id = udp_p->rbyte();
            const float x = offset_read(udp_p->rshort());
            const float y = offset_read(udp_p->rshort());
            const int radius = udp_p->rshort();
            if (SmartPhysics::enabled == 1)
                PhysicsController::SetClient(id, static_cast<int>(x), static_cast<int>(y), radius);
            return kNetOk;
        }
        case 10: {
            if (udp_p->avail() < 4) return kNetMalformed;
            const int kind = udp_p->rbyte();
            const int id = udp_p->rshort();
            const int parentKind = udp_p->rbyte();
            if (parentKind != 0 && udp_p->avail() < 2) return kNetMalformed;
            const int parentId = parentKind != 0 ? udp_p->rshort() : 0;
            const auto parent = parentKind != 0 ? handle_of(parentKind, parentId) : nullptr;
            if (parentKind != 0 && !parent) return kNetOk;
            if (kind == PhysicsUniqueID::controller) {
                if (PhysicsController* c = PhysicsController::GetByID(id)) c->SetParent(parent);
            } else if (kind == PhysicsUniqueID::physObject) {
                if (PhysicsObject* o = PhysicsObject::GetByID(id)) o->SetParent(parent);
            }
            return kNetOk;
        }
        case 11: {
            if (udp_p->avail() < 5) return kNetMalformed;
            const int kind = udp_p->rbyte();
            const int id = udp_p->rshort();
            const String path = udp_p->rstr();
            if (PhysicsUniqueID* h = PhysicsUniqueID::GetByType(kind, id)) h->SetTexture(path);
            return kNetOk;
        }
        case 15: {
            if (udp_p->avail() < 3) return kNetMalformed;
            const int kind = udp_p->rbyte();
            const int id = udp_p->rshort();
            if (kind == PhysicsUniqueID::controller) {
                if (PhysicsController* c = PhysicsController::GetByID(id)) c->Disable();
            } else if (kind == PhysicsUniqueID::physObject) {
                if (PhysicsObject* o = PhysicsObject::GetByID(id)) o->Disable();
            } else if (kind == PhysicsUniqueID::platform) {
                if (PhysicsPlatform* k = PhysicsPlatform::GetByID(id)) k->Disable();
            }
            return kNetOk;
        }
        case 20: {
            if (udp_p->avail() < 4) return kNetMalformed;
            const int kind = udp_p->rbyte();
            const int id = udp_p->rshort();
            const int value = udp_p->rbyte();
            if (kind == PhysicsUniqueID::physObject)
                if (PhysicsObject* o = PhysicsObject::GetByID(id)) o->property = value;
            return kNetOk;
        }
        default:
            // Its length is unknown: the rest of the datagram cannot be read.
            return kNetBadSubtype;
    }
}

}  // namespace zk
