// What the server browser offers the server-information pages and the
// browser's server entries: the client's map names and the downloads of
// web images.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <array>

#include "client/gui/widgets.h"
#include "core/list.h"
#include "core/text.h"
#include "net/browser.h"
#include "net/image_download.h"
#include "net/svlist.h"

namespace zk {

struct ServerInfoImage;

// The server browser: four lists of servers (tabs 0 internet, 1 LAN,
// 2 favourites, 3 recently joined), the active tab's list shown filtered and
// sorted, pings and information requests to the listed servers, and the
// favourites, recent and cached-list files.
struct Tgui_sl : Tgui {
    // Seconds the internet list may take before the cached list is loaded.
    static constexpr int LOADLIST_MAXTIME = 15;
    // The most servers one list holds: answers of unknown senders and long
    // lists from files or the master cannot grow it further.
    static constexpr int64_t kListMax = 1000;
    static constexpr int kRecentMax = 20;

    std::shared_ptr<Tgui_vscr> vscr;
    int sort = 5, sortdir = 0;
    int cpls = 0, cbots = 0, csvs = 0, dpls = 0, dbots = 0, dsvs = 0;
    // The shown rows of the active tab, in display order.
    std::vector<std::shared_ptr<Tsv>> list;
    // The server lists outlive a rebuild of the menu (a language change
    // forgets no server).
    static inline std::array<Tsv::List, 4> lists;
    std::array<int, 4> refresh{}, state{};
    int32_t sel_ip = 0, sel_port = 0;
    float loading_rot = 0;
    // ms of the last reset; it acts at most once in 10 s.
    int32_t lastreset = 0;
    bool reset_done = false;

    static std::shared_ptr<Tgui_sl> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override;
    void AutoFit() override {}
    void updateSize(int w, int h);
    // The three lines of the statistics box.
    std::vector<String> draw_stats() const;
    void pingServers(Tsv::List& servers);
    // 1 when widgets may react and the mouse is inside the rectangle.
    int overr(int x, int y, int w, int h) const;
    // The first entry of that server in the internet, LAN and favourites lists.
    std::shared_ptr<Tsv> getserver(int32_t ip, int32_t port) const;
    void addfav();
    void removefav();
    void addrecent(int32_t ip, int32_t port);
    // "name address:port" (with_name 1) or "address:port" of the selected
    // server; empty when none is selected.
    String copyaddress(int with_name) const;
    int isfavorite(int32_t ip, int32_t port) const;
    void savefavs() const;
    void loadfavs();
    void saverecent() const;
    void loadrecent();
    void reset();
    void offlineserverlist_save() const;
    void offlineserverlist_load(int quiet);
    // The active tab (of `men_w_n_tab`).
    int activeTab() const;
    void updateCaptions() const;
};

// The browser's internet list, filled from the master's server list.
inline Tsv::List& men_sv_internet = Tgui_sl::lists[0];
// Seconds counted while the internet list has not arrived; -1 after a reset.
inline int korb_offlinetimer = 0;



}  // namespace zk
