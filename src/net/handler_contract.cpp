// The common order of the game message handlers and the flood table of every
// guarded message.
#include "net/handler_contract.h"

#include "core/state.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/udp/udp.h"
#include "objects/wire.h"

namespace zk {

namespace {

// Lookup takes the first row that fits, so a row for all sub-types (-1) would hide later rows of
// the same id. Ids 28 and 225 have rows for single sub-types only: a lookup with sub -1 finds none
// of them, so their handlers must pass the real sub-type to be limited.
constexpr FloodLimit kFloodTable[] = {
    {7, -1, 200, 3000, kNetOk},      {8, -1, 60, 3000, kNetOk},       {9, -1, 60, 3000, kNetOk},
    {16, -1, 30, 3000, kNetOk},      {19, -1, 30, 3000, kNetOk},      {20, -1, 30, 3000, kNetOk},
    {23, -1, 60, 3000, kNetOk},      {24, -1, 60, 3000, kNetOk},      {26, -1, 200, 3000, kNetOk},
    {27, -1, 60, 3000, kNetOk},      {28, 0, 10, 5000, kNetOk},       {28, 2, 2, 5000, kNetOk},
    {30, -1, 60, 3000, kNetOk},      {34, -1, 20, 3000, kNetOk},      {39, -1, 100, 3000, kNetOk},
    {43, -1, 15, 5000, kNetOk},      {50, -1, 60, 3000, kNetOk},      {57, -1, 60, 3000, kNetOk},
    // Every flash value fans out to all who watch the player, so it is held
    // to the flashlight's rate.
    {60, -1, 60, 3000, kNetOk},      {68, -1, 180, 3000, kNetOk},     {225, 0, 65, 3000, kNetOk},
    {225, 1, 15, 3000, kNetMalformed}, {227, -1, 60, 3000, kNetBadSender}, {228, -1, 60, 3000, kNetBadSender},
    {230, -1, 80, 3000, kNetBadSender}, {232, -1, 60, 3000, kNetBadSender}, {235, -1, 60, 3000, kNetOk},
    {238, -1, 30, 10000, kNetOk},    {239, -1, 20, 10000, kNetOk},    {240, -1, 100, 5000, kNetOk},
};

// For the text letters this counts only the length prefix: one byte for 't', two for 'l' and 'W'
// through the default, which also takes 'w', 'a', 's' and 'c'.
int field_size(char c) {
    switch (c) {
        case 'b': case 'p': case 't': return 1;
        case 'i': return 4;
        default: return 2;
    }
}

MsgFields read_fields(const char* fields) {
    MsgFields f;
    size_t texts = 0;
    // A text beyond the two slots is still read off the packet, so later fields stay aligned; its
    // content is dropped and only its length kept.
    auto text = [&](String t) {
        const int n = static_cast<int>(t.size());
        if (texts < f.text.size()) f.text[texts++] = std::move(t);
        return n;
    };
    for (size_t i = 0; fields[i] && i < f.v.size(); ++i) {
        switch (fields[i]) {
            case 't': f.v[i] = text(udp_p->rsstr()); break;
            case 'l': f.v[i] = text(udp_p->rstr()); break;
            case 'W': f.v[i] = text(msg_wide()); break;
            case 'b': case 'p': f.v[i] = udp_p->rbyte(); break;
            // The cast restores the sign: 0xFFFF becomes -1, where 'w' would keep 65535.
            case 's': f.v[i] = static_cast<int16_t>(udp_p->rshort()); break;
            case 'i': f.v[i] = udp_p->rint(); break;
            case 'c': f.v[i] = static_cast<int>(wire_coord_read(udp_p->rshort())); break;
            default: f.v[i] = udp_p->rshort(); break;
        }
    }
    return f;
}

int need_of(int need, const char* fields) { return need < 0 ? msg_size(fields) : need; }

// The common order with either kind of act (exactly one of each pair set
// on the side it serves).
int run_message(const MsgRule& rule, MsgServerAct server, MsgServerCall server_call, MsgClientAct client,
                MsgClientCall client_call, MsgGate gate) {
    if (e_server == 1) {
        if (rule.dir == MsgDir::FromServer || (!server && !server_call)) return kNetWrongSide;
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        // With `read_first` the refusal waits until the fields are consumed, so a body that is too
        // short then yields kNetMalformed even from a sender who is no player.
        if (pid < 1 && !rule.read_first) return kNetBadSender;
        if (udp_p->avail() < need_of(rule.server_need, rule.server)) return kNetMalformed;
        const MsgFields f = read_fields(rule.server);
        if (pid < 1) return kNetBadSender;
        if (server_call) return server_call(pid, f);
        if (gate && !gate(pid, f)) return kNetOk;
        int result = kNetOk;
        if (!flood_pass(pid, rule.id, -1, result)) return result;
        server(pid, f);
        return kNetOk;
    }
    if (rule.dir == MsgDir::FromClient || (!client && !client_call)) return kNetWrongSide;
    if (!net_from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < need_of(rule.client_need, rule.client)) return kNetMalformed;
    const MsgFields f = read_fields(rule.client);
    // The fields are already consumed here, so a message about an absent player is skipped with
    // kNetOk. An empty field list is fine, as its first character is the terminator.
    if (rule.client[0] == 'p' && !Tpl::get(f[0])) return kNetOk;
    if (client_call) return client_call(f);
    client(f);
    return kNetOk;
}

}  // namespace

const FloodLimit* flood_limit(uint8_t msg, int sub) {
    for (const auto& l : kFloodTable)
        if (l.msg == msg && (l.sub == -1 || l.sub == sub)) return &l;
    return nullptr;
}

bool flood_pass(int pid, uint8_t msg, int sub, int& result) {
    const FloodLimit* l = flood_limit(msg, sub);
    // `udp_con` is dereferenced for guarded messages, so callers need a current connection;
    // run_message has one once its pid is at least 1. `result` is written only on refusal.
    if (!l || Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, msg, l->limit, l->window) != 0) return true;
    result = l->refused;
    return false;
}

// For example "bwt" gives 1 + 2 + 1 = 4, and an empty list gives 0.
int msg_size(const char* fields) {
    int n = 0;
    for (; *fields; ++fields) n += field_size(*fields);
    return n;
}

int net_message(const MsgRule& rule, MsgServerAct server, MsgClientAct client, MsgGate gate) {
    return run_message(rule, server, nullptr, client, nullptr, gate);
}

int net_message(const MsgRule& rule, MsgServerCall server, MsgClientCall client) {
    return run_message(rule, nullptr, server, nullptr, client, nullptr);
}

// On success `f` is replaced whole, so values from an earlier read into it are lost; on failure it
// is left untouched.
int msg_read(const char* fields, MsgFields& f, int need) {
    if (udp_p->avail() < need_of(need, fields)) return kNetMalformed;
    f = read_fields(fields);
    return kNetOk;
}

String msg_wide() {
    const int n = udp_p->rshort();
    String text;
    // The count is the sender's claim, so the bytes left bound the loop: a count of 5 with 6 bytes
    // left yields three units.
    for (int i = 0; i < n && udp_p->avail() >= 2; ++i) text.push_back(static_cast<char16_t>(udp_p->rshort()));
    return text;
}

}  // namespace zk
