/*
 * Collects a page of XML lines from the server, caches it as a file, parses it into elements and
 * draws them. serverinfo_receive gathers the lines and, at the closing tag, has WriteCache store
 * them before the HUD is told to load the file. Load fills objectList and the margins; Layout
 * turns these into positions, and Draw asks for a new layout on every call and uses its indices at
 * once. Images come from ServerInfoImage::Get, which shares one entry per source through List. The
 * page state is static, so one page exists at a time.
 */
#include "net/serverinfo.h"

#include <mxml.h>

#include <algorithm>
#include <exception>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/random.h"
#include "game/above.h"
#include "net/above.h"
#include "net/image_download.h"

namespace zk {

namespace {

constexpr int kLineHeight = 15;

// The Mini-XML document, freed when it goes.
struct XmlDocument {
    mxml_node_t* top = nullptr;
    ~XmlDocument() {
        if (top) mxmlDelete(top);
    }
};

// Mini-XML calls this from C code, so no exception may leave it; if the conversion throws, the
// message is dropped. A later message replaces an earlier one.
void keep_xml_error(const char* message) {
    try {
        ServerInfoXML::errorMessage = from_utf8(message ? message : "");
    } catch (...) {
    }
}

// A missing attribute and an empty one both give an empty string, so callers test for empty to
// keep their defaults.
String attr(mxml_node_t* node, const char* name) {
    const char* v = mxmlElementGetAttr(node, name);
    return v ? from_utf8(v) : String();
}

// The element's text: its text children joined.
String content(mxml_node_t* node) {
    std::string text;
    // Only direct children are read, so text inside a nested element is left out.
    for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c))
        if (mxmlGetType(c) == MXML_OPAQUE) {
            const char* s = mxmlGetOpaque(c);
            if (s) text += s;
        }
    return from_utf8(text);
}

int hex_pair(StringView colour, int at) { return static_cast<int>(HexToDec(mid(colour, at, 2))); }

// "#RRGGBB" or "#AARRGGBB"; any other length leaves the values as they are.
template <class A, class C>
void read_colour(StringView colour, A& alpha, C& red, C& green, C& blue) {
    // The size counts the "#". "#FF8000" has size 7 and gives FF to red, 80 to green and 00 to
    // blue, with alpha untouched; "#40FF8000" has size 9 and its first pair, 40, goes to alpha.
    if (colour.size() == 7) {
        red = static_cast<C>(hex_pair(colour, 1));
        green = static_cast<C>(hex_pair(colour, 3));
        blue = static_cast<C>(hex_pair(colour, 5));
    } else if (colour.size() == 9) {
        alpha = static_cast<A>(hex_pair(colour, 1));
        red = static_cast<C>(hex_pair(colour, 3));
        green = static_cast<C>(hex_pair(colour, 5));
        blue = static_cast<C>(hex_pair(colour, 7));
    }
}

int align_of(StringView a) {
    if (a == u"center") return 1;
    if (a == u"right") return 2;
    return 0;
}

void read_common(mxml_node_t* node, ServerInfoObject& o) {
    read_colour(attr(node, "color"), o.colorAlpha, o.colorRed, o.colorGreen, o.colorBlue);
    // The hover colour starts as a copy of the normal one, so this must come before hover-color is
    // read. Without that attribute hovering changes nothing, and a hover-color of the short form
    // keeps the alpha that "color" set.
    o.hoverColorAlpha = o.colorAlpha;
    o.hoverColorRed = static_cast<float>(o.colorRed);
    o.hoverColorGreen = static_cast<float>(o.colorGreen);
    o.hoverColorBlue = static_cast<float>(o.colorBlue);
    read_colour(attr(node, "hover-color"), o.hoverColorAlpha, o.hoverColorRed, o.hoverColorGreen, o.hoverColorBlue);
    o.align = align_of(attr(node, "align"));
    o.url = attr(node, "url");
}

