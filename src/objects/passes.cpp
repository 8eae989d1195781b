// The per-frame passes over the dynamic objects, one per drawing layer. On
// the server they run the buildings' behaviour: the ground pass finishes
// construction sites, reloads teleporters and steps the characters; the
// wall pass runs dispensers, turrets, supplies and laser mines. Every pass
// walks the list in order and survives objects removed on the way.
#include <cmath>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "objects/buildings.h"
#include "objects/dynobject.h"
#include "objects/image.h"
#include "objects/npc.h"

namespace zk {

namespace {

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A script image of the pass's layer is drawn; a HUD image (mode 2) only
// marks that the frame has one.
void image_layer(Tdo& o, int layer, int players_from) {
    if (o.mode == 2) Tdo::hudobjects = 1;
    else if (o.mode == layer || in_range(o.mode, players_from, players_from + 31)) dimg_draw(o);
}

template <class F>
void each_object(F&& f) {
    for (auto it = Tdo::list.begin(); it != Tdo::list.end(); ++it) {
        const TdoRef o = *it;  // held: the step may remove it
        if (o->alive()) f(*o);
    }
}

void construction_site(Tdo& o) {
    if (!e_server || !o.t1 || o.t1->elapsed() <= 0) return;
    do_send_mode(o.id, 1, 1);
    Tdo::getdata(o.id, 1, nullptr, 0);
}

void teleporter_entrance(Tdo& o) {
    if (!e_server || o.mode != 0) return;
    if (!o.t1) o.t1 = Ttimer::set(set_sv_teleportreload * 1000);
    else if (o.t1->elapsed() > 0) Tdo::getdata(o.id, 5, nullptr, 1);
}

// The characters share one step accumulator, carried from character to
// character and from frame to frame: at half the frame rate every second
// character in the list takes a step.
void character(Tdo& o) {
    float& acc = Tdo::fpsframe;
    acc += fpsfac;
    if (acc >= 1) {
        const int steps = static_cast<int>(std::floor(acc));
        for (int i = 0; i < steps && o.alive(); ++i) npc_update(o);
        acc = std::fmod(acc, 1.0f);
    }
}

}  // namespace

void Tdo::draw_background() {
    each_object([](Tdo& o) {
        if (o.typ == 40 && (o.mode == 4 || in_range(o.mode, 233, 264))) dimg_draw(o);
    });
}

void Tdo::draw_ground() {
    each_object([](Tdo& o) {
        switch (o.typ) {
            case 10: construction_site(o); break;
            case 13: teleporter_entrance(o); break;
            case 30: character(o); break;
            case 40: image_layer(o, 0, 101); break;
            default: break;  // wire, gates, exits, mines and portals are only drawn
        }
    });
}

// Barricades are only drawn.
void Tdo::draw_obstacle() {}

void Tdo::draw_wall() {
    each_object([](Tdo& o) {
        switch (o.typ) {
            case 7: ddispenser_update(o); break;
            case 8: case 11: case 12: dturret_update(o); break;
            case 9: case 15: dsupply_update(o); break;
            case 21: dlasermine_update(o); break;
            case 40: image_layer(o, 1, 201); break;
            default: break;  // walls are only drawn
        }
    });
}

void Tdo::draw_overwall() {
    each_object([](Tdo& o) {
        if (o.typ == 40) image_layer(o, 3, 133);
    });
}

void Tdo::draw_hud() {
    each_object([](Tdo& o) {
        if (o.typ == 40 && o.mode == 2) dimg_draw(o);
    });
}

}  // namespace zk
