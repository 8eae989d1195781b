// The position and view messages and the per-frame synchronisation: the
// server forwards each player's changes to the other joined players (near
// ones every frame, far ones every third), a client reports its own at the
// rate of its connection setting.
#include <cmath>
#include <vector>

#include "console/settings.h"
#include "core/media.h"
#include "core/state.h"
#include "game/move.h"
#include "game/player.h"
#include "game/round.h"
#include "game/send.h"
#include "net/udp/udp.h"
#include "objects/wire.h"

namespace zk {

uint16_t move_wire_pos(float v) { return std::isfinite(v) && v > 0 ? wire_raw(v) : 0; }

uint8_t move_wire_mdist(float mdist) {
    // Times 256 first: a distance read from a byte travels back as that byte.
    const float b = mdist * 256.0f / 500.0f;
    if (!(b > 0)) return 0;
    return b >= 255 ? 255 : static_cast<uint8_t>(b);
}

namespace {

void head(Tudp_p& m, int msg, int id) {
    m.wbyte(static_cast<uint8_t>(msg));
    if (id != 0) m.wbyte(static_cast<uint8_t>(id));
}

void pos(Tudp_p& m, float x, float y) {
    m.wshort(move_wire_pos(x));
    m.wshort(move_wire_pos(y));
}

}  // namespace

void write_pos(Tudp_p& m, int msg, int id, float x, float y) {
    head(m, msg, id);
    pos(m, x, y);
}

void write_rot(Tudp_p& m, int msg, int id, float rot) {
    head(m, msg, id);
    wangle(m, rot);
}

void write_posrot(Tudp_p& m, int msg, int id, float x, float y, float rot) {
    write_pos(m, msg, id, x, y);
    wangle(m, rot);
}

void write_rot_aim(Tudp_p& m, int msg, int id, float rot, float mdist) {
    write_rot(m, msg, id, rot);
    m.wbyte(move_wire_mdist(mdist));
}

void write_posrot_aim(Tudp_p& m, int msg, int id, float x, float y, float rot, float mdist) {
    write_posrot(m, msg, id, x, y, rot);
    m.wbyte(move_wire_mdist(mdist));
}

void write_specpos(Tudp_p& m, float camera_x, float camera_y) {
    m.wbyte(32);
    wcoord(m, camera_x + 425.0f);
    wcoord(m, camera_y + 240.0f);
}

namespace {

// Whether q watches p through the spectator mouse: the setting is on, q
// follows p (who lives) and p is a human.
bool watches(const Tpl& q, const Tpl& p) {
    if (set_sv_spectatemouse == 0 || p.bot != 0 || q.specpl != p.id) return false;
    auto followed = Tpl::get(q.specpl);
    return followed && followed->health > 0;
}

void forward(Tpl& p, Tpl& q) {
    const bool running = p.net_moved == 1;
    const int id = p.id;
    send_to(
        q,
        [&](Tudp_p& m) {
            if (p.net_moved > 0 && p.net_rotated == 0) {
                write_pos(m, running ? 10 : 11, id, p.x, p.y);
            } else if (p.net_moved > 0) {
                if (watches(q, p)) write_posrot_aim(m, running ? 71 : 72, id, p.x, p.y, p.rot, p.mdist);
                else write_posrot(m, running ? 13 : 14, id, p.x, p.y, p.rot);
            } else if (watches(q, p) && q.health <= 0) {
                write_rot_aim(m, 70, id, p.rot, p.mdist);
            } else {
                write_rot(m, 12, id, p.rot);
            }
        },
        0, 0);
}

}  // namespace

void game_player_sync_server() {
    // The joined players, in list order, found once a frame: only they
    // receive, and without any the step just clears the change flags.
    // Writing messages frees no record, so the pointers hold for the step.
    static std::vector<Tpl*> receivers;
    receivers.clear();
    for (const auto& q : Tpl::list)
        if (joined(*q)) receivers.push_back(q.get());
    for (const auto& p : Tpl::list) {
        if (p->net_moved <= 0 && p->net_rotated <= 0) continue;
        if (++p->net_fwd >= 3) p->net_fwd = 0;
        const bool everyone = p->net_fwd == 0;
        for (Tpl* q : receivers) {
            if (q == p.get()) continue;
            if (!everyone && !(std::abs(q->x - p->x) < 525 && std::abs(q->y - p->y) < 340)) continue;
            forward(*p, *q);
        }
        p->net_moved = 0;
        p->net_rotated = 0;
    }
}

void game_player_sync_client() {
    auto p = e_player;
    if (!p) return;
    if (p->health > 0 && p->team > 0) {
        if (p->net_moved <= 0 && p->net_rotated <= 0) return;
        ++p->net_fw;
        const bool due = set_connection == 2 || (set_connection == 1 && p->net_fw > 1) || (set_connection == 0 && p->net_fw > 2);
        if (!due) return;
        p->net_fw = 0;
        const bool running = p->net_moved == 1;
        send_server(
            [&](Tudp_p& m) {
                if (p->net_moved > 0 && p->net_rotated > 0)
                    write_posrot_aim(m, running ? 71 : 72, 0, p->x, p->y, p->rot, p->mdist);
                else if (p->net_moved > 0) write_pos(m, running ? 10 : 11, 0, p->x, p->y);
                else if (p->net_rotated == 1) write_rot_aim(m, 70, 0, p->rot, p->mdist);
            },
            0);
        p->net_moved = 0;
        p->net_rotated = 0;
        return;
    }
    if (sec_over) send_server([](Tudp_p& m) { write_specpos(m, static_cast<float>(map_x), static_cast<float>(map_y)); }, 0);
}

void game_player_sync() {
    if (e_server == 1) game_player_sync_server();
    else game_player_sync_client();
}

}  // namespace zk
