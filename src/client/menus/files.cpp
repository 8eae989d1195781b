// The downloaded-files list: every file a server sent this client is logged
// in <sys>/core/dls.cache (one line: the 11-character date, then the saved
// path) and listed in the main menu, where the user can delete them.
#include "client/menus/files.h"

#include <ctime>

#include "client/gui/lists.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"

namespace zk {

namespace {

// Where the saved path starts in a row "[" + date + "] " + path.
constexpr size_t kPathAt = 14;
constexpr size_t kDateLength = 11;

String log_path() { return set_sysfolder + u"/core/dls.cache"; }

void reset_scroll(Tgui_list& list) {
    if (!list.vscr) return;
    list.vscr->scr = 0;
    list.vscr->maxscr = static_cast<int>(list.list.size());
}

std::string log_line(StringView line) { return to_latin1(line) + "\r\n"; }

// A number of megabytes as decimal text, cut two places after the point.
String megabytes(int64_t bytes) {
    const int64_t hundredths = bytes * 100 / (1024 * 1024);
    String cents = str(hundredths % 100);
    if (cents.size() < 2) cents = u"0" + cents;
    return str(hundredths / 100) + u"." + cents;
}

}  // namespace

String menu_files_date(const std::tm& t) {
    // Month names of the C locale, whatever the system's language: the log
    // reader takes the first 11 characters as the date.
    static const char16_t* const kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    String day = str(t.tm_mday);
    if (day.size() < 2) day = u"0" + day;
    String year = str(t.tm_year + 1900);
    while (year.size() < 4) year = u"0" + year;
    return day + u" " + kMonths[month] + u" " + year.substr(0, 4);
}

void menu_files_add(const String& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const String date = menu_files_date(local);
    std::string bytes;
    if (file_type(set_sysfolder + u"/core") != FILETYPE_DIR) create_dir(set_sysfolder + u"/core", true);
    if (file_type(log_path()) == FILETYPE_FILE) {
        auto old = load_bytes(log_path());
        if (!old) return;  // a log that cannot be read is not written
        bytes = *old;
    }
    if (!write_file_atomic(log_path(), bytes + log_line(date + path))) return;
    if (!men_w_files_list) return;
    auto& list = *men_w_files_list;
    list.list.push_back(u"[" + date + u"] " + path);
    list.sel.clear();
    reset_scroll(list);
}

void menu_files_setup() {
    if (!men_w_files_list) return;
    auto& list = *men_w_files_list;
    auto lines = read_lines(log_path());
    int64_t total = 0;
    if (lines) {
        list.list.clear();
        bool stale = false;
        for (const auto& line : *lines) {
            const String date = line.substr(0, std::min(line.size(), kDateLength));
            const String path = line.size() > kDateLength ? line.substr(kDateLength) : String();
            if (!path.empty() && file_type(path) == FILETYPE_FILE) {
                list.list.push_back(u"[" + date + u"] " + path);
                total += std::max<int64_t>(0, file_size(path));
            } else {
                stale = true;
            }
        }
        if (stale) {
            std::string bytes;
            for (const auto& row : list.list) bytes += log_line(row.substr(1, kDateLength) + row.substr(kPathAt));
            write_file_atomic(log_path(), bytes);
        }
    }
    list.selList.clear();
    reset_scroll(list);
    if (men_w_files)
        men_w_files->title = l[177] + u" (" + str(static_cast<int64_t>(list.list.size())) + u", " + megabytes(total) +
                             u" mb)";
}

bool menu_files_deletable(StringView path) {
    if (path.empty() || path[0] == u'/' || path[0] == u'\\') return false;
    if (find(path, u":") >= 0 || find(path, u"..") >= 0) return false;
    return path_is_safe(path);
}

void menu_files_delete(int all) {
    if (!men_w_files_list) return;
    auto& list = *men_w_files_list;
    const std::vector<String> rows = all == 1 ? list.list : list.selList;
    if (rows.empty()) return;
    for (const auto& row : rows) {
        if (row.size() < kPathAt + 1) continue;
        const String path = row.substr(kPathAt);
        if (!menu_files_deletable(path)) continue;
        if (!delete_file(path)) continue;
        const size_t slash = path.find_last_of(u"/\\");
        if (slash == String::npos) continue;
        const String folder = path.substr(0, slash);
        if (!folder.empty() && read_dir(folder).empty()) delete_dir(folder);
    }
    menu_files_setup();
}

}  // namespace zk
