// What the console's words change on the local screen (console/above.h).
#include <algorithm>
#include <utility>

#include "client/gui/flash.h"
#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/tileblend.h"
#include "console/above.h"
#include "console/actions.h"
#include "console/parse.h"
#include "core/commandline.h"
#include "game/above.h"
#include "game/maplook.h"
#include "world/particles.h"

namespace zk {

// Taking the larger value keeps a weak flash from cutting short a stronger one that is still
// running.
void flash_at_least(float intensity) { e_flash = std::max(e_flash, intensity); }

void shake_view(int power) {
    // Power 0 stops the shaking at once. Otherwise a weaker shake leaves a stronger one alone, and
    // the strength is capped, so 2000 becomes 1000.
    if (power == 0) e_quake = 0;
    else if (static_cast<float>(power) > e_quake) e_quake = static_cast<float>(std::min(power, 1000));
}

void chat_input_open(int kind) { hud_chat = kind; }

// A value other than 1, such as 0, also turns to 1.
void hud_specmode_toggle() { hud_specmode = hud_specmode == 1 ? 2 : 1; }

void nightvision_toggle() { e_nv = e_nv == 1 ? 0 : 1; }
void nightvision_off() { e_nv = 0; }

void hud_notice(StringView text, int r, int g, int b, int seconds) { Thud_msg::add_action(text, r, g, b, seconds); }

void hud_vote_screen_update() { Tgui_hudmen::updatevotescreen(); }

int64_t tile_blends() { return static_cast<int64_t>(Ttileblend::list.size()); }

void windows_close_all() { Tgui_win::closeall(); }

void bind_key(StringView key, StringView script) { Tbind::Create(key, script); }
void unbind_all() { Tbind::unbindall(); }

void hud_slot_reset() { hud_slot = 0; }

void gui_screen_size_apply() {
    scrw = set_cw;
    scrh = set_ch;
}

void hud_autobuy_set(std::vector<String> items) {
    // Clears what an earlier run left before the new list is taken; the state becomes 1 only when
    // there is something to buy.
    hud_autobuystate = hud_autobuy_primary = hud_autobuy_secondary = hud_autobuy_waiting = 0;
    hud_autobuy = std::move(items);
    if (!hud_autobuy.empty()) hud_autobuystate = 1;
}

void hud_autobuy_stop() { hud_autobuystate = 0; }

// Handles at most one line per call and does nothing while `hud_autobuy_waiting` is 1. Lines of
// fewer than two characters are passed over, and the run ends when no longer line remains.
void hud_autobuy_step(int team) {
    if (hud_autobuystate != 1 || hud_autobuy_waiting == 1) return;
    auto line = std::find_if(hud_autobuy.begin(), hud_autobuy.end(), [](const String& s) { return s.size() > 1; });
    if (line == hud_autobuy.end()) {
        hud_autobuystate = 0;
        return;
    }
    // Copied first, because erasing the line invalidates the iterator.
    const String buy = *line;
    hud_autobuy.erase(line);
    // The other side's rifles (and the T's defuse kit) are not for sale to
    // this player: such lines go unrun.
    const auto has = [&buy](const char16_t* word) { return find(buy, word) >= 0; };
    const bool foreign = team == 1 ? has(u"m4a1") || has(u"famas") || has(u"defuser") : has(u"ak47") || has(u"galil");
    // The line is already out of the list, so the next call goes on with the following one.
    if (foreign) return;
    // Marks that the command comes from the autobuy, only for as long as `parse` runs.
    in_autobuying = 1;
    parse(buy);
    in_autobuying = 0;
}

}  // namespace zk
