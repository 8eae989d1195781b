// The option registry: one descriptor per setting that the option screens
// list and the option files store, with its default, value rule and help
// text, grouped under header descriptors. It is generated from the settings
// table (settings_table.h) at start-up and never changes afterwards.
//
// Value specs: "b" switch; "i:min-max" integer ("i:-1-360": a "-" right
// after "i:" makes the minimum negative); "f:min-max" decimal; "s" text;
// "c:entry,entry,..." choice stored as the entry's index; anything else: no
// editor.
#pragma once

#include <vector>

#include "core/list.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

// The broken bar between a command word and its value in an option row.
inline constexpr char16_t kOptionRowBar = u'\u00A6';

struct Tmo {
    int cat = 0;     // below 100: client option, else server setting
    String cmd;      // command word, or ":" and the title for a header
    String def;      // default in the form the command takes
    String values;   // value rule: "b", "s", "i:lo-hi", "f:lo-hi" or "c:" choices
    String info;     // help text
    String cv;       // value the option screen holds; empty until first filled

    static inline TList<Tmo> list;   // client options and their headers
    static inline TList<Tmo> slist;  // server settings and their headers

    bool header() const { return !cmd.empty() && cmd[0] == u':'; }

    // Appends a descriptor to `slist` when cat is above 99, else to `list`.
    static void add(int cat, const String& cmd, const String& values, const String& def, const String& info);
    // The value a script or the option screen reads for a command word; empty
    // for a word that is not answered.
    static String getv(StringView name);
    // cv := getv(cmd); returns it.
    String getcvalue();

    static String getcmd_options();
    static String getcmd_server();
    static void updatelist_options();
    static void updatelist_server();
    // mode 1: back to the default; any other: take the editor's value.
    static void setvalue_options(int mode);
    static void setvalue_server(int mode);

    // Writes a line for every option whose cv differs from its default and
    // runs the command of every option at its default. Null stream: nothing.
    static void save_raw(Stream* stream, const TList<Tmo>& list);
    // Writes the client options to <sys>/more.cfg.
    static void save_options();
    // save_raw of the server settings.
    static void save_server(Stream* stream);
};

// The value an option row shows: decimal options cut two places after the
// point, trailing zeros removed.
String option_shown_value(const Tmo& m);
// The bounds of an "i:" or "f:" value rule as the texts of the two pieces.
struct OptionBounds {
    String min, max;
};
OptionBounds option_bounds(const String& values);

// Builds both lists from the settings table (start-up; a second call rebuilds).
void options_setup();

// A text value as an option file may hold it: option files are run as
// commands, so double quotes, ";" and control characters (line breaks among
// them) are left out; they are judged by the low 8 bits the file keeps.
String option_text_safe(StringView text);

}  // namespace zk
