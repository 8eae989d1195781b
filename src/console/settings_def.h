// The rows of the settings table as data: what the console words, the option
// registry and the script value lookup walk.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/text.h"

namespace zk {

// Where a setting word stores its value: the global's slot 0 and how many
// slots it has (1 plain, 2 two-slot, 3 with a fixed third element).
struct SettingRef {
    enum Kind : uint8_t { None, Int, Byte, Short, Float, Text };
    Kind kind = None;
    uint8_t slots = 0;
    void* ptr = nullptr;
};

struct NoSetting {};
inline NoSetting setting_none;

namespace rd {
enum class Kind : uint8_t { Range, OnOff, Toggle, Low8, Decimal, Word, Text, WordTrim, Debug, Supply, Custom };
struct Reader {
    Kind kind = Kind::Range;
    int lo = 0, hi = 0;
    float flo = 0, fhi = 0;
    int max = -1;
    // True when the command line sets this setting, so the word must not.
    bool (*guard_value)() = nullptr;
    void (*after)(bool changed) = nullptr;
    void (*handler)() = nullptr;

    Reader guard(bool (*given)()) const {
        Reader r = *this;
        r.guard_value = given;
        return r;
    }
    Reader then(void (*f)(bool)) const {
        Reader r = *this;
        r.after = f;
        return r;
    }
};
inline Reader range(int lo, int hi) { return Reader{Kind::Range, lo, hi}; }
inline Reader onoff() { return Reader{Kind::OnOff}; }
inline Reader toggle() { return Reader{Kind::Toggle}; }
inline Reader low8() { return Reader{Kind::Low8}; }
inline Reader decimal(float lo, float hi) { return Reader{Kind::Decimal, 0, 0, lo, hi}; }
inline Reader word(int max) { return Reader{Kind::Word, 0, 0, 0, 0, max}; }
inline Reader text(int max) { return Reader{Kind::Text, 0, 0, 0, 0, max}; }
inline Reader word_trim() { return Reader{Kind::WordTrim}; }
inline Reader debug() { return Reader{Kind::Debug}; }
inline Reader supply() { return Reader{Kind::Supply, 0, 0, 0, 0, 800}; }
inline Reader custom(void (*h)()) {
    Reader r{Kind::Custom};
    r.handler = h;
    return r;
}
}  // namespace rd

namespace host {
enum class Kind : uint8_t { None, Copy, Changed, NextMap };
struct Rule {
    Kind kind = Kind::None;
    int announce = 0;  // id for game_serversettings, 0 none
};
inline constexpr Rule none{Kind::None, 0};
inline constexpr Rule copy{Kind::Copy, 0};
inline constexpr Rule changed{Kind::Changed, 0};
inline constexpr Rule next_map{Kind::NextMap, 0};
constexpr Rule copy_announce(int id) { return Rule{Kind::Copy, id}; }
constexpr Rule changed_announce(int id) { return Rule{Kind::Changed, id}; }
}  // namespace host

enum class SettingAnswer : uint8_t { None, Value, Zero };

namespace reg {
struct Entry {
    bool present = false;
    int cat = 0;
    const char16_t* def = nullptr;  // null: the initial value written as the word's argument
    const char16_t* values = u"";
    const char16_t* help = u"";
};
inline constexpr Entry none{};
constexpr Entry opt(int cat, const char16_t* values, const char16_t* help) { return Entry{true, cat, nullptr, values, help}; }
constexpr Entry opt_def(int cat, const char16_t* def, const char16_t* values, const char16_t* help) {
    return Entry{true, cat, def, values, help};
}
}  // namespace reg

// One row of the table. A registry header has no word; its title is in `header`.
struct SettingDef {
    const char16_t* word = nullptr;
    SettingRef ref;
    rd::Reader reader;
    host::Rule hosting;
    SettingAnswer answer = SettingAnswer::None;
    reg::Entry registry;
    const char16_t* header = nullptr;
    String initial;  // slot 0 at program start, as the word's argument would write it
};

// Every row, in table order.
std::span<const SettingDef> settings_table();
// The row of a setting word (exact, lower-case), or null.
const SettingDef* settings_find(StringView word);
// Runs a setting word: reads its argument through the token readers and stores it.
void settings_assign(const SettingDef& def);
// A slot of a whole-number setting (0 for other kinds), and its writer.
int64_t settings_slot_int(const SettingRef& ref, int slot);
void settings_set_slot_int(const SettingRef& ref, int slot, int64_t value);
// A slot of a text setting, or null for other kinds.
String* settings_slot_text(const SettingRef& ref, int slot);
// The current slot 0 value as the word's argument would write it.
String settings_text(const SettingRef& ref);

}  // namespace zk
