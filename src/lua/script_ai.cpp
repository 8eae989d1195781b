/*
 * Carries out the bot commands of the script interface: a body reads its arguments by position,
 * looks up the player and passes the work to a bot behaviour or a game operation. Apart from
 * buying and using, the bodies go through one lookup that yields nothing unless the id belongs to
 * a bot, and they then do nothing or answer 0 or false. Walking keeps its target in the bot's
 * record between calls, so a script repeats the same command to advance along one path.
 */
#include "lua/script_ai.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "console/settings.h"
#include "core/frameclock.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "lua/bots.h"
#include "objects/item.h"

namespace zk {

namespace {

// The bot of an id; none for people and unknown ids. The record is held for
// the whole command, so an operation that removes the bot leaves it valid.
std::shared_ptr<Tpl> bot_of(const ScriptArgs& a) {
    auto p = Tpl::get(a.integer(1));
    return p && p->bot == 1 ? p : nullptr;
}

// A bot's chat goes as a person's does: the text as the script gave it.
void say(const ScriptArgs& a, int kind) {
    if (auto p = bot_of(a)) game_message(p->id, kind, a.text(2), 1, 0);
}

}  // namespace

void script_ai_say(const ScriptArgs& a, ScriptResults&) { say(a, 1); }
void script_ai_sayteam(const ScriptArgs& a, ScriptResults&) { say(a, 2); }

void script_ai_radio(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) game_message(p->id, 3, str(a.integer(2)), 1, 0);
}

// Answers 0 without a bot or when the search is put off, 1 when the bot already stands on the
// target tile, and 2 otherwise. Only a target that differs from the stored one starts a search, so
// repeating the call just follows the path.
void script_ai_goto(const ScriptArgs& a, ScriptResults& out) {
    auto p = bot_of(a);
    if (!p) {
        out.integer(0);
        return;
    }
    const int tx = a.integer(2), ty = a.integer(3);
    if (tx == p->tilex && ty == p->tiley) {
        out.integer(1);
        return;
    }
    if (tx != p->ai_path_cdx || ty != p->ai_path_cdy) {
        // A search refused for the cool-down keeps the old target; the
        // script asks again in a later frame.
        if (bot_findpath(*p, tx, ty) == 0 && bot_pfcd != 0) {
            out.integer(0);
            return;
        }
        p->ai_path_cdx = tx;
        p->ai_path_cdy = ty;
    }
    // Resetting the target to -1, -1 makes the next call for the same tile search again. This call
    // still answers 2.
    if (bot_followpath(*p, a.integer(4)) == 0) p->ai_path_cdx = p->ai_path_cdy = -1;
    out.integer(2);
}

void script_ai_move(const ScriptArgs& a, ScriptResults& out) {
    auto p = bot_of(a);
    const bool can = p && p->health >= 1 && e_changemap == 0;
    // The script's second and third arguments reach bot_move in swapped order.
    out.integer(can ? bot_move(*p, a.integer(3), static_cast<float>(a.integer(2))) : 0);
}

void script_ai_respawn(const ScriptArgs& a, ScriptResults&) {
    const int mode = set_sv_gamemode[1];
    // The range test comes first, so a mode outside the table is never used as an index.
    if (!gmode_respawn.valid(mode) || gmode_respawn[mode] != 1) return;
    auto p = bot_of(a);
    if (!p || p->health > 0 || p->team < 1 || p->team > 3) return;
    const int delay = set_sv_respawndelay[1];
    // With a delay of 5, an elapsed value of 4000 leaves 5 - 4 = 1 and refuses, while 5000 leaves
    // 0 and lets the bot spawn. A bot without a respawn clock does not wait.
    if (delay > 0 && p->respawn && delay - p->respawn->elapsed() / 1000 > 0) return;
    game_spawnplayer(p->id, nullptr, 1, -1, -1);
}

