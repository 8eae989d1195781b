// The online-network client: the master connection, the start-up check of
// version and news, the public server listing, the browser's server list, NAT
// hole punching, the readers of the master's messages, the network data file
// and the stored login, the account checks of joiners and the login of this
// process's own account.
#pragma once

#include <cstdint>
#include <memory>

#include "console/above.h"
#include "core/list.h"
#include "core/text.h"
#include "net/udp/udp.h"

namespace zk {

// ---- the master connection and the start-up check ----

// Master address list: "|"-separated host names or dotted addresses.
inline String korb_host;
inline String korb_newsstamp;
inline std::shared_ptr<Tudp_con> korb_con;
// 1 when the master's version differs from this program's; its version text.
inline int korb_needupdate = 0;
inline String korb_needupdateto;
inline int korb_serverlist_mode = 0, korb_serverlist_update = 0;
// Start-ups restarted by a ">sethost" news line this run (at most one).
inline int korb_sethost_restarts = 0;

// An address field on the wire: the four bytes in dotted order (127.0.0.1
// travels as 7F 00 00 01).
void korb_waddr(Tudp_p& p, int32_t ip);
int32_t korb_raddr(Tudp_p& p);

// The start-up: address file, offline test, master address, game socket and
// the version and news check; blocks until the check ends.
void korb_ini();
// The listing step (on `sec_over` frames, or at once with force 1).
void korb_server(int force = 0);
// A listed server that quits: the removal leaves at once.
void korb_server_remove_now();
// The master's connection, fetched afresh (unreliable-only connections are
// dropped by the transport).
void korb_resetconnection();
// A new unreliable packet to the master, or null without socket or master.
std::shared_ptr<Tudp_p> korb_packet();
// One message from the master; `id` already read. A handler's result.
int korb_message(int id);
void korb_requestserverlist();
void korb_readserverlist();
void korb_punchhole(int32_t ip, int port);
void korb_natholepunching();
void korb_readipcheck();

// ---- network data file and stored login ----

void korb_loaddata();
void korb_savedata();
// The stored login into set_korbp (an old-format file is read once).
void korb_password_load();
// Stores the password of the client's options (the dialog's password field).
void korb_password_save();
void korb_password_load_fallback();
// The machine key of the stored login for the save stamp s.
String korb_machine_key(int32_t s);

// ---- account checks of joiners ----

struct Tkorb_ureq {
    int32_t ip = 0;
    int32_t port = 0;
    int32_t userid = 0;
    String name, spray;
    int32_t joinmode = 0;
    int32_t screenResX = 0, screenResY = 0;
    String loc, loc_iso;
    int64_t steamid = 0;
    String steamname;
    int32_t steamos = 0;
    String korbname;
    int32_t screen4by3 = 0, screenWin = 0, microphoneSupport = 0;
    std::shared_ptr<Tudp_con> con;
    int32_t attempts = 0;

    static inline TList<Tkorb_ureq> list;

    // Registers the check of a joiner who claims an account (a repeated
    // request from the same address and port renews its check). 0 when no
    // master is known: nothing is registered, and a joiner the handshake
    // would hold has been answered as on a time-out (code 7 under
    // sv_korbonly, else admitted without the account).
    static int add(int32_t ip, int32_t port, int32_t userid, const String& name, const String& spray,
                    int32_t joinmode, int32_t screenResX, int32_t screenResY, int64_t steamid,
                    const String& steamname, int32_t steamos, const String& korbname, const String& loc,
                    const String& loc_iso, int32_t screen4by3, int32_t microphoneSupport, int32_t screenWin,
                    const std::shared_ptr<Tudp_con>& con);
    // Once a second: keeps the joiners' connections, asks the master again,
    // times checks out.
    static void update();
    static void getanswer(int32_t ip, int32_t id);
    // The check's connection while the transport still has it, else null.
    std::shared_ptr<Tudp_con> live_con() const;
};
void korb_readclientcheck();

struct Tkorb_clientname {
    int32_t id = 0;
    String name;

    static inline TList<Tkorb_clientname> list;
    static String getname(int32_t id);
    static void add(int32_t id, const String& name, int quiet);
    static void readnames();
};

// ---- update notice ----

void korb_showupdatescreen();

// ---- own account login ----

inline int korb_user_mode = 0;  // 0 logged out, 1 logged in, 2 refused
inline String korb_uname;
inline String korb_login_uname, korb_login_upw;
inline int korb_user_newsupdate = 0;
inline int korb_newmessages = 0;
inline int korb_forcerelogin_cooldown = 0;

void korb_user();
void game_join_refresh_korb_login();
void korb_logout();
void korb_forcelogin();
void korb_requestusernews();
// The master's replies 10, 11, 12, 16 and 17.
int korb_read_ping();
int korb_read_login();
int korb_read_logout();
int korb_read_state();
void korb_readnews();

}  // namespace zk
