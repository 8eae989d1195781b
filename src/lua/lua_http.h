// Script HTTP requests: `reqhttp` gives a request number at once; the answer
// arrives later through the hook "httpdata" with the number, 1 or 0 and the
// body (text, or a table of byte values for a byte request). The requests
// run on the program's HTTP client, so a script never waits.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/text.h"
#include "lua/script_api.h"
#include "net/smartsocket.h"

namespace zk {

struct lua_http {
    String url;
    String path;
    int32_t id = 0;
    std::shared_ptr<TSmartSocket> Socket;
    int32_t useBank = 0;
    int32_t age = 0;
    int32_t stage = 0;

    // The pending requests; emptied when the game is cleared (a map change),
    // not by a script reset.
    static inline TList<lua_http> list;
    // The last number given: numbers start at 1 and never restart.
    static inline int32_t count = 0;

    // Adds a request with the next number and returns the number.
    static int32_t Create(StringView url, StringView path, int32_t useBank);
    // One step of every pending request (once per frame-loop turn, before
    // the HTTP client's own step).
    static void UpdateAll();
    void update();
};

void lua_http_UpdateAll();
void script_reqhttp(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
