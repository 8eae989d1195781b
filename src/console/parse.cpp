#include "console/parse.h"

#include <algorithm>
#include <map>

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

// Where a word lies in a text: its characters are [begin, end); `next` is
// where reading goes on.
struct Span {
    size_t begin = 0, end = 0, next = 0;
};

// The word `parse_p` reads from `at` (below the text's length).
Span word_span(StringView t, size_t at) {
    const size_t n = t.size();
    while (at < n && parse_is_separator(t[at])) ++at;
    if (at >= n) return Span{n, n, n};
    if (t[at] == u'"') {
        const size_t end = t.find(u'"', at + 1);
        if (end == StringView::npos) return Span{at + 1, n, n};
        return Span{at + 1, end, end + 1};
    }
    size_t end = at;
    while (end < n && !parse_is_separator(t[end])) ++end;
    return Span{at, end, end};
}

// The text argument `parse_ps` reads from `at` (below the text's length).
Span text_span(StringView t, size_t at) {
    const size_t n = t.size();
    while (at < n && t[at] != u';' && t[at] <= 32) ++at;
    if (at >= n) return Span{n, n, n};
    if (t[at] == u';') return Span{at, at, at + 1};
    if (t[at] == u'"') ++at;
    const size_t end = t.find_first_of(u";\"", at);
    if (end == StringView::npos) return Span{at, n, n};
    return Span{at, end, end + 1};
}

// The words that set a password: what follows them never reaches a log.
bool sets_secret(StringView lowered) {
    for (StringView w : {u"sv_rcon", u"sv_password", u"rcon_password", u"rcon_pw", u"korb_pw"})
        if (lowered == w) return true;
    return false;
}

// Masks what a text would give a password word, finding words with the
// interpreter's own readers. Any position a word can begin at counts (the
// start, after a separator, after a quote): a handler may stop reading
// anywhere, and an unknown word under the "parse" hook lets the next word run.
class SecretMasker {
public:
    String mask(StringView t, int depth) {
        String out;
        size_t copied = 0;
        auto replace = [&](size_t begin, size_t end, const String& with) {
            out += String(t.substr(copied, begin - copied)) + with;
            copied = end;
        };
        for (size_t at = 0; at < t.size(); ++at) {
            if (at < copied || !word_begins(t, at)) continue;
            const Span w = word_span(t, at);
            const String word = lower(t.substr(w.begin, w.end - w.begin));
            if (word == u"alias") {
                // A definition whose script sets a password shows the script masked.
                const Span name = word_span(t, w.next);
                if (name.next >= t.size()) continue;
                const Span script = word_span(t, name.next);
                const StringView body = t.substr(script.begin, script.end - script.begin);
                String masked = depth < kParseMaxDepth ? mask(body, depth + 1) : String(constants::kSecretMask);
                if (masked != body) replace(script.begin, script.end, masked);
                continue;
            }
            // Where the password begins: after the word, or after the
            // address that `connect` reads first.
            size_t from = w.next;
            if (word == u"connect") {
                if (w.next >= t.size()) continue;
                from = word_span(t, w.next).next;
            } else if (!sets_secret(word) && !alias_runs_secret(word, depth)) {
                continue;
            }
            // To the end of the command (a ";" outside quotes), and at least
            // all that the password word reads.
            size_t end = from;
            for (bool quoted = false; end < t.size() && (quoted || t[end] != u';'); ++end)
                if (t[end] == u'"') quoted = !quoted;
            if (from < t.size()) end = std::max(end, text_span(t, from).end);
            bool blank = true;
            for (size_t k = from; k < end; ++k) blank = blank && t[k] <= 32;
            if (!blank) replace(from, end, u" " + String(constants::kSecretMask));
        }
        return out + String(t.substr(std::min(copied, t.size())));
    }

private:
    static bool word_begins(StringView t, size_t at) {
        if (parse_is_separator(t[at])) return false;
        return at == 0 || parse_is_separator(t[at - 1]) || t[at - 1] == u'"';
    }

    // Whether running the alias named `word` sets a password, directly or
    // through the aliases it runs.
    bool alias_runs_secret(const String& word, int depth) {
        auto known = seen_.find(word);
        if (known != seen_.end()) return known->second;
        seen_[word] = false;  // also for an alias that runs itself
        for (const auto& a : Talias::list) {
            if (a->name != word) continue;
            const bool secret = depth >= kParseMaxDepth || runs_secret(a->script, depth + 1);
            seen_[word] = secret;
            return secret;
        }
        return false;
    }

    bool runs_secret(StringView t, int depth) {
        for (size_t at = 0; at < t.size(); ++at) {
            if (!word_begins(t, at)) continue;
            const Span w = word_span(t, at);
            const String word = lower(t.substr(w.begin, w.end - w.begin));
            if (sets_secret(word) || alias_runs_secret(word, depth)) return true;
        }
        return false;
    }

    std::map<String, bool> seen_;
};

// Names only the unknown word: the rest of the line may hold a password
// meant for a mistyped setting.
void unknown_command() {
    con(u"\u00A9255150000ERROR: Unknown command '" + parse_masked(p_cmd) +
        u"\u00A9255150000'. Maybe missing quotes? Reference at " + String(constants::kCommandReference));
}

}  // namespace

String parse_masked(StringView text) { return SecretMasker().mask(text, 0); }

String parse_p() {
    if (!position_valid()) return String();
    const Span w = word_span(p_t, static_cast<size_t>(p_p));
    p_p = static_cast<int>(w.next);
    return p_t.substr(w.begin, w.end - w.begin);
}

String parse_ps() {
    if (!position_valid()) return String();
    const Span a = text_span(p_t, static_cast<size_t>(p_p));
    p_p = static_cast<int>(a.next);
    return p_t.substr(a.begin, a.end - a.begin);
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
        unknown_command();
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
