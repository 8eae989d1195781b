// HUD text commands. Each handler receives its arguments as the command table
// read them. The tweens of a HUD text are sent to the players as they are
// made; the server keeps none, having no screen of its own.
#include <cmath>

#include "client/gui/hudtext.h"
#include "console/commands.h"
#include "console/con.h"
#include "core/state.h"
#include "game/send.h"
#include "objects/tween.h"

namespace zk {

namespace {

bool hosting_in_game() { return e_server == 1 && (e_state_set == 1 || e_state_set == 2); }

// The text id of a tween command, or -1 (with the command's error line) when
// it names no slot.
int tween_text_id(StringView command, const String& id) {
    const int64_t n = to_long(id);
    if (n < 0 || n >= kHudTexts) {
        con(u"\u00A9255000000ERROR: " + String(command) + u" - text id out of bounds (0-199 expected)!");
        return -1;
    }
    return static_cast<int>(n);
}

// Sends the tween to its receivers (player 0: every joined player) and, on a
// client, starts it for the local player's own screen.
void hud_tween(const String& player, Ttween& tw) {
    const int to = to_int(player);
    auto write = [&](Tudp_p& p) {
        p.wbyte(54);
        tw.send(p);
    };
    if (to == 0) send_joined(write);
    else send_to(to, write);
    if (e_player && (to == 0 || to == e_player->id))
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

void cmd_hudtxt(const String&, const String&, const String&, const String&, const String&, const String&,
                const String&, const String&) {}
void cmd_hudtxtclear(const String&) {}

void cmd_hudtxtmove(const String& player, const String& id, const String& duration, const String& x,
                    const String& y) {
    if (!hosting_in_game()) return;
    const int t = tween_text_id(u"hudtxtmove", id);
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
    const int t = tween_text_id(u"hudtxtalphafade", id);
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
    const int t = tween_text_id(u"hudtxtcolorfade", id);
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
