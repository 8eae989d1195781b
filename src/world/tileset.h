// The current tile set and its description file ("gfx/tiles/<name>.inf"),
// which gives every tile its mode, height and 3-D byte.
#pragma once

#include "core/text.h"

namespace zk {

int map_tls_load(StringView name, int tilesize);
int map_tls_loaddef();
int map_tls_savedef();
// "gfx/tiles/" + the tile-set name without its extension + ".inf".
String map_tls_defpath();

}  // namespace zk
