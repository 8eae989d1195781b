// Player drawing. Every frame the world tick draws every player; the pictures
// go to the neutral media layer, but the choices made on the way are part of
// the game: per-frame animation fields are reset, the skin index is kept in
// range, and some players take numbers from the shared random generator (the
// stealth suit's flicker even off screen, the goggles' blink on screen, the
// footstep splash), which moves every later random outcome.
#include <cmath>

#include "client/gui/effects.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/player.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "physics/world/smartphysics.h"
#include "world/tilefx.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Draws players in layers and animates their legs. draw() picks pictures and a frame from the
// player's fields, then lays body, armour, weapon and extras over each other. UpdatePlayerLegs()
// reads the physics bodies, caps their speed and advances the leg fields. The two share
// movedframe, lastmove, feetframe and rotoffset: draw() clears movedframe, which lets the leg
// update turn rotoffset once more, and the leg update refreshes lastmove, which stops draw() from
// zeroing the feet.
constexpr int kStealthSuit = 206;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Gives null when the player holds nothing or the type has no loaded picture. The special pictures
// are tried first: in slot 6 the local player sees the remote once ammoin is below 1, and outside
// slots 3, 4 and 6 a mode of 1 or more swaps the picture of types 1 and 32.
const TImage* weapon_image(const Tpl& p) {
    const auto& w = p.weapon;
    if (!w || !weapon_img.valid(w->typ) || !weapon_img[w->typ]) return nullptr;
    const int slot = weapon_slot.valid(w->typ) ? weapon_slot[w->typ] : 0;
    if (slot == 6 && e_player.get() == &p && w->ammoin < 1) return gfx_w_remote.get();
    if (slot != 3 && slot != 4 && slot != 6 && w->mode >= 1) {
        if (w->typ == 1) return gfx_w_uspsil.get();
        if (w->typ == 32) return gfx_w_m4a1sil.get();
    }
    return weapon_img[w->typ].get();
}

const TImage* item_image(int typ) { return weapon_img.valid(typ) ? weapon_img[typ].get() : nullptr; }

}  // namespace

void Tpl::drawAll() {
    for (const auto& p : list) p->draw();
}

