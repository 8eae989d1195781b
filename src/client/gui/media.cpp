// The operations of the media layer that do some work in the server build:
// settings they derive, console lines they print, and the small screen and
// bit helpers the client code relies on.
#include <cstdio>
#include <string>

#include "client/gui/input.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/media.h"
#include "core/state.h"
#include "objects/weapons.h"

namespace zk {

namespace {
// The view every screen test assumes.
constexpr float kViewW = 850, kViewH = 480;
}  // namespace

void LoadInternalMenuResources() {
    for (auto* image : {&gfx_gui_icons_new, &gfx_gui_rec, &gfx_gui_pause, &gfx_gui_play, &gfx_avatar_load, &gfx_cp_stats})
        *image = nullptr;
}

// The 4:3 layout holds only on the window widths it was drawn for.
void Check4by3() { Application::setting_4by3 = (scrw == 640 || scrw == 800 || scrw == 1024) ? set_4by3 : 0; }

void UpdateHudFont() { gfx_gui_hud_size = set_autohudscale != 0 ? 13 : 13 + set_hud_msgsize; }

void getaudiosetting() { set_sounddriver = u"OpenAL"; }

void setupwindow() {
    if (set_cw == 0 && set_ch == 0 && set_win == 0) return;
    g = Graphics(set_cw, set_ch, set_win != 0 ? 0 : set_bit);
    if (g) return;
    con(u"graphics init failed; resolution not supported, falling back to 850x480");
    set_cw = 850;
    set_ch = 480;
    set_win = 1;
    set_bit = 0;
    set_dx = 0;
    // One more try; whatever it gives, the window is not waited for.
    g = Graphics(set_cw, set_ch, 0);
}

String GetOSName(int os) {
    switch (os) {
        case 1: return u"Windows";
        case 2: return u"MacOS";
        case 3: return u"Linux";
        default: return u"Unknown";
    }
}

void Notify(StringView text) {
    const std::string out = to_utf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void cons(StringView text) { con(text); }

void screenshot() { con(u"\u00A9255000000ERROR: Dedicated server can't take screenshots!"); }

void LoadMediaPostProcess() { weapons_verify(); }

int ingame() {
    switch (e_state_set) {
        case 1:
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

// The view's pixels run from 0 up to, not including, its width and height:
// a point on the near edge is inside, one on the far edge is not.
int InScreen(float x, float y, float margin) {
    return -margin <= x && x < kViewW + margin && -margin <= y && y < kViewH + margin ? 1 : 0;
}

int InGameScreen(float x, float y, float margin) {
    const float ox = static_cast<float>(map_x), oy = static_cast<float>(map_y);
    return ox - margin <= x && x < ox + kViewW + margin && oy - margin <= y && y < oy + kViewH + margin ? 1 : 0;
}

void SetBit(int32_t& bits, int bit) {
    bits = static_cast<int32_t>(static_cast<uint32_t>(bits) | (1u << (static_cast<unsigned>(bit) % 32u)));
}

void SetBitLong(int64_t& bits, int bit) {
    // The shifted value is a signed 32-bit number widened with its sign, so
    // bit 31 also sets every bit above it.
    const auto v = static_cast<int32_t>(1u << (static_cast<unsigned>(bit) % 32u));
    bits |= static_cast<int64_t>(v);
}

}  // namespace zk
