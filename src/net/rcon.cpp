/*
 * Carries remote control in both directions: a server checks and runs commands, and a client sends
 * them and shows what comes back. Requests arrive as message 241 from players, with both fields
 * encrypted, or as 242 in plain text from any address, and both end in game_rcon_serve. Failed
 * passwords are counted by address in a list and an index that change together, and they lead to
 * lockouts that grow longer. While a command runs, the p_rcon variables tell con_send where the
 * output goes, so they are set before the command and the mode is cleared after it. Message 236
 * only tests a password.
 */
#include "net/rcon.h"

#include <algorithm>
#include <list>
#include <unordered_map>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/events.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/player.h"
#include "net/above.h"
#include "net/crypt.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// The keys are settings (their defaults in the constants file).
const String& pw_key() { return set_rcon_pwkey; }
// Passwords and answer codes use the password key, while commands and answer texts use this one.
// Both ends need the same pair of settings to read each other.
const String& cmd_key() { return set_rcon_cmdkey; }

// A peer's text in a console line: control characters become "?", so that
// it cannot end the line and forge another.
String rcon_shown(StringView text) {
    String out(text);
    for (auto& c : out)
        if (c < 32 || c == 127) c = u'?';
    return out;
}

bool rcon_from_joined_server() {
    return udp_con && udp_con->ip == e_server_ip && udp_con->port == e_server_port;
}

// Leading blanks, an optional sign, then digits up to the first other
// character; no digits gives 0.
int64_t leading_integer(StringView text) {
    // For example, " -12ab" gives -12 and "+7" gives 7. The value is built unsigned, so too many
    // digits wrap around instead of overflowing a signed number.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    // Either sign is stepped over, but only a minus makes the result negative.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = v * 10 + (text[i] - u'0');
    return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

// Failed attempts in order of first failure, with an index by address. A
// lockout runs until `until`; each one of an address lasts twice the one
// before.
struct Fail {
    // Also the key in the index, so that a record being evicted can find its own index entry.
    int32_t ip = 0;
    int attempts = 0;
    // Outlives the lockout itself: checkfail resets the attempts but not this count, which is what
    // makes the next lockout longer.
    int lockouts = 0;
    bool locked = false;
    // Has a meaning only while `locked` is set.
    int32_t until = 0;
};

// Whether the lockout of a record still runs at `ms`.
bool lock_runs(const Fail& f) {
    // The signed value of the unsigned difference keeps the comparison right when the millisecond
    // clock wraps, as long as the two times are less than 2^31 ms apart.
    return f.locked && static_cast<int32_t>(static_cast<uint32_t>(f.until) - static_cast<uint32_t>(ms)) > 0;
}

void start_lockout(Fail& f) {
    int64_t length = constants::kRconLockoutMs;
    // Doubles the base length once for each earlier lockout: the first lasts the base time, the
    // second twice and the third four times that. Stopping at the maximum also keeps the product
    // from overflowing, however high the count is.
    for (int i = 0; i < f.lockouts && length < constants::kRconLockoutMaxMs; ++i) length *= 2;
    length = std::min<int64_t>(length, constants::kRconLockoutMaxMs);
    f.locked = true;
    f.until = static_cast<int32_t>(static_cast<uint32_t>(ms) + static_cast<uint32_t>(length));
    if (f.lockouts < 64) ++f.lockouts;
}

// List iterators stay valid when other records are added or removed, which is why the index may
// hold them. Each change to one container needs the matching change to the other.
std::list<Fail> fails;
std::unordered_map<int32_t, std::list<Fail>::iterator> fail_index;

// Bytes waiting to leave on a connection.
int64_t queued_bytes(const Tudp_con& c) {
    // Counts only packets not yet done, each with two bytes on top of its contents.
    // game_rcon_serve calls this before and after a command and takes the difference as the size
    // of the output.
    int64_t n = 0;
    for (const auto& p : c.out)
        if (p->done == 0) n += p->size() + 2;
    return n;
}

void window_line(const String& line) {
    rcon_window_line(line);
}

void rcon_answer(const String& code, int ext) {
    // A 241 answer is a reliable packet to a player and is encrypted. A 242 answer is plain and
    // unreliable, and is dropped without notice when the ledger has no room: a one-character code
    // needs 2 + 1 + 1 + 1 + 2 = 7 bytes.
    if (ext == 0) {
        auto p = udp_con->Createpacket(1, 0);
        p->wbyte(241);
        p->wsstr(korb_crypt(code, pw_key(), 0));
        p->wstr(korb_crypt(u"", cmd_key(), 0));
        return;
    }
    // The answer to anyone who asks: held to the address's ledger.
    if (!Tsendledger::fits(udp_con->ip, 2 + 1 + 1 + static_cast<int64_t>(code.size()) + 2)) return;
    auto p = udp_con->Createpacket(0, 0);
    p->wbyte(242);
    p->wsstr(code);
    p->wstr(u"");
}

}  // namespace