void Tpl::draw() {
    if (team == 0 || health < 1 || fog == 1) return;
    if (armor == kStealthSuit) SetAlpha(static_cast<float>(Rnd(0.08, 0.12)));
    float dx = static_cast<float>(static_cast<int>(x - static_cast<float>(map_x)));
    float dy = static_cast<float>(static_cast<int>(y - static_cast<float>(map_y)));
    // The 850 x 480 view is widened by 99 pixels on each side (850 + 99 = 949, 480 + 99 = 579), so
    // a player is still drawn while partly outside it.
    if (dx < -99 || dx > 949 || dy < -99 || dy > 579) return;
    // Shifts the whole figure along its rotation: at rot 0 it moves down the screen by recoil, at
    // rot 90 to the left.
    if (set_recoil != 0) {
        dx -= std::sin(rot * kDegToRad) * recoil;
        dy += std::cos(rot * kDegToRad) * recoil;
    }
    // This comes after the off-screen return, so a player out of view keeps movedframe at 1 and
    // his rotoffset stands still until he is drawn again.
    movedframe = 0;
    if (lastmove < 1) {
        feetframe = 0;
        rotoffset = 0;
    }
    // Call getFrame() once per drawn frame: it also counts plantanimframe down, so a second call
    // would run that animation twice as fast.
    const int frame = getFrame();
    // Team 1 uses pictures 0 to 3 and team 2 uses look + 4, so 4 to 7. A larger look would reach
    // into the other team's pictures or picture 8 of team 3.
    if (look < 0 || look > 3) look = 0;

    const TImage* body = nullptr;
    if (team == 1) body = set_sv_gamemode[1] == 4 ? gfx_npc_zombie.get() : gfx_player[static_cast<size_t>(look)].get();
    else if (team == 2) body = gfx_player[static_cast<size_t>(look + 4)].get();
    else if (team == 3) body = gfx_player[8].get();
    DrawImage(body, dx, dy, frame);
    DrawImage(getArmorImage().get(), dx, dy, frame);
    DrawImage(weapon_image(*this), dx, dy);
    if (bomb > 0 || defuse > 0) DrawImage(gfx_equipment.get(), dx, dy);
    if (gasmask == 1) DrawImage(item_image(60), dx, dy);
    if (nv == 1) {
        DrawImage(gfx_equipment.get(), dx, dy);
        SetAlpha(static_cast<float>(Rnd(0.2, 0.5)));
        DrawImage(gfx_spr_blink.get(), dx, dy);
        DrawImage(gfx_spr_blink.get(), dx, dy);
    }
    if (flag > 0) DrawImage(item_image(team == 1 ? 71 : 70), dx, dy);
    if (flashlight == 1 && set_sv_flashlight[1] == 1 && !(team == 1 && set_sv_gamemode[1] == 4))
        DrawImage(gfx_spr_blink.get(), dx, dy);
    if (rsarmor > 0) DrawImage(gfx_spr_gunfire.get(), dx, dy);

    // A splash where the player walks through water. The draws happen in a
    // fixed order: x offset, y offset, then what the particle takes.
    if (set_particles != 0 && fpsmove != 0 && map_mode.valid(tilex, tiley) && tilex <= map_xsize &&
        tiley <= map_ysize && map_mode(tilex, tiley) == 14) {
        const float ox = static_cast<float>(Rand(-5, 5));
        const float oy = static_cast<float>(Rand(-5, 5));
        // The particle lives in map coordinates, so the origin subtracted above is added back. The
        // recoil shift stays in.
        auto p = Tp::Create(1, dx + static_cast<float>(map_x) + ox, dy + static_cast<float>(map_y) + oy, 0);
        float alpha = static_cast<float>(Rnd(0.2, 0.38));
        // Both factors apply at setting 1: 0.85 * 0.7 = 0.595, so an alpha of 0.2 becomes about
        // 0.12.
        if (set_particles < 4) alpha *= 0.85f;
        if (set_particles < 2) alpha *= 0.7f;
        p->a = alpha;
        p->sx = p->sy = static_cast<float>(Rnd(0.1, 0.2));
    }
    if (set_debuglag != 0) Tmn::debugPlayerLag(*this);
}

// Later rules override earlier ones: the weapon type sets the frame, a reload replaces it,
// reloadani replaces that, and the type 55 animation has the last word.
int Tpl::getFrame() {
    int f = set_lefthand;
    if (weapon) {
        const int t = weapon->typ;
        if (t < 10) f = 3;
        else if (t == 78) f = 2;
        else if (t >= 50 && t <= 89) f = set_lefthand;
        else f = set_lefthand + 4;
    }
    if (reload == 1) f = set_lefthand;
    if (reloadani > 0) f = 3;
    if (weapon && weapon->typ == 55 && plantanimframe > 0.1f) {
        // As the counter falls, the frame goes 4 (above 6), 3 (above 3, up to 6), then 4 again.
        f = plantanimframe > 6 ? 4 : plantanimframe > 3 ? 3 : 4;
        plantanimframe -= fpsfac;
    }
    return f;
}

std::shared_ptr<TImage> Tpl::getArmorImage() const {
    if (armor < 201 || armor > 205) return nullptr;
    // Armour 201 to 205 maps to pictures 79 to 83; other armour has none.
    const int typ = 79 + armor - 201;
    return weapon_img.valid(typ) ? weapon_img[typ] : nullptr;
}

// The first match wins: avatars switched off, an avatar already loaded, one in progress, a korbid,
// then the default picture.
std::shared_ptr<TImage> Tpl::getAvatarImage() const {
    if (set_sb_avatars == 0) return gfx_avatar;
    if (avatar) return avatar;
    if (avatar_process != 0) return gfx_avatar_load;
    if (korbid > 0) return gfx_avatar_korb;
    return gfx_avatar;
}

void Tpl::drawAvatarRect(int x0, int y0, int w, int h) const {
    DrawImageRect(getAvatarImage().get(), static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                  static_cast<float>(h));
}

int Tpl::getFlagID() const { return 0; }

int Tpl::drawFlag(int, int) {
    if (bot != 0) return 0;
    if (flagRequest != 0) {
        const int id = getFlagID();
        const int frames = gfx_flags ? static_cast<int>(gfx_flags->frames.size()) : 0;
        return id >= 1 && id <= frames - 1 ? 1 : 0;
    }
    if (avatar && steamid > 0) flagRequest = 1;
    return 0;
}

