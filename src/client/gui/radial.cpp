// The radial menu: filling the ring for a page, reading the right stick and
// carrying out the chosen sector.
#include "client/gui/radial.h"

#include <cmath>

#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/hudpages.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// Runs the menu as a ring of sectors steered with the right stick. draw() refills the shared item
// arrays through Setup(), turns the stick into a sector with SelectedSector(), paints the ring and
// hands a choice to Act(). A sector is an action type, a value, a label and a price, and the type
// decides what the value means: a page, an item, a team or a position.
// gamepad_radial_last_selected carries the pointed-at sector from frame to frame, so that letting
// the stick go counts as choosing it. Setup() has to run before the arrays are read, since they
// hold one page at a time.
constexpr float kPi = 3.14159265f;
constexpr int kStickPress = 8;  // the right stick's button, which opens page 30

bool stick_held() { return gamepad_btn_down[kStickPress] != 0; }

void close_menu() {
    if (hud_w_m) hud_w_m->close();
}

void set_page(int page) {
    if (hud_w_m) hud_w_m->menu = page;
}

// A choice that closes the menu holds shots back for a moment, so that the
// confirming trigger does not fire the weapon.
void closed_by_choice() {
    gamepad_shoot_block_until = ms + 250;
    play(sfx_hud_select, 0, 1.0f);
    // If the old sector were kept, draw() would take the next centred stick for a release over it
    // and act again.
    gamepad_radial_last_selected = -1;
}

int radial_local_id() { return player_self(); }

// The item of a sector for its image: the bought or selected type, or the
// type at a supply position.
int sector_item(int i) {
    // The index is made before any check, so callers pass sectors below current_item_count.
    const auto k = static_cast<size_t>(i);
    const int type = TRadialMenu::item_action_type[k], value = TRadialMenu::item_action_val[k];
    if (type == 1 || type == 7) return value;
    if (type == 11) {
        const String& supply = set_sv_supply[1];
        // Positions count from 1, as Setup() stores them. A value of 0 would wrap to a huge index
        // and fail the bound test, giving item 0.
        const auto pos = static_cast<size_t>(value - 1);
        return pos < supply.size() ? static_cast<int>(supply[pos]) : 0;
    }
    return 0;
}

// The image items of the buy sections on page 20.
int section_image(int page) {
    // Pages 21 and 24 show a different item for team 1; without a local player the other team's
    // item is used.
    const bool t1 = e_player && e_player->team == 1;
    switch (page) {
        case 21: return t1 ? 2 : 1;
        case 22: return 10;
        case 23: return 20;
        case 24: return t1 ? 30 : 32;
        case 25: return 40;
        case 26: return 58;
        default: return 0;
    }
}

// Marks the sectors that get a dimmed slice: closing actions and those labelled back, cancel or
// close. The labels are compared as translated text, so an entry whose name equals one of them is
// dimmed too.
bool quiet_sector(int i) {
    const auto k = static_cast<size_t>(i);
    const String& t = TRadialMenu::item_names[k];
    return TRadialMenu::item_action_type[k] == 4 || t == l[TRadialMenu::back_key] ||
           t == l[TRadialMenu::cancel_key] || t == l[TRadialMenu::close_key];
}

