#include "lua/lua_call.h"

#include <lua.hpp>

#include <memory>

#include "console/settings.h"
#include "lua/lua_helper.h"
#include "lua/lua_host.h"

namespace zk {

namespace {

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
    std::vector<Arg> args;
    int nargs = 0;
    // The argument text of error lines: that of the last call prepared while
    // `debuglua` was 1. It is made from the recorded arguments only when a
    // line needs it, or before a call prepared without `debuglua` replaces
    // them (`debug_pending`).
    String debug;
    bool debug_pending = false;
    int results = 0;
    bool want_text = false;  // the result is read as text too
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
// The same two under integer keys of the registry (the quicker look-up), for
// the state set up last.
lua_State* refs_state = nullptr;
int traceback_ref = LUA_NOREF, trampoline_ref = LUA_NOREF;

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

// Runs inside the protected call: resolves the name, pushes the recorded
// arguments, calls and reads the result into the frame. Only plain locals
// live here, so any Lua error may jump out of it.
int trampoline(lua_State* L) {
    // The frame stays at index 1 below the call: nothing reads it again.
    Frame* f = static_cast<Frame*>(lua_touserdata(L, 1));
    const std::vector<std::string>& parts = *f->parts;
    lua_getfield(L, LUA_GLOBALSINDEX, parts[0].c_str());
    for (size_t i = 1; i < parts.size(); ++i) lua_getfield(L, -1, parts[i].c_str());
    // A C function always has LUA_MINSTACK free slots.
    if (f->nargs + 2 > LUA_MINSTACK) luaL_checkstack(L, f->nargs + 2, "too many arguments");
    for (int k = 0; k < f->nargs; ++k) push_recorded(L, f->args[static_cast<size_t>(k)]);
    lua_call(L, f->nargs, f->results);
    if (f->results > 0) {
        f->result_int = lua_tointeger(L, -1);
        f->result_num = lua_tonumber(L, -1);
        // Only a text result is copied out (a number would be turned into
        // text on the stack first).
        if (f->want_text) {
            size_t len = 0;
            const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &len) : nullptr;
            if (s) keep_text(*f, s, len);
            else f->result_text.clear();
        }
    }
    return 0;
}

}  // namespace

void lua_call_setup(lua_State* L) {
    lua_pushlightuserdata(L, &traceback_key);
    lua_pushcfunction(L, lua_traceback);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &trampoline_key);
    lua_pushcfunction(L, trampoline);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, lua_traceback);
    traceback_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, trampoline);
    trampoline_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    refs_state = L;
}

void lua_call_push_traceback(lua_State* L) {
    lua_pushlightuserdata(L, &traceback_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

LuaCall::LuaCall(StringView function_name, LuaErrorReport report) : name_(function_name), report_(report) {
    for (const auto& part : split(function_name, u".")) parts_.push_back(lua_bytes(part));
}

void LuaCall::call() {
    Frame& f = here();
    f.owner = this;
    if (debug_on()) {
        f.debug_pending = true;
    } else if (f.debug_pending) {
        make_debug_text(f);
    }
    f.nargs = 0;
}

void LuaCall::pushInt(int64_t i) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Int;
    a.i = i;
}

void LuaCall::pushFloat(float v) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Float;
    a.d = v;
}

void LuaCall::pushString(StringView s) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Text;
    // One pass: the low bytes up to the first NUL, and whether any
    // character had more than a byte.
    const size_t n = s.size();
    a.s.resize(n);
    char* out = a.s.data();
    char16_t high = 0;
    size_t k = 0;
    for (; k < n && s[k] != 0; ++k) {
        high |= s[k];
        out[k] = static_cast<char>(s[k] & 0xFF);
    }
    a.s.resize(k);
    a.text_whole = k == n && high <= 0xFF;
    if (!a.text_whole) a.text.assign(s);
}

void LuaCall::pushBool(bool b) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Bool;
    a.b = b;
}

void LuaCall::pushTableString(const std::vector<String>& list) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Table;
    if (a.list.size() < list.size()) a.list.resize(list.size());
    a.list_len = list.size();
    for (size_t j = 0; j < list.size(); ++j) a.list[j] = lua_bytes(list[j]);
}

void LuaCall::pushTableBytes(const std::vector<uint8_t>& bytes) {
    Frame& f = here();
    Arg& a = f.next_arg();
    a.kind = Arg::Bytes;
    a.s.assign(bytes.begin(), bytes.end());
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

int LuaCall::execute(Result kind, void* out, bool report_caller) {
    Frame& f = here();
    if (f.owner != this) call();  // run without call: no arguments
    f.owner = nullptr;            // the prepared call is used up
    lua_State* L = lua;
    if (!L) return 1;
    f.parts = &parts_;
    f.results = kind == Result::None ? 0 : 1;
    f.want_text = kind == Result::String;
    f.result_lost = false;
    int top = lua_gettop(L);
    if (!lua_checkstack(L, 3)) return 1;
    const bool traceback = report_ == LuaErrorReport::Traceback;
    if (L == refs_state) {
        if (traceback) lua_rawgeti(L, LUA_REGISTRYINDEX, traceback_ref);
        lua_rawgeti(L, LUA_REGISTRYINDEX, trampoline_ref);
    } else {
        if (traceback) lua_call_push_traceback(L);
        lua_pushlightuserdata(L, &trampoline_key);
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, &f);
    ++level;
    current = nullptr;
    lua_enter();
    int status = lua_pcall(L, 1, 0, traceback ? top + 1 : 0);
    lua_leave();
    --level;
    current = &f;
    String message = status != 0 && !traceback ? lua_error_text(L, -1) : String();
    lua_settop(L, top);
    if (status != 0) {
        if (!traceback) lua_error_line(message);
        if (report_caller) errorMessage();
        return 1;
    }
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

}  // namespace zk
