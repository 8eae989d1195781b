// The per-frame life of the particles in their layers: each type moves, fades
// and ends by its own rule. Only a client runs it; the server keeps nothing
// in the layers worth updating.
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/random.h"
#include "core/state.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/fow.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"

namespace zk {

namespace {

float draw_rnd(double a, double b) { return static_cast<float>(Rnd(a, b)); }

// Returns 0 off the map, but a real tile may also have mode 0, so callers need on_map to tell them
// apart. The sign is tested on the float because truncation would turn x = -10 into column 0.
int tile_mode_at(float x, float y, bool* on_map) {
    const int tx = static_cast<int>(x / 32.0f), ty = static_cast<int>(y / 32.0f);
    *on_map = x >= 0 && y >= 0 && map_in_bounds(tx, ty) == 1 && map_mode.valid(tx, ty);
    return *on_map ? map_mode(tx, ty) : 0;
}

// A mode outside the table counts as 1, so it neither stops nor dims a particle in the rules that
// test for 0 and -1.
int walkability(int mode) { return map_tls_wlkbl.valid(mode) ? map_tls_wlkbl[mode] : 1; }

// Tests against the 850 by 480 view with a margin: 100 units by default, 200 for types 27, 29 and
// 30, and 1 for type 7. Failing it does not by itself stop the update; step uses the result for
// types 2 and 15.
bool on_screen(const Tp& p) {
    float x0 = -100, x1 = 950, y0 = -100, y1 = 580;
    if (p.typ == 27 || p.typ == 29 || p.typ == 30) {
        x0 = -200;
        x1 = 1050;
        y0 = -200;
        y1 = 680;
    } else if (p.typ == 7) {
        x0 = -1;
        x1 = 851;
        y0 = -1;
        y1 = 481;
    }
    const float sx = p.x - static_cast<float>(map_x), sy = p.y - static_cast<float>(map_y);
    return sx > x0 && sx < x1 && sy > y0 && sy < y1;
}

// Fog hides particles from setting 2 upwards, and type 28 from setting 3. Types 19 and 20 are
// exempt; their x and y are offsets from the view centre, not map positions.
bool hidden_by_fog(const Tp& p) {
    if (fow_render != 1 || set_sv_fow[1] <= 1) return false;
    if (p.typ == 19 || p.typ == 20 || p.typ == 27 || p.typ == 32 || (p.typ == 10 && p.age == 1)) return false;
    float x = p.x, y = p.y;
    if (p.typ == 4) {
        // Type 4 keeps a second map point in fx and fy, and the middle between the two decides.
        x = (p.x + p.fx) / 2;
        y = (p.y + p.fy) / 2;
    } else if (p.typ == 28) {
        if (set_sv_fow[1] < 3) return false;
        // Type 28 stores tile indexes, so they become the tile's centre: column 2 gives 80.
        x = p.x * 32 + 16;
        y = p.y * 32 + 16;
    }
    return fow_in(static_cast<int>(x), static_cast<int>(y)) == 1;
}

// Applies one frame of the particle's rule; true when it is to be removed
// from its layer.
bool step(Tp& p, int level, bool visible, bool& moved) {
    // Rates are per frame at factor 1, and f stretches them to the real frame time. Steps written
    // without f advance by a fixed amount per call. The usual end test is a < 0, so a particle at
    // exactly 0 stays for another update.
    const float f = fpsfac;
    const float wx = map_storm_x, wy = map_storm_y;
    switch (p.typ) {
        case 1:
            p.sx += 0.01f * f;
            p.a -= 0.01f * f;
            return p.a < 0;
        case 2:
            // Type 2 does not outlast a frame in which it is off screen or in fog.
            if (!visible) return true;
            if (set_light != 0) return true;
            p.a -= p.fx * f;
            return p.a < 0;
        case 3:
        case 32:
            p.x += (p.fx + wx) * f;
            p.y += (p.fy + wy) * f;
            p.sx += 0.001f * f;
            p.a -= p.sy * f;
            p.rot += p.rots * f;
            return p.a < 0;
        case 4:
            p.a -= p.rots * f;
            return p.a < 0;
        case 5:
            p.a -= 0.0005f * f;
            return p.a < 0;
        case 6:
            // Counts calls, not time: the picture advances on every second update, so from frame 0
            // the particle ends on the twentieth.
            p.age += 1;
            if (p.age > 1) {
                p.age = 0;
                p.frame += 1;
            }
            return p.frame > 9;
        case 7:
            p.a -= p.sx * f;
            p.x += p.fx * f;
            p.y += p.fy * f;
            return p.a < 0;
        case 8:
            if (p.age > 0) {
                // The landing code below runs once, on the update that takes age to 0 or less;
                // later updates skip this branch and fade. An age of 3 lands on the third update
                // at factor 1.
                p.age -= f;
                p.rot += p.sx * f;
                p.x += p.fx * f;
                p.y += p.fy * f;
                if (p.age <= 0) {
                    bool on_map = false;
                    const int mode = tile_mode_at(p.x + 1, p.y + 1, &on_map);
                    if (on_map && mode == 14) {
                        // A lower opacity shortens the rest of its life: 0.4 lasts about 80 frames
                        // at factor 1, against 200 from 1.
                        p.a = 0.4f;
                        const float px = p.x + 1, py = p.y + 1;
                        TpRef ring = Tp::Create(1, px, py, -1);
                        ring->a = draw_rnd(0.2, 0.4);
                        ring->sx = draw_rnd(0.1, 0.2);
                    } else if (on_map && mode >= 50 && mode <= 53) {
                        // The negative opacity removes the particle on its next update, as the
                        // landing update itself still returns false.
                        p.a = -f;
                    } else if (Rand(3, 1) == 1) {
                        sfx(sfx_w_shell, 0, p.x + 1, p.y + 1, draw_rnd(0.5, 0.6));
                    }
                }
                return false;
            }
            p.a -= 0.005f * f;
            return p.a < 0;
        case 9:
            p.rot += p.rots * f;
            p.frame += f;
            return p.frame > 24;
        case 10:
            // A non-zero age keeps the decal from fading, so it stays until something takes it out
            // of the layer.
            if (p.age != 0) return false;
            p.a -= 0.001f * f;
            return p.a < 0;
        case 11:
            // Living puffs count on every update as well as at creation, which is what pushes the
            // counter over the limits that make new puffs fade faster.
            ++Tp::gsnow_count;
            p.x += p.fx;
            p.y += p.fy;
            // Damping bounds the drift: a start speed of 2 carries the puff about 10 units in
            // total.
            p.fx *= 0.8f;
            p.fy *= 0.8f;
            p.rot += p.rots;
            p.a -= p.sy * f;
            return p.a < 0;
        case 12: {
            if (p.fx != 0 && p.fy != 0) {
                p.x += p.fx * f;
                p.y += p.fy * f;
                bool on_map = false;
                const int w = walkability(tile_mode_at(p.x, p.y, &on_map));
                // Tiles of walkability 0 stop the piece for good, since the zero speed also skips
                // this block from then on. Tiles of -1 halve its opacity on each update spent
                // moving over them.
                if (on_map && w == 0) p.fx = p.fy = 0;
                else if (on_map && w == -1) p.a /= 2;
            }
            p.fx -= p.fx / 15 * f;
            p.fy -= p.fy / 15 * f;
            p.a -= p.rots * f;
            // In layer 5 the piece does not end by opacity; it waits until both speeds are under
            // 0.3 and asks to be moved. From speed 2 that takes 28 updates at factor 1. In its new
            // layer the same rule applies, but with the normal end test.
            if (level == 5) {
                if (std::fabs(p.fx) < 0.3f && std::fabs(p.fy) < 0.3f) moved = true;
                return false;
            }
            return p.a < 0;
        }
        case 13:
            p.a -= p.rots * f;
            return p.a < 0;
        case 14:
            p.a -= 0.02f * f;
            p.rot -= 5 * f;
            p.x += (p.fx + wx) * f;
            p.y += (p.fy + wy) * f;
            p.sx += 0.001f * f;
            return p.a < 0;
        case 15: {
            if (!p.img) return true;
            // While sy grows to 32 the particle does not fade. Afterwards the fade is very slow:
            // opacity 1 lasts about 10000 frames.
            if (p.sy < 32) {
                p.sy += 0.5f * f;
                // Age holds back the next puff of smoke. From age 0 one comes when sy reaches 2
                // and sets age to 3, so the next comes at 5 and then at 8.
                if (visible && static_cast<int>(p.sy) > p.age + 1) {
                    p.age = static_cast<float>(static_cast<int>(p.sy) + 1);
                    const auto colour = p.col;
                    const float px = p.x + static_cast<float>(Rand(0, 32)), py = p.y + p.sy;
                    TpRef s = Tp::Create(3, px, py, -1);
                    s->a = draw_rnd(0.5, 0.8);
                    s->sx = draw_rnd(0.5, 0.9);
                    s->fx = draw_rnd(-0.2, 0.2);
                    s->fy = draw_rnd(-0.2, 0.2);
                    s->rots = draw_rnd(-0.5, 0.5);
                    s->col = colour;
                }
                return false;
            }
            p.a -= 0.0001f * f;
            return p.a < 0;
        }
        case 16:
        case 18:
            // Neither type has an end of its own; they stay until removed from outside.
            return false;
        case 17:
            p.x += p.fx;
            p.y += p.fy;
            p.a -= 0.01f;
            return p.a < 0;
        case 19: {
            // Loses 1 percent per frame, so a start of 100 to 150 takes roughly 230 to 270 frames
            // to fall below 10, where the fade begins.
            p.sy -= p.sy / 100 * f;
            // Here fx is a heading in degrees, 0 for up and 90 for right, and fy is the turn per
            // frame.
            const double d = p.fx * M_PI / 180.0;
            p.x += static_cast<float>(std::sin(d)) * f;
            p.y -= static_cast<float>(std::cos(d)) * f;
            p.fx = std::fmod(p.fx + p.fy * f, 360.0f);
            if (p.sy < 10) p.a -= 0.2f * f;
            return p.a < 0 || p.sy < 0;
        }
        case 20: {
            p.sy -= p.sy / 20 * f;
            if (p.sy < 30) p.a -= 0.1f * f;
            if (!(p.a < 0 || p.sy < 0)) return false;
            if (set_particles > 3 && Rand(3, 1) == 1) {
                // Turns the offset from the view centre into a map position. With x = 100 and sy =
                // 18 the offset is 60, so the result is 485 plus map_x.
                const float wxp = p.x * p.sy / 30 + 425 + static_cast<float>(map_x);
                const float wyp = p.y * p.sy / 30 + 240 + static_cast<float>(map_y);
                bool on_map = false;
                // The call must stay on the left, because it sets on_map before the right side
                // reads it.
                if (tile_mode_at(wxp, wyp, &on_map) == 14 && on_map) {
                    TpRef ring = Tp::Create(1, wxp, wyp, -1);
                    ring->a = draw_rnd(0.3, 0.4);
                    ring->sx = draw_rnd(0.1, 0.3);
                }
            }
            return true;
        }
        case 21:
            p.x += p.fx * f;
            p.y += p.fy * f;
            p.sx += 0.001f * f;
            p.rot += p.rots * f;
            // Age is the phase: 0 fades in until opacity passes 0.7, then 1 fades out at a fifth
            // of that speed.
            if (p.age == 0) {
                p.a += 0.01f * f;
                if (p.a > 0.7f) p.age = 1;
                return false;
            }
            p.a -= 0.002f * f;
            return p.a < 0;
        case 22: {
            p.a -= 0.02f * f;
            p.rot -= 5;
            p.x += p.fx + wx;
            p.y += p.fy + wy;
            p.sx += 0.001f;
            const std::array<float, 3> colour{p.col[0] + 30, p.col[1] + 30, p.col[2] + 30};
            // The position is drawn before Create, which draws type 3's own random values; the
            // fields below then replace some of those.
            const float px = p.x + draw_rnd(-3, 3), py = p.y + draw_rnd(-3, 3);
            TpRef s = Tp::Create(3, px, py, -1);
            s->a = draw_rnd(0.3, 0.5);
            s->sy = draw_rnd(0.0005, 0.001);
            s->sx = draw_rnd(0.4, 0.9);
            s->fx = draw_rnd(-0.1, 0.1);
            s->fy = draw_rnd(-0.1, 0.1);
            s->rots = draw_rnd(-0.5, 0.5);
            s->col = colour;
            return p.a < 0;
        }
        case 23: {
            bool on_map = false;
            // Opacity 0 drops below 0 on the next line, so a particle on a tile of walkability 0
            // ends in this same update. The look-up comes first because it fills on_map.
            if (walkability(tile_mode_at(p.x, p.y, &on_map)) == 0 && on_map) p.a = 0;
            p.a -= 0.02f * f;
            p.rot += p.rots * f;
            p.x += p.fx * f;
            p.y += p.fy * f;
            p.sx += 0.002f * f;
            return p.a < 0;
        }
        case 24:
            p.sx += 0.0001f * f;
            p.a -= p.sy * f;
            return p.a < 0;
        case 25:
            p.x += p.fx * f;
            p.y += p.fy * f;
            p.a -= 0.15f * f;
            return p.a < 0;
        case 26:
            p.a -= 0.01f * f;
            return p.a < 0;
        case 27:
            p.rot += p.rots * f;
            // Frame and age identify a ground projectile here. With the particle setting below 3
            // the fade waits until that projectile is gone.
            if (set_particles < 3)
                if (ground_projectile_exists(static_cast<int>(p.frame), static_cast<int>(p.age))) return false;
            p.a -= 0.01f * f;
            return p.a < 0;
        case 28:
            // When e_server is 1, the first update only marks the particle, so it is kept at full
            // opacity for one more frame.
            if (e_server == 1 && p.age == 0) {
                p.age = 1;
                return false;
            }
            p.a -= 0.015f * f;
            return p.a < 0;
        case 29:
            p.a -= p.sy * f;
            p.rot -= p.rots;
            p.x += p.fx * f;
            p.y += p.fy * f;
            return p.a < 0;
        case 30:
            p.a -= p.rots * f;
            p.x += p.fx * f;
            p.y += p.fy * f;
            return p.a < 0;
        case 31:
            p.fx -= p.fy * f;
            // At factor 1 the radius goes 100, 75, 50, 25 and then 0, which ends the effect. The
            // test comes before the radius change, so the light is not set to 16 or less, and it
            // is returned before the particle goes.
            if (p.fx <= 16) {
                light_return(p.light);
                p.light = nullptr;
                return true;
            }
            if (p.light) light_change_radius(p.light, p.fx);
            return false;
        case 100: {
            // Age names the owner: a positive value is a player, anything else a negated hostage
            // number, so -3 means hostage 3. Once the owner is gone, the zero opacity ends the
            // particle in this update.
            const int who = static_cast<int>(p.age);
            const bool exists = who > 0 ? Tpl::get(who) != nullptr : hostage_exists(-who);
            if (!exists) p.a = 0;
            p.y -= 0.2f * f;
            p.a -= 0.01f * f;
            return p.a < 0;
        }
        case 101:
            p.a -= p.sy * f;
            p.x += p.fx * f;
            p.y += p.fy * f;
            return p.a < 0;
        default:
            return true;  // an unknown type ("Invalid Particle Type", diagnostic channel only)
    }
}

}  // namespace

// Updates the particles of one layer that match typ; the others do not age in this call.
// Explosion_count drops by one per call, so drawing several layers in a frame lowers it several
// times.
void Tp::draw(int level, int typ) {
    if (level < 0 || level >= kParticleLayers) return;
    if (explosion_count > 0) --explosion_count;
    auto& layer = l[static_cast<size_t>(level)];
    for (auto it = layer.begin(); it != layer.end(); ++it) {
        // A copy of the reference, not an alias into the list: it keeps the particle alive after
        // its link is removed, so it can still be added to layer 2.
        const TpRef p = *it;
        if (typ != 0 && p->typ != typ) continue;
        const bool on = on_screen(*p);
        const bool hidden = hidden_by_fog(*p);
        if (hidden && p->typ == 2) {
            layer.remove(it.link());
            continue;
        }
        // Drawing itself is the media layer's (image, frame, colour, blending).
        bool moved = false;
        if (step(*p, level, on && !hidden, moved)) {
            layer.remove(it.link());
        } else if (moved) {
            // Only type 12 in layer 5 asks for this, so the list being walked is not the one that
            // grows. If layer 2 is drawn later in the same frame, the particle is updated again
            // there.
            layer.remove(it.link());
            l[2].add(p);
        }
    }
}

}  // namespace zk
