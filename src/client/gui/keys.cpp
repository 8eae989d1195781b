// Key names and key bindings.
#include "client/gui/keys.h"

#include "client/gui/input.h"
#include "client/gui/widgets.h"
#include "console/con.h"
#include "console/parse.h"
#include "game/above.h"
#include "objects/above.h"
#include "core/frameclock.h"
#include "core/media.h"

namespace zk {

// Translates between key names and key codes, keeps the list of key bindings and turns pressed
// keys into action flags and console commands. The name table has to be filled before a name can
// be bound, because Tbind::Create resolves names through keycode, which searches that table. In a
// frame, check walks the bindings, works out whether each key was just pressed or is held, and
// then either raises an input flag or passes the text to the console parser. It never lowers a
// flag; cleardowns does that.
void keynames_setup() {
    keyname.fill(String());
    auto set = [](int code, StringView name) { keyname[code] = String(name); };
    set(1, u"mouse1");
    set(2, u"mouse2");
    set(3, u"mouse3");
    set(8, u"backspace");
    set(9, u"tab");
    set(12, u"clear");
    set(13, u"enter");
    set(27, u"escape");
    set(32, u"space");
    set(33, u"pgup");
    set(34, u"pgdn");
    set(35, u"end");
    set(36, u"home");
    set(37, u"leftarrow");
    set(38, u"uparrow");
    set(39, u"rightarrow");
    set(40, u"downarrow");
    set(41, u"select");
    set(42, u"print");
    set(43, u"execute");
    set(44, u"screen");
    set(45, u"ins");
    set(46, u"del");
    for (int i = 0; i <= 9; ++i) keyname[48 + i] = String(1, static_cast<char16_t>(u'0' + i));
    for (int i = 0; i < 26; ++i) keyname[65 + i] = String(1, static_cast<char16_t>(u'A' + i));
    set(91, u"leftsys");
    set(92, u"rightsys");
    const char16_t* keypad[] = {u"kp_ins",       u"kp_end",  u"kp_downarrow",  u"kp_pgdn",
                                u"kp_leftarrow", u"kp_5",    u"kp_rightarrow", u"kp_home",
                                u"kp_uparrow",   u"kp_pgup", u"kp_multiply",   u"kp_plus"};
    // The names run on without a gap from code 96 (kp_ins) to 107 (kp_plus), so the order of the
    // array is the order of the codes.
    for (int i = 0; i < 12; ++i) set(96 + i, keypad[i]);
    set(109, u"kp_minus");
    set(110, u"kp_del");
    set(111, u"kp_divide");
    // F1 lands on 112 and F12 on 123.
    for (int i = 0; i < 12; ++i) keyname[112 + i] = u"F" + str(i + 1);
    const char16_t* mods[] = {u"leftshift", u"rightshift", u"leftctrl", u"rightctrl", u"leftalt", u"rightalt"};
    for (int i = 0; i < 6; ++i) set(160 + i, mods[i]);
    const char16_t* signs[] = {u";", u"=", u",", u"-", u".", u"/", u"~"};
    // Seven consecutive codes, from 186 for the semicolon to 192 for the tilde.
    for (int i = 0; i < 7; ++i) set(186 + i, signs[i]);
    set(219, u"(");
    set(220, u"conkey");
    set(221, u")");
    set(222, u"doublequote");
    set(226, u"\\");
    set(290, u"mwheelup");
    set(291, u"mwheeldown");
}

int keycode(StringView name) {
    // Must come before the search: codes without a name hold an empty string, so an empty name
    // would match the first of them.
    if (name.empty()) return 0;
    for (int i = 0; i < kKeyCodes; ++i)
        if (equals_nocase(keyname[i], name)) return i;
    // Only reached when the table has no such name. "shift" then means the left shift key, and
    // "kp_enter" shares code 13 with "enter".
    if (equals_nocase(name, u"shift")) return 160;
    if (equals_nocase(name, u"kp_enter")) return 13;
    return 0;
}

void Tbind::Create(StringView keyName, StringView script) {
    const int code = keycode(keyName);
    // Zero stands for an unknown or empty name, and the list is still untouched at this point.
    if (code == 0) {
        con(u"\u00A9255000000BIND: Can't bind! Invalid key '" + String(keyName) + u"'!");
        return;
    }
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->key != code) continue;
        if (script.empty()) list.remove(it.link());
        else (*it)->script = String(script);
        // Leaving at the first match is enough as a key has at most one entry, and the loop never
        // steps on from a removed link.
        return;
    }
    // Unbinding a key that has no binding changes nothing, so a binding with an empty text is
    // never stored here.
    if (script.empty()) return;
    auto b = std::make_shared<Tbind>();
    b->key = code;
    b->script = String(script);
    list.add(b);
}

void Tbind::unbindall() { list.clear(); }

// Goes on after a match, because several keys may carry the same text. The walk relies on the
// iterator outliving the removal of its own link.
void Tbind::freecmd(StringView script) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->script == script) list.remove(it.link());
}

// The oldest matching binding wins, and the range test guards the table index. For an unbound
// "jump" the result is "jump-key".
String Tbind::find(StringView script) {
    for (const auto& b : list)
        if (b->script == script && b->key >= 0 && b->key < kKeyCodes) return keyname[b->key];
    return String(script) + u"-key";
}

