#include "lua/lua_call.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "console/settings.h"
#include "core/constants.h"
#include "lua/lua_helper.h"
#include "lua/lua_host.h"
#include "lua/lua_sandbox.h"

namespace zk {

namespace {

// The kinds of result a frame reads (`LuaCall::Result` as numbers).
constexpr int kNoResult = 0, kIntResult = 1, kFloatResult = 2, kTextResult = 3;

// One recorded argument.
struct Arg {
    enum Kind : uint8_t { Int, Float, Text, Bool, Table, Bytes };
    Kind kind = Int;
    int64_t i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    std::vector<std::string> list;
    size_t list_len = 0;
    // A text that the byte copy does not show whole (a NUL inside, or a
    // character above 255) is kept as given, for error lines.
    bool text_whole = true;
    String text;
};

// The call prepared (and then running) at one nesting level. Frames are
// reused, so a steady stream of calls allocates nothing.
struct Frame {
    const LuaCall* owner = nullptr;
    const std::vector<std::string>* parts = nullptr;
    const int* part_numbers = nullptr;
    std::vector<Arg> args;
    int nargs = 0;
    // The caller's arguments of a one-step call, pushed from where they are
    // (null for a call prepared with the push operations), and room for the
    // bytes of its longest text, sized before the protected call.
    const EventArg* views = nullptr;
    int nviews = 0;
    std::string scratch;
    // The argument text of error lines: that of the last call prepared while
    // `debuglua` was 1. It is made from the recorded arguments only when a
    // line needs it, or before a call prepared without `debuglua` replaces
    // them (`debug_pending`).
    String debug;
    bool debug_pending = false;
    // The result read inside the protected call: none, integer, number or
    // text (the values of `LuaCall::Result`).
    int result_kind = 0;
    // The result as read inside the protected call.
    int64_t result_int = 0;
    double result_num = 0;
    std::string result_text;
    bool result_lost = false;

