/*
 * Counts what each address and player sends and decides whether a message, a named request or an
 * answer may go through. A refusal by the message or named guards can be booked as a violation,
 * and enough of those put the address on the ignore list of `Tudp_ignore`. Separately, the ledger
 * turns received bytes into credit that answers spend. All tables are file-wide state without a
 * lock and age by the shared clock `ms`. `TSimpleProt::UpdateSec` has to run once a second, since
 * it alone reopens the information cap during play.
 */
#include "net/floodguard.h"

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <list>
#include <unordered_map>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "game/session.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Tables are swept of ended entries when they have doubled since the last
// sweep, which keeps the work per message constant on average.
constexpr size_t kSweepMin = 64;

// Runs before an insertion, so the new entry is never swept. With 64 entries of which 50 are live
// the next sweep waits for 100; with 10 live it waits for 64 again.
template <class Map, class Pred>
void sweep_if_grown(Map& map, size_t& threshold, Pred ended) {
    if (map.size() < threshold) return;
    std::erase_if(map, ended);
    threshold = std::max(kSweepMin, 2 * map.size());
}

// Milliseconds between two `ms` stamps, without sign, across the clock's wrap.
int64_t distance(int32_t a, int32_t b) {
    // The subtraction is done unsigned because signed overflow is undefined. From 2147483647 to
    // -2147483648, one tick across the wrap, the result is 1. Widening before the negation keeps
    // the lowest 32-bit value representable.
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    return d < 0 ? -static_cast<int64_t>(d) : d;
}

struct Counters {
    std::unordered_map<uint64_t, Tfloodguard> map;
    size_t threshold = kSweepMin;
};
Counters ext_counters, int_counters;

// The comparison is strict: with a window of 3000 a message 3000 ms after the stamp still belongs
// to it, one at 3001 opens a new window.
bool window_ended(const Tfloodguard& c) { return distance(ms, c.stamp) > c.frame; }

// The window count of one counter table: 1 allows.
int count_message(Counters& table, uint64_t key, int32_t ip, uint8_t player, uint8_t msg, uint8_t limit,
                  uint16_t window, bool internal, bool proves) {
    // The window is fixed: later messages raise the count but leave the stamp alone. With limit 60
    // and window 3000 the first 60 messages pass and the rest are refused until the window ends.
    auto it = table.map.find(key);
    if (it == table.map.end() || window_ended(it->second)) {
        // Only a missing key makes the table grow, so only then is a sweep considered; an ended
        // entry is overwritten in place. The sweep may erase entries, so the iterator is not used
        // after it.
        if (it == table.map.end()) sweep_if_grown(table.map, table.threshold, [](const auto& e) {
            return window_ended(e.second);
        });
        table.map[key] = Tfloodguard{ip, player, msg, 1, ms, window};
        return 1;
    }
    Tfloodguard& c = it->second;
    // Stopping at 255 keeps the byte from wrapping to 0, which would let a running flood through
    // again.
    if (c.count < 255) ++c.count;
    if (c.count <= limit) return 1;
    // An address already ignored is refused without another warning or violation.
    if (Tudp_ignore::isIgnored(ip, 0)) return 0;
    if (set_debug != 0) {
        if (internal)
            con(u"\u00A9255000000FLOOD WARNING (INT): " + ip_to_dotted(ip) + u" (" + str(int32_t(player)) +
                u") seems To flood msg ID " + str(int32_t(msg)) + u".");
        else
            con(u"\u00A9255000000FLOOD WARNING (EXT): " + ip_to_dotted(ip) + u" seems to flood msg ID " +
                str(int32_t(msg)) + u".");
    }
    // Refusals in the player table are always booked. Those in the address table need proof of the
    // address and no player there.
    if (internal || (proves && !floodguard_address_has_player(ip))) Tfloodvio::add(ip);
    return 0;
}

