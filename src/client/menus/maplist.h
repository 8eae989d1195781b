// The map list of the create-server dialog and the map-file header reader
// behind its preview and the join's map checksum.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/gui/widgets.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

// The maps of the `maps` folder grouped under the map types; a row beginning
// with ":" is a group header.
struct Tgui_ml : Tgui {
    static constexpr std::u16string_view oldMapSuffix = u"_classic";
    std::shared_ptr<Tgui_vscr> vscr;
    std::shared_ptr<Tgui_tab> tab;  // never set
    std::vector<String> map;
    String sel;

    static std::shared_ptr<Tgui_ml> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    // Every map name of the folder (autosave too) into the client's map names.
    static void Loadall();
    // Rebuilds the rows for a type filter: "" or "All Maps" every map by
    // type, "Other Maps" the untyped ones, else the type of that description.
    // Sets an empty `sv_map` to the first map row.
    void Load(StringView filter);
    void centersel();
};

struct TmapPreview {
    // Tile modes of the map last previewed.
    static inline std::vector<uint8_t> tileModes;
    static void LoadPreview(StringView map, StringView folder);
    // The tileset named in the map's header; "" when it is no map file.
    static String GetTileset(StringView map, StringView folder);
    // Reads a map header from the stream's position: 1 read, 0 no map file
    // (every out value cleared). A short file reads as zeros and empty lines.
    static int readHeader(Stream& in, int& tiles, int& width, int& height, String& tileset, String& background,
                          std::array<uint8_t, 10>& header);
};

// The path whose preview is held, and the picture (never built here).
inline String map_preview;
inline TImageRef map_preview_img;

}  // namespace zk
