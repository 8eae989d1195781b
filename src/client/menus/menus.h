// The client's menus, option files and the menu-side network step.
#pragma once

namespace zk {

void menu_setup();
// Runs the mods' option files, loads the stored login and runs sys/more.cfg.
void menu_loadoptions();
// Rewrites the sv_map line of the server configuration file.
void menu_changeserveroptionsmap();
// Runs the server configuration file (client main menu).
void menu_loadserveroptions();
// Shows the server browser's filter state on its filter button.
void menu_setfilterbutton();
// The network step while no game runs.
void menu_net(int flag);

}  // namespace zk
