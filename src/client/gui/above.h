// What the client's widgets need from the folder above them, the menus. GUI
// code calls this instead of including the menus; the menus define it.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace zk {

// Builds the main-menu widget tree anew (defined by the client menus).
void menu_setup();

// Fills the options window on its first tab, or with `server` 1 the server
// settings window, and gives it the in-game menu window's place (defined by
// the client menus).
void menu_open_from_hud(int server);

// The name of the map the server gave this client when it joined, whatever
// name the map was stored under (defined by the client menus).
String menu_joined_map_name();

// 1 when the server browser keeps that server among its favourites (defined
// by the client menus).
int menu_is_favorite(int32_t ip, int32_t port);

// Adds that server to the browser's favourites, or takes it out when it is
// one, and saves the favourites file (defined by the client menus).
void menu_toggle_favorite(int32_t ip, int32_t port);

}  // namespace zk