    Arg& next_arg() {
        if (static_cast<size_t>(nargs) == args.size()) args.emplace_back();
        return args[static_cast<size_t>(nargs++)];
    }
};

std::vector<std::unique_ptr<Frame>> frames;
int level = 0;

Frame& frame_at(int l) {
    while (static_cast<int>(frames.size()) <= l) frames.push_back(std::make_unique<Frame>());
    return *frames[static_cast<size_t>(l)];
}

// The frame of the current level, kept at hand: every push asks for it.
// Frames never move (each is held by its own pointer).
Frame* current = nullptr;

Frame& here() {
    if (!current) current = &frame_at(level);
    return *current;
}

// Registry keys (their addresses) of the handler and the trampoline.
char traceback_key;
char trampoline_key;
// The trampoline under an integer key of the registry too (the quicker
// look-up), for the state set up last.
lua_State* refs_state = nullptr;
int trampoline_ref = LUA_NOREF;

bool debug_on() { return set_debuglua == 1; }

void make_debug_text(Frame& f);

String short_number(float v) {
    String t = str(v);
    if (t.find(u'.') != String::npos && t.find(u'E') == String::npos) {
        while (!t.empty() && t.back() == u'0') t.pop_back();
        if (!t.empty() && t.back() == u'.') t.pop_back();
    }
    return t;
}

// Copies bytes into the frame; called inside the protected call, so nothing
// may be thrown from here.
void keep_text(Frame& f, const char* s, size_t len) noexcept {
    try {
        f.result_text.assign(s, len);
    } catch (...) {
        f.result_lost = true;
    }
}

void push_recorded(lua_State* L, const Arg& a) {
    switch (a.kind) {
    case Arg::Int: lua_pushnumber(L, static_cast<lua_Number>(a.i)); break;
    case Arg::Float: lua_pushnumber(L, a.d); break;
    case Arg::Bool: lua_pushboolean(L, a.b ? 1 : 0); break;
    case Arg::Text: lua_pushlstring(L, a.s.data(), a.s.size()); break;
    case Arg::Table:
        lua_createtable(L, static_cast<int>(a.list_len), 0);
        for (size_t j = 0; j < a.list_len; ++j) {
            lua_pushlstring(L, a.list[j].data(), a.list[j].size());
            lua_rawseti(L, -2, static_cast<int>(j + 1));
        }
        break;
    case Arg::Bytes:
        lua_createtable(L, static_cast<int>(a.s.size()), 0);
        for (size_t j = 0; j < a.s.size(); ++j) {
            lua_pushnumber(L, static_cast<unsigned char>(a.s[j]));
            lua_rawseti(L, -2, static_cast<int>(j + 1));
        }
        break;
    }
}

// The number of each distinct name part in the name cache, the same in
// every state; 0 once the cache is full.
int name_number(const std::string& part) {
    static std::unordered_map<std::string, int> numbers;
    auto it = numbers.find(part);
    if (it != numbers.end()) return it->second;
    if (numbers.size() >= constants::kLuaCallNameCacheMax || part.size() > constants::kLuaCallNameCachePartMaxBytes)
        return 0;
    const int n = static_cast<int>(numbers.size()) + 1;
    numbers.emplace(part, n);
    return n;
}

// Pushes one of the caller's arguments (numbers, booleans and texts only):
// a text as its low bytes up to the first NUL, made in the frame's scratch
// room, which `execute` sized beforehand.
void push_view(lua_State* L, Frame& f, const EventArg& v) {
    switch (v.kind) {
    case EventArg::Int: lua_pushnumber(L, static_cast<lua_Number>(v.i)); break;
    case EventArg::Float: lua_pushnumber(L, v.d); break;
    case EventArg::Bool: lua_pushboolean(L, v.i != 0 ? 1 : 0); break;
    case EventArg::Text: {
        const char16_t* s = static_cast<const char16_t*>(v.p);
        char* out = f.scratch.data();
        size_t k = 0;
        for (; k < v.n && s[k] != 0; ++k) out[k] = static_cast<char>(s[k] & 0xFF);
        lua_pushlstring(L, out, k);
        break;
    }
    default: lua_pushnil(L); break;  // lists never come this way
    }
}

// Pushes t[part] for t the globals or the value on top, as lua_getfield
// does, metamethods included; a cached part is not hashed again. Runs inside
// the protected call.
void get_part(lua_State* L, bool from_globals, const std::string& part, int number) {
    if (number <= 0) {
        lua_getfield(L, from_globals ? LUA_GLOBALSINDEX : -1, part.c_str());
        return;
    }
    lua_rawgeti(L, lua_upvalueindex(1), number);
    if (lua_type(L, -1) != LUA_TSTRING) {  // first use in this state
        lua_pop(L, 1);
        lua_pushlstring(L, part.data(), part.size());
        lua_pushvalue(L, -1);
        lua_rawseti(L, lua_upvalueindex(1), number);
    }
    lua_gettable(L, from_globals ? LUA_GLOBALSINDEX : -2);
}

// Runs inside the protected call: resolves the name, pushes the recorded
// arguments, calls and reads the result into the frame. Only plain locals
// live here, so any Lua error may jump out of it. The same closure is the
// message handler of calls that report a traceback: it is called with the
// error value then, and with nothing as the call.
int trampoline(lua_State* L) {
    if (lua_gettop(L) != 0) return lua_traceback(L);
    // The frame of the caller's level (`execute` has stepped one level in);
    // nothing runs between the protected call and here.
    Frame* f = frames[static_cast<size_t>(level - 1)].get();
    const std::vector<std::string>& parts = *f->parts;
    get_part(L, true, parts[0], f->part_numbers[0]);
    // Each table on the way replaces its parent: a long dotted name uses no
    // more stack than a short one.
    for (size_t i = 1; i < parts.size(); ++i) {
        get_part(L, false, parts[i], f->part_numbers[i]);
        lua_remove(L, -2);
    }
    const int nargs = f->views ? f->nviews : f->nargs;
    // A C function always has LUA_MINSTACK free slots.
    if (nargs + 2 > LUA_MINSTACK) luaL_checkstack(L, nargs + 2, "too many arguments");
    if (f->views) {
        for (int k = 0; k < nargs; ++k) push_view(L, *f, f->views[k]);
    } else {
        for (int k = 0; k < nargs; ++k) push_recorded(L, f->args[static_cast<size_t>(k)]);
    }
    lua_call(L, nargs, f->result_kind == kNoResult ? 0 : 1);
    switch (f->result_kind) {
    case kIntResult: f->result_int = lua_tointeger(L, -1); break;
    case kFloatResult: f->result_num = lua_tonumber(L, -1); break;
    case kTextResult: {
        // Only a text result is copied out (a number would be turned into
        // text on the stack first).
        size_t len = 0;
        const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &len) : nullptr;
        if (s) keep_text(*f, s, len);
        else f->result_text.clear();
        break;
    }
    default: break;
    }
    return 0;
}

}  // namespace

void lua_call_setup(lua_State* L) {
    lua_pushlightuserdata(L, &traceback_key);
    lua_pushcfunction(L, lua_traceback);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The trampoline with its upvalue, the state's table of cached names.
    lua_pushlightuserdata(L, &trampoline_key);
    lua_newtable(L);
    lua_pushcclosure(L, trampoline, 1);
    lua_pushvalue(L, -1);
    trampoline_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
    refs_state = L;
}

