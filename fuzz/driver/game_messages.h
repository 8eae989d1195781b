// What the fuzz targets that feed game messages to their handlers share: the
// tables every handler reads, and a record's bytes set up as the packet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/declared_media.h"
#include "core/state.h"
#include "game/modes.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace zk::fuzzkit {

// Media, weapons, game modes, entity types and tile modes, and the game's
// own end at `ip`:`port`; once per process.
inline void load_game_tables(int32_t ip, uint16_t port) {
    media_declare();
    weapons_create_arrays();
    weapons_setup();
    gmode_setup();
    entity_types_setup();
    map_modes_create();
    e_server_ip = ip;
    e_server_port = port;
}

// data[from, from + n) — what of it the input holds — as the packet being read.
inline void set_packet(const uint8_t* data, size_t size, size_t from, size_t n) {
    udp_p = Tudp_p::Create();
    for (size_t i = from; i < from + n && i < size; ++i) udp_p->d.push_back(data[i]);
}

}  // namespace zk::fuzzkit
