// The least the game objects must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "objects/weapons.h"

namespace zk {

void do_setup() {}
void weapons_loadValuesFromFile() {}

}  // namespace zk

// What the world's entities and map reset use until the game objects land.
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"

namespace zk {

namespace {

template <class T>
int lowest_free_id(const TList<T>& list) {
    for (int id = 1;; ++id) {
        bool used = false;
        for (const auto& o : list)
            if (o->id == id) {
                used = true;
                break;
            }
        if (!used) return id;
    }
}

template <class T>
void remove_id(TList<T>& list, int id) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->id == id) list.remove(it.link());
}

}  // namespace

TdoRef Tdo::add(int id, int typ, float x, float y) {
    auto o = std::make_shared<Tdo>();
    o->id = id == -1 ? lowest_free_id(list) : id;
    o->typ = typ;
    o->x = x;
    o->y = y;
    list.add(o);
    return o;
}

TdoRef Tdo::spawn(int id, int typ, float x, float y, float rot, int /*mode*/, int team, int player, int /*send*/) {
    if (!do_iname.valid(typ) || do_iname[typ].empty()) return nullptr;
    auto o = add(id, typ, x, y);
    o->rot = o->m_rot = rot;
    o->team = team;
    o->player = player;
    o->health = do_health.valid(typ) ? do_health[typ] : 0;
    if (typ == 30) o->health = npc_hp.valid(player) ? npc_hp[player] : 0;
    return o;
}

TdoRef Tdo::get(int id) {
    for (const auto& o : list)
        if (o->id == id) return o;
    return nullptr;
}

TdoRef Tdo::getatpos(int tx, int ty, int cls) {
    for (const auto& o : list) {
        if (static_cast<int>(o->x / 32) != tx || static_cast<int>(o->y / 32) != ty) continue;
        if (cls == -1 || (do_type.valid(o->typ) && do_type[o->typ] == cls)) return o;
    }
    return nullptr;
}

void Tdo::kill(int id, int) { remove_id(list, id); }
void Tdo::draw_ground() {}
void Tdo::draw_obstacle() {}
void Tdo::draw_wall() {}

void Tpro::freeall() {
    list.clear();
    glist.clear();
}
void Tpro::draw_ground(int) {}
void Tpro::draw_flying() {}

ThostageRef Thostage::get(int id) {
    for (const auto& h : list)
        if (h->id == id) return h;
    return nullptr;
}
void Thostage::damage(int, int dmg) { health -= dmg; }
void Thostage::draw() {}

}  // namespace zk
