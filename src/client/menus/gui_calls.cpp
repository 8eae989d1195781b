// What the in-game windows ask of the client menus (client/gui/above.h).
#include "client/gui/above.h"
#include "client/gui/hud.h"
#include "client/menus/browser.h"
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

int menu_is_favorite(int32_t ip, int32_t port) { return men_w_n_list ? men_w_n_list->isfavorite(ip, port) : 0; }

void menu_toggle_favorite(int32_t ip, int32_t port) {
    if (!men_w_n_list) return;
    auto& favs = Tgui_sl::lists[2];
    // The server joined need not be in any browser list, so it is added by
    // its address, as the connect dialog does; the browser's own selection
    // is left as the player left it.
    if (men_w_n_list->isfavorite(ip, port) == 1) {
        for (const auto& s : favs)
            if (s->ip == ip && (s->port & 0xFFFF) == (port & 0xFFFF)) favs.remove(s);
    } else if (static_cast<int64_t>(favs.size()) < Tgui_sl::kListMax) {
        Tsv::addNoCheck(ip, port, favs, 1);
    }
    men_w_n_list->savefavs();
    men_w_n_list->update();
}

String menu_joined_map_name() { return men_w_l_join ? men_w_l_join->mapname : map_name; }

}  // namespace zk
