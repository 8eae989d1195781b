/*
 * Fans each console line out to standard output, the log file, the remote console and the
 * log-address list. Text enters through con, which cuts it into single lines and passes loggable
 * ones to log_line; that folds repeats and hands the rest to wdebug, which opens, splits and
 * flushes the file. The folding state and the log stream are shared variables, and con_last_stamp
 * must be set before wdebug runs because both line stamps and session names use it. The Tconlog
 * methods maintain the address list and report through con.
 */
#include "console/con.h"

#include <cstdio>
#include <ctime>

#include "console/settings.h"
#include "core/files.h"
#include "core/state.h"
#include "core/helpers.h"
#include "core/netaddr.h"

namespace zk {

String con_strip_colors(StringView line) {
    String out(line);
    for (;;) {
        // A colour code is 10 characters, the mark plus nine more, as in ©255000000. A code cut
        // short at the end of the line is erased up to the end.
        size_t p = out.find(u'\u00A9');
        if (p == String::npos) break;
        out.erase(p, 10);
    }
    return out;
}

std::vector<String> con_newlinesplit(StringView text) {
    std::vector<String> lines = split(text, u"\n");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // The last colour code of a line is put in front of the next one, so a colour survives the
        // split. Working in order carries it on: "©255000000a\nb\nc" gives three lines that all
        // start with ©255000000.
        size_t p = lines[i].rfind(u'\u00A9');
        if (p != String::npos) lines[i + 1] = lines[i].substr(p, 10) + lines[i + 1];
    }
    return lines;
}

static String fold_line(int count) { return u"\"  (" + str(count) + u"x)"; }

// Folds repeats of the previous line into a count, written once the clock text changes. Four
// repeats with the last one on a new time give one entry ending in (4x), and counting restarts at
// 0. Lines are compared with their colour codes but written without them.
static void log_line(const String& line, const String& output) {
    if (line == con_last_line) {
        ++con_equal_lines;
        String now = CurrentTime();
        if (now != con_last_stamp) {
            con_last_stamp = now;
            wdebug(fold_line(con_equal_lines));
            con_equal_lines = 0;
        }
        return;
    }
    // Repeats still pending are written first, while con_last_stamp holds their time and before
    // the new line replaces con_last_line.
    if (con_equal_lines > 0) wdebug(fold_line(con_equal_lines));
    con_last_line = line;
    con_last_stamp = CurrentTime();
    con_equal_lines = 0;
    wdebug(output);
}

void con(StringView text) {
    if (text.find(u'\n') != StringView::npos) {
        for (const auto& piece : con_newlinesplit(text)) con(piece);
        return;
    }
    String line(text);
    // With con_silent at 1 the stripped text is empty, but con_lasttext and con_send still get the
    // raw line with its colours.
    String output = con_silent == 1 ? String() : con_strip_colors(line);
    con_lasttext = line;
    if (set_silent != 1 && con_silent != 1) stdout_line(output);
    // The hook runs only when logging is on and con_silent is 0, and the line is logged only if it
    // returns 1.
    if (set_debuglog != 0 && con_silent == 0 && con_runLogHook(line) == 1) log_line(line, output);
    if (p_rconmode > 0) con_send(line);
    if (!Tconlog::list.empty() && con_silent == 0) Tconlog::forward(output);
}

static String log_folder() { return set_sysfolder + u"\\logs"; }

static String session_name() {
    return replace_all(replace_all(CurrentDate() + u"_" + con_last_stamp, u":", u"-"), u" ", u"-");
}

// Lines that cannot be written (a full disk) are lost; the operator hears of
// it once when it starts and once when a write reaches the file again.
static bool log_write_failing = false;

// Reports only changes between failing and working. A line that was merely buffered proves
// nothing, so recovery needs a successful flush. It uses stdout_line because con could feed the
// message back into the log.
static void note_log_write(bool failed, bool written) {
    if (failed == log_write_failing || (!failed && !written)) return;
    log_write_failing = failed;
    if (set_silent == 1) return;
    const String path = log_folder() + u"\\" + debug_session + u".txt";
    if (failed) stdout_line(u"ERROR: Failed to write log-file (" + path + u")! Log lines are lost until writing works again.");
    else stdout_line(u"Log-file (" + path + u") is written again.");
}

