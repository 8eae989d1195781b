#include "core/frameclock.h"

#include <cmath>

#include "core/clock.h"
#include "core/helpers.h"

namespace zk {

int32_t MilliSecs() {
    return static_cast<int32_t>(static_cast<uint32_t>(platform_clock().millisecs()) - static_cast<uint32_t>(millisecs_start));
}

std::shared_ptr<Ttimer> Ttimer::set(int32_t delay) {
    auto t = std::make_shared<Ttimer>();
    t->reset(delay);
    list.add(t);
    return t;
}

std::shared_ptr<Ttimer> Ttimer::free(const std::shared_ptr<Ttimer>& t) {
    if (t) list.remove(t);
    return nullptr;
}

void Ttimer::freeall() { list.clear(); }

void Ttimer::reset(int32_t delay) {
    time = static_cast<int32_t>(static_cast<uint32_t>(ms) + static_cast<uint32_t>(delay));
}

void Ttimer::update() {
    // When `ms` wraps, every stamp moves back by one whole turn of the 32-bit
    // clock (2^32), which leaves the stored 32-bit stamps as they are: timers
    // compared in wrapping arithmetic then fire exactly on time after the wrap.
    lastms = ms;
}

std::shared_ptr<TDebugTimer> TDebugTimer::Create() { return std::make_shared<TDebugTimer>(); }

void TDebugTimer::Begin() {
    start = MilliSecs();
    // Compared in wrapping arithmetic: the clock wraps after about 24.8 days.
    if (ms_difference(start, secStart) > timerLength) {
        secResult = secProgress;
        secStart = start;
        secProgress = 0;
    }
}

void TDebugTimer::Stop() {
    result = ms_difference(MilliSecs(), start);
    secProgress += result;
}

int32_t TDebugTimer::GetInSec() const {
    if (ms_difference(MilliSecs(), secStart) > 2 * timerLength) return 0;
    return secResult;
}

void frameclock_create_stopwatches() {
    for (auto* t : {&timer_network, &timer_waitForRender, &timer_render, &timer_update, &timer_physics, &timer_hud,
                    &timer_bots, &timer_game, &timer_lighting, &timer_daylighting, &timer_sockets, &timer_process})
        *t = TDebugTimer::Create();
}

void frameclock_create_timers() {
    server_fps.fill(0);
    server_ticks.fill(0);
    fpst = Ttimer::set(0);
    fpslag = {0, 0};
    sec = Ttimer::set(0);
    minute = Ttimer::set(0);
    t50 = Ttimer::set(0);
    t100 = Ttimer::set(0);
}

static void ring_push(std::array<int32_t, 180>& ring, int32_t v) {
    for (size_t i = ring.size() - 1; i > 0; --i) ring[i] = ring[i - 1];
    ring[0] = v;
}

void UpdateServerFps(int32_t v) { ring_push(server_fps, v); }

int GetServerFps() {
    int64_t sum = 0;
    int n = 0;
    while (n < 180 && sum < 1000) sum += server_fps[static_cast<size_t>(n++)];
    return n;
}

void UpdateServerTicks(int v) { ring_push(server_ticks, v); }

int GetServerMinTicks() {
    int32_t m = 180;
    for (auto v : server_ticks) m = std::min(m, v);
    return m;
}

}  // namespace zk
