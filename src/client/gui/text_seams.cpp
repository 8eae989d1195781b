// The least the server-information page needs of the GUI's text drawing
// until the client's fonts land: no font is loaded in the server build.
#include "client/gui/text.h"

namespace zk {

int TextWidth(StringView) { return 0; }
int TextHeight(StringView) { return 0; }
void DrawText(StringView, float, float) {}
void lua_font::SetFont(int) {}

}  // namespace zk
