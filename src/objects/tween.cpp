// Tweens: starting with their conflict rules, the per-frame step, removal and
// the body of message 54 on both sides.
#include "objects/tween.h"

#include <cmath>

#include "console/con.h"
#include "console/hudtext.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "net/udp/udp.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "objects/step.h"
#include "objects/wire.h"

namespace zk {

namespace {

// Animates script images and HUD texts over time and carries those animations across the network.
// A tween is added to a shared list after conflicting ones on the same target are freed, then its
// duration and values are filled in. Each frame update works out the progress, applies it to the
// object or to the HUD arrays, and frees the tween when its step reports the end. The message
// holds only the end values and the time left, so the receiver takes the start values from its own
// copy of the target.
constexpr char16_t kColourMark = u'\u00A9';

// Tweens that would write the same property cannot run together. Mode 1 clashes with 0 and with 2
// and 3, because it both moves and turns, while 0 and 2 may run side by side.
bool conflicts(int running, int added, bool image) {
    if (running == added) return true;
    if (running <= 1 && added <= 1) return true;
    if (running >= 1 && running <= 3 && added >= 1 && added <= 3) return true;
    return image && ((running == 7 && added == 8) || (running == 8 && added == 7));
}

// One field holds both kinds of target: a positive value means an image, while HUD text 5 is
// stored as -5 and text 0 as 0.
bool is_image_tween(const Ttween& t) { return t.hudtext > 0; }

// Linear mix of two values at progress p.
float mix(float a, float b, float p) { return p * b + (1 - p) * a; }
int mix_channel(uint8_t a, uint8_t b, float p) { return static_cast<int>(mix(a, b, p)); }

// The three channels of a text's leading colour code, or the default
// text colour when it has none.
void text_colour(StringView text, int& r, int& g, int& b) {
    // A colour code is the mark and three groups of three digits, ten characters in all; 255000064
    // after the mark reads as 255, 0 and 64.
    if (!text.empty() && text[0] == kColourMark) {
        r = to_int(mid(text, 1, 3));
        g = to_int(mid(text, 4, 3));
        b = to_int(mid(text, 7, 3));
    } else {
        r = 255;
        g = 220;
        b = 0;
    }
}

// The turn from a to b the shorter way round, at progress p.
float turn(float a, float b, float p) {
    // From 350 to 10 the raw difference is -340, which becomes 20, so halfway the result is 360.
    // The result is not wrapped back below 360.
    float d = std::fmod(b - a, 360.0f);
    if (d < -180) d += 360;
    return d > 180 ? a + (d - 360) * p : a + d * p;
}

// One step of an image tween; false when the tween is to go.
bool step_image(Ttween& t, float p, int32_t elapsed) {
    if (!t._do || !t._do->alive()) return false;
    Tdo& o = *t._do;
    switch (t.mode) {
        case TWEEN_MOVE:
        case TWEEN_MOVEROT:
            o.moveto(t.x[0] + p * (t.x[1] - t.x[0]), t.y[0] + p * (t.y[1] - t.y[0]));
            if (t.mode == TWEEN_MOVEROT) o.rot = turn(t.rot[0], t.rot[1], p);
            break;
        case TWEEN_ROTATE: o.rot = turn(t.rot[0], t.rot[1], p); break;
        // Adds a fixed amount at each update whatever the elapsed time, so the speed depends on
        // how often the step runs.
        case TWEEN_ROTATECONSTANTLY: o.rot += t.rot[1]; break;
        case TWEEN_ALPHA: o.alpha = mix(t.alpha[0], t.alpha[1], p); break;
        case TWEEN_COLOR:
            o.color = {mix_channel(t.r[0], t.r[1], p), mix_channel(t.g[0], t.g[1], p), mix_channel(t.b[0], t.b[1], p)};
            break;
        case TWEEN_SCALE:
            o.scalex = mix(t.sx[0], t.sx[1], p);
            o.scaley = mix(t.sy[0], t.sy[1], p);
            break;
        case TWEEN_FRAME:
        // Nothing is changed here; the entry stays listed so that conflicts are found and the
        // tween can be sent.
        case TWEEN_ANIMATE: break;
        default: return false;
    }
    if (t.mode == TWEEN_ROTATECONSTANTLY || t.mode == TWEEN_ANIMATE) return true;
    // Progress is capped at 1, so the first step past the duration has already written the exact
    // end value when it asks for removal.
    return elapsed <= t.duration;
}

// The whole part of a value, held to the range of a HUD text position.
int tween_whole(float v) {
    // The upper bound is the largest float below 2 to the 31st; INT32_MAX itself would round up as
    // a float and overflow the cast.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::fmax(-2147483648.0f, std::fmin(v, 2147483520.0f)));
}

// One step of a HUD text tween; false when the tween is to go.
bool step_hudtext(Ttween& t, float p, int32_t elapsed) {
    // Rejects a number beyond the HUD arrays before it becomes an index; the caller then frees the
    // tween.
    if (t.hudtext < -(kHudTexts - 1)) return false;
    const size_t id = static_cast<size_t>(-t.hudtext);
    switch (t.mode) {
        case TWEEN_MOVE:
            hud_pxm_x[id] = tween_whole(t.x[0] + p * (t.x[1] - t.x[0]));
            hud_pxm_y[id] = tween_whole(t.y[0] + p * (t.y[1] - t.y[0]));
            break;
        case TWEEN_ALPHA: hud_pxm_alpha[id] = mix(t.alpha[0], t.alpha[1], p); break;
        case TWEEN_COLOR: {
            String& text = hud_pxm_txt[id];
            if (text.empty()) break;
            // An old code is cut off before the new one is put in front, otherwise codes would
            // pile up at every step. An empty text is left alone, but its tween runs on to its
            // end.
            String words = text[0] == kColourMark ? mid(text, 10) : text;
            text = toColorString(mix_channel(t.r[0], t.r[1], p), mix_channel(t.g[0], t.g[1], p),
                                 mix_channel(t.b[0], t.b[1], p)) +
                   words;
            break;
        }
        default: return false;
    }
    return elapsed <= t.duration;
}

}  // namespace

int32_t Ttween::elapsed() const { return t ? t->elapsed() : 0; }

float Ttween::progress() const {
    // A tween without a positive duration counts as finished, which also avoids dividing by zero.
    if (duration <= 0) return 1.0f;
    const float p = static_cast<float>(elapsed()) / static_cast<float>(duration);
    return p > 1.0f ? 1.0f : p;
}

// Returns null for an image target that is missing, dead or not of type 40, before anything is
// freed. The new tween has its timer running but no values yet; the caller must fill them in
// before the next update.
TtweenRef Ttween::addtween(const std::shared_ptr<Tdo>& target, int mode, int hudtext) {
    const bool image = hudtext >= 1;
    if (image && (!target || !target->alive() || target->typ != 40)) return nullptr;
    // Entries are freed while the list is being walked, here and in the functions below, so the
    // list must keep allowing removal of the current entry during iteration.
    for (const auto& e : list) {
        const bool same = image ? (is_image_tween(*e) && e->_do == target) : e->hudtext == hudtext;
        if (same && conflicts(e->mode, mode, image)) freetween(e);
    }
    auto t = std::make_shared<Ttween>();
    if (image) t->_do = target;
    t->hudtext = hudtext;
    t->mode = static_cast<uint8_t>(mode);
    t->t = Ttimer::set(0);
    t->link_ = list.add(t);
    return t;
}

// Lets go of the object and the timer before unlinking, so a reference still held elsewhere keeps
// neither in use. A null reference is ignored.
void Ttween::freetween(const TtweenRef& tween) {
    if (!tween) return;
    tween->_do = nullptr;
    if (tween->t) tween->t = Ttimer::free(tween->t);
    list.remove(tween->link_);
}

void Ttween::freehudtext(int id) {
    // Widened to 64 bits because negating the smallest int would overflow.
    for (const auto& t : list)
        if (t->hudtext <= 0 && -static_cast<int64_t>(t->hudtext) == id) freetween(t);
}

void Ttween::freeobject(const Tdo& object) {
    for (const auto& t : list)
        if (t->_do.get() == &object) freetween(t);
}

void Ttween::freeobjects() {
    for (const auto& t : list)
        if (t->hudtext == 1) freetween(t);
}

void Ttween::freeall() {
    for (const auto& t : list) freetween(t);
}

void Ttween::update() {
    for (const auto& t : list) {
        const int32_t e = t->elapsed();
        const float p = t->progress();
        const bool keep = is_image_tween(*t) ? step_image(*t, p, e) : step_hudtext(*t, p, e);
        if (!keep) freetween(t);
    }
}

void game_step_tweens() {
    if (!Ttween::list.empty()) Ttween::update();
}

// The target is shifted by 200 to fit an unsigned short: object 7 goes out as 207 and HUD text 5
// as 195. The order and width of the fields must match receive.
void Ttween::send(Tudp_p& p) {
    p.wbyte(mode);
    if (hudtext >= 1) {
        if (_do && _do->alive()) {
            p.wshort(static_cast<uint16_t>(200 + _do->id));
        } else {
            p.wshort(200);
            con(u"\u00A9255000000ERROR: Sending invalid tween data! oops!");
        }
    } else {
        p.wshort(static_cast<uint16_t>(200 + hudtext));
    }
    if (!t) {
        // A tween outside the list (a HUD text's scratch record) starts now;
        // its stamp takes no place in the timer list.
        t = std::make_shared<Ttimer>();
        t->time = ms;
    }
    // Sends the time left rather than the full length, so a late joiner ends in step with the
    // others. It is at least 1, even for a tween already past its end.
    const int64_t left = static_cast<int64_t>(duration) - elapsed();
    const int remaining = left < 1 ? 1 : (left > INT32_MAX ? INT32_MAX : static_cast<int>(left));
    switch (mode) {
        case TWEEN_MOVE:
        case TWEEN_MOVEROT:
            sendDuration(p, remaining);
            wcoord(p, x[1]);
            wcoord(p, y[1]);
            if (mode == TWEEN_MOVEROT) wangle(p, rot[1]);
            break;
        case TWEEN_ROTATE:
            sendDuration(p, remaining);
            wangle(p, rot[1]);
            break;
        // No duration is written, as this mode has no end; receive reads none either.
        case TWEEN_ROTATECONSTANTLY: p.wfloat(rot[1]); break;
        case TWEEN_ALPHA:
            sendDuration(p, remaining);
            p.wbyte(wire_alpha(alpha[1]));
            break;
        case TWEEN_COLOR:
            sendDuration(p, remaining);
            p.wbyte(r[1]);
            p.wbyte(g[1]);
            p.wbyte(b[1]);
            break;
        case TWEEN_SCALE:
            sendDuration(p, remaining);
            p.wfloat(sx[1]);
            p.wfloat(sy[1]);
            break;
        case TWEEN_FRAME:
            sendDuration(p, remaining);
            p.wbyte(frame[1]);
            break;
        case TWEEN_ANIMATE:
            // An animation never ends: a late joiner gets its whole length.
            sendDuration(p, duration);
            p.wbyte(frame[1]);
            break;
        default: break;
    }
}

void Ttween::sendDuration(Tudp_p& p, int value) const { p.wint(value); }

int Ttween::readDuration(Tudp_p& p) { return p.rint(); }

void Ttween::receive(Tudp_p& p) {
    const int mode = p.rbyte();
    const int v = static_cast<int>(p.rshort()) - 200;
    auto object = v > 0 ? Tdo::get(v) : nullptr;
    const int kind = v > 0 ? 1 : v;
    TtweenRef tw = Ttween::addtween(object, mode, kind);
    // When the tween is refused, a record outside the list takes the values, so the whole message
    // is still consumed and the next one starts at the right byte.
    if (!tw) tw = std::make_shared<Ttween>();  // read in full all the same
    // The start values come from the object, or from a stand-in.
    Tdo stand_in;
    // Neutral values for an unknown object; for a HUD text, its present position, opacity and
    // colour replace them below.
    stand_in.color = {255, 255, 255};
    stand_in.alpha = stand_in.scalex = stand_in.scaley = 1.0f;
    if (v <= 0 && v != -200) {
        const size_t id = static_cast<size_t>(-v);
        stand_in.x = static_cast<float>(hud_pxm_x[id]);
        stand_in.y = static_cast<float>(hud_pxm_y[id]);
        stand_in.alpha = hud_pxm_alpha[id];
        int r = 0, g = 0, b = 0;
        text_colour(hud_pxm_txt[id], r, g, b);
        stand_in.color = {r, g, b};
    }
    const Tdo& o = object ? *object : stand_in;
    // All start values are taken, whatever the mode; the step then uses only the ones its mode
    // needs.
    tw->x[0] = o.x;
    tw->y[0] = o.y;
    tw->rot[0] = o.rot;
    tw->alpha[0] = o.alpha;
    tw->r[0] = static_cast<uint8_t>(o.color[0]);
    tw->g[0] = static_cast<uint8_t>(o.color[1]);
    tw->b[0] = static_cast<uint8_t>(o.color[2]);
    tw->sx[0] = o.scalex;
    tw->sy[0] = o.scaley;
    tw->frame[0] = static_cast<uint8_t>(o.frame);
    switch (mode) {
        case TWEEN_MOVE:
        case TWEEN_MOVEROT:
            tw->duration = readDuration(p);
            tw->x[1] = wire_coord_read(p.rshort());
            tw->y[1] = wire_coord_read(p.rshort());
            if (mode == TWEEN_MOVEROT) tw->rot[1] = wire_angle_read(p.rshort());
            break;
        case TWEEN_ROTATE:
            tw->duration = readDuration(p);
            tw->rot[1] = wire_angle_read(p.rshort());
            break;
        case TWEEN_ROTATECONSTANTLY: tw->rot[1] = p.rfloat(); break;
        case TWEEN_ALPHA:
            tw->duration = readDuration(p);
            // The byte is brought back to the range 0 to 1, so 51 becomes 0.2.
            tw->alpha[1] = static_cast<float>(p.rbyte()) / 255.0f;
            break;
        case TWEEN_COLOR:
            tw->duration = readDuration(p);
            tw->r[1] = p.rbyte();
            tw->g[1] = p.rbyte();
            tw->b[1] = p.rbyte();
            break;
        case TWEEN_SCALE:
            tw->duration = readDuration(p);
            tw->sx[1] = p.rfloat();
            tw->sy[1] = p.rfloat();
            break;
        case TWEEN_FRAME:
        case TWEEN_ANIMATE:
            tw->duration = readDuration(p);
            tw->frame[1] = p.rbyte();
            break;
        default: break;
    }
}

// Copies only the duration and the start and end values. Mode, target, timer and place in the list
// stay those of the receiving tween.
void Ttween::copyValuesFrom(const Ttween& o) {
    duration = o.duration;
    x = o.x;
    y = o.y;
    rot = o.rot;
    alpha = o.alpha;
    r = o.r;
    g = o.g;
    b = o.b;
    sx = o.sx;
    sy = o.sy;
    frame = o.frame;
}

}  // namespace zk
