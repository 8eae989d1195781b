// Client data requests: a script asks a player's client for what only the
// client knows (cursor, view, mouse on the map, lighting, a file's checksum,
// its mods, whether its map is drawn); the answer reaches the "clientdata"
// hook. Players without a connection, or still joining, are answered at once
// from this process's own values. Also the "clientsetting" hook.
#pragma once

#include <vector>

#include "core/text.h"
#include "lua/script_api.h"
#include "net/above.h"
#include "net/client_data.h"

namespace zk {

struct Tudp_p;

// One answer as the hook receives it: `ClientData` (net/client_data.h). The
// network calls `clientdata_local`, `clientdata_write`, `clientdata_read`,
// `clientdata_hook` and `lua_clientsetting`, declared in net/above.h.

// The mode-4 path: "../" removed everywhere; the digest text only for a path
// under gfx/, sfx/ or mods/ that passes the path check.
String clientdata_file_digest(const String& path);

// The cursor in HUD coordinates (mode 0).
void lua_internal_clientcursorpos(int& x, int& y);

void script_reqcld(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