// Builds one element from its tag name, or returns null for an unknown name, which Load skips.
// Attributes that are not given leave the defaults of ServerInfoObject: size 15 for text, 50 by 50
// for an image.
std::shared_ptr<ServerInfoObject> make_object(mxml_node_t* node) {
    const char* name = mxmlGetElement(node);
    if (!name) return nullptr;
    std::string n = name;
    auto o = std::make_shared<ServerInfoObject>();
    if (n == "text") {
        o->objectType = ServerInfoObject::Text;
        read_common(node, *o);
        String size = attr(node, "size");
        if (!size.empty()) o->size = to_int(size);
        o->text = content(node);
    } else if (n == "image") {
        o->objectType = ServerInfoObject::Image;
        read_common(node, *o);
        String w = attr(node, "width"), h = attr(node, "height");
        if (!w.empty()) o->width = to_int(w);
        if (!h.empty()) o->height = to_int(h);
        o->path = attr(node, "source");
        attr(node, "webimage");  // read, and of no effect
        o->webImage = starts_with(o->path, u"gfx") ? 0 : 1;
    } else if (n == "br") {
        o->objectType = ServerInfoObject::Break;
    } else {
        return nullptr;
    }
    return o;
}

void set_margin(mxml_node_t* root, const char* name, int32_t& margin) {
    String v = attr(root, name);
    if (!v.empty()) margin = to_int(v);
}

// The result is the cache key, so the same image asked for with either scheme shares one entry.
String strip_scheme(StringView path) { return replace_all(replace_all(path, u"http://", u""), u"https://", u""); }

// The width a text element takes in its font.
int text_width(const ServerInfoObject& o) {
    // This leaves the font selected, and Layout relies on that when it measures the height right
    // afterwards. Sizes outside 10 to 100 are clamped, so 200 is measured as 100; Draw must clamp
    // the same way or text would not fit its box.
    font_select(std::clamp(o.size, 10, 100));
    return TextWidth(o.text);
}

}  // namespace

// The lines serve only as a quick check: at least three of them, the first containing "xml". The
// content itself is read from the file. Margins and the list are reset before any check, so a
// failed load leaves no elements of the previous page behind.
int ServerInfoXML::Load(StringView path, const std::vector<String>& lines) {
    marginLeft = 4;
    marginRight = 0;
    marginTop = 0;
    marginBottom = 0;
    errorMessage.clear();
    objectList.clear();
    if (lines.size() <= 2 || !contains(lines[0], u"xml")) return 0;
    XmlDocument doc;
    try {
        auto bytes = load_bytes(path);
        if (!bytes) return 0;
        mxmlSetErrorCallback(keep_xml_error);
        // Every top-level node goes below a node of our own, so the
        // declaration and comments are siblings of the root element.
        doc.top = mxmlNewElement(MXML_NO_PARENT, "document");
        // In opaque mode text arrives as whole nodes with its spaces kept, which is the node type
        // content() looks for.
        if (!doc.top || !mxmlLoadString(doc.top, bytes->c_str(), MXML_OPAQUE_CALLBACK)) return 0;
        mxml_node_t* root = nullptr;
        for (mxml_node_t* c = mxmlGetFirstChild(doc.top); c && !root; c = mxmlGetNextSibling(c)) {
            const char* name = mxmlGetType(c) == MXML_ELEMENT ? mxmlGetElement(c) : nullptr;
            if (name && name[0] != '?' && name[0] != '!') root = c;
        }
        if (!root) return 0;
        // The margins are taken before the root's name is checked, so they can change even when
        // the load then returns 0.
        set_margin(root, "margin-top", marginTop);
        set_margin(root, "margin-bottom", marginBottom);
        set_margin(root, "margin-left", marginLeft);
        set_margin(root, "margin-right", marginRight);
        if (std::string(mxmlGetElement(root)) != "serverinfo") return 0;
        con(u"Server Info: Parsing XML Data");
        bool any = false;
        for (mxml_node_t* c = mxmlGetFirstChild(root); c; c = mxmlGetNextSibling(c))
            any = any || mxmlGetType(c) == MXML_ELEMENT;
        if (!any) {
            con(u"\u00A9255000000Server Info Root Is Empty");
            return 0;
        }
        for (mxml_node_t* c = mxmlGetFirstChild(root); c; c = mxmlGetNextSibling(c)) {
            if (mxmlGetType(c) != MXML_ELEMENT) continue;
            // Unknown elements are skipped without failing the page, so Load can return 1 with an
            // empty list.
            if (auto o = make_object(c)) objectList.push_back(std::move(o));
        }
        return 1;
    } catch (const std::exception& e) {
        con(u"\u00A9255000000SERVER INFO FATAL ERROR [UNHANDLED EXCEPTION]: " + latin1(e.what()));
        objectList.clear();
        return 0;
    }
}

