// The command interpreter: every console line, configuration script, remote
// command, alias and script call of `parse` runs through here.
#pragma once

#include "core/list.h"
#include "core/text.h"

namespace zk {

// Tokenizer state of the innermost `parse` that runs. Handlers read their
// arguments through the token readers below, which advance `p_p`.
inline String p_t;    // the text being interpreted
inline int p_p = 0;   // reading position, a character index into p_t
inline int p_l = 0;   // length of p_t
inline String p_cmd;  // the current command word, lower-cased

// How deep texts may nest (aliases, command files, scripts running `parse`)
// before the whole outermost text is abandoned with an error line.
constexpr int kParseMaxDepth = 64;
// The most command words one top-level `parse` runs, nested ones included:
// aliases that each run others twice reach millions within a few levels.
constexpr int kParseMaxCommands = 100000;
// Current nesting depth of `parse`.
inline int p_depth = 0;

// Interprets one text. Re-entrant: a nested call keeps the caller's
// tokenizer state and gives it back when it returns.
void parse(StringView text);
// Runs a command file (taken from the system folder when no such file exists
// in the working folder); 1 when it could be read, else 0.
int parse_file(StringView path);

// The next word, plain or in double quotes; "" when none is left.
String parse_p();
// The next text argument: up to the next ";" or double quote.
String parse_ps();
// Everything from the next word to the end of the text.
String parse_rest();

// The command tables' short names for the two readers above.
namespace cmd_args {
inline String w() { return parse_p(); }
inline String t() { return parse_ps(); }
}  // namespace cmd_args

// A separator between words: any code of 32 or less, or ";".
inline bool parse_is_separator(char16_t c) { return c <= 32 || c == u';'; }

// The text as it may be shown in a log: whatever a word that sets a password
// (or an alias that runs one) would read is masked, and so is the script of
// an alias defined to set one and the password `connect` reads after its
// address.
String parse_masked(StringView text);

// The "parse" script hook: called with every text while a hosted game runs.
// 2 drops the text; any other non-zero result lets unknown words pass
// silently. Runs `parse_hook_fn`, which the script host sets; 0 while unset.
int parse_run_hook(const String& text);
inline int (*parse_hook_fn)(const String& text) = nullptr;

// An alias: a name that runs a command text. Names are compared exactly.
struct Talias {
    String name;
    String script;

    static inline TList<Talias> list;
    // Defines, redefines or (with an empty script) deletes an alias.
    static void Create(const String& name, const String& script);
    // Runs the alias named `word`; 1 when there was one.
    static int exec(const String& word);
};

}  // namespace zk
