// Script functions of script images and their tweens. Numbers that are not
// finite make a call do nothing: no such value can be kept or sent.
#include "lua/script_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "console/con.h"
#include "core/imageprobe.h"
#include "lua/script_values.h"
#include "objects/image.h"
#include "objects/tween.h"

namespace zk {

namespace {

// Images keep their numbers as floats: a value is usable only when it is
// still finite after that narrowing (1e300 is not).
bool finite(const ScriptArgs& a, std::initializer_list<int> args) {
    for (int k : args)
        if (a.present(k) && !(std::fabs(a.number(k)) <= std::numeric_limits<float>::max())) return false;
    return true;
}

// A frame travels as one byte: a frame past the last one a byte can name
// stays at that last one instead of wrapping round to an early frame.
uint8_t byte_of(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A new tween of the image named by argument 1 with its length from argument
// 2 (none for a constant turn); null when that is no image.
TtweenRef start(const ScriptArgs& a, int mode) {
    auto image = Tdo::get(a.integer(1));
    auto t = Ttween::addtween(image, mode);
    if (!t) return nullptr;
    t->sync = 1;
    if (mode != TWEEN_ROTATECONSTANTLY) t->duration = a.integer(2);
    t->x[0] = image->x;
    t->y[0] = image->y;
    t->rot[0] = image->rot;
    t->alpha[0] = image->alpha;
    t->r[0] = static_cast<uint8_t>(image->color[0]);
    t->g[0] = static_cast<uint8_t>(image->color[1]);
    t->b[0] = static_cast<uint8_t>(image->color[2]);
    t->sx[0] = image->scalex;
    t->sy[0] = image->scaley;
    t->frame[0] = byte_of(image->frame);
    return t;
}

// The size of the image file from its header; false when it is no image.
void image_size(const Tdo& o, bool width, ScriptResults& out) {
    auto info = GetImageInfo(o.path);
    if (!info) return out.boolean(false);
    out.integer(width ? info->width : info->height);
}

using ImageValue = void (*)(const Tdo&, ScriptResults&);

const ValueTable<ImageValue>& image_values() {
    static const ValueTable<ImageValue> table = {
        {"x", [](const Tdo& o, ScriptResults& out) { out.number(o.x); }},
        {"y", [](const Tdo& o, ScriptResults& out) { out.number(o.y); }},
        {"rot", [](const Tdo& o, ScriptResults& out) { out.number(o.rot); }},
        {"alpha", [](const Tdo& o, ScriptResults& out) { out.number(o.alpha); }},
        {"path", [](const Tdo& o, ScriptResults& out) { out.text(o.path); }},
        {"frame", [](const Tdo& o, ScriptResults& out) { out.integer(o.frame); }},
        {"width", [](const Tdo& o, ScriptResults& out) { image_size(o, true, out); }},
        {"height", [](const Tdo& o, ScriptResults& out) { image_size(o, false, out); }},
        // The server loads no pictures, so it counts no frames.
        {"framecount", [](const Tdo& o, ScriptResults& out) { out.integer(o.frames); }},
    };
    return table;
}

}  // namespace

void script_image(const ScriptArgs& a, ScriptResults& out) {
    if (!finite(a, {2, 3})) {
        out.integer(0);
        return;
    }
    out.integer(image_create(a.text(1), a.integer(4), a.integer(5), a.real(2), a.real(3)));
}

void script_imagecolor(const ScriptArgs& a, ScriptResults&) {
    dimg_color(a.integer(1), a.integer(2), a.integer(3), a.integer(4));
}

void script_imagealpha(const ScriptArgs& a, ScriptResults&) {
    if (finite(a, {2})) dimg_alpha(a.integer(1), a.real(2));
}

void script_imageblend(const ScriptArgs& a, ScriptResults&) { dimg_blend(a.integer(1), a.integer(2)); }

void script_imagescale(const ScriptArgs& a, ScriptResults&) {
    if (finite(a, {2, 3})) dimg_scale(a.integer(1), a.real(2), a.real(3));
}

void script_imagepos(const ScriptArgs& a, ScriptResults&) {
    if (finite(a, {2, 3, 4})) dimg_pos(a.integer(1), a.real(2), a.real(3), a.real(4));
}

void script_imagehitzone(const ScriptArgs& a, ScriptResults&) {
    auto size = [&](int k) { return static_cast<int>(std::min<int64_t>(std::llabs(a.integer(k)), INT32_MAX)); };
    dimg_col(a.integer(1), a.integer(2), a.integer(3), a.integer(4), size(5), size(6));
}

void script_imageframe(const ScriptArgs& a, ScriptResults&) { dimg_frame(a.integer(1), a.integer(2)); }

void script_imageparam(const ScriptArgs& a, ScriptResults& out) {
    auto o = Tdo::get(a.integer(1));
    const ImageValue* v = find_value(image_values(), a.bytes(2));
    if (!o || !v) return out.boolean(false);
    (*v)(*o, out);
}

void script_imageshadow(const ScriptArgs& a, ScriptResults&) { dimg_setshadow(a.integer(1), a.integer(2)); }

void script_freeimage(const ScriptArgs& a, ScriptResults&) { dimg_free(a.integer(1)); }

void script_imagephysicsparent(const ScriptArgs& a, ScriptResults&) {
    if (!Tdo::get(a.integer(1))) return;
    int typ = 0, typid = 0;
    if (!physics_handle_of(a.integer(2), typ, typid)) {
        con(u"\u00A9255000000Physics Error: Physics Object (" + str(a.integer(2)) + u") does not exist");
        return;
    }
    dimg_setphysicsparent(a.integer(1), typ, typid, a.integer(3));
}

void script_tween_move(const ScriptArgs& a, ScriptResults&) {
    if (!finite(a, {3, 4, 5})) return;
    const bool turn = a.present(5) && a.number(5) > -9990;
    auto t = start(a, turn ? TWEEN_MOVEROT : TWEEN_MOVE);
    if (!t) return;
    t->x[1] = a.real(3);
    t->y[1] = a.real(4);
    if (turn) t->rot[1] = a.real(5);
    image_send_tween(*t);
}

void script_tween_rotate(const ScriptArgs& a, ScriptResults&) {
    if (!finite(a, {3})) return;
    auto t = start(a, TWEEN_ROTATE);
    if (!t) return;
    t->rot[1] = a.real(3);
    image_send_tween(*t);
}

void script_tween_rotateconstantly(const ScriptArgs& a, ScriptResults&) {
    if (!finite(a, {2})) return;
    auto t = start(a, TWEEN_ROTATECONSTANTLY);
    if (!t) return;
    t->rot[1] = a.real(2);
    image_send_tween(*t);
}

void script_tween_alpha(const ScriptArgs& a, ScriptResults&) {
    if (!finite(a, {3})) return;
    auto t = start(a, TWEEN_ALPHA);
    if (!t) return;
    t->alpha[1] = a.real(3);
    image_send_tween(*t);
}

void script_tween_color(const ScriptArgs& a, ScriptResults&) {
    auto t = start(a, TWEEN_COLOR);
    if (!t) return;
    t->r[1] = static_cast<uint8_t>(a.integer(3));
    t->g[1] = static_cast<uint8_t>(a.integer(4));
    t->b[1] = static_cast<uint8_t>(a.integer(5));
    image_send_tween(*t);
}

void script_tween_scale(const ScriptArgs& a, ScriptResults&) {
    if (!finite(a, {3, 4})) return;
    auto t = start(a, TWEEN_SCALE);
    if (!t) return;
    t->sx[1] = a.real(3);
    t->sy[1] = a.real(4);
    image_send_tween(*t);
}

void script_tween_frame(const ScriptArgs& a, ScriptResults&) {
    auto t = start(a, TWEEN_FRAME);
    if (!t) return;
    t->frame[1] = byte_of(a.integer(3));
    image_send_tween(*t);
}

void script_tween_animate(const ScriptArgs& a, ScriptResults&) {
    auto t = start(a, TWEEN_ANIMATE);
    if (!t) return;
    t->frame[1] = byte_of(a.integer(3));
    image_send_tween(*t);
}

}  // namespace zk
