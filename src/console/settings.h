// Setting globals (`set_<name>`). Two-slot server settings are arrays: slot 0
// holds the requested value, slot 1 the value in force.
#pragma once

#include <array>
#include <cstdint>

#include "core/text.h"

namespace zk {

template <class T>
using Setting2 = std::array<T, 2>;

// The system folder (command-line option -sys).
inline String set_sysfolder = u"sys";
// No console lines on standard output (-silent, -quiet, -s).
inline int set_silent = 0;

// Log file.
inline int set_debuglog = 1;
inline int set_logsplit = 1;
inline int set_logstamp = 1;
inline int set_logbatch = 50;
inline int set_logmaxflushrate = 1000;

// Server settings read by the start-up sequence and the frame loop.
inline Setting2<String> set_sv_map{u"", u""};
inline Setting2<int> set_sv_physics{0, 0};

}  // namespace zk
