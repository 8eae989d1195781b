// Colour-coded text and the text boxes. A colour code is "©" followed by
// nine digits RRRGGGBBB and colours the text after it; text before the first
// code is grey. Inside a run "»" starts a clickable link that ends before
// the next "«" or "»".
#pragma once

#include <memory>
#include <vector>

#include "client/gui/widgets.h"
#include "objects/above.h"

namespace zk {

// How wide a text is drawn in the current font. The media layer's measure
// by default (0 in the server build, so no line is ever wrapped there).
inline int (*gui_text_width)(StringView text) = TextWidth;

// Draws one line of coloured text and handles its links for `widget`.
void gui_draw_segments(const TguiRef& widget, StringView text, int x, int y, int lineHeight, int links);
// Width of a text as drawn: colour codes take no room, an inline image
// reference ("®" path "." and three characters) the width of its image.
float TextWidthAdv(StringView text);
// The colour code of a text (`toColorString`) is declared in objects/above.h.

struct Tgui_tb : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    int border = 0;
    // Lines already wrapped to the box; each may start with a colour code.
    std::vector<String> lines;
    int small = 0;  // 1: line height 14 instead of 20
    int links = 0;  // 1: links in the lines are clickable
    int textsize = 0;

    static std::shared_ptr<Tgui_tb> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override;
    void AutoFit() override {}

    void draw_segments(StringView text, int x, int y, int lineHeight);
    // Appends one logical line, wrapped to the box; a wrapped line keeps its
    // colour on every piece.
    void addline(StringView text);
    // Appends a text of several lines separated by line feeds (CR LF too).
    void add(StringView text);
    // Appends every line of a text file (emptied first with clear 1); 0 and
    // an empty box when the file cannot be opened.
    virtual int loadfile(StringView path, int clear);
    virtual void clear();
    int size() const { return static_cast<int>(lines.size()); }
    int chars() const;
    // Makes the first line that contains text the top line.
    void scrollto(StringView text);
    static void copyline(const std::shared_ptr<Tgui_tb>& box);
    static void copyall(const std::shared_ptr<Tgui_tb>& box);

protected:
    void draw_lines(bool console_menu);
    void init(const TguiRef& parent, int x, int y, int w, int h);
};

// The server-information box: the text of a file, or the structured page
// parsed from the same file.
struct Tgui_svinfo : Tgui_tb {
    float scr = 0;  // smoothed scroll position of the page in pixels

    static std::shared_ptr<Tgui_svinfo> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override;
    int loadfile(StringView path, int clear) override;
    void clear() override;
};

// The server-information box of the in-game windows, loaded at every server
// start and sent to joining players.
inline std::shared_ptr<Tgui_svinfo> hud_w_si_tb;
// The box, made on first use until the in-game windows build their own.
Tgui_svinfo& hud_serverinfo_box();

}  // namespace zk
