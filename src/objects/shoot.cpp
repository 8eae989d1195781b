// The walk of one hit-scan shot: tiles, breakables and shoot triggers,
// buildings, players at their lag-compensated positions, hostages, collision
// boxes and physics bodies, each hit weakening the rest of the shot.
#include "objects/shoot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "console/settings.h"
#include "core/events.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/match.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

// Resolves one shot at once by walking a straight line in unit steps and testing at each point the
// tile, then players, hostages and collision boxes. Shoot first copies the player list with the
// positions to test, clears the hit marks kept in the targets themselves and shortens the reach to
// a physics body in the way. A Walk record carries the shot through these stages, and its damage
// shrinks on the server as targets are hurt. Since hits can run scripts, the shooter is looked up
// again by id after them, and the walk ends once he is gone. Lightning arcs, the muzzle light and
// the beam follow after the walk.
int shot_weaken(int damage, int weakening) {
    const int64_t w = std::clamp(weakening, 0, 100);
    // Worked in 64 bits so the product cannot overflow. Damage 45 with weakening 25 gives 3375,
    // and (3375 + 99) / 100 is 34 where the exact value is 33.75. Damage 1 stays 1 until the
    // weakening reaches 100.
    const int64_t num = static_cast<int64_t>(damage) * (100 - w);
    // Division truncates toward zero, which rounds a negative quotient up.
    const int64_t q = num >= 0 ? (num + 99) / 100 : num / 100;
    return static_cast<int>(q);
}

