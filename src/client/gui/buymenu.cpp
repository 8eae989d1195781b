// The buy menu: the section page, the six weapon section pages (built in or
// from the server's custom layout), the weapon information panel and the
// money display. Whether a purchase is allowed is the buy rules' decision;
// the menu only disables the few buttons no team may use.
#include <algorithm>
#include <cmath>

#include "client/gui/hud.h"
#include "client/gui/hudpages.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "objects/weapons.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// Gives 0 when there is no local player. The team tests below compare with 1 or ask for more than
// 1, so 0 gets the lists of the other side but none of the buttons reserved for teams above 1.
int team_of_player() { return e_player ? e_player->team : 0; }

// The pointer stays owned by the table entry. A picture that only received the 2x2 fallback keeps
// isLoaded at 0, so it yields null here and is treated as absent.
const TImage* image_if_loaded(const Array<std::shared_ptr<TResGfx>>& table, int item) {
    if (!table.valid(item) || !table[item] || !table[item]->isLoaded) return nullptr;
    return table[item].get();
}

bool priced(int item) { return weapon_price.valid(item) && weapon_price[item] > 0; }

// The number an entry of a custom section names: its leading digits, 0 for a
// word; an overlong number is out of every table.
int entry_number(StringView entry) {
    // Reads an optional minus sign and the digits after it, and ignores the rest: "12abc" gives
    // 12, "-3" gives -3, "abc" and "-" give 0.
    const String t = trimstr(entry);
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == u'-';
    if (negative) ++i;
    int64_t v = 0;
    bool digits = false;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        digits = true;
        v = v * 10 + (t[i] - u'0');
        // Checked after each digit, so v stays far below the int64_t limit however long the entry
        // is. The cap is returned as a positive number even after a minus sign.
        if (v > 1000000) return 1000000;
    }
    if (!digits) return 0;
    return negative ? -static_cast<int>(v) : static_cast<int>(v);
}

std::vector<String> split(StringView text, char16_t by) {
    std::vector<String> parts;
    size_t start = 0;
    // Runs one step past the last character so that the final part is stored too. Empty parts are
    // kept: "a,,b" gives three parts, and an empty text gives one empty part.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == by) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

String with_dollar(int v) { return str(v) + u" $"; }

// The section preview of the hovered key on the section page.
struct Preview {
    // Weapon items in drawing order, with `spacing` as the horizontal step in pixels from one
    // picture to the next.
    std::vector<int> items;
    int spacing = 0;
};
// Takes the key of the section button, not the page number: key 3 previews what page 23 sells.
// Keys 6 and 7 buy one item directly, so their preview is that item alone. An unknown key gives an
// empty list, which the caller doesn't draw.
Preview section_preview(int key, int team) {
    const bool t1 = team == 1;
    switch (key) {
        case 1: return {{1, 2, 3, 4, 5, 6}, 35};
        case 2: return {{10, 11}, 30};
        case 3: return {t1 ? std::vector<int>{23, 20, 22, 24} : std::vector<int>{20, 21, 22, 24}, 40};
        case 4:
            return {t1 ? std::vector<int>{38, 30, 31, 34, 35, 36, 37} : std::vector<int>{39, 32, 33, 34, 35, 36, 37},
                    55};
        case 5: return {{40}, 0};
        case 6: return {{61}, 0};
        case 7: return {{62}, 0};
        case 8: return {{57, 58, 52, 51, 53, 56, 59, 41, 54}, 55};
        default: return {};
    }
}

String range_text(int range) {
    // The upper bounds differ in kind: 20 still reads l[248], 21 to 100 read l[249], 101 to 300
    // read l[250], and 301 is the first to read l[251].
    String word = range < 21 ? l[248] : range < 101 ? l[249] : range <= 300 ? l[250] : l[251];
    return word + u" (" + str(range) + u")";
}

String accuracy_text(int disp) {
    // Maps the dispersion to a text entry: 0 or less gives 256, 1 gives 257, 2 and 3 give 258, 4
    // and 5 give 259, and from 6 on it is 260.
    const int entry = disp <= 0 ? 256 : disp == 1 ? 257 : disp <= 3 ? 258 : disp <= 5 ? 259 : 260;
    return replace_all(l[entry], u"$1", str(disp));
}

}  // namespace

