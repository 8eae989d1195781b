#include "console/parse.h"

#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/state.h"

namespace zk {

namespace {

// Set when a text nested too deeply: every running `parse` stops, so that a
// runaway alias or script is abandoned as a whole instead of branching on.
bool p_abandon = false;
// Command words run since the outermost `parse` began.
int p_commands = 0;

struct TokenState {
    String t;
    int p, l;
    String cmd;
};

TokenState save_tokens() { return TokenState{p_t, p_p, p_l, p_cmd}; }

void restore_tokens(TokenState&& s) {
    p_t = std::move(s.t);
    p_p = s.p;
    p_l = s.l;
    p_cmd = std::move(s.cmd);
}

// Keeps the nesting depth and the caller's tokenizer state right even when a
// handler throws.
class NestGuard {
public:
    NestGuard() : nested_(p_depth > 0) {
        if (nested_) saved_ = save_tokens();
        ++p_depth;
    }
    ~NestGuard() {
        --p_depth;
        if (nested_) restore_tokens(std::move(saved_));
        if (p_depth == 0) p_abandon = false;
    }
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;

private:
    bool nested_;
    TokenState saved_;
};

bool position_valid() { return p_p >= 0 && p_p < p_l; }

// Skips characters of code 32 or less; a ";" met on the way is consumed and
// ends the argument (true).
bool skip_blanks_to_semicolon() {
    while (p_p < p_l) {
        char16_t c = p_t[p_p];
        if (c == u';') {
            ++p_p;
            return true;
        }
        if (c > 32) return false;
        ++p_p;
    }
    return false;
}

bool comment_at_position() {
    return p_p >= 0 && p_p + 1 < p_l && p_t[p_p] == u'/' && p_t[p_p + 1] == u'/';
}

void unknown_command(const String& text) {
    con(u"\u00A9255150000ERROR: Unknown command '" + p_cmd + u"\u00A9255150000' (" + text +
        u"\u00A9255150000). Maybe missing quotes? Reference at " + String(constants::kCommandReference));
}

}  // namespace

String parse_p() {
    if (!position_valid()) return String();
    while (p_p < p_l && parse_is_separator(p_t[p_p])) ++p_p;
    if (p_p >= p_l) {
        p_p = p_l;
        return String();
    }
    if (p_t[p_p] == u'"') {
        size_t start = static_cast<size_t>(p_p) + 1;
        size_t end = p_t.find(u'"', start);
        if (end == String::npos) {
            p_p = p_l;
            return p_t.substr(start);
        }
        p_p = static_cast<int>(end) + 1;
        return p_t.substr(start, end - start);
    }
    int start = p_p;
    while (p_p < p_l && !parse_is_separator(p_t[p_p])) ++p_p;
    return p_t.substr(static_cast<size_t>(start), static_cast<size_t>(p_p - start));
}

String parse_ps() {
    if (!position_valid()) return String();
    if (skip_blanks_to_semicolon() || p_p >= p_l) return String();
    if (p_t[p_p] == u'"') ++p_p;
    size_t start = static_cast<size_t>(p_p);
    size_t end = p_t.find_first_of(u";\"", start);
    if (end == String::npos) {
        p_p = p_l;
        return p_t.substr(start);
    }
    p_p = static_cast<int>(end) + 1;
    return p_t.substr(start, end - start);
}

String parse_rest() {
    if (!position_valid()) return String();
    if (skip_blanks_to_semicolon() || p_p >= p_l) return String();
    if (p_t[p_p] == u'"') ++p_p;
    String rest = p_t.substr(static_cast<size_t>(p_p));
    p_p = p_l;
    return rest;
}

int parse_run_hook(const String& text) { return parse_hook_fn ? parse_hook_fn(text) : 0; }

void parse(StringView text) {
    if (p_abandon) return;
    if (p_depth >= kParseMaxDepth) {
        p_abandon = true;
        con(u"\u00A9255000000ERROR: commands nested more than " + str(kParseMaxDepth) +
            u" levels deep (an alias, script or command file that runs itself?) - stopped");
        return;
    }
    if (p_depth == 0) p_commands = 0;
    NestGuard guard;
    String whole(text);

    int hook = 0;
    if (hosting_in_game()) {
        hook = parse_run_hook(whole);
        if (hook == 2 || p_abandon) return;
    }

    p_t = whole;
    p_p = 0;
    p_l = static_cast<int>(p_t.size());
    for (;;) {
        if (p_abandon) return;
        if (comment_at_position()) return;
        if (p_p == -1 || p_p > p_l) return;
        String word = parse_p();
        if (word.empty()) return;
        if (++p_commands > kParseMaxCommands) {
            p_abandon = true;
            con(u"\u00A9255000000ERROR: more than " + str(kParseMaxCommands) +
                u" commands from one line (an alias that runs others many times?) - stopped");
            return;
        }
        p_cmd = lower(word);
        if (command_run(p_cmd)) continue;
        if (Talias::exec(p_cmd) == 1 || hook != 0) continue;
        unknown_command(whole);
        return;
    }
}

int parse_file(StringView path) {
    String name(path);
    if (file_type(name) != FILETYPE_FILE) name = set_sysfolder + u"/" + name;
    if (file_type(name) == FILETYPE_DIR) return 0;
    // The whole file is read first: a command in it may rewrite the very file
    // (the map words rewrite the server configuration).
    auto bytes = load_bytes(name);
    if (!bytes) return 0;
    const std::string& b = *bytes;
    size_t i = 0;
    while (i < b.size() && !p_abandon) {
        String line;
        while (i < b.size()) {
            char c = b[i++];
            if (c == '\n' || c == '\0') break;
            if (c != '\r') line += static_cast<char16_t>(static_cast<unsigned char>(c));
        }
        if (!line.empty()) parse(line);
    }
    return 1;
}

void Talias::Create(const String& name, const String& script) {
    if (name.empty()) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->name != name) continue;
        if (script.empty()) list.remove(it.link());
        else (*it)->script = script;
        return;
    }
    if (script.empty()) return;
    auto a = std::make_shared<Talias>();
    a->name = name;
    a->script = script;
    list.add(a);
}

int Talias::exec(const String& word) {
    for (const auto& a : list) {
        if (a->name != word) continue;
        String script = a->script;  // the alias may be redefined while it runs
        TokenState saved = save_tokens();
        parse(script);
        restore_tokens(std::move(saved));
        return 1;
    }
    return 0;
}

}  // namespace zk
