// Burst fire: the delayed bullets of a burst wait here until they are due.
// Server and clients each fire them from their own list, so no message is
// sent per bullet. The dynamic crosshair of a client is empty in this build.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"

namespace zk {

struct Tpl;

struct burstFire {
    int p = 0;            // the shooter's id
    // The shooter's record: a player who joins on a departed shooter's id
    // is another record and never fires that shooter's bullets.
    std::weak_ptr<Tpl> shooter;
    int style = 0;        // the shot mode of the bullet
    float angle = 0;      // the bullet flies at angle - 10 plus a random offset
    float time = 0;       // delay in milliseconds from `starttime`
    // The real-time clock (milliseconds since start) when the record was
    // made; not the frame clock, so a slow frame does not hold the bullet.
    int32_t starttime = 0;
    float damage = 0;
    int wpn = 0;  // the type the shooter held

    static inline TList<burstFire> list;

    static void Create(Tpl& shooter, int style, float angle, float damage, float time);
    // Fires the bullets that are due and drops those whose shooter left or
    // changed weapons.
    static void Update();
};

// The client's dynamic crosshair: every operation is empty, every getter 0.
struct DynamicRecoil {
    static inline float UpdateSpeed = 0, LastFrame = 0, LastFrameTime = 0, BoarderSize = 0, Size = 0, Thickness = 0,
                        ColorR = 0, ColorB = 0, ColorG = 0;
    static void SetCrosshairThickNess(float) {}
    static void SetCrosshairBoarderSize(float) {}
    static void SetCrosshairSize(float) {}
    static void SetCrosshairColorRed(float) {}
    static void SetCrosshairColorGreen(float) {}
    static void SetCrosshairColorBlue(float) {}
    static float GetCrosshairThickNess() { return 0.0f; }
    static float GetCrosshairBoarderSize() { return 0.0f; }
    static float GetCrosshairSize() { return 0.0f; }
    static float GetCrosshairColorRed() { return 0.0f; }
    static float GetCrosshairColorGreen() { return 0.0f; }
    static float GetCrosshairColorBlue() { return 0.0f; }
    static void SetCrosshair(float, float, float) {}
    static void SetCrosshairColor(float, float, float) {}
    static void Draw(int, int, float, float) {}
    static void Update() {}
    static void Attack(Tpl&) {}
    static void Move(Tpl&, int) {}
    static float GetRange(Tpl&) { return 0.0f; }
};

}  // namespace zk
