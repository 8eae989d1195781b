// The team, look, radio, bot, building and supply pages of the in-game menu.
#include "client/gui/hudpages.h"

#include <algorithm>

#include "client/gui/hud.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "lua/bots.h"
#include "net/server_start.h"
#include "objects/dynobject.h"
#include "objects/weapons.h"

namespace zk {

namespace {


bool hosting() { return e_server == 1; }
// The bottom buttons are placed by subtracting from this height, so they follow the parent window;
// a widget without a parent uses its own height.
int window_height(const Tgui& widget) {
    const auto win = widget.par();
    return win ? win->h : widget.h;
}
String in_brackets(int n) { return u"(" + str(n) + u")"; }
String hud_with_dollar(int v) { return str(v) + u" $"; }

String team_name(int team) { return gmode_team_name(team, 292, 293); }

// The looks of a team's page: language texts for looks 0..3.
std::array<int, 4> look_texts(int page) {
    // Page 12 has the same looks in every game mode; only the other team's page switches texts in
    // mode 4.
    if (page == 12) return {304, 305, 306, 307};
    if (set_sv_gamemode[1] == 4) return {296, 297, 298, 299};
    return {300, 301, 302, 303};
}

// Zero takes the plural word too: only exactly 1 uses text 229.
String bots_word(int n) { return n == 1 ? u"1 " + l[229] : str(n) + u" " + l[163]; }

}  // namespace

// ---------------------------------------------------------------- tables

std::vector<RadioButton> radio_buttons(int page) {
    // One table per radio page, each row holding key, y, text and message number. Page 42 starts
    // at 60 instead of 100 because nine rows of 30 pixels have to end above the close button. An
    // unknown page gives an empty list, which leaves just that button.
    switch (page) {
        case 40:
            return {{1, 100, 322, 6}, {2, 130, 323, 32}, {3, 160, 324, 23},
                    {4, 190, 325, 24}, {5, 220, 326, 13}, {6, 250, 327, 11}};
        case 41:
            return {{1, 100, 328, 15}, {2, 130, 329, 10}, {3, 160, 330, 30},
                    {4, 190, 331, 14}, {5, 220, 332, 31}, {6, 250, 333, 25}};
        case 42:
            return {{1, 60, 334, 0},  {2, 90, 335, 9},  {3, 120, 336, 1}, {4, 150, 337, 5}, {5, 180, 338, 17},
                    {6, 210, 339, 26}, {7, 240, 340, 2}, {8, 270, 341, 22}, {9, 300, 342, 8}};
        default: return {};
    }
}

int radio_number(const RadioButton& button) {
    // Recognised by its text, not its number. The draw is random, so call this once per press and
    // keep the result; a second call may give the other number.
    if (button.text == 334) return Rand(1, 2) == 1 ? 0 : 28;
    return button.number;
}

BotCounts bot_counts() {
    BotCounts c;
    c.t = bot_count(1, 0);
    c.c = bot_count(2, 0);
    // Counts everyone, humans and bots alike, because it is compared with the player limit.
    c.n = static_cast<int>(Tpl::list.size());
    c.living = bot_count(0, 1);
    c.max = set_sv_maxplayers[1];
    return c;
}

// Indexed by key, with element 0 unused and left at 0. Adding bots or filling up needs a free
// place: with 32 of 32 players, keys 2, 3 and 7 are off, while removing depends only on there
// being bots to remove.
std::array<int, 10> bot_page_enabled(const BotCounts& c) {
    std::array<int, 10> on{};
    const int room = c.n < c.max ? 1 : 0;
    on[1] = c.living > 0 ? 1 : 0;
    on[2] = on[3] = room;
    on[4] = c.t > 0 ? 1 : 0;
    on[5] = c.c > 0 ? 1 : 0;
    on[6] = c.t + c.c > 0 ? 1 : 0;
    on[7] = room;
    on[8] = on[9] = 1;
    return on;
}

void hud_rcon_command(StringView command) {
    // The password is checked before the connection, so when both are missing only the password
    // message appears.
    if (set_rcon_pw.empty()) {
        con(kRed + u"ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!");
    } else if (e_state_set == 2) {
        cmd_rcon(String(command));
    } else {
        con(kRed + u"ERROR: You are not connected to a server. Can't use rcon.");
    }
}

// Lists the entries of the supply string that can be shown, each character being a weapon number.
// Zero, unknown and unnamed entries are dropped without leaving a gap on screen, but keys keep the
// original position: for the entries 4, 0, 7 with 4 and 7 named, the buttons are key 1 at y 30 and
// key 3 at y 60.
std::vector<SupplyButton> supply_buttons(StringView setting, int page) {
    std::vector<SupplyButton> out;
    // Page 61 stops after six positions, the other supply page after ten.
    const size_t last = page == 61 ? 5 : 9;
    int y = 30;
    for (size_t j = 0; j < setting.size() && j <= last; ++j) {
        const int item = setting[j];
        if (item == 0 || item >= weapon_name.size() || weapon_name[item].empty()) continue;
        const int pos = static_cast<int>(j);
        out.push_back({pos, pos + 1, y, item});
        // A wider step after position 5 sets the last four apart: a full list runs from 30 to 180
        // and goes on from 230 to 320. If position 5 is not shown, there is no such gap.
        y += j == 5 ? 50 : 30;
    }
    return out;
}

const std::vector<BuildButton>& build_buttons() {
    // Columns are x, y, key, type and the x of the "X" button. Key and type differ in places: key
    // 7 builds type 8 and key 8 type 7. The right column has key -1, so only the mouse chooses it.
    // Each "X" sits 5 pixels right of its button, as in 16 + 240 + 5 = 261.
    static const std::vector<BuildButton> buttons = {
        {16, 30, 1, 1, -1},   {16, 60, 2, 2, -1},    {16, 110, 3, 3, -1},   {16, 140, 4, 4, -1},
        {16, 170, 5, 5, -1},  {16, 220, 6, 6, 261},  {16, 250, 7, 8, 261},  {16, 280, 8, 7, 261},
        {314, 280, -1, 13, 559}, {16, 310, 9, 9, 261}, {314, 310, -1, 14, 559},
    };
    return buttons;
}

// ---------------------------------------------------------------- pages

void Tgui_hudmen::choose_team(int team, int look) {
    // Set before game_team() so that a page chosen during that call would not be overwritten by
    // the loading page.
    menu = 1;
    game_team(player_self(), team, look, 1, 0, 0);
    // Only the team choice puts the briefing and the server information
    // away; a look is chosen with them left as they are.
    if (look != 5) return;
    if (hud_w_br) hud_w_br->close();
    if (hud_w_si) hud_w_si->close();
}

// Look 5 tells choose_team() that this is the team choice and not a look. Team numbers do not
// follow the keys here: key 5 sends team 4 and key 6 sends team 0.
void Tgui_hudmen::draw_team() {
    if (button(16, 100, team_name(1), 1, in_brackets(Tpl::count_t()), 1, 240, nullptr)) choose_team(1, 5);
    if (button(16, 130, team_name(2), 2, in_brackets(Tpl::count_ct()), 1, 240, nullptr)) choose_team(2, 5);
    if (button(16, 190, l[294], 5, u"", 1, 240, nullptr)) choose_team(4, 5);
    if (button(16, 220, l[295], 6, u"", 1, 240, nullptr)) choose_team(0, 5);
    if (button(16, window_height(*this) - 46, l[31], 0, u"", 1, 240, nullptr)) close();
}

void Tgui_hudmen::draw_look() {
    const int team = menu == 11 ? 1 : 2;
    // Repeated each frame, because update() sets the title back to the unfinished form without the
    // team name.
    title = l[291] + u" - " + team_name(team);
    if (auto win = std::dynamic_pointer_cast<Tgui_win>(par())) win->title = title;
    const auto texts = look_texts(menu);
    for (int look = 0; look < 4; ++look) {
        if (button(16, 100 + 30 * look, l[texts[static_cast<size_t>(look)]], look + 1,
                   in_brackets(Tpl::count_look(team, look)), 1, 240, nullptr))
            choose_team(team, look);
    }
    // The fifth choice sends look 4, one past the four that have texts and counts of their own.
    if (button(16, 250, l[294], 5, u"", 1, 240, nullptr)) choose_team(team, 4);
    const int wh = window_height(*this);
    // In mode 4 the page of team 1 offers no way back to the team choice.
    const bool back = !(menu == 11 && set_sv_gamemode[1] == 4);
    if (back && button(16, wh - 76, l[32], -1, u"", 1, 240, nullptr)) menu = 10;
    if (button(16, wh - 46, l[31], 0, u"", 1, 240, nullptr)) close();
}

void Tgui_hudmen::draw_radio() {
    for (const auto& b : radio_buttons(menu)) {
        if (!button(16, b.y, l[b.text], b.key, u"", 1, 240, nullptr)) continue;
        game_message(player_self(), 3, str(radio_number(b)), 1, 0);
        close();
    }
    if (button(16, window_height(*this) - 46, l[27], 0, u"", 1, 240, nullptr)) close();
}

void Tgui_hudmen::draw_bots() {
    // Taken once at the top, so the brackets, the enabled keys and the panel agree with each
    // other; the effect of a press shows in the next frame.
    const BotCounts c = bot_counts();
    const auto on = bot_page_enabled(c);
    const bool host = hosting();
    // Each row: its key, y, text, info, host action, client command, closes.
    const auto row = [&](int key, int by, int text, const String& info, auto host_action, StringView command,
                         bool closes) {
        if (!button(16, by, l[text], key, info, on[static_cast<size_t>(key)], 240, nullptr)) return;
        if (host) host_action();
        else hud_rcon_command(command);
        if (closes) close();
    };
    row(1, 30, 343, u"", [] { bot_killall(); }, u"bot_kill", true);
    row(2, 80, 344, in_brackets(c.t), [] { bot_add(1, u""); }, u"bot_add_t", false);
    row(3, 110, 345, in_brackets(c.c), [] { bot_add(2, u""); }, u"bot_add_ct", false);
    row(4, 160, 346, in_brackets(c.t), [] { bot_remove(1); }, u"bot_remove_t", false);
    row(5, 190, 347, in_brackets(c.c), [] { bot_remove(2); }, u"bot_remove_ct", false);
    row(6, 240, 348, in_brackets(c.t + c.c), [] { bot_remove(-1); }, u"bot_remove_all", true);
    if (host && button(16, 270, l[349], 7, u"", on[7], 240, nullptr)) {
        bot_join_team = 0;
        bot_join_timer = 0;
        // Asks for as many bots as there are free places, for example 7 with 3 of 10 players. Key
        // 7 is enabled only when there is room, so the number is at least 1.
        bot_join = c.max - c.n;
        close();
    }
    if (button(16, 300, l[350], 8, u"", 1, 240, nullptr)) menu = 51;
    if (button(16, 330, l[351], 9, u"", 1, 240, nullptr)) menu = 52;
    if (button(16, window_height(*this) - 46, l[31], 0, u"", 1, 240, nullptr)) close();

    box(275, 55, 305, 100);
    const auto win = par();
    // Text is placed in screen coordinates while box() takes page ones; 280 against 275 leaves 5
    // pixels of padding.
    const float px = static_cast<float>((win ? win->x : x) + 280), py = static_cast<float>(win ? win->y : y);
    DrawText(l[352], px, py + 60);
    DrawText(str(Tpl::count_t()) + u" " + l[354] + u", " + bots_word(c.t), px, py + 75);
    DrawText(l[353], px, py + 100);
    DrawText(str(Tpl::count_ct()) + u" " + l[354] + u", " + bots_word(c.c), px, py + 115);
    box(275, 215, 305, 50);
    DrawText(l[355] + u": " + str(c.t + c.c), px, py + 220);
    if (host) DrawText(l[356] + u": " + str(set_bot_skill), px, py + 240);
}

// One drawing routine for both setting pages, skill on 51 and weapons on 52. Keys are one above
// the value, so key 1 chooses 0.
void Tgui_hudmen::draw_bot_setting() {
    const bool skills = menu == 51;
    const bool host = hosting();
    const int count = skills ? 5 : 8;
    const int first_text = skills ? 357 : 364;
    const int first_y = skills ? 150 : 90;
    // A reference, so the assignment below writes straight into the setting that belongs to this
    // page.
    int& setting = skills ? set_bot_skill : set_bot_weapons;
    for (int v = 0; v < count; ++v) {
        // The host's current value is greyed out. A client can press every value, since its own
        // copy is not compared.
        const int enabled = host && v == setting ? 0 : 1;
        if (!button(16, first_y + 30 * v, l[first_text + v], v + 1, u"", enabled, 240, nullptr)) continue;
        if (host) setting = v;
        else hud_rcon_command(String(skills ? u"bot_skill " : u"bot_weapons ") + str(v));
        close();
    }
    const int wh = window_height(*this);
    if (button(16, wh - 76, l[32], -1, u"", 1, 240, nullptr)) menu = 50;
    if (button(16, wh - 46, l[27], 0, u"", 1, 240, nullptr)) close();
}

void Tgui_hudmen::draw_build() {
    if (e_player) {
        // Copied before the loop, which goes on after a press, so later rows do not read e_player
        // again once game_build() has run.
        const int id = e_player->id, team = e_player->team;
        for (const auto& b : build_buttons()) {
            const String name = do_name.valid(b.type) ? do_name[b.type] : String();
            const int price = do_price.valid(b.type) ? do_price[b.type] : 0;
            // Only type 2 is built with the chosen rotation; the others get 0. This local hides
            // the rot that draw() advances.
            const float rot = b.type == 2 ? in_buildrot : 0.0f;
            if (button(b.x, b.y, name, b.key, hud_with_dollar(price), 1, 240, nullptr)) {
                game_build(id, team, b.type, in_buildx, in_buildy, 0, 0, 0, rot, 1);
                close();
            }
            // The "X" sends the same type with 65535 for both coordinates in place of the build
            // position. Rows with -1 have no such button.
            if (b.xbutton_x >= 0 && fbutton(b.xbutton_x, b.y, u"X", 25, 1)) {
                game_build(id, team, b.type, 65535, 65535, 0, 0, 0, rot, 1);
                close();
            }
        }
    }
    if (button(16, window_height(*this) - 46, l[27], 0, u"", 1, 240, nullptr)) close();
    moneyinfo();
}

void Tgui_hudmen::draw_supply() {
    if (e_player) {
        const int client = hosting() ? 0 : 1;
        for (const auto& b : supply_buttons(set_sv_supply[1], menu)) {
            if (!button(16, b.y, weapon_name[b.item], b.key, u"", 1, 240, nullptr)) continue;
            // Sends the position in the supply string counted from 1, not the weapon number, so
            // hidden entries do not shift what is asked for.
            game_use(e_player->id, 150, b.position + 1, in_usex, in_usey, client);
            close();
        }
    }
    if (button(16, window_height(*this) - 46, l[27], 0, u"", 1, 240, nullptr)) close();
}

}  // namespace zk
