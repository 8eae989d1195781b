// A client applying arbitrary object mode-change bodies (message 36) to a
// few live objects: a short body, an unknown type or a missing object
// changes nothing and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/language.h"
#include "core/state.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "world/mapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zk;
    static bool ready = [] {
        // As a joined client has it: a map under the objects, the object tables.
        language_load(u"EN-English");
        map_createblank(16, 16, u"none", 0);
        do_setup();
        return true;
    }();
    (void)ready;
    e_server = 0;
    Tdo::freeall();
    Tdo::spawn(1, 8, 64, 64, 0, 0, 1, 2, 0);
    Tdo::spawn(2, 30, 100, 100, 0, 0, 0, 3, 0);
    Tdo::spawn(3, 10, 128, 128, 0, 3, 2, 1, 0);
    Tdo::spawn(4, 13, 160, 160, 0, 0, 1, 1, 0);
    if (Tdo::list.size() != 4) std::abort();
    // Each body: object id byte, subtype byte, then the fields.
    size_t at = 0;
    while (at + 2 <= size) {
        const int id = data[at] % 6, subtype = data[at + 1] % 12;
        const size_t n = at + 2 < size ? data[at + 2] % 8 : 0;
        auto p = Tudp_p::Create();
        for (size_t i = at + 3; i < at + 3 + n && i < size; ++i) p->d.push_back(data[i]);
        Tdo::getdata(id, subtype, p.get(), 0);
        at += 3 + n;
    }
    Tdo::freeall();
    return 0;
}
