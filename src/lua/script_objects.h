// Script functions that read the game objects: items and the item type
// table, dynamic objects and their type table, projectiles and hostages.
// None of them changes the game.
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_item(const ScriptArgs& a, ScriptResults& out);
void script_closeitems(const ScriptArgs& a, ScriptResults& out);
void script_itemtype(const ScriptArgs& a, ScriptResults& out);
void script_itemsat(const ScriptArgs& a, ScriptResults& out);

void script_object(const ScriptArgs& a, ScriptResults& out);
void script_objectat(const ScriptArgs& a, ScriptResults& out);
void script_closeobjects(const ScriptArgs& a, ScriptResults& out);
void script_objecttype(const ScriptArgs& a, ScriptResults& out);

void script_projectile(const ScriptArgs& a, ScriptResults& out);
void script_projectilelist(const ScriptArgs& a, ScriptResults& out);

void script_hostage(const ScriptArgs& a, ScriptResults& out);
void script_randomhostage(const ScriptArgs& a, ScriptResults& out);
void script_closehostage(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