String rcon_masked(StringView command) { return parse_masked(command); }

void Trconfail::addfail(int32_t ip) {
    auto found = fail_index.find(ip);
    if (found == fail_index.end()) {
        if (fails.size() >= constants::kRconFailsMax) {
            // The oldest address not yet refused goes first; when every
            // address is refused, the oldest.
            auto victim = fails.begin();
            // Searches from the oldest record for one still below the limit, so that a flood of
            // new addresses does not push out those being refused. With the limit at 0 nobody is
            // refused and the first record matches at once.
            for (auto it = fails.begin(); it != fails.end(); ++it)
                if (set_sv_maxrconfails == 0 || it->attempts < set_sv_maxrconfails) {
                    victim = it;
                    break;
                }
            // The index entry goes first, because its key is read from the record that the next
            // line destroys.
            fail_index.erase(victim->ip);
            fails.erase(victim);
        }
        // A first failure is stored without comparing it to the limit. With a limit of 1,
        // checkfail starts the lockout at the next attempt.
        fails.push_back(Fail{ip, 1});
        fail_index[ip] = std::prev(fails.end());
        return;
    }
    Fail& f = *found->second;
    // The count stops here, so it cannot overflow under endless attempts.
    if (f.attempts >= 100000) return;
    ++f.attempts;
    // With a limit of 5, the fifth failure starts the lockout. Failures during a running lockout
    // still count but do not extend it.
    if (set_sv_maxrconfails != 0 && f.attempts >= set_sv_maxrconfails && !f.locked) start_lockout(f);
    switch (f.attempts) {
        case 5:
        case 10:
        case 50:
        case 100:
        case 1000:
        case 5000:
        case 10000:
            // When the count equals the limit, this warning is left out because checkfail prints
            // its own at the next attempt.
            if (f.attempts != set_sv_maxrconfails)
                con(kRed + u"WARNING: " + str(int32_t(f.attempts)) + u" failed RCon attempts from " + ip_to_dotted(ip) +
                    u" (maybe a brutefore attack)");
            break;
        default: break;
    }
}

// Returns 1 when the address may try and 0 when it is refused. It is not a plain query: it can end
// a lockout, start one and print warnings.
int Trconfail::checkfail(int32_t ip) {
    if (set_sv_maxrconfails == 0) return 1;
    auto found = fail_index.find(ip);
    if (found == fail_index.end()) return 1;
    Fail& f = *found->second;
    if (f.locked && !lock_runs(f)) {
        // The lockout is over: the address may try again; the next one lasts longer.
        f.locked = false;
        // Gives the address a full set of attempts again. The record and its lockout count stay
        // until a successful command frees them or the record is evicted.
        f.attempts = 0;
    }
    if (f.attempts < set_sv_maxrconfails) return 1;
    // Reached without a lock when the first failure already met the limit, or when the limit was
    // lowered after the failures were counted.
    if (!f.locked) start_lockout(f);
    // Callers add a failure after each refusal, which moves the count past the limit, so the two
    // lines are not repeated for every further attempt.
    if (f.attempts == set_sv_maxrconfails) {
        const String address = ip_to_dotted(ip);
        con(kRed + u"WARNING: Too many failed RCon attempts (" + str(int32_t(set_sv_maxrconfails)) + u") from " +
            address + u"!");
        con(kRed + u"WARNING: All following RCon attempts from " + address + u" will be ignored (mp_maxrconfails)");
    }
    return 0;
}

void Trconfail::freefails(int32_t ip) {
    auto found = fail_index.find(ip);
    if (found == fail_index.end()) return;
    // The record is erased through the iterator in the index entry, so the entry itself must go
    // last.
    fails.erase(found->second);
    fail_index.erase(found);
}

void Trconfail::freeall() {
    fails.clear();
    fail_index.clear();
}

void rcon_forget_fails() { Trconfail::freeall(); }

