// The sound players and the two kinds of sound records. No cue ever gives a
// channel in the server build; what stays is the per-frame sound budget,
// spent exactly as in a client, and the records' bookkeeping.
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/state.h"
#include "game/player.h"

namespace zk {

namespace {

// Volume left after the distance from the listener at the view centre.
float heard_volume(int offset, float x, float y, float volume) {
    const float d = std::fabs(static_cast<float>(map_x + 425) - x) + std::fabs(static_cast<float>(map_y + 240) - y) +
                    static_cast<float>(offset);
    return volume - d / 1000.0f;
}

float listener_pan(float x) { return (x - static_cast<float>(map_x + 425)) / 500.0f; }

}  // namespace

TChannelRef play(const TResSfx* sound, int force, float volume) {
    return play(sound ? sound->r.get() : nullptr, force, volume);
}

TChannelRef play(const TSound* sound, int force, float volume) {
    if (!sound || volume <= 0.01f || set_volume == 0) return nullptr;
    ++e_soundsPlayedThisFrame;
    if (force == 0 && e_soundsPlayedThisFrame > kSoundsPerFrame) return nullptr;
    TChannelRef ch = sound->Cue();
    if (!ch) return nullptr;
    ch->setvolume(static_cast<float>(set_volume) / 100.0f * volume);
    ch->setpaused(0);
    return ch;
}

TChannelRef sfx(const TResSfx* sound, int offset, float x, float y, float volume) {
    return sfx(sound ? sound->r.get() : nullptr, offset, x, y, volume);
}

TChannelRef sfx(const TSound* sound, int offset, float x, float y, float volume) {
    if (!sound || volume <= 0.0f || set_volume == 0) return nullptr;
    if (e_soundsPlayedThisFrame > kSoundsPerFrame) return nullptr;
    const float v = heard_volume(offset, x, y, volume);
    // Out of earshot: rejected before it costs a slot of the budget.
    if (v < 0.0001f) return nullptr;
    if (++e_soundsPlayedThisFrame == kSoundsPerFrame + 1) return nullptr;
    TChannelRef ch = sound->Cue();
    if (!ch) return nullptr;
    if (set_soundmode != 0) ch->setpan(listener_pan(x));
    ch->setvolume(static_cast<float>(set_volume) / 100.0f * v);
    return ch;
}

void sfxupdate(TChannel& channel, int offset, float x, float y, float volume) {
    float v = heard_volume(offset, x, y, volume);
    if (v < 0.0001f) v = 0;
    if (set_soundmode != 0) channel.setpan(listener_pan(x));
    channel.setvolume(static_cast<float>(set_volume) / 100.0f * v);
}

std::shared_ptr<TPosSound> TPosSound::Create(StringView file, int x, int y, float vol, int loop) {
    if (file.empty()) return nullptr;
    // The name comes from a server's message: it may only name a file below
    // the sound folder.
    if (!path_is_safe(file)) return nullptr;
    String name(file);
    if (e_server == 0 && starts_with(name, u"mods")) name = mods_fix_resource_path(name);
    auto s = std::make_shared<TPosSound>();
    s->file = name;
    s->x = x;
    s->y = y;
    s->loop = loop;
    s->vol = vol;
    s->channel = sfx(LoadSound(u"sfx/" + name, loop).get(), 0, static_cast<float>(x), static_cast<float>(y), 1);
    list.add_first(s);
    return s;
}

void TPosSound::remove() {
    channel = nullptr;
    list.remove(this);
}

void TPosSound::update() {
    for (const auto& s : list) {
        if (!s->channel) continue;
        if (s->channel->Playing()) sfxupdate(*s->channel, 0, static_cast<float>(s->x), static_cast<float>(s->y), s->vol);
        else s->remove();
    }
}

void TPosSound::cleanup() {
    for (const auto& s : list) {
        if (s->channel && s->channel->Playing()) {
            s->channel->stop();
            s->channel = nullptr;
        }
    }
    list.clear();
}

std::shared_ptr<TLightningSound> TLightningSound::Create(const std::shared_ptr<Tpl>& player) {
    if (!sfx_w_teslacoil_loop) return nullptr;
    for (const auto& s : list)
        if (player && s->player == player) {
            s->cooldown = 10;
            return s;
        }
    if (!player) return nullptr;
    auto s = std::make_shared<TLightningSound>();
    s->player = player;
    s->cooldown = 10;
    s->UpdateSelf();
    sfx(sfx_w_teslacoil_start, 0, player->x, player->y, 1);
    list.add(s);
    return s;
}

void TLightningSound::UpdateSelf() {
    if (!player) return;
    cooldown -= 1;
    if (cooldown < 1) return;
    if (!channel) {
        // The channel this gives is not kept: the beam's loop is a client's
        // concern, and no cue gives one here.
        sfx(sfx_w_teslacoil_start, 0, player->x, player->y, 1);
        return;
    }
    const float cx = static_cast<float>(map_x + 425), cy = static_cast<float>(map_y + 240);
    const float d = (std::trunc(std::fabs(cx - player->x)) + std::trunc(std::fabs(cy - player->y))) / 1000.0f;
    channel->setvolume((1 - d) * static_cast<float>(set_volume) / 100.0f);
    channel->setpan(std::trunc(player->x - cx) / 500.0f);
}

void TLightningSound::Update() {
    for (const auto& s : list) s->UpdateSelf();
}

}  // namespace zk
