// Helpers for the option registry tests: every setting back at its start
// value, and the registry built afresh.
#pragma once

#include "console/options.h"
#include "console/settings.h"
#include "console/settings_def.h"

namespace zk::test {

// Puts slot 0 (and slot 1) of every setting back to its start value.
inline void reset_settings() {
    for (const auto& d : settings_table()) {
        if (!d.word || d.ref.kind == SettingRef::None) continue;
        for (int slot = 0; slot < std::min<int>(d.ref.slots, 2); ++slot) {
            switch (d.ref.kind) {
                case SettingRef::Int: static_cast<int*>(d.ref.ptr)[slot] = to_int(d.initial); break;
                case SettingRef::Byte:
                    static_cast<uint8_t*>(d.ref.ptr)[slot] = static_cast<uint8_t>(to_int(d.initial));
                    break;
                case SettingRef::Short:
                    static_cast<uint16_t*>(d.ref.ptr)[slot] = static_cast<uint16_t>(to_int(d.initial));
                    break;
                case SettingRef::Float: static_cast<float*>(d.ref.ptr)[slot] = to_float(d.initial); break;
                case SettingRef::Text: static_cast<String*>(d.ref.ptr)[slot] = d.initial; break;
                case SettingRef::None: break;
            }
        }
    }
}

// A fresh registry with empty option screens.
inline void fresh_registry() {
    options_setup();
    men_w_om = OptionScreen{};
    men_w_svmo = OptionScreen{};
}

// The registry entry of a command word, or null.
inline std::shared_ptr<Tmo> option(StringView cmd) {
    for (const auto* list : {&Tmo::list, &Tmo::slist})
        for (const auto& m : *list)
            if (m->cmd == cmd) return m;
    return nullptr;
}

}  // namespace zk::test
