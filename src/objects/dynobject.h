// Dynamic objects (buildings, mines, portals, characters, script images), the
// object type table and the collision boxes of characters and images.
//
// Every live object is in `Tdo::list` in creation order; the per-frame
// passes and every search walk it in that order. An id index beside the list
// answers `Tdo::get` and the lowest free id without walking it, and a tile
// index finds the buildings, mines and portals standing on a tile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/above.h"
#include "core/array.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tdo;
struct Tdoc;
struct Tpl;
struct Ttimer;
struct Tudp_p;
struct TImage;
struct TLightSource;
class PhysicsUniqueID;
using TdoRef = std::shared_ptr<Tdo>;
using TdocRef = std::shared_ptr<Tdoc>;

// Object ids run from 1 to this.
constexpr int kDoMaxId = 65535;
// Entries of the type table (type ids 0..49).
constexpr int kDoTypes = 50;
// Entries of the character health table (kinds 0..9).
constexpr int kNpcKinds = 10;

// Classes of the type table's `do_type` column.
enum DoClass : int { DO_BUILDING = 1, DO_MINE = 2, DO_NPC = 3, DO_IMAGE = 4 };

struct Tdo {
    int id = 0;
    int typ = 0;
    int health = 0;
    // Barbed wire: hurt frames left; laser mine: 1 armed; teleporter entrance:
    // 1 ready; supply: 1-based item index; construction site: the type it
    // turns into; portals: 1 once drawn; script image: its layer.
    int mode = 0;
    int team = 0;
    int player = 0;  // owner; the character kind for type 30
    // Buildings, mines and portals stand on their tile's top-left corner;
    // characters and images store their centre.
    float x = 0, y = 0;
    float rot = 0;  // degrees; a laser mine's beam code 0..3
    std::shared_ptr<PhysicsUniqueID> phys_parent;
    int phys_parent_typ = 0, phys_parent_typid = 0, phys_parent_mode = 0;
    int shadow = 0;
    std::shared_ptr<Ttimer> t1, t2;
    int countdown = 0;
    float rrot = 0;
    int idle = 0;
    float rotvar = 0;
    int target = 0;
    int upgrade = 0;
    // [0] 1 when a map entity placed the object, [1], [2] that entity's tile.
    std::array<int, 3> entity{};

    // The look of script images.
    int skin = 0;
    std::shared_ptr<TImage> skinimg;
    int frame = 0, frames = 0;
    std::shared_ptr<TImage> img;
    int img_avatar = 0, img_avatar_player = 0;
    int img_width = 0, img_height = 0;
    int img_light = 0;
    std::shared_ptr<TLightSource> light;
    String path;
    std::array<int, 3> color{};
    float alpha = 0, scalex = 0, scaley = 0;
    int blendmode = 0;
    int parentId = 0;
    std::shared_ptr<Tdo> parent;
    int spritesheet = 0;

    TdocRef col;
    int coltemp = 0;
    float m_x = 0, m_y = 0, m_rot = 0;
    int m_lk_x = 0, m_lk_y = 0;

    // Every live object, in creation order.
    static inline TList<Tdo> list;
    static inline int hudobjects = 0, imageCount = 0, imageCountRendered = 0;
    static inline float fpsframe = 0;

    // Creation and removal.
    // A bare object appended to the list; id -1 takes the lowest free id, any
    // other id first removes the object holding it. Null when no id is free.
    static TdoRef add(int id, int typ, int x, int y);
    static TdoRef inibuilding(int id, int player, int typ, int mode, int tx, int ty);
    // Any object with its starting state; on the server with send 1 every
    // joined player is told (message 49). Null for an unknown type or when no
    // id is free.
    static TdoRef spawn(int id, int typ, int x, int y, float rot, int mode, int team, int player, int send);
    // Removes object id (of type typ, or any with -1) with its timers, box,
    // light and tweens; 1 when removed. Sends nothing.
    static int free(int id, int typ);
    static void freeall();

    // Look-ups.
    static TdoRef get(int id);
    // The first object standing exactly on tile (tx, ty) of class cls (-1 any).
    static TdoRef getatpos(int tx, int ty, int cls);
    // The lowest id no object has, -1 when all are taken.
    static int getnextfreeid();
    static int counttype(int player, int typ, int sameteam);
    static int sametypetoclose(int typ, int x, int y, int distance, int team);
    static int checkentity(int tx, int ty);
    static int checkareaentity(int tx, int ty, int mode);

    // Sets up a script image from its `path`.
    void iniimage();

    int healthpercent() const;
    // The state byte of message 37: health percent below full, else 100 plus
    // the upgrade progress for types that can be upgraded.
    int hpupnetvalue() const;
    int sameteam(const Tpl* p) const;
    int sameteam(const std::shared_ptr<Tpl>& p) const { return sameteam(p.get()); }

    // Damage, upgrades and destruction.
    int damage(int damage, int player, int force);
    int doupgrade(int player, int amount);
    static void kill(int id, int player);
    static void killfromplayer(int player, int mode, int images);

    // One change of message 36: the server applies it and tells the clients
    // (no packet); a client reads it from the packet.
    static void getdata(int id, int subtype, Tudp_p* packet, int reliable);

