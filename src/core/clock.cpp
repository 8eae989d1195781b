#include "core/clock.h"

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
