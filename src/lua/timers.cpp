/*
 * Keeps the script timers in one shared list and calls the due ones as update() walks it once a
 * frame. A called function may itself add or free timers, so the walk has to survive changes to
 * the list under its feet: it holds its own reference to the current timer, checks that timer's
 * list link after the call, and uses a walk number to pass over timers made meanwhile. `count` is
 * a separate copy of the list's size and has to be set again after each change to the list.
 */
#include "lua/timers.h"

#include "console/con.h"
#include "core/constants.h"
#include "core/state.h"
#include "game/above.h"
#include "lua/lua_budget.h"
#include "lua/lua_sandbox.h"

namespace zk {

// Builds the timer completely before it joins the list, so a refusal leaves both the list and
// `count` untouched.
bool Tluatimer::addtimer(int32_t time, StringView func, StringView param, int32_t c) {
    auto t = std::make_shared<Tluatimer>();
    // Only a map's function is charged for its name and parameter. The claim sits in the timer
    // itself, and on a refusal the half-built timer is simply dropped.
    if (lua_map_name(func) && !t->held.take(lua_map_hold_bytes(func.size(), param.size())))
        return false;
    // The first call waits a full interval: made at 1000 with a time of 500, the timer is due from
    // 1500 on.
    t->start = ms;
    t->time = time;
    t->c = c;
    t->func = String(func);
    t->funct = split(func, u".");
    t->param = String(param);
    // Stamps the timer with the latest walk's number. Made while walk 7 runs, it holds 7 and is
    // passed over until walk 8; made between walks 7 and 8 it also holds 7, so walk 8 already
    // considers it.
    t->made_in_walk = walks;
    t->caller = LuaCall(func, LuaErrorReport::Message);
    list.add(t);
    count = static_cast<int>(list.size());
    return true;
}

void Tluatimer::freetimer(StringView func, StringView param) {
    if (func.empty()) {
        freeall();
        return;
    }
    // The loop goes on after a match, because the same name and parameter may have been added
    // several times and all of them have to go. It removes entries while iterating, so it relies
    // on the list's iterator staying usable after its own entry is gone.
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->func == func && (*it)->param == param) list.remove(it.link());
    count = static_cast<int>(list.size());
}

// May run in the middle of update(), when a timer's function frees everything; update() notices
// this through the link it took before the call.
void Tluatimer::freeall() {
    list.clear();
    count = 0;
}

void Tluatimer::update() {
    // Raised before the loop, so that timers stamped during earlier walks differ from the current
    // number and only those made from here on match it.
    ++walks;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // A copy of the pointer, not a reference into the list: if the function frees its own
        // timer, the timer and the caller that is still running live until this pass ends.
        const std::shared_ptr<Tluatimer> t = *it;
        if (t->made_in_walk == walks) continue;
        auto link = it.link();
        // Taken into 64 bits so that the subtraction below cannot overflow. With start 1000 and
        // time 500, 1499 is too early and 1500 is due. A clock that reads less than `start` also
        // makes the timer due, so a clock that jumped back cannot leave it waiting for a very long
        // time. A time of 0 or less is due on each walk.
        const int64_t now = ms;
        if (!(now - t->start >= t->time || now < t->start)) continue;
        // A map's timer past the frame's allowance of map code stays due.
        if (t->caller.map_code() && !lua_budget_map_share_left()) continue;
        // The next interval counts from this call, not from the moment the timer fell due: due at
        // 1500 but called at 1530 with a time of 500, it is next due at 2030, and missed intervals
        // are not made up. It is set only after the allowance check, since a timer held back there
        // must keep its old start to stay due.
        t->start = ms;
        t->caller.call();
        // The parameter goes in between call() and run() as the function's one argument.
        t->caller.pushString(t->param);
        t->caller.run();
        // A map's timer stopped for its time again and again is freed.
        if (t->caller.stopped_in_a_row() == constants::kLuaMapStopsInARow && link.valid()) {
            con(u"\u00A9255000000LUA ERROR: map timer '" + lua_map_own_name(t->func) + u"' was stopped " +
                str(constants::kLuaMapStopsInARow) + u" times in a row for its time: it is freed");
            // The link is tested again after the message, so an entry that has left the list by
            // then is not removed a second time.
            if (link.valid()) list.remove(link);
            count = static_cast<int>(list.size());
            continue;
        }
        // The function may have freed its own timer (or all of them).
        if (!link.valid() || t->c <= 0) continue;
        // Counts down after the call, whether or not the function succeeded: with `c` at 1 the
        // timer is called once and removed. Endless timers, at 0 or less, have already left
        // through the check above and are never counted down.
        if (--t->c == 0) {
            list.remove(link);
            count = static_cast<int>(list.size());
        }
    }
}

void script_timers_clear() { Tluatimer::freeall(); }

}  // namespace zk