// Violations in order of first violation, with an index by address.
struct Violation {
    int32_t ip = 0;
    int count = 0;
    int32_t stamp = 0;  // `ms` of the last violation
};
// The index holds list iterators, which stay valid while other elements come and go. Both
// containers have to change together, or an iterator is left dangling.
std::list<Violation> violations;
std::unordered_map<int32_t, std::list<Violation>::iterator> violation_index;

// Named counters, keyed by kind and address.
struct Named {
    // Renewed by every request, refused ones included, unlike the stamp of a message counter. The
    // duration stays the one given by the request that created the entry.
    int32_t stamp = 0;
    int32_t duration = 0;
    int counter = 0;
};
std::unordered_map<String, Named> named;
size_t named_threshold = kSweepMin;

// A negative difference, a stamp that lies ahead of the clock, also ends the entry.
bool named_ended(const Named& e) {
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(e.stamp));
    return d > e.duration || d < 0;
}

// The separator and the two address halves always take the last three units, so different pairs of
// id and address cannot give the same key. Address 0x12345678 is appended as 0x5678, then 0x1234.
String named_key(StringView id, int32_t ip) {
    String k(id);
    k.push_back(u'\0');
    k.push_back(static_cast<char16_t>(static_cast<uint32_t>(ip) & 0xFFFF));
    k.push_back(static_cast<char16_t>(static_cast<uint32_t>(ip) >> 16));
    return k;
}

// The ledger: per address, the bytes it may still be sent and when it last
// sent something.
struct Ledger {
    int64_t credit = 0;
    int32_t stamp = 0;
    // When the address last had a browser answer of each kind beyond its
    // credit, and whether it ever had one.
    std::array<int32_t, 2> browsed{};
    // A separate flag is needed because a stamp of 0 is also a possible clock value and cannot
    // stand for "never".
    std::array<bool, 2> browsed_once{};
};
std::unordered_map<int32_t, Ledger> ledgers;
size_t ledger_threshold = kSweepMin;
// The browser answers given beyond the credit in the current second, all
// addresses together.
int32_t allowance_second = 0;
int64_t allowance_spent = 0;

bool ledger_idle(const Ledger& l) { return distance(ms, l.stamp) > constants::kLedgerIdleMs; }

// An existing entry is returned even when idle, so callers that add credit first clear what is
// left from before the quiet time.
Ledger& ledger_of(int32_t ip) {
    auto it = ledgers.find(ip);
    if (it != ledgers.end()) return it->second;
    sweep_if_grown(ledgers, ledger_threshold, [](const auto& e) { return ledger_idle(e.second); });
    Ledger& l = ledgers[ip];
    l.stamp = ms;
    return l;
}

}  // namespace

bool floodguard_address_has_player(int32_t ip) {
    for (const auto& p : Tpl::list)
        if (p->net_mode == 1 && p->ip == ip) return true;
    // The player list of the last map counts only for the hold time after the change; later its
    // addresses lose this protection.
    if (distance(ms, e_changemap_players_at) <= constants::kMapChangeHoldMs)
        for (const auto& e : e_changemap_players)
            if (e.ip == ip) return true;
    return false;
}

namespace {
// The message takes the low 8 bits and the address the 32 above: 0x0100007F with message 27 gives
// 0x0100007F1B.
uint64_t floodguard_address_key(int32_t ip, uint8_t msg) { return (static_cast<uint64_t>(static_cast<uint32_t>(ip)) << 8) | msg; }
}  // namespace

int Tfloodguard::guard(int32_t ip, uint8_t msg, uint8_t limit, uint16_t window, bool proves) {
    if (set_sv_floodprot != 1) return 1;
    return count_message(ext_counters, floodguard_address_key(ip, msg), ip, 0, msg, limit, window, false, proves);
}

void Tfloodguard::forget(int32_t ip, uint8_t msg) { ext_counters.map.erase(floodguard_address_key(ip, msg)); }

namespace {
// Player 5 with message 60 gives 5 * 256 + 60 = 1340.
uint64_t player_key(uint8_t player, uint8_t msg) { return (static_cast<uint64_t>(player) << 8) | msg; }
}  // namespace

