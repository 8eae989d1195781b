#include "lua/lua_http.h"

#include "lua/hooks.h"

namespace zk {

namespace {

// Frame-loop turns a request may wait for its answer.
constexpr int32_t kMaxWait = 600;

}  // namespace

int32_t lua_http::Create(StringView url, StringView path, int32_t useBank) {
    auto r = std::make_shared<lua_http>();
    r->url = String(url);
    r->path = String(path);
    r->useBank = useBank;
    r->id = ++count;
    list.add(r);
    return r->id;
}

void lua_http::update() {
    if ((Socket && Socket->GetState() == -1) || age > kMaxWait) {
        list.remove(this);
        // A failure reaches every function of the hook.
        hook_run(HOOK_HTTPDATA, id, 0, String());
        return;
    }
    if (stage == 0) {
        Socket = TSmartSocket::Create(url, path, useBank);
        stage = 1;
        ++age;
        return;
    }
    if (Socket->GetState() != 1) {
        ++age;
        return;
    }
    list.remove(this);
    // An answer reaches only the first function of the hook.
    if (hook_active[HOOK_HTTPDATA] != 1 || hook_list[HOOK_HTTPDATA].empty()) return;
    std::shared_ptr<Thook> h = hook_list[HOOK_HTTPDATA].first();
    h->call();
    h->pushInt(id);
    h->pushInt(1);
    if (useBank == 1 && Socket->Bank) {
        h->pushTableBytes(Socket->Bank->bytes());
        Socket->Bank.reset();
    } else {
        h->pushString(Socket->GetResult());
    }
    h->run();
}

void lua_http::UpdateAll() {
    for (const auto& r : list) {
        std::shared_ptr<lua_http> keep = r;  // the walk may drop it from the list
        keep->update();
    }
}

void lua_http_UpdateAll() { lua_http::UpdateAll(); }

void script_reqhttp(const ScriptArgs& a, ScriptResults& out) {
    out.integer(lua_http::Create(a.text(1), a.text(2), a.integer(3) > 0 ? 1 : 0));
}

}  // namespace zk
