// The player record: one per person connected or bot. Every record lives in
// `Tpl::list` from the join (or the bot's creation) until the player leaves;
// the rest of the program finds players through the look-ups below. Ids run
// from 1 to 32; 0 means nobody. The world reads and places players as data
// (fog, spawn points, hurt zones, triggers); the rules that act on them, the
// member functions below, are defined by the game rules (game/player.cpp and
// the other game files), the drawing ones by the client's screens
// (client/gui/playerdraw.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/bank.h"
#include "core/list.h"
#include "core/text.h"
#include "world/mapreset.h"  // Tpf

namespace zk {

struct Tudp_con;
struct Titem;
struct Ttimer;
struct TImage;
struct TChannel;
struct TLightSource;
struct Tstats_user;
struct Tpl;

// One boxed per-round counter.
struct RoundDataInt {
    int value = 0;
};

// The per-round counters of one player ("Kills", "Assists", "Deaths",
// "DamageGiven", "DamageTaken", "HostagesRescued", "Shoots").
struct StatsMap {
    std::map<String, std::shared_ptr<RoundDataInt>> values;

    static std::shared_ptr<StatsMap> Create() { return std::make_shared<StatsMap>(); }
    // The counter of `key`, 0 when it has none.
    int GetValue(const String& key) const;
    // Adds n (which may be negative) to the counter of `key`.
    void IncValue(const String& key, int n);
    void clear() { values.clear(); }
};

// One position of a player's history, for judging shots by what the shooter
// saw (pixels, truncated).
struct Tmn {
    int x = 0, y = 0;
    // The result of the last look-up.
    static inline int xpos = 0, ypos = 0;

    // Records the player's current position as his newest node, keeping at
    // most `mp_lagcompensation` x 6 nodes.
    static void addPlayerNode(Tpl& player);
    // Sets `xpos`, `ypos` to where the shooter saw the target: about one
    // ping (`mp_lagcompensationdivisor` ms per node) back in his history.
    static void getCompensatedPlayerPosition(const Tpl& shooter, const Tpl& target);
    static void resetPlayer(Tpl& player);
    // The client's drawing aid; draws nothing here.
    static void debugPlayerLag(const Tpl&) {}
};

// A player's recent positions, newest first, in a ring of fixed size: a
// frame's new position overwrites the oldest one without allocating.
class TmnTrail {
public:
    // The most positions kept: `mp_lagcompensation` is at most 10, 6 each.
    static constexpr size_t kCapacity = 10 * 6;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }
    // The k-th newest position (0: the newest); k must be below size().
    const Tmn& at(size_t k) const { return ring_[(head_ + k) % kCapacity]; }
    const Tmn* first() const { return count_ ? &at(0) : nullptr; }
    const Tmn* last() const { return count_ ? &at(count_ - 1) : nullptr; }
    // Adds the newest position and keeps at most `keep` of them.
    void push(const Tmn& m, size_t keep) {
        head_ = (head_ + kCapacity - 1) % kCapacity;
        ring_[head_] = m;
        count_ = std::min({count_ + 1, keep, kCapacity});
    }

private:
    std::array<Tmn, kCapacity> ring_{};
    size_t head_ = 0, count_ = 0;
};

struct Tpl {
    // A fresh record: the values of a record that `add` has just made, its
    // nine timers stamped `ms` and registered (the chat timer 10000 ms in the
    // past). The timers leave the timer list when the record goes.
    Tpl();
    ~Tpl();
    Tpl(const Tpl&) = delete;
    Tpl& operator=(const Tpl&) = delete;

    // Identity, account and client information.
    int id = 0;
    String name;
    int32_t ip = 0;
    uint16_t port = 0;
    int64_t korbid = 0;
    String korbname, korbcountry;
    int korbmode = 0;
    String korbmodetxt;
    String localization, localization_iso;
    int random = 0;
    int net_random = 0;
    int64_t steamid = 0;
    String steamname, steamcountry;
    int steamos = 0;
    std::shared_ptr<StatsMap> roundStats = StatsMap::Create();
    std::array<int, 33> DamageFrom{};
    int rank = 0;
    int flagRequest = 0;
    float radarblink = 0;
    float voice = 0;
    int voiceMute = 0;
    float voiceMuteUpdate = 0;
    int ChatMute = 0;
    float ChatMuteBlink = 0;
    int screenResX = 0, screenResY = 0;
    int screen4by3 = 0, screenWin = 0;
    int microphoneSupport = 0;

