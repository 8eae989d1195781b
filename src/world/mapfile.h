// The map file: reader, writer and the blank-map builder, with the map's
// header globals and the compressed copies offered to joining clients.
#pragma once

#include <cstdint>
#include <memory>

#include "console/above.h"
#include "core/bank.h"
#include "core/text.h"

namespace zk {

class Stream;

inline String map_name;
inline String map_code;
inline String map_back;
inline String map_back_old;
inline void* map_back_gfx = nullptr;
inline void* map_back_tile = nullptr;
inline void* map_back_gfx_old = nullptr;
inline int map_back_scr_tile = 0;
inline int map_back_scr_tilesize = 0;
inline float map_back_scr_x = 0, map_back_scr_y = 0;
inline float map_back_scr_x_old = 0, map_back_scr_y_old = 0;
inline int map_back_scr_tile_old = 0;
inline float map_back_x = 0, map_back_y = 0;
inline int32_t map_check_ms = 0;
inline int32_t map_authorid = 0;
inline String map_authornick;
inline int map_daylighttime = 225;
inline int map_mission_vips = 0, map_mission_hostages = 0, map_mission_bombspots = 0, map_mission_ctfflags = 0,
           map_mission_dompoints = 0, map_botnodes = 0;
inline std::shared_ptr<Bank> map_buffer_map, map_buffer_tileset, map_buffer_bg, map_buffer_briefing, map_buffer_lua;
inline String map_loaderror;
// 0 after a map load or a blank map: the client lighting must be set up again.
inline int map_lighting_initialised = 0;

// The most entity records a map file may announce.
constexpr int kMaxMapEntities = 100000;
// The largest last column or row index a loaded map keeps.
constexpr int kMaxMapIndex = 1000;

int map_load(StringView name, StringView folder);
int map_save(StringView name, StringView folder, int silent);
void map_createblank(int width, int height, StringView tileset, int bigtiles);

// Lines of the map and tile-set formats: bytes up to a line feed or the end
// of the stream, carriage returns dropped.
String map_read_line(Stream& s);

}  // namespace zk
