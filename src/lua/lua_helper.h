// Small glue between the program's texts and the Lua stack. Texts enter Lua
// one byte per character (the low 8 bits, cut at a character 0) and come back
// one character per byte.
//
// Lua 5.1 raises its errors with longjmp. The readers that can raise
// (`zentrik_luaL_checklstring`, `luaL_checkboolean`, ...) hand back plain
// values only and must be called while no C++ object with a destructor lives
// in any frame between the call and the protected call that catches the error.
#pragma once

#include <cstddef>
#include <string>

#include "core/text.h"

struct lua_State;

namespace zk {

// Thin wrappers over lua_tolstring, luaL_checklstring and luaL_optlstring:
// the byte pointer, with the length stored into `len`.
const char* zentrik_lua_tolstring(lua_State* L, int index, size_t* len);
const char* zentrik_luaL_checklstring(lua_State* L, int index, size_t* len);
const char* zentrik_luaL_optlstring(lua_State* L, int index, const char* def, size_t* len);

// The boolean at `index`; any other type raises Lua's type error naming
// "boolean".
bool luaL_checkboolean(lua_State* L, int index);
// `def` when the argument is absent or nil, else as luaL_checkboolean.
bool luaL_optboolean(lua_State* L, int index, bool def);

// The text form of a string or a number ("" for any other value). Never
// raises and never runs Lua code: numbers are formatted here instead of being
// converted on the stack.
String lua_tostring_safe(lua_State* L, int index);
// The same as bytes; false when the value has no text form.
bool lua_tobytes_safe(lua_State* L, int index, std::string& out);

// An error value as the console shows it: its text form, "nil", or a note
// that it is not a string. Never runs Lua code.
String lua_error_text(lua_State* L, int index);

// A text as the bytes Lua sees: the low 8 bits of each character, up to the
// first character 0.
std::string lua_bytes(StringView text);
// Bytes from Lua as a text, one character per byte.
inline String lua_text(const char* bytes, size_t len) { return latin1(std::string_view(bytes, len)); }

}  // namespace zk
