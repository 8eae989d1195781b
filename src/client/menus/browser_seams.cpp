// The least the server-information pages need of the browser's image
// downloads until they land: a download is queued and never advanced (the
// server build never shows a page).
#include "client/menus/browser.h"

namespace zk {

std::shared_ptr<GetImageProcess> GetImageProcess::Create(StringView url, const std::shared_ptr<ServerInfoImage>& infoImage) {
    auto p = std::make_shared<GetImageProcess>();
    p->URL = String(url);
    p->infoImage = infoImage;
    list.add(p);
    return p;
}

}  // namespace zk