void wdebug(const String& line) {
    if (debug_session.empty()) {
        // The session name starts with the date, so a change in the date's first two characters
        // closes the old file and starts a new one.
        debug_session = session_name();
    } else if (set_logsplit == 1 && debug_session.substr(0, 2) != CurrentDate().substr(0, 2)) {
        debug_session = session_name();
        if (debug_stream) debug_stream->close();
        debug_stream.reset();
    }
    if (!debug_stream) {
        if (file_type(log_folder()) != FILETYPE_DIR && !create_dir(log_folder(), true)) {
            // Logging is switched off before con is called; otherwise con would log this error and
            // re-enter wdebug. The two failures below keep the same order.
            set_debuglog = 0;
            con(u"\u00A9255000000ERROR: Failed to create/access log-folder (" + log_folder() + u")! Logging disabled!");
            return;
        }
        String path = log_folder() + u"\\" + debug_session + u".txt";
        // An existing file, such as one reopened after con_closelog, is continued without a second
        // header.
        if (file_type(path) == FILETYPE_FILE) {
            debug_stream = FileStream::open_append(path);
            if (!debug_stream) {
                set_debuglog = 0;
                con(u"\u00A9255000000ERROR: Failed to access log-file (" + path + u")! Logging disabled!");
                return;
            }
        } else {
            debug_stream = FileStream::open_write(path);
            if (!debug_stream) {
                set_debuglog = 0;
                con(u"\u00A9255000000ERROR: Failed to create log-file (" + path + u")! Logging disabled!");
                return;
            }
            debug_stream->write_line(u"Zentrik " + String(u"1.0.1.8") + u" Logfile - " + CurrentDate() + u", " + CurrentTime());
            debug_stream->write_line(u"");
        }
    }
    if (set_logstamp != 0) debug_stream->write_line(u"[" + con_last_stamp + u"] " + line);
    else debug_stream->write_line(line);
    ++con_flushcounter;
    bool flushed = false, failed = false;
    if (con_flushcounter >= set_logbatch && (ms - con_lastflush >= set_logmaxflushrate || ms < con_lastflush)) {
        flushed = debug_stream->flush();
        failed = !flushed;
        con_flushcounter = 0;
        con_lastflush = ms;
    }
    // take_error comes first so that a failed flush cannot short-circuit past it.
    failed = debug_stream->take_error() || failed;
    note_log_write(failed, flushed);
}

// Flushes whatever the batch limits still hold back. debug_session is kept, so a later line can
// reopen the same file.
void con_closelog() {
    if (debug_stream) {
        const bool flushed = debug_stream->flush();
        note_log_write(debug_stream->take_error() || !flushed, flushed);
        debug_stream->close();
    }
    debug_stream.reset();
}

// Resolves "host[:port]" to an IPv4 address (0 when unresolvable) and port.
static void parse_address(const String& text, int32_t& ip, int& port) {
    String host = text;
    port = kConlogDefaultPort;
    int colon = find(text, u":");
    if (colon >= 0) {
        host = text.substr(0, colon);
        port = to_int(StringView(text).substr(colon + 1));
    }
    ip = GetHostIPInt(host);
}

void Tconlog::add(const String& address) {
    String arg = address;
    arg = replace_all(arg, u"%packetip%", conlog_current_sender_ip());
    int32_t ip;
    int port;
    parse_address(arg, ip, port);
    // Duplicates are matched on resolved address and port, so two host names for one machine count
    // as the same entry.
    for (const auto& e : list)
        if (e->ip == ip && e->port == port) {
            con(u"logaddress_add: " + ip_to_dotted(ip) + u":" + str(port) + u" already added!");
            return;
        }
    if (ip != 0) {
        auto e = std::make_shared<Tconlog>();
        e->ip = ip;
        e->port = port;
        list.add(e);
        // The entry is already in the list here, so this notice is itself forwarded unless
        // con_silent is set.
        con(u"logaddress_add: added " + ip_to_dotted(ip) + u":" + str(port));
    } else {
        con(u"logaddress_add: failed to add 0.0.0.0:" + str(port) + u" (invalid address!)");
    }
}

void Tconlog::remove(const String& address) {
    int32_t ip;
    int port;
    parse_address(address, ip, port);
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->ip == ip && (*it)->port == port) {
            list.remove(it.link());
            con(u"logaddress_remove: " + ip_to_dotted(ip) + u":" + str(port) + u" removed!");
            return;
        }
    con(u"logaddress_remove: failed to remove " + ip_to_dotted(ip) + u":" + str(port) + u" (not added!)");
}

void Tconlog::removeall() {
    // Clearing comes before the notice, so con finds the list empty and does not forward it.
    list.clear();
    con(u"logaddress_removeall: all addresses removed!");
}

}  // namespace zk
