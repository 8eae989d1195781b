// The contract every game message handler shares, in one place: which side
// may receive the message, who sent it, whether the body is long enough, its
// fields read in wire order, the sender's flood guard from one table, the
// handler's state checks and its one game call. A handler states only its
// rule (fields and exceptions to the common order), its checks and its call.
#pragma once

#include <array>
#include <cstdint>

#include "core/helpers.h"
#include "net/net.h"

namespace zk {

// Who sends a message: both ends, only clients (result 3 at a client before
// anything is read) or only the server (3 at the server).
enum class MsgDir : uint8_t { Both, FromClient, FromServer };

// The limit of one flood-guarded message (and sub-type, -1 for all): at most
// `limit` per `window` ms; a refused message ends its handler with `refused`.
struct FloodLimit {
    uint8_t msg;
    int sub;
    uint8_t limit;
    uint16_t window;
    int refused;
};
// The limit of a message, or null when it is not guarded.
const FloodLimit* flood_limit(uint8_t msg, int sub = -1);
// The player's guard for a message: true lets it through; on a refusal
// `result` holds the table's result. Unguarded messages always pass.
bool flood_pass(int pid, uint8_t msg, int sub, int& result);

// The fields of a message, in wire order, as integers; the texts in their
// own order (a text field's integer is its length).
struct MsgFields {
    std::array<int, 10> v{};
    std::array<String, 2> text;
    int operator[](int i) const { return v[static_cast<size_t>(i)]; }
};

// An angle field in degrees, exact both ways with the writers.
inline float msg_angle(int fraction) { return RotationFromShortToFloat(static_cast<float>(fraction)); }

// One message's rule. Fields are letters: 'b' byte, 'w' uint16, 'a' angle16
// (as uint16), 's' int16, 'i' int32, 'c' coord16 (stored in world units), and
// 'p' a player id byte: as a client's first field it names the acting player,
// and a message naming nobody who exists does nothing; 't' a short text, 'l' a
// long text and 'W' a wide text (their count fields count towards the need).
struct MsgRule {
    uint8_t id;
    MsgDir dir;
    const char* server = "";  // what a client sends
    const char* client = "";  // what the server sends
    int server_need = -1;     // body bytes needed; -1 the fields' size, 0 no test
    int client_need = -1;
    bool read_first = false;  // the server reads before it refuses a sender that is no player
};

// A server's act: the sender's player id and the fields; returns nothing
// because every refusal after the guard is silent. A gate runs before the
// guard: false drops the message without counting it.
using MsgServerAct = void (*)(int pid, const MsgFields& f);
using MsgGate = bool (*)(int pid, const MsgFields& f);
using MsgClientAct = void (*)(const MsgFields& f);

// Body bytes of a field list.
int msg_size(const char* fields);

// Runs the message being dispatched through its rule: on the server side
// check, sender (result 4), length (1), fields, gate, flood guard, act; on a
// client side check, joined server (4), length (1), fields, acting player,
// act. Returns the handler's result.
int net_message(const MsgRule& rule, MsgServerAct server, MsgClientAct client, MsgGate gate = nullptr);

// The same order for messages whose acts decide the result themselves
// (refused sub-types, a remainder read by sub-type): no gate, and the flood
// guard is the act's own (`flood_pass`), since it may depend on the sub-type.
using MsgServerCall = int (*)(int pid, const MsgFields& f);
using MsgClientCall = int (*)(const MsgFields& f);
int net_message(const MsgRule& rule, MsgServerCall server, MsgClientCall client);

// A remainder read by sub-type: at least `need` bytes (-1: the fields'
// size) must follow, else kNetMalformed and nothing is read; then the fields
// into `f` and kNetOk.
int msg_read(const char* fields, MsgFields& f, int need = -1);

// A wide text read from the message being dispatched: u16 count, then the
// code units (as many as are there).
String msg_wide();

// The client's sender check alone: the message came from the server this
// client joined.
inline int msg_from_server() { return net_from_joined_server() ? kNetOk : kNetBadSender; }

}  // namespace zk
