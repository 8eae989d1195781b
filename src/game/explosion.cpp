// Explosions and the free-line test. A blast walks one table of target
// kinds; each kind names where a target is measured, which wall test covers
// it and what a hit does, so every kind follows the same range, falloff and
// cover rules.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "console/settings.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/session.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

struct Blast {
    int x, y, attacker, weapon, fixed, ignorewalls;
    double radius, damage;
    // The attacker's team when the blast went off (0: no attacker hurts by
    // the team rules, see `player_may_be_hurt`).
    int attacker_team;
    bool attacker_exists;
};

// One target found by a kind: its key (player, hostage or object id, or the
// entity itself) and where it is measured.
struct Target {
    int key;
    double x, y;
    TeRef entity;
};

struct TargetKind {
    // The first argument of the cover test: 1 lets walls with a building or
    // a breakable on them through.
    int freeline_buildings;
    // The truncated amount a hit needs at least.
    int min_amount;
    bool (*applies)(const Blast&);
    void (*collect)(const Blast&, std::vector<Target>&);
    void (*hit)(const Blast&, const Target&, int amount);
};

// Whole part of a blast amount; out-of-range values (script floats) stay
// inside the integer range and NaN gives 0.
int saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(v));
}

bool enemies(int a, int b) { return (a == 1 && (b == 2 || b == 3)) || (b == 1 && (a == 2 || a == 3)); }

bool player_may_be_hurt(const Blast& b, const Tpl& p) {
    if (b.attacker < 1 || set_sv_ff[1] == 1) return true;
    if (!b.attacker_exists) return false;
    const int gm = gmode_current();
    const bool teams = gmode_teams.valid(gm) && gmode_teams[gm] != 0;
    if (!teams) return true;
    return enemies(b.attacker_team, p.team);
}

const TargetKind kTargets[] = {
    // Players, where they stand; spawn protection keeps them out.
    {0, std::numeric_limits<int>::min(), [](const Blast&) { return true; },
     [](const Blast& b, std::vector<Target>& out) {
         for (const auto& p : Tpl::list)
             if (p->team >= 1 && p->health >= 1 && p->rsarmor <= 0 && player_may_be_hurt(b, *p))
                 out.push_back({p->id, p->x, p->y, nullptr});
     },
     [](const Blast& b, const Target& t, int amount) {
         // An earlier hit's hooks may have removed or killed this player.
         auto p = Tpl::get(t.key);
         if (!p || p->health < 1) return;
         game_damage(t.key, b.attacker, amount, 0, b.weapon, 0, 0);
     }},
    // Hostages, only while they are vulnerable.
    {0, 1, [](const Blast&) { return set_sv_hostagedmg[1] == 1; },
     [](const Blast&, std::vector<Target>& out) {
         for (const auto& h : Thostage::list)
             if (h->health >= 1) out.push_back({h->id, h->x, h->y, nullptr});
     },
     [](const Blast& b, const Target& t, int amount) {
         if (auto h = Thostage::get(t.key)) h->damage(b.attacker, amount);
     }},
    // Breakable walls, at their tile centre.
    {1, 1, [](const Blast&) { return true; },
     [](const Blast&, std::vector<Target>& out) {
         for (const auto& e : Te::list)
             if (e->typ == 25) out.push_back({0, e->x * 32.0 + 16, e->y * 32.0 + 16, e});
     },
     [](const Blast& b, const Target& t, int amount) {
         const TeRef& e = t.entity;
         if (!Te::list.contains(e.get()) || e->ints[1] <= 0) return;
         e->ints[1] = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(e->ints[1]) - amount, INT32_MIN));
         if (e->ints[1] < 1) Tee::run(e->x, e->y, 1, 0, 1, 0, b.attacker);
     }},
    // Dynamic objects, at the centre of their tile-sized body; they apply
    // their own team rules.
    {1, 1, [](const Blast&) { return true; },
     [](const Blast&, std::vector<Target>& out) {
         for (const auto& o : Tdo::list) out.push_back({o->id, o->x + 16.0, o->y + 16.0, nullptr});
     },
     [](const Blast& b, const Target& t, int amount) {
         if (auto o = Tdo::get(t.key)) o->damage(amount, b.attacker, 0);
     }},
};