// The count must be above 0, because the sector width divides by it; draw() leaves before this on
// an empty page.
void draw_ring(int page, int selected) {
    const int count = TRadialMenu::current_item_count;
    const float w = 360.0f / static_cast<float>(count);
    const float cx = static_cast<float>(scrw) / 2, cy = static_cast<float>(scrh) / 2;
    const float saved_scale = CONST_SMART_SCALE;
    // The scale is a global changed for the length of this function. An early return added below
    // would leave it at 0 for later drawing.
    CONST_SMART_SCALE = 0;
    // Sector 0 is centred on 270 degrees, the top of the screen since y grows downward. With 4
    // sectors each is 90 wide, so sector 0 covers 225 to 315 and sector 1 lies to the right.
    const auto from = [w](int i) { return 270.0f + static_cast<float>(i) * w - w / 2; };
    for (int i = 0; i < count; ++i)
        if (quiet_sector(i)) TRadialMenu::DrawFadedSliceStrip(cx, cy, 60, 180, from(i), from(i) + w, 0.45f);
    if (selected >= 0) TRadialMenu::DrawFadedSliceStrip(cx, cy, 60, 180, from(selected), from(selected) + w, 0.5f);
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        const float a = (270.0f + static_cast<float>(i) * w) * kPi / 180;
        const float sx = cx + std::cos(a) * 120, sy = cy + std::sin(a) * 120;
        const int type = TRadialMenu::item_action_type[k];
        int item = sector_item(i);
        // On page 20 a type 0 sector holds a page number, which stands for its section's image. On
        // other pages the back sector keeps item 0.
        if (page == 20 && type == 0) item = section_image(TRadialMenu::item_action_val[k]);
        if (weapon_img_m.valid(item) && weapon_img_m[item] && weapon_img_m[item]->isLoaded)
            DrawImage(weapon_img_m[item].get(), sx, sy);
        const bool weapon = type == 1 || type == 7;
        // Names on page 60 and supply names stay on one line; the others may break in two.
        const int split = page == 60 || type == 11 ? 0 : 1;
        if (!weapon) TRadialMenu::DrawSectorText(TRadialMenu::item_names[k], sx, sy, split, 1.0f);
        if (page != 30 && TRadialMenu::item_price[k] > 0)
            DrawTextC(str(TRadialMenu::item_price[k]) + u" $", sx, sy + 15);
        // The selected label and price are drawn again in yellow over the first pass, and the
        // colour is set back to white so the next sectors are not tinted.
        if (i == selected) {
            SetColor(255, 220, 0);
            if (!weapon) TRadialMenu::DrawSectorText(TRadialMenu::item_names[k], sx, sy, split, 1.0f);
            if (page != 30 && TRadialMenu::item_price[k] > 0)
                DrawTextC(str(TRadialMenu::item_price[k]) + u" $", sx, sy + 15);
            SetColor(255, 255, 255);
        }
    }
    if (e_player) DrawTextC(str(e_player->money) + u" $", cx, cy);
    CONST_SMART_SCALE = saved_scale;
}

// On the weapon ring a pointed-at weapon is taken as soon as the stick's
// button is let go; anything else only drops the selection.
void act_weapon_ring(int selected) {
    // For -1 this wraps to a huge index, which is why the type is read only when selected is 0 or
    // more.
    const auto k = static_cast<size_t>(selected);
    const int type = selected >= 0 ? TRadialMenu::item_action_type[k] : -1;
    if (type == 4 || type == 7) {
        if (type == 7) game_selectweapon(radial_local_id(), TRadialMenu::item_action_val[k], 255, 1);
        close_menu();
        closed_by_choice();
    }
    gamepad_radial_last_selected = -1;
}

}  // namespace

// This list has to agree with the cases in Setup(). A page named here but not filled there has no
// sectors, and draw() returns 0 for it.
int TRadialMenu::IsRadial(int page) {
    switch (page) {
        case 10:
        case 11:
        case 12:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 30:
        case 31:
        case 40:
        case 41:
        case 60:
        case 61:
        case 62: return 1;
        default: return 0;
    }
}

// Compares addresses, so it is true for the HUD window itself and not for another window showing
// the same page. Unlike IsOpen(), it asks neither for a connected gamepad nor for a visible
// window.
bool hud_gamepad_page(const Tgui_win& window) {
    return hud_w && hud_w.get() == &window && hud_w_m && TRadialMenu::IsRadial(hud_w_m->menu) == 1;
}

int TRadialMenu::IsOpen() {
    return gamepad_connected && hud_w && hud_w_m && hud_w->visible == 1 && IsRadial(hud_w_m->menu) ? 1 : 0;
}

void TRadialMenu::AddItem(StringView text, int type, int value, int price) {
    // Entries beyond kSectors are dropped without notice, so the order of adding decides which
    // ones a full ring keeps.
    if (current_item_count >= kSectors) return;
    const auto k = static_cast<size_t>(current_item_count++);
    item_names[k] = String(text);
    item_action_type[k] = type;
    item_action_val[k] = value;
    item_price[k] = price;
}