int Trconfail::attempts(int32_t ip) {
    auto found = fail_index.find(ip);
    return found == fail_index.end() ? 0 : found->second->attempts;
}

size_t Trconfail::size() { return fails.size(); }

// An entry starting with k names a korbid and one starting with s a steamid, in either case of
// letter. A bare number is taken as a steamid from 16 characters on: "k12" and "12" both mean
// korbid 12.
int rcon_hasAccess(const Tpl& player) {
    for (const auto& raw : split(set_sv_rconusers, u",")) {
        const String entry = lower(trimstr(raw));
        if (entry.empty()) continue;
        bool steam;
        int64_t value;
        if (entry[0] == u'k') {
            steam = false;
            value = leading_integer(trimstr(entry.substr(1)));
        } else if (entry[0] == u's') {
            steam = true;
            value = leading_integer(trimstr(entry.substr(1)));
        } else {
            steam = entry.size() >= 16;
            value = leading_integer(entry);
        }
        // Values of 0 or less never match, so an entry without digits cannot let in a player whose
        // account id is 0.
        if (value > 0 && value == (steam ? player.steamid : player.korbid)) return 1;
    }
    return 0;
}

void game_rcon(const String& password, const String& command, int ext) {
    // On a client the `password` argument carries the server's answer code. Codes 1 to 5 choose a
    // fixed message, and with another code the text itself is shown, or nothing if it is empty.
    if (e_server == 0) {
        String message;
        if (password == u"1") message = kRed + u"RCon: Wrong RCon password. Use rcon_password to change it.";
        else if (password == u"2") message = kRed + u"RCon: Server does not allow remote control (no RCon password set).";
        else if (password == u"3") message = kRed + u"RCon: Too many remote control attempts with wrong password!";
        else if (password == u"4") message = kRed + u"RCon: Wrong rcon password.";
        else if (password == u"5")
            message = kRed + u"RCon: Only certain K.O.R.B./Steam users are allowed to use RCon on this server.";
        else message = command;
        if (message.empty()) return;
        con(message);
        window_line(message);
        return;
    }
    game_rcon_serve(password, command, ext);
}

void game_rcon_serve(const String& password, const String& command, int ext) {
    if (!udp_con) return;
    const int32_t ip = udp_con->ip;
    const int port = udp_con->port;
    const String from = ip_to_dotted(ip) + u":" + str(int32_t(port));
    // Between games no value is in force yet: the configured one holds.
    const String rcon = trimstr(set_sv_rcon[e_server == 1 ? 1 : 0]);
    // May be null, since a 242 request can come from an address without a player. Such a sender
    // has access only while the list of allowed users is empty.
    auto player = Tpl::getbyipport(ip, port);
    const bool access = set_sv_rconusers.empty() || (player && rcon_hasAccess(*player) == 1);

    if (rcon.empty()) {
        con(kRed + u"WARNING: Failed RCon attempt from " + from + u", rcon disabled (cmd: " + rcon_shown(rcon_masked(command)) + u")");
        return rcon_answer(u"2", ext);
    }
    // Comes before the password comparison, so during a lockout even the right password is refused
    // with code 3.
    if (set_sv_maxrconfails != 0 && Trconfail::checkfail(ip) == 0) {
        Trconfail::addfail(ip);
        return rcon_answer(u"3", ext);
    }
    if (!secret_equal(trimstr(password), rcon)) {
        con(kRed + u"WARNING: Failed RCon attempt from " + from + u", wrong PW (cmd: " + rcon_shown(rcon_masked(command)) + u")");
        Trconfail::addfail(ip);
        return rcon_answer(ext == 0 ? u"1" : u"4", ext);
    }
    // Tested only after the password, so code 5 goes only to a sender who knew it. No failure is
    // counted here.
    if (!access) {
        con(kRed + u"WARNING: Failed RCon attempt from " + from + u", no permission (cmd: " + rcon_shown(rcon_masked(command)) + u")");
        return rcon_answer(u"5", ext);
    }

    // con_send reads this address for each reply line, so it must be in place before the hook or
    // the parser prints anything.
    p_rconip = ip;
    p_rconport = port;
    if (player) player->validrconpw = 1;
    if (set_sv_localrconoutput == 1)
        con(String(ext == 1 ? u"Parse RCon ext. (" : u"Parse RCon (") + from + u"): " + rcon_shown(rcon_masked(command)));
    p_rconmode = ext == 1 ? 2 : 1;
    // The output goes to a sender who proved the password: it is not held
    // to what the sender's address sent.
    const auto out_con = Tudp_con::get(ip, static_cast<uint16_t>(port), 1);
    // The level before the command runs, so that packets already waiting are not counted as its
    // output.
    const int64_t queued = queued_bytes(*out_con);
    // A result other than 0 means the hook dealt with the command, and the parser is skipped.
    int handled = hook_int(HOOK_RCON, command, player ? player->id : 0, ip_to_dotted(ip), port);
    // Set only after the hook has run, so it covers the parser alone.
    if (set_sv_localrconoutput == 0) con_silent = 1;
    if (handled == 0) parse(command);
    p_rconmode = 0;
    con_silent = 0;
    // Credits the address with what the command added to the queue. If the queue shrank in the
    // meantime the difference is negative, and 0 is granted.
    Tsendledger::grant(ip, std::max<int64_t>(0, queued_bytes(*out_con) - queued));
    Trconfail::freefails(ip);
}