String bound_key_name(StringView script) { return Tbind::find(script); }

int Tbind::find_key(StringView script) {
    for (const auto& b : list)
        if (b->script == script) return b->key;
    return 0;
}

namespace {

// The input global of the keys that the frame reads itself, or null.
const int* key_flag(int key) {
    switch (key) {
        case 13: return &in_enter;
        case 27: return &in_esc;
        case 35: return &in_end;
        case 36: return &in_home;
        case 37: return &in_left;
        case 38: return &in_up;
        case 39: return &in_right;
        case 40: return &in_down;
        case 46: return &in_del;
        case 220: return &in_conkey;
        default: return nullptr;
    }
}

// An open window keeps the wheel from the bindings. A scroll of -1 counts as wheel up (290), a
// scroll of 1 as wheel down (291).
bool wheel(int key) {
    if (gui_wins > 0) return false;
    return (key == 290 && in_mscroll < 0) || (key == 291 && in_mscroll > 0);
}

}  // namespace

int Tbind::CheckInput(int key) {
    if (key >= 1 && key <= 3) {
        // The hit is tested before the held state, so the frame of the press reports 1 and not 2.
        // An open window turns both into 0.
        if (in_mhit[key]) return gui_wins <= 0 ? 1 : 0;
        return in_mdown[key] && gui_wins <= 0 ? 2 : 0;
    }
    if (const int* flag = key_flag(key)) return *flag ? 1 : 0;
    if (key == 290 || key == 291) return wheel(key) ? 1 : 0;
    return 0;
}

void Tbind::check(int slotOnly) {
    // While the chat input is open, typed keys must not trigger bindings.
    if (hud_chat != 0) return;
    if (gui_focus && gui_focus->typ == 5) return;
    // Walked by key codes and texts taken before each command runs: a bound
    // command may edit the bindings themselves.
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The copied pointer keeps the binding alive if its own command removes it from the list.
        const auto b = *it;
        const int key = b->key;
        int state = 0;
        if (key >= 1 && key <= 3) {
            if (in_mhit[key] && gui_wins <= 0) state = 1;
            else if (in_mdown[key] && gui_wins <= 0 && slotOnly == 0) state = 2;
        } else if (const int* flag = key_flag(key)) {
            // These keys report only pressed or not, so a command bound to one of them never sees
            // the held state 2.
            state = *flag ? 1 : 0;
        } else if (key == 290 || key == 291) {
            state = wheel(key) ? 1 : 0;
        } else if (key > 0) {
            // The hit is asked first; a key that is merely still down yields 2.
            state = KeyHit(key) ? 1 : (KeyDown(key) ? 2 : 0);
        }
        if (state == 0) continue;
        // A copy, since the command may rebind this very key and overwrite the text while it is
        // being parsed.
        const String script = b->script;
        // In this mode a fresh press of a key bound to "slot3" is parsed, while one bound to
        // "forward" is passed over.
        if (state == 1 && slotOnly != 0) {
            if (starts_with(script, u"slot")) parse(script);
            continue;
        }
        // The comparison is strict: with a block until 5000, shots are still held back at 5000 and
        // pass from 5001.
        const bool shots = gamepad_shoot_block_until < MilliSecs();
        if (script == u"attack") {
            if (shots) in_down_attack = 1;
        } else if (script == u"attack2") {
            // Keeps the state itself, so a reader can tell a fresh press (1) from a held key (2).
            if (shots) in_down_attack2 = state;
        } else if (script == u"forward") {
            in_down_forward = 1;
            // Written only on the press, so holding forward does not override a later press of
            // back.
            if (state == 1) in_lasthit_fb = 0;
        } else if (script == u"back") {
            in_down_back = 1;
            if (state == 1) in_lasthit_fb = 1;
        } else if (script == u"left") {
            in_down_left = 1;
            if (state == 2) in_lasthit_lr = 0;
        } else if (script == u"right") {
            in_down_right = 1;
            if (state == 1) in_lasthit_lr = 1;
        } else if (script == u"speed") {
            in_down_speed = 1;
        } else if (script == u"use") {
            in_down_use = 1;
            // Raised for the frame of the press alone, while in_down_use stays up as long as the
            // key is held.
            if (state == 1) in_hit_use = 1;
        } else if (script == u"showscores") {
            in_down_showscores = 1;
        } else if (script == u"voicesay") {
            in_down_voicesay = 1;
        } else if (script == u"voicesayteam") {
            in_down_voicesayteam = 1;
        } else if (state == 1) {
            // Any other text runs once per press; holding the key does not repeat it.
            parse(script);
        }
    }
}

// With no key bound to "attack", find_key gives 0, for which CheckInput also answers 0.
int attack_key_state() { return Tbind::CheckInput(Tbind::find_key(u"attack")); }

// Has to run between passes of check, or a released key would go on counting as down. The last-hit
// directions keep their values.
void Tbind::cleardowns() {
    in_hit_use = 0;
    in_down_attack = 0;
    in_down_attack2 = 0;
    in_down_left = 0;
    in_down_right = 0;
    in_down_forward = 0;
    in_down_back = 0;
    in_down_speed = 0;
    in_down_use = 0;
    in_down_showscores = 0;
}

}  // namespace zk