// An item number outside the tables still gets a sector, with an empty name or a price of 0.
void TRadialMenu::AddWeapon(int item) {
    if (item <= 0 || current_item_count >= kSectors) return;
    const String name = weapon_name.valid(item) ? weapon_name[item] : String();
    AddItem(name, 1, item, weapon_price.valid(item) ? weapon_price[item] : 0);
}

// Clears all four arrays first, so nothing of the former page stays behind. Since draw() calls
// this each time, changes in the player's items or supply show at once, but a sector number may
// then mean a different entry.
void TRadialMenu::Setup(int page) {
    item_names.fill(String());
    item_action_type.fill(0);
    item_action_val.fill(0);
    item_price.fill(0);
    current_item_count = 0;
    // Each weapon list ends with a type 0 sector of value 20, which leads back to the section
    // page.
    const auto weapons = [](std::initializer_list<int> items) {
        for (int item : items) AddWeapon(item);
        AddItem(l[back_key], 0, 20, 0);
    };
    const auto cancel = [] { AddItem(l[cancel_key], 4, 0, 0); };
    switch (page) {
        case 10:
            AddItem(l[292], 0, 11, 0);
            AddItem(l[293], 0, 12, 0);
            AddItem(l[294], 2, 4, 0);
            AddItem(l[295], 2, 0, 0);
            cancel();
            break;
        case 11:
        case 12: {
            // The type carries the team: Act() turns 5 into team 1 and 6 into team 2. Page 11
            // takes labels 300 to 303 and page 12 takes 304 to 307, with the look 0 to 3 as value;
            // value 4 is the extra choice after them.
            const int type = page == 11 ? 5 : 6;
            const int first = page == 11 ? 300 : 304;
            for (int look = 0; look < 4; ++look) AddItem(l[first + look], type, look, 0);
            AddItem(l[294], type, 4, 0);
            AddItem(l[back_key], 0, 10, 0);
            break;
        }
        case 20:
            AddItem(l[312], 0, 24, 0);
            AddItem(l[311], 0, 23, 0);
            AddItem(l[310], 0, 22, 0);
            AddItem(l[309], 0, 21, 0);
            AddItem(l[313], 0, 25, 0);
            AddItem(l[316], 0, 26, 0);
            AddItem(l[317], 3, 1, 0);
            AddItem(l[318], 3, 2, 0);
            cancel();
            break;
        case 21: weapons({1, 2, 3, 4, 5, 6}); break;
        case 22: weapons({10, 11}); break;
        case 23: weapons({20, 21, 22, 24, 23}); break;
        case 24: weapons({30, 32, 35, 34, 38, 39, 31, 33, 36, 37}); break;
        case 25: weapons({40}); break;
        case 26: weapons({57, 58, 52, 51, 53, 56, 59, 41, 54}); break;
        case 30:
            if (e_player) {
                for (const auto& item : Titem::list) {
                    // Keeps the local player's own items; the slot test below then leaves out
                    // types whose slot is not 1 to 10.
                    if (item->player != e_player->id || !weapon_slot.valid(item->typ)) continue;
                    const int slot = weapon_slot[item->typ];
                    if (slot >= 1 && slot <= 10) AddItem(weapon_name[item->typ], 7, item->typ, 0);
                }
            }
            cancel();
            break;
        case 31:
            AddItem(l[855], 8, 1, 0);
            AddItem(l[856], 8, 2, 0);
            AddItem(l[851], 8, 5, 0);
            AddItem(l[319], 8, 3, 0);
            AddItem(l[320], 8, 4, 0);
            AddItem(l[835], 8, 6, 0);
            cancel();
            break;
        case 40:
        case 41:
            for (const auto& b : radio_buttons(page)) AddItem(l[b.text], 9, b.number, 0);
            cancel();
            break;
        case 60:
            // The order of this list is the order around the ring, clockwise from the top; the
            // value given to game_build is the type, not the place in the list.
            for (int type : {1, 2, 3, 4, 5, 6, 8, 7, 13, 9, 14})
                AddItem(do_name.valid(type) ? do_name[type] : String(), 10, type,
                        do_price.valid(type) ? do_price[type] : 0);
            cancel();
            break;
        case 61:
        case 62:
            // Stores the supply position plus 1, not the item. sector_item() takes the 1 off again
            // to find the image, and Act() passes the stored number on to game_use.
            if (e_player)
                for (const auto& b : supply_buttons(set_sv_supply[1], page))
                    AddItem(weapon_name[b.item], 11, b.position + 1, 0);
            cancel();
            break;
        default: break;
    }
}

