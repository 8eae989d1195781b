// The server browser's entries: one per known server, with the answer of its
// information request and its pings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tsv {
    int32_t ip = 0, port = 0;
    int32_t active = 0;
    int32_t inforeqstate = 0, inforeqs = 0;
    int32_t pw = 0, user = 0, fog = 0, light = 0, dynrecoil = 0, offScreenDamage = 0, hasTransfers = 0;
    String name, map;
    int32_t pl = 0, plmax = 0;
    int32_t existingmap = 0;
    int32_t ff = 0, version = 0, gmode = 0, lua = 0, bots = 0;
    int32_t ping = 0;
    std::array<int32_t, 2> pings{};
    int32_t pingt = 0, pingc = 0, gotping = 0, pingblend = 0;
    int32_t lan = 0;

    using List = TList<Tsv>;
    static std::shared_ptr<Tsv> get(int32_t ip, int32_t port, const List& list);
    // The existing entry of that address, else a new one.
    static std::shared_ptr<Tsv> add(int32_t ip, int32_t port, List& list, int last);
    // A new entry, appended when `last` is 1, else put in front. Its first
    // ping is due one browser request delay later per entry in the list, so
    // that the pings of a long list are spread out.
    static std::shared_ptr<Tsv> addNoCheck(int32_t ip, int32_t port, List& list, int last);
    // Asks the server again: not active, two pings due at once.
    void refresh();
    static void copy(const Tsv& from, Tsv& to);
};

// The names of the maps this client has.
inline std::vector<String> Tgui_ml_allmaps;

}  // namespace zk
