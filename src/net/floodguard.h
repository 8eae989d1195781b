// Rate guards for what peers can send in bulk: per-address and per-player
// message counters, named request kinds with a quiet period, violations that
// put an address on the transport's ignore list, the per-second cap on
// server-information answers, and a ledger that keeps the answers an address
// gets to requests needing no player in proportion to what it sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text.h"

namespace zk {

// One message counter. Counters live in hash tables (looked up in constant
// time); a counter whose window has ended counts like a missing one and is
// dropped.
struct Tfloodguard {
    int32_t ip = 0;
    uint8_t id = 0;      // player id (per-player counters only)
    uint8_t msg = 0;     // message id
    uint8_t count = 0;   // messages in the current window, stops at 255
    int32_t stamp = 0;   // `ms` at the start of the current window
    uint16_t frame = 0;  // window length in ms

    // 1 lets a message of a peer that is not a player through, 0 refuses it.
    // Always 1 while `mp_floodprot` is not 1. A refusal counts as a
    // violation of the address only when the message `proves` that its
    // sender receives there (it answers a challenge): a flood forged in an
    // address's name costs that address answers, never its place on the
    // ignore list.
    static int guard(int32_t ip, uint8_t msg, uint8_t limit, uint16_t window, bool proves = true);
    // The same for a joined player's game messages, counted by player id.
    static int iguard(uint8_t player, int32_t ip, uint8_t msg, uint8_t limit, uint16_t window);
    // Live counters of each kind (windows that have ended are not counted
    // once dropped).
    static size_t extcount();
    static size_t intcount();
    // Forgets the counters of a player id: called when the id is given to a
    // new player, who must not inherit what its last holder (or requests
    // forged in that holder's name) sent.
    static void forget_player(uint8_t player);
    // Forgets the address's counter of a message.
    static void forget(int32_t ip, uint8_t msg);
    // Drops every counter whose window has ended.
    static void sweep();
    static void freeall();
};

// Violations of one address. After the fifth the address is ignored for
// `mp_floodprotignoretime` seconds. The count starts again once the address
// has had none for `kFloodViolationForgetMs`.
struct Tfloodvio {
    static constexpr int ViolationsForIgnore = 5;
    static void add(int32_t ip);
    // Violations counted for the address (0 when none).
    static int count(int32_t ip);
    static size_t size();
    static void freeall();
};

// Named request kinds per address: a request refreshes the quiet period; the
// limit applies while the address does not pause for `duration` ms.
struct Tnamedguard {
    // 1 allows, 0 refuses. Not switched by `mp_floodprot`. As
    // `Tfloodguard::guard`, a refusal is a violation only when the request
    // `proves` its address.
    static int guard(StringView id, int32_t ip, int32_t duration, int limit, bool proves = true);
    static size_t size();
    static void freeall();
};

// Server-information answers per second. `InfoReq` and `InfoReqExt` count
// every request of the second (server information, player lists); the caps
// apply to the requests that passed their address's own guards, so that no
// address spends the others' share. Addresses that asked lately may take the
// cap less a part kept for addresses not heard from lately (a browser's first
// look): a flood from many addresses cannot hide the server from browsers.
struct TSimpleProt {
    static constexpr int LimitPerSec = 40;
    static constexpr int LimitPerSecExt = 20;
    static inline int InfoReq = 0;
    static inline int InfoReqExt = 0;
    // Notes a request of the address; true when it had not asked within
    // `kInfoReqRecentMs` (nor since it was forgotten for room).
    static bool first_lately(int32_t ip);
    // Whether a request that passed its address's guards may be answered in
    // this second (`ext`: a player list), counting it when it may.
    static bool admit(bool first_lately, bool ext);
    // Once a second: reports an exceeded limit and starts the next second.
    static void UpdateSec();
    // Forgets the addresses and the second's counts.
    static void freeall();
};

// What each address has earned by what it sent: three bytes out for every
// byte in, resends and acknowledgements included. Everything the server
// sends to a peer that has not proven it receives at its address (a join
// past its nonce check, the online-network master, a remote-control sender
// with the right password) is held to it, so that a forged source address
// cannot turn the server into an amplifier. The credit is kept apart from
// the connections (it outlives them) and is forgotten after a quiet minute.
struct Tsendledger {
    static constexpr int64_t Factor = 3;
    // Bytes received from the address.
    static void received(int32_t ip, int64_t bytes);
    // Whether that many bytes may go to the address now; when they may, they
    // are spent.
    static bool allow(int32_t ip, int64_t bytes);
    // The same question without spending: a sender need not build an answer
    // that cannot leave.
    static bool fits(int32_t ip, int64_t bytes);
    // Adds credit for output the address asked for with a proof of its own
    // (the output of an accepted remote command).
    static void grant(int32_t ip, int64_t bytes);
    // A server browser's answer beyond the credit: an address that sent
    // something may have one answer of each kind (0 server information, 1
    // player list) every `kBrowserAllowanceMs`, and all addresses together
    // at most `kBrowserAllowanceBytesPerSec` of them. When it may, the bytes
    // are added to its credit for the answer to spend.
    static bool browser_allowance(int32_t ip, int kind, int64_t bytes);
    static size_t size();
    static void freeall();
};

// Whether a joined player plays from the address, or a player of the last
// map played there and may still be joining again after the map change:
// violations of the guards for peers that are not players never ignore such
// an address, since their source addresses can be forged and the rejoins of
// many players behind one address are no flood.
bool floodguard_address_has_player(int32_t ip);

}  // namespace zk
