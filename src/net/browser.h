// Server-browser queries (list ping 250, server information 251) and the
// client's LAN discovery broadcast.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text.h"

namespace zk {

// The client's LAN server list: its state (0 while it looks for servers) and
// the countdown in seconds to the next broadcast.
inline int korb_lanserverlist_mode = 0;
inline int korb_lanserverlist_update = 0;

// 1 while a LAN search of the browser runs: only then are LAN answers taken.
inline int men_lansearch = 0;

// The marker a LAN broadcast request carries.
constexpr uint16_t kLanMarker = 1018;

// The host's own IPv4 addresses as dotted texts, first the one broadcasts
// are derived from. Tests install their own list.
using HostAddressesFn = std::vector<String> (*)();
inline HostAddressesFn lan_host_addresses = nullptr;
std::vector<String> lan_system_addresses();

// Where a LAN broadcast goes for these host addresses: the first address with
// its last number replaced by 255, or 255.255.255.255.
String lan_broadcast_address(const std::vector<String>& addresses);
// Once every five seconds while the LAN list looks for servers: a mode-2
// information request to the broadcast address.
void lan_findservers();

}  // namespace zk
