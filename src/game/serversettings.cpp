// Server settings the clients must know: putting every requested value into
// force at a server start, telling the joined players when one changes while
// hosting, and on a client taking the new value and showing what changed.
#include <optional>

#include "console/above.h"
#include "console/parse.h"
#include "console/settings.h"
#include "console/settings_def.h"
#include "core/constants.h"
#include "core/language.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/send.h"
#include "game/session.h"
#include "world/match.h"
#include "world/player.h"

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
constexpr char16_t kRedCode[] = u"\u00A9255000000";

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

// The name a language entry gives a setting's value ("a|b|c"), or none.
std::optional<String> value_name(int entry, int64_t value) {
    const auto names = la(entry);
    if (value < 0 || value >= static_cast<int64_t>(names.size())) return std::nullopt;
    return names[static_cast<size_t>(value)];
}

// The client's notice of a changed setting, formed from the value in force;
// none for the settings it does not announce.
std::optional<String> client_notice(int id, int64_t value, const String& text) {
    const String number = str(value);
    switch (id) {
        case 1: return u"servername changed to '" + text + u"'";
        case 2: {
            const auto name = value > 0 ? value_name(883, value) : std::nullopt;
            if (!name) return std::nullopt;
            return u"fog of war " + String(kEnabled) + u"ENABLED: " + *name;
        }
        case 3: {
            const auto name = value_name(147, value);
            if (!name) return u"spec mode changed to " + number;
            return u"spec mode changed to " + String(value == 0 ? kRedCode : kEnabled) + *name;
        }
        case 4:
            if (value == 100) return u"roundtime changed to INFINITE (" + number + u")";
            return u"roundtime changed to " + number;
        case 5: return u"freezetime changed to " + number;
        case 6: return u"c4 timer changed to " + number;
        case 7:
            return u"game mode changed to " +
                   (value >= 0 && value <= 4 && gmode_name.valid(static_cast<int>(value))
                        ? gmode_name[static_cast<int>(value)]
                        : number);
        case 8: return u"respawn delay changed to " + number;
        default: return std::nullopt;
    }
}

// A client takes what its server has in force and shows what changed. Forced
// lighting needs the light engine: without it the client cannot play on, so
// it says so and leaves.
void client_take(int id, const SettingRef& ref, String* text_slot, int value, const String& text) {
    if (text_slot) *text_slot = text;
    else settings_set_slot_int(ref, 1, value);
    const int64_t in_force = text_slot ? 0 : settings_slot_int(ref, 1);
    if (id == 1) e_server_name = *text_slot;
    if (auto notice = client_notice(id, in_force, text_slot ? *text_slot : String()))
        hud_notice(*notice, constants::kHudNoticeRed, constants::kHudNoticeGreen, constants::kHudNoticeBlue,
                   set_hud_saytext_time);
    if (id != 19 || in_force == 0) return;
    if (light_engine_available()) {
        if (set_light == 0) parse(u"light 1");
        return;
    }
    // The player's own chat line, as the chat command sends it, then his
    // leave request; the server sends both on in this order.
    game_message(player_self(), 1, u"Sorry, I have to leave. My PC does not support the light engine :(", 1, 0);
    if (player_self() != 0) game_leave(player_self(), 0, 1, String());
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
        client_take(id, ref, text_slot, value, text);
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
