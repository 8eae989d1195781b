// Every script function, in the order it is registered into a new state.
// A row without a body answers as for a missing record: its subsystem does
// not exist yet, and scripts written today keep working as it arrives. Its
// argument rules already hold.
#include "lua/bind.h"
#include "lua/clientdata.h"
#include "lua/filetransfer.h"
#include "lua/lua_http.h"
#include "lua/menu.h"
#include "lua/script_ai.h"
#include "lua/script_api.h"
#include "lua/script_game.h"
#include "lua/script_general.h"
#include "lua/script_image.h"
#include "lua/script_map.h"
#include "lua/script_objects.h"
#include "lua/script_physics.h"
#include "lua/script_player.h"
#include "lua/script_world.h"

namespace zk {

namespace {

using M = ScriptMissing;

// A row gives the library (nullptr outside the library rows), the name, the argument rules, the
// answer for a missing record, the body and, in some rows, a prepare step. Bodies read their
// arguments by position, counted from 1, so a rule string and its body must change together.
// `freeline` has "i i i i [i=0]": script_freeline takes integers 1 to 4 as the two points and
// integer 5 as the mode, and a call that leaves out the fifth gets mode 0. `vars` and `funcs`
// share one body and differ in their prepare step, so a change to script_print_lines reaches both.
const std::vector<ScriptFunction> kFunctions = {
    // General group.
    {nullptr, "print", "...", M::Nothing, script_print, script_print_prepare},
    {nullptr, "addbind", "s", M::False, script_addbind},
    {nullptr, "removebind", "s", M::False, script_removebind},
    {nullptr, "removeallbinds", "", M::Nothing, script_removeallbinds},
    {nullptr, "msg", "s", M::Nothing, script_msg},
    {nullptr, "msg2", "i s", M::Nothing, script_msg2},
    {nullptr, "parse", "s [i=1]", M::Nothing, script_parse},
    {nullptr, "vars", "", M::Nothing, script_print_lines, script_vars_prepare},
    {nullptr, "funcs", "", M::Nothing, script_print_lines, script_funcs_prepare},
    {nullptr, "addhook", "s s [i=0]", M::Nothing, script_addhook},
    {nullptr, "freehook", "s s", M::Nothing, script_freehook},
    {nullptr, "sethookstate", "s i", M::Nothing, script_sethookstate},
    {nullptr, "menu", "i s", M::Nothing, script_menu},
    {nullptr, "reqhttp", "s s [i=0]", M::Zero, script_reqhttp},
    {nullptr, "reqcld", "i i [s=]", M::Nothing, script_reqcld},
    {nullptr, "checksumfile", "s", M::Nothing, script_checksumfile},
    {nullptr, "checksumstring", "s", M::Nothing, script_checksumstring},
    {nullptr, "fow_in", "i i i", M::Zero, script_fow_in},
    {nullptr, "findpath", "i i i i [i=0]", M::EmptyTable, script_findpath},
    {nullptr, "addfiletransfer", "s", M::Nothing, script_addfiletransfer},
    {nullptr, "removefiletransfer", "s", M::Nothing, script_removefiletransfer},
    {nullptr, "reqfiletransfer", "s [i=0]", M::Nothing, script_reqfiletransfer},
    {nullptr, "freeline", "i i i i [i=0]", M::False, script_freeline},
    {nullptr, "freerect", "i i i i [i=0]", M::False, script_freerect},

    // Image group.
    {nullptr, "image", "s n n i [i=0]", M::Zero, script_image},
    {nullptr, "imagecolor", "i i i i", M::Nothing, script_imagecolor},
    {nullptr, "imagealpha", "i n", M::Nothing, script_imagealpha},
    {nullptr, "imageblend", "i i", M::Nothing, script_imageblend},
    {nullptr, "imagescale", "i n n", M::Nothing, script_imagescale},
    {nullptr, "imagepos", "i n n n", M::Nothing, script_imagepos},
    {nullptr, "imagehitzone", "i i [i=-1] [i=-1] [i=2] [i=2]", M::Nothing, script_imagehitzone},
    {nullptr, "imageframe", "i i", M::Nothing, script_imageframe},
    {nullptr, "imageparam", "i s", M::False, script_imageparam},
    {nullptr, "imageshadow", "i i", M::Nothing, script_imageshadow},
    {nullptr, "freeimage", "i", M::Nothing, script_freeimage},
    {nullptr, "imagephysicsparent", "i i i", M::Nothing, script_imagephysicsparent},

    // Tween group.
    {nullptr, "tween_move", "i i n n [n]", M::Nothing, script_tween_move},
    {nullptr, "tween_rotate", "i i n", M::Nothing, script_tween_rotate},
    {nullptr, "tween_rotateconstantly", "i n", M::Nothing, script_tween_rotateconstantly},
    {nullptr, "tween_alpha", "i i n", M::Nothing, script_tween_alpha},
    {nullptr, "tween_color", "i i i i i", M::Nothing, script_tween_color},
    {nullptr, "tween_scale", "i i n n", M::Nothing, script_tween_scale},
    {nullptr, "tween_frame", "i i i", M::Nothing, script_tween_frame},
    {nullptr, "tween_animate", "i i i", M::Nothing, script_tween_animate},

    // Physics group: each passes the physics gate first.
    {nullptr, "physics", "i s", M::False, script_physics},
    {nullptr, "physics_destroy", "i", M::False, script_physics_destroy},
    {nullptr, "physics_platform_rectangle", "n n n n n", M::Zero, script_physics_platform_rectangle},
    {nullptr, "physics_platform_circle", "n n n n n", M::Zero, script_physics_platform_circle},
    {nullptr, "physics_platform_polygon", "n n n s", M::Zero, script_physics_platform_polygon},
    {nullptr, "physics_object_polygon", "n n n s", M::False, script_physics_object_polygon},
    {nullptr, "physics_object_tile", "n n n i", M::False, script_physics_object_tile},
    {nullptr, "physics_object_rectangle", "n n n n n", M::False, script_physics_object_rectangle},
    {nullptr, "physics_object_tire", "n n n n n", M::False, script_physics_object_tire},
    {nullptr, "physics_object_circle", "n n n n n", M::False, script_physics_object_circle},
    {nullptr, "physics_controller", "n n n i i", M::Zero, script_physics_controller},
    {nullptr, "physics_setparent", "i i", M::False, script_physics_setparent},
    {nullptr, "physics_setbounciness", "i n", M::False, script_physics_setbounciness},
    {nullptr, "physics_setfriction", "i n", M::False, script_physics_setfriction},
    {nullptr, "physics_setlineardrag", "i n", M::False, script_physics_setlineardrag},
    {nullptr, "physics_setrotationaldrag", "i n", M::False, script_physics_setrotationaldrag},
    {nullptr, "physics_setmass", "i n", M::False, script_physics_setmass},
    {nullptr, "physics_settexture", "i s", M::False, script_physics_settexture},
    {nullptr, "physics_setforce", "i n n", M::False, script_physics_setforce},
    {nullptr, "physics_settorque", "i n", M::False, script_physics_settorque},
    {nullptr, "physics_addforce", "i n n", M::False, script_physics_addforce},
    {nullptr, "physics_addtorque", "i n", M::False, script_physics_addtorque},
    {nullptr, "physics_clearforce", "i", M::False, script_physics_clearforce},
    {nullptr, "physics_cleartorque", "i", M::False, script_physics_cleartorque},
    {nullptr, "physics_setattribute", "i s [v]", M::False, script_physics_setattribute,
     script_physics_setattribute_prepare},

    // Bot group.
    {nullptr, "ai_say", "i s", M::Nothing, script_ai_say},
    {nullptr, "ai_sayteam", "i s", M::Nothing, script_ai_sayteam},
    {nullptr, "ai_radio", "i i", M::Nothing, script_ai_radio},
    {nullptr, "ai_goto", "i i i [i=0]", M::Zero, script_ai_goto},
    {nullptr, "ai_move", "i i [i=0]", M::Zero, script_ai_move},
    {nullptr, "ai_respawn", "i", M::Nothing, script_ai_respawn},
    {nullptr, "ai_findtarget", "i", M::Zero, script_ai_findtarget},
    {nullptr, "ai_freeline", "i i i", M::False, script_ai_freeline},
    {nullptr, "ai_aim", "i i i", M::Nothing, script_ai_aim},
    {nullptr, "ai_iattack", "i", M::Nothing, script_ai_iattack},
    {nullptr, "ai_attack", "i [i=0]", M::Nothing, script_ai_attack},
    {nullptr, "ai_buy", "i i", M::Nothing, script_ai_buy},
    {nullptr, "ai_use", "i", M::Nothing, script_ai_use},
    {nullptr, "ai_rotate", "i n", M::Nothing, script_ai_rotate},
    {nullptr, "ai_selectweapon", "i i", M::Nothing, script_ai_selectweapon},
    {nullptr, "ai_reload", "i", M::Nothing, script_ai_reload},
    {nullptr, "ai_drop", "i", M::Nothing, script_ai_drop},
    {nullptr, "ai_spray", "i", M::Nothing, script_ai_spray},
    {nullptr, "ai_build", "i i i i", M::Nothing, script_ai_build},
    {nullptr, "ai_debug", "i s", M::Nothing, script_ai_debug},

    // Player group.
    {nullptr, "player", "i s", M::False, script_player},
    {nullptr, "playerweapons", "i", M::EmptyTable, script_playerweapons},
    {nullptr, "playerammo", "i i [i=1]", M::False, script_playerammo},
    {nullptr, "closeplayers", "i i i [i=0]", M::EmptyTable, script_closeplayers},
    {nullptr, "hascloseplayers", "i i i [i=0]", M::False, script_hascloseplayers},
    {nullptr, "stats", "i s", M::False, script_stats},
    {nullptr, "steamstats", "s s", M::False, script_steamstats},

    // Single functions.
    {nullptr, "timer", "i s [s=] [i=1]", M::Nothing, script_timer},
    {nullptr, "freetimer", "[s=] [s=]", M::Nothing, script_freetimer},
    {nullptr, "game", "s", M::EmptyText, script_game},
    {nullptr, "map", "s", M::False, script_map},
    {nullptr, "tile", "i i s", M::False, script_tile},
    {nullptr, "tileproperty", "i", M::Zero, script_tileproperty},
    {nullptr, "item", "i s", M::False, script_item},
    {nullptr, "closeitems", "i i", M::EmptyTable, script_closeitems},
    {nullptr, "itemtype", "i s", M::False, script_itemtype},
    {nullptr, "itemsat", "i i [i=0]", M::EmptyTable, script_itemsat},
    {nullptr, "entity", "i i s", M::False, script_entity},
    {nullptr, "entitylist", "[i=-1]", M::EmptyTable, script_entitylist},
    {nullptr, "inentityzone", "i i i", M::False, script_inentityzone},
    {nullptr, "randomentity", "i [i=-1] [i=-1]", M::NoPosition, script_randomentity},
    {nullptr, "setentityaistate", "i i i", M::Nothing, script_setentityaistate},
    {nullptr, "hostage", "i s", M::False, script_hostage},
    {nullptr, "randomhostage", "i", M::NoPosition, script_randomhostage},
    {nullptr, "closehostage", "i", M::NoPosition, script_closehostage},
    {nullptr, "object", "i s", M::False, script_object},
    {nullptr, "objectat", "i i [i=0]", M::Zero, script_objectat},
    {nullptr, "closeobjects", "i i n [i=0]", M::EmptyTable, script_closeobjects},
    {nullptr, "objecttype", "i s", M::False, script_objecttype},
    {nullptr, "projectile", "i i s", M::False, script_projectile},
    {nullptr, "projectilelist", "[i=0] [i=0]", M::EmptyTable, script_projectilelist},

    // Library fields.
    {"io", "enumdir", "s [b=false]", M::EmptyTable, script_io_enumdir},
    {"io", "isdir", "s", M::False, script_io_isdir},
    {"os", "millisecs", "", M::Zero, script_os_millisecs},
    {"os", "info", "", M::EmptyTable, script_os_info},
};

}  // namespace

// Hands out the one table by reference, so callers share it without a copy and may keep pointers
// to its rows for as long as the program runs. The table is filled while the program's static
// objects are set up. A static initializer in another source file must therefore not call this,
// since it could run before the rows exist.
const std::vector<ScriptFunction>& script_functions() { return kFunctions; }

}  // namespace zk
