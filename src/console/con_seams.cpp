// Where console output meets the script hooks and the network. These are the
// least those subsystems must offer; their own code replaces each one.
#include "console/con.h"

namespace zk {

void con_send(const String&) {}
void Tconlog::forward(const String&) {}
String conlog_current_sender_ip() { return String(); }

}  // namespace zk