int Tfloodguard::iguard(uint8_t player, int32_t ip, uint8_t msg, uint8_t limit, uint16_t window) {
    if (set_sv_floodprot != 1) return 1;
    return count_message(int_counters, player_key(player, msg), ip, player, msg, limit, window, true, true);
}

void Tfloodguard::forget_player(uint8_t player) {
    // Erases the 256 possible keys directly instead of walking the table of all players.
    for (int msg = 0; msg < 256 && !int_counters.map.empty(); ++msg)
        int_counters.map.erase(player_key(player, static_cast<uint8_t>(msg)));
}

size_t Tfloodguard::extcount() { return ext_counters.map.size(); }
size_t Tfloodguard::intcount() { return int_counters.map.size(); }

// Violations are left out here; their list is bounded by `kFloodViolationsMax` instead.
void Tfloodguard::sweep() {
    for (Counters* t : {&ext_counters, &int_counters}) {
        std::erase_if(t->map, [](const auto& e) { return window_ended(e.second); });
        t->threshold = std::max(kSweepMin, 2 * t->map.size());
    }
    std::erase_if(named, [](const auto& e) { return named_ended(e.second); });
    named_threshold = std::max(kSweepMin, 2 * named.size());
    std::erase_if(ledgers, [](const auto& e) { return ledger_idle(e.second); });
    ledger_threshold = std::max(kSweepMin, 2 * ledgers.size());
}

void Tfloodguard::freeall() {
    ext_counters = Counters{};
    int_counters = Counters{};
}

void Tfloodvio::add(int32_t ip) {
    if (ip == korb_ip) return;
    auto found = violation_index.find(ip);
    if (found == violation_index.end()) {
        if (violations.size() >= constants::kFloodViolationsMax) {
            // The oldest address that is not yet over the threshold goes
            // first; when every address is, the oldest.
            auto victim = std::find_if(violations.begin(), violations.end(),
                                       [](const Violation& v) { return v.count < ViolationsForIgnore; });
            if (victim == violations.end()) victim = violations.begin();
            // The index entry goes first because its key is read from the list node, which the
            // next line destroys.
            violation_index.erase(victim->ip);
            violations.erase(victim);
        }
        violations.push_back(Violation{ip, 1, ms});
        violation_index[ip] = std::prev(violations.end());
        return;
    }
    Violation& v = *found->second;
    // The reset comes before the increment, so a violation after a long quiet counts as the first.
    if (distance(ms, v.stamp) > constants::kFloodViolationForgetMs) v.count = 0;
    v.stamp = ms;
    if (v.count < INT32_MAX) ++v.count;
    // The count is not cleared when the address is ignored. If the ignore time ends before the
    // violations are forgotten, a single further one ignores it again.
    if (v.count >= ViolationsForIgnore && !Tudp_ignore::isIgnored(ip, 0)) {
        con(u"\u00A9255000000SECURITY WARNING: " + ip_to_dotted(ip) +
            u" seems to be a hacker (flooding). Ignoring all future packets (" + str(set_sv_floodprotignoretime) +
            u" sec).");
        Tudp_ignore::add(ip, 0, set_sv_floodprotignoretime);
    }
}

// Old violations read as 0 but stay stored until `add` resets or evicts them.
int Tfloodvio::count(int32_t ip) {
    auto found = violation_index.find(ip);
    if (found == violation_index.end() || distance(ms, found->second->stamp) > constants::kFloodViolationForgetMs)
        return 0;
    return found->second->count;
}

size_t Tfloodvio::size() { return violations.size(); }

void Tfloodvio::freeall() {
    violations.clear();
    violation_index.clear();
}

