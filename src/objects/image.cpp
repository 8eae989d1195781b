// Script images: creation with the image set-up, the look setters, freeing,
// hit zones, physics parents and child images, with messages 51 and 59.
#include "objects/image.h"

#include <algorithm>
#include <cmath>

#include "console/con.h"
#include "core/state.h"
#include "core/transfer.h"
#include "objects/above.h"
#include "objects/tween.h"
#include "objects/wire.h"

namespace zk {

namespace {

// Keeps the records of script images and, on the server, reports changes to the players who see
// them. A setter finds the object by id, does nothing when there is none, and writes the record
// before tell sends the change. Creation runs from image_create, which checks the path, through
// dimg_create and iniimage to the subtype 0 message, which gives clients the id that later
// messages name. Child images are linked by parentId, from which dimg_updateparents rebuilds the
// parent references.
constexpr int kImage = 40;

// The whole part of a script position, held to the range objects take.
int whole(float v) { return static_cast<int>(Tdo::coord(v)); }

// Tells the image's viewers one change, on the server only. Every subtype
// but the creation starts its fields with the image id.
template <class F>
void tell(const Tdo& o, int subtype, F&& fields) {
    if (e_server != 1) return;
    image_send(o, [&](Tudp_p& p) {
        p.wbyte(51);
        p.wbyte(static_cast<uint8_t>(subtype));
        // A creation puts the path in front of the id, so dimg_create writes the id itself.
        if (subtype != 0) p.wshort(static_cast<uint16_t>(o.id));
        fields(p);
    });
}

// The mask mode of a path's "<x>" ending, -1 for any other ending.
int mask_of(StringView path) {
    if (path.size() < 3) return -1;
    const String end = lower(path.substr(path.size() - 3));
    if (end == u"<m>") return 4;
    if (end == u"<a>") return 3;
    if (end == u"<b>") return 1;
    if (end == u"<n>") return 0;
    return -1;
}

void picture_size(Tdo& o, const std::shared_ptr<Tres>&) {
    // Pictures are loaded by clients only; the server keeps no size.
    o.img = nullptr;
}

}  // namespace

void Tdo::iniimage() {
    img = nullptr;
    frames = 0;
    const String& p = path;
    if (!starts_with(p, u"<")) {
        frame = 0;
        // A path such as "gfx/a.bmp<B>" gives mask mode 1, since mask_of ignores case. An ending
        // it does not know, such as "<x>", gives -1: nothing is registered and the object stays
        // without a picture.
        if (ends_with(p, u">")) {
            const int m = mask_of(p);
            if (m >= 0) picture_size(*this, Tres::add(p, 1, m, 0));
        } else {
            auto r = Tres::get(p, 1);
            if (!r) r = Tres::add(p, 1, 1, 0);
            picture_size(*this, r);
        }
        return;
    }
    const String low = lower(p);
    if (low == u"<light>") {
        img_light = 1;
    } else if (starts_with(low, u"<avatar:")) {
        const int n = to_int(mid(p, 8));
        if (n >= 1 && n <= 32) img_avatar = n;
        img_width = img_height = 64;
    } else if (starts_with(low, u"<flag:") && p.size() >= 8) {
        frame = 0;
    } else if (starts_with(low, u"<tile:")) {
        img_width = img_height = 32;
    } else if (starts_with(low, u"<spritesheet:")) {
        // The path "<spritesheet:gfx/a.bmp:32:48>" loses its brackets and splits into four parts,
        // of which parts[2] and parts[3] give width 32 and height 48.
        String bare = p.substr(1);
        if (ends_with(bare, u">")) bare.pop_back();
        const auto parts = split(bare, u":");
        // Too few parts only skip the size and the spritesheet flag; dimg_create carries on and
        // still makes and announces the object.
        if (parts.size() < 4) {
            con(u"\u00A9255000000ERROR: Spritesheet frame dimensions not set");
            return;
        }
        img_width = to_int(parts[2]);
        img_height = to_int(parts[3]);
        spritesheet = 1;
    }
}

bool image_sees(const Tdo& image, const Tpl& p) {
    if (!joined(p)) return false;
    return !(image.mode == 2 && image.player != 0 && image.player != p.id);
}

void image_send_tween(Ttween& tween) {
    // Without its image object there are no viewers to work out, so the tween is not sent.
    if (e_server != 1 || !tween._do) return;
    image_send(*tween._do, [&](Tudp_p& p) {
        p.wbyte(54);
        tween.send(p);
    });
}

int image_create(const String& path, int mode, int player, float x, float y) {
    auto res = Tres::get(path, 1);
    if (!res) res = Tres::add(path, 1, 1, 0);
    // A bracketed path may lack a resource; a plain one may not. The length is measured on the
    // shortened path, because that is the form dimg_create sends.
    const bool builtin = starts_with(path, u"<") || ends_with(path, u">");
    // A path too long for its message could never reach the clients whole.
    if ((!res && !builtin) || restable_shorten(path).size() > 255) {
        con(u"\u00A9255000000LUA ERROR: image - can't load image at '" + path + u"'");
        return 0;
    }
    return dimg_create(path, -1, mode, player, x, y);
}

int dimg_create(const String& path, int id, int mode, int player, float x, float y) {
    auto o = Tdo::add(id, kImage, whole(x), whole(y));
    if (!o) return 0;
    // All three fields come before the calls below: iniimage reads path, and image_sees reads mode
    // and player to pick who gets the creation.
    o->mode = mode;
    o->path = path;
    o->player = player;
    o->iniimage();
    tell(*o, 0, [&](Tudp_p& p) {
        p.wsstr(restable_shorten(o->path));
        p.wshort(static_cast<uint16_t>(o->id));
        wcoord(p, o->x);
        wcoord(p, o->y);
        p.wbyte(static_cast<uint8_t>(o->mode));
        p.wbyte(static_cast<uint8_t>(o->player));
    });
    return o->id;
}

void dimg_color(int id, int r, int g, int b) {
    auto o = Tdo::get(id);
    if (!o) return;
    // Only the low byte is kept, so the record equals what is sent: 256 becomes 0 and -1 becomes
    // 255.
    o->color = {r & 0xFF, g & 0xFF, b & 0xFF};
    tell(*o, 1, [&](Tudp_p& p) {
        for (int c : o->color) p.wbyte(static_cast<uint8_t>(c));
    });
}

void dimg_alpha(int id, float alpha) {
    auto o = Tdo::get(id);
    if (!o) return;
    o->alpha = alpha;
    tell(*o, 2, [&](Tudp_p& p) { p.wbyte(wire_alpha(alpha)); });
}

void dimg_blend(int id, int blend) {
    auto o = Tdo::get(id);
    if (!o) return;
    o->blendmode = std::clamp(blend, 0, 3);
    tell(*o, 3, [&](Tudp_p& p) { p.wbyte(static_cast<uint8_t>(o->blendmode)); });
}

void dimg_scale(int id, float sx, float sy) {
    auto o = Tdo::get(id);
    if (!o) return;
    o->scalex = sx;
    o->scaley = sy;
    tell(*o, 4, [&](Tudp_p& p) {
        p.wfloat(sx);
        p.wfloat(sy);
    });
}

void dimg_pos(int id, float x, float y, float rot) {
    auto o = Tdo::get(id);
    if (!o) return;
    // Moved before sending, because the message takes x and y from the object rather than from the
    // arguments.
    o->moveto(x, y);
    o->rot = rot;
    tell(*o, 5, [&](Tudp_p& p) {
        wcoord(p, o->x);
        wcoord(p, o->y);
        wangle(p, rot);
    });
}

void dimg_free(int id) {
    auto o = Tdo::get(id);
    // After a successful free, o still holds the record, and tell needs its id, mode and player to
    // address subtype 6.
    if (!o || Tdo::free(id, kImage) != 1) return;
    tell(*o, 6, [](Tudp_p&) {});
}

void dimg_frame(int id, int frame) {
    auto o = Tdo::get(id);
    if (!o) return;
    // Frame 5 is stored as 4, while 1, 0 and negative numbers all become 0. The message below
    // carries the 1-based number instead.
    o->frame = frame > 1 ? frame - 1 : 0;
    // Only a client that knows the frame count can hold the frame to the last one; iniimage leaves
    // frames at 0.
    if (e_server != 1 && o->frames > 0) o->frame = std::min(o->frame, o->frames - 1);
    tell(*o, 7, [&](Tudp_p& p) { p.wbyte(static_cast<uint8_t>(std::clamp(frame, 0, 255))); });
}

void dimg_setphysicsparent(int id, int typ, int typid, int mode) {
    auto o = Tdo::get(id);
    if (!o) return;
    // Looked up before any field changes, so a missing thing leaves the old parent in place and
    // sends nothing.
    auto handle = image_physics_handle(typ, typid);
    if (!handle) {
        static const char16_t* const kinds[] = {u"player", u"item", u"projectile", u"platform", u"controller",
                                                u"object"};
        const String kind = typ >= 1 && typ <= 6 ? kinds[typ - 1] : u"unknown";
        con(u"\u00A9255000000Physics Error: Physics Object (" + kind + u", " + str(typid) + u") does not exist");
        return;
    }
    o->phys_parent = handle;
    o->phys_parent_typ = typ;
    o->phys_parent_typid = typid;
    o->phys_parent_mode = mode;
    tell(*o, 8, [&](Tudp_p& p) {
        p.wbyte(static_cast<uint8_t>(typ));
        p.wshort(static_cast<uint16_t>(typid));
        p.wbyte(static_cast<uint8_t>(mode));
    });
}

void dimg_setshadow(int id, int shadow) {
    auto o = Tdo::get(id);
    if (!o) return;
    o->shadow = shadow;
    tell(*o, 9, [&](Tudp_p& p) { p.wbyte(static_cast<uint8_t>(shadow)); });
}

void dimg_col(int id, int mode, int xo, int yo, int w, int h) {
    auto o = Tdo::get(id);
    if (!o) return;
    if (mode == 0) {
        Tdoc::remove(*o);
    } else {
        if (!o->col) {
            Tdoc::add(o, xo, yo, w, h);
        } else {
            o->col->xo = xo;
            o->col->yo = yo;
            o->col->w = w;
            o->col->h = h;
        }
        // Set here for both branches, as Tdoc::add takes no mode; this relies on add having filled
        // o->col.
        o->col->mode = mode;
    }
    if (e_server != 1) return;
    send_joined([&](Tudp_p& p) {
        p.wbyte(59);
        p.wshort(static_cast<uint16_t>(id));
        p.wbyte(static_cast<uint8_t>(mode));
        // Moves -32768..32767 up to 0..65535 for the unsigned field: -10 goes out as 32758. The
        // addition is unsigned so that it cannot overflow as a signed one could.
        p.wshort(static_cast<uint16_t>(static_cast<uint32_t>(xo) + 32768u));
        p.wshort(static_cast<uint16_t>(static_cast<uint32_t>(yo) + 32768u));
        p.wshort(static_cast<uint16_t>(w));
        p.wshort(static_cast<uint16_t>(h));
    });
}

void dimg_setparentid(Tdo& image, int parentId) {
    // The id is kept even if no object has it yet; parent is then null until dimg_updateparents
    // finds one.
    image.parentId = parentId;
    image.parent = Tdo::get(parentId);
}

void dimg_setparentobject(Tdo& image, const TdoRef& parent) {
    image.parent = parent;
    image.parentId = parent ? parent->id : 0;
}

void dimg_updateparents() {
    for (const auto& o : Tdo::list) {
        if (o->typ != kImage) continue;
        // Looking the id up anew replaces a reference to an object that Tdo::get no longer finds
        // by null. Ids of 0 and below clear both fields.
        if (o->parentId > 0) {
            o->parent = Tdo::get(o->parentId);
        } else {
            o->parentId = 0;
            o->parent = nullptr;
        }
    }
}

bool dimg_canhavechild(const TdoRef& image) { return image && (image->mode == 10 || image->mode == 11); }

void dimg_draw(Tdo&) { ++Tdo::imageCount; }
void dimg_drawifvisible(Tdo& image) { dimg_draw(image); }
void dimg_drawshadow(Tdo&) {}

}  // namespace zk
