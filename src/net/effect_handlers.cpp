// What a client takes from its server about the world's look: projectiles
// (41, 52, 55, 58, 63), effects (48), script images and their hit zones (51,
// 59), tweens (54), tiles (62), positional sounds (65), the background (66)
// and the script HUD texts (234). Only the server sends these: each applies
// the server's word through the same calls the server made.
#include "console/hudtext.h"
#include "core/mods.h"
#include "core/state.h"
#include "game/game.h"
#include "game/maplook.h"
#include "net/above.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/restable.h"
#include "net/udp/udp.h"
#include "objects/image.h"
#include "objects/projectile.h"
#include "objects/tween.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// HUD text positions travel with an offset of 16384.
constexpr int kHudOffset = 16384;

// A script image's path: a resource short form ("?" and at least two more
// characters) is expanded, and a mod's path maps into the mod cache.
String image_path(const String& sent) { return mods_fix_resource_path(Trestable::longversion(sent)); }

// The fields of each script image sub-type after the sub-type byte; sub-type
// 0 reads its path first.
constexpr const char* kImageFields[] = {"wccbb", "wbbb", "wb", "wb", "w", "wcca", "w", "wb", "wbwb", "wb"};

int image_message(int sub) {
    String path;
    if (sub == 0) {
        if (udp_p->avail() < 1) return kNetMalformed;
        path = udp_p->rsstr();
    }
    MsgFields f;
    if (int r = msg_read(kImageFields[sub], f, sub == 4 ? 10 : -1); r != kNetOk) return r;
    switch (sub) {
        case 0: dimg_create(image_path(path), f[0], f[3], f[4], static_cast<float>(f[1]), static_cast<float>(f[2])); break;
        case 1: dimg_color(f[0], f[1], f[2], f[3]); break;
        case 2: dimg_alpha(f[0], static_cast<float>(f[1]) / 255.0f); break;
        case 3: dimg_blend(f[0], f[1]); break;
        case 4: {
            const float sx = udp_p->rfloat(), sy = udp_p->rfloat();
            dimg_scale(f[0], sx, sy);
            break;
        }
        case 5: dimg_pos(f[0], static_cast<float>(f[1]), static_cast<float>(f[2]), msg_angle(f[3])); break;
        case 6: dimg_free(f[0]); break;
        case 7: dimg_frame(f[0], f[1]); break;
        case 8: dimg_setphysicsparent(f[0], f[1], f[2], f[3]); break;
        default: dimg_setshadow(f[0], f[1]); break;
    }
    return kNetOk;
}

}  // namespace

int n041_killprojectile() {
    static constexpr MsgRule rule{41, MsgDir::FromServer, "", "bb"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Tpro::remove(f[0], f[1]); });
}

int n048_fx() {
    // Types from 100 on carry a colour, from 200 on also a text.
    static constexpr MsgRule rule{48, MsgDir::FromServer, "", "bccww"};
    return net_message(rule, nullptr, [](const MsgFields& f) -> int {
        const int type = f[0];
        MsgFields colour, text;
        if (type >= 100 && msg_read("bbb", colour) != kNetOk) return kNetMalformed;
        if (type >= 200 && msg_read("t", text) != kNetOk) return kNetMalformed;
        game_fx(type, f[1], f[2], f[3], f[4], colour[0], colour[1], colour[2], text.text[0]);
        return kNetOk;
    });
}

int n051_dynamicimage() {
    static constexpr MsgRule rule{51, MsgDir::FromServer, "", "b"};
    return net_message(rule, nullptr, [](const MsgFields& f) -> int {
        if (f[0] >= static_cast<int>(std::size(kImageFields))) return kNetOk;
        return image_message(f[0]);
    });
}

int n052_groundprojectile() {
    static constexpr MsgRule rule{52, MsgDir::FromServer, "", "bbwwwi"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        Tpro::spawngroundprojectile(f[0], f[1], f[2], f[3], f[4], f[5]);
    });
}

int n054_tween() {
    // The tween reads itself.
    static constexpr MsgRule rule{54, MsgDir::FromServer, "", "", -1, 3};
    return net_message(rule, nullptr, [](const MsgFields&) { Ttween::receive(*udp_p); });
}

int n055_killprojectile() {
    static constexpr MsgRule rule{55, MsgDir::FromServer, "", "bb"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Tpro::kill(f[0], f[1]); });
}

int n058_spawnprojectile() {
    static constexpr MsgRule rule{58, MsgDir::FromServer, "", "bbbccwa"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        Tpro::spawnprojectile(f[0], f[1], f[2], f[3], f[4], f[5], msg_angle(f[6]));
    });
}

int n059_imagehitzone() {
    static constexpr MsgRule rule{59, MsgDir::FromServer, "", "wbccww"};
    return net_message(rule, nullptr, [](const MsgFields& f) { dimg_col(f[0], f[1], f[2], f[3], f[4], f[5]); });
}

int n062_settile() {
    // Without the look's six bytes the tile is plain and untinted.
    static constexpr MsgRule rule{62, MsgDir::FromServer, "", "wwb"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        MsgFields look;
        if (msg_read("bbbbbb", look) != kNetOk) look.v = {0, 255, 255, 255, 0, 0};
        game_settile(f[0], f[1], f[2], look[0], look[1], look[2], look[3], look[4], look[5]);
    });
}

int n063_moveprojectile() {
    static constexpr MsgRule rule{63, MsgDir::FromServer, "", "bbcc"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        auto pro = Tpro::get(f[0], f[1]);
        if (!pro) return;
        pro->movetox = static_cast<float>(f[2]);
        pro->movetoy = static_cast<float>(f[3]);
        pro->domove = 1;
    });
}

int n065_positionalsound() {
    static constexpr MsgRule rule{65, MsgDir::FromServer, "", "cct", -1, 4};
    return net_message(rule, nullptr, [](const MsgFields& f) { game_soundpos(f[0], f[1], f.text[0], 0); });
}

int n066_setbackground() {
    // The sub-bodies have no length test: missing bytes read as 0.
    static constexpr MsgRule rule{66, MsgDir::FromServer, "", "b"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        switch (f[0]) {
            case 1: game_setbackground(udp_p->rsstr()); break;
            case 2: {
                const int x = udp_p->rint();
                map_back_scr_y = static_cast<float>(udp_p->rint());
                map_back_scr_x = static_cast<float>(x);
                break;
            }
            case 3: map_back_scr_tile = udp_p->rint(); break;
            default: break;
        }
    });
}

int n234_hudtxt() {
    static constexpr MsgRule rule{234, MsgDir::FromServer, "", "b"};
    return net_message(rule, nullptr, [](const MsgFields& f) -> int {
        const int id = f[0];
        if (id == 255) {
            hud_texts_clear();
            return kNetOk;
        }
        // Each part is read only when enough follows; a cut body stores nothing.
        if (udp_p->avail() <= 4) return kNetMalformed;
        String text = msg_wide();
        if (udp_p->avail() <= 3) return kNetMalformed;
        const int x = udp_p->rshort() - kHudOffset, y = udp_p->rshort() - kHudOffset;
        if (udp_p->avail() <= 0) return kNetMalformed;
        const int align = udp_p->rbyte();
        if (udp_p->avail() <= 1) return kNetMalformed;
        const int valign = udp_p->rbyte(), size = udp_p->rbyte();
        hud_text_set(id, std::move(text), x, y, align, valign, size);
        return kNetOk;
    });
}

}  // namespace zk