int n236_rconcheck() {
    if (e_server == 1) {
        if (udp_p->avail() < 2) return kNetMalformed;
        if (!udp_con || game_net_pid(udp_con->ip, udp_con->port) < 1) return kNetBadSender;
        const int32_t ip = udp_con->ip;
        String hidden = udp_p->rsstr();
        // A refused address gets no reply, but the attempt still counts. This runs before the
        // flood guard, so attempts the guard would drop are counted as well during a lockout.
        if (set_sv_maxrconfails != 0 && Trconfail::checkfail(ip) == 0) {
            Trconfail::addfail(ip);
            return kNetOk;
        }
        if (set_sv_floodprot == 1 && !Tfloodguard::guard(ip, 236, 50, 10000)) return kNetOk;
        const String given = korb_crypt(hidden, pw_key(), 1);
        // The reply repeats the password that was tested, followed by one verdict byte, 1 for
        // correct. Each branch below has to write exactly one byte, or the client cannot read the
        // message.
        auto p = udp_con->Createpacket(1, 0);
        p->wbyte(236);
        p->wsstr(korb_crypt(given, pw_key(), 0));
        if (trimstr(set_sv_rcon[1]).empty()) {
            p->wbyte(0);
            Trconfail::addfail(ip);
        } else if (secret_equal(set_sv_rcon[1], given)) {
            p->wbyte(1);
            if (auto pl = Tpl::getbyipport(ip, udp_con->port)) pl->validrconpw = 1;
        } else {
            p->wbyte(0);
            Trconfail::addfail(ip);
        }
        return kNetOk;
    }
    if (!rcon_from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < 3) return kNetMalformed;
    String text = korb_crypt(udp_p->rsstr(), pw_key(), 1);
    if (udp_p->avail() < 1) return kNetMalformed;
    int verdict = udp_p->rbyte();
    // An answer about a password that has since been changed here is ignored, so it cannot set the
    // state for the new one.
    if (text != set_rcon_pw) return kNetOk;
    set_rcon_authstate = verdict == 1 ? 1 : 0;
    if (set_debug != 0) con(verdict == 1 ? u"\u00A9000255000rcon pw is correct" : u"\u00A9255000000rcon pw is wrong");
    return kNetOk;
}

void rcon_login_reset() { set_rcon_authstate = 0; }

int n241_rcon() {
    if (e_server == 1) {
        if (udp_p->avail() < 3) return kNetMalformed;
        // Unlike 242, this message is accepted only from an address that belongs to a player.
        if (!udp_con || game_net_pid(udp_con->ip, udp_con->port) < 1) return kNetBadSender;
        String password = korb_crypt(udp_p->rsstr(), pw_key(), 1);
        if (udp_p->avail() < 2) return kNetMalformed;
        String command = korb_crypt(udp_p->rstr(), cmd_key(), 1);
        // The guard comes after both fields are read, so a dropped request still leaves the read
        // position at the next message in the packet.
        if (set_sv_floodprot == 1 && !Tfloodguard::guard(udp_con->ip, 241, 20, 10000)) return kNetOk;
        game_rcon(password, command, 0);
        return kNetOk;
    }
    if (!rcon_from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < 3) return kNetMalformed;
    // Here the first field is an answer code, which game_rcon turns into a message.
    String code = korb_crypt(udp_p->rsstr(), pw_key(), 1);
    String text = korb_crypt(udp_p->rstr(), cmd_key(), 1);
    game_rcon(code, text, 0);
    return kNetOk;
}

