// What the in-game windows ask of the client menus (client/gui/above.h).
#include "client/gui/above.h"
#include "client/gui/hud.h"
#include "client/menus/menus.h"
#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "world/mapfile.h"

namespace zk {

void menu_open_from_hud(int server) {
    const auto& win = server == 1 ? men_w_sv : men_w_o;
    const auto& tab = server == 1 ? men_w_sv_tab : men_w_o_tab;
    if (!win) return;
    win->centerWithBorder();
    if (tab) tab->sel = 0;
    if (server == 1) menu_setserver(0);
    else menu_setoptions(0);
    if (hud_w) hud_w->swap(win);
}

String menu_joined_map_name() { return men_w_l_join ? men_w_l_join->mapname : map_name; }

}  // namespace zk
