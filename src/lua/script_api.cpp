/*
 * Compiles the rule strings of the script table once, registers a Lua closure for each row and
 * runs the calls those closures receive. The single entry point reads the arguments, runs the body
 * behind a catch and replays what the body recorded onto the Lua stack. ScriptResults is thus a
 * list of stack operations that tracks the height the real stack will have. Its buffers come from
 * a pool and go back there once the results are pushed or the body has failed.
 */
#include "lua/lua_budget.h"
#include "lua/script_api.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>

#include "lua/lua_helper.h"
#include "lua/lua_host.h"

namespace zk {

// A Lua argument error leaves script_entry while its arguments are alive and may run no
// destructors, so a member that owns memory would leak.
static_assert(std::is_trivially_destructible_v<ScriptArgs>, "arguments must survive a longjmp");

// Declared in zk and not in the unnamed namespace below, because it has to be the function
// ScriptResults names as its friend.
int script_push_results(lua_State* L, const ScriptResults& r);

namespace {

struct ArgRule {
    ScriptArgType type = ScriptArgType::None;
    bool optional = false;
    int64_t integer = 0;
    double number = 0;
    // Points into the row's rule string, where a bracket may follow the default directly. Only
    // text_len marks the end, and the rule string must outlive the compiled table.
    const char* text = "";
    size_t text_len = 0;
    bool boolean = false;
};

struct CompiledFunction {
    const ScriptFunction* fn = nullptr;
    int nrules = 0;
    bool varargs = false;
    ArgRule rules[kScriptMaxArgs];
};

// None stands for an unknown letter, which compile turns into an exception.
ScriptArgType type_of(char c) {
    switch (c) {
    case 'i': return ScriptArgType::Integer;
    case 'n': return ScriptArgType::Number;
    case 's': return ScriptArgType::Text;
    case 'b': return ScriptArgType::Boolean;
    case 'v': return ScriptArgType::Any;
    default: return ScriptArgType::None;
    }
}

// Reads the rule words of a table row; a malformed row is a program error
// found by the tests that register the table.
CompiledFunction compile(const ScriptFunction& fn) {
    CompiledFunction cf;
    cf.fn = &fn;
    const char* p = fn.rules;
    while (*p) {
        while (*p == ' ') ++p;
        // Blanks at the end of the rules lead here with no word left to read.
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        std::string_view word(start, static_cast<size_t>(p - start));
        if (word == "...") {
            cf.varargs = true;
            continue;
        }
        if (cf.nrules >= kScriptMaxArgs) throw std::logic_error(std::string("too many argument rules: ") + fn.name);
        ArgRule& r = cf.rules[cf.nrules++];
        if (word.front() == '[') {
            r.optional = true;
            // Drops both brackets: "[i=1]" becomes "i=1", and the part after the equals sign, "1",
            // is the default.
            word = word.substr(1, word.size() - 2);
        }
        r.type = type_of(word.front());
        if (r.type == ScriptArgType::None) throw std::logic_error(std::string("bad argument rule: ") + fn.name);
        // "[s=]" is cut to "s=", which has only two characters, so it takes the other branch and
        // gets empty text.
        if (word.size() > 2 && word[1] == '=') {
            std::string_view def = word.substr(2);
            r.text = def.data();
            r.text_len = def.size();
            std::string d(def);
            if (r.type == ScriptArgType::Integer) r.integer = std::stoll(d);
            if (r.type == ScriptArgType::Number) r.number = std::stod(d);
            if (r.type == ScriptArgType::Boolean) r.boolean = def == "true";
        } else {
            r.text = "";
            r.text_len = 0;
        }
        // An integer default is kept as a double too, so a body may read the argument through
        // either accessor, as with a value the script passed.
        r.number = r.type == ScriptArgType::Integer ? static_cast<double>(r.integer) : r.number;
    }
    return cf;
}

}  // namespace

int64_t script_integer_of(double v) {
    // Cut toward zero as Lua does; values beyond the range are clamped to it
    // instead of wrapping into something unrelated; infinities and NaN count as 0.
    if (!std::isfinite(v)) return 0;
    // INT64_MAX has no exact double, but 2^63 does. Comparing with it before the cast matters
    // because converting a double outside the range is undefined.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (v >= kLimit) return INT64_MAX;
    if (v <= -kLimit) return INT64_MIN;
    return static_cast<int64_t>(v);
}

namespace {

// Reads the arguments by the rules. May raise Lua's argument errors: only
// plain values live here and in the caller.
void read_args(lua_State* L, const CompiledFunction& cf, ScriptArgs& args) {
    // Slots beyond the rules are not filled here. The accessors do not check the index against the
    // count, except present(), so a body must keep to the arguments its row declares.
    args.count = cf.nrules;
    for (int k = 0; k < cf.nrules; ++k) {
        const ArgRule& r = cf.rules[k];
        ScriptArg& a = args.a[k];
        const int idx = k + 1;
        a = ScriptArg{r.type, true, 0, 0, "", 0, false};
        // An explicit nil counts as left out, so a script can skip an optional argument and still
        // give a later one.
        if (r.optional && lua_isnoneornil(L, idx)) {
            a.present = false;
            a.integer = r.integer;
            a.number = r.number;
            a.bytes = r.text;
            a.len = r.text_len;
            a.boolean = r.boolean;
            continue;
        }
        switch (r.type) {
        case ScriptArgType::Integer: {
            // NaN and the infinities name no id, count or mode: reading them
            // as some whole number would pick a record (or every one).
            const lua_Number v = luaL_checknumber(L, idx);
            if (!std::isfinite(v)) luaL_argerror(L, idx, "whole number expected, got a number that is not finite");
            a.integer = script_integer_of(v);
            // The number follows the cut integer: 3.7 reads as 3 through both accessors.
            a.number = static_cast<double>(a.integer);
            break;
        }
        case ScriptArgType::Number: a.number = luaL_checknumber(L, idx); break;
        case ScriptArgType::Text: a.bytes = luaL_checklstring(L, idx, &a.len); break;
        case ScriptArgType::Boolean: a.boolean = luaL_checkboolean(L, idx); break;
        case ScriptArgType::Any:
            // Only the stack index is kept, for a prepare step to read the value itself. An
            // explicit nil counts as present here; a missing argument does not.
            a.present = !lua_isnone(L, idx);
            a.integer = idx;
            break;
        case ScriptArgType::None: break;
        }
    }
}

// Answers for rows without a body, straight onto the Lua stack, and returns how many values it
// pushed. It must give the same answers as script_missing.
int push_missing(lua_State* L, ScriptMissing missing) {
    switch (missing) {
    case ScriptMissing::Nothing: return 0;
    case ScriptMissing::False: lua_pushboolean(L, 0); return 1;
    case ScriptMissing::Zero: lua_pushnumber(L, 0); return 1;
    case ScriptMissing::EmptyText: lua_pushliteral(L, ""); return 1;
    case ScriptMissing::EmptyTable: lua_newtable(L); return 1;
    case ScriptMissing::NoPosition:
        lua_pushnumber(L, -100);
        lua_pushnumber(L, -100);
        return 2;
    }
    return 0;
}

// Result buffers, reused. A buffer is taken for the whole push step, so a
// script function called while results are pushed (by a metamethod the
// allocator's collection runs) gets its own. The pool owns the buffers it
// holds, so they are freed when the program ends.
std::vector<std::unique_ptr<ScriptResults>> results_pool;

// Ownership passes to the caller as a raw pointer, since a smart pointer in script_entry could be
// jumped over by a Lua error. Null reports a failed allocation, so no exception reaches Lua.
ScriptResults* take_results() noexcept {
    try {
        if (results_pool.empty()) return new ScriptResults();
        ScriptResults* r = results_pool.back().release();
        results_pool.pop_back();
        return r;
    } catch (...) {
        return nullptr;
    }
}

// Clearing first means a pooled buffer is always empty when taken. If the pool cannot grow, the
// local owner frees the buffer instead.
void give_back_results(ScriptResults* r) noexcept {
    std::unique_ptr<ScriptResults> owned(r);
    try {
        owned->clear();
        results_pool.push_back(std::move(owned));
    } catch (...) {
    }
}

// Longer text is cut to fit and still terminated: a 512-byte buffer holds 511 characters.
void copy_message(char* dst, size_t size, const char* text) noexcept { std::snprintf(dst, size, "%s", text); }

// Runs a body with everything it creates inside this frame; returns false
// after an exception, whose text is copied into `message`.
bool run_body(const ScriptFunction& fn, const ScriptArgs& args, ScriptResults& out, char* message,
              size_t size) noexcept {
    try {
        fn.body(args, out);
        return true;
    } catch (const std::exception& e) {
        copy_message(message, size, e.what());
    } catch (...) {
        copy_message(message, size, "unknown error");
    }
    // Drops what the body recorded before it failed, so no partial answer remains.
    out.clear();
    return false;
}

int script_entry(lua_State* L) {
    const auto* cf = static_cast<const CompiledFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    ScriptArgs args;
    args.L = L;
    args.fn = cf->fn;
    args.count = 0;
    read_args(L, *cf, args);
    // Runs before a results buffer is taken, so an error raised in here leaves nothing to give
    // back.
    if (cf->fn->prepare) cf->fn->prepare(L, args);
    if (!cf->fn->body) return push_missing(L, cf->fn->missing);
    ScriptResults* out = take_results();
    if (!out) return luaL_error(L, "not enough memory");
    char message[512];
    // Sampled before the body so that a change of the counter while it runs can be noticed
    // afterwards and a budget check requested.
    const unsigned windows = lua_budget_windows_closed;
    // Saved and put back because bodies can nest when one of them runs script code. run_body lets
    // no exception out, so the restore is always reached.
    const bool outer_map_body = lua_map_body_running;
    lua_map_body_running = lua_budget_is_map(L);
    const bool ran = run_body(*cf->fn, args, *out, message, sizeof message);
    lua_map_body_running = outer_map_body;
    if (lua_budget_windows_closed != windows) lua_budget_check_soon(L);
    if (!ran) {
        // The buffer goes back first because lua_error does not return. The message sits in a
        // plain array and is copied by Lua.
        give_back_results(out);
        lua_pushstring(L, message);
        return lua_error(L);
    }
    const int n = script_push_results(L, *out);
    // The count was taken before this, since giving the buffer back resets it.
    give_back_results(out);
    return n;
}

// Built on first use and shared by every state registered later. Closures hold the addresses of
// its elements, so the vector must not grow or be reordered afterwards.
std::vector<CompiledFunction>& compiled() {
    static std::vector<CompiledFunction> table = [] {
        std::vector<CompiledFunction> t;
        for (const auto& fn : script_functions()) t.push_back(compile(fn));
        return t;
    }();
    return table;
}

}  // namespace

// Depth mirrors the height the Lua stack will have during the replay, and whatever remains at the
// end is the result count. A list of two values peaks at depth 2 and ends at 1, the table.
void ScriptResults::value_added() {
    ++depth_;
    max_depth_ = std::max(max_depth_, depth_);
    results_ = depth_;
}

void ScriptResults::nil() {
    ops_.push_back({Op::Nil, 0, 0, 0, 0, 0, nullptr});
    value_added();
}

void ScriptResults::boolean(bool v) {
    ops_.push_back({Op::Bool, v ? 1 : 0, 0, 0, 0, 0, nullptr});
    value_added();
}

void ScriptResults::number(double v) {
    ops_.push_back({Op::Number, 0, 0, v, 0, 0, nullptr});
    value_added();
}

void ScriptResults::bytes(std::string_view v) {
    // An offset is stored and not a pointer, because later text may move the string's storage.
    uint32_t off = static_cast<uint32_t>(strings_.size());
    strings_.append(v);
    ops_.push_back({Op::Text, 0, 0, 0, off, static_cast<uint32_t>(v.size()), nullptr});
    value_added();
}

void ScriptResults::text(StringView v) { bytes(lua_bytes(v)); }

void ScriptResults::table(int narr, int nrec) {
    ops_.push_back({Op::Table, narr, nrec, 0, 0, 0, nullptr});
    value_added();
}

void ScriptResults::set_index(int i) {
    ops_.push_back({Op::SetIndex, i, 0, 0, 0, 0, nullptr});
    // Storing consumes the value and leaves the table on top, so a table must have been recorded
    // directly beneath the value.
    results_ = --depth_;
}

void ScriptResults::set_field(std::string_view key) {
    uint32_t off = static_cast<uint32_t>(strings_.size());
    strings_.append(key);
    ops_.push_back({Op::SetField, 0, 0, 0, off, static_cast<uint32_t>(key.size()), nullptr});
    results_ = --depth_;
}

void ScriptResults::closure(int (*fn)(lua_State*), int upvalues) {
    ops_.push_back({Op::Closure, upvalues, 0, 0, 0, 0, fn});
    // The closure replaces its upvalues: with depth 3 and two upvalues the depth falls to 1 and
    // then rises to 2.
    depth_ -= upvalues;
    value_added();
}

void ScriptResults::list(const std::vector<int32_t>& values) {
    table(static_cast<int>(values.size()), 0);
    for (size_t k = 0; k < values.size(); ++k) {
        // Each value is stored at once, so a list of any length needs only one slot above its
        // table. Lua positions start at 1, hence k + 1.
        number(values[k]);
        set_index(static_cast<int>(k + 1));
    }
}

void ScriptResults::clear() {
    ops_.clear();
    strings_.clear();
    results_ = depth_ = max_depth_ = 0;
}

// Pushes recorded results. Only plain locals: a Lua error (out of memory)
// may jump out of here.
int script_push_results(lua_State* L, const ScriptResults& r) {
    // Room for the deepest point is reserved once. The slack covers the key that SetField pushes
    // above the recorded depth.
    luaL_checkstack(L, r.max_depth_ + 2, "too many results");
    const char* strings = r.strings_.data();
    const size_t n = r.ops_.size();
    for (size_t k = 0; k < n; ++k) {
        const ScriptResults::Entry& e = r.ops_[k];
        switch (e.op) {
        case ScriptResults::Op::Nil: lua_pushnil(L); break;
        case ScriptResults::Op::Bool: lua_pushboolean(L, e.i); break;
        case ScriptResults::Op::Number: lua_pushnumber(L, e.d); break;
        case ScriptResults::Op::Text: lua_pushlstring(L, strings + e.off, e.len); break;
        case ScriptResults::Op::Table: lua_createtable(L, e.i, e.j); break;
        case ScriptResults::Op::SetIndex: lua_rawseti(L, -2, e.i); break;
        case ScriptResults::Op::SetField:
            lua_pushlstring(L, strings + e.off, e.len);
            // lua_rawset wants the key below the value, but the value was pushed first, so the key
            // is slipped under it. Raw access runs no metamethods.
            lua_insert(L, -2);
            lua_rawset(L, -3);
            break;
        case ScriptResults::Op::Closure: lua_pushcclosure(L, e.fn, e.i); break;
        }
    }
    return r.results_;
}

// Records the answer for bodies, which may not touch the Lua stack themselves.
void script_missing(ScriptResults& out, ScriptMissing missing) {
    switch (missing) {
    case ScriptMissing::Nothing: break;
    case ScriptMissing::False: out.boolean(false); break;
    case ScriptMissing::Zero: out.number(0); break;
    case ScriptMissing::EmptyText: out.bytes(""); break;
    case ScriptMissing::EmptyTable: out.table(); break;
    case ScriptMissing::NoPosition:
        out.number(-100);
        out.number(-100);
        break;
    }
}

void script_register_all(lua_State* L) {
    // Must be a reference: the address of this element goes into the closure, and a copy would be
    // gone after the iteration.
    for (auto& cf : compiled()) {
        const ScriptFunction& fn = *cf.fn;
        // The library table has to exist in the state already, so the standard libraries are
        // opened before this runs. It stays below the closure for lua_setfield and is popped
        // afterwards.
        if (fn.library) lua_getglobal(L, fn.library);
        lua_pushlightuserdata(L, &cf);
        lua_pushcclosure(L, script_entry, 1);
        if (fn.library) {
            lua_setfield(L, -2, fn.name);
            lua_pop(L, 1);
        } else {
            lua_setglobal(L, fn.name);
        }
    }
}

}  // namespace zk
