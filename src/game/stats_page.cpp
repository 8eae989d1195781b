// The HTML statistics page: server overview, the 30 best accounts and the
// hour-by-hour traffic of today and yesterday. The page is built in memory
// and replaces the old one only when it was written whole.
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/helpers.h"
#include "game/stats.h"
#include "game/stats_files.h"

namespace zk {

namespace {

constexpr std::u16string_view kErr = u"\u00A9255000000";

// Lines of one byte per character, ended with CR LF. A character above 255
// has no byte of its own; written as "?" it cannot turn into markup through
// its low byte.
class Page {
public:
    // Every character becomes exactly one byte, so the output is Latin-1, the charset the page's
    // meta line declares. A change of encoding has to be made in both places.
    void line(int tabs, StringView text) {
        out_.append(static_cast<size_t>(tabs), '\t');
        for (char16_t c : text) out_.push_back(c > 255 ? '?' : static_cast<char>(c));
        out_ += "\r\n";
    }
    void line(StringView text) { line(0, text); }
    // The reference is valid only while the page lives; render_page returns by value, so its
    // caller gets a copy.
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

// Reads the source once and writes to a separate string, so the ampersand that opens a replacement
// is not replaced again. Quotes pass unchanged: the result is meant for text between tags, not for
// an attribute value.
String html_escape(StringView text) {
    String out;
    for (char16_t c : text) {
        if (c == u'&') out += u"&amp;";
        else if (c == u'<') out += u"&lt;";
        else if (c == u'>') out += u"&gt;";
        else out.push_back(c);
    }
    return out;
}

// Both factors are powers of two, so precision is lost only where the byte count becomes a float,
// which holds about seven digits. 1572864 bytes give 1.5.
float megabytes(int64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1024.0f) * (1.0f / 1024.0f); }
// The digits after the fourth are cut, not rounded, so a very small amount of traffic can show as
// zero.
String mb(int64_t bytes) { return stats_float(megabytes(bytes), 4); }

struct Date {
    String text;
    int day, month, year;
    // Cuts the text at fixed positions: in "05 Mar 2024" the day is "05", the month name "Mar" and
    // the year "2024". Tstats_general::getstats cuts the current date the same way, which is why
    // gather can compare these numbers with the stored records.
    explicit Date(const String& t)
        : text(t), day(to_int(mid(t, 0, 2))), month(intmonth(mid(t, 3, 3))), year(to_int(mid(t, 7, 4))) {}
};

// The hour tables of one day.
struct Day {
    // The index is the hour, 0 to 23. An hour without a record keeps its zero and still gets a
    // column in the table.
    std::array<int64_t, 24> up{}, down{};
    std::array<int, 24> players{};
    int64_t up_peak = 0, down_peak = 0, up_sum = 0, down_sum = 0;
    int players_peak = 0, players_sum = 0;