void Tpl::drawflashlight(int) const {}

void UpdatePlayerLegs() {
    for (const auto& pp : PhysicsPlayer::list)
        if (pp && pp->body) pp->oldPosition = pp->body->GetPosition();
    for (const auto& p : Tpl::list) {
        PhysicsPlayer* pp = p->health >= 1 ? PhysicsPlayer::GetByID(p->id) : nullptr;
        if (!pp || !pp->body) continue;
        // Type 0 stands for no usable weapon and adds nothing to the speed cap.
        const int held = p->weapon && weapon_valid(p->weapon->typ) && weapon_speed.valid(p->weapon->typ) ? p->weapon->typ : 0;
        // With speedmod 0 and no weapon the cap is 2 * 40 = 80; speedmod 10 raises it to 120.
        const float cap = (static_cast<float>(p->speedmod) / 10.0f + (held ? weapon_speed[held] : 0.0f) + 2.0f) * 40.0f;
        Vector2 v = pp->body->GetLinearVelocity();
        const float length = std::sqrt(v.X * v.X + v.Y * v.Y);
        if (length > cap && length > 0.0f) {
            // Scaling both parts keeps the direction: with a cap of 80, (96, 72) of length 120
            // becomes (64, 48).
            v = Vector2(v.X * cap / length, v.Y * cap / length);
            pp->body->SetLinearVelocity(v);
        }
        // Movement toward positive Y gives 0 and toward positive X gives -90. A body at rest also
        // gives -90, as atan2(0, 0) is 0.
        p->feetrot = static_cast<int>(std::atan2(v.Y, v.X) * 180.0f / 3.14159265f - 90.0f);
        if (p->feetspeed > 0.1f && p->movedframe == 0) {
            // The step is cut to whole degrees: fpsfac 1 and feetspeed 2 add 8, while a product
            // below 1 adds nothing.
            p->rotoffset += static_cast<int>(fpsfac * p->feetspeed * 4.0f);
            if (p->rotoffset > 360) p->rotoffset -= 360;
            p->movedframe = 1;
        }
        p->lastmove = 6;
        // A positive feettimer holds the current frame; the branches below set it to 1 for fast
        // feet and 2 for slow ones.
        if (!gfx_pl_feet || gfx_pl_feet->frameH <= 32 || p->feettimer > 0) continue;
        if (p->feetspeed > 2.0f) {
            p->feetframe += 1;
            p->feettimer = 1;
            if (p->feetframe > 15) p->feetframe = 0;
        } else if (p->feetspeed > 0.1f) {
            const int frame = static_cast<int>(p->feetframe);
            // Frames 2 and 6 are the footfalls of the slow walk, and the tile is asked for its
            // step effect there alone. The bounds test must come before that lookup.
            if ((frame == 2 || frame == 6) && p->tilex >= 0 && p->tilex < map_xsize && p->tiley >= 0 &&
                p->tiley < map_ysize) {
                const int kind = map_tls_stepfx(p->tilex, p->tiley, p.get());
                if (kind == 11) p->fx_snow = 50.0f;
                else if (kind == 14) p->fx_water = 50.0f;
            }
            // The prints fade with fx_snow: the upper alpha limit is 1.2 at 50 and 0.3 at 5.
            if (p->fx_snow > 0 && p->fpsmove != 0)
                for (int i = 0; i < 3; ++i)
                    if (auto part = Tp::Create(11, p->x, p->y, -1))
                        part->a = static_cast<float>(Rnd(0.1, p->fx_snow / 50.0f + 0.2f));
            // From 0 the slow walk runs 0, 1, 2, 3.5, 5, 6.5 and then 8, which wraps to 0.
            // Changing the steps could miss the footfall frames 2 and 6.
            p->feetframe += p->feetframe >= 2 ? 1.5f : 1.0f;
            p->feettimer = 2;
            if (p->feetframe > 7) p->feetframe = 0;
        }
    }
}

void DrawPlayerUI(const TImage*, int) {}
void DrawPlayerSpeakIcons() {}
void drawflag() {}

}  // namespace zk