// The request that reaches the limit is already refused: with limit 5, four pass and the fifth
// does not. The first request after a pause passes whatever the limit is.
int Tnamedguard::guard(StringView id, int32_t ip, int32_t duration, int limit, bool proves) {
    String key = named_key(id, ip);
    auto it = named.find(key);
    if (it != named.end() && named_ended(it->second)) {
        named.erase(it);
        it = named.end();
    }
    if (it == named.end()) {
        sweep_if_grown(named, named_threshold, [](const auto& e) { return named_ended(e.second); });
        named[key] = Named{ms, duration, 1};
        return 1;
    }
    Named& e = it->second;
    e.stamp = ms;
    if (e.counter < INT32_MAX) ++e.counter;
    if (e.counter < limit) return 1;
    if (Tudp_ignore::isIgnored(ip, 0)) return 0;
    if (set_debug != 0)
        con(u"\u00A9255000000FLOOD WARNING: " + ip_to_dotted(ip) + u" seems to flood msg type " + String(id) +
            u" - ignoring.");
    if (proves && !floodguard_address_has_player(ip)) Tfloodvio::add(ip);
    return 0;
}

size_t Tnamedguard::size() { return named.size(); }

void Tnamedguard::freeall() {
    named.clear();
    named_threshold = kSweepMin;
}

namespace {

// The addresses that asked for server information lately, with the stamp of
// their last request, and the same in order of those stamps (an entry there
// is stale when the table holds a newer stamp).
std::unordered_map<int32_t, int32_t> info_recent;
std::deque<std::pair<int32_t, int32_t>> info_recent_order;
// The second's admitted requests, all and those of addresses that asked
// lately, of each kind (0 information, 1 player lists).
std::array<int, 2> info_admitted{};
std::array<int, 2> info_admitted_known{};

// Drops from the front until the oldest entry is current, recent and within the size bound. If an
// address asked at 100 and 200, the pair with 100 is stale and goes without touching the table.
void info_forget_old() {
    while (!info_recent_order.empty()) {
        const auto [ip, stamp] = info_recent_order.front();
        auto at = info_recent.find(ip);
        const bool stale = at == info_recent.end() || at->second != stamp;
        if (!stale && distance(ms, stamp) <= constants::kInfoReqRecentMs &&
            info_recent.size() <= constants::kInfoReqRecentMax)
            break;
        if (!stale) info_recent.erase(at);
        info_recent_order.pop_front();
    }
}

}  // namespace

// The result is taken before the stamp is renewed, since afterwards every address would look
// recent. An address that keeps asking therefore stays known.
bool TSimpleProt::first_lately(int32_t ip) {
    auto [at, added] = info_recent.try_emplace(ip, ms);
    const bool first = added || distance(ms, at->second) > constants::kInfoReqRecentMs;
    at->second = ms;
    info_recent_order.emplace_back(ip, ms);
    // Every address asking once per stamp would grow the order without bound.
    if (info_recent_order.size() > 2 * constants::kInfoReqRecentMax) {
        std::erase_if(info_recent_order, [](const auto& e) {
            auto it = info_recent.find(e.first);
            return it == info_recent.end() || it->second != e.second;
        });
    }
    info_forget_old();
    return first;
}

// Known addresses stop at the limit less the kept share. If 10 of 40 were kept, they would get at
// most 30 answers, while new addresses could fill all 40.
bool TSimpleProt::admit(bool first_lately, bool ext) {
    const size_t k = ext ? 1 : 0;
    const int limit = ext ? LimitPerSecExt : LimitPerSec;
    const int kept = ext ? constants::kInfoReqExtFreshShare : constants::kInfoReqFreshShare;
    if (info_admitted[k] >= limit) return false;
    if (!first_lately && info_admitted_known[k] >= limit - kept) return false;
    ++info_admitted[k];
    if (!first_lately) ++info_admitted_known[k];
    return true;
}

void TSimpleProt::freeall() {
    info_recent.clear();
    info_recent_order.clear();
    info_admitted = {};
    info_admitted_known = {};
    InfoReq = InfoReqExt = 0;
}

