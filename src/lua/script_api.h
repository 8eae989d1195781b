// The script interface: every script function is a row of one table
// (script_table.cpp) with its argument rules, the answer it gives for a
// missing record and its body.
//
// A call runs in three steps, so that no Lua error ever jumps over a C++
// object and no C++ exception ever crosses a Lua frame:
//  1. the arguments are read by the rules into plain values (a missing or
//     wrongly typed argument raises Lua's argument error here, before
//     anything has changed), and an optional `prepare` step written against
//     the raw Lua API (plain locals only) may read more;
//  2. the body runs as ordinary C++ under try/catch; it does not touch the
//     Lua stack but records its results into `ScriptResults`; an exception
//     becomes a Lua error with its text;
//  3. after the body's objects are gone the results are pushed (or the
//     error raised).
//
// Argument rules: words separated by blanks, one per argument in order:
// "i" integer, "n" number, "s" text, "b" boolean, "v" any value; in brackets
// an optional argument with its default: "[i=1]", "[s=]" (empty text),
// "[b=false]", "[n]" (no default: `present` tells). "..." takes every
// argument as it is (the prepare step reads them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

struct lua_State;

namespace zk {

constexpr int kScriptMaxArgs = 8;

enum class ScriptArgType : uint8_t { None, Integer, Number, Text, Boolean, Any };

// One argument as read: plain values only.
struct ScriptArg {
    ScriptArgType type;
    bool present;
    int64_t integer;
    double number;
    const char* bytes;
    size_t len;
    bool boolean;
};

struct ScriptFunction;

// A script number read as an integer: cut toward zero, clamped to the 64-bit
// range, infinities and NaN as 0.
int64_t script_integer_of(double v);

// The arguments of one call, numbered from 1 as in Lua. Text points into the
// Lua stack: a body turns it into a String before it acts.
struct ScriptArgs {
    lua_State* L;
    const ScriptFunction* fn;
    int count;
    ScriptArg a[kScriptMaxArgs];

    // The integer clamped to the program's 32-bit range.
    int32_t integer(int k) const {
        return static_cast<int32_t>(std::clamp<int64_t>(a[k - 1].integer, INT32_MIN, INT32_MAX));
    }
    int64_t integer64(int k) const { return a[k - 1].integer; }
    double number(int k) const { return a[k - 1].number; }
    float real(int k) const { return static_cast<float>(a[k - 1].number); }
    std::string_view bytes(int k) const { return std::string_view(a[k - 1].bytes ? a[k - 1].bytes : "", a[k - 1].len); }
    String text(int k) const { return latin1(bytes(k)); }
    bool boolean(int k) const { return a[k - 1].boolean; }
    bool present(int k) const { return k >= 1 && k <= count && a[k - 1].present; }
};

// The values a body returns, recorded and pushed after the body has ended.
class ScriptResults {
public:
    void nil();
    void boolean(bool v);
    void number(double v);
    void integer(int64_t v) { number(static_cast<double>(v)); }
    void text(StringView v);
    void bytes(std::string_view v);
    // A new table; the values after it are stored into it by set_index or
    // set_field, which take the value just recorded.
    void table(int narr = 0, int nrec = 0);
    void set_index(int i);
    void set_field(std::string_view key);
    // A C function closing over the `upvalues` values recorded last.
    void closure(int (*fn)(lua_State*), int upvalues);

    // Shapes the script interface returns.
    void list(const std::vector<int32_t>& values);
    void empty_table() { table(); }

    int count() const { return results_; }
    void clear();

private:
    friend int script_push_results(lua_State* L, const ScriptResults& r);
    enum class Op : uint8_t { Nil, Bool, Number, Text, Table, SetIndex, SetField, Closure };
    struct Entry {
        Op op;
        int32_t i;
        int32_t j;
        double d;
        uint32_t off;
        uint32_t len;
        int (*fn)(lua_State*);
    };
    void value_added();
    std::vector<Entry> ops_;
    std::string strings_;
    int results_ = 0;
    int depth_ = 0;
    int max_depth_ = 0;
};

// What a function answers for a missing record (and, until its subsystem
// exists, for every call).
enum class ScriptMissing : uint8_t {
    Nothing,     // commands: no result
    False,       // value queries
    Zero,        // creators and searches that return an id
    EmptyText,   // `game`
    EmptyTable,  // lists
    NoPosition,  // -100, -100
};

using ScriptBody = void (*)(const ScriptArgs& args, ScriptResults& out);
using ScriptPrepare = void (*)(lua_State* L, ScriptArgs& args);

struct ScriptFunction {
    const char* library;  // null for a global, else "io" or "os"
    const char* name;
    const char* rules;
    ScriptMissing missing;
    ScriptBody body;             // null: answers `missing`
    ScriptPrepare prepare = nullptr;
};

// Thrown by a body to end the script function with a Lua error of that text.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// The table of every script function in registration order.
const std::vector<ScriptFunction>& script_functions();
// Registers the whole table into a new state.
void script_register_all(lua_State* L);
// Records the answer for a missing record.
void script_missing(ScriptResults& out, ScriptMissing missing);

}  // namespace zk
