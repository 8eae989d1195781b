// The ban list: bans of an address (with "*" per number), a player name, an
// online-network account id or a Steam id, permanent or temporary. The
// console's words keep it; the network checks joiners against it and keeps
// the file (its members are defined in net/bans.cpp): permanent bans are kept
// in <sys>/bans.lst as console lines and read again when another program
// changes the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tban {
    int typ = 0;  // 0 address, 1 name, 2 account id, 3 Steam id
    String data;
    int temp = 0;     // 1 temporary
    int bantime = 0;  // seconds left of a temporary ban
    String reason;

    static inline TList<Tban> list;
    // Modification time of the ban file when it was last written or read.
    static inline int64_t banstamp = 0;
    // The ban that matched in the last successful check.
    static inline std::shared_ptr<Tban> lastban;
    static constexpr std::u16string_view BANS_FILE = u"\\bans.lst";

    // Removes the n-th ban (from 0) and writes the file.
    static void freeid(int n);
    static void freeall();
    // Removes every ban whose value is exactly `text` and writes the file.
    static void unban(const String& text);
    // One-minute bans of an address and an account id (each when not 0).
    static void tempban(int32_t ip, int32_t account);
    // Validates and adds one ban; `duration` in minutes: 0 permanent, below 0
    // `mp_tempbantime`, else at most 1440. Does not write the file.
    static void add(int typ, const String& data, int duration, const String& reason);
    // 1 when a ban matches the joiner (an address as dotted text, or an
    // integer address as decimal text), then `lastban` is that ban.
    static int banned(const String& address, const String& name, int64_t account, int64_t steamid);
    static void saveall();
    // Adds the bans of the file; bans already in memory stay.
    static void loadall();
    // Counts the temporary bans down by 3 seconds and drops the expired.
    static void updatetemp();
    // Reads the file again when it changed on disk.
    static void reload();
    // The path of the ban file.
    static String path();
};

}  // namespace zk
