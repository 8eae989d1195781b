// Colour-coded text and the text boxes.
#include "client/gui/textbox.h"

#include <algorithm>

#include "client/gui/console_window.h"
#include "client/gui/input.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/random.h"
#include "core/transfer.h"
#include "net/image_download.h"
#include "net/join.h"
#include "net/serverinfo.h"

namespace zk {

namespace {

// Measures, wraps and draws text that carries inline markers for colours, images and links. A text
// box wraps text to its width as lines are added, so the stored lines are ready to paint; changes
// to them end in update(), which passes the line count to the scroll bar. Drawing starts at the
// scroll position and hands each line to gui_draw_segments, which also detects clicks on links.
// The server information box paints a parsed page while ServerInfoXML holds objects and falls back
// on its plain lines otherwise.
constexpr char16_t kColour = u'\u00A9';
constexpr char16_t kImage = u'\u00AE';
constexpr char16_t kLinkStart = u'\u00BB';
constexpr char16_t kLinkEnd = u'\u00AB';

bool is_break(char16_t c) { return c == u' ' || c == u'-' || c == u'/'; }

// The line without its leading colour code (when it has one).
String without_colour(const String& line) {
    // A colour code is the marker plus nine digits, ten characters in all; a line holding just the
    // code becomes empty.
    return line.size() > 9 && line[0] == kColour ? line.substr(std::min<size_t>(10, line.size())) : line;
}

}  // namespace

// Each channel is padded to three digits because readers cut the code at fixed offsets: 255, 25, 0
// becomes the marker and 255025000.
String toColorString(int r, int g, int b) {
    return String(1, kColour) + zerofill(str(r), 3) + zerofill(str(g), 3) + zerofill(str(b), 3);
}

// Adds up the widths of single characters. A colour marker and the nine characters after it count
// as nothing, whereas link markers are measured like ordinary text.
float TextWidthAdv(StringView text) {
    float width = 0;
    int colour_left = 0;  // digits of a colour code still to skip
    bool in_image = false;
    String path;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == kImage) {
            in_image = true;
            path.clear();
            continue;
        }
        if (c == kColour) {
            colour_left = 9;
            continue;
        }
        if (colour_left > 0) {
            --colour_left;
            continue;
        }
        if (!in_image) {
            width += static_cast<float>(gui_text_width(text.substr(i, 1)));
            continue;
        }
        // Inside an image reference: the path runs to its "." and three more
        // characters. The picture a text shows is registered, so that a
        // joiner is offered it (a server's information page); no image is
        // loaded in this build, so it takes no room.
        path += c;
        if (c == u'.') {
            // The minimum keeps a path whose ending is cut short from reading past the end of the
            // text.
            const size_t more = std::min<size_t>(3, text.size() - 1 - i);
            path += text.substr(i + 1, more);
            i += more;
            in_image = false;
            Tres::add(path, 1, 0, 0);
        }
    }
    return width;
}

void gui_draw_segments(const TguiRef& widget, StringView text, int x, int y, int lineHeight, int links) {
    float cx = static_cast<float>(x);
    for (const auto& segment : get_color_segments(text)) {
        // Segments arrive without the colour marker but must begin with its nine digits; the
        // visible text starts at offset 9.
        const int r = to_int(segment.substr(0, 3)), g = to_int(segment.substr(3, 3)), b = to_int(segment.substr(6, 3));
        const String run = segment.substr(9);
        SetColor(r, g, b);
        DrawText(run, cx, static_cast<float>(y));
        if (links != 0 && run.find(kLinkStart) != String::npos) {
            for (size_t p = run.find(kLinkStart); p != String::npos; p = run.find(kLinkStart, p + 1)) {
                // A link ends at its end marker, at the next start marker or at the end of the
                // run, so it cannot span a colour change. With the start marker at 4 and the end
                // marker at 8, the link text is the three characters from 5 to 7.
                size_t end = run.find_first_of(String{kLinkStart, kLinkEnd}, p + 1);
                if (end == String::npos) end = run.size();
                const float left = cx + TextWidthAdv(run.substr(0, p));
                const float width = TextWidthAdv(run.substr(p, end - p));
                if (gui_active != 1 || in_mx < left || in_mx > left + width || in_my <= y || in_my >= y + lineHeight)
                    continue;
                if (in_mhit[1]) {
                    gui_event = 9;
                    gui_setfocus(widget);
                    gui_link = run.substr(p + 1, end - p - 1);
                }
                if (set_menugfx > 1) {
                    // Picks a random character of the link for the effect. The upper bound is
                    // clamped because an unclosed link has end equal to run.size(), which is no
                    // valid character position.
                    const size_t at = static_cast<size_t>(Rand(static_cast<int32_t>(p), static_cast<int32_t>(std::min(end, run.size() - 1))));
                    auto fx = Tgui_fx::Create(widget, 4, 0, 0);
                    // The effect's w carries the character code here, not a width.
                    fx->w = static_cast<float>(run[at]);
                    fx->x = cx + TextWidthAdv(run.substr(0, at));
                    fx->y = static_cast<float>(y);
                    fx->r = 255;
                    fx->g = 255;
                    fx->b = 0;
                    fx->xs = static_cast<float>(Rnd(-1, 1));
                    fx->ys = static_cast<float>(Rnd(-1, 1));
                    fx->rots = static_cast<float>(Rnd(-1, 1));
                    fx->alpha = 0.3f;
                }
            }
        }
        cx += TextWidthAdv(run);
    }
}

