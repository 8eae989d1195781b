// The least the server-information page needs of the GUI's script fonts
// until the client's fonts land: no font is loaded in the server build.
#include "client/gui/text.h"

namespace zk {

void lua_font::SetFont(int) {}

}  // namespace zk
