#include "core/clock.h"

#include <poll.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace zk {

namespace {

class RealClock : public Clock {
public:
    int32_t millisecs() override {
        auto t = std::chrono::steady_clock::now().time_since_epoch();
        auto msv = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(msv)));
    }
    void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool wait_socket(int fd, int ms) override {
        if (fd < 0) {
            sleep_ms(ms);
            return false;
        }
        // One wait in the kernel: the thread sleeps until a datagram comes or
        // the time is up. A signal ends the wait early; the caller looks at
        // the clock and waits again for what is left.
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms < 0 ? 0 : ms) > 0 && (p.revents & POLLIN) != 0;
    }
};

RealClock real_clock;
Clock* current = &real_clock;
WallClockFn wall_fn = nullptr;

}  // namespace

int64_t wall_clock_seconds() { return wall_fn ? wall_fn() : static_cast<int64_t>(std::time(nullptr)); }
void set_wall_clock(WallClockFn fn) { wall_fn = fn; }

Clock& platform_clock() { return *current; }
void set_platform_clock(Clock* clock) { current = clock ? clock : &real_clock; }

}  // namespace zk
