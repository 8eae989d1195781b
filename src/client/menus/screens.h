// The main menu's screen widgets: the join screen, the friends list, quick
// play, the leaderboard lists, the competitive screens, the gamepad pages,
// the replay list and the spray logo selector. The server builds them with
// the rest of the menu; only the join screen's timed steps, the friends
// list's readers, the quick-play ban list and the spray choice run there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/gui/widgets.h"
#include "core/frameclock.h"
#include "core/list.h"
#include "core/text.h"
#include "net/svlist.h"

namespace zk {

// ------------------------------------------------------------ join screen

// The join progress screen and the record of the join's state. Its timed
// steps (time-out, hole punches, retries) run in `step`, once per frame
// while the loading window is open, whether or not anything is drawn.
struct Tgui_joinmen : Tgui {
    int menu = 0;   // phase: 0 connecting, 1 password, 2 error page, 3 loading, 4 validation, 5 retry, 6 auto retry, 10 downloads
    int error = 0;  // answer code of the last refused join
    Ttimer jointimer;
    String joinname;
    int joinid = 0;
    String mapname, clientverification;
    int joinstep = 0;
    String dlfile, dlprog;
    float dlperc = 0;
    int dlfnum = 0, dlftotal = 0;
    Ttimer retrytimer;
    int holepunch = 0;
    String banreason;

    static std::shared_ptr<Tgui_joinmen> Create(const TguiRef& parent);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void reset();
    void pwprompt();
    void errorprompt(int code);
    void uservalidation();
    void autoretry();
    void mapdownload();
    // The timed steps of the phase (see the type's comment).
    void step();
    // The lines the screen shows in its phase.
    std::vector<String> text() const;
    // The HTTP download budget of one step for the `download` setting.
    static int download_budget(int setting);

private:
    void holepunch_send();
    // Whether the web downloads run: once every file the server sends itself
    // has arrived, while any wait.
    bool web_downloads() const;
    // Shows or hides the loading window's buttons, input and option group.
    void widgets(bool okay, bool input);
};

// Runs the join screen's step while the loading window is open.
void menu_join_update();

// ------------------------------------------------------------ friends

struct Tfriend {
    String name;
    int64_t id = 0;
    int online = 0, playing = 0;
    int32_t ip = 0;
    int port = 0;
    // The ids of the friend's player record: the network account (kind 0)
    // or the platform account (kind 1).
    struct Ids {
        int32_t korbid = 0;
        int64_t steamid = 0;
    } pl;
    int personastate = 0;
};

// The friends list. The friends and the refresh state belong to the process
// (a rebuild of the menu keeps them); the widget shows them.
struct Tgui_frlist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::shared_ptr<Tfriend> sel;
    float loading_rot = 0;
    static inline int mode = 0, loaded = 0, updated = 0, fullpartial = 0;
    static inline String mode_user;
    static inline TList<Tfriend> list;

    static std::shared_ptr<Tgui_frlist> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    // The friend of that id (made when missing). An empty name is looked up
    // in the name cache; a known friend takes only a name longer than one
    // character.
    static std::shared_ptr<Tfriend> addfriend(const String& name, int64_t id, int kind);
    static void setfriendname(const String& name, int32_t id);
    // Asks the master for the friends' state (byte 17, the refresh kind, the
    // own account id).
    static void netupdate();
    void joinfriend();
    String openprofilewebsite() const;

private:
    // The rows in their groups, with the hovered row's tooltip and clicks.
    void rows();
};

// ------------------------------------------------------------ quick play

struct Tgui_qp : Tgui {
    int status = 0, oldquickplaycount = 0, joincountdown = 0;
    // Servers that banned this client; kept for the whole process.
    static inline Tsv::List recentlyBanned;

    // What quick play makes of a list: servers, answering servers (i),
    // candidates (j) and the chosen one (null when none).
    struct Choice {
        int servers = 0, answering = 0, candidates = 0;
        std::shared_ptr<Tsv> target;
    };

    static std::shared_ptr<Tgui_qp> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void reset();
    static void addBan(int32_t ip, int32_t port);
    static int isBanned(int32_t ip, int32_t port);
    static Choice choose(const std::vector<std::shared_ptr<Tsv>>& servers);
};

// ------------------------------------------------------------ leaderboards

struct Tgui_leadlist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    int sel = 0;
    static std::shared_ptr<Tgui_leadlist> Create(const TguiRef& parent, int x, int y, int w, int h);
    // Asks the joined server for the rows it shows (the drawing itself is
    // the media layer's).
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct TServer;
struct Tgui_c_leaderboard : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::shared_ptr<TServer> sel;
    static std::shared_ptr<Tgui_c_leaderboard> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override {}
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_c_serverlist : Tgui {
    std::shared_ptr<Tgui_vscr> vscr;
    std::shared_ptr<TServer> sel;
    static std::shared_ptr<Tgui_c_serverlist> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override {}
    void update() override {}
    void AutoFit() override {}
};

// ------------------------------------------------- profile, gamepad, replays

struct Tpl;
struct Tgui_c_profile : Tgui {
    std::shared_ptr<Tpl> p;
    static std::shared_ptr<Tgui_c_profile> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override {}
    void update() override {}
    void AutoFit() override {}
    void reset(const TImageRef& image, int x, int y);
};

struct Tgui_gpad_mapping : Tgui {
    static std::shared_ptr<Tgui_gpad_mapping> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override {}
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_gpad_diag : Tgui {
    static std::shared_ptr<Tgui_gpad_diag> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override {}
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_replaylistentry {
    String fileName, folder;
    int isLoaded = 0, replayType = 0;
    String map;
    int32_t duration = 0;
    static std::shared_ptr<Tgui_replaylistentry> Create(const String& fileName, const String& folder);
    // Reads the replay's header; a file that does not open or has another
    // first line stays not loaded.
    void LoadData();
};

struct Tgui_replaylist : Tgui {
    static constexpr std::u16string_view kHeader = u"Morvell's Zentrik Recording";
    std::shared_ptr<Tgui_vscr> vscr;
    std::shared_ptr<Tgui_replaylistentry> sel;
    static inline std::shared_ptr<TList<Tgui_replaylistentry>> list = std::make_shared<TList<Tgui_replaylistentry>>();
    // The header reads of one 100-ms tick stop once this many ms passed.
    static constexpr int32_t kLoadBudget = 31;

    static std::shared_ptr<Tgui_replaylist> Create(const TguiRef& parent, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    // Reads headers of entries not loaded yet, in list order, until the
    // budget has passed since the first one (on `clock`); how many were read.
    static int loadHeaders(int32_t (*clock)());
};

// ------------------------------------------------------------ spray logo

struct Tgui_spray : Tgui {
    String path;  // file name inside logos/, "" none
    TImageRef image;
    int color = 0;
    // The picture loader (the media layer's; tests may give their own).
    static inline TImageRef (*load)(StringView, int) = nullptr;

    static std::shared_ptr<Tgui_spray> Create(const TguiRef& parent, int x, int y);
    // The logo box (left click next, right click previous), the two arrows
    // below it and the eight colour swatches beside it.
    void draw() override;
    // One 18 x 18 colour swatch; a left click chooses its colour.
    void draw_col(int index, int x, int y);
    void update() override {}
    void AutoFit() override {}
    // "" first logo, "next", "prev", or a file name.
    void selectspray(StringView request);
};

}  // namespace zk
