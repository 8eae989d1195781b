// Setting globals (`set_<name>`). Two-slot server settings are arrays: slot 0
// holds the requested value, slot 1 the value in force. Every setting that a
// console word assigns is declared once, in settings_table.h; this header
// turns those rows into the globals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/settings_table.h"
#include "core/state.h"
#include "core/text.h"

namespace zk {

template <class T>
using Setting2 = std::array<T, 2>;
template <class T>
using Setting3 = std::array<T, 3>;

// The built-in supply list: one character per item type.
inline constexpr char16_t kDefaultSupplyItems[] = {51, 58, 11, 22, 32, 35, 80, 73, 0};

#define ZK_DECLARE_S1(word, T, global, init, ...) inline T global = init;
#define ZK_DECLARE_S2(word, T, global, init, ...) inline Setting2<T> global{init, T{}};
#define ZK_DECLARE_S3(word, T, global, init, fixed, ...) inline Setting3<T> global{init, T{}, fixed};
#define ZK_DECLARE_NONE(...)
ZK_SETTINGS(ZK_DECLARE_S1, ZK_DECLARE_S2, ZK_DECLARE_S3, ZK_DECLARE_NONE, ZK_DECLARE_NONE)
#undef ZK_DECLARE_S1
#undef ZK_DECLARE_S2
#undef ZK_DECLARE_S3
#undef ZK_DECLARE_NONE

// Globals that no console word assigns.

// No console lines on standard output (-silent, -quiet, -s).
inline int set_silent = 0;
// The mod list of the `sv_mods` command; `set_cmdMods` 1 while it is in use.
inline int set_cmdMods = 0;
inline std::vector<String> set_cmdModList;
// Names of the `sv_voicechat` values.
inline const std::array<String, 4> set_sv_voicechat_names{u"Disabled", u"For All", u"Team Only",
                                                          u"Team Only + Spectators"};
// Clock-check tolerance per `mp_anticlock` value, and its fixed limit.
inline const std::array<int, 4> set_sv_anticlock_time{0, 8, 4, 2};
inline const float set_sv_anticlock_limit = 0.1f;

// Value readers: turn a command argument into a setting value.
// First 9 characters, text to integer, raised to lo, then lowered to hi.
int parse_v_int(StringView text, int lo, int hi);
// "1"/"true"/"on" 1, "0"/"false"/"off" 0, "" toggles `current`, else 0.
int parse_v_bool(StringView text, int current);
// As parse_v_bool, but other text is read as a number (first 9 characters).
int parse_v_toggle(StringView text, int current);
String parse_v_string(StringView text, int max);
// Text to decimal, limited to lo..hi (a text that is no number, NaN included, gives lo when 0 is below it).
float parse_v_float(StringView text, float lo, float hi);

// Server start: every slot 0 is copied into slot 1.
void settings_copy_all();
// The value of the setting a word assigns, as the script function "game"
// answers it; empty for words it does not answer.
String settings_value(StringView word);
// Whether `word` is a setting word of the table.
bool settings_has_word(StringView word);

// Announces the value in force of one setting to the joined players
// (`game_serversettings`); tests may replace it.
using SettingsAnnounceFn = void (*)(int id);
inline SettingsAnnounceFn settings_announce = nullptr;

}  // namespace zk
