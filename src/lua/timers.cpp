#include "lua/timers.h"

#include "core/state.h"
#include "game/above.h"
#include "lua/lua_budget.h"

namespace zk {

void Tluatimer::addtimer(int32_t time, StringView func, StringView param, int32_t c) {
    auto t = std::make_shared<Tluatimer>();
    t->start = ms;
    t->time = time;
    t->c = c;
    t->func = String(func);
    t->funct = split(func, u".");
    t->param = String(param);
    t->made_in_walk = walks;
    t->caller = LuaCall(func, LuaErrorReport::Message);
    list.add(t);
    count = static_cast<int>(list.size());
}

void Tluatimer::freetimer(StringView func, StringView param) {
    if (func.empty()) {
        freeall();
        return;
    }
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->func == func && (*it)->param == param) list.remove(it.link());
    count = static_cast<int>(list.size());
}

void Tluatimer::freeall() {
    list.clear();
    count = 0;
}

void Tluatimer::update() {
    ++walks;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const std::shared_ptr<Tluatimer> t = *it;
        if (t->made_in_walk == walks) continue;
        auto link = it.link();
        const int64_t now = ms;
        if (!(now - t->start >= t->time || now < t->start)) continue;
        // A map's timer past the frame's allowance of map code stays due.
        if (t->caller.map_code() && !lua_budget_map_share_left()) continue;
        t->start = ms;
        t->caller.call();
        t->caller.pushString(t->param);
        t->caller.run();
        // The function may have freed its own timer (or all of them).
        if (!link.valid() || t->c <= 0) continue;
        if (--t->c == 0) {
            list.remove(link);
            count = static_cast<int>(list.size());
        }
    }
}

void script_timers_clear() { Tluatimer::freeall(); }

}  // namespace zk
