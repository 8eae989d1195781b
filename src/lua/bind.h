// Script key binds: the keys a server script wants to hear. The server keeps
// the list and hands it to every joined client; a client reports presses and
// releases of those keys, and the server turns each report into a call of the
// "key" hook.
#pragma once

#include <vector>

#include "core/list.h"
#include "core/text.h"
#include "lua/script_api.h"

namespace zk {

struct lua_bind {
    int key = 0;     // index into `keyname`
    String keyname;  // the key's name
    int state = 0;   // 1 while held (on the side that polls the keys)

    // The bound keys in the order they were bound.
    static inline TList<lua_bind> list;

    // A one-character name, or one of at most three characters beginning
    // with "f", upper-cased; every other name lower-cased.
    static String UnifyKeyName(StringView name);
    // Binds a key by name; null for an unknown name or one already bound.
    static std::shared_ptr<lua_bind> AddBindString(StringView name);
    // 1 when a bind of that name was removed.
    static int RemoveBindString(StringView name);
    // A client's copy of one bound key; codes outside the table are ignored.
    static void AddBindNumber(int code);
    // The key codes in list order.
    static std::vector<int> codes();
    // Message 224 with the whole list to every joined player.
    static void SendBindListToClients();
    // Runs the "key" hook with the player, the key name and the state.
    static void HandleServersideInput(int player, const String& name, int state);
    // A report from a client: codes inside the table reach the hook.
    static void ServerReceiveHook(int player, int code, int state);
    // A client's report of one bound key to its server (227 down, 228 up).
    static void ClientSend(int code, int state);
    // The frame step: polls the bound keys of the local player.
    static void UpdateAll();
};

// The frame loop's call.
void lua_bind_UpdateAll();

void script_addbind(const ScriptArgs& a, ScriptResults& out);
void script_removebind(const ScriptArgs& a, ScriptResults& out);
void script_removeallbinds(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
