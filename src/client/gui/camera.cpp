// The camera follow: where the view origin goes for a player.
#include <algorithm>
#include <cmath>

#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/radar.h"
#include "console/actions.h"
#include "console/settings.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/above.h"
#include "game/player.h"

namespace zk {

// Puts the view origin so that the player is at the view centre, moved by the mouse offset. The
// offset applies only with `map_mouse` on and a living player; a dead one is centred exactly.
void Tmap_scroll::toplayer_instantly(const Tpl& pl) {
    float ox = 0, oy = 0;
    if (map_mouse != 0 && pl.health > 0) {
        if (map_mouse_smooth == 0) {
            ox = (in_gmx - kViewCentreX) / map_mouse_ditance;
            oy = (in_gmy - kViewCentreY) / map_mouse_ditance;
        } else {
            // The offset follows the smoothed position of the frame before.
            const float mx = map_mouse_x, my = map_mouse_y;
            // Moves the stored position toward the mouse by the share `map_mouse_speed`: with 0.1,
            // a stored 200 and a mouse at 300 give 210.
            map_mouse_x = mx * (1 - map_mouse_speed) + map_mouse_speed * in_gmx;
            map_mouse_y = my * (1 - map_mouse_speed) + map_mouse_speed * in_gmy;
            const float lx = kViewCentreX / map_mouse_multiplier, ly = kViewCentreY / map_mouse_multiplier;
            // The clamp limit is the centre divided by the multiplier, so after multiplying, the
            // offset can't exceed the centre divided by `map_mouse_ditance`. The multiplier must
            // be positive, as std::clamp needs its lower bound not above the upper.
            ox = std::clamp(mx - kViewCentreX, -lx, lx) * map_mouse_multiplier / map_mouse_ditance;
            oy = std::clamp(my - kViewCentreY, -ly, ly) * map_mouse_multiplier / map_mouse_ditance;
        }
    }
    map_x = static_cast<int>(pl.x - kViewCentreX + ox);
    map_y = static_cast<int>(pl.y - kViewCentreY + oy);
}

void hud_camera_follow(const Tpl& player) { Tmap_scroll::toplayer_instantly(player); }

void hud_spectator_camera() {
    const auto me = e_player;
    if (!me) return;
    const int mode = set_sv_specmode[1];
    if (mode == 0) {
        // Nothing to watch: the view is parked far outside any map.
        map_x = map_y = kCameraParked;
        return;
    }
    if (mode == 2 || hud_specmode == 2) {
        // Without a valid target, or when the target is the player itself, the view stays where it
        // was.
        if (const auto target = Tpl::get(me->specpl); target && target != me) Tmap_scroll::toplayer_smoothly(*target);
        return;
    }
    if (Thud_killCam::active != 0) return;
    // Scaled by `fpsfac` to follow the frame time: at 0.5 with the speed key held, the step is 2.5
    // and the cast below moves the view by 2.
    const float step = 10.0f * fpsfac * (in_down_speed != 0 ? 0.5f : 1.0f);
    float dx = 0, dy = 0;
    if (in_down_forward != 0) dy -= step;
    if (in_down_back != 0) dy += step;
    if (in_down_left != 0) dx -= step;
    if (in_down_right != 0) dx += step;
    map_x += static_cast<int>(dx);
    map_y += static_cast<int>(dy);
}

void Tmap_scroll::toplayer_smoothly(const Tpl& pl) {
    const float dx = pl.x - kViewCentreX - static_cast<float>(map_x);
    const float dy = pl.y - kViewCentreY - static_cast<float>(map_y);
    // A gap above `maxDelta` on either axis is closed at once on both. A smaller one is closed by
    // a share per frame: factor 0.1, `fpsfac` 1 and a gap of 40 move the view by 4.
    if (std::fabs(dx) > maxDelta || std::fabs(dy) > maxDelta) {
        map_x = static_cast<int>(static_cast<float>(map_x) + dx);
        map_y = static_cast<int>(static_cast<float>(map_y) + dy);
        return;
    }
    map_x = static_cast<int>(static_cast<float>(map_x) + smoothScrollFactor * dx * fpsfac);
    map_y = static_cast<int>(static_cast<float>(map_y) + smoothScrollFactor * dy * fpsfac);
}

}  // namespace zk
