// The downloads of the web images of server-information pages; the server
// browser drives them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/list.h"
#include "core/text.h"

namespace zk {

struct ServerInfoImage;
struct TSmartSocket;

// The download of one server-information image, driven one at a time from
// the browser's frame update; `stage` 0 not started, 1 request running,
// 2 data received, 3 finished, -1 failed.
struct GetImageProcess {
    static constexpr int MaxConcurrentProcesses = 1;
    static constexpr std::u16string_view serverInfoRoot = u"sys/cache/serverinfo/";

    int32_t stage = 0;
    std::shared_ptr<TSmartSocket> Socket;
    String URL;  // address without the scheme: host, then "/" and the path
    String CacheURL;
    std::weak_ptr<ServerInfoImage> infoImage;

    static inline TList<GetImageProcess> list;
    static inline int32_t foldersCreated = 0;

    static std::shared_ptr<GetImageProcess> Create(StringView url, const std::shared_ptr<ServerInfoImage>& infoImage);
    static int GetCount();
    // Advances the download; 0 (and out of the list) once it failed.
    int Update();
    static void debug_msg(StringView text);
    void UpdateStage();
    // Advances the first live download; failed ones ahead of it are dropped.
    static void UpdateAll();
};

}  // namespace zk
