// Client data requests: a script asks a player's client for what only the
// client knows (cursor, view, mouse on the map, lighting, a file's checksum,
// its mods, whether its map is drawn); the answer reaches the "clientdata"
// hook. Players without a connection, or still joining, are answered at once
// from this process's own values. Also the "clientsetting" hook.
#pragma once

#include <vector>

#include "core/text.h"
#include "lua/script_api.h"

namespace zk {

struct Tudp_p;

// One answer as the hook receives it.
struct ClientData {
    int mode = 0;
    int a = 0;
    int b = 0;
    // Mode 5: 1 for the mod list (`text` joined by ","), 0 for one mod.
    int marker = 0;
    String text;
};

// This process's own answer to a request (what a client computes).
ClientData clientdata_local(int mode, const String& parameter);
// Writes the answer body after [53][mode].
void clientdata_write(Tudp_p& p, const ClientData& d);
// Reads an answer body after [53][mode]; false when the message is too short.
bool clientdata_read(Tudp_p& p, ClientData& d);
// Runs the "clientdata" hook for an answer that arrived from a client.
void clientdata_hook(int player, const ClientData& d);

// The mode-4 path: "../" removed everywhere; the digest text only for a path
// under gfx/, sfx/ or mods/ that passes the path check.
String clientdata_file_digest(const String& path);

// The cursor in HUD coordinates (mode 0).
void lua_internal_clientcursorpos(int& x, int& y);

// Runs the "clientsetting" hook: (player, setting, text1 when not empty,
// text2 when not empty).
void lua_clientsetting(int player, int setting, const String& text1, const String& text2);

void script_reqcld(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
