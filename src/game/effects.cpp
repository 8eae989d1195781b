// Effects at a place in the world. Everything they show belongs to the
// clients; the server's part is the message that makes every client show
// the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/random.h"
#include "core/state.h"
#include "game/maplook.h"
#include "game/send.h"
#include "objects/above.h"
#include "objects/wire.h"
#include "world/particles.h"

namespace zk {

namespace {

// The particle counts a type may ask for; other types pass p4 unchanged.
int clamp_count(int type, int count) {
    switch (type) {
        case 6: case 7: case 100: case 101: return std::clamp(count, 0, 100);
        case 8: return std::clamp(count, 0, 35);
        case 102: return std::clamp(count, 0, 50);
        default: return count;
    }
}

void write_fx(Tudp_p& m, int type, int x, int y, int p4, int p5, int r, int g, int b, const String& text) {
    m.wbyte(48);
    m.wbyte(static_cast<uint8_t>(type));
    wcoord(m, static_cast<float>(x));
    wcoord(m, static_cast<float>(y));
    m.wshort(static_cast<uint16_t>(p4));
    m.wshort(static_cast<uint16_t>(p5));
    if (type >= 100) {
        m.wbyte(static_cast<uint8_t>(r));
        m.wbyte(static_cast<uint8_t>(g));
        m.wbyte(static_cast<uint8_t>(b));
    }
    if (type >= 200) m.wsstr(text);
}

// A flash effect blinds the local player by a strength in hundredths, up to
// 1.3: beyond the full flash of a thrown flashbang (1.0), so that a script's
// or an operator's strong flash lasts longer.
void fx_flash_gain(int strength, float share) {
    e_flash = std::min(e_flash + static_cast<float>(strength) / 100.0f * share, 1.3f);
}

// A flashbang at (x, y) blinds the local living player who sees it: fully
// near it, by less than a third farther off.
void fx_flashbang(int x, int y, int strength) {
    const auto& me = e_player;
    if (!me || me->health <= 0 || me->team < 1) return;
    const float dx = std::fabs(me->x - static_cast<float>(x)), dy = std::fabs(me->y - static_cast<float>(y));
    if (dx >= 640 || dy >= 480) return;
    if (game_freeline(0, me->x, me->y, static_cast<float>(x), static_cast<float>(y), 2) != 1) return;
    fx_flash_gain(strength, dx < 325 && dy < 245 ? 1.0f : 0.3f);
}

// Smoke (fire particles) or dust (smoke puffs) at random points within the
// radius, grey or in the colour given.
void fx_cloud(int kind, int count, float x, float y, int radius, bool coloured, int r, int g, int b, bool grey) {
    for (int i = 0; i < count; ++i) {
        const double a = Rnd(0, 360) * std::numbers::pi / 180.0, d = Rnd(0, radius);
        TpRef p = Tp::Create(kind, x + static_cast<float>(std::sin(a) * d), y - static_cast<float>(std::cos(a) * d),
                             -1);
        if (grey) p->set_grey(static_cast<float>(Rand(30, 120)));
        if (coloured) p->set_col(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
}

}  // namespace

void game_fx(int type, int x, int y, int p4, int p5, int r, int g, int b, const String& text) {
    type &= 0xFF;
    p4 = clamp_count(type, p4);
    // A client's effect is made on the server too: the message is all that
    // players get from it, but its particles draw from the shared generator
    // and move the particle counters just as on a client, so the server's
    // random sequence follows the effects it shows.
    const float fxx = static_cast<float>(x), fxy = static_cast<float>(y);
    if (type == 1) Tp::explosion(fxx, fxy, p4, 5.0f);
    if (type == 6 || type == 100) fx_cloud(14, p4, fxx, fxy, p5, type == 100, r, g, b, false);
    if (type == 7 || type == 101) fx_cloud(3, p4, fxx, fxy, p5, type == 101, r, g, b, type == 7);
    if (type == 8) blood_sprays(fxx, fxy, static_cast<float>(p5), p4, -1, 0, 0);
    if (type == 2 && e_player && e_player->id == p4) {
        // A quake is raised, never shortened; strength 0 ends it.
        if (p5 == 0) e_quake = 0;
        else e_quake = std::max(e_quake, static_cast<float>(std::min(p5, 1000)));
    }
    if (type == 4) fx_flashbang(x, y, p4);
    if (type == 5 && e_player && (x == 0 || x == e_player->id)) fx_flash_gain(p4, 1.0f);
    if (e_server != 1) return;
    auto write = [&](Tudp_p& m) { write_fx(m, type, x, y, p4, p5, r, g, b, text); };
    if (type == 2) send_to(p4, write, 0, 0);
    else send_joined(write);
}

}  // namespace zk