void lua_call_push_traceback(lua_State* L) {
    lua_pushlightuserdata(L, &traceback_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

LuaCall::LuaCall(StringView function_name, LuaErrorReport report) : name_(function_name), report_(report) {
    for (const auto& part : split(function_name, u".")) {
        parts_.push_back(lua_bytes(part));
        part_numbers_.push_back(name_number(parts_.back()));
    }
    map_ = parts_.size() > 1 && parts_[0] == kLuaMapGlobal;
}

namespace {

// Starts a call of `owner` at the frame's level.
void start(Frame& f, const LuaCall* owner) {
    f.owner = owner;
    f.views = nullptr;
    if (debug_on()) {
        f.debug_pending = true;
    } else if (f.debug_pending) {
        make_debug_text(f);
    }
    f.nargs = 0;
}

void record_text(Arg& a, const char16_t* s, size_t n) {
    a.kind = Arg::Text;
    // The low bytes up to the first NUL, and whether any character had more
    // than a byte; one pass without an early exit, as a NUL is rare.
    a.s.resize(n);
    char* out = a.s.data();
    char16_t high = 0;
    bool nul = false;
    for (size_t k = 0; k < n; ++k) {
        const char16_t c = s[k];
        high |= c;
        nul |= c == 0;
        out[k] = static_cast<char>(c & 0xFF);
    }
    size_t len = n;
    if (nul) {
        len = 0;
        while (s[len] != 0) ++len;
        a.s.resize(len);
    }
    a.text_whole = len == n && high <= 0xFF;
    if (!a.text_whole) a.text.assign(s, n);
}

void record_list(Arg& a, const std::vector<String>& list) {
    a.kind = Arg::Table;
    if (a.list.size() < list.size()) a.list.resize(list.size());
    a.list_len = list.size();
    for (size_t j = 0; j < list.size(); ++j) a.list[j] = lua_bytes(list[j]);
}

void record_bytes(Arg& a, const std::vector<uint8_t>& bytes) {
    a.kind = Arg::Bytes;
    a.s.assign(bytes.begin(), bytes.end());
}

// Records a number or a boolean; false for the other kinds.
bool record_scalar(Arg& a, const EventArg& v) {
    switch (v.kind) {
    case EventArg::Int:
        a.kind = Arg::Int;
        a.i = v.i;
        break;
    case EventArg::Float:
        a.kind = Arg::Float;
        a.d = v.d;
        break;
    case EventArg::Bool:
        a.kind = Arg::Bool;
        a.b = v.i != 0;
        break;
    default: return false;
    }
    return true;
}

// The copy of an argument that the debug text is made from; it is never
// pushed (a call with a copy pushes from the caller).
void keep_for_debug(Arg& a, const EventArg& v) {
    if (record_scalar(a, v)) return;
    switch (v.kind) {
    case EventArg::Text:
        a.kind = Arg::Text;
        a.text_whole = false;
        // Resized only when the length changes: a hook usually gets texts of
        // a few lengths again and again.
        if (a.text.size() != v.n) a.text.resize(v.n);
        if (v.n > 0) std::memcpy(a.text.data(), v.p, v.n * sizeof(char16_t));
        break;
    default: a.kind = Arg::Table; break;  // lists never come this way
    }
}

}  // namespace

void LuaCall::call() { start(here(), this); }

void LuaCall::pushInt(int64_t i) {
    Arg& a = here().next_arg();
    a.kind = Arg::Int;
    a.i = i;
}

void LuaCall::pushFloat(float v) {
    Arg& a = here().next_arg();
    a.kind = Arg::Float;
    a.d = v;
}

void LuaCall::pushString(StringView s) { record_text(here().next_arg(), s.data(), s.size()); }

void LuaCall::pushBool(bool b) {
    Arg& a = here().next_arg();
    a.kind = Arg::Bool;
    a.b = b;
}

void LuaCall::pushTableString(const std::vector<String>& list) { record_list(here().next_arg(), list); }

void LuaCall::pushTableBytes(const std::vector<uint8_t>& bytes) { record_bytes(here().next_arg(), bytes); }

int LuaCall::executeArgs(Result kind, void* out, const EventArg* args, int count) {
    Frame& f = here();
    start(f, this);
    bool lists = false;
    size_t longest = 0;
    for (int k = 0; k < count; ++k) {
        if (args[k].kind == EventArg::Text) longest = std::max(longest, args[k].n);
        lists |= args[k].kind == EventArg::TextList || args[k].kind == EventArg::ByteList;
    }
    // Lists are recorded and pushed as the push operations do; everything
    // else is pushed from the caller.
    if (lists) {
        if (f.args.size() < static_cast<size_t>(count)) f.args.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const EventArg& v = args[k];
            Arg& a = f.args[static_cast<size_t>(k)];
            if (record_scalar(a, v)) continue;
            switch (v.kind) {
            case EventArg::Text: record_text(a, static_cast<const char16_t*>(v.p), v.n); break;
            case EventArg::TextList: record_list(a, *static_cast<const std::vector<String>*>(v.p)); break;
            case EventArg::ByteList: record_bytes(a, *static_cast<const std::vector<uint8_t>*>(v.p)); break;
            default: break;  // numbers and booleans are recorded above
            }
        }
        f.nargs = count;
        return execute(kind, out, true);
    }
    // While `debuglua` is 1 error lines may show the arguments later, so a
    // copy of them is kept for the debug text (a text as it was given).
    if (debug_on()) {
        if (f.args.size() < static_cast<size_t>(count)) f.args.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) keep_for_debug(f.args[static_cast<size_t>(k)], args[k]);
        f.nargs = count;
    }
    if (f.scratch.size() < longest) f.scratch.resize(longest);
    f.views = args;
    f.nviews = count;
    const int status = execute(kind, out, true);
    f.views = nullptr;
    return status;
}

