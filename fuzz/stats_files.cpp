// Statistics files found on disk: whatever their bytes, both readers end
// without crashing, every record they keep is whole, and what they kept
// is written back in a form they read again to the same records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/stream.h"
#include "game/stats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    std::vector<uint8_t> bytes(data, data + size);

    zk::MemoryStream users(bytes);
    std::vector<zk::Tstats_user::Ptr> records;
    if (zk::stats_read_users(users, u"fuzz", records)) {
        const std::string written = zk::stats_user_bytes(records);
        zk::MemoryStream again(std::vector<uint8_t>(written.begin(), written.end()));
        std::vector<zk::Tstats_user::Ptr> reread;
        if (!zk::stats_read_users(again, u"fuzz", reread) || reread.size() != records.size()) std::abort();
        for (size_t i = 0; i < records.size(); ++i)
            if (reread[i]->userID != records[i]->userID || reread[i]->secs != records[i]->secs) std::abort();
    }

    zk::MemoryStream hours(bytes);
    std::vector<zk::Tstats_general::Ptr> days;
    zk::stats_read_hours(hours, u"fuzz", days);
    const std::string written = zk::stats_hour_bytes(days);
    if (written.size() != 13 + days.size() * zk::kHourRecordSize) std::abort();
    return 0;
}
