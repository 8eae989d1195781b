// The one-line text input.
#include <algorithm>
#include <cmath>

#include "client/gui/console_window.h"
#include "client/gui/input.h"
#include "client/gui/widgets.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"

namespace zk {

namespace {

// What the console key produces as a dead key, taken as the plain vowel in
// an empty console line.
char16_t plain_vowel(int code) {
    // The codes are the Latin-1 circumflex vowels, so 194 (Â) gives A and 251 (û) gives u. 0 means
    // no match, and draw() then keeps the character as typed.
    switch (code) {
        case 194: return u'A';
        case 202: return u'E';
        case 206: return u'I';
        case 212: return u'O';
        case 219: return u'U';
        case 226: return u'a';
        case 234: return u'e';
        case 238: return u'i';
        case 244: return u'o';
        case 251: return u'u';
        default: return 0;
    }
}

}  // namespace

std::shared_ptr<Tgui_in> Tgui_in::Create(const TguiRef& parent, int x, int y, int w, int h, StringView title) {
    auto in = gui_make<Tgui_in>(parent, 5, 1);
    in->x = x;
    in->y = y;
    in->w = w;
    in->h = h;
    in->title = String(title);
    return in;
}

// The text is left alone; only place, size and visibility change, so a reused field still holds
// what was typed before.
void Tgui_in::reset(int nx, int ny, int nw, int nh) {
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    visible = 1;
}

// Moves the focus to the next visible, active input in child order and wraps round: with A, B and
// C, focus on C goes to A. A focus outside this window's candidates also leads to the first one.
void Tgui_in::tab(const TguiRef& window) {
    if (!window || !window->childs) return;
    std::vector<TguiRef> candidates;
    for (const auto& c : *window->childs)
        if (c->typ == 5 && c->visible == 1 && c->active == 1) candidates.push_back(c);
    if (candidates.empty()) return;
    TguiRef next = candidates.front();
    if (gui_focus && gui_focus->typ == 5 && gui_focus->par() == window) {
        auto at = std::find(candidates.begin(), candidates.end(), gui_focus);
        if (at != candidates.end() && ++at != candidates.end()) next = *at;
        // A lone input that already has the focus stops here, so its cursor is not thrown to the
        // end.
        if (next == gui_focus) return;
    }
    gui_setfocus(next);
    // The cursor is shared by all inputs, so it must be set for the new field; otherwise it would
    // keep an index that belongs to the previous text.
    const auto input = std::dynamic_pointer_cast<Tgui_in>(next);
    cursor = input ? static_cast<int>(input->txt.size()) : 0;
}

// Mouse first, then the picture, then the keys. A click can therefore focus the field and show its
// cursor in the same call, while a typed character appears at the next draw.
void Tgui_in::draw() {
    const int X = sx(), Y = sy();
    const auto self = shared_from_this();
    const bool hovered = gui_active == 1 && active == 1 && gui_mouse_in(X, Y, w, h);
    // The mask has one asterisk for each character, so positions measured on it are valid indexes
    // into txt.
    const String shown_full = pw == 1 ? String(txt.size(), u'*') : txt;
    // How many characters the shown text drops on the left so that the
    // cursor stays in the field's left half.
    auto scrolled = [&] {
        String view = shown_full;
        int n = 0;
        auto cx = [&] {
            // The click branch can get here before the cursor is clamped to this text, so the
            // index is limited to keep substr in range.
            const int at = std::clamp(cursor - n, 0, static_cast<int>(view.size()));
            return X + 2 + TextWidth(StringView(view).substr(0, static_cast<size_t>(at)));
        };
        // Stops as soon as the rest fits, even with the cursor right of the middle. With w 100 and
        // 20 characters of 10 pixels each, a cursor at the end drops 11: the 9 left take 90, which
        // is within 96.
        while (!view.empty() && cx() >= X + w / 2 - 3 && TextWidth(view) > w - 4) {
            view.erase(0, 1);
            ++n;
        }
        return n;
    };
    // Mouse.
    if (hovered) {
        in_pointer = 4;
        if (in_mhit[1]) {
            // A click during event 5 makes gui_input() move the focus to gui_prevfocus. Testing
            // both keeps the effect and the sound from playing again when the field was already
            // being edited.
            const bool was_focused = gui_focus == self || gui_prevfocus == self;
            if (in_mx <= X + 2) {
                cursor = 0;
            } else if (in_mx >= X + w - 2) {
                cursor = static_cast<int>(txt.size());
            } else {
                // The boundary nearest to the mouse within the shown text.
                const int skip = gui_prevfocus == self ? scrolled() : 0;
                // The field counts as scrolled only if it was being edited before the click;
                // otherwise it was drawn from its first character and skip is 0.
                const String view = shown_full.substr(static_cast<size_t>(skip));
                // Starts at the end, which stands when the click lies right of the last character.
                int pos = static_cast<int>(view.size());
                for (size_t i = 0; i < view.size(); ++i) {
                    const int left = X + 2 + TextWidth(view.substr(0, i));
                    const int right = X + 2 + TextWidth(view.substr(0, i + 1));
                    // For a character drawn from 100 to 110, a click at 103 puts the cursor before
                    // it and one at 107 after it.
                    if (in_mx < (left + right) / 2.0f) {
                        pos = static_cast<int>(i);
                        break;
                    }
                    if (in_mx < right) {
                        pos = static_cast<int>(i) + 1;
                        break;
                    }
                }
                cursor = skip + pos;
            }
            // gui_input() keeps event 5, and with it the focus, until the next left click.
            gui_event = 5;
            if (!was_focused) {
                if (set_menugfx > 0) Tgui_fx::Create(self, 1, 0, 0);
                if (set_menusfx == 1) play(sfx_hud_select, 0, 1.0f);
            }
            gui_setfocus(self);
        } else if (in_mhit[2]) {
            // gui_input() ends event 11 at its next call, releasing the focus and clearing
            // gui_data.
            gui_event = 11;
            gui_setfocus(self);
            Tgui_cm::Create(self, in_mx, in_my, {l[223]});
        }
    }
    const bool focused = gui_focus == self;
    // Done only for the focused field, since clamping to another field's text would move the
    // shared cursor.
    if (focused) cursor = std::clamp(cursor, 0, static_cast<int>(txt.size()));
    // Shown text and the cursor's place.
    String shown = shown_full;
    int cursor_x = X + 2;
    if (focused && active == 1) {
        const bool too_wide = TextWidth(shown) > w - 4;
        const int dropped = scrolled();
        shown.erase(0, static_cast<size_t>(dropped));
        const int at = std::clamp(cursor - dropped, 0, static_cast<int>(shown.size()));
        cursor_x = X + 2 + TextWidth(StringView(shown).substr(0, static_cast<size_t>(at)));
        while (shown.size() > 1 && TextWidth(shown) > w - 4) shown.pop_back();
        // A text that just fits would put the line at the very edge: w 100 and a text 96 wide give
        // X + 98, pulled back to X + 96.
        if (!too_wide) cursor_x = std::min(cursor_x, X + w - 4);
    } else if (title.empty() || std::sin(static_cast<double>(ms) / 10.0 * 3.14159265358979323846 / 180.0) <= 0) {
        while (shown.size() > 1 && TextWidth(shown) > w - 4) shown.pop_back();
    } else {
        // Title and text take turns. ms / 10 is read as degrees, so a turn lasts 3600 ms: at 900
        // (90 degrees) the title shows, at 2700 (270 degrees) the text.
        shown = title;
    }
    DrawText(shown, static_cast<float>(X + 2), static_cast<float>(Y + 2));
    if (focused && in_cursor == 1) DrawLine(static_cast<float>(cursor_x), static_cast<float>(Y + 2),
                                            static_cast<float>(cursor_x), static_cast<float>(Y + h - 2));
    // Keys.
    if (focused && active == 1) {
        auto removed = [&](char16_t c) {
            // A password's characters are not shown as effects, because that would reveal what the
            // asterisks hide.
            if (set_menugfx < 2 || pw == 1) return;
            auto fx = Tgui_fx::Create(self, 4, 0, 0);
            // The effect's w carries the character code here, not a width.
            fx->w = static_cast<float>(c);
            fx->x = static_cast<float>(cursor_x);
            fx->y = static_cast<float>(Y - 1 + h / 2);
            fx->r = fx->g = fx->b = 255;
            fx->xs = static_cast<float>(Rnd(-1, 1));
            fx->ys = static_cast<float>(Rnd(-1, 1));
            fx->rots = static_cast<float>(Rnd(-1, 1));
        };
        // Control codes: 8 is backspace, and Ctrl with a letter gives the letter's place in the
        // alphabet, so 24 is Ctrl+X, 22 Ctrl+V and 3 Ctrl+C. There is no selection; the last three
        // work on the whole text.
        const int c = in_char;
        if (c == 8) {
            if (!txt.empty() && cursor > 0) {
                const char16_t gone = txt[static_cast<size_t>(cursor - 1)];
                txt.erase(static_cast<size_t>(cursor - 1), 1);
                --cursor;
                removed(gone);
            }
        } else if (c == 24) {
            SetClipboardText(txt);
            txt.clear();
            cursor = 0;
        } else if (c == 22) {
            // Pasting replaces the text instead of inserting at the cursor.
            txt = GetClipboardText();
            cursor = static_cast<int>(txt.size());
        } else if (c == 3) {
            SetClipboardText(txt);
        } else if (c >= 32) {
            char16_t ch = static_cast<char16_t>(c);
            bool insert = true;
            // Applies to the first character of the console line only: "^" is swallowed and "â"
            // becomes "a". Later characters and other inputs take both unchanged.
            if (this == con_in.get() && txt.empty()) {
                if (ch == u'^') insert = false;
                else if (char16_t v = plain_vowel(c)) ch = v;
            }
            if (insert) {
                txt.insert(static_cast<size_t>(std::min<int>(cursor, txt.size())), 1, ch);
                ++cursor;
            }
        }
        if (in_enter) {
            // gui_input() clears event 2 without releasing the focus, so typing can go on after
            // Enter.
            gui_event = 2;
            gui_setfocus(self);
        }
        if (in_del && !txt.empty() && cursor < static_cast<int>(txt.size())) {
            const char16_t gone = txt[static_cast<size_t>(cursor)];
            txt.erase(static_cast<size_t>(cursor), 1);
            removed(gone);
        }
        if (in_left && cursor > 0) --cursor;
        if (in_right && cursor < static_cast<int>(txt.size())) ++cursor;
        // A held arrow repeats once the timer reaches 20 and then every third
        // frame (17 + 3 reaches 20 again): the reading of "passes 20" that
        // gives the 20-frame delay and the three-frame repeat the field is
        // meant to have.
        if (in_left_down && cursor >= 1) {
            cursor_timer += fpsfac;
            if (cursor_timer >= 20) {
                --cursor;
                cursor_timer = 17;
            }
        } else if (in_right_down && cursor < static_cast<int>(txt.size())) {
            cursor_timer += fpsfac;
            if (cursor_timer >= 20) {
                ++cursor;
                cursor_timer = 17;
            }
        } else {
            // Also reached when the held arrow has no room left, so the next hold waits for the
            // full delay again.
            cursor_timer = 0;
        }
        // Home and End come last and so override an arrow step of the same frame.
        if (in_home) cursor = 0;
        if (in_end) cursor = static_cast<int>(txt.size());
    }
    // A text cut at the right can be read in full as a tooltip.
    if (hovered && pw != 1 && !focused && !txt.empty()) {
        // gui_input() clears this flag on each call, so it has to be set again at every draw for
        // gui_draw() to count up to the tooltip.
        gui_ttover = 1;
        gui_tt = txt;
        gui_ttx = in_mx + 15;
        gui_tty = in_my + 5;
    }
}

}  // namespace zk
