// The frame loop's two ends, called once each per frame by the program body.
#pragma once

namespace zk {

// Starts a frame: the clock, the period flags, the timers and the time hooks.
void getinput();
// Ends a frame: the network step, the counters, the frame limiter and the
// minute's statistics.
void endinput();

}  // namespace zk
