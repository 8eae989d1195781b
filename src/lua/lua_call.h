// The one way the program calls a Lua function by name: hooks, script
// timers, bots, menus and every later caller go through `LuaCall`.
//
// A call is prepared with `call()` and the push operations, which only
// record the arguments, and made by one of the run operations. The run makes
// one protected call in which the name is resolved ("my.handlers.onsay" is
// the field onsay of the table handlers inside the global table my), the
// arguments are pushed, the function runs and its result is read; so a
// missing table on the way, a failing metamethod or an allocation error is
// an ordinary script error and never escapes as a Lua error into program
// code. The stack is left as it was found.
//
// One call is prepared at a time per nesting level: prepare and run it
// without preparing another in between (a call made while the function runs
// is a nested call and has its own level).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/events.h"
#include "core/text.h"

struct lua_State;

namespace zk {

// How a failed call is reported on the console.
enum class LuaErrorReport {
    // `lua_traceback` as message handler: "LUA ERROR: " + message and one
    // " -> " line per traceback line; then the caller's `errorMessage`.
    Traceback,
    // No handler: one line "LUA ERROR: " + message.
    Message,
};

class LuaCall {
public:
    explicit LuaCall(StringView function_name, LuaErrorReport report = LuaErrorReport::Traceback);
    virtual ~LuaCall() = default;
    LuaCall(const LuaCall&) = default;
    LuaCall& operator=(const LuaCall&) = default;

    // The name as the script gave it, and its parts split at ".".
    const String& function_name() const { return name_; }
    const std::vector<std::string>& name_parts() const { return parts_; }

    // Starts a call: forgets the arguments prepared so far at this level
    // (the argument text of error lines is made from them only when a
    // line needs it).
    void call();
    void pushInt(int64_t i);
    void pushFloat(float f);
    void pushString(StringView s);
    void pushBool(bool b);
    // A new table with the texts under the keys 1, 2, 3, ...
    void pushTableString(const std::vector<String>& list);
    // A new table with the byte values (0 to 255) under the keys 1, 2, 3, ...
    void pushTableBytes(const std::vector<uint8_t>& bytes);

    // A call in one step, the same as `call`, one push per argument by its
    // type (see `lua_push_arg`) and the run operation, with fewer steps.
    template <class... A>
    int runArgs(const A&... args);
    template <class... A>
    int runIntArgs(int& out, const A&... args);
    template <class... A>
    int runFloatArgs(float& out, const A&... args);
    template <class... A>
    int runStringArgs(String& out, const A&... args);
    // The same with the arguments already read (see `event_arg`), `count`
    // of them; they must stay valid until the call returns.
    int runPacked(const EventArg* args, int count) { return executeArgs(Result::None, nullptr, args, count); }
    int runIntPacked(int& out, const EventArg* args, int count) {
        return executeArgs(Result::Int, &out, args, count);
    }
    int runFloatPacked(float& out, const EventArg* args, int count) {
        return executeArgs(Result::Float, &out, args, count);
    }
    int runStringPacked(String& out, const EventArg* args, int count) {
        return executeArgs(Result::String, &out, args, count);
    }

    // Runs the prepared call. 0 on success; 1 after an error (printed) or
    // when there is no state. The result forms store into `out` only on
    // success: as integer (nil, booleans and other non-numbers give 0), as
    // number, or as text (non-text values give "").
    int run();
    int runIntResult(int& out);
    int runFloatResult(float& out);
    int runStringResult(String& out);
    // As `run`, without the caller's `errorMessage` line.
    int runQuiet();

    // Whether the call runs map code: its name is one the map environment
    // gave ("_zentrik_map.<name>"), resolved in the map state.
    bool map_code() const { return map_; }
    // How many of the last calls of map code in a row the time hook stopped.
    int stopped_in_a_row() const { return stops_; }

    // The caller's own line after a traceback (hooks name themselves).
    virtual void errorMessage() {}
    // Called once map code was stopped `kLuaMapStopsInARow` times in a row
    // (hooks take themselves off their hook).
    virtual void stoppedTooOften() {}

    // The prepared arguments as text for error lines ("1, 'abc', ") while
    // `debuglua` is 1, else empty; the arguments of the current nesting level.
    static const String& paramsDebug();
    // The number of arguments prepared at the current nesting level.
    static int params();

private:
    enum class Result { None, Int, Float, String };  // in this order: the frame keeps it as a number
    int execute(Result kind, void* out, bool report_caller);
    int executeArgs(Result kind, void* out, const EventArg* args, int count);

    String name_;
    std::vector<std::string> parts_;
    // Each part's number in the name cache of the states, 0 for none.
    std::vector<int> part_numbers_;
    LuaErrorReport report_;
    bool map_ = false;
    int stops_ = 0;
};

// Pushes each argument by its type: integers with pushInt, floating-point
// values with pushFloat, bool with pushBool, texts with pushString, lists
// of texts with pushTableString and byte lists with pushTableBytes.
template <class T>
void lua_push_arg(LuaCall& c, const T& v) {
    if constexpr (std::is_same_v<T, bool>) c.pushBool(v);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) c.pushInt(static_cast<int64_t>(v));
    else if constexpr (std::is_floating_point_v<T>) c.pushFloat(static_cast<float>(v));
    else if constexpr (std::is_same_v<T, std::vector<String>>) c.pushTableString(v);
    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) c.pushTableBytes(v);
    else c.pushString(StringView(v));
}

template <class... A>
void lua_push_args(LuaCall& c, const A&... args) {
    (lua_push_arg(c, args), ...);
}

template <class... A>
int LuaCall::runArgs(const A&... args) {
    const EventArg list[] = {event_arg(args)..., EventArg()};
    return executeArgs(Result::None, nullptr, list, static_cast<int>(sizeof...(A)));
}

template <class... A>
int LuaCall::runIntArgs(int& out, const A&... args) {
    const EventArg list[] = {event_arg(args)..., EventArg()};
    return executeArgs(Result::Int, &out, list, static_cast<int>(sizeof...(A)));
}

template <class... A>
int LuaCall::runFloatArgs(float& out, const A&... args) {
    const EventArg list[] = {event_arg(args)..., EventArg()};
    return executeArgs(Result::Float, &out, list, static_cast<int>(sizeof...(A)));
}

template <class... A>
int LuaCall::runStringArgs(String& out, const A&... args) {
    const EventArg list[] = {event_arg(args)..., EventArg()};
    return executeArgs(Result::String, &out, list, static_cast<int>(sizeof...(A)));
}

// Registry entries the helper needs in a new state (called by the host).
void lua_call_setup(lua_State* L);
// Pushes the state's `lua_traceback` handler without allocating.
void lua_call_push_traceback(lua_State* L);

}  // namespace zk
