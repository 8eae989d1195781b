// Script menus on both sides: the server sends the menu text and hears the
// chosen button; a client parses and shows the text and reports the choice.
#include "lua/menu.h"

#include <algorithm>

#include "core/state.h"
#include "lua/above.h"
#include "core/utf8.h"
#include "game/send.h"
#include "lua/hooks.h"

namespace zk {

namespace {

// Counted in 16-bit units, not bytes, and without the count that goes before them.
constexpr size_t kMenuTextMax = 400;

// The first "|" that does not follow a "\", or npos.
size_t unescaped_bar(const String& field) {
    // Only the one character before a bar is looked at, and a bar at index 0 counts. In "a\|b|c"
    // the bar at 2 is passed over and 4 is returned.
    for (size_t i = 0; i < field.size(); ++i)
        if (field[i] == u'|' && (i == 0 || field[i - 1] != u'\\')) return i;
    return String::npos;
}

}  // namespace

// The title is field 0, so a field's index is also its button's number. "Shop@b,Buy|5,Exit" gives
// the title "Shop", style 1, button 1 "Buy" with "5" at the right, and button 2 "Exit".
LuaMenu lua_menu_parse(StringView text) {
    LuaMenu m;
    const std::vector<String> fields = split(text, u",");
    if (fields.size() < 2) return m;
    m.shown = true;
    m.title = fields[0];
    // At most one suffix comes off: "X@b@i" becomes "X@b" with style 2.
    if (ends_with(m.title, u"@b")) {
        m.title.resize(m.title.size() - 2);
        m.style = 1;
    } else if (ends_with(m.title, u"@i")) {
        m.title.resize(m.title.size() - 2);
        m.style = 2;
    }
    const size_t last = std::min<size_t>(9, fields.size() - 1);
    for (size_t i = 1; i <= last; ++i) {
        const String& field = fields[i];
        String button = field, right;
        if (field.find(u'|') != String::npos) {
            const size_t bar = unescaped_bar(field);
            if (bar != String::npos) {
                button = replace_all(StringView(field).substr(0, bar), u"\\|", u"|");
                right = replace_all(StringView(field).substr(bar + 1), u"\\|", u"|");
            } else {
                button = replace_all(field, u"\\|", u"|");
            }
        }
        button = replace_all(button, u"\\)", u")");
        // Brackets may enclose both halves: "(Buy|5)" splits into "(Buy" and "5)", and the right
        // text becomes "5". This has to come before the right text is unescaped, or an escaped
        // "\)" at its end would be taken for the closing bracket.
        if (starts_with(button, u"(") && ends_with(right, u")") && !ends_with(right, u"\\)")) right.pop_back();
        if (!right.empty()) right = replace_all(replace_all(right, u"\\(", u"("), u"\\)", u")");
        m.button[i] = button;
        m.button2[i] = right;
    }
    return m;
}

void lua_menu_show(StringView text) {
    const LuaMenu m = lua_menu_parse(text);
    // Cleared before the check, so a text with nothing to show still wipes the old buttons, while
    // title and style stay.
    lua_menu_button.fill(String());
    lua_menu_button2.fill(String());
    if (!m.shown) return;
    lua_menu_title = m.title;
    lua_menu_style = m.style;
    lua_menu_button = m.button;
    lua_menu_button2 = m.button2;
    hud_script_menu_open(m.style);
}

void lua_menu_wtext(Tudp_p& p, StringView text) {
    const size_t n = std::min(text.size(), kMenuTextMax);
    p.wshort(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) p.wshort(static_cast<uint16_t>(text[i]));
}

// Button 255 asks for a menu to be shown and a lower value is a choice; `local` tells a call made
// on this side (1) from one that came in (0).
void game_luamenu(int player, const String& text, int button, int local) {
    if (e_server == 1) {
        if (button == 255 && local == 1) {
            for (const auto& to : Tpl::list) {
                if (player != 0 && to->id != player) continue;
                send_to(*to, [&](Tudp_p& p) {
                    p.wbyte(235);
                    p.wbyte(static_cast<uint8_t>(player));
                    lua_menu_wtext(p, text);
                    p.wbyte(255);
                });
            }
            if (e_player && (player == 0 || player == e_player->id)) lua_menu_show(text);
            return;
        }
        // A choice for an unknown player or outside 0..9 never reaches the hook; a 255 that did
        // not start here is dropped here too.
        if (player < 1 || !Tpl::get(player) || button < 0 || button > 9) return;
        hook_run(HOOK_MENU, player, text, button);
        return;
    }
    if (button == 255 && local == 0) {
        lua_menu_show(text);
    } else if (local == 1 && button < 255) {
        send_server(
            [&](Tudp_p& p) {
                p.wbyte(235);
                p.wbyte(static_cast<uint8_t>(player_self()));
                lua_menu_wtext(p, text);
                p.wbyte(static_cast<uint8_t>(button));
            },
            1);
    }
}

void script_menu(const ScriptArgs& a, ScriptResults&) {
    String text = a.text(2);
    if (upper(mid(text, 0, 6)) == u"UTF-8:") text = UTF8ToNative::StringToUTF8(text);
    // With 255 and 1 only the server branch acts; on a client this call does nothing.
    game_luamenu(a.integer(1), text, 255, 1);
}

}  // namespace zk
