#include "client/gui/media.h"

#include <cmath>

#include "console/settings.h"
#include "core/media.h"

namespace zk {

TPixmapRef TPixmap::Window(int, int, int, int) { return nullptr; }
TPixmapRef TPixmap::Copy() { return nullptr; }
void TImage::SetPixmap(int, const TPixmapRef&) {}

int TChannel::Playing() { return 0; }
void TChannel::stop() {}
void TChannel::setpan(float) {}
void TChannel::setvolume(float) {}
void TChannel::setpaused(int) {}
TChannelRef TSound::Cue() const { return nullptr; }

TPixmapRef LoadPixmap(StringView) { return nullptr; }
TSoundRef LoadSound(StringView, int) { return nullptr; }
void MidHandleImage(TImage&) {}
void MidHandleImageInt(TImage&) {}
void AlphaMask(TImage&, int) {}

void SetColor(int, int, int) {}
void SetAlpha(float) {}
void SetRotation(float) {}
void SetScale(float, float) {}
void SetBlend(int) {}
void DrawImage(const TImage*, float, float, int) {}
void DrawRect(float, float, float, float) {}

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

}  // namespace zk