void script_ai_findtarget(const ScriptArgs& a, ScriptResults& out) {
    auto p = bot_of(a);
    if (!p) {
        out.integer(0);
        return;
    }
    // The behaviour leaves its finding in ai_target, so that field is read only afterwards.
    bot_findtarget(*p);
    out.integer(p->ai_target);
}

void script_ai_freeline(const ScriptArgs& a, ScriptResults& out) {
    auto p = bot_of(a);
    const float x = static_cast<float>(a.integer(2)), y = static_cast<float>(a.integer(3));
    out.boolean(p && bot_freeline(*p, x, y, 1000, 5) == 1);
}

void script_ai_aim(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) {
        p->ai_aim_tx = a.integer(2);
        p->ai_aim_ty = a.integer(3);
    }
}

void script_ai_iattack(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) bot_attack(*p);
}

void script_ai_attack(const ScriptArgs& a, ScriptResults&) {
    auto p = bot_of(a);
    if (!p) return;
    // A mode of 0 takes the first attack, with or without recoil by the server setting; other
    // modes take game_attack2 and do nothing while game_phase is 0 or below.
    if (a.integer(2) == 0) {
        if (set_sv_recoil[1] != 0) game_attack_recoil(p->id, 1, 0);
        else game_attack(p->id, 1);
    } else if (game_phase > 0) {
        game_attack2(p->id, 0, 1);
    }
}

void script_ai_buy(const ScriptArgs& a, ScriptResults&) {
    if (auto p = Tpl::get(a.integer(1))) game_buy(p->id, a.integer(2), 0, 1, 0);
}

void script_ai_use(const ScriptArgs& a, ScriptResults&) {
    if (auto p = Tpl::get(a.integer(1))) game_use(p->id, 0, 0, 0, 0, 1);
}

void script_ai_rotate(const ScriptArgs& a, ScriptResults&) {
    auto p = bot_of(a);
    const double angle = a.number(2);
    // An angle that is no finite float would make the aim point undefined.
    if (!p || !std::isfinite(angle) || std::abs(angle) > FLT_MAX) return;
    p->rot = static_cast<float>(angle);
    // The aim point moves along with the rotation so that the two agree. It lies 100 units away:
    // at angle 0, with sine 0 and cosine 1, a bot at (500, 300) aims at (500, 200).
    p->ai_aim_tx = static_cast<int>(p->x + bot_sin(angle) * 100.0);
    p->ai_aim_ty = static_cast<int>(p->y - bot_cos(angle) * 100.0);
    p->net_rotated = 1;
}

void script_ai_selectweapon(const ScriptArgs& a, ScriptResults&) {
    auto p = bot_of(a);
    if (!p) return;
    // The type held before is kept, -1 for none, so that game_selectweapon runs only when the
    // weapon in hand really changed.
    const int before = p->weapon ? p->weapon->typ : -1;
    p->setweapon(a.integer(2), 0);
    if (p->weapon && p->weapon->typ != before) game_selectweapon(p->id, p->weapon->typ, 255, 1);
}

void script_ai_reload(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) game_reload(p->id, 1, 1);
}

void script_ai_drop(const ScriptArgs& a, ScriptResults&) {
    auto p = bot_of(a);
    if (p && p->weapon) game_drop(p->id, p->weapon->typ, 0, 0, 0, 0, 0, 0, 0, 1);
}

void script_ai_spray(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) game_spray(p->id, 0, 0, 0, 1);
}

void script_ai_build(const ScriptArgs& a, ScriptResults&) {
    // The team is the bot's own; the script cannot choose another.
    if (auto p = bot_of(a)) game_build(p->id, p->team, a.integer(2), a.integer(3), a.integer(4), 0, 0, 0, 0, 1);
}

void script_ai_debug(const ScriptArgs& a, ScriptResults&) {
    if (auto p = bot_of(a)) p->ai_debugtext = a.text(2);
}

}  // namespace zk
