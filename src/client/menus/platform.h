// The platform-account, achievement, first-start and competitive-play
// interfaces. This program connects none of them: every operation does
// nothing and gives a fixed neutral result, and the game code that calls
// them (achievement counters on server paths among it) relies on exactly
// these results.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/text.h"
#include "net/serverinfo.h"

namespace zk {

// A declaration is enough here, because the players are only passed and held through shared_ptr.
// Code that looks into one needs the full type.
struct Tpl;

// The static inline members give the whole program one shared copy without a source file of their
// own. Nothing in this struct changes isInitialized, so Update() cannot bring the platform up.
struct Steam {
    static inline int isInitialized = 0;
    static int IsSteamInstall() { return 0; }
    static void isOnline() {}
    static void Update() {}
};

// The main menu draws the platform login state only while this is not 0.
struct SteamApp {
    static inline int isInitialized = 0;
    static int IsSteamInstall() { return 0; }
    static void Update() {}
};

struct tsteam {
    static void update() {}
};

// The three texts are dropped and no request is queued, so a caller must not wait for an answer.
struct TSteamWeb {
    static void CreateRequest(StringView, StringView, StringView) {}
};

// Use the constants instead of writing the names out: client_server_joins, for one, stands for a
// text that is spelled differently.
struct TSteamStat {
    static constexpr std::u16string_view client_starts = u"client_starts";
    static constexpr std::u16string_view client_server_joins = u"client_servers_joined";
    // -1: the statistic is unknown (never 0, which would read as a count).
    static int Get(StringView) { return -1; }
    // Gives -1 like Get(), even right after an increase, so the result must not be added to
    // anything or shown as a new total.
    static int Increase(StringView, int) { return -1; }
};

struct TSteamUser {
    String name;
    int64_t id = 0;
    // Null for every caller, so test the pointer before reading name or id.
    static std::shared_ptr<TSteamUser> GetDefaultUser() { return nullptr; }
};

// The list pointer itself is null until something assigns it; that is not the same as an empty
// list, and looping over it needs a null test first.
struct TGetSteamUserName {
    static inline std::shared_ptr<TList<TGetSteamUserName>> list;
};

// Two kinds of keys live here: the int constants go to the counter methods, the texts to Unlock()
// and isAchieved(). Since all methods ignore their arguments, no state builds up between calls and
// no order of calls matters.
struct TAchievement {
    // Counters.
    static constexpr int kills = 0, bombPlants = 1, bombDefuses = 2, bombExplodes = 3, hostageRescues = 4,
                         flagCaptures = 5, dominations = 7, knifeKills = 8, botKills = 9, killAssists = 10;
    // These share the value 0 with kills. That works only because the counter methods ignore their
    // argument: an array indexed by these values would mix the counters up, and a switch could not
    // hold two of them as cases.
    static constexpr int rescuehostages1 = 0, humiliation1 = 0, humiliation10 = 0, barbedWireBuilt = 0,
                         barricadesBuilt = 0, barbedbattlefield = 0, quickanddirty = 0, wall3Built = 0,
                         rocksolid = 0, sprayday = 0, terroristsfriend = 0, zombieslaughter = 0, zombieKills = 0,
                         policeschoice = 0, stealthdude = 0, urbanwarfare = 0, pistolrounddelux = 0,
                         pistolrounddeluxe = 0, cheapt = 0, cheapct = 0, zombieapocalypse = 0, highlyexplosive = 0,
                         germanengineering = 0, humiliation = 0, rocketscience = 0, moneySpentBuild = 0,
                         realestate = 0, moneySpent = 0, ilikeflags = 0;
    // Achievement names.
    static constexpr std::u16string_view austrianarmy = u"austrianarmy", awp = u"awp", famas = u"famas",
                                         galil = u"galil", g3sg1 = u"g3sg1", mac10 = u"mac10", p90 = u"p90",
                                         scout = u"scout", sg550 = u"sg550", sg552 = u"sg552", kills10 = u"kills10",
                                         kills50 = u"kills50", kills100 = u"kills100", kills500 = u"kills500",
                                         kills1000 = u"kills1000", kills5000 = u"kills5000",
                                         botkills10 = u"botkills10", botkills50 = u"botkills50",
                                         botkills100 = u"botkills100", botkills500 = u"botkills500",
                                         botkills1000 = u"botkills1000", botkills5000 = u"botkills5000",
                                         assists10 = u"assists10", assists50 = u"assists50",
                                         assists100 = u"assists100", assists500 = u"assists500",
                                         assists1000 = u"assists1000", assists5000 = u"assists5000",
                                         bombexplode = u"bombexplode", bombdefuse = u"bombdefuse",
                                         bombplant100 = u"bombplant100", bombdefuselastsecond = u"bombdefuselastsecond",
                                         richb_tch = u"richb_tch", sniper = u"sniper", heavymetal = u"heavymetal",
                                         poormansrainbow = u"poormansrainbow", wellinformed = u"wellinformed",
                                         rescuehostages25 = u"rescuehostages25", vipkill = u"vipkill",
                                         vipescape = u"vipescape", firstblood = u"firstblood", flash = u"flash",
                                         flare = u"flare", dominator = u"";

