// List widgets: rows of 20 pixels with a vertical scroll bar made beside
// them. The plain list, the styled list of coloured texts, the column list,
// the drop-down list of a combo box, the player address list, the tile
// picker and the key-binding list.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "client/gui/widgets.h"

namespace zk {

struct Tpl;
struct Tmap_d;

struct Tgui_list : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::vector<String> list;
    int allowSelect = 0;
    int multiSel = 0;
    String sel;
    std::vector<String> selList;  // used with multiSel
    String lastClick;             // the row clicked this frame

    static std::shared_ptr<Tgui_list> Create(const TguiRef& parent, int x, int y, int w, int h, int multiSel = 0);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void updateHeight(int h);
    void centersel();
    int selid() const;
    void selecttext(StringView text);
    // Shift selection: every row from the first selected one to `text`.
    void addSelectionRange(StringView text);

protected:
    // The rows as texts (a styled list gives its entries' plain texts).
    virtual std::vector<String> row_texts() const { return list; }
    virtual void draw_row(size_t, int, int, bool, bool) {}
};

// One row of a styled list: up to five coloured texts, ordered by `plain`.
struct Tgui_slist_entry {
    String plain;
    std::array<String, 5> txt;
    std::array<int, 5> r{}, g{}, b{}, align{};
    int insertIndex = 0;

    int Compare(const Tgui_slist_entry& other) const { return plain.compare(other.plain); }
    void addText(StringView text, int align, int r, int g, int b);
    // Colours the text added last in the player's team colour.
    void tintTeamColor(const Tpl& player);
    void draw(bool hovered, bool selected, int x, int y, int w, int alpha);
};

// Its rows are `entries` (the plain list of the base stays empty); `sel`,
// `selList` and `lastClick` hold the entries' plain texts.
struct Tgui_slist : Tgui_list {
    std::vector<std::shared_ptr<Tgui_slist_entry>> entries;

    static std::shared_ptr<Tgui_slist> Create(const TguiRef& parent, int x, int y, int w, int h, int multiSel = 0);
    std::shared_ptr<Tgui_slist_entry> add(StringView plain);

protected:
    std::vector<String> row_texts() const override;
    void draw_row(size_t i, int x, int y, bool hovered, bool selected) override;
};

struct Tgui_alist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::vector<String> list;
    String sel;
    std::vector<int> offset;

    static std::shared_ptr<Tgui_alist> Create(const TguiRef& parent, int x, int y, int w, int h,
                                              const std::vector<int>& offsets);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void centersel();
    int selid() const;
};

// The open drop-down list of a combo box (its parent); lies in the pop-ups.
struct Tgui_clist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::vector<String> list;
    String sel;
    std::vector<int> status;
    std::vector<TImageRef> img;
    std::vector<int> imgFrame;

    static std::shared_ptr<Tgui_clist> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void centersel();
    int selid() const;
};

struct Tgui_plist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    int sel = 0;
    static std::shared_ptr<Tgui_plist> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_tilelist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    int sel = 0;
    uint8_t modifier = 0;
    std::shared_ptr<Tmap_d> data;
    static std::shared_ptr<Tgui_tilelist> Create(const TguiRef& parent, int x, int y, int columns, int rows);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void updateHeight(int rows);
};

struct Tgui_keys : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    int keylisten = -1;
    static std::shared_ptr<Tgui_keys> Create(const TguiRef& parent, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void getkey();
};

}  // namespace zk