// Returns -1 for a centred stick or an empty ring. The distance test is negated so that a NaN from
// the stick also gives -1 instead of reaching the cast below.
int TRadialMenu::SelectedSector(float x, float y, int count) {
    // A small margin keeps a stick resting exactly at 0.3 from selecting.
    if (count <= 0 || !(x * x + y * y > 0.09f + 1e-6f)) return -1;
    const float w = 360.0f / static_cast<float>(count);
    // Turns the angle into degrees clockwise from the top: straight up is (0, -1), which gives
    // -90, then 270, then 0.
    float angle = std::atan2(y, x) * 180 / kPi;
    if (angle < 0) angle += 360;
    angle -= 270;
    if (angle < 0) angle += 360;
    // Half a width is added because sectors are centred on their angle. With 4 sectors, 350
    // degrees gives (350 + 45) / 90 = 4.39, and the modulo brings 4 back to sector 0.
    return static_cast<int>((angle + w / 2) / w) % count;
}

// Breaks a label of more than 12 characters at the space nearest its middle; on a tie the earlier
// space wins. In "aaaa bbbb cccc" the middle is 7 and the spaces are at 4 and 9, so the lines are
// "aaaa bbbb" and "cccc". Without a space the label stays whole.
std::vector<String> TRadialMenu::SectorLines(StringView text, int split) {
    if (split == 0 || text.size() <= 12) return {String(text)};
    const size_t half = text.size() / 2;
    size_t best = StringView::npos, distance = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u' ') continue;
        const size_t d = i > half ? i - half : half - i;
        if (best == StringView::npos || d < distance) {
            best = i;
            distance = d;
        }
    }
    if (best == StringView::npos) return {String(text)};
    return {trimstr(text.substr(0, best)), trimstr(text.substr(best + 1))};
}

void TRadialMenu::DrawSectorText(StringView text, float x, float y, int split, float alpha) {
    SetAlpha(alpha);
    const auto lines = SectorLines(text, split);
    // Centres the block on y: one line sits at y, two at y - 7 and y + 7.
    float ly = y - 7.0f * static_cast<float>(lines.size() - 1);
    for (const auto& line : lines) {
        DrawTextC(line, x, ly);
        ly += 14;
    }
    SetAlpha(1);
}

// Approximates the curved band with 16 flat four-cornered pieces, so a 90 degree sector is built
// from steps of 5.625 degrees. Angles are in degrees; the alpha is left at 1 whatever it was
// before.
void TRadialMenu::DrawFadedSliceStrip(float cx, float cy, float inner, float outer, float from, float to,
                                      float opacity) {
    SetAlpha(opacity);
    const auto at = [&](float deg, float r, std::vector<float>& xy) {
        const float a = deg * kPi / 180;
        xy.push_back(cx + std::cos(a) * r);
        xy.push_back(cy + std::sin(a) * r);
    };
    for (int i = 0; i < 16; ++i) {
        const float a0 = from + static_cast<float>(i) * (to - from) / 16;
        const float a1 = from + static_cast<float>(i + 1) * (to - from) / 16;
        std::vector<float> xy;
        // The corners go along the outer edge and back along the inner one. Another order would
        // make the outline cross itself.
        at(a0, outer, xy);
        at(a1, outer, xy);
        at(a1, inner, xy);
        at(a0, inner, xy);
        DrawPoly(xy);
    }
    SetAlpha(1);
}

