// The statistics files: reading the three userstats versions and the hour
// records, writing both back, the per-hour record and the load and save of a
// server start or map change.
#include "game/stats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/helpers.h"
#include "game/game.h"
#include "game/player.h"
#include "game/stats_files.h"

namespace zk {

namespace {

constexpr std::u16string_view kErrRed = u"\u00A9255000000";

// Reads a stream through a buffer: the files are walked byte by byte for
// their lines and may be large.
class Reader {
public:
    explicit Reader(Stream& in) : in_(in) {}

    bool at_end() {
        fill();
        return pos_ >= len_;
    }
    // The bytes up to a line feed, a zero byte or the end, carriage returns
    // dropped. At most `keep` characters are kept: a line that long is no
    // name, and a damaged file must not make one huge text.
    String line(size_t keep = 4096) {
        String out;
        for (;;) {
            if (!fill()) return out;
            uint8_t c = buf_[pos_++];
            if (c == '\n' || c == 0) return out;
            if (c != '\r' && out.size() < keep) out.push_back(static_cast<char16_t>(c));
        }
    }
    // Exactly n bytes; false (with what was there consumed) when fewer remain.
    bool bytes(uint8_t* dst, size_t n) {
        size_t got = 0;
        while (got < n) {
            if (!fill()) return false;
            size_t take = std::min(n - got, len_ - pos_);
            std::memcpy(dst + got, buf_.data() + pos_, take);
            pos_ += take;
            got += take;
        }
        return true;
    }

private:
    bool fill() {
        if (pos_ < len_) return true;
        pos_ = 0;
        len_ = in_.read(buf_.data(), buf_.size());
        return len_ > 0;
    }
    Stream& in_;
    std::array<uint8_t, 65536> buf_{};
    size_t pos_ = 0, len_ = 0;
};

// Little-endian fields of a record held in memory.
struct Fields {
    const uint8_t* p;
    uint64_t u(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += n;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(u(4))); }
    int64_t i64() { return static_cast<int64_t>(u(8)); }
};

void put(std::string& out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A text line of the files. A character that has no single byte, or whose
// byte would end or break the line (LF, NUL, CR and the other controls),
// is written as "?"; every other character keeps its byte.
void put_line(std::string& out, StringView text) {
    for (char16_t c : text) out.push_back(c < 32 || c > 255 ? '?' : static_cast<char>(c));
    out += "\r\n";
}

String folder() { return set_stats_folder; }
String user_path() { return folder() + String(Tstats_user::CuserStats_fileName); }
String hour_path() { return folder() + String(Tstats_general::Cstats_fileName); }

void unexpected_end(const String& path) {
    con(String(kErrRed) + u"Stats: Unexpected end of file in '" + path + u"'");
}

void write_or_report(const String& path, const std::string& bytes) {
    const String failed = String(kErrRed) + u"Stats: Failed to write '" + path + u"'";
    if (stats_write_behind) return stats_files_write_later(path, bytes, failed, String(), 0);
    stats_files_wait();
    if (!write_file_atomic(path, bytes)) con(failed);
}

}  // namespace

// ---- account records ------------------------------------------------------

bool stats_read_users(Stream& in, const String& path, std::vector<Tstats_user::Ptr>& out) {
    Reader r(in);
    const String version = r.line();
    // The layouts differ only in which fields are present, in this order.
    struct Layout {
        std::u16string_view name;
        int size;
        bool type, wide_id, extra;
    };
    static constexpr Layout layouts[] = {
        {Tstats_user::versionAlpha, kUserRecordAlpha, false, false, false},
        {Tstats_user::versionBeta, kUserRecordBeta, false, false, true},
        {Tstats_user::versionSteam, kUserRecordSteam, true, true, true},
    };
    const Layout* v = nullptr;
    for (const auto& l : layouts)
        if (version == l.name) v = &l;
    if (!v) {
        con(String(kErrRed) + u"Stats: wrong userstats file format");
        return false;
    }
    uint8_t rec[kUserRecordSteam];
    while (!r.at_end()) {
        String name = r.line();
        if (!r.bytes(rec, static_cast<size_t>(v->size))) {
            unexpected_end(path);
            break;
        }
        auto s = std::make_shared<Tstats_user>();
        s->name = std::move(name);
        Fields f{rec};
        s->userType = v->type ? static_cast<int>(f.u(1)) : user_korb;
        s->userID = v->wide_id ? f.i64() : f.i32();
        s->score = f.i32();
        s->frags = f.i32();
        s->deaths = f.i32();
        if (v->extra) {
            s->assists = f.i32();
            s->mvps = f.i32();
        }
        s->secs = f.i32();
        out.push_back(std::move(s));
    }
    return true;
}

std::string stats_user_bytes(const std::vector<Tstats_user::Ptr>& records) {
    std::string out;
    out.reserve(records.size() * 48 + 32);
    put_line(out, Tstats_user::versionSteam);
    for (const auto& s : records) {
        put_line(out, s->name);
        put(out, static_cast<uint64_t>(s->userType), 1);
        put(out, static_cast<uint64_t>(s->userID), 8);
        for (int v : {s->score, s->frags, s->deaths, s->assists, s->mvps, s->secs})
            put(out, static_cast<uint32_t>(v), 4);
    }
    return out;
}

void Tstats_user::loaduser() {
    list.clear();
    for (const auto& p : Tpl::list) p->userstats.reset();
    const String path = user_path();
    auto in = open_read_stream(path);
    if (!in) return;
    if (!stats_read_users(*in, path, list)) {
        in.reset();
        // The next save would replace every account with an empty list; the
        // unreadable file is kept beside it first.
        const String bad = path + String(constants::kStatsBadSuffix);
        if (copy_file(path, bad)) con(String(kErrRed) + u"Stats: kept the unreadable file as '" + bad + u"'");
        return;
    }
    for (const auto& s : list) {
        std::shared_ptr<Tpl> p;
        if (s->userType == user_korb) p = getuserKORB(static_cast<int32_t>(s->userID));
        else if (s->userType == user_steam) p = getuserSteam(s->userID);
        if (p) p->userstats = s;
    }
}

void Tstats_user::saveuser() { write_or_report(user_path(), stats_user_bytes(list)); }

Tstats_user::Ptr Tstats_user::getstatsornull(int type, int64_t id) {
    for (const auto& s : list)
        if (s->userType == type && s->userID == id) return s;
    return nullptr;
}

Tstats_user::Ptr Tstats_user::getstats(int type, int64_t id, const String& name) {
    if (auto s = getstatsornull(type, id)) return s;
    auto s = std::make_shared<Tstats_user>();
    s->name = name;
    s->userType = type;
    s->userID = id;
    list.push_back(s);
    return s;
}

std::shared_ptr<Tpl> Tstats_user::getuserKORB(int64_t id) {
    if (id == 0) return nullptr;  // no account
    for (const auto& p : Tpl::list)
        if (p->korbid == id) return p;
    return nullptr;
}

// A player with a network account is recorded under that account (as his
// join does), so his Steam record is bound to nobody.
std::shared_ptr<Tpl> Tstats_user::getuserSteam(int64_t id) {
    if (id == 0) return nullptr;
    for (const auto& p : Tpl::list)
        if (p->steamid == id && p->korbid == 0) return p;
    return nullptr;
}

int Tstats_user::CountKORB() {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Ptr& s) { return s->userType == 0; }));
}
int Tstats_user::CountSteam() {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Ptr& s) { return s->userType == 1; }));
}

