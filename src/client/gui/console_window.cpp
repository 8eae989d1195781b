// The console window.
#include "client/gui/console_window.h"

#include <algorithm>

#include "client/gui/input.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/language.h"

namespace zk {

namespace {

// The last scroll position is the content height less the visible height: 500 and 200 give 300.
// Content shorter than the box gives 0 and not a negative position.
void scroll_to_end(Tgui_tb& box) { box.vscr->scr = std::max(0, box.vscr->maxscr - box.vscr->scrv); }

}  // namespace

// The first call creates the three widgets; later calls only resize them. Text, scroll position
// and typed input are saved before either path and put back afterwards, so both keep what was
// there.
void console_setup() {
    std::vector<String> kept_lines;
    const bool had_lines = con_txt != nullptr;
    int kept_scr = 0;
    if (con_txt) {
        kept_lines = con_txt->lines;
        kept_scr = con_txt->vscr->scr;
    }
    const String kept_input = con_in ? con_in->txt : String();
    if (!con_w) {
        con_w = Tgui_win::Create(l[1], 5, 5, set_cw - 10, set_ch - 10);
        con_txt = Tgui_tb::Create(con_w, 16, 25, set_cw - 42, set_ch - 76);
        con_txt->border = 1;
        con_txt->small = 1;
        con_in = Tgui_in::Create(con_w, 16, set_ch - 46, set_cw - 42, 20, u"");
        // The completion words are read with the window they serve, once.
        Tconcmd::loadcmds();
    } else {
        con_w->w = set_cw - 10;
        con_w->h = set_ch - 10;
        con_txt->w = set_cw - 42;
        con_txt->h = set_ch - 76;
        con_in->y = set_ch - 46;
        con_in->w = set_cw - 42;
        // The scroll bar has its own position, so it must be moved along with the text box; it
        // takes the 16 pixels at the box's right edge.
        con_txt->vscr->x = con_txt->x + con_txt->w - 16;
        con_txt->vscr->y = con_txt->y;
        con_txt->vscr->h = con_txt->h;
    }
    if (had_lines) {
        con_txt->lines = std::move(kept_lines);
        con_txt->update();
        // Comes after `update`, since the new box size may leave a smaller scroll range than the
        // saved position needs.
        con_txt->vscr->scr = std::min(kept_scr, con_txt->vscr->maxscr);
    }
    if (!kept_input.empty()) con_in->txt = kept_input;
}

void con_txt_add(StringView line) {
    if (!con_txt) return;
    con_txt->addline(line);
    auto& lines = con_txt->lines;
    if (lines.size() > kConsoleLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - kConsoleLines));
    // Runs after the old lines are dropped, so that scrolling to the end uses the range of the
    // lines that remain.
    con_txt->update();
    scroll_to_end(*con_txt);
}

void con_clear() {
    if (!con_txt) return;
    con_txt->clear();
    con_txt->vscr->scr = 0;
}

void console_toggle() {
    if (!con_w) return;
    if (con_w->visible == 1) {
        con_w->close(1);
        return;
    }
    // Drops pending input before the command line gets the focus, so earlier key presses don't end
    // up in it.
    flushinput();
    con_w->center(-1000, -1000);
    con_w->open();
    scroll_to_end(*con_txt);
    con_in->active = 1;
    gui_setfocus(con_in);
}

void con_history_add(StringView line, int resetIndex) {
    if (line.empty()) return;
    // Only a repeat of the newest line is dropped; the same line further back is stored again.
    if (con_history.empty() || con_history.front() != line) con_history.insert(con_history.begin(), String(line));
    if (resetIndex == 1) con_history_i = -1;
}

void con_history_update() {
    if (con_history.empty() || !con_in) return;
    const int step = in_up ? 1 : (in_down ? -1 : 0);
    if (step == 0) return;
    // The index stays between 0 and the oldest entry: from -1 either key recalls the newest line,
    // and with three lines the up key stops at 2.
    con_history_i = std::min(std::max(0, con_history_i + step), static_cast<int>(con_history.size()) - 1);
    con_in->txt = con_history[static_cast<size_t>(con_history_i)];
    Tgui_in::cursor = static_cast<int>(con_in->txt.size());
}

// The list is emptied first, so a missing file leaves no completions. A line "cmd:a:b" becomes the
// word "cmd" with the hint "<a> <b>".
void Tconcmd::loadcmds() {
    list.clear();
    auto file = read_lines(set_sysfolder + u"\\core\\cmd.lst");
    if (!file) return;
    for (const auto& line : *file) {
        if (line.empty()) continue;
        const auto parts = split(line, u":");
        auto entry = std::make_shared<Tconcmd>();
        entry->cmd = parts[0];
        for (size_t i = 1; i < parts.size(); ++i) entry->params += (i == 1 ? u"<" : u" <") + parts[i] + u">";
        list.add(entry);
    }
}

void Tconcmd::showalike(StringView input) {
    // The same input as last time changes nothing, so the popup isn't rebuilt while the text
    // stands still.
    if (input == lastin) return;
    lastin = String(input);
    StringView word = input;
    const size_t blank = input.rfind(u' ');
    // Completes only the word after the last blank. A single blank at the very start doesn't
    // count, and the whole input is then compared.
    if (!input.empty() && blank != StringView::npos && blank >= 1) word = input.substr(blank + 1);
    std::vector<String> texts;
    for (const auto& e : list) {
        if (texts.size() >= 25) break;
        // A word already typed in full isn't offered. The no-break space ends each entry as a mark
        // that `clickalike` cuts off again.
        if (starts_with(e->cmd, word) && e->cmd.size() > word.size())
            texts.push_back(e->cmd + u" " + e->params + u"\u00A0");
    }
    // Closes the previous popup even when nothing matches any more.
    Tgui::coverchilds.clear();
    if (!texts.empty()) Tgui_cm::Create(con_in, in_mx, in_my, texts);
}

void Tconcmd::clickalike(StringView entry) {
    if (!con_in) return;
    String e(entry);
    // Cuts the no-break space that `showalike` put at the end.
    if (!e.empty()) e.pop_back();
    const String command = split(trimstr(e), u" ")[0];
    const String& txt = con_in->txt;
    const size_t blank = txt.rfind(u' ');
    // Keeps what stands before the word being completed: "a b" with the choice "bcd" becomes "a
    // bcd". A blank follows only if the entry shows parameters.
    String line = blank != String::npos && blank >= 1 ? txt.substr(0, blank + 1) : String();
    line += command;
    if (contains(e, u" <")) line += u" ";
    con_in->txt = line;
    Tgui::coverchilds.clear();
    // Clears the click so that it isn't handled a second time by another widget.
    gui_event = 0;
    gui_setfocus(con_in);
    Tgui_in::cursor = static_cast<int>(line.size());
    flushinput();
}

}  // namespace zk