namespace {

constexpr double kShootDeg = std::numbers::pi / 180.0;
// How far from the shooter a target counts as on his screen.
constexpr float kScreenX = 457, kScreenY = 272;
// Half the side of the square around a target's centre; a point exactly 12 units off on either
// axis still hits.
constexpr float kHitBox = 12;

int trunc_int(double v) {
    // NaN and infinities become 0 and the rest is clamped before the cast, because converting an
    // out-of-range double to int is undefined.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Tile class: 0 wall, 1 walkable, 2 obstacle, -1 deadly.
int shoot_tile_class(int tx, int ty) {
    // Off the map, and for a mode without a table entry, the tile counts as walkable, so the shot
    // flies on instead of stopping.
    if (!map_mode.valid(tx, ty)) return 1;
    const int mode = map_mode(tx, ty);
    return map_tls_wlkbl.valid(mode) ? map_tls_wlkbl[mode] : 1;
}

bool inside_grid(int tx, int ty) { return tx >= 0 && tx <= map_xsize && ty >= 0 && ty <= map_ysize; }

// Team 1 against team 2 or 3.
bool opposite(int a, int b) { return (a == 1 && b >= 2) || (a >= 2 && b == 1); }
// Teams 2 and 3 form one side and team 1 the other; team 0 is on neither, so it never matches
// here.
bool shoot_same_side(int a, int b) { return (a == 1 && b == 1) || (a >= 2 && a <= 3 && b >= 2 && b <= 3); }

// State of a single shot, passed through all stages of the walk. The shooter is kept as an id, not
// a pointer, so his leaving is noticed by the next lookup.
struct Walk {
    // The shot, as fixed at its start.
    int shooter_id = 0;  // 0 none
    int source_id = 0;   // 0 a player's shot
    bool has_shooter = false;
    float x = 0, y = 0, startx = 0, starty = 0;
    float angle = 0;
    int mode = 0, typ = -1, damage = 0, weakening = 0;
    bool ended = false;  // the shooter left during the shot
    // Steps left in which a wall the shot meets gets a blood mark.
    int blood_trail = 0;

    // False for a turret's shot even when it has an owner: such a shot has a shooter and also a
    // non-zero source id.
    bool player_shot() const { return has_shooter && source_id == 0; }
    bool within_screen(float tx, float ty) const {
        return std::fabs(tx - x) <= kScreenX && std::fabs(ty - y) <= kScreenY;
    }
    // Players and hostages are hit off screen unless the setting is 0;
    // breakables, buildings and boxes only when it is exactly 1.
    bool onscreen(float tx, float ty) const { return set_sv_offscreendamage[1] != 0 || within_screen(tx, ty); }
    // Differs from onscreen for settings other than 0 and 1: with 2, a player off screen can be
    // hit but a building there cannot.
    bool onscreen_thing(float tx, float ty) const {
        return set_sv_offscreendamage[1] == 1 || within_screen(tx, ty);
    }
    // The shooter (or the owner of the firing object) as he is now; a shot
    // whose shooter left ends at the next check.
    std::shared_ptr<Tpl> shooter() {
        // A shot that never had a shooter gets null without being ended. Several callers drop the
        // result and call this only to refresh the ended flag after something that may have
        // removed the shooter.
        if (!has_shooter) return nullptr;
        auto p = Tpl::get(shooter_id);
        if (!p) ended = true;
        return p;
    }
    void weaken() { damage = shot_weaken(damage, weakening); }

    // Blood where the shot strikes flesh; red blood also starts the trail.
    // A client with gore off shows none, and neither does it draw for it.
    void blood(float px, float py, int r, int g, int b, bool trail) {
        if (set_gore == 0) return;
        blood_by_gore(px, py, angle, r, g, b);
        if (trail) blood_trail = Rand(70, 100);
    }

    // The damage rule of a player hit on the walk or by an arc (server).
    void damage_player(int victim, int vteam) {
        // Clients leave here before weakening, so on a client the damage value does not drop from
        // player hits. On the server there are three cases: a player's own shot, an object without
        // an owner, and an object with one.
        if (e_server != 1) return;
        const bool teams = gmode_flag(gmode_teams, gmode_current()) == 1;
        if (source_id == 0) {
            auto s = shooter();
            if (!s) return;
            bool hurt;
            // With friendly fire on, everybody is hurt except team 1 by team 1 in zombie mode.
            // With it off, only the other side is hurt, or anyone in a mode without teams. Team 2
            // shooting team 3 in a team mode therefore does no damage.
            if (set_sv_ff[1] != 0) hurt = !(gmode_current() == kModeZombies && vteam == 1 && s->team == 1);
            else hurt = opposite(vteam, s->team) || !teams;
            if (hurt) {
                game_damage(victim, shooter_id, damage, 0, -1, 0, 0);
                weaken();
            } else {
                // The spared player is still reported to the hook, and the shot keeps its full
                // damage for the next target.
                hook_run(HOOK_HIT, victim, shooter_id, typ, 0, 0, 0, 0);
            }
            shooter();
            return;
        }
        if (!has_shooter) {
            game_damage(victim, 0, damage, 0, typ, 0, source_id);
            weaken();
            return;
        }
        auto owner = shooter();
        if (!owner) return;
        // Unlike a player's shot, an owned object spares the owner's side in team modes even with
        // friendly fire on. The self test below matters only without teams, since the owner is
        // never opposite to himself.
        if (teams && !opposite(vteam, owner->team)) return;
        if (victim == shooter_id && set_sv_ff[1] == 0) return;
        game_damage(victim, shooter_id, damage, 0, typ, 0, source_id);
        weaken();
        shooter();
    }
};

void melee_wall_fx(float px, float py) { Tp::Create(3, px, py, -1); }

}  // namespace

// Runs in a fixed order: settle damage and reach, take the snapshot of positions, look for a
// physics body, walk, then add the arcs and effects. The walk needs the marks and temporary
// positions set before it, and the arcs rely on the marks the walk leaves behind.
void Tshoot::Shoot(Tpl* shooter, Tdo* source, float x, float y, float angle, int mode, int damage, int typ,
                   int reach, int offset) {
    Walk w;
    w.has_shooter = shooter != nullptr;
    w.shooter_id = shooter ? shooter->id : 0;
    w.source_id = source ? source->id : 0;
    w.x = x;
    w.y = y;
    w.mode = mode;
    w.angle = angle;

    // Set-up.
    if (typ == -1 && shooter && shooter->weapon) typ = shooter->weapon->typ;
    w.typ = typ;
    int dist = 0, start = 0;
    // A type outside the table leaves damage, reach and start offset at 0, to be filled by the
    // custom values or the arguments. If the reach stays 0, the walk takes no step.
    if (typ >= 1 && typ <= 99 && weapon_damage.valid(typ)) {
        w.damage = trunc_int(static_cast<double>(weapon_damage[typ]) * set_sv_damagefactor);
        dist = trunc_int(static_cast<double>(weapon_range[typ]) * 3.0);
        start = weapon_offset[typ];
    }
    // Custom values replace the table's three values and are not multiplied by the damage factor.
    // They are only read here, so they stay in force until a caller changes them.
    if (c_usecustom != 0) {
        w.damage = c_dmg;
        dist = c_dist;
        start = c_offset;
    }
    // An explicit damage wins over both the table and the custom value, and 0 counts as explicit.
    // A damage of 20 with a factor of 1.5 gives 30.
    if (damage >= 0) w.damage = trunc_int(static_cast<double>(damage) * set_sv_damagefactor);
    dist = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(dist) + reach, INT32_MIN, INT32_MAX));
    w.weakening = set_sv_shotweakening;

    // Positions are rewound only on the server, for shots a player fires himself, and for pings
    // from 11 to 29999. In other cases the current positions are used, cut to whole units.
    const bool compensate = shooter && !source && set_sv_lagcompensation != 0 && e_server == 1 &&
                            shooter->ping >= 11 && shooter->ping <= 29999;
    // The players of the shot, in list order: the walk tests this copy (a
    // player who leaves during the shot is skipped, one who joins is not hit).
    std::vector<std::shared_ptr<Tpl>> targets;
    targets.reserve(Tpl::list.size());
    for (const auto& p : Tpl::list) {
        targets.push_back(p);
        p->temp = 0;
        if (compensate) {
            Tmn::getCompensatedPlayerPosition(*shooter, *p);
            // The compensated position comes back in shared static fields, so it must be copied
            // before the next player's call.
            p->tempx = Tmn::xpos;
            p->tempy = Tmn::ypos;
        } else {
            p->tempx = static_cast<int>(p->x);
            p->tempy = static_cast<int>(p->y);
        }
    }
    // The marks live in the targets and outlast a shot, so they are cleared here. Without them, a
    // target would be hit again at each of the many steps its box spans.
    for (const auto& h : Thostage::list) h->temp = 0;
    for (const auto& o : Tdo::list) o->coltemp = 0;

    // Angle 0 points up and y grows downward, so one step is (sin, -cos). At 90 degrees that is
    // (1, 0), straight to the right.
    const float s = static_cast<float>(std::sin(angle * kShootDeg));
    const float c = static_cast<float>(std::cos(angle * kShootDeg));
    // This offset point serves the shield angle, the arcs, the light and the beam. The walk itself
    // begins at (x, y), so targets nearer than the offset are still met.
    w.startx = x + s * static_cast<float>(start);
    w.starty = y - c * static_cast<float>(start);
    int owntx = INT32_MIN, ownty = INT32_MIN;
    // The firing object's own tile must not stop its shot. Without a source the pair stays at
    // INT32_MIN, which no tile inside the grid can equal.
    if (source) {
        owntx = static_cast<int>(x / 32);
        ownty = static_cast<int>(y / 32);
    }

    bool physics_pending = false;
    if (physics_enabled != 0) {
        float hx = 0, hy = 0;
        if (shot_physics_hit(x, y, x + s * static_cast<float>(dist), y - c * static_cast<float>(dist), s, -c, hx,
                             hy)) {
            // The walk is cut to the distance of the body. A hit 30 units across and 40 down
            // leaves 50 steps, and the hook at the end runs only if the walk gets that far.
            dist = trunc_int(std::hypot(static_cast<double>(hx - x), static_cast<double>(hy - y)));
            physics_pending = true;
        }
    }

    float px = x, py = y;
    int steps = 0;
    for (int k = 1; k <= dist && !w.ended; ++k) {
        steps = k;
        px += s;
        py -= c;
        const int tx = static_cast<int>(px / 32), ty = static_cast<int>(py / 32);
        // Stopping is put off to the end of the step, so a target standing against the wall within
        // the hit box is still tested at this point.
        bool stop = false;

        // Tiles, entities and buildings.
        if (inside_grid(tx, ty)) {
            const int cls = shoot_tile_class(tx, ty);
            const bool own = tx == owntx && ty == ownty;
            bool entities = false, objects = false;
            if (cls == 0 && !own) {
                if (mode == SHOT_BULLET || mode == SHOT_TMP) WallImpactFx(px, py, s, -c, angle, 1);
                else if (mode == SHOT_MELEE) melee_wall_fx(px, py);
                if (w.blood_trail > 0) Tp::wallblood(px, py);
                // Lightning is stopped by a wall like the other modes, but neither damages
                // breakables nor fires shoot triggers.
                entities = mode != SHOT_LIGHTNING;
                objects = stop = true;
            } else if (cls == 2 && mode == SHOT_MELEE && !own) {
                melee_wall_fx(px, py);
                objects = stop = true;
            }
            if (entities && map_entity.valid(tx, ty) && map_entity(tx, ty) != 0) {
                if (auto e = Te::get(tx, ty)) {
                    if (w.onscreen_thing(static_cast<float>(tx * 32 + 16), static_cast<float>(ty * 32 + 16))) {
                        if (e->typ == 25) Tp::breakable(px, py, e->ints[2], angle);
                        if (e->typ == 25 && e_server == 1) {
                            // Subtracted in 64 bits and clamped, so extreme damage cannot wrap the
                            // remaining strength round to a positive value. Below 1, the entity's
                            // coordinates and the shooter's id go to Tee::run.
                            const int64_t left = static_cast<int64_t>(e->ints[1]) - w.damage;
                            e->ints[1] = static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
                            if (e->ints[1] < 1) Tee::run(e->x, e->y, 1, 0, 1, 0, w.shooter_id);
                        } else if (e->typ == 92 && e_server == 1 && e->state == 0) {
                            if (auto sh = w.shooter()) {
                                // The entity's first number chooses who sets it off: 0 anyone, 1
                                // team 1, 2 teams 2 and 3; another value matches nobody. A shot
                                // without a shooter never triggers it.
                                const int f = e->ints[0];
                                if (f == 0 || (f == 1 && sh->team == 1) || (f == 2 && sh->team >= 2 && sh->team <= 3))
                                    e->triggerentities(1);
                            }
                        }
                        w.shooter();
                    }
                }
            }
            if (objects && !w.ended) {
                auto o = Tdo::getatpos(tx, ty, -1);
                if (o && o->id != w.source_id && w.onscreen_thing(o->x, o->y) && (o->cls() == DO_BUILDING || o->cls() == DO_MINE)) {
                    auto sh = w.shooter();
                    // A wrench on a friendly building repairs instead of harming. Repair comes
                    // first: 15 health for 50 money. An upgrade step needs 100 money, which would
                    // already have paid for a repair, so a damaged building is not upgraded. Money
                    // is taken only if the call returns 1 and the player can still be found.
                    if (typ == 74 && w.player_shot() && sh && o->sameteam(sh.get()) != 0) {
                        if (e_server == 1) {
                            const int t = o->typ;
                            if (do_health.valid(t) && o->health < do_health[t] && sh->money >= 50) {
                                if (o->damage(-15, w.shooter_id, 0) == 1)
                                    if (auto p = Tpl::get(w.shooter_id)) game_playerdata(p->id, 2, p->money - 50);
                            } else if (do_upgrade.valid(t) && do_upgrade[t] > 0 && sh->money >= 100) {
                                if (o->doupgrade(w.shooter_id, 1) == 1)
                                    if (auto p = Tpl::get(w.shooter_id)) game_playerdata(p->id, 2, p->money - 100);
                            }
                        }
                    } else if (e_server == 1 && w.player_shot() && w.damage > 0) {
                        o->damage(w.damage, w.shooter_id, 0);
                    }
                    w.shooter();
                }
            }
        }
        if (w.ended) break;

        // Players, at the positions the shooter saw them.
        if (typ != 92) {
            for (const auto& v : targets) {
                if (w.ended) break;
                const float vx = static_cast<float>(v->tempx), vy = static_cast<float>(v->tempy);
                // The cheap box test comes first, as it discards nearly everyone at most steps. It
                // uses the stored position, not the present one.
                if (std::fabs(vx - px) > kHitBox || std::fabs(vy - py) > kHitBox) continue;
                if (w.player_shot() && v->id == w.shooter_id) continue;
                if (v->health < 1 || v->team == 0 || v->temp != 0) continue;
                if (!w.onscreen(vx, vy)) continue;
                // Comparing the pointer as well as the id also rejects a newcomer who was given
                // the id of a player who left.
                if (Tpl::get(v->id) != v) continue;  // left during the shot
                // Marked before the shield and armour tests, so a blocked or ignored hit is not
                // tried again at the next step, nor by the lightning's arcs.
                v->temp = 1;
                const int vid = v->id, vteam = v->team;

                // A shield blocks shots from the front, and any shot of a teammate.
                if (v->weapon && v->weapon->typ == 41 && v->getweapon(41)) {
                    // Direction from the victim to the shot's start, in the same convention as the
                    // shot's angle. With the start due right it is 90, so a player facing 80 has a
                    // difference of -10 and blocks. The wrap below keeps the difference within
                    // -180 to 180, turning 350 into -10.
                    const double a = std::atan2(w.startx - v->x, v->y - w.starty) / kShootDeg;
                    double d = std::fmod(static_cast<double>(v->rot) - a, 360.0);
                    if (d < -180) d += 360;
                    if (d > 180) d -= 360;
                    int side = 0;
                    if (std::fabs(d) < 55) side = 1;
                    else if (auto sh = w.shooter(); sh && w.source_id == 0 && shoot_same_side(vteam, sh->team) &&
                                                    gmode_flag(gmode_teams, gmode_current()) == 1)
                        side = 2;
                    if (side != 0) {
                        if (v->recoil < 3) v->recoil = static_cast<float>(side == 1 ? Rand(2, 5) : Rand(1, 2));
                        if (e_server == 1)
                            hook_run(HOOK_SHIELDHIT, vid, w.shooter_id, typ, side, w.source_id, w.damage);
                        w.shooter();
                        // The shield ends the shot after this step, yet the loop goes on, so
                        // another player within reach of the same point can still be struck at
                        // full damage.
                        stop = true;
                        continue;
                    }
                }
                // Such a player is passed through: no damage, no blood and no weakening of the
                // shot.
                if (v->rsarmor > 0) continue;
                w.damage_player(vid, vteam);
                if (w.ended) break;
                // A wrench spares teammates the blood unless friendly fire is on.
                const auto sh = Tpl::get(w.shooter_id);
                if (!(typ == 74 && set_sv_ff[1] == 0 && sh && shoot_same_side(vteam, sh->team)))
                    w.blood(px, py, -1, 0, 0, true);
            }
        }
        if (w.ended) break;

        // Hostages, for players' shots (they have no history).
        if (w.player_shot()) {
            for (const auto& h : Thostage::list) {
                if (w.ended) break;
                if (h->health <= 0 || h->temp != 0) continue;
                if (std::fabs(h->x - px) > kHitBox || std::fabs(h->y - py) > kHitBox) continue;
                if (!w.onscreen(h->x, h->y)) continue;
                h->temp = 1;
                // Only the setting 1 lets hostages be hurt. Otherwise they bleed all the same and
                // the shot goes on unweakened.
                if (e_server == 1 && set_sv_hostagedmg[1] == 1) {
                    h->damage(w.shooter_id, w.damage);
                    w.weaken();
                    w.shooter();
                    if (w.ended) break;
                }
                w.blood(px, py, -1, 0, 0, false);
            }
        }
        if (w.ended) break;

        // Collision boxes of characters and script images.
        if (!Tdoc::list.empty() && Tdoc::checkpointcollision(static_cast<int>(px), static_cast<int>(py)) != 0) {
            // A copy is walked because the damage and hook calls below may change the shared
            // collision list.
            std::vector<TdoRef> hit;
            for (const auto& o : Tdoc::clist) hit.push_back(o);
            for (const auto& o : hit) {
                if (w.ended) break;
                if (!o->alive() || o->id == w.source_id || o->coltemp != 0) continue;
                if (o->health <= 0 && o->typ != 40) continue;
                o->coltemp = 1;
                if (o->typ == 40) {
                    int m = 0;
                    bool boxed = false;
                    for (const auto& b : Tdoc::list)
                        if (b->_do.lock() == o) {
                            m = b->mode;
                            boxed = true;
                            break;
                        }
                    if (!boxed || m <= 0) continue;
                    // The box mode packs a look with a stopping flag. Mode 3 bleeds and lets the
                    // shot through; 103 and 203 both reduce to look 3 but also stop it, as
                    // anything above 100 does.
                    int look = m > 200 ? m - 200 : m;
                    if (look > 100) look -= 100;
                    if (look == 2) WallImpactFx(px, py, s, -c, angle, 0);
                    else if (look == 3) w.blood(px, py, -1, 0, 0, true);
                    else if (look == 4) w.blood(px, py, 0, 255, 0, false);
                    if (m > 100) stop = true;
                    if (e_server == 1) {
                        const float r = hook_float(HOOK_HITZONE, o->id, w.shooter_id, w.source_id, typ,
                                                   static_cast<int>(px), static_cast<int>(py),
                                                   static_cast<float>(w.damage));
                        // The hook's answer replaces the damage for the rest of the shot: 0 keeps
                        // it, a negative number makes it 0, and 12.7 becomes 12.
                        if (r != 0) w.damage = r < 0 ? 0 : trunc_int(r);
                        w.shooter();
                    }
                    continue;
                }
                if (!w.onscreen_thing(o->x, o->y)) continue;
                // Characters bleed by kind: green for 2 and 4, yellow-green for 3.
                const int kind = o->typ == 30 ? o->player : 0;
                const int bg = kind == 2 || kind == 4 ? 255 : (kind == 3 ? 200 : 0);
                const int br = kind == 3 ? 150 : (bg != 0 ? 0 : -1);
                if (e_server == 1) {
                    o->damage(w.damage, w.shooter_id, 0);
                    w.weaken();
                    w.shooter();
                    if (w.ended) break;
                }
                w.blood(px, py, br, bg, 0, false);
            }
        }
        if (stop) break;
        if (w.blood_trail > 0) --w.blood_trail;
    }

    // The lightning's arcs reach players near its line.
    if (mode == SHOT_LIGHTNING && !w.ended) {
        const float ax = w.startx, ay = w.starty, bx = px, by = py;
        const float abx = bx - ax, aby = by - ay;
        const float len2 = abx * abx + aby * aby;
        for (const auto& v : targets) {
            if (w.ended) break;
            if (w.player_shot() && v->id == w.shooter_id) continue;
            if (v->health < 1 || v->team == 0 || v->temp != 0) continue;
            if (Tpl::get(v->id) != v) continue;
            const float vx = static_cast<float>(v->tempx), vy = static_cast<float>(v->tempy);
            // Projects the player onto the line and holds the result to its ends. For a line from
            // (0, 0) to (100, 0) and a player at (40, 30), t is 0.4, the nearest point (40, 0) and
            // the distance 30. A line of no length uses its start.
            float t = len2 > 0 ? ((vx - ax) * abx + (vy - ay) * aby) / len2 : 0;
            t = std::clamp(t, 0.0f, 1.0f);
            const float qx = ax + abx * t, qy = ay + aby * t;
            float d = std::hypot(vx - qx, vy - qy);
            if (d >= 150) continue;
            const float ux = d > 0 ? (vx - qx) / d : 0, uy = d > 0 ? (vy - qy) / d : 0;
            float cx = qx, cy = qy;
            bool blocked = false;
            // Steps from the nearest point towards the player and gives up at a wall. Leaving the
            // grid also blocks an arc, although the main walk continues there.
            while (d > 0) {
                cx += ux;
                cy += uy;
                d -= 1;
                const int tx = static_cast<int>(cx / 32), ty = static_cast<int>(cy / 32);
                if (!inside_grid(tx, ty) || shoot_tile_class(tx, ty) == 0) {
                    blocked = true;
                    break;
                }
            }
            if (blocked || !w.onscreen(vx, vy)) continue;
            v->temp = 1;
            // Each player hurt weakens the shot, so those later in the list receive less from the
            // same lightning.
            w.damage_player(v->id, v->team);
        }
    }

    // The muzzle's light at the start of a bullet's path (a volley's extra
    // pellets add none). It is a particle of its own on the server too, kept
    // until the next tenth of a second.
    if ((mode == SHOT_BULLET || mode == SHOT_TMP) && offset == 0)
        Tp::CreateLight(static_cast<int>(w.startx), static_cast<int>(w.starty), 255, 220, 0, 100, 25);

    // The beam and its sound, which follow the shooter on a drawing client.
    if (mode == SHOT_LIGHTNING && shooter)
        if (auto self = Tpl::get(shooter->id); self.get() == shooter) {
            lightning_beam(self, static_cast<int>(w.startx), static_cast<int>(w.starty), static_cast<int>(px),
                           static_cast<int>(py));
        }

    // A physics body met at the end of the reach.
    if (physics_pending && !w.ended && steps == dist && e_server == 1)
        hook_run(HOOK_ONHIT, 0, w.shooter_id, typ, static_cast<int>(px), static_cast<int>(py), w.damage, w.source_id);
}

