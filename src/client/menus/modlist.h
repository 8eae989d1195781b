// The mods manager: the mod folders as rows with an on/off box and arrows to
// reorder them, beside a text box with the selected mod's description.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tgui_modlist_entry {
    String path;  // folder name under mods/
    std::array<String, 5> info;
    // 1 on, 0 off; a list position after LoadMods.
    int enabled = 0;
    int Compare(const Tgui_modlist_entry& other) const { return other.enabled != 0 ? enabled - other.enabled : 1; }
};

struct Tgui_modlist : Tgui {
    static constexpr int FOR_CLIENT = 1, FOR_SERVER = 0;
    static constexpr std::u16string_view CLIENT_CONFIG = u"mods_client.lst", SERVER_CONFIG = u"mods_server.lst";

    std::shared_ptr<Tgui_vscr> vscr;
    std::vector<std::shared_ptr<Tgui_modlist_entry>> list;
    std::shared_ptr<Tgui_modlist_entry> sel;
    int namewidth = 0, authorwidth = 0, versionwidth = 0;
    // 1: changes of the mod lists may take effect now (gates `sv_mods`).
    int reload_mods = 1;
    std::shared_ptr<Tgui_tb> infobox;

    static std::shared_ptr<Tgui_modlist> Create(const TguiRef& parent, int x, int y, int w, int h,
                                                const std::shared_ptr<Tgui_tb>& infobox);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void centersel();
    std::shared_ptr<Tgui_modlist_entry> AddMod(StringView path, int enabled);
    void ShowEntryInfo(const std::shared_ptr<Tgui_modlist_entry>& entry);
    void Clear();
    // The switched-on rows become the active mod list and the list file.
    void Apply(int forClient);
    void LoadMods(const std::vector<String>& names);
    // The switched-on folders, last row first, joined by ",".
    String GetString() const;
    void LoadList(int forClient);
    void SaveList(int forClient);

    static String listPath(int forClient);
};

// The client's mods screen and the create-server dialog's mods page.
inline std::shared_ptr<Tgui_modlist> men_w_modlist, men_w_svmods_list;
inline std::shared_ptr<Tgui_tb> men_w_svmods_info;

// Runs `read`, which reads option files, with the mods window's flag cleared:
// an "sv_mods" line in them leaves the mod lists as they are.
template <class Read>
void modlist_keep_while(Read&& read) {
    if (men_w_modlist) men_w_modlist->reload_mods = 0;
    read();
    if (men_w_modlist) men_w_modlist->reload_mods = 1;
}

}  // namespace zk
