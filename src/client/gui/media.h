// The media layer: images, pixmaps, sounds, channels and lights as the client
// code hands them around, with the loaders, drawing calls and sound players.
// In the server build nothing is decoded, drawn or heard: loaders give null,
// drawing does nothing, and the sound players only keep the per-frame sound
// budget.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text.h"

namespace zk {

struct TResSfx;

struct TPixmap {
    int width = 0, height = 0;
    virtual ~TPixmap() = default;
    // A copy of the rectangle; null in the server build.
    virtual std::shared_ptr<TPixmap> Window(int x, int y, int w, int h);
    virtual std::shared_ptr<TPixmap> Copy();
};
using TPixmapRef = std::shared_ptr<TPixmap>;

struct TImageFrame {};

struct TImage {
    float handle_x = 0, handle_y = 0;
    std::vector<TPixmapRef> pixmaps;
    int width = 0, height = 0;
    std::vector<int32_t> seqs;
    std::vector<std::shared_ptr<TImageFrame>> frames;
    int flags = 0;
    int mask_r = 0, mask_g = 0, mask_b = 0;
    std::vector<int32_t> frameDuration;

    virtual ~TImage() = default;
    // Puts a pixmap into a frame; no frame is ever uploaded in the server build.
    virtual void SetPixmap(int frame, const TPixmapRef& pixmap);
};
using TImageRef = std::shared_ptr<TImage>;

struct TChannel {
    virtual ~TChannel() = default;
    virtual int Playing();
    virtual void stop();
    virtual void setpan(float pan);
    virtual void setvolume(float volume);
    virtual void setpaused(int paused);
};
using TChannelRef = std::shared_ptr<TChannel>;

struct TSound {
    virtual ~TSound() = default;
    // Starts the sound on a new channel; null in the server build.
    virtual TChannelRef Cue() const;
};
using TSoundRef = std::shared_ptr<TSound>;

// A light of the client's lighting system; none exists on the server.
struct TLightSource {
    void Remove() {}
    void ChangeState(int) {}
    void ChangeRadius(float) {}
};
using TLightSourceRef = std::shared_ptr<TLightSource>;

// The client's lighting: the shadow brightness of the day light, and the time
// the warning about an unsupported light engine stays on screen.
struct TSmartLighting {
    static inline int SETTING_DAYSHADOWBRIGHTNESS = 0;
};
inline float light_engine_unsupported_warning = 0;

// The client's loading-screen counters.
struct LoadScreen {
    // Media files the next mod reload reads.
    static inline int PROCESS_MODS = 0;
    // Pictures loaded so far.
    static inline int intro_count_images = 0;
    static inline int intro_count_sounds = 0;
};

// View origin of the client in world units (the camera); 0 on the server.
inline int map_x = 0;
inline int map_y = 0;

// Sounds started in the current frame; the frame clock sets it to 0.
inline int e_soundsPlayedThisFrame = 0;
// At most this many sounds start in one frame (forced ones aside).
constexpr int kSoundsPerFrame = 20;

// Loaders: null in the server build, for every path.
TPixmapRef LoadPixmap(StringView path);
TSoundRef LoadSound(StringView path, int flags);
void MidHandleImage(TImage& image);
// Handle at the centre, rounded to whole pixels.
void MidHandleImageInt(TImage& image);
void AlphaMask(TImage& image, int frames);

// Drawing: nothing in the server build.
void SetColor(int r, int g, int b);
void SetAlpha(float alpha);
void SetRotation(float angle);
void SetScale(float sx, float sy);
void SetBlend(int mode);
void DrawImage(const TImage* image, float x, float y, int frame);
void DrawRect(float x, float y, float w, float h);

// Sound players. A declared sound plays its loaded sound, which the server
// never has; a null sound plays nothing and costs nothing.
TChannelRef play(const TResSfx* sound, int force, float volume);
TChannelRef play(const TSound* sound, int force, float volume);
TChannelRef sfx(const TResSfx* sound, int offset, float x, float y, float volume);
TChannelRef sfx(const TSound* sound, int offset, float x, float y, float volume);
inline TChannelRef play(const std::shared_ptr<TResSfx>& sound, int force, float volume) {
    return play(sound.get(), force, volume);
}
inline TChannelRef sfx(const std::shared_ptr<TResSfx>& sound, int offset, float x, float y, float volume) {
    return sfx(sound.get(), offset, x, y, volume);
}
void sfxupdate(TChannel& channel, int offset, float x, float y, float volume);

}  // namespace zk