// A setting of up to two characters counts as no layout, so "1" or "1|" still shows the built-in
// pages.
bool buy_custom_layout(StringView setting) { return setting.size() > 2; }

std::vector<BuyButton> buy_section_buttons(int page, int team) {
    // Numbers the buttons from 1 in list order and places each at 30 times its key, so the third
    // stands at y 90. Changing the order of a list therefore changes its hotkeys.
    const auto keys = [](std::initializer_list<int> items) {
        std::vector<BuyButton> out;
        int key = 1;
        for (int item : items) {
            out.push_back({key, 30 * key, item, 1});
            ++key;
        }
        return out;
    };
    const bool t1 = team == 1;
    switch (page) {
        case 21: return keys({1, 2, 3, 4, 5, 6});
        case 22: return keys({10, 11});
        case 23: return keys({t1 ? 23 : 20, 21, 22, 24});
        case 24: {
            // The four scoped rifles stand one row apart from the three
            // plain ones: keys 4 to 7 at y 150 to 240.
            auto out = t1 ? keys({38, 30, 31, 34, 35, 36, 37}) : keys({39, 32, 33, 34, 35, 36, 37});
            for (size_t i = 3; i < out.size(); ++i) out[i].y += 30;
            return out;
        }
        case 25: return keys({40});
        case 26: {
            auto out = keys({57, 58, 52, 51, 53, 56, 59, 41, 54});
            // The index is a position in the list above: 5 is item 56 and 7 is item 41. Moving an
            // item in that list means changing these indexes as well.
            out[5].enabled = map_mission_bombspots > 0 && team > 1 ? 1 : 0;
            out[7].enabled = team > 1 ? 1 : 0;
            return out;
        }
        default: return {};
    }
}

// `section` counts from 1. With "1,2|10,x,11" section 2 gives item 10 on key 1 at y 30 and item 11
// on key 2 at y 60; the skipped "x" uses up no key.
std::vector<BuyButton> buy_custom_buttons(StringView setting, int section) {
    std::vector<BuyButton> out;
    const auto sections = split(setting, u'|');
    // A layout with fewer sections than pages gives an empty page instead of reading past the
    // list.
    if (section < 1 || static_cast<size_t>(section) > sections.size()) return out;
    int key = 1;
    for (const auto& entry : split(sections[static_cast<size_t>(section - 1)], u',')) {
        const int item = entry_number(entry);
        if (item <= 0 || item >= weapon_price.size() || !priced(item)) continue;
        out.push_back({key, 30 * key, item, 1});
        // At most nine buttons fit, since they use keys 1 to 9 and key 0 belongs to the close
        // button of the page.
        if (++key > 9) break;
    }
    return out;
}

// Integer division drops the remainder: a freq of 3 gives 60000 / 120 = 500, and 7 gives 60000 /
// 280 = 214. Zero is caught first because it would divide by zero.
int buy_rate_of_fire(int freq) { return freq == 0 ? 0 : 60000 / (40 * freq); }

