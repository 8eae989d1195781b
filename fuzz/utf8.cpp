// UTF-8 conversions of script texts on arbitrary bytes: never crash, and
// agree with the common converter on well-formed text of up to three bytes
// per character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    zk::String bytes = zk::latin1(raw);
    zk::String text = zk::UTF8ToNative::Unicode(bytes);

    bool short_forms = true;
    for (unsigned char c : raw)
        if (c >= 0xF0) short_forms = false;
    if (short_forms && zk::is_valid_utf8(raw)) {
        if (text != zk::from_utf8(raw)) std::abort();
        if (zk::UTF8ToNative::UTF8(text) != bytes) std::abort();  // round trip
    }

    zk::String hex = u"UTF-8:";
    for (unsigned char c : raw) hex += zk::NativeToUTF8::DecToHex(c) == u"0" ? zk::String(u"x0") : zk::NativeToUTF8::DecToHex(c);
    zk::UTF8ToNative::StringToUTF8(hex);
    zk::NativeToUTF8::StrToHexUTF8(text);
    if (zk::NativeToUTF8::GetBytesLength(text) > 101) std::abort();
    return 0;
}
