// Hit-scan shots: every bullet, melee strike, laser, flame, lightning and
// turret shot is one walk along a straight line, one world unit per step,
// resolved on the frame it is fired.
#pragma once

#include "objects/above.h"

namespace zk {

struct Tpl;
struct Tdo;

// Shot modes: what differs in the walk.
enum ShotMode : int {
    SHOT_BULLET = 0, SHOT_MELEE = 1, SHOT_LASER = 2, SHOT_FLAME = 3, SHOT_TMP = 4, SHOT_LIGHTNING = 6,
};

struct Tshoot {
    // The custom values of the next shot (set by turrets, cleared by players'
    // shots): reach, start offset and damage instead of the weapon table's.
    static inline int c_usecustom = 0;
    static inline int c_dist = 0;
    static inline int c_offset = 0;
    static inline int c_dmg = 0;
    static inline int c_disp = 0;

    // One shot from (x, y) at `angle` degrees (0 up, clockwise). `shooter`
    // is the firing player or the firing object's owner, `source` the firing
    // object (null for a player's shot). `damage` -1 takes the table's, `typ`
    // -1 the shooter's held type; `reach` is added to the reach; an `offset`
    // other than 0 marks an extra pellet of a volley. Players are held by id
    // during the walk: scripts run by its hits may remove anybody, and a shot
    // whose shooter is gone ends there.
    static void Shoot(Tpl* shooter, Tdo* source, float x, float y, float angle, int mode, int damage, int typ,
                      int reach, int offset);

    // Effects where a shot strikes (client particles and sounds; the server
    // only runs their bookkeeping).
    static void WallImpactFx(float x, float y, float dx, float dy, float angle, int mark);
    static void SpawnSparks(float x, float y, float dx, float dy, float ignored, float spread);
    static void SpawnSparks360(float x, float y, float dx, float dy, float, float);
};

// The damage left for the next target: damage x (100 - weakening) / 100,
// rounded up exactly (weakening is held to 0..100).
int shot_weaken(int damage, int weakening);

// Where the segment first meets a physics body: `shot_physics_hit`
// (objects/above.h).

}  // namespace zk
