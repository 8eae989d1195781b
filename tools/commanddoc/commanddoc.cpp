// commanddoc: the operator's command list, docs/commands.md, made from the
// command table and the settings table, so that the document says what the
// program does.
//
//   commanddoc <file>          writes the list to the file
//   commanddoc --check <file>  fails when the file differs from the tables
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commanddoc/setting_help.h"
#include "console/commands.h"
#include "console/settings_def.h"
#include "core/text.h"

namespace {

using zk::SettingDef;
using zk::String;

// A table cell: one line, its bars escaped.
std::string cell(const String& text) {
    std::string out;
    for (char c : zk::to_utf8(text)) {
        if (c == '|') out += "\\|";
        else if (c == '\n') out += ' ';
        else out += c;
    }
    return out;
}

std::string code(const String& text) { return text.empty() ? std::string() : "`" + cell(text) + "`"; }

std::string num(int v) { return zk::to_utf8(zk::str(int64_t{v})); }
std::string num(float v) { return zk::to_utf8(zk::str(v)); }
std::string chars(int max) { return max < 0 ? std::string() : ", at most " + num(max) + " characters"; }

std::string values(const SettingDef& d) {
    using K = zk::rd::Kind;
    const auto& r = d.reader;
    switch (r.kind) {
        case K::Range: return num(r.lo) + " to " + num(r.hi);
        case K::OnOff: return "0 or 1";
        case K::Toggle: return "0 or 1; none toggles";
        // The number keeps its low 8 bits: 256 is 0, 300 is 44, -1 is 255.
        case K::Low8: return "0 to 255 (wraps: 300 is 44)";
        case K::Decimal: return "decimal " + num(r.flo) + " to " + num(r.fhi);
        case K::Word: return "word" + chars(r.max);
        case K::Text: return "text" + chars(r.max);
        case K::WordTrim: return "word";
        case K::Debug: return "0 to 2; none toggles";
        case K::Supply: return "item list";
        case K::Custom: break;
    }
    return r.handler == zk::cmd_map ? "map name" : "see text";
}

// When a value set while this process hosts a game takes effect.
std::string hosting(const SettingDef& d) {
    if (d.reader.kind == zk::rd::Kind::Custom || !d.ref.ptr) return "";
    // The value comes into force at once, but the socket is bound only when
    // a game starts.
    if (String(d.word) == u"sv_hostport") return "next map";
    if (d.ref.slots < 2) return "at once";
    switch (d.hosting.kind) {
        case zk::host::Kind::NextMap: return "next map";
        case zk::host::Kind::None: return "";
        default: return d.hosting.announce ? "at once, sent to players" : "at once";
    }
}

// The value at program start; a further word on a global shows the first
// word's, a word that stores nothing its registry default.
String default_of(const SettingDef& d, std::span<const SettingDef> all) {
    // A word that stores nothing has no value to show (its option screen's
    // default is not one the server keeps).
    if (!d.ref.ptr) return String();
    for (const auto& o : all)
        if (o.word && o.ref.ptr == d.ref.ptr) return o.initial;
    return d.initial;
}

// The groups of settings, by the words' prefixes.
const char* group_of(const String& word) {
    auto starts = [&](std::u16string_view p) { return word.compare(0, p.size(), p) == 0; };
    if (starts(u"sv_") || starts(u"mp_") || starts(u"transfer_") || word == u"map" || word == u"changemap" ||
        word == u"changelevel")
        return "Server and game rules";
    if (starts(u"bot_")) return "Bots";
    if (starts(u"stats")) return "Statistics";
    if (starts(u"debug") || starts(u"log")) return "Debugging and log";
    return "Client (kept in this build; no effect on a dedicated server)";
}

// What a setting does: its registry help, else its row of kSettingHelp.
String help_of(const SettingDef& d) {
    if (d.registry.help && *d.registry.help) return String(d.registry.help);
    for (const auto& h : commanddoc::kSettingHelp)
        if (String(h.word) == d.word) return String(h.text);
    return String();
}

// The faults of the help tables: a word without help, a help without word.
std::vector<std::string> help_faults() {
    std::vector<std::string> out;
    const auto all = zk::settings_table();
    for (const auto& d : all)
        if (d.word && help_of(d).empty()) out.push_back("setting without help: " + zk::to_utf8(d.word));
    for (const auto& h : commanddoc::kSettingHelp) {
        bool found = false;
        for (const auto& d : all) found = found || (d.word && String(d.word) == h.word);
        if (!found) out.push_back("help for no setting: " + zk::to_utf8(h.word));
    }
    for (const auto& c : zk::command_help())
        if (!c.help.text || !*c.help.text) out.push_back("command without help: " + zk::to_utf8(c.word));
    return out;
}

// The settings that `game` does not answer, and those it answers with 0.
std::string no_answer_sentence() {
    std::vector<String> none, zero;
    for (const auto& d : zk::settings_table()) {
        if (!d.word) continue;
        if (d.answer == zk::SettingAnswer::None) none.push_back(d.word);
        if (d.answer == zk::SettingAnswer::Zero) zero.push_back(d.word);
    }
    std::sort(none.begin(), none.end());
    std::sort(zero.begin(), zero.end());
    auto list = [](const std::vector<String>& words) {
        std::string out;
        for (const auto& w : words) out += (out.empty() ? "" : ", ") + code(w);
        return out;
    };
    return "`game` gives no answer (an empty text) for these " + num(static_cast<int>(none.size())) +
           " setting words: " + list(none) + "; and answers 0 for " + list(zero) +
           ", whose words store nothing.";
}

std::string document() {
    std::ostringstream o;
    o << "# Console commands and settings\n\n"
         "<!-- Made by tools/commanddoc from the command table (src/console/commands.cpp, cmd_interp.cpp,\n"
         "cmd_keys.cpp) and the settings table (src/console/settings_table.h). Do not edit by hand: change the\n"
         "tables, then `cmake --build build --target commands_doc`. The test commands_doc_current fails while\n"
         "this file and the tables differ. -->\n\n"
         "Every line of the console, of `sys/server.cfg`, `sys/autoexec.cfg` and other `exec` files, of a remote\n"
         "command and of a script's `parse` is one or more of these words. Words are not case sensitive.\n"
         "*player* is a player id (see `players`); where a word takes a player name, the name is tried first.\n"
         "\"Hosting\" means this process runs a game as its server; \"in game\" that a game runs. Words marked\n"
         "*Client* act on the local player or the client's windows, which a dedicated server does not have: they\n"
         "do nothing visible there.\n\n"
         "**How a word reads its arguments.** A line is not cut at `;` first: each word reads what it needs from\n"
         "the rest of the line, in one of three ways.\n\n"
         "- Most arguments (numbers, names, addresses, and the minutes and reason of the ban words) are single\n"
         "  words: a blank or a `;` ends them, a text with blanks is put in double quotes, and a `;` does not stop\n"
         "  the search for the word. So an optional argument left out before a `;` takes the next command's first\n"
         "  word: `banip 10.0.0.9 0; echo x` bans with the reason \"echo\" and reports `x` as unknown.\n"
         "- A *text* argument (`say`, `sayteam`, `msg`, `cmsg`, `echo`, `hudtxt`, `kick` and `reroute`, `unban`,\n"
         "  `maket`, `makect`, `makespec`, `slap`, `setname`, `trigger`, `exec`, `include`, the map words and the\n"
         "  settings whose values are *text*) runs to the next `;` or double quote, blanks included. So `kick\n"
         "  Player cheating` looks for a player named \"Player cheating\", `kick 1 cheating` kicks player 1 without\n"
         "  a reason, and a text argument left out before a `;` takes the next command as its text: `kick 1; echo\n"
         "  b` kicks with the reason \"echo b\". Write a reason in double quotes: `kick Player \"cheating\"`.\n"
         "- `rcon` takes the rest of the line, `;` included.\n\n"
         "Give a left-out argument as `\"\"` when another command follows on the line: `banip 10.0.0.9 0 \"\";\n"
         "echo x`, `kick 1 \"\"; echo b`. A missing number reads as 0. A setting word given no argument reads it\n"
         "as empty text or 0, brought into its values (or toggles, where the values say so).\n\n"
         "**Reading a value back.** The script function `game` answers a setting by its word. A server script\n"
         "shows it on the console and in the log at every server start, for example a file\n"
         "`sys/lua/autorun/show.lua` holding `print('sv_maxplayers ' .. game('sv_maxplayers'))`. The word\n"
         "`lua \"print(game('sv_name'))\"` does the same at once while hosting, sent by remote control to a server\n"
         "started with `-rconlua`; without that option remote control gets \"LUA ERROR: cannot run Lua script via\n"
         "rcon\", and at `-prompt` (no game) the word answers \"LUA ERROR: cannot run Lua script as client\".\n\n"
      << no_answer_sentence() <<
         "\n\n"
         "See [operating.md](operating.md) for running a server.\n\n"
         "## Commands\n\n"
         "| Word | Arguments | What it does |\n|---|---|---|\n";
    for (const auto& c : zk::command_help())
        o << "| " << code(c.word) << " | " << cell(c.help.args) << " | " << cell(c.help.text) << " |\n";

    o << "\n## Settings\n\n"
         "A setting word stores its argument, brought into the values shown; a setting of \"0 or 1\" is 1 for\n"
         "`1`, `true` or `on` and 0 for any other word, a larger number included (`sv_friendlyfire 3` is 0).\n"
         "*While hosting* says when a value\n"
         "set during a game takes effect (\"sent to players\": joined clients are told at once); a value set\n"
         "while no game runs waits for the next server start. The dedicated server writes no setting back to a\n"
         "file, with one exception: a map chosen with `map` (`changemap`, `changelevel`) or `-map` replaces the\n"
         "`sv_map` line of `sys/server.cfg`. To keep a setting, put its line into `sys/server.cfg`.\n";
    const auto all = zk::settings_table();
    for (const char* group : {"Server and game rules", "Bots", "Statistics", "Debugging and log",
                              "Client (kept in this build; no effect on a dedicated server)"}) {
        std::vector<const SettingDef*> rows;
        for (const auto& d : all)
            if (d.word && std::string(group_of(d.word)) == group) rows.push_back(&d);
        std::sort(rows.begin(), rows.end(),
                  [](const SettingDef* a, const SettingDef* b) { return String(a->word) < String(b->word); });
        o << "\n### " << group << "\n\n"
          << "| Setting | Values | Default | While hosting | Saved | What it does |\n|---|---|---|---|---|---|\n";
        for (const SettingDef* d : rows) {
            const bool saved = d->reader.kind == zk::rd::Kind::Custom && d->reader.handler == zk::cmd_map;
            o << "| " << code(d->word) << " | " << values(*d) << " | " << code(default_of(*d, all)) << " | "
              << hosting(*d) << " | " << (saved ? "`sv_map` line of sys/server.cfg" : "no") << " | "
              << cell(help_of(*d))
              << (d->answer == zk::SettingAnswer::Zero ? "; the word stores nothing and `game` answers 0." : "") << " |\n";
        }
    }
    return o.str();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto faults = help_faults();
    for (const auto& f : faults) std::cerr << "commanddoc: " << f << "\n";
    if (!faults.empty()) return 1;
    const std::string text = document();
    if (args.size() == 2 && args[0] == "--check") {
        if (read_file(args[1]) == text) return 0;
        std::cerr << args[1] << " differs from the command and settings tables; write it again with\n"
                  << "  cmake --build build --target commands_doc\n";
        return 1;
    }
    if (args.size() != 1) {
        std::cerr << "usage: commanddoc <file> | commanddoc --check <file>\n";
        return 2;
    }
    // Written beside the file and renamed over it, so a reader never sees half.
    const std::string tmp = args[0] + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) return 1;
    }
    return std::rename(tmp.c_str(), args[0].c_str()) == 0 ? 0 : 1;
}
