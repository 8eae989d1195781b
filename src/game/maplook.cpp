// Run-time tiles, the background, the team scores and the rebuy rollover.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/files.h"
#include "core/state.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/round.h"
#include "game/send.h"
#include "world/customtile.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {

namespace {

// A packet that already holds this much gets no more tile changes: long runs
// of changes then spread over several datagrams.
constexpr int kTileChangePacketLimit = 900;

int32_t whole_saturated(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

void game_settile(int x, int y, int tile, int rot, int r, int g, int b, int overlay, int frame) {
    x &= 0xFFFF;
    y &= 0xFFFF;
    tile &= 0xFF;
    Tcustomtile::startbatch();
    // A tile outside the map or the tile set changes nothing here (the check
    // of `addcheck`), but the players are still told.
    if (tile <= map_tls_c) Tcustomtile::addcheck(x, y, tile, rot, r, g, b, overlay, frame);
    Tcustomtile::endbatch();
    if (e_server != 1) return;
    for (const auto& p : Tpl::list) {
        if (!joined(*p)) continue;
        const bool full = p->con->lp && p->con->lp->size() > kTileChangePacketLimit;
        send_to(*p, [&](Tudp_p& m) {
            m.wbyte(62);
            m.wshort(static_cast<uint16_t>(x));
            m.wshort(static_cast<uint16_t>(y));
            m.wbyte(static_cast<uint8_t>(tile));
            m.wbyte(static_cast<uint8_t>(rot));
            m.wbyte(static_cast<uint8_t>(r));
            m.wbyte(static_cast<uint8_t>(g));
            m.wbyte(static_cast<uint8_t>(b));
            m.wbyte(static_cast<uint8_t>(overlay));
            m.wbyte(static_cast<uint8_t>(frame));
        }, 1, full ? 1 : 0);
    }
}

void game_setbackground(const String& name) {
    const String path = u"gfx/backgrounds/" + name;
    // A name that leaves the backgrounds folder counts as missing.
    if (!name.empty() && path_is_safe(path) && file_type(path) == FILETYPE_FILE) map_setBackground(name);
    if (e_server != 1) return;
    send_joined([&](Tudp_p& m) {
        m.wbyte(66);
        m.wbyte(1);
        m.wsstr(name);
    });
}

void game_setbackgroundscroll(float x, float y) {
    map_back_scr_x = x;
    map_back_scr_y = y;
    if (e_server != 1) return;
    send_joined([&](Tudp_p& m) {
        m.wbyte(66);
        m.wbyte(2);
        m.wint(whole_saturated(x));
        m.wint(whole_saturated(y));
    });
}

void game_setbackgroundtiles(int flag) {
    map_back_scr_tile = flag;
    if (e_server != 1) return;
    send_joined([&](Tudp_p& m) {
        m.wbyte(66);
        m.wbyte(3);
        m.wint(flag);
    });
}

void game_setteamscores(int t, int ct) {
    game_score_t = t & 0xFFFF;
    game_score_ct = ct & 0xFFFF;
    if (e_server != 1) return;
    send_joined([&](Tudp_p& m) {
        m.wbyte(64);
        m.wshort(static_cast<uint16_t>(game_score_t));
        m.wshort(static_cast<uint16_t>(game_score_ct));
    });
}

void game_resetrebuy() {
    // A round without purchases keeps the last list for rebuying.
    if (std::none_of(hud_rebuy_now.begin(), hud_rebuy_now.end(), [](int v) { return v > 0; })) return;
    hud_rebuy_last = hud_rebuy_now;
    hud_rebuy_now.fill(0);
}

}  // namespace zk
