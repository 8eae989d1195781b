#include "net/svlist.h"

#include <algorithm>

#include "console/settings.h"
#include "core/state.h"

namespace zk {

std::shared_ptr<Tsv> Tsv::get(int32_t ip, int32_t port, const List& list) {
    for (const auto& s : list)
        if (s->ip == ip && s->port == port) return s;
    return nullptr;
}

std::shared_ptr<Tsv> Tsv::add(int32_t ip, int32_t port, List& list, int last) {
    if (auto s = get(ip, port, list)) return s;
    return addNoCheck(ip, port, list, last);
}

std::shared_ptr<Tsv> Tsv::addNoCheck(int32_t ip, int32_t port, List& list, int last) {
    auto s = std::make_shared<Tsv>();
    s->ip = ip;
    s->port = port;
    if (last == 1) list.add(s);
    else list.add_first(s);
    // The first ping waits one server delay for every entry the list now
    // holds, this one included; the browser's description counts only those
    // before it, and the network layer's count is kept.
    s->pingt = ms + static_cast<int32_t>(list.size()) * set_menuserverdelay - 3000;
    return s;
}

void Tsv::refresh() {
    active = 0;
    inforeqstate = 0;
    inforeqs = 0;
    pingc = 2;
    pingt = ms - 3000;
    existingmap = !map.empty() && std::find(Tgui_ml_allmaps.begin(), Tgui_ml_allmaps.end(), map) != Tgui_ml_allmaps.end() ? 1 : 0;
}

void Tsv::copy(const Tsv& from, Tsv& to) {
    to.active = from.active;
    to.pw = from.pw;
    to.user = from.user;
    to.fog = from.fog;
    to.light = from.light;
    to.dynrecoil = from.dynrecoil;
    to.offScreenDamage = from.offScreenDamage;
    to.hasTransfers = from.hasTransfers;
    to.name = from.name;
    to.map = from.map;
    // pl to ping, in field order
    to.pl = from.pl;
    to.plmax = from.plmax;
    to.existingmap = from.existingmap;
    to.ff = from.ff;
    to.version = from.version;
    to.gmode = from.gmode;
    to.lua = from.lua;
    to.bots = from.bots;
    to.ping = from.ping;
    to.gotping = from.gotping;
    to.pingc = 100;
}

}  // namespace zk
