// Map entities: the placed entity record, the live and the pristine entity
// lists, the entity type table and the look-ups the rest of the game uses.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tres;
struct Ttimer;
struct TChannel;

struct Te;
using TeRef = std::shared_ptr<Te>;

struct Te : std::enable_shared_from_this<Te> {
    String name;
    int typ = 0;
    int x = 0, y = 0;
    String trigger;
    int state = 0;
    std::array<int32_t, 10> ints{};
    std::array<String, 10> strs;
    std::shared_ptr<Tres> res;
    float rot = 0;
    // The channel of the sound an Env_Sound plays; none while it plays none.
    std::shared_ptr<TChannel> chan;
    std::shared_ptr<Ttimer> timer;
    int ai = 0;
    void* light = nullptr;
    float age = 0;
    // 1 while this entity's trigger list is being fired: a chain that comes
    // back to it is cut there instead of recursing without end.
    int firing = 0;

    static inline TList<Te> list;
    static inline TList<Te> clist;
    static inline int level0 = 0, level1 = 0;
    static inline int weatherentities = 0;

    static void freeall();
    static int free(int x, int y);
    void freelight();
    // Plays the sound the set-up registered (none while it is not loaded):
    // heard everywhere, or at the centre of the entity's tile.
    std::shared_ptr<TChannel> playsound(int everywhere, float volume) const;
    // Stops the entity's sound, when it plays one, and forgets its channel.
    void stopsound();
    static TeRef copy(const Te& e);
    static TeRef add();
    static TeRef get(int x, int y);
    static int count(int typ);
    static void updatelevels();
    static void draw(int w, int h, int level, int screen);
    static void update(int level, int screen);
    static void drawineditor(int w, int h, int always);
    static TeRef getbypos(int x, int y) { return get(x, y); }
    void setup(int load);
    static int inzone(int x, int y, int typ);
    static TeRef getrandom(int typ, int ai, int n);
    void triggerentities(int broadcast);
    void arrange(int mode);
};

// The entity type table (100 ids), filled at start-up.
constexpr int kEntityTypeCount = 100;
inline Array<String> e_name;
inline Array<String> e_sn;
inline Array<int32_t> e_area;
inline Array2D<int32_t> e_rgb;
inline Array<int32_t> e_hideInEditor;
void entity_types_setup();

// Map-wide values that entity set-ups set.
inline int map_nobuying = 0;
inline int map_noweapons = 0;
inline int map_render = 0;
inline int map_teleporters = 0;
inline float map_storm_x = 0, map_storm_y = 0;

}  // namespace zk