int LuaCall::run() { return execute(Result::None, nullptr, true); }
int LuaCall::runQuiet() { return execute(Result::None, nullptr, false); }
int LuaCall::runIntResult(int& out) { return execute(Result::Int, &out, true); }
int LuaCall::runFloatResult(float& out) { return execute(Result::Float, &out, true); }
int LuaCall::runStringResult(String& out) { return execute(Result::String, &out, true); }

const String& LuaCall::paramsDebug() {
    Frame& f = here();
    if (f.debug_pending) make_debug_text(f);
    return f.debug;
}

namespace {

void make_debug_text(Frame& f) {
    f.debug_pending = false;
    f.debug.clear();
    for (int k = 0; k < f.nargs; ++k) {
        const Arg& a = f.args[static_cast<size_t>(k)];
        switch (a.kind) {
        case Arg::Int: f.debug += str(a.i); break;
        case Arg::Float: f.debug += short_number(static_cast<float>(a.d)); break;
        case Arg::Text: f.debug += u"'" + (a.text_whole ? latin1(a.s) : a.text) + u"'"; break;
        case Arg::Bool: f.debug += a.b ? u"true" : u"false"; break;
        case Arg::Table:
        case Arg::Bytes: f.debug += u"table"; break;
        }
        f.debug += u", ";
    }
}

}  // namespace
int LuaCall::params() { return here().nargs; }

namespace {
int failed(LuaCall& c, lua_State* L, int top, int status, bool traceback, bool report_caller);
}  // namespace

int LuaCall::execute(Result kind, void* out, bool report_caller) {
    Frame& f = here();
    if (f.owner != this) call();  // run without call: no arguments
    f.owner = nullptr;            // the prepared call is used up
    lua_State* L = map_ ? lua_map : lua;
    if (!L) return 1;
    // Map code past its allowance of the frame is skipped, as if it failed.
    if (map_ && !lua_budget_map_share_left()) return 1;
    f.parts = &parts_;
    f.part_numbers = part_numbers_.data();
    f.result_kind = static_cast<int>(kind);
    f.result_lost = false;
    const int top = lua_gettop(L);
    // Lua keeps LUA_MINSTACK slots free above the base of the running C
    // function (or of the state), so a short stack needs no check.
    if (top > LUA_MINSTACK - 2 && !lua_checkstack(L, 2)) return 1;
    const bool traceback = report_ == LuaErrorReport::Traceback;
    if (L == refs_state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, trampoline_ref);
    } else {
        lua_pushlightuserdata(L, &trampoline_key);
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (traceback) lua_pushvalue(L, -1);  // the handler below, the call above
    ++level;
    current = nullptr;
    if (map_) lua_budget_map_enter();
    else lua_enter();
    const int status = lua_pcall(L, 0, 0, traceback ? top + 1 : 0);
    if (map_) stops_ = lua_budget_map_leave() ? stops_ + 1 : 0;
    else lua_leave();
    --level;
    current = &f;
    if (status != 0) {
        failed(*this, L, top, status, traceback, report_caller);
        if (stops_ == constants::kLuaMapStopsInARow) stoppedTooOften();
        return 1;
    }
    lua_settop(L, top);
    switch (kind) {
    case Result::None: break;
    case Result::Int: *static_cast<int*>(out) = static_cast<int>(f.result_int); break;
    case Result::Float: *static_cast<float*>(out) = static_cast<float>(f.result_num); break;
    case Result::String:
        if (f.result_lost) return 1;
        *static_cast<String*>(out) = latin1(f.result_text);
        break;
    }
    return 0;
}

namespace {

// The error path of `execute`: prints the error and leaves the stack at `top`.
int failed(LuaCall& c, lua_State* L, int top, int status, bool traceback, bool report_caller) {
    // Lua calls no message handler when memory runs out.
    String message = traceback && status != LUA_ERRMEM ? String() : lua_error_text(L, -1);
    lua_settop(L, top);
    if (!message.empty()) lua_error_line(message);
    if (report_caller) c.errorMessage();
    return 1;
}

}  // namespace

}  // namespace zk
