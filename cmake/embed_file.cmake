# Script mode: writes OUTPUT, a C++ file holding the bytes of INPUT as
# zk::FUNCTION() and registering them as the embedded file NAME.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.
#include <string_view>

#include \"core/files.h\"

namespace zk {

namespace {
const unsigned char data[${size} + 1] = {
${bytes}0};

const bool registered = [] {
    register_embedded(u\"${NAME}\", std::string_view(reinterpret_cast<const char*>(data), ${size}));
    return true;
}();
}  // namespace

std::string_view ${FUNCTION}() {
    (void)registered;
    return std::string_view(reinterpret_cast<const char*>(data), ${size});
}

}  // namespace zk
")
