// What the server browser offers the server-information pages and the
// browser's server entries: the client's map names and the downloads of
// web images.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"
#include "net/svlist.h"

namespace zk {

struct ServerInfoImage;

// The browser's internet list, filled from the master's server list.
inline Tsv::List men_sv_internet;

// The names of the maps this client has.
inline std::vector<String> Tgui_ml_allmaps;

// The download of one server-information image; `stage` is -1 after a
// failure.
struct GetImageProcess {
    int32_t stage = 0;
    String URL;  // address without the scheme
    std::weak_ptr<ServerInfoImage> infoImage;

    static inline TList<GetImageProcess> list;
    static std::shared_ptr<GetImageProcess> Create(StringView url, const std::shared_ptr<ServerInfoImage>& infoImage);
};

}  // namespace zk