void Tshoot::WallImpactFx(float x, float y, float dx, float dy, float angle, int mark) {
    const double a = angle * kShootDeg;
    if (mark != 0) Tp::Create(5, x + static_cast<float>(std::sin(a)), y - static_cast<float>(std::cos(a)), 6);
    const int particles = set_particles;
    if (particles < 2) return;
    // One puff at setting 2, two at 3 and three at 4. With several, each one's opacity is scaled
    // by 1.75 / puffs, so three puffs get about 0.58 each and the cloud does not grow much denser.
    const int puffs = particles - 1;
    for (int i = 0; i < puffs; ++i) {
        auto p = Tp::Create(3, x, y, 5);
        p->sx = p->sy = static_cast<float>(Rnd(0.2, 0.5));
        p->a = static_cast<float>(Rnd(0.2, 0.6)) * (puffs > 1 ? 1.75f / static_cast<float>(puffs) : 1.0f);
        const float speed = static_cast<float>(Rnd(3, 8));
        // The reverse of the shot's direction, so the puffs drift back out of the wall.
        p->fx = -static_cast<float>(std::sin(a)) * speed;
        p->fy = static_cast<float>(std::cos(a)) * speed;
    }
    if (particles > 3 && Rand(1, 3) == 1) {
        auto p = Tp::Create(2, x, y, 5);
        p->sx = p->sy = static_cast<float>(Rnd(0.4, 0.7));
        p->a = static_cast<float>(Rnd(0.2, 0.5));
        p->rot = static_cast<float>(Rand(1, 360));
        Rand(1, 5);  // one of five ricochet sounds; none plays here
        SpawnSparks(x, y, dx, dy, 0, 20);
    }
}

namespace {
// Sparks fly off the struck side of the wall; none outside the grid.
bool spark_place(float x, float y, float dy) {
    // Goes back one step vertically before taking the row: at y 64 with dy 1, the row comes from
    // 63 and is 1, not 2.
    const int tx = static_cast<int>(x / 32), ty = static_cast<int>((y - dy) / 32);
    return tx >= 0 && ty >= 0 && tx <= map_xsize && ty <= map_ysize;
}
}  // namespace

void Tshoot::SpawnSparks(float x, float y, float dx, float dy, float, float spread) {
    if (set_particles != 4 || !spark_place(x, y, dy)) return;
    Rnd(-spread, spread);
    (void)dx;
}

void Tshoot::SpawnSparks360(float x, float y, float, float dy, float, float) {
    if (set_particles != 4 || !spark_place(x, y, dy)) return;
    for (int i = 0; i < 11; ++i) Rnd(0, 360);
}

}  // namespace zk
