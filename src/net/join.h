// Joining a hosted game: the handshake of message 252 and the snapshot of the
// game state a joining client receives once it has loaded the map.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/text.h"

namespace zk {

struct Tudp_con;
struct Tudp_p;

// What a join request carries besides name, password and version.
struct JoinRequest {
    String name, spray;
    int32_t korbid = 0;
    String korbname;
    int steamos = 0;
    String steamname;
    int64_t steamid = 0;
    int joinmode = 0;
    int32_t screen_w = 0, screen_h = 0;
    String language, language_iso;
    int screen4by3 = 0, microphone = 0, windowed = 0;
};

// Makes the player of an accepted join request on `con`, answers
// [252][2][0][id][map][nonce] into its open packet and prints the join line.
// The player is announced to the others, and takes one of the server's
// slots, once its map check passes; until then it holds only a player id.
// `proven`: the request showed that its sender receives at its address (it
// echoed the challenge), so it waits longer for its map check and may take
// the place of a join that did not. Returns the new id, or 0 when no id is
// free (the answer is then code 3). The online network's account
// confirmation calls it too.
int join_create_player(const JoinRequest& request, const std::shared_ptr<Tudp_con>& con, bool proven = false);

// A joiner with a reserved account id on a full server: one player without a
// reservation (or, when all have one, the first player) leaves.
void join_reservation_kick(int32_t korbid);

// Writes the whole snapshot into `con`: the settings block, every section and
// the closing section, then the spray request, the server information text
// and the "connect" hook.
void join_send_snapshot(const std::shared_ptr<Tudp_con>& con, int player);

// Writes the records of one snapshot section in chunks: a chunk starts at the
// chunk size or when the next record would not fit the datagram; each chunk's
// count is the records it holds. `record(i, packet)` writes record i.
// Finishes with the closing packet [252][7][section][0].
void join_chunks(Tudp_con& con, uint8_t section, int count, int chunk,
                 const std::function<void(int, Tudp_p&)>& record);

// Conversions of the snapshot: day-light time (-1, the map's own, as 0), the
// bomb clock in whole seconds (0 while no bomb timer runs) and scores
// (+1000). Angles and offset positions travel as everywhere else (objects/wire.h).
uint16_t join_daylight(int daylight);
int join_bomb_clock(int32_t now, int32_t stamp);
uint16_t join_score(int score);

// The snapshot sections of dynamic objects (5), lying projectiles (6) and
// script images (7), each with its closing packet.
void join_section_dynobjects(Tudp_con& con);
void join_section_projectiles(Tudp_con& con);
void join_section_images(Tudp_con& con);

// The script key binds: their key indexes in list order (lua/bind.cpp).
std::vector<int> join_bind_keys();

// Room a snapshot packet leaves for the acknowledgements the transport puts
// in front of it before it leaves.
inline constexpr int kJoinAckRoom = 64;
// What the settings packet holds after the physics block: the "ACK" text.
inline constexpr int kJoinSettingsTail = 4;

// The physics block of the settings packet, written into the open packet of
// `udp_con` within the room the packet has left.
void physics_join_send();
// The live things the last block had no room for, to the same joiner as the
// ordinary physics messages, in new packets after the join's last one.
void physics_join_send_rest(Tudp_con& con);

// Tweens: writes its section.
void join_section_tweens(Tudp_con& con);
// The weapon data block of section 11.
void join_weapon_data(Tudp_p& packet);
// The server information text lines sent after the snapshot.
std::vector<String> join_serverinfo_lines();

// Script file transfers (lua/filetransfer.cpp).
int lua_filetransfer_CacheCount();
void lua_filetransfer_NotifyHooksPreExisting(int player, const String& path);

// The answer that admits player `id`: [252][2][0][id][map][nonce].
void join_write_admit(Tudp_p& packet, int id);

// The join nonce of an address and port: ten letters and digits derived from
// a secret of this process and this server start's random text, so that the
// answer to it proves that the joiner receives at that address.
String join_nonce(int32_t ip, uint16_t port);
// Whether player `id` exists and is not a join that still has to prove its
// address with its map check (bots and players past it are).
bool join_verified(int id);
// Whether player `id` exists and is past its map check (bots are): it counts
// against the server's slots and the others know of it.
bool join_settled(int id);
// The players that count against the server's slots: bots and players past
// their map check. A join that has not sent its map check yet (a half-open
// join, even one that proved its address) holds a player id but no slot, so
// that joins which never go on cannot keep real players out.
int join_settled_count();
// Forgets the joins of the last map start (whose players are gone with it);
// run by the server start.
void join_reset();
// Joins that did not prove their address within a few seconds leave; run by
// the network step of a hosting server.
void join_drop_unproven();

}  // namespace zk
