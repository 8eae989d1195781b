// The movement, aim and spectator-camera messages: 10 to 15, 32, 44 to 47
// and 70 to 72. On the server every reported position passes the movement
// checks before it changes anything (the view of a rejected report neither);
// a client moves the named player where its server says.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/helpers.h"
#include "core/state.h"
#include "game/move.h"
#include "game/player.h"
#include "net/handler_checks.h"
#include "net/handlers.h"

namespace zk {

namespace {

// What a position report carries after its position.
struct Report {
    int running;     // 1 with footsteps
    bool rot;        // a view direction follows
    bool aim;        // and a mouse distance
    bool relative;   // the position is a byte offset from the player (dx, dy)
    bool direction;  // relative with a raw direction in degrees
};

constexpr float kMdistUnit = 500.0f / 256.0f;

void set_aim(Tpl& p, int distance_byte) {
    p.mdist = static_cast<float>(distance_byte) * kMdistUnit;
    p.net_mdist = static_cast<int>(p.mdist);
    p.net_mspec = 360;
    const float a = (p.rot - 90.0f) * 3.14159265358979f / 180.0f;
    p.mx = std::clamp(static_cast<int>(425.0f + p.mdist * std::cos(a)), 0, 850);
    p.my = std::clamp(static_cast<int>(240.0f + p.mdist * std::sin(a)), 0, 480);
}

float raw_direction(uint16_t v) { return static_cast<float>((static_cast<int16_t>(v) + 32768) % 65536); }

int body_size(const Report& r) {
    if (r.relative) return r.direction ? 4 : 2;
    return 4 + (r.rot ? 2 : 0) + (r.aim ? 1 : 0);
}

struct Fields {
    int x = 0, y = 0;  // absolute or the raw offsets
    uint16_t angle = 0;
    int distance = 0;
};

Fields read_fields(const Report& r) {
    Fields f;
    if (r.relative) {
        f.x = udp_p->rbyte();
        f.y = udp_p->rbyte();
        if (r.direction) f.angle = udp_p->rshort();
        return f;
    }
    f.x = udp_p->rshort();
    f.y = udp_p->rshort();
    if (r.rot) f.angle = udp_p->rshort();
    if (r.aim) f.distance = udp_p->rbyte();
    return f;
}

void apply_view(Tpl& p, const Report& r, const Fields& f) {
    if (r.direction) p.rot = raw_direction(f.angle);
    else if (r.rot) p.rot = RotationFromShortToFloat(f.angle);
    else return;
    if (r.aim) set_aim(p, f.distance);
}

int position_report(const Report& r) {
    if (e_server == 1) {
        int result;
        const int pid = server_sender(body_size(r), result);
        if (!pid) return result;
        const Fields f = read_fields(r);
        auto p = Tpl::get(pid);
        if (!p) return kNetOk;
        int x = f.x, y = f.y;
        if (r.relative) {
            x = static_cast<int>(p->x + static_cast<float>(f.x - 128));
            y = static_cast<int>(p->y + static_cast<float>(f.y - 128));
        }
        if (game_svchk_playermovement(pid, x, y) != 1) return kNetOk;
        // The check may have walked him over tiles whose rules removed him.
        if (Tpl::get(pid) != p) return kNetOk;
        apply_view(*p, r, f);
        if (r.rot || r.direction) p->net_rotated = 1;
        p->net_idletimer = 0;
        game_svchk_moveplayer(pid, static_cast<float>(x), static_cast<float>(y), r.running);
        return kNetOk;
    }
    if (int c = client_check(body_size(r) + 1); c != kNetOk) return c;
    const int id = udp_p->rbyte();
    const Fields f = read_fields(r);
    auto p = Tpl::get(id);
    if (!p) return kNetOk;
    if (r.relative) {
        if (r.direction) p->rot = raw_direction(f.angle);
        p->move(p->x + static_cast<float>(f.x - 128), p->y + static_cast<float>(f.y - 128), r.running, 1);
        return kNetOk;
    }
    p->move(static_cast<float>(f.x), static_cast<float>(f.y), r.running, 0);
    if (Tpl::get(id) == p) apply_view(*p, r, f);
    return kNetOk;
}

// A view report (12, 70): only a living player in a team turns.
int view_report(bool aim) {
    if (e_server == 1) {
        int result;
        const int pid = server_sender(aim ? 3 : 2, result);
        if (!pid) return result;
        const uint16_t angle = udp_p->rshort();
        const int distance = aim ? udp_p->rbyte() : 0;
        auto p = Tpl::get(pid);
        if (!p || p->team < 1 || p->health < 1) return kNetOk;
        p->rot = RotationFromShortToFloat(angle);
        p->net_rotated = 1;
        p->net_idletimer = 0;
        if (aim) set_aim(*p, distance);
        return kNetOk;
    }
    if (int c = client_check(aim ? 4 : 3); c != kNetOk) return c;
    const int id = udp_p->rbyte();
    const uint16_t angle = udp_p->rshort();
    const int distance = aim ? udp_p->rbyte() : 0;
    if (auto p = Tpl::get(id)) {
        p->rot = RotationFromShortToFloat(angle);
        if (aim) set_aim(*p, distance);
    }
    return kNetOk;
}

}  // namespace

int n010_pos() { return position_report({1, false, false, false, false}); }
int n011_pos() { return position_report({0, false, false, false, false}); }
int n013_posrot() { return position_report({1, true, false, false, false}); }
int n014_posrot() { return position_report({0, true, false, false, false}); }
int n71_posrot() { return position_report({1, true, true, false, false}); }
int n72_posrot() { return position_report({0, true, true, false, false}); }
int n044_move_r() { return position_report({1, false, false, true, false}); }
int n045_move_w() { return position_report({0, false, false, true, false}); }
int n046_move_r_d() { return position_report({1, false, false, true, true}); }
int n047_move_w_d() { return position_report({0, false, false, true, true}); }
int n012_rot() { return view_report(false); }
int n70_rot() { return view_report(true); }

int n015_setpos() {
    if (e_server == 1) return kNetWrongSide;
    if (int c = client_check(5); c != kNetOk) return c;
    const int id = udp_p->rbyte();
    const int x = udp_p->rshort();
    const int y = udp_p->rshort();
    game_setpos(id, x, y, 1);
    return kNetOk;
}

int n032_specpos() {
    if (e_server != 1) return kNetWrongSide;
    // A camera from no player or with a short body is ignored with result 0,
    // unlike the other movement reports: the camera is sent unreliably beside
    // the client's other messages, and ending the datagram here would drop
    // those that follow it.
    const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
    if (pid < 1 || udp_p->avail() < 4) return kNetOk;
    const int x = udp_p->rshort() - 32768;
    const int y = udp_p->rshort() - 32768;
    auto p = Tpl::get(pid);
    if (!p || (p->health > 0 && p->team != 0)) return kNetOk;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->tilex = p->tiley = -1000;
    return kNetOk;
}

}  // namespace zk
