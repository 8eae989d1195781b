// A client's part of its server's own messages (the chat message with the
// server as sender): the server's sounds, its console lines and the
// server-information page it sends after a join.
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "game/above.h"
#include "net/above.h"
#include "net/serverinfo.h"
#include "net/serversound.h"

namespace zk {

void client_server_message(int kind, const String& text) {
    switch (kind) {
        case 10: {
            const int cut = find(text, u";");
            const String path = cut >= 0 ? mid(text, 0, cut) : text;
            const float volume = cut >= 0 ? to_float(mid(text, cut + 1)) : 1.0f;
            // The name comes from the server: it may only name a file below
            // the sound folder.
            if (!path.empty() && path_is_safe(path)) Tserversound::playServer(path, volume);
            return;
        }
        case 11: Tserversound::stopServer(text); return;
        case 31:
            con(text);
            rcon_window_line(text);
            return;
        case 50:
        case 51: serverinfo_receive(kind, text); return;
        default: return;
    }
}

}  // namespace zk
