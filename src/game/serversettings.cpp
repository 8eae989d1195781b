// Server settings the clients must know: putting every requested value into
// force at a server start, and telling the joined players when one changes
// while hosting.
#include "console/settings.h"
#include "console/settings_def.h"
#include "core/state.h"
#include "game/game.h"
#include "game/send.h"

namespace zk {

namespace {

enum class Notice { None, OnOff, VoiceChat, Restart };

struct AnnouncedSetting {
    const char16_t* word;  // the console word whose value travels
    Notice notice;
    const char16_t* what;  // the notice's subject
};

// Indexed by setting id - 1.
constexpr AnnouncedSetting kAnnounced[] = {
    {u"sv_name", Notice::None, nullptr},
    {u"sv_fow", Notice::None, nullptr},
    {u"sv_specmode", Notice::None, nullptr},
    {u"mp_roundtime", Notice::None, nullptr},
    {u"mp_freezetime", Notice::None, nullptr},
    {u"mp_c4timer", Notice::None, nullptr},
    {u"sv_gamemode", Notice::Restart, nullptr},
    {u"mp_respawndelay", Notice::None, nullptr},
    {u"mp_infammo", Notice::None, nullptr},
    {u"mp_radar", Notice::None, nullptr},
    {u"mp_supply_items", Notice::None, nullptr},
    {u"mp_buymenu", Notice::None, nullptr},
    {u"mp_hud", Notice::None, nullptr},
    {u"mp_flashlight", Notice::None, nullptr},
    {u"mp_smokeblock", Notice::None, nullptr},
    {u"mp_hovertext", Notice::None, nullptr},
    {u"sv_maxplayers", Notice::None, nullptr},
    {u"sv_friendlyfire", Notice::OnOff, u"friendly fire"},
    {u"sv_forcelight", Notice::OnOff, u"force lighting"},
    {u"sv_daylighttime", Notice::None, nullptr},
    {u"mp_recoil", Notice::OnOff, u"recoil"},
    {u"mp_hudscale", Notice::None, nullptr},
    {u"sv_voicechat", Notice::VoiceChat, nullptr},
    {u"sv_offscreendamage", Notice::OnOff, u"off-screen damage"},
    {u"sv_physics", Notice::OnOff, u"physics"},
};
constexpr int kAnnouncedCount = static_cast<int>(sizeof(kAnnounced) / sizeof(kAnnounced[0]));

constexpr char16_t kEnabled[] = u"\u00A9000255000";
constexpr char16_t kDisabled[] = u"\u00A9255000000DISABLED";

void notify(const AnnouncedSetting& s, int64_t value) {
    switch (s.notice) {
        case Notice::None: return;
        case Notice::OnOff:
            game_message(0, 2, String(s.what) + u" " + (value == 1 ? String(kEnabled) + u"ENABLED" : String(kDisabled)),
                         1, 0);
            return;
        case Notice::VoiceChat:
            game_message(0, 2,
                         value >= 1 && value <= 3
                             ? u"voice chat " + String(kEnabled) + set_sv_voicechat_names[static_cast<size_t>(value)]
                             : u"voice chat " + String(kDisabled),
                         1, 0);
            return;
        case Notice::Restart:
            // The next frame starts a new match in the new mode.
            if (e_state_set == 1 || e_state_set == 2) game_roundend_mode(5, 0, 0, 0);
            return;
    }
}

}  // namespace

void game_serversettings(int id, int value, const String& text) {
    if (id == 0) {
        settings_copy_all();
        return;
    }
    if (id < 1 || id > kAnnouncedCount) return;
    const AnnouncedSetting& s = kAnnounced[id - 1];
    const SettingDef* def = settings_find(s.word);
    if (!def) return;
    const SettingRef& ref = def->ref;
    String* text_slot = settings_slot_text(ref, 1);
    if (e_server != 1) {
        // A client takes what its server has in force.
        if (text_slot) *text_slot = text;
        else settings_set_slot_int(ref, 1, value);
        return;
    }
    const int64_t in_force = text_slot ? 0 : settings_slot_int(ref, 1);
    notify(s, in_force);
    send_joined([&](Tudp_p& m) {
        m.wbyte(237);
        m.wbyte(static_cast<uint8_t>(id));
        if (text_slot) m.wsstr(*text_slot);
        else m.wint(static_cast<int32_t>(in_force));
    });
}

}  // namespace zk
