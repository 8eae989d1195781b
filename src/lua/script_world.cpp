#include "lua/script_world.h"

#include "lua/pathfind.h"

namespace zk {

void script_findpath(const ScriptArgs& a, ScriptResults& out) {
    const std::vector<Tpf> path = pf_findpath(a.integer(1), a.integer(2), a.integer(3), a.integer(4), 1, a.integer(5));
    out.table(static_cast<int>(path.size()), 0);
    for (size_t k = 0; k < path.size(); ++k) {
        out.table(0, 3);
        out.integer(path[k].x);
        out.set_field("x");
        out.integer(path[k].y);
        out.set_field("y");
        out.integer(path[k].c);
        out.set_field("cost");
        out.set_index(static_cast<int>(k + 1));
    }
}

}  // namespace zk
