// A client applying arbitrary weapon data banks (message 69) and tween
// bodies (message 54): the first byte chooses which; any bank size, a bad
// record or a short body ends cleanly, and the table keeps valid rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "console/settings.h"
#include "core/bank.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/tween.h"
#include "objects/weapons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static bool ready = [] {
        set_silent = 1;
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        do_setup();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    e_server = 0;
    if (data[0] & 1) {
        weaponDataCompressed = std::make_shared<Bank>(std::vector<uint8_t>(data + 1, data + size));
        weapons_loadValuesFromCompressedBank();
        // Every value a bank can set is one byte.
        for (int t = 0; t < weapon_count; ++t)
            if (weapon_freq[t] < 0 || weapon_freq[t] > 255) std::abort();
        return 0;
    }
    Tdo::freeall();
    Ttween::freeall();
    auto o = Tdo::add(1, 40, 64, 64);
    if (!o) std::abort();
    // Each body: a length byte, then that many bytes.
    size_t at = 1;
    while (at < size) {
        const size_t n = data[at];
        Tudp_p p;
        for (size_t i = at + 1; i <= at + n && i < size; ++i) p.d.push_back(data[i]);
        Ttween::receive(p);
        at += 1 + n;
    }
    ms += 16;
    Ttween::update();
    Tdo::freeall();
    Ttween::freeall();
    return 0;
}