// --------------------------------------------------------------- text box

void Tgui_tb::init(const TguiRef& parent, int nx, int ny, int nw, int nh) {
    gui_attach(parent, shared_from_this(), 9, 0);
    x = nx;
    y = ny;
    w = nw;
    h = nh;
    textsize = 14;
    // The scroll bar must exist before update() runs, since update() writes to it.
    vscr = Tgui_vscr::Create(parent, nx + nw - 16, ny, nh);
    update();
}

// Setup is a separate step from construction because init() calls shared_from_this(), which needs
// a shared_ptr to own the box already.
std::shared_ptr<Tgui_tb> Tgui_tb::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto tb = std::make_shared<Tgui_tb>();
    tb->init(parent, x, y, w, h);
    return tb;
}

void Tgui_tb::update() {
    // Counts the whole lines that fit: a height of 232 with text size 14 gives 16.
    vscr->scrv = textsize != 0 ? h / textsize : 0;
    vscr->maxscr = static_cast<int>(lines.size());
}

void Tgui_tb::draw_segments(StringView text, int dx, int dy, int lineHeight) {
    gui_draw_segments(shared_from_this(), text, dx, dy, lineHeight, links);
}

// Splits off a leading colour code, cuts the rest into pieces narrower than the limit and puts the
// code back on each piece, so wrapped text keeps its colour. Empty text still stores one line.
void Tgui_tb::addline(StringView text) {
    String rest(text);
    String colour;
    if (!rest.empty() && rest[0] == kColour) {
        colour = rest.substr(0, std::min<size_t>(10, rest.size()));
        rest = rest.substr(colour.size());
    }
    // Leaves room for the 16 wide scroll bar and the left margin of 4 used when drawing.
    const float limit = static_cast<float>(w - 23);
    for (bool first = true;; first = false) {
        if (rest.empty() || TextWidthAdv(rest) < limit) {
            lines.push_back(colour + rest);
            break;
        }
        int i = first ? 1 : 2;
        int cut = -1;
        const int n = static_cast<int>(rest.size());
        // Grows the prefix until it reaches the limit, remembering the last break that fits. At 10
        // per character and a limit of 75, "one two six" stops at length 8 with cut at 7, giving
        // "one two" and then "six".
        while (i < n && TextWidthAdv(StringView(rest).substr(0, static_cast<size_t>(i))) < limit) {
            if (is_break(rest[static_cast<size_t>(i)])) cut = i;
            ++i;
        }
        if (cut > 0) {
            lines.push_back(colour + rest.substr(0, static_cast<size_t>(cut)));
            rest = rest.substr(static_cast<size_t>(cut) + 1);
        } else {
            // Without a break, the longest fitting prefix is taken. Taking at least one character
            // guarantees progress, so the loop ends even when a single character is wider than the
            // limit.
            const size_t take = static_cast<size_t>(std::max(1, i - 1));
            lines.push_back(colour + rest.substr(0, take));
            rest = rest.substr(take);
        }
    }
    update();
}

void Tgui_tb::add(StringView text) {
    // A line feed ends a line; a carriage return right before it is dropped
    // with it, any other character stays: dropping whatever came before the
    // line feed would cut the last letter off every line of a text written
    // with line feeds alone. A line feed at the very start ends an empty line
    // like any other.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') continue;
        size_t end = i;
        if (end > start && text[end - 1] == u'\r') --end;
        addline(text.substr(start, end - start));
        start = i + 1;
    }
    // Stores a last line that has no line feed. Text ending in a line feed gains no extra blank
    // line, and empty text adds nothing.
    if (start < text.size()) addline(text.substr(start));
}

int Tgui_tb::loadfile(StringView path, int clear_first) {
    auto file = read_lines(path);
    if (!file) {
        // A file that cannot be read empties the box whatever clear_first says.
        clear();
        return 0;
    }
    if (clear_first == 1) clear();
    for (const auto& line : *file) addline(line);
    return 1;
}

void Tgui_tb::clear() {
    lines.clear();
    update();
}

int Tgui_tb::chars() const {
    size_t n = 0;
    // Colour codes count too, including those repeated on wrapped pieces.
    for (const auto& l : lines) n += l.size();
    return static_cast<int>(n);
}

// Searches the stored lines one by one, so text split by wrapping is not found; without a match
// the scroll position stays as it is.
void Tgui_tb::scrollto(StringView text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != String::npos) {
            vscr->scr = std::min(static_cast<int>(i), vscr->maxscr);
            return;
        }
}

