// Linked only into the server's test build (zentrik-dedicated-webtest), never
// into the server itself: there a joining client's web downloads go to the
// port of the tests' loopback web server and may end at a shorter deadline,
// both taken from the environment. The server's own build keeps the web port
// and the full deadline whatever it is told.
#include <cstdlib>

#include "net/transfer.h"

namespace {

[[maybe_unused]] const bool seams_set = [] {
    if (const char* port = std::getenv("ZK_TEST_WEB_PORT")) zk::Thttp::port = std::atoi(port);
    if (const char* ms = std::getenv("ZK_TEST_HTTP_DEADLINE_MS")) zk::Thttp::deadline_ms = std::atoi(ms);
    return true;
}();

}  // namespace
