// Building the in-game windows, the HUD console words, the HUD's message
// area, the colour-code stripper and the script fonts.
#include "client/gui/hud.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "client/gui/gamepad.h"
#include "client/gui/text.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/player.h"
#include "game/round.h"
#include "net/rcon.h"
#include "world/above.h"

namespace zk {

namespace {

// The title is an index into the language table l. The fixed 600 by 440 size is what lets
// hud_menu_setup centre each window by subtracting 300 and 220 from the middle of the screen.
std::shared_ptr<Tgui_win> window(int title, int x, int y) { return Tgui_win::Create(l[title], x, y, 600, 440); }

// A text box that takes over the lines of the box it replaces, so a rebuild
// keeps its text.
template <class Box>
std::shared_ptr<Box> box_keeping(const std::shared_ptr<Box>& old, const TguiRef& parent) {
    // The old box is still alive here because the caller's global is assigned only after this
    // function returns. Its lines are moved, not copied, so the replaced box is left without text;
    // on the first build there is no old box and the new one starts empty.
    std::vector<String> lines;
    if (old) lines = std::move(old->lines);
    auto tb = Box::Create(parent, 16, 25, 568, 374);
    tb->border = 1;
    tb->links = 1;
    tb->lines = std::move(lines);
    tb->update();
    return tb;
}

}  // namespace

// Each call replaces the global windows and widgets. A window has to be created before its widgets
// because they take it as parent. Only the briefing and server information text carries over to
// the new widgets.
void hud_menu_setup() {
    const int x = set_cw / 2 - 300, y = set_ch / 2 - 220;

    hud_w = window(231, x, y);
    hud_w_m = Tgui_hudmen::Create(hud_w, 10);
    hud_w_list1 = Tgui_slist::Create(hud_w, 16, 50, 279, 330);
    hud_w_list2 = Tgui_slist::Create(hud_w, 305, 50, 279, 330);
    for (const auto& list : {hud_w_list1, hud_w_list2}) {
        list->visible = 0;
        list->allowSelect = 0;
        list->vscr->visible = 0;
    }

    hud_w_br = window(727, x, y);
    hud_w_br_tb = box_keeping(hud_w_br_tb, hud_w_br);
    hud_w_br_close = Tgui_btn::Create(hud_w_br, l[31], 16, 404, 568);

    hud_w_si = window(728, x, y);
    hud_w_si_tb = box_keeping(hud_w_si_tb, hud_w_si);
    hud_w_si_close = Tgui_btn::Create(hud_w_si, l[31], 16, 404, 568);
    hud_w_si->visible = 0;

    hud_w_ban = window(279, x, y);
    hud_w_ban_tab = Tgui_tab::Create(hud_w_ban, {l[201], l[729]}, 16, 25);
    // Order matters from here: the widgets that follow go with tab 0 until the next SetTab, and
    // ClearTab ends the grouping before the close button shared by both tabs is created. That is
    // why the kick and remove buttons can use the same position.
    Tgui_tab::SetTab(hud_w_ban_tab, 0);
    hud_w_ban_plist = Tgui_plist::Create(hud_w_ban, 16, 65, 568, 334);
    hud_w_ban_kick = Tgui_btn::Create(hud_w_ban, l[730], 16, 404, 70);
    hud_w_ban_banip = Tgui_btn::Create(hud_w_ban, l[731], 91, 404, 80);
    hud_w_ban_banname = Tgui_btn::Create(hud_w_ban, l[732], 176, 404, 100);
    hud_w_ban_bankorb = Tgui_btn::Create(hud_w_ban, l[733], 281, 404, 100);
    hud_w_ban_bansteam = Tgui_btn::Create(hud_w_ban, u"Ban Steam", 386, 404, 100);
    Tgui_tab::SetTab(hud_w_ban_tab, 1);
    hud_w_ban_blist = Tgui_list::Create(hud_w_ban, 16, 65, 568, 334);
    hud_w_ban_remove = Tgui_btn::Create(hud_w_ban, l[734], 16, 404, 100);
    hud_w_ban_removeall = Tgui_btn::Create(hud_w_ban, l[348], 121, 404, 100);
    Tgui_tab::ClearTab();
    hud_w_ban_tab->showTab(0);
    hud_w_ban_close = Tgui_btn::Create(hud_w_ban, l[31], 494, 404, 90);

    hud_w_sv = window(281, x, y);
}

// ------------------------------------------------------------ console words

namespace {

bool in_game() { return e_state_set == 1 || e_state_set == 2; }
bool local_player_lives() { return e_player && e_player->health > 0; }
// The VIP plays on the CT side.
int side(int team) { return team == 3 ? 2 : team; }

}  // namespace

// Only selects the page; unlike hud_menu_page it doesn't open hud_w. The widget is centred again
// from its current width.
void hud_cmd_chooseteam() {
    if (!in_game() || !hud_w_m) return;
    hud_w_m->menu = 10;
    hud_w_m->x = set_cw / 2 - hud_w_m->w / 2;
    if (hud_w_br) hud_w_br->close();
    if (hud_w_si) hud_w_si->close();
}

void hud_cmd_buy(int page) {
    if (!in_game() || !hud_w_m || !local_player_lives()) return;
    // A buy menu setting that begins with '-' blocks the page. The empty test must come first, as
    // it guards the access to character 0.
    if (!set_sv_buymenu[1].empty() && set_sv_buymenu[1][0] == u'-') return;
    hud_w_m->menu = page;
}

void hud_cmd_radio(int page) {
    if (!in_game() || !hud_w_m || !local_player_lives()) return;
    hud_w_m->menu = page;
}

void hud_cmd_votemenu() {
    if (!in_game() || !hud_w_m) return;
    hud_w_m->menu = 100;
    Tgui_hudmen::votesetup();
}

void hud_cmd_bots() {
    if (!in_game() || !hud_w_m) return;
    // The bot page needs either the server itself or a client whose rcon login has been accepted.
    if (e_server != 1 && set_rcon_authstate != 1) return;
    hud_w_m->menu = 50;
}

bool hud_contextmenu_open() { return Thud_contextmenu::opened != 0; }

void hud_menu_page(int page, int open) {
    if (!hud_w_m) return;
    hud_w_m->menu = page;
    if (open == 1 && hud_w) hud_w->open(0, 0);
}

void hud_supply_menu(int type, int tx, int ty) {
    // The tile is stored before the page opens, so the supply page already has its building's
    // position.
    in_usex = tx;
    in_usey = ty;
    hud_menu_page(type == 15 ? 62 : 61, 1);
}

// With secondary at 1 the call toggles build mode: the first call turns it on and returns, the
// second turns it off and goes on to open page 60 if the tile under the tool accepts a building.
// Any other value just leaves build mode.
void hud_build_tool(const Tpl& player, int secondary) {
    if (secondary != 1) {
        in_buildmode = 0;
        return;
    }
    in_buildmode = in_buildmode == 1 ? 0 : 1;
    if (in_buildmode == 1) return;
    in_buildrot = player.rot;
    if (hud_buildplaceok(player, in_buildx, in_buildy, 0) == 1) hud_menu_page(60, 1);
}

// Returns true only if a slot was open, so the caller can tell whether the call closed anything.
bool hud_weapon_menu_close() {
    if (hud_slot == 0) return false;
    hud_slot = 0;
    hud_subslot = 0;
    return true;
}

void hud_open_serverinfo() {
    if (!hud_w_si || !hud_w_si_tb) return;
    hud_w_si_tb->vscr->scr = 0;
    hud_w_si->centerWithBorder();
    if (hud_w_si_tb->size() == 0) return;
    hud_w_si->open();
    hud_w_si->title = set_sv_name[1] + u" - " + l[600];
}

void hud_cmd_serverinfo() {
    if (!in_game() || !hud_w_si) return;
    if (hud_w_si->visible == 1) hud_w_si->close();
    else hud_open_serverinfo();
}

void hud_cmd_specplayer() {
    if (!in_game() || !e_player || set_sv_specmode[1] == 0) return;
    const Tpl& me = *e_player;
    // A living team member can't spectate; the dead and those without a team can.
    if (me.team >= 1 && me.health > 0) return;
    // Under "own team only" a dead player watches his side alone.
    const auto may_watch = [&me](const Tpl& p) {
        if (&p == &me || p.team < 1 || p.health <= 0) return false;
        return set_sv_specmode[1] != 2 || me.team < 1 || side(p.team) == side(me.team);
    };
    std::vector<int> ids;
    for (const auto& p : Tpl::list)
        if (may_watch(*p)) ids.push_back(p->id);
    if (ids.empty()) return;
    // Steps to the next id in list order and wraps. With ids 2, 5, 9, watching 5 gives 9, watching
    // 9 gives 2, and watching someone no longer eligible gives 2.
    const auto after = std::find(ids.begin(), ids.end(), me.specpl);
    const int target = after == ids.end() || after + 1 == ids.end() ? ids.front() : *(after + 1);
    hud_specmode = 2;
    game_syncspec(me.id, target);
    // A client only asks its server; its own copy steers the view meanwhile.
    if (e_server != 1 && e_player) e_player->specpl = target;
}

// ------------------------------------------------------------ message area

std::shared_ptr<Thud_msg> Thud_msg::add_action(StringView text, int r, int g, int b, int seconds) {
    // Expired lines go first, even when the call adds nothing, so they don't count towards the
    // line limit below.
    update();
    if (seconds <= 0) return nullptr;
    auto line = std::make_shared<Thud_msg>();
    line->txt[0] = String(text);
    line->r[0] = r;
    line->g[0] = g;
    line->b[0] = b;
    // The sum is unsigned so that it wraps instead of overflowing a signed integer: ms 2147483000
    // plus 1 second becomes -2147483296. This is why update compares through ms_difference and not
    // with a plain less-than.
    line->until = static_cast<int32_t>(static_cast<uint32_t>(ms) + static_cast<uint32_t>(seconds) * 1000u);
    list.push_back(line);
    while (list.size() > constants::kHudMessageLines) list.pop_front();
    return line;
}

void Thud_msg::update() {
    // Every line is tested, not just the front, because a newer line with a short duration can
    // expire before an older one.
    std::erase_if(list, [](const auto& line) { return ms_difference(line->until, ms) <= 0; });
}

// ------------------------------------------------------------ text and fonts

String hud_advanced_strip(StringView text) {
    String out(text);
    // Each pass removes the sign and the nine characters after it, so "©255000000Hi" becomes "Hi".
    // A code cut short at the end of the text is removed as far as it goes, since erase stops at
    // the end.
    for (size_t at; (at = out.find(u'\u00A9')) != String::npos;) out.erase(at, 10);
    return out;
}

void lua_font::SetFont(int size) {
    // The clamped size is also the index into list, so 5 uses slot 10 and 250 uses slot 100. Each
    // size is loaded once and then reused.
    current = std::clamp(size, 10, 100);
    const auto slot = static_cast<size_t>(current);
    // A font that did not load is tried again at the next call.
    if (!list[slot]) list[slot] = LoadImageFont(u"gfx/fonts/" + font, static_cast<int>(slot));
    SetImageFont(list[slot]);
}

void briefing_load(const String& path) {
    if (hud_w_br_tb) hud_w_br_tb->loadfile(path, 1);
}

}  // namespace zk
