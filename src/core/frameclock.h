// The frame clock: the millisecond timer type, the period timers and counters
// the frame loop (app/frameloop.h) keeps, and the profiling stopwatches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/list.h"
#include "core/state.h"

namespace zk {

// One millisecond timer: a stamp in `ms` time.
struct Ttimer {
    int32_t time = 0;

    static inline TList<Ttimer> list;
    static inline int32_t lastms = 0;

    // A new timer stamped `ms` + delay, appended to the list.
    static std::shared_ptr<Ttimer> set(int32_t delay);
    // Removes the timer from the list; returns null for the caller to store.
    static std::shared_ptr<Ttimer> free(const std::shared_ptr<Ttimer>& t);
    static void freeall();
    // Keeps the stamps consistent when `ms` wraps.
    static void update();
    void reset(int32_t delay);
    // Milliseconds from the stamp to `ms`, in wrapping 32-bit arithmetic, so
    // comparisons stay right across the clock's wrap.
    int32_t elapsed() const { return static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(time)); }
};

// One profiling stopwatch.
struct TDebugTimer {
    int32_t start = 0, result = 0, secStart = 0, secProgress = 0, secResult = 0;
    static inline int32_t timerLength = 1000;
    static std::shared_ptr<TDebugTimer> Create();
    void Begin();
    void Stop();
    int32_t Get() const { return result; }
    int32_t GetInSec() const;
};

struct TProfiler {
    static inline int drawcalls_image = 0, drawcalls_imagerect = 0, drawcalls_text = 0, drawcalls_poly = 0,
                      drawcalls_texturedpoly = 0, drawcalls_rect = 0, drawcalls_line = 0;
    static void Draw() {}
};

inline std::shared_ptr<TDebugTimer> timer_network, timer_waitForRender, timer_render, timer_update, timer_physics,
    timer_hud, timer_bots, timer_game, timer_lighting, timer_daylighting, timer_sockets, timer_process;

// Frame counters.
inline int fps = 0, fpsf = 0, fpsc = 0;
inline std::array<int, 2> fpslag{0, 0};
inline int buffer = 0;
inline std::array<int32_t, 180> server_fps{};
inline std::array<int32_t, 180> server_ticks{};
inline int e_server_fps = 0, e_server_ticks = 0;

// Traffic counters.
inline int64_t traffic_down = 0, traffic_up = 0, traffic_down_min = 0, traffic_up_min = 0;
inline int64_t CONST_DOWNLOAD = 0, CONST_UPLOAD = 0;
inline int64_t DownloadSpeed = 0, UploadSpeed = 0, DownloadOld = 0, UploadOld = 0;
inline int32_t DownloadSpeedTime = 0, UploadSpeedTime = 0;
inline int64_t e_server_traffic_down = 0, e_server_traffic_up = 0;

// Frame-clock timers.
inline std::shared_ptr<Ttimer> fpst, sec, minute, t50, t100;
// A screenshot request (never honoured by the dedicated server).
inline int in_makeshot = 0;
// Mouse position in the 850 x 480 view; no mouse is read in the server build.
inline float in_gmx = 0, in_gmy = 0;

int32_t MilliSecs();
// a - b for millisecond stamps, in wrapping 32-bit arithmetic: right across
// the clock wrap (about 24.8 days) and never an overflow.
inline int32_t ms_difference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Creates the twelve stopwatches (start-up step 3).
void frameclock_create_stopwatches();
// Creates the frame-clock timers and rings (start-up step 6).
void frameclock_create_timers();

void UpdateServerFps(int32_t v);
int GetServerFps();
void UpdateServerTicks(int v);
int GetServerMinTicks();

}  // namespace zk
