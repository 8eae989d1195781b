// Spray logos travel between the players: a joiner uploads its own, the
// server keeps it in the player record and relays it, one spray per step of
// the transfer step, to everybody else; the joiner gets the others' sprays
// through the same queue.
#include "core/state.h"
#include "game/player.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// [28][source][2][u16 n][n bytes] must fit one datagram.
constexpr int kMaxSpray = kUdpMaxPayload - 5;

}  // namespace

void Ttrans_spray::add(int dest, int source) {
    for (const auto& s : list)
        if (s->dest == dest && s->source == source) return;
    auto s = std::make_shared<Ttrans_spray>();
    s->dest = dest;
    s->source = source;
    list.add(s);
}

void Ttrans_spray::send() {
    auto first = list.first();
    if (!first) return;
    list.remove(first);
    auto dest = Tpl::get(first->dest);
    auto source = Tpl::get(first->source);
    if (!dest || !dest->con || !source || !source->spraybank) return;
    // Only a spray that passed the record's check travels; a damaged one stays
    // with its sender.
    const Bank& bank = *source->spraybank;
    if (static_cast<int>(bank.size()) > kMaxSpray || source->getspray() != 1) return;
    auto p = dest->con->Createpacket_fit(1, 5 + static_cast<int>(bank.size()));
    p->wbyte(28);
    p->wbyte(static_cast<uint8_t>(source->id));
    p->wbyte(2);
    p->wbank(bank);
}

void Ttrans_spray::receive(int player) {
    auto p = Tpl::get(player);
    if (!p || !udp_p || udp_p->avail() < 2) return;
    const int n = udp_p->rshort();
    if (udp_p->avail() < n) return;
    const int at = udp_p->readpos;
    udp_p->readpos += n;
    if (n > kMaxSpray) return;
    p->spraybank = std::make_shared<Bank>(std::vector<uint8_t>(udp_p->d.begin() + at, udp_p->d.begin() + at + n));
    if (p->getspray() != 1 || e_server != 1) return;
    for (const auto& other : Tpl::list)
        if (other->id != player && other->con) add(other->id, player);
}

void Ttrans_spray::clientsend() {
    auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0);
    if (!c || !e_player || !e_player->spraybank) return;
    const Bank& bank = *e_player->spraybank;
    if (static_cast<int>(bank.size()) > kMaxSpray + 1) return;
    auto p = c->Createpacket_fit(1, 3 + static_cast<int>(bank.size()));
    p->wbyte(28);
    p->wbyte(2);
    p->wbank(bank);
}

void Ttrans_spray::freeall() { list.clear(); }

}  // namespace zk
