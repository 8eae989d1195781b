// Downloads of the pictures of server-information pages (see browser.h). No
// picture decodes in this build, so a received picture ends as corrupted.
#include <vector>

#include "client/menus/browser.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/text.h"
#include "net/smartsocket.h"

namespace zk {

// Queues picture downloads by URL and moves them forward a step at a time. `Create` puts a process
// in the shared `list`, and each `UpdateAll` call drives `Update` and through it `UpdateStage`:
// open the socket, wait for the result, finish. Unfinished work blocks the processes behind it, so
// the downloads run one after another in list order.
std::shared_ptr<GetImageProcess> GetImageProcess::Create(StringView url, const std::shared_ptr<ServerInfoImage>& infoImage) {
    auto p = std::make_shared<GetImageProcess>();
    p->URL = String(url);
    p->infoImage = infoImage;
    list.add(p);
    return p;
}

int GetImageProcess::GetCount() { return static_cast<int>(list.size()); }

void GetImageProcess::debug_msg(StringView text) {
    if (set_debug > 0) con(String(text));
}

// Returns 1 while the process may go on and 0 once it has failed, by a socket state of -1 or a
// stage of -1. Before stage 0 has run there is no socket, hence the null test first.
int GetImageProcess::Update() {
    if (!Socket || Socket->GetState() != -1) {
        UpdateStage();
        if (stage != -1) return 1;
    }
    list.remove(this);
    return 0;
}

void GetImageProcess::UpdateStage() {
    switch (stage) {
        case 0: {
            // "host/a/b.png" gives the host "host" and the path "/a/b.png". A URL without a slash
            // has no path and fails here, before a socket is made.
            const auto parts = split(URL, u"/");
            if (parts.size() < 2) {
                stage = -1;
                return;
            }
            String path;
            for (size_t i = 1; i < parts.size(); ++i) path += u"/" + parts[i];
            Socket = TSmartSocket::Create(parts[0], path, 1);
            Socket->ignoreEmptyResults = 1;
            stage = 1;
            return;
        }
        case 1:
            if (Socket->GetState() != 1) return;
            if (!Socket->GetResultBank()) {
                stage = -1;
                debug_msg(u"\u00A9255000000Server Info: Image #" + URL + u" Bank Error");
                list.remove(this);
                return;
            }
            stage = 2;
            return;
        case 2:
            list.remove(this);
            debug_msg(u"\u00A9255000000Server Info: Image " + URL + u" downloaded file corrupted");
            stage = 3;
            return;
        default: return;
    }
}

void GetImageProcess::UpdateAll() {
    // A copy: Update removes failed processes from the list.
    std::vector<std::shared_ptr<GetImageProcess>> walk(list.begin(), list.end());
    for (const auto& p : walk) {
        p->Update();
        // A process that failed has stage -1, so the next one gets its turn in the same call.
        // Stage 3 still stops the walk, and the next download starts on the following call.
        if (p->stage >= 0) break;
    }
}

}  // namespace zk