void TSimpleProt::UpdateSec() {
    // The report uses the count of requests, since the admitted count never passes the limit: 45
    // requests are reported as 45 though at most 40 were admitted. It has to precede the resets
    // below.
    if (InfoReq > LimitPerSec)
        con(u"\u00A9255000000Info req. limit (40) exceeded (" + str(int32_t(InfoReq)) +
            u" reqs). Some requests were ignored. Caused by many players or attack.");
    if (InfoReqExt > LimitPerSecExt)
        con(u"\u00A9255000000Info req. limit ext. (20) exceeded (" + str(int32_t(InfoReqExt)) +
            u" reqs). Some requests were ignored. Caused by many players or attack.");
    InfoReq = 0;
    InfoReqExt = 0;
    info_admitted = {};
    info_admitted_known = {};
    Tfloodguard::sweep();
}

void Tsendledger::received(int32_t ip, int64_t bytes) {
    Ledger& l = ledger_of(ip);
    // Tested before the stamp is renewed, otherwise no ledger would ever look idle. After that,
    // 100 bytes received add 300 of credit, up to the cap.
    if (ledger_idle(l)) l.credit = 0;
    l.credit = std::min(l.credit + Factor * std::max<int64_t>(bytes, 0), constants::kLedgerCreditMax);
    l.stamp = ms;
}

// Looks the address up without creating an entry, so an unknown address does not fit, not even for
// 0 bytes.
bool Tsendledger::fits(int32_t ip, int64_t bytes) {
    auto it = ledgers.find(ip);
    return it != ledgers.end() && !ledger_idle(it->second) && it->second.credit >= bytes;
}

bool Tsendledger::allow(int32_t ip, int64_t bytes) {
    if (!fits(ip, bytes)) return false;
    // `fits` has shown that the entry exists and covers the bytes, so nothing is inserted here and
    // the credit does not fall below zero. Spending does not renew the stamp.
    ledgers[ip].credit -= bytes;
    return true;
}

// Unlike `received`, this adds the bytes one for one and does not apply the credit cap.
void Tsendledger::grant(int32_t ip, int64_t bytes) {
    Ledger& l = ledger_of(ip);
    if (ledger_idle(l)) l.credit = 0;
    l.credit += std::max<int64_t>(bytes, 0);
    l.stamp = ms;
}

// Only adds credit; the answer still has to pass `allow` to spend it. An address without a ledger
// entry gets nothing.
bool Tsendledger::browser_allowance(int32_t ip, int kind, int64_t bytes) {
    auto it = ledgers.find(ip);
    if (it == ledgers.end() || kind < 0 || kind > 1) return false;
    Ledger& l = it->second;
    const size_t k = static_cast<size_t>(kind);
    if (l.browsed_once[k] && distance(ms, l.browsed[k]) < constants::kBrowserAllowanceMs) return false;
    // This second starts with the first request at least 1000 ms after the last start, independent
    // of `UpdateSec`.
    if (distance(ms, allowance_second) >= 1000) {
        allowance_second = ms;
        allowance_spent = 0;
    }
    // Refused before anything is recorded, so the address keeps its turn and may ask again in the
    // next second.
    if (allowance_spent + bytes > constants::kBrowserAllowanceBytesPerSec) return false;
    allowance_spent += bytes;
    l.browsed[k] = ms;
    l.browsed_once[k] = true;
    l.credit += std::max<int64_t>(bytes, 0);
    return true;
}

size_t Tsendledger::size() { return ledgers.size(); }

void Tsendledger::freeall() {
    ledgers.clear();
    allowance_spent = 0;
    ledger_threshold = kSweepMin;
}

// Leaving shares the player table under number 253, so `forget_player` clears it too. Ten pass
// within 10 seconds; the eleventh gives false.
bool leave_floodguard(int player) {
    auto p = Tpl::get(player);
    return Tfloodguard::iguard(static_cast<uint8_t>(player), p ? p->ip : 0, 253, 10, 10000) == 1;
}

}  // namespace zk