void Tgui_tb::copyline(const std::shared_ptr<Tgui_tb>& box) {
    if (!box) return;
    const auto p = box->par();
    int ly = (p ? p->y : 0) + box->y;
    const int height = box->textsize > 0 ? box->textsize : 14;
    for (size_t i = static_cast<size_t>(std::max(box->vscr->scr, 0)); i < box->lines.size(); ++i) {
        // ly is now the bottom of line i, and the first bottom at or below cmy decides. With the
        // box top at 232, height 14 and cmy 250, the bottoms are 246 and 260, so the second
        // visible line is copied.
        ly += height;
        if (ly > set_ch) return;
        if (ly >= Tgui::cmy) {
            SetClipboardText(without_colour(box->lines[i]));
            return;
        }
    }
}

void Tgui_tb::copyall(const std::shared_ptr<Tgui_tb>& box) {
    if (!box) return;
    String all;
    // Wrapped pieces are copied as separate lines, and the last one gets a line ending as well.
    for (const auto& line : box->lines) all += without_colour(line) + u"\r\n";
    SetClipboardText(all);
}

void Tgui_tb::draw_lines(bool console_menu) {
    const int lh = small == 1 ? 14 : 20;
    // Kept for update() and copyline(), which must reckon with the same line height as the
    // drawing.
    textsize = lh;
    const int X = sx(), Y = sy();
    if (gui_active == 1 && in_mhit[2] && gui_mouse_in(X, Y, w - 15, h)) {
        gui_event = 11;
        gui_setfocus(shared_from_this());
        if (console_menu) Tgui_cm::Create(shared_from_this(), in_mx, in_my, {l[222]});
    }
    int ly = Y;
    for (size_t i = static_cast<size_t>(std::max(vscr->scr, 0)); i < lines.size(); ++i) {
        if (ly > Y + h + 2 * lh) break;
        draw_segments(lines[i], X + 4, ly, lh);
        ly += lh;
    }
}

// Only the console's own box opens the copy menu.
void Tgui_tb::draw() { draw_lines(this == con_txt.get()); }

// ----------------------------------------------------- server information

std::shared_ptr<Tgui_svinfo> Tgui_svinfo::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto tb = std::make_shared<Tgui_svinfo>();
    tb->init(parent, x, y, w, h);
    return tb;
}

void Tgui_svinfo::update() {
    // Without a page the scroll bar counts lines; with one it works in the page's own height
    // units, hence the different sensitivity.
    if (ServerInfoXML::objectList.empty()) {
        Tgui_tb::update();
        vscr->sensitivity = 1;
        return;
    }
    vscr->maxscr = ServerInfoXML::GetHeight(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                            static_cast<float>(h)) -
                   24;
    vscr->scrv = h;
    if (h >= vscr->maxscr) vscr->scr = 0;
    vscr->sensitivity = 20;
    // Eases the drawn position towards the scroll bar by 30 percent per call: from 0 towards 100
    // it goes 30, 51, 65.7.
    scr = scr * 0.7f + static_cast<float>(vscr->scr) * 0.3f;
}

void Tgui_svinfo::draw() {
    // Once a frame while a page shows: its failed web images are fetched
    // again, and the first waiting download advances (one at a time).
    ServerInfoImage::UpdateAll();
    GetImageProcess::UpdateAll();
    if (ServerInfoXML::objectList.empty()) {
        draw_lines(false);
        return;
    }
    textsize = small == 1 ? 14 : 20;
    // The eased position is cut to a whole number before it is passed on.
    ServerInfoXML::Draw(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                        static_cast<float>(static_cast<int>(scr)), shared_from_this());
}

int Tgui_svinfo::loadfile(StringView path, int clear_first) {
    auto file = read_lines(path);
    if (!file) {
        clear();
        return 0;
    }
    if (clear_first == 1) clear();
    // The raw lines are stored first, so they remain as the fallback when parsing fails without an
    // error message.
    for (const auto& line : *file) addline(line);
    if (ServerInfoXML::Load(path, *file) == 0 && !ServerInfoXML::errorMessage.empty()) {
        // Replaces the whole text with one red line. This bypasses addline(), so the message is
        // not wrapped and update() has to be called by hand.
        lines.assign(1, u"\u00A9255000000" + ServerInfoXML::errorMessage);
        update();
    }
    return 1;
}

void Tgui_svinfo::clear() {
    Tgui_tb::clear();
    // The object list is shared, not held per box, so clearing one box drops the page for all of
    // them.
    ServerInfoXML::objectList.clear();
}

// Returns a copy and does not create the box; before it exists the result is empty.
std::vector<String> join_serverinfo_lines() { return hud_w_si_tb ? hud_w_si_tb->lines : std::vector<String>(); }

// Builds the box on first use, without a parent. The reference stays valid only while hud_w_si_tb
// or another owner keeps the box.
Tgui_svinfo& hud_serverinfo_box() {
    if (!hud_w_si_tb) {
        hud_w_si_tb = Tgui_svinfo::Create(nullptr, 16, 25, 568, 374);
        hud_w_si_tb->border = 1;
        hud_w_si_tb->links = 1;
    }
    return *hud_w_si_tb;
}

}  // namespace zk