int ServerInfoXML::CreateFolder(StringView path) {
    if (file_type(path) == FILETYPE_DIR || create_dir(path, true)) return 1;
    con(u"\u00A9255000000Cache: Failed to create serverinfo folder '" + String(path) + u"'");
    foldersCreated = -1;
    return 0;
}

int ServerInfoXML::WriteCache(const std::vector<String>& lines) {
    const String cache = set_sysfolder + u"/cache";
    const String folder = cache + u"/serverinfo";
    // The result is not read here: a failure sets foldersCreated to -1, which is tested below.
    // Nothing in this file sets it back, so later writes end there too.
    CreateFolder(cache);
    if (!CreateFolder(folder)) return 0;
    if (foldersCreated == -1) return 0;
    // The lines came one byte per character and go back to the file the same
    // way: the page's own encoding (UTF-8 for the XML reader) survives the
    // round trip instead of being encoded a second time.
    std::string bytes;
    for (const auto& line : lines) bytes += to_latin1(line) + "\r\n";
    return write_file_atomic(folder + u"/serverinfo.txt", bytes) ? 1 : 0;
}

// Adds up line heights from y without the margins. A line is 15 high unless an image on it is
// taller, and the last line counts without a closing break: from y 0, a 40 high image, a break and
// a text give 40 + 15 = 55.
int ServerInfoXML::GetHeight(float, float y, float, float) {
    int running = static_cast<int>(y);
    int line = kLineHeight;
    for (const auto& o : objectList) {
        if (o->objectType == ServerInfoObject::Text) font_select(std::clamp(o->size, 10, 100));
        else if (o->objectType == ServerInfoObject::Image) line = std::max(line, o->height);
        else if (o->objectType == ServerInfoObject::Break) {
            running += line;
            line = kLineHeight;
        }
    }
    return running + line;
}

std::vector<ServerInfoPlacement> ServerInfoXML::Layout(float x, float y, float width, float scroll) {
    std::vector<ServerInfoPlacement> out;
    const int left = static_cast<int>(x) + marginLeft;
    // With a width of 400 and the default margins this is 400 - 16 - 0 - 4 = 380, and left is x +
    // 4.
    const int room = static_cast<int>(width) - 16 - marginRight - marginLeft;  // 16 for the scroll bar
    int L = left, R = room;
    // Scrolling down moves the whole page up, so elements can get positions above y.
    int top = static_cast<int>(y - scroll + static_cast<float>(marginTop));
    int line = kLineHeight;
    for (size_t i = 0; i < objectList.size(); ++i) {
        const ServerInfoObject& o = *objectList[i];
        if (o.objectType == ServerInfoObject::Break) {
            top += line;
            line = kLineHeight;
            L = left;
            R = room;
            continue;
        }
        int w = o.width, h = o.height;
        if (o.objectType == ServerInfoObject::Text) {
            w = text_width(o);
            h = TextHeight(o.text);
        }
        int at = L;
        switch (o.align) {
        case 0:
            at = L;
            L += w;
            break;
        case 1:
            // Centres the element in the room left and then continues behind it. With L 4, R 380
            // and w 100 it stands at 4 + 190 - 50 = 144; L becomes 244 and R 140, so the right
            // edge stays at 384.
            at = L + R / 2 - w / 2;
            L += R / 2 + w / 2;
            R = R / 2 - w / 2;
            break;
        case 2:
            // Right-aligned elements stack from the edge inwards: with L 4, R 380 and w 60 the
            // first stands at 324, and R drops to 320 so that the next one ends there.
            at = L + R - w;
            R -= w;
            break;
        default: break;
        }
        // Only images make a line taller. The height takes effect at the next break, so elements
        // on one line share the same top.
        if (o.objectType == ServerInfoObject::Image) line = std::max(line, h);
        out.push_back({i, at, top, w, h});
    }
    return out;
}

