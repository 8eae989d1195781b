// Script images: dynamic objects of type 40 that scripts place in the world
// or on one player's screen. The operations here change them on either side;
// on the server they also tell the players who see the image (message 51)
// and everybody about its hit zone (message 59). Clients draw; the server
// only keeps the state it sends to players who join later.
#pragma once

#include <memory>

#include "core/text.h"
#include "objects/above.h"
#include "objects/dynobject.h"
#include "world/send.h"

namespace zk {

struct Ttween;
class PhysicsUniqueID;

// Whether a player is told about an image: joined, and for a HUD image
// (mode 2) that belongs to one player, only that player.
bool image_sees(const Tdo& image, const Tpl& p);

// Writes one message for every player who sees the image, reliably, in
// player list order.
template <class F>
void image_send(const Tdo& image, F&& write) {
    for (const auto& p : Tpl::list)
        if (image_sees(image, *p)) send_to(*p, write, 1, 0);
}

// Message 54 with the tween, to everybody who sees its image.
void image_send_tween(Ttween& tween);

// The script function "image": registers the path as an image resource when
// needed and creates the image; 0 (with an error line) for a path that cannot
// be registered or sent.
int image_create(const String& path, int mode, int player, float x, float y);
// Creates the image with id (-1: the next free id); the server tells the
// players who see it. 0 when no object could be made.
int dimg_create(const String& path, int id, int mode, int player, float x, float y);
void dimg_color(int id, int r, int g, int b);
void dimg_alpha(int id, float alpha);
// Blend modes 0..3; larger values are 3.
void dimg_blend(int id, int blend);
void dimg_scale(int id, float sx, float sy);
void dimg_pos(int id, float x, float y, float rot);
// Frees an image (only an object of type 40); the server tells its viewers.
void dimg_free(int id);
// Frames are 1-based here and 0-based in the record.
void dimg_frame(int id, int frame);
void dimg_setphysicsparent(int id, int typ, int typid, int mode);
void dimg_setshadow(int id, int shadow);
// The hit zone: mode 0 removes it, any other mode makes or changes it.
void dimg_col(int id, int mode, int xo, int yo, int w, int h);

// Child images.
void dimg_setparentid(Tdo& image, int parentId);
void dimg_setparentobject(Tdo& image, const TdoRef& parent);
void dimg_updateparents();
bool dimg_canhavechild(const TdoRef& image);

// Client drawing of one image; the server has no pictures and only counts.
void dimg_draw(Tdo& image);
void dimg_drawifvisible(Tdo& image);
void dimg_drawshadow(Tdo& image);

// The physics handles of things: `image_physics_handle`, `physics_handle_of`
// (objects/above.h).

}  // namespace zk
