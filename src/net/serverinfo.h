// Server-information pages: a small XML document of texts, images, links and
// line breaks that the client's server browser lays out in a window, with
// images from the game's own graphics or from the web. The dedicated server
// never shows a page; the types belong to the one code body.
//
// Page format: root element `serverinfo` (optional integer attributes
// margin-top, margin-bottom, margin-left, margin-right) whose children are
// `text` (content; color, hover-color, align, url, size), `image` (color,
// hover-color, align, url, width, height, source) and `br`. A colour is "#"
// with RRGGBB or AARRGGBB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/media.h"
#include "core/text.h"

namespace zk {

struct Tgui;
struct GetImageProcess;

// One cached page image, found by its source without the web scheme.
struct ServerInfoImage {
    String path;
    TImageRef image;
    std::shared_ptr<GetImageProcess> process;
    int32_t tries = 2;

    static inline TList<ServerInfoImage> List;
    // The entry of an image, made (and for a web image its download started)
    // on first use. A local source that fails the path check has no entry:
    // the image counts as missing.
    static std::shared_ptr<ServerInfoImage> Get(StringView path, int web);
    // Starts a failed download again while tries are left.
    static void UpdateAll();
};

// One element of a page.
struct ServerInfoObject {
    enum Type { Text = 0, Image = 1, Break = 2 };
    int32_t objectType = Text;
    float colorAlpha = 255;
    int32_t colorRed = 255, colorGreen = 255, colorBlue = 255;
    float hoverColorAlpha = 255, hoverColorRed = 255, hoverColorGreen = 255, hoverColorBlue = 255;
    int32_t align = 0;  // 0 left, 1 centre, 2 right
    String url;
    int32_t size = 15;
    String text;
    int32_t width = 50, height = 50;
    String path;
    TImageRef image;
    std::shared_ptr<ServerInfoImage> infoImage;
    int32_t webImage = 0;
    // Set once the cache entry was asked for.
    bool imageLooked = false;

    // Draws an image element (takes its cache entry on first use).
    void Draw(int x, int y, int width, int height);
};

// Where the layout puts one element.
struct ServerInfoPlacement {
    size_t index;  // into ServerInfoXML::objectList
    int x, y, width, height;
};

struct ServerInfoXML {
    static inline std::vector<std::shared_ptr<ServerInfoObject>> objectList;
    static inline int32_t marginLeft = 4, marginRight = 0, marginTop = 0, marginBottom = 0;
    static inline String errorMessage;
    static inline int32_t foldersCreated = 0;

    // Parses the page file at `path` whose text lines are `lines`; 1 on
    // success. The objects of an earlier page are dropped first.
    static int Load(StringView path, const std::vector<String>& lines);
    // Writes the lines into the page cache file; 1 on success.
    static int WriteCache(const std::vector<String>& lines);
    static int CreateFolder(StringView path);
    static int GetHeight(float x, float y, float width, float height);
    // The layout of `Draw` without drawing.
    static std::vector<ServerInfoPlacement> Layout(float x, float y, float width, float scroll);
    // Lays the page out and draws it into the page window `window`; a text
    // link under the mouse lets one letter fall from it each time.
    static void Draw(float x, float y, float width, float height, float scroll,
                     const std::shared_ptr<Tgui>& window);
};

// Draws page text; nothing in this build.
struct ServerInfoContext {
    void draw(StringView, float, float) {}
};

// A client's server-information messages: kind 50 with "1" starts a page,
// kind 51 adds one line of it; the line that closes the page has it cached in
// sys/cache/serverinfo/serverinfo.txt and shown from there.
void serverinfo_receive(int kind, const String& text);

// A server of the competitive service: an entry of its server list (the
// menus' competitive lists and `TServer::list`); nothing in this build adds
// one.
struct TServer {
    String name;
    static inline String map;
    static inline int32_t playerscount = 0, maxplayers = 0;
    static inline String ip;
    static inline int32_t port = 0;
    static inline TList<TServer> list;
};

}  // namespace zk
