// What the client's widgets need from the folder above them, the menus. GUI
// code calls this instead of including the menus; the menus define it.
#pragma once

namespace zk {

// Builds the main-menu widget tree anew (defined by the client menus).
void menu_setup();

}  // namespace zk