std::vector<String> buy_weapon_lines(int item) {
    std::vector<String> out;
    if (!weapon_name.valid(item)) return out;
    // Reads one column of the weapon tables and gives 0 where that column has no entry for the
    // item, so tables of different lengths do no harm.
    const auto at = [item](const Array<int>& column) { return column.valid(item) ? column[item] : 0; };
    out.push_back(l[199] + u": " + weapon_name[item]);
    out.push_back(l[242] + u": " + with_dollar(at(weapon_price)));
    const int slot = at(weapon_slot);
    // Only items of slots 1 and 2 get the fighting figures. Item 41 is left out by number,
    // whatever its slot.
    if ((slot == 1 || slot == 2) && item != 41) {
        out.push_back(l[243] + u": " + str(at(weapon_damage)));
        out.push_back(l[244] + u": " + str(at(weapon_ammoin)) + u"|" + str(at(weapon_ammo)));
        out.push_back(l[245] + u": " + str(buy_rate_of_fire(at(weapon_freq))) + u" " + l[246]);
        out.push_back(l[247] + u": " + range_text(at(weapon_range)));
        const float speed = weapon_speed.valid(item) ? weapon_speed[item] : 0.0f;
        // The sign is turned, so a stored speed of -1.5 reads 15 and a positive one reads as a
        // negative number.
        out.push_back(l[252] + u": " + str(static_cast<int32_t>(std::lround(-speed * 10))));
        out.push_back(l[255] + u": " + accuracy_text(at(weapon_disp)));
        // At most one of these remarks is added. Items 10 and 11 show five times their damage
        // column, so 20 would read 100; the scoped items take their numbers from the z1 and z2
        // columns.
        if (item == 10 || item == 11) out.push_back(replace_all(l[262], u"$1", str(5 * at(weapon_damage))));
        else if (item == 31 || item == 33) out.push_back(replace_all(l[264], u"$1", str(at(weapon_damage_z1))));
        else if (item >= 34 && item <= 37)
            out.push_back(replace_all(replace_all(l[265], u"$1", str(at(weapon_damage_z1))), u"$2", str(at(weapon_damage_z2))));
        else if (item == 1 || item == 32) out.push_back(l[261]);
        else if (item == 2 || item == 39) out.push_back(l[263]);
    }
    if (item == 57 || item == 58) {
        out.push_back(l[266] + u": " + replace_all(l[267], u"$1", item == 57 ? u"65" : u"100"));
    }
    return out;
}

// Draws the button and returns 1 when it was pressed, after the purchase has been requested. An
// item outside the tables still gets a button, with an empty name and a price of 0.
int Tgui_hudmen::buyWpnButton(int bx, int by, int key, int item, int enabled) {
    const String name = weapon_name.valid(item) ? weapon_name[item] : String();
    const int price = weapon_price.valid(item) ? weapon_price[item] : 0;
    if (!button(bx, by, name, key, with_dollar(price), enabled, 240, image_if_loaded(weapon_img_k, item))) return 0;
    // The result of the request isn't looked at, so 1 means that the button was pressed and not
    // that the item was bought.
    game_buy(player_self(), item, 0, 1, 0);
    return 1;
}

void Tgui_hudmen::weaponinfo(int item) {
    box(275, 215, 305, 190);
    const auto win = par();
    const float wx = static_cast<float>(win ? win->x : x), wy = static_cast<float>(win ? win->y : y);
    const TImage* image = image_if_loaded(weapon_img_m, item);
    if (!image) image = image_if_loaded(weapon_img_d, item);
    // Turns the picture through 0.0 to 359.9 as ms runs over 3600; at ms 900 the angle is 90.
    if (image && set_menuvoxelweapons != 0) SetRotation(static_cast<float>(ms % 3600) / 10.0f);
    DrawImage(image, wx + 427, wy + 250);
    // The rotation is a setting of the drawing state, so it has to return to 0 before the text and
    // whatever is drawn later.
    SetRotation(0);
    float line_y = wy + 290;
    for (const auto& line : buy_weapon_lines(item)) {
        DrawText(line, wx + 280, line_y);
        line_y += 15;
    }
}

void Tgui_hudmen::moneyinfo() {
    box(514, 30, 70, 25);
    if (!e_player) return;
    const auto win = par();
    // x 579 is five pixels inside the right edge of the box, which ends at 514 + 70 = 584.
    DrawTextR(with_dollar(e_player->money), static_cast<float>((win ? win->x : x) + 579),
              static_cast<float>((win ? win->y : y) + 35));
}

