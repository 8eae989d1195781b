// The platform millisecond clock: whole milliseconds in a 32-bit signed value
// that wraps. Tests install their own clock to run wraps and the frame limiter
// without waiting.
#pragma once

#include <cstdint>

namespace zk {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int32_t millisecs() = 0;
    virtual void sleep_ms(int ms) = 0;
    // Waits at most `ms` milliseconds for the socket `fd` to have a datagram
    // to read (no socket when fd < 0); true when it has one. A clock whose
    // time is not the system's moves its time by the whole wait.
    virtual bool wait_socket(int fd, int ms) {
        (void)fd;
        sleep_ms(ms);
        return false;
    }
};

// The clock in use (the real monotonic clock unless a test installed another).
Clock& platform_clock();
// Installs a clock; nullptr restores the real one. The caller keeps ownership.
void set_platform_clock(Clock* clock);

// The wall clock in seconds since 1970 (local date and time texts, time
// stamps); tests install a fixed one. nullptr restores the real one.
using WallClockFn = int64_t (*)();
int64_t wall_clock_seconds();
void set_wall_clock(WallClockFn fn);

// A clock under the test's control: time moves only by sleep or advance.
class ManualClock : public Clock {
public:
    explicit ManualClock(int32_t start = 0) : now(start) {}
    int32_t millisecs() override { return now; }
    void sleep_ms(int ms) override { advance(ms); }
    void advance(int ms) { now = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms)); }
    int32_t now;
};

}  // namespace zk
