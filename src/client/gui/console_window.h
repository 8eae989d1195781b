// The console window: a text box of console output, a command line, the
// command history and the completion list of known command words. The
// server builds it but never draws it.
#pragma once

#include <memory>
#include <vector>

#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "console/above.h"
#include "core/list.h"
#include "net/above.h"

namespace zk {

// The console keeps only this many of its newest lines.
constexpr size_t kConsoleLines = 1000;

inline std::shared_ptr<Tgui_win> con_w;
inline std::shared_ptr<Tgui_tb> con_txt;
inline std::shared_ptr<Tgui_in> con_in;
// Earlier command lines, newest first, and the recalled one (-1 none).
inline std::vector<String> con_history;
inline int con_history_i = -1;

// One completion entry: a command word and its parameter hint.
struct Tconcmd {
    String cmd;
    String params;

    static inline TList<Tconcmd> list;
    static inline String lastin;
    static inline int offset = 0;

    // (Re)loads the entries from <sys>/core/cmd.lst.
    static void loadcmds();
    // Opens the completion list for the input (at most 25 entries).
    static void showalike(StringView input);
    // Takes a chosen completion into the command line.
    static void clickalike(StringView entry);
};

// Builds the console window, or fits it to the screen size keeping what it
// holds.
void console_setup();
void con_history_add(StringView line, int resetIndex);
// Recalls an older (up key) or newer (down key) command line.
void con_history_update();
// Adding a line to the console text box, dropping the oldest beyond
// `kConsoleLines` and scrolling to the end, is `con_txt_add` (net/above.h).

}  // namespace zk
