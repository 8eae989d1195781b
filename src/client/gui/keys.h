// Key names and key bindings. A binding ties a key, mouse button or wheel
// direction to a console command text. The `bind` and `unbindall` console
// words edit the bindings on the server as on a client; only a client frame
// ever reads a key from them.
#pragma once

#include <array>
#include <cstdint>

#include "console/actions.h"
#include "core/list.h"
#include "core/text.h"
#include "game/session.h"
#include "net/key_codes.h"

namespace zk {

// The name of every key code; empty for codes without a name. Mouse buttons
// are 1 to 3, the console key 220, the wheel 290 (up) and 291 (down); the
// table's size, `kKeyCodes`, is in net/key_codes.h.
inline std::array<String, kKeyCodes> keyname;
// Fills `keyname` (start-up).
void keynames_setup();
// The key code of a name, ignoring case: the first entry of `keyname` that
// equals it, else 160 for "shift" and 13 for "kp_enter", else 0 (also for the
// empty name).
int keycode(StringView name);

// Which of two opposite movement keys was hit last: 0 forward / left,
// 1 back / right.
inline int in_lasthit_fb = 0, in_lasthit_lr = 0;

// Until this time (milliseconds since start) the gamepad holds shots back.
inline int32_t gamepad_shoot_block_until = 0;
// 1 while the HUD's chat input is open.
inline int hud_chat = 0;

struct Tbind {
    int key = 0;
    String script;

    // In creation order; at most one binding per key code.
    static inline TList<Tbind> list;

    // Binds, rebinds or (with an empty script) unbinds a key by name; an
    // unknown name is refused with a red console line.
    static void Create(StringView keyName, StringView script);
    static void unbindall();
    // Removes every binding whose text equals script.
    static void freecmd(StringView script);
    // The name of the key bound to script, or script + "-key" when none.
    static String find(StringView script);
    // The key code bound to script, 0 when none.
    static int find_key(StringView script);
    // 0 not pressed, 1 pressed this frame, 2 held.
    static int CheckInput(int key);
    // The per-frame pass: sets the action flags and runs the bound commands
    // of the keys pressed this frame (with slotOnly only "slot..." texts).
    static void check(int slotOnly);
    static void cleardowns();
};

}  // namespace zk
