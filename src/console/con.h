// Console output: every text for the operator goes through `con`, which splits
// it into lines, strips colour codes, writes standard output, the log file,
// the remote-control reply and the log forwarding addresses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/stream.h"
#include "core/text.h"

namespace zk {

// The colour code that starts an error line.
inline const String kRed = u"\u00A9255000000";

// Console state.
inline String con_lasttext;
inline int con_silent = 0;
inline String con_last_line;
inline String con_last_stamp;
inline int con_equal_lines = 0;
inline String debug_session;
inline std::unique_ptr<FileStream> debug_stream;
inline int con_flushcounter = 0;
inline int32_t con_lastflush = 0;

// Remote-control reply state, set around each remote command.
inline int p_rconmode = 0;
inline int32_t p_rconip = 0;
inline int p_rconport = 0;

void con(StringView text);
std::vector<String> con_newlinesplit(StringView text);
// Deletes every colour prefix ("©" and the nine characters after it).
String con_strip_colors(StringView line);
int con_runLogHook(const String& line);
void con_send(const String& line);
void wdebug(const String& line);
// Flushes and closes the log file (end of the program, `quit`).
void con_closelog();


// One log forwarding address.
struct Tconlog {
    int32_t ip = 0;
    int port = 0;
    static inline TList<Tconlog> list;
    static void add(const String& address);
    static void remove(const String& address);
    static void removeall();
    static void forward(const String& line);
};

// Dotted address of the sender of the network message being processed, or
// an empty text when no message is being processed.
String conlog_current_sender_ip();

// Default port of log forwarding addresses given without one.
constexpr int kConlogDefaultPort = 36963;

}  // namespace zk
