// The sounds a server told its clients to play for everybody; in the server
// build no sound loads, so the list stays empty.
#pragma once

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tserversound {
    String file;
    int channel = 0;  // none in the server build
    float vol = 0;

    static inline TList<Tserversound> list;
    static void playServer(const String& path, float volume);
    static void cleanup();
    static void stopServer(const String& path);
    static void stopAll();
};

// The last server sound; cleared when one fails to load.
inline String game_svsound;

}  // namespace zk
