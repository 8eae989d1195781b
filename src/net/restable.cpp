/*
 * Swaps resource paths for their positions in `table` and back. `shorten` looks a path up and
 * packs its index, `longversion` unpacks it again, and both return their input unchanged when the
 * table has no match. The table must be built first, on the client from `receiveList`, and hold
 * the same order on both sides.
 */
#include "net/restable.h"

#include <algorithm>

#include "core/transfer.h"
#include "game/above.h"
#include "objects/above.h"

namespace zk {

void Trestable::createServerTable() {
    table.clear();
    for (const auto& r : Tres::list) table.push_back(normalizePath(r->file));
}

void Trestable::createClientTable() { table = receiveList; }

void Trestable::reset() { receiveList.clear(); }

void restable_reset() { Trestable::reset(); }

// Compares paths as given: the server's table holds "/" only, so there a path with "\" gives -1.
// Of duplicates the first wins.
int Trestable::getIndex(StringView path) {
    auto it = std::find(table.begin(), table.end(), path);
    return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

String Trestable::getPath(int index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return String();
    return table[static_cast<size_t>(index)];
}

String Trestable::normalizePath(StringView path) { return replace_all(path, u"\\", u"/"); }

String Trestable::shortToString(uint16_t index) {
    return String{static_cast<char16_t>(index & 0xFF), static_cast<char16_t>(index >> 8)};
}

uint16_t Trestable::stringToShort(StringView text) {
    if (text.size() != 2) return 0;
    // Characters 2 and 1 give 2 | 1 << 8 = 258.
    return static_cast<uint16_t>((text[0] & 0xFF) | ((text[1] & 0xFF) << 8));
}

String Trestable::shorten(StringView path) {
    if (starts_with(path, u"<")) return String(path);
    // "a.bmp<m>" is looked up as "a.bmp" and keeps "<m>" behind the index.
    if (ends_with(path, u">")) {
        if (path.size() < 3) return String(path);
        int i = getIndex(path.substr(0, path.size() - 3));
        if (i < 0 || i > 0xFFFF) return String(path);
        return u"?" + shortToString(static_cast<uint16_t>(i)) + String(path.substr(path.size() - 3));
    }
    int i = getIndex(path);
    if (i < 0 || i > 0xFFFF) return String(path);
    return u"?" + shortToString(static_cast<uint16_t>(i));
}

String Trestable::longversion(StringView text) {
    if (!starts_with(text, u"?") || text.size() <= 2) return String(text);
    String found = getPath(stringToShort(text.substr(1, 2)));
    if (found.empty()) return String(text);
    return found + String(text.substr(3));
}

String restable_shorten(StringView path) { return Trestable::shorten(path); }

}  // namespace zk
