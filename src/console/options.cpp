#include "console/options.h"

#include <memory>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "console/settings_def.h"
#include "core/files.h"
#include "core/helpers.h"

namespace zk {

namespace {

// A decimal value as the screens show and compare it: cut two characters
// after the first point (no rounding), trimmed, trailing zeros removed.
String float_shown(StringView text) {
    size_t p = text.find(u'.');
    if (p != StringView::npos) text = text.substr(0, std::min(text.size(), p + 3));
    return trimfloat(trim_controls(text));
}

char16_t kind_of(const Tmo& m) { return m.values.empty() ? u'\0' : m.values[0]; }

}  // namespace

String option_shown_value(const Tmo& m) { return !m.values.empty() && m.values[0] == u'f' ? float_shown(m.cv) : m.cv; }

OptionBounds option_bounds(const String& values) {
    String rest = mid(values, 2);
    OptionBounds b;
    if (values[0] == u'i' && !rest.empty() && rest[0] == u'-') {
        auto pieces = split(mid(rest, 1), u"-");
        b.min = u"-" + pieces[0];
        if (pieces.size() > 1) b.max = pieces[1];
    } else {
        auto pieces = split(rest, u"-");
        b.min = pieces[0];
        if (pieces.size() > 1) b.max = pieces[1];
    }
    return b;
}

namespace {

// Option files are run as commands: a value may not end its command early or
// start another one. A file holds the low 8 bits of each character, so the
// characters are judged by those.
bool ends_quoted_value(char16_t c) {
    char16_t b = c & 0xFF;
    return b < 32 || b == u'"' || b == u';';
}

bool ends_plain_value(char16_t c) { return (c & 0xFF) <= 32 || ends_quoted_value(c); }

// A value without quotes is one word: it ends where the command would stop
// reading it.
String plain_safe(StringView v) {
    size_t a = 0;
    while (a < v.size() && (v[a] & 0xFF) <= 32) ++a;
    size_t b = a;
    while (b < v.size() && !ends_plain_value(v[b])) ++b;
    return String(v.substr(a, b - a));
}

// The command line of one option with its screen value.
String option_line(const Tmo& m) {
    if (kind_of(m) == u's') return m.cmd + u" \"" + option_text_safe(m.cv) + u"\"";
    return m.cmd + u" " + plain_safe(m.cv);
}

bool at_default(const Tmo& m) {
    if (kind_of(m) == u'f') return float_shown(m.cv) == float_shown(m.def);
    return m.cv == m.def;
}

// The writer's pass: a line per changed option; options at their default are
// run again now, or collected into `deferred` to be run by the caller.
void raw_pass(const TList<Tmo>& list, Stream& out, std::vector<String>* deferred) {
    for (const auto& m : list) {
        if (m->header()) continue;
        String line = option_line(*m);
        if (!at_default(*m)) out.write_line(line);
        else if (deferred) deferred->push_back(std::move(line));
        else parse(line);
    }
}

}  // namespace

String option_text_safe(StringView text) {
    String out;
    for (char16_t c : text)
        if (!ends_quoted_value(c)) out += c;
    return out;
}

void Tmo::add(int cat, const String& cmd, const String& values, const String& def, const String& info) {
    auto m = std::make_shared<Tmo>();
    m->cat = cat;
    m->cmd = cmd;
    m->def = def;
    m->values = values;
    m->info = info;
    (cat > 99 ? slist : list).add(std::move(m));
}

String Tmo::getv(StringView name) { return settings_value(name); }

String Tmo::getcvalue() {
    cv = getv(cmd);
    return cv;
}

void Tmo::save_raw(Stream* stream, const TList<Tmo>& which) {
    if (!stream) return;
    raw_pass(which, *stream, nullptr);
}

void Tmo::save_server(Stream* stream) { save_raw(stream, slist); }

void Tmo::save_options() {
    // The file is built in memory and put in place whole; the options at
    // their default are applied only once it was written.
    MemoryStream out;
    out.write_line(u"// Zentrik More Options");
    out.write_line(u"// (contains only options which use not the default value)");
    std::vector<String> deferred;
    raw_pass(list, out, &deferred);
    if (!write_file_atomic(set_sysfolder + u"\\more.cfg", out.bytes())) {
        con(u"\u00A9255000000ERROR: failed to write '" + set_sysfolder + u"\\more.cfg'");
        return;
    }
    for (const auto& line : deferred) parse(line);
}

void options_setup() {
    Tmo::list.clear();
    Tmo::slist.clear();
    for (const auto& d : settings_table()) {
        if (!d.registry.present) continue;
        if (!d.word) {
            Tmo::add(d.registry.cat, d.header, String(), String(), String());
            continue;
        }
        String def = d.registry.def ? String(d.registry.def) : d.initial;
        Tmo::add(d.registry.cat, d.word, d.registry.values, def, d.registry.help);
    }
}

}  // namespace zk
