// Hostages: creation, the per-frame walk behind the leader, using, rescuing
// and hurting, with the money each change pays or costs and message 29.
#include "objects/hostage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "console/settings.h"
#include "core/events.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/buildings.h"
#include "world/entity.h"
#include "world/match.h"
#include "world/player.h"
#include "world/send.h"

namespace zk {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

// Message 29 reaches every player with a connection, joined or not.
void send_hostage(int id, int subtype, int a, int b) {
    send_joined(
        [&](Tudp_p& p) {
            p.wbyte(29);
            // One byte is enough because ids end at kHostageMaxId, 255; raising that limit would
            // need a wider field here.
            p.wbyte(static_cast<uint8_t>(id));
            p.wbyte(static_cast<uint8_t>(subtype));
            p.wshort(static_cast<uint16_t>(a));
            p.wshort(static_cast<uint16_t>(b));
        },
        1, 0, 0, false);
}

// Keeps money within 0..16000, so a reward can be cut short and a penalty never leads to debt:
// 15900 plus 150 gives 16000, 100 minus 150 gives 0.
void add_money(Tpl& p, int amount) { p.money = std::clamp(p.money + amount, 0, 16000); }

// `money_add` for every CT but one, paid at the next round start.
void reward_other_cts(int except, int amount) {
    for (const auto& p : Tpl::list)
        if (p->team == 2 && p->id != except) p->money_add += amount;
}

// A radio call of the player, heard where the dispatcher lets it be heard.
void radio(int player, const char16_t* number) {
    if (game_message_submit(player, player_self(), 3, number) == 1) game_message(player, 3, number, 0, 0);
}

// The cast cuts towards zero: 112 gives tile 3, but -5 gives 0 rather than -1.
int tile_of(float v) { return static_cast<int>(v / 32); }

// The random length makes hostages that were stopped in the same frame tend to search again in
// different ones.
int wait_frames() { return Rand(5, 15); }

void remove_from_list(const Thostage* h) {
    for (auto it = Thostage::list.begin(); it != Thostage::list.end(); ++it)
        if (it->get() == h) {
            // Returns straight after the removal, so the loop never steps on from a removed link.
            Thostage::list.remove(it.link());
            return;
        }
}

}  // namespace

