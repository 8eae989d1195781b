// HUD text commands: up to 200 numbered texts on the players' screens, their
// moves and fades. The server keeps none of them, having no screen of its
// own: the texts and tweens are sent to the players as they are made, and a
// client fills its own table when a command names its player.
#include <algorithm>
#include <cmath>

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/hudtext.h"
#include "console/tween.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// The most characters of a HUD text that travel.
constexpr size_t kHudTextMaxSent = 400;

// The text id argument of a HUD text command, or -1 (with the command's error line) when
// it names no slot.
int text_id(StringView command, const String& id) {
    const int64_t n = to_long(id);
    if (n < 0 || n >= kHudTexts) {
        con(u"\u00A9255000000ERROR: " + String(command) + u" - text id out of bounds (0-199 expected)!");
        return -1;
    }
    return static_cast<int>(n);
}

// Whether the player argument names the local player (a client's own
// screen): 0 is everybody.
bool for_local(int to) {
    const auto me = local_player();
    return me && (to == 0 || to == me->id);
}

// Writes one message to every joined player (player 0) or to one player.
void send_hud(int to, const std::function<void(Tudp_p&)>& write, int isnew) {
    if (to == 0) send_to_joined(write, 1, isnew);
    else send_to_player(to, write, 1, isnew);
}

// Sends the tween to its receivers (player 0: every joined player) and, on a
// client, starts it for the local player's own screen.
void hud_tween(const String& player, Ttween& tw) {
    const int to = to_int(player);
    auto write = [&](Tudp_p& p) {
        p.wbyte(54);
        tw.send(p);
    };
    send_hud(to, write, 0);
    if (for_local(to))
        if (auto local = Ttween::addtween(nullptr, tw.mode, tw.hudtext)) local->copyValuesFrom(tw);
}

// The colour a HUD text starts from: its leading colour code, else the
// default text colour.
void start_colour(const String& text, Ttween& tw) {
    if (!text.empty() && text[0] == u'\u00A9') {
        tw.r[0] = static_cast<uint8_t>(to_int(mid(text, 1, 3)));
        tw.g[0] = static_cast<uint8_t>(to_int(mid(text, 4, 3)));
        tw.b[0] = static_cast<uint8_t>(to_int(mid(text, 7, 3)));
    } else {
        tw.r[0] = 255;
        tw.g[0] = 220;
        tw.b[0] = 0;
    }
}

}  // namespace

void cmd_hudtxt(const String& player, const String& id, const String& given, const String& x, const String& y,
                const String& align, const String& valign, const String& size) {
    if (!hosting_in_game()) return;
    const int t = text_id(u"hudtxt(2)", id);
    if (t < 0) return;
    // Positions are held to what the message carries (16384 added, 16 bits).
    auto on_wire = [](const String& v) { return std::clamp(to_int(v), -16384, 49151); };
    const int to = to_int(player), px = on_wire(x), py = on_wire(y), a = to_int(align);
    const int va = valign.empty() ? 0 : to_int(valign), sz = size.empty() ? 13 : to_int(size);
    if (for_local(to)) hud_text_set(t, given, px, py, a, va, sz);
    const StringView text = StringView(given).substr(0, std::min<size_t>(given.size(), kHudTextMaxSent));
    send_hud(
        to,
        [&](Tudp_p& p) {
            p.wbyte(234);
            p.wbyte(static_cast<uint8_t>(t));
            p.wshort(static_cast<uint16_t>(text.size()));
            for (char16_t c : text) p.wshort(static_cast<uint16_t>(c));
            p.wshort(static_cast<uint16_t>(px + 16384));
            p.wshort(static_cast<uint16_t>(py + 16384));
            p.wbyte(static_cast<uint8_t>(a));
            p.wbyte(static_cast<uint8_t>(va));
            p.wbyte(static_cast<uint8_t>(sz));
        },
        1);
}

void cmd_hudtxtclear(const String& player) {
    if (!hosting_in_game()) return;
    const int to = to_int(player);
    if (for_local(to)) hud_texts_clear();
    send_hud(
        to,
        [](Tudp_p& p) {
            p.wbyte(234);
            p.wbyte(255);
        },
        1);
}

void cmd_hudtxtmove(const String& player, const String& id, const String& duration, const String& x,
                    const String& y) {
    if (!hosting_in_game()) return;
    const int t = text_id(u"hudtxtmove", id);
    if (t < 0) return;
    Ttween tw;
    tw.hudtext = -t;
    tw.mode = TWEEN_MOVE;
    tw.duration = to_int(duration);
    tw.x = {static_cast<float>(hud_pxm_x[static_cast<size_t>(t)]), static_cast<float>(to_int(x))};
    tw.y = {static_cast<float>(hud_pxm_y[static_cast<size_t>(t)]), static_cast<float>(to_int(y))};
    hud_tween(player, tw);
}

void cmd_hudtxtalphafade(const String& player, const String& id, const String& duration, const String& alpha) {
    if (!hosting_in_game()) return;
    const int t = text_id(u"hudtxtalphafade", id);
    if (t < 0) return;
    Ttween tw;
    tw.hudtext = -t;
    tw.mode = TWEEN_ALPHA;
    tw.duration = to_int(duration);
    tw.alpha = {hud_pxm_alpha[static_cast<size_t>(t)], to_float(alpha)};
    hud_tween(player, tw);
}

void cmd_hudtxtcolorfade(const String& player, const String& id, const String& duration, const String& r,
                         const String& g, const String& b) {
    if (!hosting_in_game()) return;
    const int t = text_id(u"hudtxtcolorfade", id);
    if (t < 0) return;
    Ttween tw;
    tw.hudtext = -t;
    tw.mode = TWEEN_COLOR;
    tw.duration = to_int(duration);
    start_colour(hud_pxm_txt[static_cast<size_t>(t)], tw);
    tw.r[1] = static_cast<uint8_t>(to_int(r));
    tw.g[1] = static_cast<uint8_t>(to_int(g));
    tw.b[1] = static_cast<uint8_t>(to_int(b));
    hud_tween(player, tw);
}

}  // namespace zk