// Blasts set off by the hooks of a blast (a script's "hit" hook, a breaking
// wall's chain) nest; past this depth a script that blasts on every hit
// would only exhaust the stack.
constexpr int kMaxNestedBlasts = 16;
int blast_depth = 0;

struct Nested {
    Nested() { ++blast_depth; }
    ~Nested() { --blast_depth; }
};

}  // namespace

void game_explosion(int x, int y, int attacker, int weapon, int fixed, int ignorewalls, float radius, float damage) {
    if (e_server != 1 || blast_depth >= kMaxNestedBlasts) return;
    const Nested nested;
    if (physics_enabled == 1) CreatePhysicsExplosion(static_cast<float>(x), static_cast<float>(y), damage * 10, radius);
    Blast b{x, y, attacker, weapon, fixed, ignorewalls, radius, damage, 0, false};
    if (auto a = Tpl::get(attacker)) {
        b.attacker_exists = true;
        b.attacker_team = a->team;
    }
    // A negative radius reaches nothing; radius 0 only the centre.
    if (std::isnan(b.radius) || b.radius < 0) return;
    const bool cover = ignorewalls == 0 && set_sv_curtailedexplosions == 1;
    std::vector<Target> targets;
    for (const auto& kind : kTargets) {
        if (!kind.applies(b)) continue;
        targets.clear();
        kind.collect(b, targets);
        for (const auto& t : targets) {
            const double d = std::hypot(t.x - x, t.y - y);
            if (!(d <= b.radius)) continue;
            // Full damage at the centre of a point blast and for fixed blasts.
            const double share = (fixed == 1 || b.radius <= 0 || std::isinf(b.radius)) ? 1.0 : (b.radius - d) / b.radius;
            const int amount = saturate(share * b.damage);
            if (amount < kind.min_amount) continue;
            if (cover && game_freeline(kind.freeline_buildings, static_cast<float>(x), static_cast<float>(y),
                                       static_cast<float>(t.x), static_cast<float>(t.y), 5) == 0)
                continue;
            kind.hit(b, t, amount);
        }
    }
}

int game_freeline(int buildings, float x1, float y1, float x2, float y2, float step) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(step))
        return 0;
    const double a = std::atan2(static_cast<double>(x2) - x1, static_cast<double>(y1) - y2);
    const double s = std::sin(a), c = std::cos(a);
    if (physics_enabled == 1 && physics_line_collides_objects(x1, y1, x2, y2) == 1) return 0;
    float x = x1, y = y1;
    int ptx = std::numeric_limits<int>::min(), pty = std::numeric_limits<int>::min();
    const float near = 2 * step;
    for (int i = 0; i < 100000; ++i) {
        x = static_cast<float>(x + s * step);
        y = static_cast<float>(y - c * step);
        if (std::fabs(x - x2) < near && std::fabs(y - y2) < near) return 1;
        const int tx = static_cast<int>(x / 32), ty = static_cast<int>(y / 32);
        if (tx == ptx && ty == pty) continue;
        ptx = tx;
        pty = ty;
        if (!map_in_bounds(tx, ty) || !map_mode.valid(tx, ty)) continue;
        const int m = map_mode(tx, ty);
        if (!map_tls_wlkbl.valid(m) || map_tls_wlkbl[m] != 0) continue;
        if (buildings == 0) return 0;
        if (Tdo::getatpos(tx, ty, 1)) continue;
        bool breakable = false;
        if (map_entity.valid(tx, ty) && map_entity(tx, ty) != 0)
            for (const auto& e : Te::list)
                if (e->x == tx && e->y == ty && e->typ == 25) {
                    breakable = true;
                    break;
                }
        if (!breakable) return 0;
    }
    return 0;
}

}  // namespace zk
