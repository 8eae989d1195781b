// The messages that keep the clients' objects in step: 49 spawned, 35
// removed, 36 mode changes, 37 state. One writer per message body.
#include <cmath>

#include "core/helpers.h"
#include "objects/dynobject.h"
#include "world/send.h"

namespace zk {

namespace {

// Positions travel as whole numbers in 16 bits.
uint16_t short_of(float v) {
    // Converting NaN or infinity to an integer is undefined, so these, like values beyond 2e9,
    // travel as 0.
    if (!std::isfinite(v) || std::fabs(v) > 2e9f) return 0;
    // The detour through 64 bits gives negative values a defined wrap: -1.5 is cut to -1 and
    // travels as 65535.
    return static_cast<uint16_t>(static_cast<int64_t>(v));
}

// Whatever follows this head must match, in order and width, what Tdo::getdata reads for the
// subtype.
void write_mode_head(Tudp_p& p, int id, int subtype) {
    p.wbyte(36);
    p.wshort(static_cast<uint16_t>(id));
    p.wbyte(static_cast<uint8_t>(subtype));
}

}  // namespace

void do_send_spawn(const Tdo& o) {
    auto write = [&](Tudp_p& p) {
        p.wbyte(49);
        p.wshort(static_cast<uint16_t>(o.id));
        p.wbyte(static_cast<uint8_t>(o.typ));
        p.wshort(short_of(o.x));
        p.wshort(short_of(o.y));
        p.wshort(static_cast<uint16_t>(RotationFromFloatToShort(o.rot)));
        p.wbyte(static_cast<uint8_t>(o.mode));
        p.wbyte(static_cast<uint8_t>(o.team));
        p.wbyte(static_cast<uint8_t>(o.player));
    };
    // Many spawns in one frame (a map reset) spread over several packets.
    for (const auto& pl : Tpl::list) {
        if (!joined(*pl)) continue;
        // Decided for each player separately: a size of 800 still gives 0, 801 gives 1.
        const int fresh = pl->con->lp && pl->con->lp->size() > 800 ? 1 : 0;
        send_to(*pl, write, 1, fresh);
    }
}

void do_send_remove(int id) {
    send_joined([&](Tudp_p& p) {
        p.wbyte(35);
        p.wshort(static_cast<uint16_t>(id));
    });
}

void do_send_health(const Tdo& o) {
    // The byte holds a whole state rather than a difference, so a later message makes up for a
    // lost one.
    const int state = o.hpupnetvalue();
    send_joined(
        [&](Tudp_p& p) {
            p.wbyte(37);
            p.wshort(static_cast<uint16_t>(o.id));
            p.wbyte(static_cast<uint8_t>(state));
        },
        0);
}

// For subtypes without a body, such as 5 and 6, where getdata reads nothing after the head.
void do_send_mode(int id, int subtype, int reliable) {
    send_joined([&](Tudp_p& p) { write_mode_head(p, id, subtype); }, reliable);
}

void do_send_mode_byte(int id, int subtype, int value) {
    send_joined([&](Tudp_p& p) {
        write_mode_head(p, id, subtype);
        p.wbyte(static_cast<uint8_t>(value));
    });
}

void do_send_goal(int id, float m_x, float m_y, float m_rot) {
    // Adds one turn, so -90 is sent as 270; this covers angles down to -360.
    if (m_rot < 0) m_rot += 360;
    send_joined([&](Tudp_p& p) {
        write_mode_head(p, id, 7);
        p.wshort(short_of(m_x));
        p.wshort(short_of(m_y));
        p.wshort(short_of(m_rot));
    });
}

void do_send_attack(int id, int target, int kind) {
    send_joined([&](Tudp_p& p) {
        write_mode_head(p, id, 9);
        // Target goes before kind, the order in which getdata reads them.
        p.wbyte(static_cast<uint8_t>(target));
        p.wbyte(static_cast<uint8_t>(kind));
    });
}

}  // namespace zk
