// Tweens: smooth changes of one property of a script image or a script HUD
// text over a number of milliseconds. The server runs every tween itself, so
// that what it sends to players who join later is current, and tells the
// clients with message 54; each client runs its own copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/list.h"

namespace zk {

struct Tdo;
struct Ttimer;
struct Tudp_p;

// What a tween changes.
enum TweenMode : uint8_t {
    TWEEN_MOVE = 0,
    TWEEN_MOVEROT = 1,
    TWEEN_ROTATE = 2,
    TWEEN_ROTATECONSTANTLY = 3,
    TWEEN_ALPHA = 4,
    TWEEN_COLOR = 5,
    TWEEN_SCALE = 6,
    TWEEN_FRAME = 7,
    TWEEN_ANIMATE = 8,
};

struct Ttween;
using TtweenRef = std::shared_ptr<Ttween>;

struct Ttween {
    std::shared_ptr<Tdo> _do;  // the image; none for a HUD text
    // 1 for an image tween; for a HUD text tween the text id negated (0..-199).
    int hudtext = 0;
    uint8_t sync = 0;  // 1: sent to players who join while it runs
    uint8_t mode = 0;
    std::shared_ptr<Ttimer> t;  // the start stamp
    int duration = 0;           // milliseconds
    // Start value [0] and end value [1].
    std::array<float, 2> x{}, y{}, rot{}, alpha{};
    std::array<uint8_t, 2> r{}, g{}, b{};
    std::array<float, 2> sx{}, sy{};
    std::array<uint8_t, 2> frame{};

    // The running tweens, in creation order.
    static inline TList<Ttween> list;

    // Starts a tween of an image (hudtext 1: the object must be a live script
    // image, else null) or of a HUD text (hudtext 0..-199, no object), after
    // removing the running tweens of the same target it conflicts with. The
    // caller fills in duration, values and `sync`.
    static TtweenRef addtween(const std::shared_ptr<Tdo>& target, int mode, int hudtext);
    static TtweenRef addtween(const std::shared_ptr<Tdo>& target, int mode) { return addtween(target, mode, 1); }
    static void freetween(const TtweenRef& tween);
    // Removes the tweens of HUD text `id`.
    static void freehudtext(int id);
    // Removes the tweens of one object, or of every object.
    static void freeobject(const Tdo& object);
    static void freeobjects();
    static void freeall();
    // One step of every tween.
    static void update();

    // The body of message 54 (everything after the id byte).
    void send(Tudp_p& packet);
    void sendDuration(Tudp_p& packet, int value) const;
    static int readDuration(Tudp_p& packet);
    // Client: reads message 54 and starts the tween it carries.
    static void receive(Tudp_p& packet);
    // Duration and every value pair; not the target, mode, sync or timer.
    void copyValuesFrom(const Ttween& other);

    // Progress 0..1 at the frame clock; a tween without length is done at once.
    float progress() const;
    int32_t elapsed() const;

private:
    TList<Ttween>::Link link_;
};

}  // namespace zk
