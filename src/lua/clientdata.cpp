// Client data requests and the client-settings hook.
#include "lua/clientdata.h"

#include <cmath>

#include "console/commands.h"
#include "console/settings.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/state.h"
#include "core/transfer.h"
#include "game/send.h"
#include "lua/above.h"
#include "lua/hooks.h"
#include "world/entity.h"

namespace zk {

namespace {

// Looks only at the start of the text, so clientdata_file_digest pairs it with path_is_safe on the
// same path.
bool under_media_folder(const String& path) {
    return starts_with(path, u"gfx/") || starts_with(path, u"sfx/") || starts_with(path, u"mods/");
}

// A mod name that names one folder below mods/.
bool single_path_part(const String& name) {
    // An empty name or "." would make the caller open mod.txt in mods/ itself, and a separator
    // would reach below or beside one mod's folder.
    return !name.empty() && name != u"." && name.find(u'/') == String::npos && name.find(u'\\') == String::npos &&
           path_is_safe(name);
}

// The early return makes an empty list of mods reach the script as an empty table; "a,b" becomes
// two entries.
std::vector<String> mod_names(const String& joined) {
    if (joined.empty()) return {};
    return split(joined, u",");
}

// The hook's arguments after player and mode.
void push_answer(LuaCall& c, int player, const ClientData& d) {
    // The order of the pushes is the argument order the script function sees, so it must stay
    // player, mode, then the values of the mode.
    c.pushInt(player);
    c.pushInt(d.mode);
    switch (d.mode) {
        case 4:
            c.pushInt(d.a);
            c.pushString(d.text);
            break;
        case 5:
            // The script gets a boolean here: for a single mod whether it is in the list, for the
            // whole list (marker 1) whether the count is above zero, so 3 mods arrive as true plus
            // a table of names.
            c.pushBool(d.a != 0);
            if (d.marker == 1) c.pushTableString(mod_names(d.text));
            else c.pushString(d.text);
            break;
        default:
            c.pushInt(d.a);
            c.pushInt(d.b);
            break;
    }
}

}  // namespace

String clientdata_file_digest(const String& path) {
    // "gfx/../a.bmp" turns into "gfx/a.bmp", and both the folder test and the digest work on that
    // shortened path, not on the one passed in.
    const String stripped = replace_all(path, u"../", u"");
    if (!under_media_folder(stripped) || !path_is_safe(stripped)) return String();
    // A file that cannot be read has the digest of eight zero words, as
    // `checksumfile` answers: the empty text says "not a media path".
    return SHA256String(Checksum(stripped));
}

// Converts the mouse position from screen pixels to HUD coordinates according to the server's HUD
// scale; with any value but 1, 2 or 3 the pixels are returned unscaled.
void lua_internal_clientcursorpos(int& x, int& y) {
    // The HUD of this build fills the whole screen without margins.
    const float px = 0, py = 0;
    int scrw = 0, scrh = 0, cx = 0, cy = 0;
    screen_size(scrw, scrh);
    mouse_position(cx, cy);
    const float w = static_cast<float>(scrw), h = static_cast<float>(scrh);
    const float mx = static_cast<float>(cx), my = static_cast<float>(cy);
    float fx = mx - px, fy = my - py;
    switch (set_sv_hudscale[1]) {
        case 1:
            // Here the HUD is 640 units wide and sits in the middle of the 850 units of the wide
            // layout, hence the shift by (850 - 640) / 2 = 105. On an 800 pixel screen the cursor
            // at 400 gives 400 / 1.25 + 105 = 425, the centre of 850.
            if (Application::setting_4by3 != 0 && (scrw == 640 || scrw == 800 || scrw == 1024))
                fx = (mx - px) / ((w - 2 * px) / 640) + 105;
            else fx = (mx - px) / ((w - 2 * px) / 850);
            fy = (my - py) / ((h - 2 * py) / 480);
            break;
        case 2:
            fx = (mx - px) / ((w - 2 * px) / 640);
            fy = (my - py) / ((h - 2 * py) / 480);
            break;
        case 3:
            // No scaling, only the offset of a centred 640x480 area: at 1920x1080 it starts at
            // 640, 300, so the cursor at 960, 540 becomes 320, 240.
            fx = mx - (static_cast<float>(scrw - 640) / 2 + px);
            fy = my - (static_cast<float>(scrh - 480) / 2 + py);
            break;
        default: break;
    }
    // A screen size of zero makes the scaled modes divide by zero, and converting infinity or NaN
    // to int is undefined, so such a result becomes 0.
    x = std::isfinite(fx) ? static_cast<int>(fx) : 0;
    y = std::isfinite(fy) ? static_cast<int>(fy) : 0;
}

// Gathers the answer from this machine's own state. script_reqcld uses it directly for players
// that are not joined; the meaning of a, b, marker and text depends on the mode, and push_answer
// and clientdata_write rely on the same assignment.
ClientData clientdata_local(int mode, const String& parameter) {
    ClientData d;
    d.mode = mode;
    switch (mode) {
        case 0: lua_internal_clientcursorpos(d.a, d.b); break;
        case 1:
            d.a = map_x;
            d.b = map_y;
            break;
        case 2:
            d.a = map_x + static_cast<int>(in_gmx);
            d.b = map_y + static_cast<int>(in_gmy);
            break;
        case 3: d.a = set_light != 0 ? 1 : 0; break;
        case 4:
            d.a = Tres::isres(parameter);
            d.text = clientdata_file_digest(parameter);
            break;
        case 5:
            if (parameter.empty()) {
                d.marker = 1;
                d.a = static_cast<int>(set_serverModList.size());
                d.text = GetServerModString();
            } else {
                // Being in the server's list and having a readable mod.txt are independent: a can
                // be 1 with an empty text, or stay unset while the text is filled.
                for (const auto& m : set_serverModList)
                    if (m == parameter) d.a = 1;
                // The parameter becomes part of a file path, so it is checked before anything is
                // opened; a refused name just leaves the text empty.
                if (single_path_part(parameter))
                    if (auto lines = read_lines(u"mods/" + parameter + u"/mod.txt"))
                        for (const auto& line : *lines) d.text += line + u"\n";
            }
            break;
        case 6: d.a = map_render >= 1 ? 1 : 0; break;
        default: break;
    }
    return d;
}

// Field order and widths must match clientdata_read exactly. The mode itself is not written here.
void clientdata_write(Tudp_p& p, const ClientData& d) {
    switch (d.mode) {
        case 0:
            p.wshort(static_cast<uint16_t>(d.a));
            p.wshort(static_cast<uint16_t>(d.b));
            break;
        case 1:
        case 2:
            // Map coordinates can be negative but the field is an unsigned short, so they travel
            // shifted by 32768: -5 is sent as 32763 and the reader subtracts the shift again. This
            // covers -32768 to 32767.
            p.wshort(static_cast<uint16_t>(d.a + 32768));
            p.wshort(static_cast<uint16_t>(d.b + 32768));
            break;
        case 4:
            p.wbyte(static_cast<uint8_t>(d.a));
            p.wsstr(d.text);
            break;
        case 5:
            p.wbyte(static_cast<uint8_t>(d.marker));
            // The marker decides the width of the next field, one byte for the count of the list
            // and two for the single-mod flag; the reader branches on it in the same way.
            if (d.marker == 1) p.wbyte(static_cast<uint8_t>(d.a));
            else p.wshort(static_cast<uint16_t>(d.a));
            p.wsstr(d.text);
            break;
        default: p.wbyte(static_cast<uint8_t>(d.a)); break;
    }
}

// The caller sets d.mode first, since it selects the layout. Each read is preceded by a length
// check; false means a short packet or an unknown mode, and d may then be partly filled.
bool clientdata_read(Tudp_p& p, ClientData& d) {
    auto short_text = [&p](String& out) {
        // A text cut off by the end of the datagram is malformed.
        if (p.avail() < 1) return false;
        // Peeks at the length byte without moving readpos, because rsstr reads it again itself. A
        // length of 10 therefore needs 11 bytes available.
        const int n = p.d[static_cast<size_t>(p.readpos)];
        if (p.avail() < 1 + n) return false;
        out = p.rsstr();
        return true;
    };
    switch (d.mode) {
        case 0:
        case 1:
        case 2:
            if (p.avail() < 4) return false;
            d.a = p.rshort();
            d.b = p.rshort();
            if (d.mode != 0) {
                d.a -= 32768;
                d.b -= 32768;
            }
            return true;
        case 3:
        case 6:
            if (p.avail() < 1) return false;
            d.a = p.rbyte();
            d.b = 0;
            return true;
        case 4:
            if (p.avail() < 1) return false;
            d.a = p.rbyte();
            return short_text(d.text);
        case 5:
            if (p.avail() < 1) return false;
            // Any value other than 1 counts as 0, so the marker is always one of the two layouts
            // that follow.
            d.marker = p.rbyte() == 1 ? 1 : 0;
            if (d.marker == 1) {
                if (p.avail() < 1) return false;
                d.a = p.rbyte();
            } else {
                if (p.avail() < 2) return false;
                d.a = p.rshort();
            }
            return short_text(d.text);
        default: return false;
    }
}

void clientdata_hook(int player, const ClientData& d) {
    if (hook_active[HOOK_CLIENTDATA] != 1) return;
    for (const auto& h : hook_list[HOOK_CLIENTDATA]) {
        h->call();
        push_answer(*h, player, d);
        h->run();
    }
}

void lua_clientsetting(int player, int setting, const String& text1, const String& text2) {
    if (hook_active[HOOK_CLIENTSETTING] != 1) return;
    for (const auto& h : hook_list[HOOK_CLIENTSETTING]) {
        h->call();
        h->pushInt(player);
        h->pushInt(setting);
        // An empty text is not pushed at all, so the function receives two to four arguments; with
        // only text2 filled, it arrives in third place.
        if (!text1.empty()) h->pushString(text1);
        if (!text2.empty()) h->pushString(text2);
        h->run();
    }
}

// Target 0 asks every player. Joined players get a request packet, while for the others the answer
// is computed here and the hook runs before this function returns.
void script_reqcld(const ScriptArgs& a, ScriptResults&) {
    const int target = a.integer(1);
    const int mode = a.integer(2);
    const String parameter = a.text(3);
    // Walked by ids: a hook answered locally may free players.
    std::vector<int> ids;
    for (const auto& p : Tpl::list)
        if (target == 0 || p->id == target) ids.push_back(p->id);
    for (int id : ids) {
        auto p = Tpl::get(id);
        // The id was collected before the hooks ran, so its player may be gone by now.
        if (!p) continue;
        if (joined(*p)) {
            // The mode goes out as a single byte, so a value outside 0 to 255 would arrive as a
            // different mode.
            if (mode < 0 || mode > 255) continue;
            send_to(*p, [&](Tudp_p& packet) {
                packet.wbyte(53);
                packet.wbyte(static_cast<uint8_t>(mode));
                // Only the file and mod queries carry a parameter; the packet ends after the mode
                // byte otherwise.
                if (mode == 4 || mode == 5) packet.wsstr(parameter);
            }, 1, mode == 4 ? 1 : 0);
            continue;
        }
        if (mode < 0 || mode > 6) return;
        const ClientData d = clientdata_local(mode, parameter);
        if (hook_active[HOOK_CLIENTDATA] != 1) continue;
        for (const auto& h : hook_list[HOOK_CLIENTDATA]) {
            // A call object of its own, where clientdata_hook loads the arguments into h: a script
            // can make this request from inside a running hook, whose h is then still in use.
            LuaCall c(h->function_name(), LuaErrorReport::Message);
            c.call();
            push_answer(c, id, d);
            c.run();
        }
    }
}

}  // namespace zk
