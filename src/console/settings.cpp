/*
 * Ties each setting word to a global variable through one table, which also says how its argument
 * is read and what a query for it answers. The table is expanded from ZK_SETTINGS on first use,
 * and an index maps words to its rows. Assigning a word reads the argument from the interpreter's
 * current text, stores it in slot 0, runs the word's own follow-up and then handles hosting. In
 * two-slot globals slot 0 holds the value as set and slot 1 the value in force, so assignment must
 * happen inside a running `parse`, just after the command word was read.
 */
#include "console/settings.h"

#include <cmath>
#include <type_traits>
#include <unordered_map>

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings_def.h"
#include "core/commandline.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

// ---- value readers ----

int debug_setting() { return set_debug; }
int cachetimeout_setting() { return set_cachetimeout; }

// Only the first nine characters count, which keeps the number inside the range of int:
// "1234567890" is read as 123456789 and then limited to lo..hi. A minus sign uses up one of the
// nine.
int parse_v_int(StringView text, int lo, int hi) {
    if (text.size() > 9) text = text.substr(0, 9);
    int v = to_int(text);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// An empty text flips `current`: 0 becomes 1, anything else becomes 0. Any text that is not a
// known switch word means off, so "2" gives 0.
int parse_v_bool(StringView text, int current) {
    String t = lower(text);
    if (t == u"1" || t == u"true" || t == u"on") return 1;
    if (t == u"0" || t == u"false" || t == u"off") return 0;
    if (t.empty()) return current == 0 ? 1 : 0;
    return 0;
}

// Differs from parse_v_bool only in the last step: other text is read as a number instead of
// meaning off, so the caller has to limit the result.
int parse_v_toggle(StringView text, int current) {
    String t = lower(text);
    if (t == u"1" || t == u"true" || t == u"on") return 1;
    if (t == u"0" || t == u"false" || t == u"off") return 0;
    if (t.empty()) return current == 0 ? 1 : 0;
    return number9(text);
}

// A negative `max` means no limit; 0 gives an empty text.
String parse_v_string(StringView text, int max) {
    if (max >= 0 && text.size() > static_cast<size_t>(max)) text = text.substr(0, static_cast<size_t>(max));
    return String(text);
}

float parse_v_float(StringView text, float lo, float hi) {
    float v = to_float(text);
    // Written so that a NaN ("nan" is a number to strtod) ends at the lower limit.
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return v;
}

// ---- effects of single words, named in the table ----

namespace {

void settings_after_conlimit(bool) { udp_s_conLimit = set_sv_connectionlimit; }

// Acts only on a real change, so setting the same value again has no effect on the players.
void settings_after_rcon(bool changed) {
    if (!changed) return;
    players_forget_rcon();
}

void settings_after_maxrconfails(bool) {
    if (set_sv_maxrconfails == 0) rcon_forget_fails();
}

void settings_after_jointeam(bool) { bots_set_join_team(set_bot_jointeam); }

void settings_after_filter(bool) { menu_setfilterbutton(); }

// ---- building the table ----

template <class T>
constexpr SettingRef::Kind kind_of() {
    // The kind decides which type the slot functions cast the pointer to. Any type not named here
    // becomes Text and would be accessed as a String, so a new storage type needs its own kind
    // here and in the slot functions.
    if constexpr (std::is_same_v<T, int>) return SettingRef::Int;
    else if constexpr (std::is_same_v<T, uint8_t>) return SettingRef::Byte;
    else if constexpr (std::is_same_v<T, uint16_t>) return SettingRef::Short;
    else if constexpr (std::is_same_v<T, float>) return SettingRef::Float;
    else return SettingRef::Text;
}

template <class T>
SettingRef make_ref(T& g) {
    return SettingRef{kind_of<T>(), 1, &g};
}
template <class T, size_t N>
SettingRef make_ref(std::array<T, N>& g) {
    return SettingRef{kind_of<T>(), static_cast<uint8_t>(N), g.data()};
}
// Being no template, this overload wins over the generic one for NoSetting, which would otherwise
// be given the kind Text.
SettingRef make_ref(NoSetting&) { return SettingRef{}; }

// Numbers pass through T first, so the text shows what the global can hold: 300 for a uint8_t
// gives "44".
template <class T, class V>
String initial_text(const V& v) {
    if constexpr (std::is_same_v<T, String>) return String(v);
    else if constexpr (std::is_same_v<T, float>) return str(static_cast<float>(v));
    else return str(static_cast<int64_t>(static_cast<T>(v)));
}

constexpr SettingAnswer GV = SettingAnswer::Value;
constexpr SettingAnswer NOGV = SettingAnswer::None;
constexpr SettingAnswer GV0 = SettingAnswer::Zero;

std::vector<SettingDef> build_table() {
    std::vector<SettingDef> v;
#define ZK_ROW_S1(word, T, global, init, reader, answer, registry) \
    v.push_back(SettingDef{word, make_ref(global), reader, host::none, answer, registry, nullptr, initial_text<T>(init)});
#define ZK_ROW_S2(word, T, global, init, reader, hosting, answer, registry) \
    v.push_back(SettingDef{word, make_ref(global), reader, hosting, answer, registry, nullptr, initial_text<T>(init)});
#define ZK_ROW_S3(word, T, global, init, fixed, reader, hosting, answer, registry) \
    v.push_back(SettingDef{word, make_ref(global), reader, hosting, answer, registry, nullptr, initial_text<T>(init)});
// This row has no initial value of its own; the loop after the expansion fills it in from another
// word with the same global.
#define ZK_ROW_W(word, global, reader, hosting, answer, registry) \
    v.push_back(SettingDef{word, make_ref(global), reader, hosting, answer, registry, nullptr, String()});
#define ZK_ROW_H(cat, title) \
    v.push_back(SettingDef{nullptr, SettingRef{}, rd::Reader{}, host::none, NOGV, reg::Entry{true, cat}, title, String()});
    ZK_SETTINGS(ZK_ROW_S1, ZK_ROW_S2, ZK_ROW_S3, ZK_ROW_W, ZK_ROW_H)
#undef ZK_ROW_S1
#undef ZK_ROW_S2
#undef ZK_ROW_S3
#undef ZK_ROW_W
#undef ZK_ROW_H
    // A further word shares its global's initial value.
    for (auto& d : v)
        if (d.word && d.initial.empty())
            for (const auto& o : v)
                if (o.ref.ptr == d.ref.ptr && d.ref.ptr && !o.initial.empty()) {
                    // The first row in table order with a non-empty initial text wins. A text
                    // setting whose own initial value is empty gets here too if another word on
                    // its global has one.
                    d.initial = o.initial;
                    break;
                }
    return v;
}

// Built once and const from then on, so the rows stay in place and the pointers kept by word_index
// remain valid.
const std::vector<SettingDef>& setting_defs() {
    static const std::vector<SettingDef> t = build_table();
    return t;
}

const std::unordered_map<String, const SettingDef*>& word_index() {
    static const auto index = [] {
        std::unordered_map<String, const SettingDef*> m;
        // Header rows have no word and are left out. If a word occurs twice, emplace keeps the
        // first row.
        for (const auto& d : setting_defs())
            if (d.word) m.emplace(d.word, &d);
        return m;
    }();
    return index;
}

// ---- slot access ----

int64_t get_int(const SettingRef& r, int slot) {
    switch (r.kind) {
        case SettingRef::Int: return static_cast<int*>(r.ptr)[slot];
        case SettingRef::Byte: return static_cast<uint8_t*>(r.ptr)[slot];
        case SettingRef::Short: return static_cast<uint16_t*>(r.ptr)[slot];
        default: return 0;
    }
}

// Narrows without limiting: 300 stored in a Byte becomes 44. Values have to be limited by the
// reader beforehand.
void set_int(const SettingRef& r, int slot, int64_t v) {
    switch (r.kind) {
        case SettingRef::Int: static_cast<int*>(r.ptr)[slot] = static_cast<int>(v); break;
        case SettingRef::Byte: static_cast<uint8_t*>(r.ptr)[slot] = static_cast<uint8_t>(v); break;
        case SettingRef::Short: static_cast<uint16_t*>(r.ptr)[slot] = static_cast<uint16_t>(v); break;
        default: break;
    }
}

// Neither this nor text_at checks the kind, so callers must have established it first.
float& float_at(const SettingRef& r, int slot) { return static_cast<float*>(r.ptr)[slot]; }
String& text_at(const SettingRef& r, int slot) { return static_cast<String*>(r.ptr)[slot]; }

bool slots_equal(const SettingRef& r, int a, int b) {
    switch (r.kind) {
        case SettingRef::Float: return float_at(r, a) == float_at(r, b);
        case SettingRef::Text: return text_at(r, a) == text_at(r, b);
        default: return get_int(r, a) == get_int(r, b);
    }
}

void copy_slot(const SettingRef& r, int from, int to) {
    switch (r.kind) {
        case SettingRef::Float: float_at(r, to) = float_at(r, from); break;
        case SettingRef::Text: text_at(r, to) = text_at(r, from); break;
        default: set_int(r, to, get_int(r, from)); break;
    }
}

void announce(int id) {
    if (settings_announce) settings_announce(id);
    else game_serversettings(id, 0, u"0");
}

// While hosting, a two-slot word puts the new value in force at once (and
// tells the players), or warns that it waits for the next map.
void apply_hosting(const SettingDef& d) {
    if (!hosting()) return;
    const SettingRef& r = d.ref;
    switch (d.hosting.kind) {
        case host::Kind::None: return;
        // Copy announces even when the value stayed the same, whereas Changed returns early and
        // announces nothing.
        case host::Kind::Copy: copy_slot(r, 0, 1); break;
        case host::Kind::Changed:
            if (slots_equal(r, 0, 1)) return;
            copy_slot(r, 0, 1);
            break;
        case host::Kind::NextMap:
            if (e_state_set >= 1 && e_state_set <= 4 && !slots_equal(r, 0, 1))
                con(u"\u00A9000255000New " + String(d.word) + u" setting will take effect after the mapchange!");
            // Slot 1 keeps the old value and nothing is announced; the new one waits in slot 0
            // until it is copied, as settings_copy_all does.
            return;
    }
    if (d.hosting.announce != 0) announce(d.hosting.announce);
}

}  // namespace

// ---- the table's interface ----

std::span<const SettingDef> settings_table() { return setting_defs(); }

int64_t settings_slot_int(const SettingRef& ref, int slot) { return get_int(ref, slot); }
void settings_set_slot_int(const SettingRef& ref, int slot, int64_t value) { set_int(ref, slot, value); }
String* settings_slot_text(const SettingRef& ref, int slot) {
    return ref.kind == SettingRef::Text ? &text_at(ref, slot) : nullptr;
}

// The comparison is exact, so callers pass the word in lower case if the table has it so, as
// `parse` does with p_cmd.
const SettingDef* settings_find(StringView word) {
    const auto& index = word_index();
    auto it = index.find(String(word));
    return it == index.end() ? nullptr : it->second;
}

bool settings_has_word(StringView word) { return settings_find(word) != nullptr; }

String settings_text(const SettingRef& r) {
    switch (r.kind) {
        case SettingRef::None: return String();
        case SettingRef::Float: return str(float_at(r, 0));
        case SettingRef::Text: return text_at(r, 0);
        default: return str(get_int(r, 0));
    }
}

void settings_assign(const SettingDef& d) {
    const rd::Reader& rdr = d.reader;
    // A custom handler does all the work itself: the guard, the `after` step and the hosting step
    // below are skipped for it.
    if (rdr.kind == rd::Kind::Custom) {
        rdr.handler();
        return;
    }
    if (rdr.guard_value && rdr.guard_value()) {
        // The refused argument still has to be consumed, or `parse` would run it as the next
        // command word.
        parse_p();
        return;
    }
    const SettingRef& r = d.ref;
    bool changed = false;
    auto store_int = [&](int64_t v) {
        // A word without storage still reads its argument, but the value is dropped and `changed`
        // stays false.
        if (r.kind == SettingRef::None) return;
        changed = get_int(r, 0) != v;
        set_int(r, 0, v);
    };
    auto store_text = [&](String v) {
        changed = text_at(r, 0) != v;
        text_at(r, 0) = std::move(v);
    };
    switch (rdr.kind) {
        case rd::Kind::Range: store_int(parse_v_int(parse_p(), rdr.lo, rdr.hi)); break;
        // With -1 as the current value a missing argument means off; Toggle passes the real value,
        // so there it flips the setting.
        case rd::Kind::OnOff: store_int(parse_v_bool(parse_p(), -1)); break;
        case rd::Kind::Toggle: store_int(parse_v_bool(parse_p(), static_cast<int>(get_int(r, 0)))); break;
        // Wraps instead of limiting: 256 becomes 0 and -1 becomes 255.
        case rd::Kind::Low8: store_int(to_int(parse_p()) & 0xFF); break;
        case rd::Kind::Debug: {
            int v = parse_v_toggle(parse_p(), static_cast<int>(get_int(r, 0)));
            // Limits the number to 0..2, so a 5 is stored as 2.
            store_int(parse_v_int(str(v), 0, 2));
            break;
        }
        case rd::Kind::Decimal: {
            float v = parse_v_float(parse_p(), rdr.flo, rdr.fhi);
            changed = float_at(r, 0) != v;
            float_at(r, 0) = v;
            break;
        }
        case rd::Kind::Word: store_text(parse_v_string(parse_p(), rdr.max)); break;
        // parse_ps reads on over blanks up to the next ";" or double quote, so the value may hold
        // several words even without quotes; Word takes just one.
        case rd::Kind::Text: store_text(parse_v_string(parse_ps(), rdr.max)); break;
        case rd::Kind::WordTrim: store_text(trimstr(parse_p())); break;
        case rd::Kind::Supply: store_text(cmd_supplyitems(parse_v_string(parse_p(), rdr.max))); break;
        case rd::Kind::Custom: break;
    }
    // Runs after the store because these functions read the global itself. It is called even when
    // nothing changed, and before slot 1 is updated.
    if (rdr.after) rdr.after(changed);
    if (r.slots >= 2) apply_hosting(d);
}

// Puts every waiting value in force without announcing it. Words that share a global repeat the
// same copy, which does no harm.
void settings_copy_all() {
    for (const auto& d : setting_defs())
        if (d.word && d.ref.slots >= 2) copy_slot(d.ref, 0, 1);
}

// Answers from slot 0, so a value still waiting for the next map is already reported. An unknown
// word and one marked None both give an empty text.
String settings_value(StringView word) {
    const SettingDef* d = settings_find(word);
    if (!d) return String();
    switch (d->answer) {
        case SettingAnswer::None: return String();
        // The real value is withheld: the answer is "0" whatever the setting holds.
        case SettingAnswer::Zero: return u"0";
        case SettingAnswer::Value: break;
    }
    if (d->reader.kind == rd::Kind::Supply) return stringvalueconcat(text_at(d->ref, 0));
    return settings_text(d->ref);
}

}  // namespace zk
