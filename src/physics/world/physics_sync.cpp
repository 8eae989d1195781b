/*
 * Turns the state of the physics world into network messages, one round per call of physics_sync:
 * a server builds a message per kind for each joined player, a client builds one about itself. A
 * sender collects the rows worth sending, lets fitting() decide how many go into one datagram,
 * then asks for a packet of that many bytes and writes them. Senders do not touch the last-sent
 * values but note what went out; after the loop over the receivers these notes become the new
 * last-sent values. A platform or object sender called on its own therefore needs its reset
 * afterwards.
 */
#include "physics/world/physics_sync.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/media.h"
#include "core/state.h"
#include "game/move.h"
#include "game/player.h"
#include "game/round.h"
#include "game/send.h"
#include "net/udp/udp.h"
#include "physics/world/physics_wire.h"

namespace zk {

namespace {

// The count in messages 80, 82, 83 and 87 is a single byte; message 81 has a 16-bit count and
// passes its own limit.
constexpr int kMaxEntries = 255;
constexpr float kSyncToDegrees = 57.2958f;
// The first two share the leading byte of an entry with the player id, which keeps the low six
// bits. The third is the top bit of the x word, so x itself has to stay within 15 bits.
constexpr int kPositionFlag = 0x40, kRotationFlag = 0x80, kSyncOnPlatform = 0x8000;

// The first entries of a message that fit: at most `most` of them, and the
// whole message within one datagram. Entries are sized by `size_of(i)`.
struct Fit {
    int count = 0;
    // Starts at the header size, so it ends as the length of the whole message, not of the entries
    // alone.
    int bytes = 0;
};

template <class Size>
Fit fitting(size_t n, int head, int most, Size size_of) {
    Fit f{0, head};
    while (static_cast<size_t>(f.count) < n && f.count < most) {
        const int s = size_of(static_cast<size_t>(f.count));
        // Stops at the first entry that does not fit, even if a later one is smaller. What is sent
        // is thus the first `count` rows, and the writers can simply index from 0.
        if (f.bytes + s > kUdpMaxPayload) break;
        f.bytes += s;
        ++f.count;
    }
    return f;
}

// An entry of message 80: flags, then the position and the turn they announce.
int entry_size(int flags, const PhysicsWirePosition& w) {
    // Has to agree with write_entry, since the packet is sized from this sum: both flags and a
    // platform give 1 + 5 + 2 = 8 bytes.
    int n = 1;
    if (flags & kPositionFlag) n += w.platform ? 5 : 4;
    if (flags & kRotationFlag) n += 2;
    return n;
}

void write_entry(Tudp_p& m, int flags, const PhysicsWirePosition& w, float rot) {
    m.wbyte(static_cast<uint8_t>(flags));
    if (flags & kPositionFlag) {
        // An x of 16339 goes out as 0x3FD3 on the ground and as 0xBFD3 on a platform; the top bit
        // marks that a platform id follows y.
        m.wshort(static_cast<uint16_t>(w.x | (w.platform ? kSyncOnPlatform : 0)));
        m.wshort(static_cast<uint16_t>(w.y));
        if (w.platform) m.wbyte(static_cast<uint8_t>(w.platform->id));
    }
    if (flags & kRotationFlag) m.wshort(phys_angle(rot));
}

// An item or projectile is sent while it slides faster than 1 on an axis.
bool sliding(const TBody& body) {
    const Vector2 v = body.GetLinearVelocity();
    return std::fabs(v.X) > 1.0f || std::fabs(v.Y) > 1.0f;
}

// What of a platform differs from what was last sent: its position (by more
// than a pixel on an axis) and its turn (by more than a degree).
struct PlatformChange {
    bool position = false, rotation = false;
    uint8_t block[2]{}, pixel[2]{};
};

// A destroyed platform is sent like a live one, so the clients' copy follows
// it wherever it is parked.
PlatformChange platform_change(const PhysicsPlatform& p) {
    PlatformChange c;
    const Vector2 at = p.body->GetPosition();
    const float rot = p.body->GetRotation();
    // Both flags are still false here, so a platform without a usable position or turn gets no
    // row.
    if (!physics_usable(at) || !std::isfinite(rot)) return c;
    // The last-sent position changes only when one is sent, so slow drift adds up: at 0.4 pixels a
    // frame the platform is sent in the third frame, at 1.2.
    c.position = std::fabs(at.X - p.net_posx) > 1.0f || std::fabs(at.Y - p.net_posy) > 1.0f;
    // Both turns are radians and are compared without bringing them into one circle: a difference
    // of 0.02 is 1.15 degrees and is sent, 0.01 is 0.57 and is not.
    c.rotation = std::fabs(rot * kSyncToDegrees - p.net_rot * kSyncToDegrees) > 1.0f;
    phys_block_pixel_clamped(at.X, c.block[0], c.pixel[0]);
    phys_block_pixel_clamped(at.Y, c.block[1], c.pixel[1]);
    return c;
}

// One axis in another block is enough to send both blocks. Moving from x 255 to x 257 changes
// block 0 to 1; pixel 1 alone would be read inside the old block.
bool new_block(const PhysicsPlatform& p, const PlatformChange& c) {
    return static_cast<float>(c.block[0]) != p.net_posblockx || static_cast<float>(c.block[1]) != p.net_posblocky;
}

// The same for an object: its position only when both axes moved by more
// than 5, its rotation and its tire's turn by more than 5. A destroyed object
// counts too: it moves to its parking place, and the clients follow.
struct ObjectChange {
    bool position = false, rotation = false, tire = false;
    // These bits go out unchanged as the flag byte of message 87; 0 means the object needs no row.
    int flags() const { return (position ? 1 : 0) | (rotation ? 2 : 0) | (tire ? 4 : 0); }
};

ObjectChange object_change(const PhysicsObject& o) {
    ObjectChange c;
    const Vector2 at = o.body->GetPosition();
    c.position = physics_usable(at) && std::fabs(at.X - o.net_posx) > 5.0f && std::fabs(at.Y - o.net_posy) > 5.0f;
    c.rotation = std::fabs(o.rotation - o.net_rot) > 5.0f;
    c.tire = std::fabs(o.tire_rotation_offset - o.net_offsetrot) > 5.0f;
    return c;
}

void physics_sync_server() {
    for (const auto& r : Tpl::list) {
        if (!joined(*r)) continue;
        physics_sync_players(r.get());
        physics_sync_items(r.get());
        physics_sync_projectiles(r.get());
        physics_sync_platforms(r.get());
        physics_sync_objects(r.get());
    }
    physics_sync_objects_reset();
    physics_sync_platforms_reset();
    for (const auto& p : Tpl::list) {
        // Cleared only after the loop: the message to every receiver tests this flag, and clearing
        // it in the sender would hide the turn from the next receiver.
        p->net_rotated = 0;
        // A position sent at 0 on both axes is not taken as sent: it goes again.
        if (p->net_xsent_pass > 0 || p->net_ysent_pass > 0) {
            p->net_xsent = p->net_xsent_pass;
            p->net_ysent = p->net_ysent_pass;
        }
        // -1 stands for no position sent. It fails the test above, so in a frame without one the
        // last-sent pair stays as it was.
        p->net_xsent_pass = p->net_ysent_pass = -1;
    }
}

// The local player reports himself while he lives in a team; otherwise the
// centre of his view, once a second.
void physics_sync_client() {
    const auto self = e_player;
    if (!self) return;
    if (self->team >= 1 && self->health > 0) {
        const PhysicsWirePosition w = physics_wire_position(*self);
        // The client's last-sent x includes the platform bit, so stepping on or off a platform
        // counts as a move even if the numbers happen to match. The server stores x without it.
        const int x = w.x | (w.platform ? kSyncOnPlatform : 0);
        const bool moved = x != self->net_xsent || w.y != self->net_ysent;
        if (!moved && self->net_rotated == 0) return;
        const int flags = (self->id & 0x3F) | (moved ? kPositionFlag : 0) | (self->net_rotated ? kRotationFlag : 0);
        // Unlike the server's message 80 this one has no count: the type byte is followed by a
        // single entry.
        send_server(
            [&](Tudp_p& m) {
                m.wbyte(80);
                write_entry(m, flags, w, self->rot);
            },
            0);
        if (moved) {
            self->net_xsent = x;
            self->net_ysent = w.y;
        }
        self->net_rotated = 0;
        return;
    }
    if (sec_over)
        send_server([](Tudp_p& m) { write_specpos(m, static_cast<float>(map_x), static_cast<float>(map_y)); }, 0);
}

}  // namespace

PhysicsWirePosition physics_wire_position(const Tpl& player) {
    PhysicsWirePosition w;
    const PhysicsPlayer* body = PhysicsPlayer::GetByID(player.id);
    // On a platform the body's position counts, not the player's: a body at 500 with a platform
    // offset of 480 gives 500 - 480 + 16339 = 16359.
    if (body && body->parentPlatform) {
        const Vector2 at = body->body->GetPosition();
        w.x = phys_platform_relative_x(at.X, body->parentPlatform->GetOffsetX());
        w.y = phys_platform_relative_y(at.Y, body->parentPlatform->GetOffsetY());
        w.platform = body->parentPlatform;
        return w;
    }
    w.x = phys_player_x(player.x);
    w.y = phys_player_y(player.y);
    return w;
}

void physics_sync() {
    if (e_server == 1) physics_sync_server();
    else physics_sync_client();
}

void physics_sync_players(Tpl* receiver) {
    if (!receiver || !receiver->con) return;
    struct Row {
        Tpl* player;
        PhysicsWirePosition at;
        int flags;
    };
    std::vector<Row> rows;
    for (const auto& p : Tpl::list) {
        // A receiver is not sent his own player, whose position his client reports itself.
        if (p.get() == receiver) continue;
        const PhysicsWirePosition w = physics_wire_position(*p);
        const bool moved = w.x != p->net_xsent || w.y != p->net_ysent;
        if (!moved && p->net_rotated == 0) continue;
        rows.push_back({p.get(), w, (p->id & 0x3F) | (moved ? kPositionFlag : 0) | (p->net_rotated ? kRotationFlag : 0)});
    }
    // The rows are gathered first because the packet size and the count, which precedes the
    // entries, must be known before anything is written.
    const Fit fit = fitting(rows.size(), 2, kMaxEntries, [&](size_t i) { return entry_size(rows[i].flags, rows[i].at); });
    if (fit.count == 0) return;
    auto m = receiver->con->Createpacket_fit(0, fit.bytes);
    m->wbyte(80);
    m->wbyte(static_cast<uint8_t>(fit.count));
    for (int i = 0; i < fit.count; ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        // Rows beyond the fit are not noted here. Unless another receiver's message carries them,
        // their position still differs from the last-sent one in the next frame.
        if (r.flags & kPositionFlag) {
            r.player->net_xsent_pass = r.at.x;
            r.player->net_ysent_pass = r.at.y;
        }
        write_entry(*m, r.flags, r.at, r.player->rot);
    }
}

void physics_sync_items(Tpl* receiver) {
    if (!receiver || !receiver->con) return;
    // Items have no last-sent values: one goes out in each frame in which it slides, and a resting
    // one costs nothing.
    std::vector<const PhysicsItem*> rows;
    for (const auto& i : PhysicsItem::List)
        if (!i->physId->destroyed && i->id >= 1 && i->id <= 0xFFFF && sliding(*i->body)) rows.push_back(i.get());
    // The header is the type and a 16-bit count, 3 bytes; an entry is three words: id, x and y.
    const Fit fit = fitting(rows.size(), 3, 0xFFFF, [](size_t) { return 6; });
    if (fit.count == 0) return;
    auto m = receiver->con->Createpacket_fit(0, fit.bytes);
    m->wbyte(81);
    m->wshort(static_cast<uint16_t>(fit.count));
    for (int k = 0; k < fit.count; ++k) {
        const PhysicsItem& i = *rows[static_cast<size_t>(k)];
        m->wshort(static_cast<uint16_t>(i.id));
        m->wshort(phys_offset_clamped(i.body->GetPosition().X));
        m->wshort(phys_offset_clamped(i.body->GetPosition().Y));
    }
}

void physics_sync_projectiles(Tpl* receiver) {
    if (!receiver || !receiver->con) return;
    std::vector<const PhysicsProjectile*> rows;
    // Owner and id travel as one byte each, so a projectile with either outside that range is
    // skipped rather than sent under another number.
    for (const auto& p : PhysicsProjectile::List)
        if (!p->physId->destroyed && p->id >= 1 && p->id <= 0xFF && p->player >= 0 && p->player <= 0xFF &&
            sliding(*p->body))
            rows.push_back(p.get());
    const Fit fit = fitting(rows.size(), 2, kMaxEntries, [](size_t) { return 6; });
    if (fit.count == 0) return;
    auto m = receiver->con->Createpacket_fit(0, fit.bytes);
    m->wbyte(82);
    m->wbyte(static_cast<uint8_t>(fit.count));
    for (int k = 0; k < fit.count; ++k) {
        const PhysicsProjectile& p = *rows[static_cast<size_t>(k)];
        m->wbyte(static_cast<uint8_t>(p.player));
        m->wbyte(static_cast<uint8_t>(p.id));
        m->wshort(phys_offset_clamped(p.body->GetPosition().X));
        m->wshort(phys_offset_clamped(p.body->GetPosition().Y));
    }
}

void physics_sync_platforms(Tpl* receiver) {
    if (!receiver || !receiver->con) return;
    struct Row {
        PhysicsPlatform* platform;
        PlatformChange change;
    };
    std::vector<Row> rows;
    for (const auto& p : PhysicsPlatform::list) {
        // Kept in the row so that the size computed below and the bytes written later rest on the
        // same comparison.
        const PlatformChange c = platform_change(*p);
        if ((c.position || c.rotation) && p->id <= 0xFF) rows.push_back({p.get(), c});
    }
    const Fit fit = fitting(rows.size(), 2, kMaxEntries, [&](size_t i) {
        const Row& r = rows[i];
        // Id and flags take 2 bytes, a position 4 with its blocks or 2 without, a turn 2. A
        // platform that moved within its block and turned takes 6.
        return 2 + (r.change.position ? (new_block(*r.platform, r.change) ? 4 : 2) : 0) + (r.change.rotation ? 2 : 0);
    });
    if (fit.count == 0) return;
    auto m = receiver->con->Createpacket_fit(0, fit.bytes);
    m->wbyte(83);
    m->wbyte(static_cast<uint8_t>(fit.count));
    for (int k = 0; k < fit.count; ++k) {
        PhysicsPlatform& p = *rows[static_cast<size_t>(k)].platform;
        const PlatformChange& c = rows[static_cast<size_t>(k)].change;
        int flags = 0;
        if (c.position) {
            const bool block = new_block(p, c);
            // Flag 1 means block and pixel, flag 2 the pixel alone; they exclude each other, and
            // the pixel is written for both.
            flags = block ? 1 : 2;
            p.send_net_posblock = block ? 1 : 0;
            p.send_net_pospixel = block ? 0 : 1;
        }
        if (c.rotation) {
            flags += 4;
            p.send_net_rot = 1;
        }
        m->wbyte(static_cast<uint8_t>(p.id));
        m->wbyte(static_cast<uint8_t>(flags));
        if (flags & 1) {
            m->wbyte(c.block[0]);
            m->wbyte(c.block[1]);
        }
        if (flags & 3) {
            m->wbyte(c.pixel[0]);
            m->wbyte(c.pixel[1]);
        }
        if (flags & 4) m->wshort(phys_angle(p.body->GetRotation() * kSyncToDegrees));
    }
}

// Reads the bodies again instead of using the values sent, so it has to run before the simulation
// moves them on.
void physics_sync_platforms_reset() {
    for (const auto& p : PhysicsPlatform::list) {
        const Vector2 at = p->body->GetPosition();
        if (p->send_net_posblock) {
            p->send_net_posblock = 0;
            uint8_t bx = 0, by = 0, px = 0, py = 0;
            phys_block_pixel_clamped(at.X, bx, px);
            phys_block_pixel_clamped(at.Y, by, py);
            p->net_posblockx = bx;
            p->net_posblocky = by;
            p->net_posx = at.X;
            p->net_posy = at.Y;
        }
        // The block was not sent because it had not changed, so the last-sent block needs no
        // update.
        if (p->send_net_pospixel) {
            p->send_net_pospixel = 0;
            p->net_posx = at.X;
            p->net_posy = at.Y;
        }
        if (p->send_net_rot) {
            p->send_net_rot = 0;
            p->net_rot = p->body->GetRotation();
        }
    }
}

void physics_sync_objects(Tpl* receiver) {
    if (!receiver || !receiver->con) return;
    struct Row {
        PhysicsObject* object;
        ObjectChange change;
    };
    std::vector<Row> rows;
    for (const auto& o : PhysicsObject::List) {
        const ObjectChange c = object_change(*o);
        if (c.flags() != 0 && o->id <= 0xFF) rows.push_back({o.get(), c});
    }
    const Fit fit = fitting(rows.size(), 2, kMaxEntries, [&](size_t i) {
        const ObjectChange& c = rows[i].change;
        // An object with all three changes takes 2 + 4 + 2 + 1 = 9 bytes; the order here is the
        // order of writing below.
        return 2 + (c.position ? 4 : 0) + (c.rotation ? 2 : 0) + (c.tire ? 1 : 0);
    });
    if (fit.count == 0) return;
    auto m = receiver->con->Createpacket_fit(0, fit.bytes);
    m->wbyte(87);
    m->wbyte(static_cast<uint8_t>(fit.count));
    for (int k = 0; k < fit.count; ++k) {
        PhysicsObject& o = *rows[static_cast<size_t>(k)].object;
        const ObjectChange& c = rows[static_cast<size_t>(k)].change;
        m->wbyte(static_cast<uint8_t>(o.id));
        m->wbyte(static_cast<uint8_t>(c.flags()));
        if (c.position) {
            o.send_net_pos = 1;
            // Raw coordinates carry no offset, so a negative one is held at 0.
            m->wshort(phys_raw_clamped(o.body->GetPosition().X));
            m->wshort(phys_raw_clamped(o.body->GetPosition().Y));
        }
        if (c.rotation) {
            o.send_net_rot = 1;
            m->wshort(phys_angle(o.rotation * kSyncToDegrees));
        }
        if (c.tire) {
            o.send_net_offsetrot = 1;
            m->wbyte(phys_tire_clamped(o.tire_rotation_offset));
        }
    }
}

// Each part is taken over only if it was sent; a part below its threshold keeps its old value and
// goes on adding up.
void physics_sync_objects_reset() {
    for (const auto& o : PhysicsObject::List) {
        if (o->send_net_pos) {
            o->send_net_pos = 0;
            o->net_posx = o->body->GetPosition().X;
            o->net_posy = o->body->GetPosition().Y;
        }
        if (o->send_net_rot) {
            o->send_net_rot = 0;
            o->net_rot = o->rotation;
        }
        if (o->send_net_offsetrot) {
            o->send_net_offsetrot = 0;
            o->net_offsetrot = o->tire_rotation_offset;
        }
    }
}

}  // namespace zk