void Tgui_hudmen::drawBuySectionPreview(const std::vector<int>& items, int spacing) {
    const auto win = par();
    float px = static_cast<float>((win ? win->x : x) + 300);
    const float py = static_cast<float>((win ? win->y : y) + 100);
    for (int item : items) {
        if (const TImage* image = image_if_loaded(weapon_img_m, item)) DrawImage(image, px, py);
        // The step is taken for a missing picture too, so the others keep their places. With
        // spacing 35 they stand at 300, 335 and 370 from the window's left.
        px += static_cast<float>(spacing);
    }
}

void Tgui_hudmen::custombuy(int section) {
    const auto win = par();
    const int wh = win ? win->h : h;
    const auto buttons = buy_custom_buttons(set_sv_buymenu[1], section);
    for (const auto& b : buttons) buyWpnButton(16, b.y, b.key, b.item, 1);
    if (button(16, wh - 76, l[32], -1, u"", 1, 240, nullptr)) menu = 20;
    if (button(16, wh - 46, l[31], 0, u"", 1, 240, nullptr)) close();
    // Looks up the hovered key among this page's buttons. The back and close buttons use -1 and 0,
    // which no weapon button has, so they bring up no panel.
    for (const auto& b : buttons)
        if (b.key == overn) weaponinfo(b.item);
    moneyinfo();
}

void Tgui_hudmen::draw_buy() {
    const auto win = par();
    const int ww = win ? win->w : w, wh = win ? win->h : h;
    const int team = team_of_player();
    // Draws one section button and switches `menu` to its page when pressed. The picture is a
    // sample item of that section, chosen by team where the sides differ.
    const auto section = [&](int by, int key, int text, int image_item, int page) {
        if (button(16, by, l[text], key, u"", 1, 240, image_if_loaded(weapon_img_k, image_item))) menu = page;
    };
    section(30, 1, 309, team == 1 ? 2 : 1, 21);
    section(60, 2, 310, 10, 22);
    section(90, 3, 311, 20, 23);
    section(120, 4, 312, team == 1 ? 30 : 32, 24);
    section(150, 5, 313, 40, 25);
    buyWpnButton(16, 210, 6, 61, 1);
    buyWpnButton(16, 240, 7, 62, 1);
    section(270, 8, 316, 58, 26);
    if (button(16, wh - 46, l[31], 0, u"", 1, 240, nullptr)) close();
    if (button(ww - 256, wh - 76, l[318], -1, u"", 1, 240, nullptr)) {
        parse(u"autobuy");
        close();
    }
    if (button(ww - 256, wh - 46, l[317], -1, u"", 1, 240, nullptr)) {
        parse(u"rebuy");
        close();
    }
    // The preview lists are those of the built-in pages, so they are left out when the server's
    // own layout decides what a section holds.
    if (!buy_custom_layout(set_sv_buymenu[1])) {
        const Preview preview = section_preview(overn, team);
        if (!preview.items.empty()) drawBuySectionPreview(preview.items, preview.spacing);
    }
    moneyinfo();
}

void Tgui_hudmen::draw_buy_section() {
    const auto win = std::dynamic_pointer_cast<Tgui_win>(par());
    if (win) win->title = title;
    if (buy_custom_layout(set_sv_buymenu[1])) {
        // Pages 21 to 26 become sections 1 to 6 of the custom layout.
        custombuy(menu - 20);
        return;
    }
    const int wh = win ? win->h : h;
    std::vector<BuyButton> buttons;
    // Page 24 stays empty without a local player, while the other pages are then built for team 0.
    if (menu != 24 || e_player) buttons = buy_section_buttons(menu, team_of_player());
    for (const auto& b : buttons) buyWpnButton(16, b.y, b.key, b.item, b.enabled);
    if (button(16, wh - 76, l[32], -1, u"", 1, 240, nullptr)) menu = 20;
    if (button(16, wh - 46, l[31], 0, u"", 1, 240, nullptr)) close();
    for (const auto& b : buttons)
        if (b.key == overn) weaponinfo(b.item);
    moneyinfo();
}

}  // namespace zk
