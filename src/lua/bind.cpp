// Script key binds.
#include "lua/bind.h"

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "game/send.h"
#include "lua/above.h"
#include "lua/hooks.h"
#include "net/join.h"
#include "net/key_codes.h"

namespace zk {

// Binding and unbinding both pass the name through here, so a bind is stored and found under one
// spelling: "a" becomes "A", "f5" becomes "F5" and "SPACE" becomes "space".
String lua_bind::UnifyKeyName(StringView name) {
    // An empty name has no first character to look at.
    if (name.size() == 1 || (!name.empty() && name.size() <= 3 && name[0] == u'f')) return upper(name);
    return lower(name);
}

std::shared_ptr<lua_bind> lua_bind::AddBindString(StringView name) {
    const String unified = UnifyKeyName(name);
    if (unified.empty()) return nullptr;
    int code = -1;
    // The position in the key name table is the key code; the first match wins, and -1 stays when
    // no key has that name.
    for (int i = 0; i < kKeyCodes; ++i)
        if (key_name(i) == unified) {
            code = i;
            break;
        }
    if (code < 0) return nullptr;
    for (const auto& b : list)
        if (b->keyname == unified) return nullptr;
    auto b = std::make_shared<lua_bind>();
    b->key = code;
    b->keyname = unified;
    list.add(b);
    return b;
}

int lua_bind::RemoveBindString(StringView name) {
    const String unified = UnifyKeyName(name);
    for (const auto& b : list)
        if (b->keyname == unified) {
            // Removing changes the list being walked, so the function returns at once instead of
            // continuing the loop.
            list.remove(b.get());
            return 1;
        }
    return 0;
}

void lua_bind::AddBindNumber(int code) {
    if (code < 0 || code >= kKeyCodes) return;
    auto b = std::make_shared<lua_bind>();
    b->key = code;
    // Message 224 carries only codes, so the name comes from the local table.
    b->keyname = key_name(code);
    list.add(b);
}

std::vector<int> lua_bind::codes() {
    std::vector<int> out;
    for (const auto& b : list) out.push_back(b->key);
    return out;
}

// An empty list is sent as well, with count 0; that is how clients learn that the last bind is
// gone. Two binds make 224, the count 2 and two codes.
void lua_bind::SendBindListToClients() {
    if (e_server != 1) return;
    const auto keys = codes();
    send_joined([&](Tudp_p& p) {
        p.wbyte(224);
        p.wshort(static_cast<uint16_t>(keys.size()));
        for (int k : keys) p.wshort(static_cast<uint16_t>(k));
    });
}

void lua_bind::HandleServersideInput(int player, const String& name, int state) {
    hook_run(HOOK_KEY, player, name, state);
}

void lua_bind::ServerReceiveHook(int player, int code, int state) {
    // The range check must come before key_name(), because the code was sent by a client.
    if (code < 0 || code >= kKeyCodes || hook_active[HOOK_KEY] != 1) return;
    HandleServersideInput(player, key_name(code), state);
}

void lua_bind::ClientSend(int code, int state) {
    send_server(
        [&](Tudp_p& p) {
            p.wbyte(state == 1 ? 227 : 228);
            p.wshort(static_cast<uint16_t>(code));
        },
        1);
}

namespace {

// A player on the server itself needs no message: the hook runs directly. A client sends the code,
// and the server looks up the name.
void report(const lua_bind& b, int state) {
    if (e_server == 1) {
        if (hook_active[HOOK_KEY] == 1) lua_bind::HandleServersideInput(player_self(), b.keyname, state);
    } else {
        lua_bind::ClientSend(b.key, state);
    }
}

}  // namespace

void lua_bind::UpdateAll() {
    // While typing blocks the poll, the states stay as they were, so a key released meanwhile is
    // reported as released on the first poll afterwards.
    if (list.empty() || key_polling_blocked()) return;
    // Walked by copies of the fields: a hook may change the list.
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Holding the shared pointer keeps this bind alive during report(), even when a hook
        // unbinds it.
        const auto b = *it;
        // Codes 290 and 291 are the wheel up and down. A wheel has no release, so only the 1 is
        // reported; a frame without movement quietly resets the state and lets the next turn count
        // again.
        if (b->key == 290 || b->key == 291) {
            const int now = (b->key == 290 ? mouse_wheel() < 0 : mouse_wheel() > 0) ? 1 : 0;
            if (now == b->state) continue;
            b->state = now;
            if (now == 1) report(*b, 1);
        } else {
            // Pressed (1) and held (2) both become 1, so holding a key gives a single report.
            const int now = key_state(b->key) != 0 ? 1 : 0;
            if (now == b->state) continue;
            b->state = now;
            report(*b, now);
        }
    }
}

void lua_bind_UpdateAll() { lua_bind::UpdateAll(); }

std::vector<int> join_bind_keys() { return lua_bind::codes(); }

void script_addbind(const ScriptArgs& a, ScriptResults& out) {
    const String name = a.text(1);
    const bool ok = lua_bind::AddBindString(name) != nullptr;
    if (set_debuglua == 1) {
        if (ok) con(u"\u00A9115110255Lua: Adding key bind '" + name + u"'");
        else
            con(u"\u00A9255000000LUA ERROR: Cannot add '" + name +
                u"' key bind (key does not exist or is already bound)!");
    }
    // Sent after a refused bind too; clients then receive the unchanged list.
    lua_bind::SendBindListToClients();
    out.boolean(ok);
}

void script_removebind(const ScriptArgs& a, ScriptResults& out) {
    const String name = a.text(1);
    const bool ok = lua_bind::RemoveBindString(name) == 1;
    if (set_debuglua == 1) {
        if (ok) con(u"\u00A9115110255Lua: Removing key bind '" + name + u"'");
        else con(u"\u00A9255000000LUA ERROR: Cannot remove '" + name + u"' key bind (key is not bound)!");
    }
    lua_bind::SendBindListToClients();
    out.boolean(ok);
}

void script_removeallbinds(const ScriptArgs&, ScriptResults&) {
    lua_bind::list.clear();
    if (set_debuglua == 1) con(u"\u00A9115110255Lua: Removing ALL key binds");
    lua_bind::SendBindListToClients();
}

}  // namespace zk