    // Client bookkeeping; nothing in this build.
    static void getBuildAchievement(int, int) {}
    static void setteamcolor(int, int) {}
    static void draw_reset() { hudobjects = imageCount = imageCountRendered = 0; }

    // The per-frame passes over the list, by layer: the ground pass runs
    // construction sites, teleporters and characters, the wall pass the
    // dispensers, turrets, supplies and laser mines; on the server the other
    // layers hold only drawing.
    static void draw_background();
    static void draw_ground();
    static void draw_obstacle();
    static void draw_wall();
    static void draw_overwall();
    static void draw_hud();

    // One shot of a turret or character from (x, y) along its facing, give
    // or take 3 degrees; damage -1 is the turret damage setting.
    void shoot(Tpl* owner, float x, float y, int weapon, int damage, int mode);
    // Whether tile (tx, ty) lies in this laser mine's measured beam.
    int inlasermine(int tx, int ty) const;

    // The tile the object's position lies on (truncated toward zero).
    int tilex() const { return static_cast<int>(x / 32); }
    int tiley() const { return static_cast<int>(y / 32); }
    // The class of its type (`do_type`), 0 outside the table.
    int cls() const;
    // Still in the list (not freed or killed).
    bool alive() const { return link_.valid(); }
    // Takes the record out of the list and the indexes with its timers, box,
    // light, image and tweens; the tile modes are the caller's.
    static void free_record(Tdo& o);
    // Changes the type, keeping the indexes right.
    void retype(int newtyp);
    // A position a script gave, held within the range every tile
    // computation takes (0 for a value that is not finite).
    static float coord(float v);
    // Puts the object at (x, y) as `coord` holds them, keeping the tile
    // index right.
    void moveto(float nx, float ny);

    // Calls f(object) for every building, mine or portal whose tile lies in
    // the rectangle, in list order per tile; the tile grid's mode pass uses it.
    static void each_on_tiles(int x1, int y1, int x2, int y2, const std::function<void(Tdo&)>& f);

private:
    friend struct DoIndex;
    TList<Tdo>::Link link_;
    int64_t seq_ = 0;  // creation order
    int killing_ = 0;  // 1 while `kill` runs for it
    int64_t tilekey_ = -1;  // its tile-index key, -1 when not indexed
};

// One collision box of a character or a script image. Shots and projectiles
// test points against every box; boxes of mode 200 or more are walls too.
struct Tdoc {
    std::weak_ptr<Tdo> _do;
    int xo = 0, yo = 0;
    int w = 0, h = 0;
    int mode = 0;

    static inline TList<Tdoc> list;
    // The objects of every box that held the last point that hit something.
    static inline TList<Tdo> clist;

    static TdocRef add(const TdoRef& object, int xo, int yo, int w, int h);
    // Removes the object's box, if it has one.
    static void remove(Tdo& object);
    static int checkpointcollision(int x, int y);
    static int checkwallcollision(int x, int y);
    // The box's top-left corner; false when it has no place in the world
    // (a HUD image's box, or the object is gone).
    bool place(int& left, int& top) const;

private:
    TList<Tdoc>::Link link_;
};

// The type table, one entry per type id (kDoTypes entries).
inline Array<String> do_name;   // display name; empty: no such type
inline Array<String> do_iname;  // English internal name
inline Array<int> do_type;      // class (DoClass)
inline Array<int> do_price;
inline Array<int> do_health;
inline Array<int> do_killmoney;
inline Array<int> do_limit;
inline Array<int> do_upgrade;   // points to the next type; 0 none
inline Array<int> do_upgrade2;  // the next type
// Health of a character by kind.
inline Array<int> npc_hp;

// Fills the type table and `npc_hp` (start-up, after the language table).
void do_setup();
// A type id that names a type (inside the table with a display name).
bool do_known(int typ);

// Message writers shared by every code that changes objects.
// 49: an object spawned, to every joined player.
void do_send_spawn(const Tdo& o);
// 35: an object removed.
void do_send_remove(int id);
// 37: an object's state byte (unreliable).
void do_send_health(const Tdo& o);
// 36: an object's mode change without fields (subtypes 1, 5, 6).
void do_send_mode(int id, int subtype, int reliable);
// 36 with one byte (0 target, 4 new type, 8 team).
void do_send_mode_byte(int id, int subtype, int value);
// 36 subtype 7: a character's movement goal.
void do_send_goal(int id, float m_x, float m_y, float m_rot);
// 36 subtype 9: a character attacks.
void do_send_attack(int id, int target, int kind);

// ---------------------------------------------------------------------------

// The id and tile indexes beside `Tdo::list`.
struct DoIndex {
    static void insert(const TdoRef& o);
    static void erase(Tdo& o);
    static void clear();
    static TdoRef get(int id);
    static int lowest_free();
    // The objects indexed on tile (tx, ty), in list order; null when none.
    static const std::vector<TdoRef>* on_tile(int tx, int ty);
    // Rebuilds both indexes from the list when the list was changed behind
    // the objects' operations.
    static void sync();
    static bool tile_indexed(int typ);
};

}  // namespace zk