    // Connection and network state.
    std::shared_ptr<Tudp_con> con;  // none for bots
    int ping = 0;
    int clock = 0, clock_diff = 0;
    float clock_ratio = 0;
    int clock_highRatio = 0;
    TmnTrail nodes;
    int validrconpw = 0;
    int net_mode = 0;  // 1 once joined: the player receives game messages
    int net_joinmode = 0;
    int net_moved = 0;
    int net_mxsent = 0, net_mysent = 0, net_xsent_pass = 0, net_ysent_pass = 0, net_xsent = 0, net_ysent = 0;
    int net_rotated = 0;
    float net_mspec = 0;
    int net_mdist = 0;
    std::shared_ptr<Ttimer> net_synctimer;
    std::shared_ptr<Ttimer> net_lastmsg;
    int net_msgactiontimer = 0;
    int net_leave = 0;
    int net_changemap = 0;  // 1 once the client answered a map change
    int net_idletimer = 0;
    int net_highping = 0;
    std::shared_ptr<Ttimer> net_trace, net_tracelr;
    int net_fw = 0, net_fwd = 0;
    int chatpersecond = 0;
    std::shared_ptr<Ttimer> as_timer;
    int as_toofast = 0, as_toofastframes = 0, as_pps = 0;
    float as_dps = 0;
    int as_packetoverflow = 0, as_speedoverflow = 0;
    int c_weaponswitch = 0;
    int c_reload = 0;

    // Bot state.
    int bot = 0;
    uint8_t ai_autoengage = 0;
    int ai_flash = 0;
    float ai_rot = 0;
    int ai_item_scan = 0, ai_item_rebound = 0;
    int ai_bought = 0;
    int ai_aim_tx = 0, ai_aim_ty = 0, ai_aim_x = 0, ai_aim_y = 0;
    // The bot's path nodes; nodes leave the front by moving `ai_path_first`,
    // without moving the rest.
    std::vector<Tpf> ai_path;
    size_t ai_path_first = 0;
    int ai_path_nx = 0, ai_path_ny = 0, ai_path_rot = 0, ai_path_free = 0, ai_path_freex = 0, ai_path_freey = 0,
        ai_path_cdx = 0, ai_path_cdy = 0;
    int ai_mgoal = 0, ai_mgoal_x = 0, ai_mgoal_y = 0, ai_goal = 0, ai_goal_x = 0, ai_goal_y = 0, ai_goal_mode = 0,
        ai_goal_id = 0, ai_goal_timer = 0;
    int ai_target = 0, ai_target_freeline = 0, ai_target_aim = 0;
    String ai_debugtext;

    // World state.
    int team = 0;  // 0 spectator, 1 T, 2 CT, 3 VIP (counts as CT everywhere)
    int specstate = 0;
    int specpl = 0;
    int look = 0;
    float x = 0, y = 0;
    float rot = 0;
    float wrot = 0;
    int tilex = 0, tiley = 0;
    int tempx = 0, tempy = 0;
    int health = 0;
    int maxhealth = 100;
    int armor = 0;
    int money = 0;
    int money_add = 0;
    int score = 0;
    float scoreIncTime = 100000;
    int assists = 0;
    float assistsIncTime = 100000;
    int mvp = 0;
    int deaths = 0;
    float deadTime = 100000;
    int teamchanges = 0;
    int namechanges = 0;
    String namechangeto;
    int teammatekilled = 0;
    int teamkills = 0;
    int hostagekills = 0;
    std::shared_ptr<Tstats_user> userstats;
    int teambuildingkills = 0;
    String grenrebuy;
    int firstteamselection = 0;

    // Equipment and timed actions. The held item may have left the item
    // list (the rules test whether its type is still carried); holding it
    // here keeps it alive until then.
    std::shared_ptr<Titem> weapon;
    int nv = 0;
    int defuse = 0;
    int bomb = 0;
    int flag = 0;
    int gasmask = 0;
    int flashlight = 0;
    int prevwpn = 0;
    float recoil = 0;
    std::shared_ptr<Ttimer> firetimer;
    int firebuffer = 0;
    // The last angle the client fired at (message 68); his buffered shots use
    // it. `fireangle_set` 0 until he sent one.
    float fireangle = 0;
    int fireangle_set = 0;
    float knifeslash = 0;
    int reload = 0;
    std::shared_ptr<Ttimer> reloadtimer;
    float reloadani = 0;
    int reloadblock = 0;
    std::shared_ptr<TChannel> reloadchan;
    int proc = 0;
    std::shared_ptr<Ttimer> proctimer;
    std::shared_ptr<Ttimer> respawn;
    float dynamic_recoil = 0;

    // Animation, spray, vote, transfer and remaining state.
    std::shared_ptr<TImage> avatar;
    int avatar_request = 0, avatar_process = 0;
    float feetspeed = 0;
    int movedframe = 0;
    int lastmove = 0;
    float laststep = 0;
    float feetframe = 0, feettimer = 0;
    int feetrot = 0;
    int rotoffset = 0;
    int speedmod = 0;
    int mx = 0, my = 0;
    float mdist = 0;
    int moved_x = 0, moved_y = 0;
    float fx_snow = 0, fx_water = 0, fx_flash = 0;
    std::shared_ptr<TImage> spray;
    std::shared_ptr<Bank> spraybank;
    String sprayname;
    int spraycol = 0;
    int spraytimer = 0;
    int rsarmor = 0;
    int votekick = 0;
    int votemap = 65535;
    int lastvote = 0;
    int temp = 0;
    std::vector<int> givestuff;
    int fog = 0;
    int lastspawnmoney = 0;
    int favteam = 0;
    TList<String> transfer;
    int transferdone = 0, transfersetting = 0, httptransfer = 0, httptransferdone = 0;
    // Paths the player was offered: its request list holds no more.
    int transferoffered = 0;
    float fpsfacs = 0;
    int fpsmove = 0;
    float plantanimation = 20;
    float plantanimframe = 0;
    int plantanimationbeep = 0;
    int plantanimationstart = 0;
    int plantanimationtimer = 0;
    TList<Tmn> mmtrail;