    // Init(), the cache calls and PrepareFolders() may come in any order or not at all; no file or
    // folder is touched.
    static void Init() {}
    static void Update() {}
    static void LoadCache() {}
    static void SaveCache() {}
    static void PrepareFolders() {}
    static void RoundReset(int) {}
    static void Unlock(StringView) {}
    // Stays 0 even after Unlock() with the same name, so code that unlocks when this gives 0
    // reaches Unlock() each time.
    static int isAchieved(StringView) { return 0; }
    // The result is not the raised count. After ten calls it is still 0, so a test such as "at
    // least 10" does not pass.
    static int Increase(int) { return 0; }
    static int Get(int) { return 0; }
    static int IncreaseWpn(int) { return 0; }
    static int GetWpn(int) { return 0; }
    // Also 0 during a real network game; it cannot serve to find out whether others are playing.
    static int IsMultiplayerGame(int) { return 0; }
    static int IncreaseBy(int, int64_t) { return 0; }
};

struct TAchievementLaser {
    static inline int killsGreen = 0, killsRed = 0, killsYellow = 0, killsBlue = 0;
    static void RoundReset() {}
    // Leaves the four colour counters above as they are, so they keep their 0 unless other code
    // writes them.
    static void CountKill() {}
};

// check() does not set isFirstStart, so branches that depend on it are skipped as long as no other
// code changes it.
struct TfirstStart {
    static inline int isFirstStart = 0;
    static void check() {}
    static void showHelp() {}
    static void useSteamName(StringView) {}
};

// A caller that starts jobs while GetCount() is below the limit finds 0 < 2 and goes ahead each
// time; Create() starts nothing, so the count does not grow.
struct GetAvatarProcess {
    static constexpr int MaxConcurrentProcesses = 2;
    static int Create(const std::shared_ptr<Tpl>&) { return 0; }
    static int GetCount() { return 0; }
};

struct GetUserDataProcess {
    // With a limit of 0 the same test reads 0 < 0 and fails, so a caller that checks it does not
    // get as far as Create().
    static constexpr int MaxConcurrentProcesses = 0;
    // Accepts a record of any type, which spares this header from knowing the callers' types.
    template <class T>
    static void Create(const T&, int, StringView) {}
    static int GetCount() { return 0; }
};

// A value of the competitive statistics.
struct cp_var {
    int GetDisplay() const { return 0; }
    int GetDiff() const { return 0; }
};

// Shared state for the whole program, all of it zero or empty at the start. LoginUser() and
// SetUser() drop their arguments, so a login leaves UserID, UserName and the con_login values
// unchanged.
struct Competitive {
    static inline int joined = 0, join_error = 0, lastreceived = 0, lastjoinrequest = 0, laststatusrequest = 0,
                      ping = 0, clientstats = 0, UserOnline = 0, con_login_usertype = 0, con_login_userid = 0,
                      con_login = 0, con_available = 0, UserType = 0, UserCountSteam = 0, UserCountKORB = 0,
                      game_state = 0, UserLastMessageSent = 0, UserAllCount = 0;
    static inline String con_login_username, UserName;
    static inline int64_t UserID = 0;
    static inline cp_var UserPlace, UserFrags, UserDeaths, UserMvps, UserAssists, UserTimePlayed, UserWins, UserLoses,
        UserPoints;
    // Real list objects, not pointers as in TGetSteamUserName, so they can be looped over without
    // a null test.
    static inline TList<TServer> Servers, UserServers;
    static void LoginUser(int, int, StringView) {}
    static void SetUser(int, int, StringView) {}
};

struct CompetitiveUI {
    // Null until some code assigns a player; the two draw methods do not look at it.
    static inline std::shared_ptr<Tpl> Player;
    static void DrawSpectator() {}
    static void DrawSpectatorResult() {}
};

inline void Competitive_Hook_Team() {}
inline void Competitive_Hook_Startround() {}
inline void Competitive_Hook_Always() {}
inline void InCompetitive() {}
inline int GetRank() { return 0; }
// No web browser is opened.
inline void OpenURL(StringView) {}

}  // namespace zk
