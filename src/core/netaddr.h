// IPv4 addresses as the program keeps them: a.b.c.d as the 32-bit number
// (a << 24 | b << 16 | c << 8 | d).
#pragma once

#include <cstdint>
#include <future>

#include "core/text.h"

namespace zk {

// "a.b.c.d".
String ip_to_dotted(int32_t ip);
// The address of a dotted text of four numbers 0..255, else 0. Never asks
// the system (texts from peers go through here).
int32_t dotted_to_ip(StringView text);
// The address of a dotted address or a host name, 0 when it cannot be
// resolved. A name is resolved off the main thread; one not answered within
// constants::kHostLookupTimeoutMs counts as not resolved.
int32_t GetHostIPInt(StringView host);
// The same lookup without waiting for it: the answer (0 when the host cannot
// be resolved) is ready at once for a dotted address and comes later from
// the helper thread for a name. Dropping the future drops the answer.
std::future<int32_t> host_lookup(StringView host);

}  // namespace zk