ThostageRef Thostage::add(int) {
    int id = 0;
    // Takes the first gap: with 1, 2 and 4 in use the new id is 3.
    for (int c = 1; c <= kHostageMaxId && id == 0; ++c)
        if (!get(c)) id = c;
    if (id == 0) {
        // The message of a full list; the game goes on without the hostage.
        std::fputs("Thostage.add - unable to get free id (too many hostages)\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    auto h = std::make_shared<Thostage>();
    h->id = id;
    h->health = 100;
    h->tx = h->ty = -1;
    list.add(h);
    return h;
}

// Rescued hostages are still found, with health 0; killed ones have left the server's list and
// give null.
ThostageRef Thostage::get(int id) {
    for (const auto& h : list)
        if (h->id == id) return h;
    return nullptr;
}

void Thostage::freeall() { list.clear(); }

void Thostage::roundstart() {
    // Comes before the mode test, so hostages of an earlier round vanish in other modes as well.
    freeall();
    if (set_sv_gamemode[1] != kModeStandard) return;
    for (const auto& e : Te::list) {
        if (e->typ != 3) continue;
        auto h = add(1);
        if (!h) return;
        // Tile to centre in world units: tile 3 becomes 3 * 32 + 16 = 112.
        h->x = static_cast<float>(e->x * 32 + 16);
        h->y = static_cast<float>(e->y * 32 + 16);
        h->tilex = e->x;
        h->tiley = e->y;
        h->rot = static_cast<float>(e->ints[0]);
        h->look = std::clamp(e->ints[1], 0, 7);
    }
}

int Thostage::livingcount() {
    int n = 0;
    for (const auto& h : list)
        if (h->health > 0) ++n;
    return n;
}

ThostageRef Thostage::getrandom(int mode) {
    std::vector<ThostageRef> candidates;
    for (const auto& h : list)
        if (h->health > 0 && (mode != 1 || h->follow == 0)) candidates.push_back(h);
    // Must precede the draw below, whose upper bound would be -1 for an empty list.
    if (candidates.empty()) return nullptr;
    return candidates[static_cast<size_t>(Rand(0, static_cast<int32_t>(candidates.size()) - 1))];
}

ThostageRef Thostage::getclose(const Tpl& player) {
    ThostageRef best;
    // Also the reach of the search: a hostage 10000000 units away or farther is not returned.
    int64_t bestdist = 10000000;
    for (const auto& h : list) {
        if (h->health <= 0 || h->follow != 0) continue;
        const double dx = h->x - player.x, dy = h->y - player.y;
        const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
        if (d < bestdist) {
            best = h;
            bestdist = d;
        }
    }
    return best;
}

// Each living follower turns to its leader, then walks towards its target tile. On arrival the
// server checks for a rescue and plans the next step, while a client waits for message 29 to bring
// a new target.
void Thostage::draw() {
    for (auto it = list.begin(); it != list.end(); ++it) {
        const ThostageRef h = *it;
        if (h->health < 1) continue;
        h->fog = 0;
        if (h->follow < 1) continue;
        if (auto leader = Tpl::get(h->follow)) {
            // A dead or teamless leader is dropped, and from the next frame the hostage stands
            // still with its target kept. Otherwise it turns: a leader straight to the right gives
            // atan2(32, 0), which is 90 degrees.
            if (leader->health < 1 || leader->team < 1) h->follow = 0;
            else h->rot = static_cast<float>(std::atan2(leader->x - h->x, h->y - leader->y) * kDeg);
        }
        if (h->tx < 0 || h->ty < 0) {
            if (e_server) {
                if (h->blocked < 1) h->findtarget();
                else --h->blocked;
            }
            continue;
        }
        const float cx = static_cast<float>(h->tx * 32 + 16), cy = static_cast<float>(h->ty * 32 + 16);
        // Within 4 units on both axes counts as arrived, which prevents jitter around the centre.
        // A gap of 32 shrinks by 4 a frame and ends at 4 after seven frames. The axes move
        // independently, so a diagonal step takes no longer.
        if (std::fabs(h->x - cx) > speed || std::fabs(h->y - cy) > speed) {
            h->blocked = 0;
            if (std::fabs(h->x - cx) > speed) h->x += h->x < cx ? speed : -speed;
            if (std::fabs(h->y - cy) > speed) h->y += h->y < cy ? speed : -speed;
            if (e_server) {
                h->tilex = tile_of(h->x);
                h->tiley = tile_of(h->y);
            }
        } else if (e_server) {
            if (h->blocked < 1) {
                const int x = tile_of(h->x), y = tile_of(h->y);
                if (tile_inside(x, y) && Te::inzone(x, y, 4) == 1) h->rescue();
                h->findtarget();
            } else {
                --h->blocked;
            }
        }
    }
}

void Thostage::findtarget() {
    auto leader = Tpl::get(follow);
    if (!leader) {
        blocked = wait_frames();
        return;
    }
    // Nodes run from the leader's tile (1) to the hostage's own (n); the
    // step is the node after its own, unless that is the leader's tile.
    const auto path = pf_findpath(tile_of(x), tile_of(y), tile_of(leader->x), tile_of(leader->y), 0, 0);
    const int n = static_cast<int>(path.size());
    // Covers no path, the same tile and a neighbouring tile (n = 2), so the hostage stays a tile
    // behind its leader.
    if (n - 1 <= 1) {
        blocked = wait_frames();
        return;
    }
    // With n = 5 the hostage's own tile is path[4] and the step is path[3].
    const Tpf& step = path[static_cast<size_t>(n - 2)];
    for (const auto& o : list) {
        if (o.get() == this || o->health < 1) continue;
        // A tile counts as taken if another living hostage stands on it or is walking to it, which
        // keeps two from ending up on the same one.
        if ((o->tx == step.x && o->ty == step.y) || (tile_of(o->x) == step.x && tile_of(o->y) == step.y)) {
            blocked = wait_frames();
            return;
        }
    }
    tx = step.x;
    ty = step.y;
    blocked = 0;
    send_hostage(id, 0, tx, ty);
}

void Thostage::use(int player, int hostage, int mode) {
    auto p = Tpl::get(player);
    auto h = get(hostage);
    if (!p || !h || h->health <= 0) return;
    if (hook_int(HOOK_HOSTAGEUSE, player, hostage, mode) == 1) return;
    // The hook may have moved or removed either.
    p = Tpl::get(player);
    // Comparing the pointers also catches an id that now belongs to a different hostage.
    if (!p || p->team != 2 || get(hostage) != h) return;
    if (mode != 1) {
        // Any CT can end the following, not just the current leader.
        h->follow = 0;
        return;
    }
    // Pays once per hostage: 150 to the user at once, 100 to each other CT through money_add.
    if (h->used == 0) {
        h->used = 1;
        add_money(*p, 150);
        if (e_server) reward_other_cts(player, 100);
    }
    h->follow = player;
}

void Thostage::rescue() {
    // Runs first, while the hostage still counts as living for the hook.
    hook_run(HOOK_HOSTAGERESCUE, follow, tilex, tiley);
    send_hostage(id, 2, 0, follow);
    // The hostage stays in the list; health 0 is what makes draw, livingcount and the searches
    // pass over it.
    health = 0;
    if (auto leader = Tpl::get(follow)) {
        add_money(*leader, 1000);
        leader->roundStats->IncValue(u"HostagesRescued", 1);
        rescueAchievement(*leader);
        reward_other_cts(leader->id, 150);
        radio(leader->id, u"27");
    }
    if (game_roundend_mode_set == 0) game_roundsystem_hostagecheck();
}

void Thostage::apply_message(int id, int subtype, int a, int b) {
    auto h = get(id);
    if (!h) return;
    // In subtype 0 b is a tile row, not a player, so p is used only by the other cases.
    auto p = Tpl::get(b);
    switch (subtype) {
        case 0:
            // The message does not name the leader, and draw skips a hostage with follow 0, so a
            // nonzero mark is needed for the walk to show.
            if (h->follow == 0) h->follow = 1;
            h->tx = a;
            h->ty = b;
            break;
        case 2:
            h->health = 0;
            if (p) {
                add_money(*p, 1000);
                game_message(b, 3, u"27", 0, 0);
            }
            break;
        case 3:
            h->health = a;
            if (p) add_money(*p, -150);
            break;
        case 4:
            // The client leaves a killed hostage in its list; health 0 is enough to stop draw.
            h->health = 0;
            if (p) {
                add_money(*p, -1500);
                game_message(b, 3, u"16", 0, 0);
            }
            break;
        default: break;
    }
}

void Thostage::damage(int attacker, int amount) {
    // Held for the call: hooks and the kick below may change the lists.
    const ThostageRef self = get(id);
    // A hostage no longer in the list, such as one already killed, takes no further damage.
    if (!self || self.get() != this) return;
    const int r = hook_int(HOOK_HOSTAGEDAMAGE, attacker, id, amount);
    if (r == 1) return;
    health -= amount;
    if (health > 0) {
        send_hostage(id, 3, health, attacker);
        // A hook result of 2 lets the damage stand but spares the attacker the 150.
        if (auto p = Tpl::get(attacker); p && r != 2) add_money(*p, -150);
        return;
    }
    // A hostage left at exactly 0 dies too: 0 is the mark of a rescued one,
    // and shooting hostages must not count as rescuing them.
    const int k = hook_int(HOOK_HOSTAGEKILL, attacker, id, amount);
    health = -1;
    send_hostage(id, 4, 0, attacker);
    remove_from_list(this);
    auto p = Tpl::get(attacker);
    if (!p) return;
    if (k == 0) add_money(*p, -1500);
    if (k != 2) radio(p->id, u"16");
    if (k != 0) return;
    ++p->hostagekills;
    const int limit = set_sv_hostagepenalty[1];
    // A limit of 0 or less turns kicking off, and the player in e_player is exempt. With a limit
    // of 3 the third counted kill leads to the kick.
    if (limit > 0 && p->hostagekills >= limit && p != e_player) {
        game_message(0, 1, p->name + u" has been kicked for killing " + str(p->hostagekills) + u" hostages", 1, 0);
        game_leave(attacker, 12, 1, u"");
    }
}

}  // namespace zk