    // Every record, in the order of creation.
    static inline TList<Tpl> list;
    // One light slot per player id (index id - 1); the server never fills one.
    static inline std::array<std::shared_ptr<TLightSource>, 32> flashlights{};

    // Creation and removal. `add` with mode 1 takes the lowest free id 1..32
    // (an id of 0 or more is used as given); with all 32 taken it prints its
    // line and makes no record (null).
    static std::shared_ptr<Tpl> add(int mode, int id);
    // Removes the record with that id; 1 when there was one. Sends nothing.
    static int free(int id);
    static void freeall();

    // Look-ups: the first match in list order, or null.
    static std::shared_ptr<Tpl> get(int id);
    static std::shared_ptr<Tpl> getbot(int id);
    static std::shared_ptr<Tudp_con> getcon(int id);
    static std::shared_ptr<Tpl> getbycon(const Tudp_con* con);
    static std::shared_ptr<Tpl> getbyipport(int32_t ip, int port);
    // A player by exact name, else by id when the text is exactly the
    // decimal form of a number above 0 ("7", not "07", "+7" or " 7").
    static std::shared_ptr<Tpl> getbystring(StringView text);

    // Counts ("team > 1" covers CT and VIP).
    static int count_t();
    static int count_ct();
    static int count_t_nobot();
    static int count_ct_nobot();
    static int count_t_bot();
    static int count_ct_bot();
    static int count_look(int team, int look);
    // Living players: team 0 all, 1 team 1, 2 teams 2 and 3, else 0.
    static int count_living(int team);
    // Living players on the tiles (x, y) .. (x + w - 1, y + h - 1); a width
    // or height below 1 counts as 1.
    static int count_in_area(int x, int y, int w, int h);

    // Voice mute (the client's voice chat; the server keeps the values).
    int getMute() const { return voiceMute; }
    int setMute(int value);
    static void setMuteAll(int value);
    static int getMuteByID(int id);

    // The special byte: bomb or defuse kit 1, night vision 2, VIP 4, flag 8,
    // gas mask 16, flashlight 32.
    int getspecialbyte() const;
    void setspecialbyte(int bits);

    // Spray logo: the server loads no image, so `setspray` changes nothing
    // there; `getspray` checks a received bank (1 when it holds 32 x 32).
    void setspray(const String& name, int colour);
    int getspray();

    // Inventory.
    int setweapon(int typ, int create);
    std::shared_ptr<Titem> getweapon(int typ) const;
    std::shared_ptr<Titem> giveweapon(int typ);
    void setprevweapon(int typ);
    void bestweapon();
    void freeweapons();

    // Firing (the held item's rounds and one bullet). `getammo` answers 1
    // for a type that uses no ammunition; `shoot` takes its spread from the
    // shared table at `random` and advances it.
    int getammo() const;
    void decammo();
    void shoot(int mode, int offset, int damage, int typ, int reach, int left, int right);
    void shoot_recoil(int mode, float angle, int damage, int typ, int reach);

    // Damage bookkeeping for kill assists.
    void takeDamage(int attacker, int amount);
    void resetDamageTaken();
    void resetDamageFrom();
    // The player other than the killer who did the most damage (at least 42)
    // in this life, the lowest id on a tie; 0 for none or with assists off.
    int getAssist(int killer) const;
    static int assistsExist();

    // The per-frame update of every record in list order; a record removed
    // meanwhile is skipped.
    static void update();

    // The per-frame pass of the world tick: the client draws the players.
    // Drawing goes to the neutral media layer, but its bookkeeping is real
    // everywhere: it resets the per-frame animation fields, keeps the skin in
    // range and takes numbers from the shared random generator.
    static void drawAll();
    void draw();
    // The body's animation frame for the held weapon.
    int getFrame();
    std::shared_ptr<TImage> getArmorImage() const;
    std::shared_ptr<TImage> getAvatarImage() const;
    void drawAvatarRect(int x, int y, int w, int h) const;
    int drawFlag(int x, int y);
    int getFlagID() const;
    void drawflashlight(int radius) const;
    // The tile logic for the tile the player stands on.
    void tilepos(int a);
    // Moves the player towards (x, y); `steps` 1 makes footsteps, `collide`
    // 1 stops at walls (game/move.h).
    void move(float x, float y, int steps, int collide);

private:
    void release();
};

// The local player of a client; none on a dedicated server.
inline std::shared_ptr<Tpl> e_player;
inline int player_self() { return e_player ? e_player->id : 0; }

}  // namespace zk