int n242_rcon() {
    if (e_server == 1) {
        if (udp_p->avail() <= 2) return kNetMalformed;
        String password = udp_p->rsstr();
        if (udp_p->avail() <= 1) return kNetMalformed;
        String command = udp_p->rstr();
        // Anyone may send it from any source address: a flood costs answers only.
        if (set_sv_floodprot == 1 && !Tfloodguard::guard(udp_con->ip, 242, 20, 10000, false)) return kNetOk;
        game_rcon(password, command, 1);
        return kNetOk;
    }
    // The remote window may have asked a server that this process never joined, so answers from
    // the address game_rconsend stored are accepted too.
    const bool from_window = udp_con && udp_con->ip == men_w_rc_svip && udp_con->port == men_w_rc_svport;
    if (!rcon_from_joined_server() && !from_window) return kNetBadSender;
    if (udp_p->avail() <= 2) return kNetMalformed;
    String code = udp_p->rsstr();
    String text = udp_p->rstr();
    game_rcon(code, text, 1);
    return kNetOk;
}

void game_rconsend(const String& address, const String& password, const String& command) {
    int32_t ip;
    int port;
    int colon = find(address, u":");
    // Without a colon the default port is used. Otherwise "host:5000" is split into the host
    // "host" and the port 5000.
    if (colon < 0) {
        ip = GetHostIPInt(address);
        port = 36963;
    } else {
        ip = GetHostIPInt(mid(address, 0, colon));
        port = to_int(mid(address, colon + 1));
    }
    if (ip == 0 || port <= 0 || port > 65535) return window_line(kRed + u"ERROR: Invalid server address!");
    if (password.empty()) return window_line(kRed + u"ERROR: You have to enter a password!");
    if (command.empty()) return window_line(kRed + u"ERROR: You have to enter a command!");
    // Input errors are reported even without a socket, but a valid command is then dropped without
    // a message.
    if (!udp) return;
    auto c = Tudp_con::get(ip, static_cast<uint16_t>(port), 1);
    auto p = c->Createpacket(0, 1);
    p->wbyte(242);
    p->wsstr(password);
    p->wstr(command);
    c->sendnow(p);
    // Remembered so that n242_rcon accepts the answer. Only the latest address is kept, so a late
    // answer from an earlier one is refused unless it is the joined server.
    men_w_rc_svip = ip;
    men_w_rc_svport = port;
    window_line(u"\u00A9075075075> " + command);
}

void rcon_remote_line(const String& line) {
    con(line);
    Tconhandleremote::handle(line);
    window_line(line);
}

void rcon_send_command(const String& command) {
    auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1);
    if (!c) return;
    auto p = c->Createpacket(1, 0);
    // Queued as a reliable packet, in the field order n241_rcon reads: password first, then
    // command.
    p->wbyte(241);
    p->wsstr(korb_crypt(set_rcon_pw, pw_key(), 0));
    p->wstr(korb_crypt(command, cmd_key(), 0));
}

void Tconhandleremote::handle(const String& line) {
    // The heading switches list reading on. Another line of dashes, or a line that does not look
    // like a player, switches it off, so the state has to last between calls.
    if (line == u"----- List of Players -----") {
        mode = 1;
        return;
    }
    if (starts_with(line, u"-----")) {
        mode = 0;
        return;
    }
    if (mode != 1) return;
    if (starts_with(line, u"\u00A9") && contains(line, u",") && contains(line, u"#")) {
        auto parts = split(line, u",");
        // Skips 11 characters: the colour sign, its nine digits and one more. In a line starting
        // with "©000255000#7" the number therefore begins at the 7. An unknown player is passed
        // over and the list stays open.
        auto p = Tpl::get(to_int(mid(parts[0], 11)));
        if (!p) return;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (starts_with(parts[i], u" IP ")) {
                // The address is taken only when there is exactly one colon, so both parts are
                // present. Otherwise the player's stored address stays as it was.
                auto pieces = split(trimstr(replace_all(parts[i], u" IP ", u"")), u":");
                if (pieces.size() == 2) {
                    p->ip = dotted_to_ip(pieces[0]);
                    p->port = static_cast<uint16_t>(to_int(pieces[1]));
                }
            } else if (starts_with(parts[i], u" KORB #")) {
                p->korbid = to_long(replace_all(parts[i], u" KORB #", u""));
            }
        }
        return;
    }
    mode = 0;
}

}  // namespace zk
