// Helpers for the option registry tests: every setting back at its start
// value, and the registry built afresh.
#pragma once

#include "client/menus/windows.h"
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

// The widgets of an option page, in a window of their own.
inline void option_page(std::shared_ptr<Tgui_alist>& list, std::shared_ptr<Tgui_lbl>& info,
                        std::shared_ptr<Tgui_in>& in, std::shared_ptr<Tgui_combo>& combo,
                        std::shared_ptr<Tgui_btn>& save, std::shared_ptr<Tgui_btn>& def,
                        std::shared_ptr<Tgui_btn>& link) {
    auto w = Tgui_win::Create(u"", 0, 0, 430, 460);
    list = Tgui_alist::Create(w, 16, 65, 398, 250, {5, 250});
    info = Tgui_lbl::Create(w, u"", 16, 320);
    in = Tgui_in::Create(w, 16, 370, 200);
    combo = Tgui_combo::Create(w, {String()}, 16, 370, 230);
    save = Tgui_btn::Create(w, u"", 249, 370, 80);
    def = Tgui_btn::Create(w, u"", 334, 370, 80);
    link = Tgui_btn::Create(w, u"", 16, 345, 200);
}

// A fresh registry with empty option pages.
inline void fresh_registry() {
    options_setup();
    option_page(men_w_om_list, men_w_om_info, men_w_om_in, men_w_om_combo, men_w_om_save, men_w_om_default,
                men_w_om_link);
    option_page(men_w_svmo_list, men_w_svmo_info, men_w_svmo_in, men_w_svmo_combo, men_w_svmo_save,
                men_w_svmo_default, men_w_svmo_link);
}

// The registry entry of a command word, or null.
inline std::shared_ptr<Tmo> option(StringView cmd) {
    for (const auto* list : {&Tmo::list, &Tmo::slist})
        for (const auto& m : *list)
            if (m->cmd == cmd) return m;
    return nullptr;
}

}  // namespace zk::test