// Carries out a sector and returns 1 when the choice is finished, which makes draw() call
// closed_by_choice(). It returns 0 for an index out of range and for choices that only change the
// page or join a team. The argument released is 1 when the stick was let go and 0 for the confirm
// button.
int TRadialMenu::Act(int i, int page, int released) {
    if (i < 0 || i >= current_item_count) return 0;
    const auto k = static_cast<size_t>(i);
    const int value = item_action_val[k];
    const int id = radial_local_id();
    switch (item_action_type[k]) {
        case 0:
            set_page(value);
            play(sfx_hud_moveselect, 0, 1.0f);
            return 0;
        case 1:
            game_buy(id, value, 0, 1, 0);
            close_menu();
            return 1;
        case 2:
        case 5:
        case 6: {
            const int type = item_action_type[k];
            set_page(1);
            if (type == 2) game_team(id, value, 5, 1, 0, 0);
            else game_team(id, type == 5 ? 1 : 2, value, 1, 0, 0);
            if (hud_w_br) hud_w_br->close();
            if (hud_w_si) hud_w_si->close();
            return 0;
        }
        case 3:
            parse(value == 1 ? u"rebuy" : u"autobuy");
            close_menu();
            return 1;
        case 4: close_menu(); return 1;
        case 7:
            game_selectweapon(id, value, 255, 1);
            close_menu();
            return 1;
        case 8:
            // Closing comes before the page changes below, so that 40 or 41 is the last page
            // number written here.
            close_menu();
            if (value == 1) parse(u"spray");
            else if (value == 2) parse(u"flashlight");
            else if (value == 5) parse(u"nightvision");
            else if (value == 3) set_page(40);
            else if (value == 4) set_page(41);
            else if (value == 6 && released) {
                set_page(100);
                Tgui_hudmen::votesetup();
            }
            return 1;
        case 9:
            game_message(id, 3, str(value), 1, 0);
            close_menu();
            return 1;
        case 10:
            if (e_player) {
                // Only building type 2 takes the chosen rotation; the others are placed with 0.
                const float rot = value == 2 ? in_buildrot : 0.0f;
                game_build(id, e_player->team, value, in_buildx, in_buildy, 0, 0, 0, rot, 1);
            }
            close_menu();
            return 1;
        case 11:
            if (e_player) game_use(id, 150, value, in_usex, in_usey, e_server == 1 ? 0 : 1);
            close_menu();
            return 1;
        default: (void)page; return 0;
    }
}

// Returns 0 when the page has no sectors and 1 once it has handled the page. Page 30 lives while
// the stick's button is held and takes its weapon on release of that button; on other pages the
// choice falls when the stick returns to the centre or on confirm.
int TRadialMenu::draw(int page) {
    Setup(page);
    if (current_item_count == 0) return 0;
    const int selected = SelectedSector(gamepad_rightx, gamepad_righty, current_item_count);
    if (selected >= 0) {
        gamepad_radial_last_selected = selected;
        if (page == 30 && !stick_held()) {
            act_weapon_ring(selected);
            return 1;
        }
        draw_ring(page, selected);
        if (in_mhit[1] != 0 && Act(selected, page, 0) == 1) closed_by_choice();
    } else if (page == 30) {
        if (!stick_held()) {
            // The stick may spring back to the centre before its button is released, so the last
            // pointed-at sector still counts. With none remembered, the menu closes without the
            // selection sound but blocks shots for the same 250.
            if (gamepad_radial_last_selected >= 0) {
                act_weapon_ring(gamepad_radial_last_selected);
            } else {
                close_menu();
                gamepad_shoot_block_until = ms + 250;
            }
            return 1;
        }
        draw_ring(page, -1);
    } else if (gamepad_radial_last_selected >= 0) {
        const int chosen = gamepad_radial_last_selected;
        // Cleared before Act(), which may just open another page and return 0. Left set, the
        // number would pick a sector of the new page in the next frame.
        gamepad_radial_last_selected = -1;
        // Letting the stick go is a choice like the confirm button: when it
        // closes the menu, the trigger still held from aiming is kept from
        // firing for the same moment.
        if (Act(chosen, page, 1) == 1) closed_by_choice();
        return 1;
    } else {
        draw_ring(page, -1);
    }
    // Reached only when a ring was drawn in this call, as the release paths above return first.
    // Either button leaves the menu without carrying out a sector.
    if (gamepad_btn_hit[1] != 0 || gamepad_btn_hit[6] != 0) {
        close_menu();
        closed_by_choice();
    }
    return 1;
}

}  // namespace zk
