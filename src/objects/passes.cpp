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
// character and from frame to frame. Taken in plain list order, a frame
// whose share for all of them is whole would skip the same characters in
// every frame (five of them at 16 ms frames: one never moves), so the
// character the sharing starts with moves one place along the list each
// frame: at half the frame rate two characters step in alternation.
struct PassesNpcShare {
    float acc0 = 0;  // the accumulator when the pass began
    int count = 0;   // characters at the start of the pass
    int met = 0;     // characters stepped so far in this pass
    int turn = 0;    // where in the list the sharing starts
};
PassesNpcShare passes_npc_share;

void characters_begin() {
    auto& sh = passes_npc_share;
    sh.acc0 = Tdo::fpsframe;
    sh.met = 0;
    sh.count = 0;
    for (const auto& o : Tdo::list)
        if (o->alive() && o->typ == 30) ++sh.count;
    if (sh.count > 0) sh.turn %= sh.count;
}

void characters_end() {
    auto& sh = passes_npc_share;
    Tdo::fpsframe = std::fmod(sh.acc0 + static_cast<float>(sh.met) * fpsfac, 1.0f);
    if (sh.count > 0) sh.turn = (sh.turn + 1) % sh.count;
}

void character(Tdo& o) {
    auto& sh = passes_npc_share;
    // Its place in the sharing; characters added during the pass come last.
    const int i = sh.met++;
    const int j = i < sh.count ? (i - sh.turn + sh.count) % sh.count : i;
    const auto share = [&](int k) { return std::floor(sh.acc0 + static_cast<float>(k) * fpsfac); };
    const int steps = static_cast<int>(share(j + 1) - share(j));
    for (int n = 0; n < steps && o.alive(); ++n) npc_update(o);
}

}  // namespace

void Tdo::draw_background() {
    each_object([](Tdo& o) {
        if (o.typ == 40 && (o.mode == 4 || in_range(o.mode, 233, 264))) dimg_draw(o);
    });
}

void Tdo::draw_ground() {
    characters_begin();
    each_object([](Tdo& o) {
        switch (o.typ) {
            case 10: construction_site(o); break;
            case 13: teleporter_entrance(o); break;
            case 30: character(o); break;
            case 40: image_layer(o, 0, 101); break;
            default: break;  // wire, gates, exits, mines and portals are only drawn
        }
    });
    characters_end();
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