// ---- hour records ---------------------------------------------------------

void stats_read_hours(Stream& in, const String& path, std::vector<Tstats_general::Ptr>& out) {
    Reader r(in);
    r.line(0);
    uint8_t rec[kHourRecordSize];
    while (!r.at_end()) {
        if (!r.bytes(rec, sizeof rec)) {
            unexpected_end(path);
            break;
        }
        auto g = std::make_shared<Tstats_general>();
        Fields f{rec};
        g->day = static_cast<uint8_t>(f.u(1));
        g->month = static_cast<uint8_t>(f.u(1));
        g->year = static_cast<uint16_t>(f.u(2));
        g->hour = static_cast<uint8_t>(f.u(1));
        g->up = f.i64();
        g->down = f.i64();
        g->players = static_cast<uint8_t>(f.u(1));
        out.push_back(std::move(g));
    }
}

std::string stats_hour_bytes(const std::vector<Tstats_general::Ptr>& records) {
    std::string out;
    out.reserve(records.size() * kHourRecordSize + 16);
    put_line(out, u"stats alpha");
    for (const auto& g : records) {
        put(out, g->day, 1);
        put(out, g->month, 1);
        put(out, g->year, 2);
        put(out, g->hour, 1);
        put(out, static_cast<uint64_t>(g->up), 8);
        put(out, static_cast<uint64_t>(g->down), 8);
        put(out, g->players, 1);
    }
    return out;
}

void Tstats_general::loadstats() {
    list.clear();
    const String path = hour_path();
    auto in = open_read_stream(path);
    if (in) stats_read_hours(*in, path, list);
}

void Tstats_general::savestats() { write_or_report(hour_path(), stats_hour_bytes(list)); }

Tstats_general::Ptr Tstats_general::getstats() {
    const String date = CurrentDate();
    const int day = to_int(mid(date, 0, 2));
    const int month = intmonth(mid(date, 3, 3));
    const int year = to_int(mid(date, 7, 4));
    const int hour = to_int(mid(CurrentTime(), 0, 2));
    for (const auto& g : list)
        if (g->year == year && g->month == month && g->day == day && g->hour == hour) return g;
    auto g = std::make_shared<Tstats_general>();
    g->day = static_cast<uint8_t>(day);
    g->month = static_cast<uint8_t>(month);
    g->year = static_cast<uint16_t>(year);
    g->hour = static_cast<uint8_t>(hour);
    list.push_back(g);
    return g;
}

// ---- load and save --------------------------------------------------------

int stats_createFolder() {
    if (file_type(folder()) == FILETYPE_DIR || create_dir(folder(), true)) return 1;
    con(String(kErrRed) + u"Stats: Failed to create stats folder '" + folder() + u"'");
    return 0;
}

void stats_load() {
    // The writer thread and the folder are made now, at the server's start,
    // so that the first minute step does not pay for them inside a frame (a
    // failure is reported by the save).
    stats_files_start();
    if (set_stats == 1 && file_type(folder()) != FILETYPE_DIR) create_dir(folder(), true);
    Tstats_user::loaduser();
    Tstats_general::loadstats();
    stats_loaded = 1;
    Tstats_user::GenerateTop();
}

void stats_save() {
    Tstats_user::GenerateTop();
    if (stats_loaded != 1) return;
    if (stats_createFolder()) Tstats_user::saveuser();
    if (stats_createFolder()) Tstats_general::savestats();
    stats_lastsave = CurrentDate() + u" " + mid(CurrentTime(), 0, 2);
}

}  // namespace zk