void ServerInfoXML::Draw(float x, float y, float width, float, float scroll, const std::shared_ptr<Tgui>& window) {
    for (const auto& p : Layout(x, y, width, scroll)) {
        ServerInfoObject& o = *objectList[p.index];
        if (o.objectType == ServerInfoObject::Image) {
            o.Draw(p.x, p.y, p.width, p.height);
            continue;
        }
        // Layout has measured every text by now and left the font of the last one selected, so
        // each text needs its own font again.
        font_select(std::clamp(o.size, 10, 100));
        DrawText(o.text, static_cast<float>(p.x), static_cast<float>(p.y));
        int mx = 0, my = 0;
        mouse_position(mx, my);
        const bool hovered = mx > p.x && mx < p.x + p.width && my > p.y && my < p.y + p.height;
        // A url shorter than four characters does not count as a link.
        if (!hovered || o.url.size() < 4 || !window) continue;
        gui_link_letter(window, o.text, p.x, p.y, p.width, p.height);
    }
}

void ServerInfoObject::Draw(int x, int y, int, int) {
    if (!imageLooked) {
        // Set before the lookup, so a source that gets no entry is not asked for again on every
        // frame.
        imageLooked = true;
        infoImage = ServerInfoImage::Get(path, webImage);
    }
    // An entry can exist without an image, for instance when a local file did not load, so both
    // are checked on each draw.
    if (infoImage && infoImage->image) DrawImage(infoImage->image.get(), static_cast<float>(x), static_cast<float>(y), 0);
}

std::shared_ptr<ServerInfoImage> ServerInfoImage::Get(StringView source, int web) {
    // A page comes from another server: its local sources stay inside the
    // game folder.
    if (web == 0 && !path_is_safe(source)) return nullptr;
    const String path = strip_scheme(source);
    for (const auto& e : List)
        if (e->path == path) return e;
    auto e = std::make_shared<ServerInfoImage>();
    e->path = path;
    if (web != 0) {
        e->process = GetImageProcess::Create(path, e);
    } else if (auto pixmap = LoadPixmap(path)) {
        e->image = std::make_shared<TImage>();
        e->image->SetPixmap(0, pixmap);
    }
    // The entry is kept even if the local load failed, so the file is not tried again until the
    // list is cleared.
    List.add(e);
    return e;
}

void ServerInfoImage::UpdateAll() {
    for (const auto& e : List) {
        // Local images have no process and are passed over. With tries starting at 2, a web image
        // is downloaded at most three times: once from Get and twice from here.
        if (!e->process || e->process->stage != -1 || e->tries < 1) continue;
        --e->tries;
        e->process = GetImageProcess::Create(e->path, e);
    }
}

namespace {

// The page's lines as the server sent them, for the cache: the box may wrap
// its copy.
std::vector<String> received_page;

}  // namespace

void serverinfo_receive(int kind, const String& text) {
    if (kind == 50) {
        // A kind 50 message with any other text is ignored and leaves the page collected so far
        // alone.
        if (text != u"1") return;
        received_page.clear();
        hud_serverinfo_clear();
        return;
    }
    received_page.push_back(text);
    hud_serverinfo_addline(text);
    // The closing root tag completes a page: it is kept in the cache folder
    // and shown from there.
    if (!contains(text, u"</serverinfo>")) return;
    // The HUD loads the file only after a complete write, so a failed write never shows an older
    // cached page in its place.
    if (ServerInfoXML::WriteCache(received_page) == 1)
        hud_serverinfo_load(set_sysfolder + u"/cache/serverinfo/serverinfo.txt");
}

// Clearing List as well makes the next page fetch its images anew, with fresh tries.
void serverinfo_clear() {
    ServerInfoXML::objectList.clear();
    ServerInfoImage::List.clear();
    received_page.clear();
}

}  // namespace zk
