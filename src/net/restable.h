// The resource id table: server and client number the registered resource
// paths alike, so that a path in the table travels as "?" and two characters
// (its index, low byte first), followed by a three-character suffix for
// paths ending with ">".
#pragma once

#include <cstdint>
#include <vector>

#include "core/text.h"

namespace zk {

struct Trestable {
    static inline std::vector<String> table;
    // Client: the paths received while joining, in order.
    static inline std::vector<String> receiveList;

    // The server's table: every registered resource's path in registration
    // order, with "/" between folders.
    static void createServerTable();
    static void createClientTable();
    static void reset();
    static int getIndex(StringView path);
    static String getPath(int index);
    static String normalizePath(StringView path);
    static String shortToString(uint16_t index);
    static uint16_t stringToShort(StringView text);
    static String shorten(StringView path);
    static String longversion(StringView text);
};

}  // namespace zk
