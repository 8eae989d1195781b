// Replication of the physics world while it is in force: every frame the
// server sends each joined player what moved since the last frame (other
// players, items, lying projectiles, platforms, objects), a client reports
// its own player's position and turn; a joining client gets every platform,
// object and controller made before it came in the join reply.
//
// The sync is delta-based: each kind keeps what it last sent, every receiver
// of a frame is compared against the same last-sent values, and the values
// sent become the last-sent ones after all receivers. A message carries at
// most 255 entries and never outgrows one datagram; entries left out keep
// their last-sent values and go in a later frame.
#pragma once

#include "physics/world/smartphysics.h"

namespace zk {

struct Tpl;

// The five per-kind senders for one receiver (nothing without a receiver,
// a connection or a qualifying entry).
void physics_sync_players(Tpl* receiver);
void physics_sync_items(Tpl* receiver);
void physics_sync_projectiles(Tpl* receiver);
void physics_sync_platforms(Tpl* receiver);
void physics_sync_objects(Tpl* receiver);
// The values sent this frame become the last-sent ones.
void physics_sync_platforms_reset();
void physics_sync_objects_reset();

// Where message 80 puts a player: his plain position, or his position
// relative to the platform his body stands on.
struct PhysicsWirePosition {
    int x = 0, y = 0;  // x without the platform flag
    PhysicsPlatform* platform = nullptr;
};
PhysicsWirePosition physics_wire_position(const Tpl& player);

// The physics block of the join reply, read by a joining client.
void physics_join_receive();

}  // namespace zk
