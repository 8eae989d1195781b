// Buttons, labels, check boxes, option groups, images, the small widgets and
// the GUI effects.
#include <algorithm>
#include <cmath>

#include "client/gui/input.h"
#include "client/gui/widgets.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/random.h"
#include "core/state.h"

namespace zk {

namespace {

// With a widget given, the effect takes its position and size from it, so the two zeros have no
// influence.
void click_fx(const TguiRef& widget) {
    if (set_menugfx > 0) Tgui_fx::Create(widget, 1, 0, 0);
}

// The squeeze factor of a text drawn into `room` pixels (1 when it fits or
// no room is set).
float squeeze(StringView text, int room) {
    const int tw = TextWidth(text);
    // A room of 0 or less means no limit. Otherwise a text of 200 pixels in a room of 150 gives
    // 0.75. Callers use the factor for the hover width and offer the full text as a tooltip once
    // it falls below 0.95.
    if (room <= 0 || tw <= room) return 1.0f;
    return static_cast<float>(room) / static_cast<float>(tw);
}

// The request counts for the current frame, so a widget has to repeat it in every frame it is
// hovered.
void tooltip_at_mouse(StringView text) {
    gui_ttover = 1;
    gui_tt = String(text);
    gui_ttx = in_mx + 15;
    gui_tty = in_my + 5;
}

// The press-and-release pattern of buttons and swatches: event 8 while
// pressed, event 1 when released over the widget that holds the focus.
void press_release(Tgui& widget, bool hovered, int fx_level) {
    // The fade has to run before the early return, because the highlight must also sink after the
    // mouse has left the widget.
    gui_hover_fade(widget, hovered);
    if (!hovered) return;
    if (in_mhit[1]) {
        gui_event = 8;
        gui_setfocus(widget.shared_from_this());
    }
    // The focus remembers where the press began. A press elsewhere that is released here raises no
    // click, and a press here that is released outside has already returned above. If press and
    // release fall in one frame, event 1 replaces the 8 set just before.
    if (in_mrelease[1] && gui_focus.get() == &widget) {
        gui_event = 1;
        gui_setfocus(widget.shared_from_this());
        if (set_menugfx >= fx_level) Tgui_fx::Create(widget.shared_from_this(), 1, 0, 0);
    }
}

}  // namespace

// --------------------------------------------------------------- effects

std::shared_ptr<Tgui_fx> Tgui_fx::Create(const TguiRef& widget, int kind, float x, float y) {
    auto fx = std::make_shared<Tgui_fx>();
    fx->x = x;
    fx->y = y;
    // A window's x and y are already screen pixels, so kind 0 reads them directly, while the other
    // kinds go through sx and sy. Without a widget the size stays 0 and the caller sets w and h on
    // the returned effect.
    if (widget) {
        fx->x = static_cast<float>(kind == 0 ? widget->x : widget->sx());
        fx->y = static_cast<float>(kind == 0 ? widget->y : widget->sy());
        fx->w = static_cast<float>(widget->w);
        fx->h = static_cast<float>(widget->h);
    }
    fx->typ = kind;
    fx->alpha = 1;
    // A particle drops the widget's box and starts at the passed point. It loses 0.005 alpha per
    // step, so a start between 0.25 and 0.4 lasts roughly 50 to 80 frames while fpsfac is 1.
    if (kind == 6) {
        fx->x = x;
        fx->y = y;
        fx->r = Rand(150, 170);
        fx->g = Rand(180, 200);
        fx->b = Rand(200, 255);
        fx->w = static_cast<float>(Rand(20, 40));
        fx->h = static_cast<float>(Rand(0, 3));
        fx->alpha = static_cast<float>(Rnd(0.25, 0.4));
        fx->xs = static_cast<float>(Rnd(-0.2, 0.2));
        fx->ys = static_cast<float>(Rnd(-0.2, 0.2));
        fx->rot = static_cast<float>(Rand(1, 360));
        fx->rots = static_cast<float>(Rnd(-2, 2));
    }
    list.add(fx);
    return fx;
}

void Tgui_fx::clear() { list.clear(); }

void Tgui_fx::draw() {
    const float f = fpsfac;
    // Speed changes before position. With fpsfac 1 and a start at rest, ys runs 0.25, 0.5, 0.75,
    // 1, so the effect has dropped 2.5 pixels after four frames; sideways speed loses a tenth per
    // frame.
    auto motion = [&] {
        xs -= f * xs / 10;
        ys += 0.25f * f;
        x += f * xs;
        y += f * ys;
    };
    bool gone = false;
    switch (typ) {
        case 0:
            // The frame loses a tenth of its height per step, down to 32, and y moves by half the
            // loss to keep the middle in place: height 200 becomes 180 and y grows by 10.
            if (h > 32) {
                const float old = h;
                h = std::max(32.0f, h - f * h / 10);
                y += (old - h) / 2;
            }
            alpha -= 0.1f * f;
            gone = alpha <= 0;
            if (!gone) DrawLineRect(x, y, w, h);
            break;
        case 1:
        case 2:
            // Moving the corner by f and growing the size by 2f keeps the box centred while it
            // spreads. Alpha drops by 0.1 per step, so it ends after about ten frames at fpsfac 1.
            x -= f;
            y -= f;
            w += 2 * f;
            h += 2 * f;
            alpha -= 0.1f * f;
            gone = alpha <= 0;
            break;
        case 3:
            motion();
            // Stretching begins once the fall is fast: from rest at fpsfac 1, ys first exceeds 8
            // in the 33rd frame, at 8.25.
            if (ys > 8) h += f;
            alpha -= 0.015f * f;
            gone = alpha <= 0;
            break;
        case 4:
            motion();
            alpha -= 0.015f * f;
            rot += f * rots;
            gone = alpha <= 0;
            // The letter's character code travels in w, so whoever creates this kind must store it
            // there instead of a width.
            if (!gone) DrawText(String(1, static_cast<char16_t>(static_cast<int>(w))), x, y);
            break;
        case 5:
            alpha -= 0.02f * f;
            gone = alpha <= 0;
            break;
        case 6:
            alpha -= 0.005f * f;
            x += f * xs;
            y += f * ys;
            rot += f * rots;
            gone = alpha <= 0;
            break;
        default: break;
    }
    // Removal comes last because the list may hold the last reference to this effect; no member
    // may be used after it.
    if (gone) list.remove(this);
}

// --------------------------------------------------------------- buttons

std::shared_ptr<Tgui_btn> Tgui_btn::Create(const TguiRef& parent, StringView title, int x, int y, int w, int h,
                                           int hotkey) {
    auto b = gui_make<Tgui_btn>(parent, 3, 1);
    b->title = String(title);
    b->x = x;
    b->y = y;
    b->w = w;
    b->h = h;
    b->hotkey = hotkey;
    return b;
}

void Tgui_btn::draw() {
    const bool hovered = gui_active == 1 && active == 1 && gui_mouse_in(sx(), sy(), w, h);
    press_release(*this, hovered, 1);
    // A hot key raises the same event 1 as a click but needs neither hover nor an earlier press.
    // If two active buttons share a key, the one drawn later overwrites the event and the focus of
    // the first.
    if (hotkey > 0 && gui_keylisten <= 0 && gui_active == 1 && active == 1 &&
        ((hotkey == 1 && in_enter) || (hotkey == 2 && in_esc))) {
        gui_event = 1;
        gui_setfocus(shared_from_this());
        click_fx(shared_from_this());
    }
    DrawTextC(title, static_cast<float>(sx() + w / 2), static_cast<float>(sy() + 3));
}

std::shared_ptr<Tgui_ibtn> Tgui_ibtn::Create(const TguiRef& parent, int x, int y, int frame, StringView title) {
    // Icon buttons start with active 0, and draw does not consult that field, so changing it
    // neither enables nor disables them.
    auto b = gui_make<Tgui_ibtn>(parent, 4, 0);
    b->x = x;
    b->y = y;
    b->frame = frame;
    b->title = String(title);
    b->w = b->h = 20;
    return b;
}

void Tgui_ibtn::draw() {
    const bool hovered = gui_active == 1 && gui_mouse_in(sx(), sy(), w, h);
    press_release(*this, hovered, 1);
    if (hovered) tooltip_at_mouse(title);
    // A negative frame skips just the picture; the button still reacts to clicks and shows its
    // title as a tooltip.
    if (frame >= 0) DrawImage(gfx_gui_icons_new.get(), static_cast<float>(sx()), static_cast<float>(sy()), frame);
}

// ---------------------------------------------------------------- labels

std::shared_ptr<Tgui_lbl> Tgui_lbl::Create(const TguiRef& parent, StringView text, int x, int y) {
    auto l = gui_make<Tgui_lbl>(parent, 2, 1);
    l->title = String(text);
    l->x = x;
    l->y = y;
    return l;
}

// The fitted width w survives a reset, so a longer text is measured against the old room.
void Tgui_lbl::reset(StringView text, int nx, int ny) {
    title = String(text);
    x = nx;
    y = ny;
    visible = 1;
}

void Tgui_lbl::draw() {
    const float factor = w != 0 ? squeeze(title, w) : 1.0f;
    const int drawn = static_cast<int>(TextWidth(title) * factor);
    if (factor < 0.95f && active == 1 && gui_active == 1 && gui_mouse_in(sx(), sy(), drawn, 16))
        tooltip_at_mouse(title);
    DrawText(title, static_cast<float>(sx()), static_cast<float>(sy()));
}

void Tgui_lbl::AutoFit() {
    // Width 0 marks a label that has not been fitted, so fitting takes effect once. When no room
    // is found, w stays 0, the text counts as unlimited, and a later call tries again.
    if (w != 0) return;
    const int room = Tgui_win::GetAvailableWidth(par(), shared_from_this());
    if (room > 0) w = room;
}

std::shared_ptr<Tgui_info> Tgui_info::Create(const TguiRef& parent, StringView text, int x, int y, int w) {
    // Info boxes share kind code 2 with labels, so typ alone cannot tell the two apart.
    auto i = gui_make<Tgui_info>(parent, 2, 1);
    i->title = String(text);
    i->x = x;
    i->y = y;
    i->w = w;
    return i;
}

void Tgui_info::reset(StringView text, int nx, int ny) {
    title = String(text);
    x = nx;
    y = ny;
    visible = 1;
}

void Tgui_info::draw() {
    float ly = static_cast<float>(sy() + 4);
    bool first = true;
    // Lines are cut at the split character and placed 16 pixels apart. With warning at 1, "a|b"
    // gives "Warning: a" above "b"; the prefix goes on the first line alone.
    for (const auto& line : split(title, String(1, SPLIT_CHAR))) {
        DrawText(first && warning == 1 ? u"Warning: " + line : line, static_cast<float>(sx() + 4), ly);
        first = false;
        ly += 16;
    }
}

// ------------------------------------------------ check boxes and options

std::shared_ptr<Tgui_chk> Tgui_chk::Create(const TguiRef& parent, StringView text, int x, int y) {
    auto c = gui_make<Tgui_chk>(parent, 6, 1);
    c->title = String(text);
    c->x = x;
    c->y = y;
    return c;
}

void Tgui_chk::reset(StringView text, int nx, int ny) {
    title = String(text);
    x = nx;
    y = ny;
    visible = 1;
}

void Tgui_chk::draw() {
    const float factor = w != 0 ? squeeze(title, w - CheckboxSpace) : 1.0f;
    const int drawn = static_cast<int>(TextWidth(title) * factor);
    const bool hovered = active == 1 && gui_active == 1 && gui_mouse_in(sx(), sy(), CheckboxSpace + drawn, 16);
    if (hovered && factor < 0.95f) tooltip_at_mouse(title);
    // Toggling raises no event and takes no focus, so the screen logic has to look at state
    // itself. A state other than 1 turns into 1.
    if (hovered && in_mhit[1]) {
        state = state == 1 ? 0 : 1;
        if (set_menugfx > 0) {
            auto fx = Tgui_fx::Create(nullptr, 1, static_cast<float>(sx() + 2), static_cast<float>(sy() + 2));
            fx->w = fx->h = 12;
        }
        if (set_menusfx == 1) play(sfx_hud_select, 0, 1.0f);
    }
    DrawText(title, static_cast<float>(sx() + CheckboxSpace), static_cast<float>(sy()));
}

void Tgui_chk::AutoFit() {
    if (w != 0) return;
    const int room = Tgui_win::GetAvailableWidth(par(), shared_from_this());
    if (room >= 1) w = room - CheckboxSpace;
}

std::shared_ptr<Tgui_opt> Tgui_opt::Create(const TguiRef& parent, const std::vector<String>& texts, int x, int y) {
    auto o = gui_make<Tgui_opt>(parent, 7, 0);
    o->opt = texts;
    o->x = x;
    o->y = y;
    return o;
}

// The selection is kept, so a caller that passes fewer options has to bring sel back into range.
void Tgui_opt::reset(const std::vector<String>& texts, int nx, int ny) {
    opt = texts;
    x = nx;
    y = ny;
    visible = 1;
}

void Tgui_opt::draw() {
    for (size_t i = 0; i < opt.size(); ++i) {
        // Rows are 20 pixels apart but react over a height of 16, which leaves a small gap between
        // neighbouring options.
        const int oy = sy() + 20 * static_cast<int>(i);
        const float factor = w != 0 ? squeeze(opt[i], w - OptSpace) : 1.0f;
        const int drawn = static_cast<int>(TextWidth(opt[i]) * factor);
        const bool hovered = gui_active == 1 && gui_mouse_in(sx(), oy, 18 + drawn, 16);
        if (hovered && in_mhit[1]) {
            sel = static_cast<int>(i);
            if (set_menugfx > 0) {
                auto fx = Tgui_fx::Create(nullptr, 2, static_cast<float>(sx() + 2), static_cast<float>(oy + 2));
                fx->w = fx->h = 12;
            }
            if (set_menusfx == 1) play(sfx_hud_select, 0, 1.0f);
            // The event is raised even when the clicked option was already chosen, so event 1 does
            // not prove that sel changed.
            gui_event = 1;
            gui_setfocus(shared_from_this());
        }
        DrawText(opt[i], static_cast<float>(sx() + OptSpace), static_cast<float>(oy));
    }
}

void Tgui_opt::AutoFit() {
    if (w != 0) return;
    const int room = Tgui_win::GetAvailableWidth(par(), shared_from_this());
    if (room >= 1) w = room - OptSpace;
}

// ------------------------------------------------------- small widgets

std::shared_ptr<Tgui_img> Tgui_img::Create(const TguiRef& parent, const TImageRef& image, int x, int y,
                                           StringView title) {
    auto i = gui_make<Tgui_img>(parent, 21, 0);
    i->img = image;
    i->x = x;
    i->y = y;
    i->title = String(title);
    // The scale fields default to 0, so they must be set to 1 here for the image to appear at its
    // own size.
    i->xs = i->ys = 1.0f;
    return i;
}

void Tgui_img::reset(const TImageRef& image, int nx, int ny) {
    img = image;
    x = nx;
    y = ny;
    visible = 1;
}

void Tgui_img::draw() {
    if (!img) return;
    SetScale(xs, ys);
    DrawImage(img.get(), static_cast<float>(sx()), static_cast<float>(sy()), frame);
    // Scale is shared drawing state; without this restore, whatever is drawn next would inherit
    // the image's scale.
    SetScale(1, 1);
}

std::shared_ptr<Tgui_pointer> Tgui_pointer::Create(const TguiRef& parent, int x, int y) {
    auto p = gui_make<Tgui_pointer>(parent, 11, 1);
    p->x = x;
    p->y = y;
    return p;
}

void Tgui_pointer::draw() {
    // The flash counter loses 30 per drawn frame whatever the frame rate, and stops at 0: 100 runs
    // 70, 40, 10, 0.
    if (blendin > 0) blendin = std::max(0, blendin - 30);
}

std::shared_ptr<Tgui_rot> Tgui_rot::Create(const TguiRef& parent, int x, int y) {
    auto r = gui_make<Tgui_rot>(parent, 22, 0);
    r->x = x;
    r->y = y;
    return r;
}

void Tgui_rot::draw() {
    const int X = sx(), Y = sy();
    const bool inside = gui_mouse_in(X, Y, 100, 100);
    // The press must start on the dial, but after it the focus alone decides, so the angle follows
    // the mouse outside the dial while the button is held.
    if (inside && in_mhit[1]) {
        gui_event = 5;
        gui_setfocus(shared_from_this());
    }
    if (in_mdown[1] && gui_focus.get() == this) {
        // Passing the horizontal offset first and the upward offset second puts 0 at the top and
        // makes clockwise positive. A mouse 50 pixels right of the centre at equal height gives
        // 90, the same distance to the left gives -90. Fractions are cut toward 0.
        rot = static_cast<int>(std::atan2(static_cast<double>(in_mx - (X + 50)), static_cast<double>((Y + 50) - in_my)) *
                               180.0 / 3.14159265358979323846);
        gui_ttover = 1;
        gui_ttt = 20;
        gui_tt = str(rot);
        gui_ttx = X + 105;
        gui_tty = Y + 45;
        in_mxs = in_mys = 0;
    }
    // A right click steps through 0, 90, 180, -90 and back to 0. An angle in between, such as 37,
    // goes to 0 first.
    if (inside && in_mhit[2]) {
        switch (rot) {
            case 0: rot = 90; break;
            case 90: rot = 180; break;
            case 180: rot = -90; break;
            default: rot = 0; break;
        }
    }
}

std::shared_ptr<Tgui_col> Tgui_col::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto c = gui_make<Tgui_col>(parent, 20, 0);
    c->reset(x, y, w, h);
    return c;
}

void Tgui_col::reset(int nx, int ny, int nw, int nh) {
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    visible = 1;
}

void Tgui_col::draw() {
    const bool hovered = gui_active == 1 && gui_mouse_in(sx(), sy(), w, h);
    press_release(*this, hovered, 1);
    SetColor(r, g, b);
    DrawRect(static_cast<float>(sx()), static_cast<float>(sy()), static_cast<float>(w), static_cast<float>(h));
    // Colour is shared drawing state as well, so it goes back to white for the widgets drawn after
    // the swatch.
    SetColor(255, 255, 255);
}

}  // namespace zk
