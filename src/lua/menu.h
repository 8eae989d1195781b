// Script menus: a title and up to nine buttons shown to players; the chosen
// button comes back to the "menu" hook.
#pragma once

#include <array>

#include "core/text.h"
#include "lua/script_api.h"

namespace zk {

struct Tudp_p;

// A menu text as the client's window shows it.
struct LuaMenu {
    bool shown = false;  // false: fewer than two fields, nothing to show
    String title;
    int style = 0;  // 0 normal, 1 wide ("@b"), 2 hidden ("@i")
    std::array<String, 10> button, button2;  // entries 1..9: text and right-hand text
};

// The script menu on page 120: title, style (0 narrow at the left, 1 wide,
// 2 off screen) and the texts of buttons 1..9 with their right-hand texts.
inline String lua_menu_title;
inline int lua_menu_style = 0;
inline std::array<String, 10> lua_menu_button, lua_menu_button2;

// Parses a menu text: fields separated by ",", the title first.
LuaMenu lua_menu_parse(StringView text);

// Shows a menu text here (fills the script menu page and opens its window).
void lua_menu_show(StringView text);

// A wide text: u16 count (at most 400), then that many 16-bit units.
void lua_menu_wtext(Tudp_p& p, StringView text);

void script_menu(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