    // The caller must make sure that the hour is below 24, as the arrays are indexed unchecked.
    // Values are assigned, not added: a second record of the same hour replaces the first.
    void take(const Tstats_general& g) {
        up[g.hour] = g.up;
        down[g.hour] = g.down;
        players[g.hour] = g.players;
    }
    // To be called once, after the last take: the sums add to what is already there, so a second
    // call would double them.
    void totals() {
        for (int h = 0; h < 24; ++h) {
            up_peak = std::max(up_peak, up[h]);
            down_peak = std::max(down_peak, down[h]);
            players_peak = std::max(players_peak, players[h]);
            up_sum += up[h];
            down_sum += down[h];
            players_sum += players[h];
        }
    }
};

void traffic_block(Page& page, StringView title, const Date& date, const Day& d) {
    // A day with neither traffic nor players gets no block at all. Players alone are enough for
    // one, and then both traffic peaks may be zero.
    if (!(d.up_peak > 0 || d.down_peak > 0 || d.players_peak != 0)) return;
    page.line(3, u"<div class=\"sec\">" + String(title) + u" <span class=\"descr\">" + date.text + u"</span></div>");
    page.line(3, u"<div class=\"note\">point at an hour number to see more detailed traffic values</div>");
    // The averages divide by all 24 hours, also for today, whose later hours still count as zero:
    // 48 mb sent so far give 2 mb per hour, whatever the time of day.
    page.line(3, u"<p class=\"ulc\">Upload in mb/hour | Peak " + mb(d.up_peak) + u" | Average &Oslash; " +
                     stats_float(megabytes(d.up_sum) / 24.0f, 4) + u"</p>");
    page.line(3, u"<p class=\"dlc\">Download in mb/hour | Peak " + mb(d.down_peak) + u" | Average &Oslash; " +
                     stats_float(megabytes(d.down_sum) / 24.0f, 4) + u"</p>");
    page.line(3, u"<p class=\"plc\">Players (not displayed in chart) | Peak " + str(d.players_peak) +
                     u" | Average &Oslash; " + stats_float(static_cast<float>(d.players_sum) / 24.0f, 1) + u"</p>");
    page.line(3, u"<br>");
    page.line(3, u"<table width=\"100%\">");
    page.line(4, u"<tr align=\"center\" valign=\"bottom\">");
    // The scale of the bars is the larger peak; held as a float, so that an
    // hour of more than 2 GiB does not wrap it negative.
    const float scale = static_cast<float>(std::max(d.up_peak, d.down_peak));
    for (int h = 0; h < 24; ++h) {
        int u = 0, w = 0;
        // With players but no traffic the scale is zero. Dividing by it would give a NaN, whose
        // conversion to int is undefined, so both heights stay 0.
        if (scale > 0) {
            // Upload and download share one scale, so their bars can be compared. With peaks of
            // 200 mb up and 100 mb down, an hour of 50 mb up and 100 mb down gives u = 25 and w =
            // 50; fractions are dropped.
            u = static_cast<int>(static_cast<float>(d.up[h]) / scale * 100.0f);
            w = static_cast<int>(static_cast<float>(d.down[h]) / scale * 100.0f);
        }
        String cell;
        // The two bars are stacked as if they overlapped: the lower part is the smaller value, the
        // upper part only the difference, so the whole column is as high as the larger one. For u
        // = 25 and w = 50, 25px of download stand on 25px of upload. Equal values need a single
        // bar, drawn in the upload colour.
        if (u > w)
            cell = u"<td><div class=\"ulb\" style=\"height:" + str(u - w) + u"px\"></div><div class=\"dlb\" style=\"height:" +
                   str(w) + u"px\"></div></td>";
        else if (u < w)
            cell = u"<td><div class=\"dlb\" style=\"height:" + str(w - u) + u"px\"></div><div class=\"ulb\" style=\"height:" +
                   str(u) + u"px\"></div></td>";
        else
            cell = u"<td><div class=\"ulb\" style=\"height:" + str(u) + u"px\"></div></td>";
        page.line(5, cell);
    }
    page.line(4, u"</tr>");
    page.line(4, u"<tr align=\"center\" bgcolor=\"#333333\">");
    // The second row runs through the same 24 hours, so each label stands under its bar. The
    // tooltip has the cut four-digit values and the cell the nearest whole mb: 1.5 mb shows as 2
    // there.
    for (int h = 0; h < 24; ++h) {
        const String hh = digit2(h);
        page.line(5, u"<td><a href=\"#\" title=\"Hour " + hh + u": up " + mb(d.up[h]) + u" mb, down " + mb(d.down[h]) +
                         u" mb\"><b>" + hh + u"</b></a><br><span class=\"ulc\">" +
                         str(static_cast<int64_t>(std::lround(megabytes(d.up[h])))) +
                         u"</span><br><span class=\"dlc\">" +
                         str(static_cast<int64_t>(std::lround(megabytes(d.down[h])))) +
                         u"</span><br><span class=\"plc\">" + str(d.players[h]) + u"</span></td>");
    }
    page.line(4, u"</tr>");
    page.line(3, u"</table>");
    page.line(3, u"<br><br>");
    page.line(u"");
}

// What the page shows, taken from the game's state in one step; the page is
// made from it on any thread.
struct PageData {
    // Both days come from the one date text passed in, so a midnight during the gathering cannot
    // leave today and yesterday out of step.
    explicit PageData(const String& date) : today(date), before(yesterday(date)) {}
    String server, time;
    Date today, before;
    int64_t hours = 0, up_total = 0, down_total = 0;
    int users = 0;
    // Kept apart from the rows: when accounts exist but none qualifies for the top, the ranking
    // still appears with its captions and no rows.
    bool any_accounts = false;
    // Holds copied values instead of the shared record, because the game goes on changing its
    // records while the writer thread renders. gather fills a row by position, so the order of
    // these fields matters.
    struct Row {
        String name;
        int64_t id;
        float kdratio;
        int score, frags, deaths, secs;
    };
    std::vector<Row> top;  // the 30 best with a score, kills or deaths
    Day d_today, d_before;
};

// Reads the live lists and settings, so it belongs on the game thread, also when the page itself
// is rendered by the writer thread.
PageData gather() {
    PageData data(CurrentDate());
    data.server = set_sv_name[1];
    data.time = CurrentTime();
    // Brings kdratio up to date and sorts the account list in place, best first. The loop over the
    // accounts below relies on that order to find the best 30.
    stats_rank_all();
    for (const auto& g : Tstats_general::list) {
        data.up_total += g->up;
        data.down_total += g->down;
        // The hour is a byte taken from the file as it is and can be as high as 255, while the
        // tables of a day have 24 places. Such a record still counts in the totals above.
        if (g->hour >= 24) continue;
        if (g->day == data.today.day && g->month == data.today.month && g->year == data.today.year) data.d_today.take(*g);
        if (g->day == data.before.day && g->month == data.before.month && g->year == data.before.year)
            data.d_before.take(*g);
    }
    // Peaks and sums can only be taken once every record has been sorted into its day.
    data.d_today.totals();
    data.d_before.totals();
    // There is one record per clock hour, so their number serves as the approximate uptime.
    data.hours = static_cast<int64_t>(Tstats_general::list.size());
    data.users = stats_usercount();
    data.any_accounts = !Tstats_user::list.empty();
    for (const auto& s : Tstats_user::list) {
        if (data.top.size() >= 30) break;
        // A skipped account does not use up one of the 30 places. The rank on the page counts the
        // shown rows, so it can be better than the account's place in the full list.
        if (s->score == 0 && s->frags == 0 && s->deaths == 0) continue;
        data.top.push_back({s->name, s->userID, s->kdratio, s->score, s->frags, s->deaths, s->secs});
    }
    return data;
}

// `elapsed` tells the milliseconds spent on the page when its last lines are
// written.
std::string render_page(const PageData& data, const std::function<int32_t()>& elapsed) {
    // Works only from the data handed in, not from the live lists, which is what lets the writer
    // thread run it.
    Page page;
    const String& server = data.server;
    // The name also goes into attribute values in double quotes, where a quote of its own would
    // end the value early.
    const String quoteless = replace_all(server, u"\"", u"");
    const Date& today = data.today;
    const Day& d_today = data.d_today;
    const Day& d_before = data.d_before;
    const Date& before = data.before;

    page.line(u"<!DOCTYPE HTML Public \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
              u"\"http://www.w3.org/TR/html4/loose.dtd\">");
    page.line(u"<html>");
    page.line(u"<head>");
    page.line(u"<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">");
    page.line(u"<meta http-equiv=\"content-language\" content=\"en\">");
    page.line(u"<meta name=\"description\" content=\"Zentrik Server Statistics For " + quoteless + u"\">");
    page.line(u"<meta name=\"author\" content=\"Morvell\">");
    page.line(u"<meta name=\"keywords\" content=\"zentrik, stats, statistics, server," + quoteless + u"\">");
    page.line(u"<meta name=\"generator\" content=\"Morvell's Zentrik 1.0.1.8\">");
    page.line(u"<link rel=\"SHORTCUT ICON\" href=\"" + String(constants::kStatsPageIcon) + u"\">");
    page.line(u"<title>" + server + u" - Zentrik Server Statistics</title>");
    page.line(u"<style>");
    page.line(1, u"html, body, div, p, h1, h2, h3, span, a, table, tr, td, form, img, li {");
    page.line(2, u"font-family:Verdana, Arial, Helvetica, sans-serif;");
    page.line(2, u"font-weight:normal;");
    page.line(2, u"font-size:10px;");
    page.line(2, u"margin:0; padding:0;");
    page.line(2, u"border:0; border-collapse:collapse;");
    page.line(2, u"color:#FFFFFF;");
    page.line(1, u"}");
    page.line(u"");
    page.line(1, u"body { background-color:#363056; }");
    page.line(u"");
    page.line(1, u".bar { border-bottom:1pt solid #FFFF00; font-size:14px; font-weight:bold; padding-bottom:5px; }");
    page.line(1, u".note { color:#999999; font-size:10px; }");
    page.line(1, u".sec { border-bottom:1pt solid #FFFF00; padding-top:10px; font-size:14px; font-weight:bold; "
                 u"padding-bottom:2px; }");
    page.line(u"");
    page.line(1, u".ulb { background-color:#AA0000; margin:0px 2px; width:8px; border-left:1pt solid #FF2222; }");
    page.line(1, u".dlb { background-color:#44AA00; margin:0px 2px; width:8px; border-left:1pt solid #22FF22; }");
    page.line(1, u".ulc { color:#CC0000 }");
    page.line(1, u".dlc { color:#66CC00 }");
    page.line(1, u".plc { color:#3366DD }");
    page.line(1, u".descr { color:#999999 }");
    page.line(u"");
    page.line(1, u"A:link    { color:#CCCC99; text-decoration:none; }");
    page.line(1, u"A:active  { color:#CCCC99; text-decoration:none; }");
    page.line(1, u"A:visited { color:#CCCC99; text-decoration:none; }");
    page.line(1, u"A:hover   { color:#FFFFBB; text-decoration:none; }");
    page.line(u"</style>");
    page.line(u"</head>");
    page.line(u"");

    page.line(u"<body>");
    page.line(1, u"<div align=\"center\">");
    page.line(2, u"<div align=\"left\" style=\"width:640px; margin:10px; background-color:#000000; padding:5px;\">");
    page.line(u"");
    page.line(3, u"<div class=\"bar\">");
    page.line(4, server + u" - Zentrik Server Statistics<br>");
    page.line(4, u"<span class=\"note\">Updated " + today.text + u" - " + data.time + u"</span>");
    page.line(3, u"</div>");
    page.line(u"");
    page.line(3, u"<div class=\"sec\">Overview</div>");
    page.line(3, u"<span class=\"descr\">Uptime: </span> ~" + str(data.hours) + u" h<br>");
    page.line(3, u"<span class=\"descr\">Upload Traffic: </span> " + mb(data.up_total) + u" mb<br>");
    page.line(3, u"<span class=\"descr\">Download Traffic: </span> " + mb(data.down_total) + u" mb<br>");
    // The bytes are added before the conversion, so the last digit may differ from the sum of the
    // two lines above, each of which was cut separately.
    page.line(3, u"<span class=\"descr\">Total Traffic: </span> " + mb(data.up_total + data.down_total) + u" mb<br>");
    page.line(3, u"<span class=\"descr\">Ranked Users: </span> " + str(data.users) + u"<br>");
    page.line(3, u"<br><br>");
    page.line(u"");

    if (data.any_accounts) {
        page.line(3, u"<div class=\"sec\">Player Ranking <span class=\"descr\">Top 30</span></div>");
        page.line(3, u"<div class=\"note\">registered users only, shows last used ingame nick</div>");
        page.line(3, u"<br>");
        page.line(3, u"<table width=\"100%\">");
        page.line(4, u"<tr align=\"center\">");
        // The order of the captions must match the cells written for each row below.
        for (const char16_t* caption :
             {u"Rank", u"Player/ID", u"Kills/Deaths-Ratio", u"Score", u"Kills", u"Deaths", u"Time on Server"})
            page.line(5, u"<td style=\"color:#999999; font-weight:bold\">" + String(caption) + u"</td>");
        page.line(4, u"</tr>");
        int rank = 0;
        for (const auto& s : data.top) {
            ++rank;
            page.line(4, rank % 2 == 1 ? u"<tr align=\"center\" bgcolor=\"#333333\">"
                                       : u"<tr align=\"center\" bgcolor=\"#000000\">");
            page.line(5, u"<td>" + str(rank) + u"</td><td>" + html_escape(s.name) + u" <span class=\"note\">(#" +
                             str(s.id) + u")</span></td><td>" + stats_float(s.kdratio, 2) + u"</td><td>" +
                             str(s.score) + u"</td><td>" + str(s.frags) + u"</td><td>" + str(s.deaths) +
                             u"</td><td>" + formatsec(s.secs) + u"</td>");
            page.line(4, u"</tr>");
        }
        page.line(3, u"</table>");
        page.line(3, u"<br><br>");
        page.line(u"");
    }

    traffic_block(page, u"Traffic Today", today, d_today);
    traffic_block(page, u"Traffic Yesterday", before, d_before);

    page.line(3, u"<div style=\"border-bottom:1pt solid #FFFF00; padding-top:20px; padding-bottom:5px;\"></div>");
    page.line(3, u"<p class=\"note\">");
    page.line(4, u"<a href=\"" + String(constants::kStatsPageGameSite) + u"\">" + String(constants::kStatsPageGameLink) +
                     u"</a> by <a href=\"" + String(constants::kStatsPageMakerSite) + u"\">" +
                     String(constants::kStatsPageMakerLink) + u"</a><br>");
    // The time is asked for here, so it leaves out the last few lines and the writing of the file.
    page.line(4, u"Generated by Zentrik 1.0.1.8 Dedicated Server within " + str(elapsed()) + u" ms");
    page.line(3, u"</p>");
    page.line(u"");
    page.line(2, u"</div>");
    page.line(1, u"</div>");
    page.line(u"</body>");
    page.line(u"</html>");
    return page.bytes();
}

}  // namespace

void stats_generateoutput() {
    // When writing directly, an older page still waiting in the writer thread must be finished
    // first, or it would replace the new one afterwards. The clock starts after this wait, so the
    // wait is not counted.
    if (!stats_write_behind) stats_files_wait();
    const int32_t started = platform_clock().millisecs();
    con(u"generating stats...");
    // Made before the try block because the handler needs it too.
    const String error = String(kErr) + u"Error while generating stats HTML: ";
    try {
        const String failed = String(kErr) + u"ERROR: Unable to write stats output to '" + set_stats_output + u"'";
        if (stats_write_behind) {
            // The page is made by the writer thread from what is taken now.
            PageData data = gather();
            // The time the game thread spent gathering. The maker adds it to its own for the page,
            // and the writer adds it to its own for the console line.
            const int32_t spent = platform_clock().millisecs() - started;
            stats_files_make_later(
                set_stats_output,
                [data = std::move(data), spent]() {
                    const auto from = std::chrono::steady_clock::now();
                    return render_page(data, [&] {
                        return spent + static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                std::chrono::steady_clock::now() - from)
                                                                .count());
                    });
                },
                failed, u"stats generated in ", error, spent);
            // Nothing is written yet. The writer thread leaves its success or error line for
            // stats_files_poll, which prints it in a later frame.
            return;
        }
        // The gathered data is a temporary that lives until this statement ends, long enough for
        // render_page to refer to it.
        const std::string bytes = render_page(gather(), [&] { return platform_clock().millisecs() - started; });
        if (!write_file_atomic_published(set_stats_output, bytes)) {
            con(failed);
            return;
        }
        con(u"stats generated in " + str(platform_clock().millisecs() - started) + u" ms!");
    } catch (const std::exception& e) {
        // Catches what gathering or direct rendering throws on this thread. An exception in the
        // handed-over maker is caught by the writer thread, which builds its line from the same
        // error text.
        con(error + from_utf8_or_latin1(e.what()));
    }
}

}  // namespace zk
