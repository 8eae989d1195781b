// The join's HTTP downloader: the operator's files that live on a web server
// are fetched one job after another with plain HTTP/1.1 requests, one step
// per call, and the server is told when the last job has ended. A step never
// waits: the name lookup runs on a helper thread, the socket is only asked
// what has arrived, and a job that is not done by its deadline is abandoned,
// so the frame that steps it goes on whatever the web host does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "console/con.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/netaddr.h"
#include "net/above.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

const String kNetError = u"\u00A9255000000NET: ";
// Header lines longer than this are cut; a reply head of more lines ends.
constexpr size_t kMaxHeaderLine = 8192;
constexpr int kMaxHeaderLines = 200;
// The most a step takes from the socket while it reads the reply head.
constexpr size_t kHeadBytesPerStep = 16384;

// Where the running request stands within state 0.
enum class Step { Start, Lookup, Connect, Head };

// The running job: its clock, its request, the bytes read ahead of the
// caller, the reply head as far as it came, and the destination being
// written (to a temporary file beside it).
struct Running {
    bool timed = false;
    int32_t started = 0;
    Step step = Step::Start;
    std::future<int32_t> lookup;
    int fd = -1;
    // Start of the connection attempt, then the arrival of the last byte.
    int32_t waiting_since = 0;
    std::string ahead;
    bool ended = false;  // the web host closed its side, or the socket failed
    bool cut = false;    // the rest of an overlong line is being dropped
    bool status_read = false;
    std::string status;
    int header_lines = 0;
    std::FILE* out = nullptr;
    String partial;
} dl;

int32_t since(int32_t stamp) { return ms_difference(MilliSecs(), stamp); }

// Closes the connection and forgets the request: the next step starts it anew.
void close_request() {
    if (dl.fd >= 0) ::close(dl.fd);
    dl.fd = -1;
    dl.step = Step::Start;
    dl.lookup = {};
    dl.ahead.clear();
    dl.ended = dl.cut = dl.status_read = false;
    dl.status.clear();
    dl.header_lines = 0;
}

void close_all() {
    close_request();
    if (dl.out) std::fclose(dl.out);
    dl.out = nullptr;
    if (!dl.partial.empty()) delete_file(dl.partial);
    dl.partial.clear();
}

// Starts a TCP connection to ip:port without waiting for it; -1 when it
// failed at once.
int connect_start(int32_t ip, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(static_cast<uint32_t>(ip));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// 1 when the connection stands, 0 while it is being made, -1 when it failed.
int connect_state(int fd) {
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, 0);
    if (r == 0) return 0;
    int err = 0;
    socklen_t len = sizeof err;
    if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
    return 1;
}

// Takes what the web host has sent so far, until `want` bytes lie ahead.
void pump(size_t want) {
    char buf[4096];
    while (!dl.ended && dl.ahead.size() < want) {
        const ssize_t n = ::recv(dl.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            dl.ahead.append(buf, static_cast<size_t>(n));
            dl.waiting_since = MilliSecs();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return;
        } else {
            dl.ended = true;
        }
    }
}

// Whether the web host has said all it will: it closed, or it has been
// silent for too long.
bool quiet() { return dl.ended || since(dl.waiting_since) >= Thttp::timeout_ms; }

// The next line of the reply head without its CR LF; nothing while it is
// still coming. A line longer than the limit is cut and its rest dropped;
// once the web host said all, what is left is the last line.
std::optional<std::string> take_line() {
    for (;;) {
        const auto nl = dl.ahead.find('\n');
        if (dl.cut) {
            if (nl == std::string::npos) {
                dl.ahead.clear();
                return std::nullopt;
            }
            dl.ahead.erase(0, nl + 1);
            dl.cut = false;
            continue;
        }
        if (nl != std::string::npos) {
            std::string line = dl.ahead.substr(0, std::min(nl, kMaxHeaderLine));
            dl.ahead.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (dl.ahead.size() > kMaxHeaderLine) {
            std::string line = dl.ahead.substr(0, kMaxHeaderLine);
            dl.ahead.clear();
            dl.cut = true;
            return line;
        }
        if (!quiet() || dl.ahead.empty()) return std::nullopt;
        std::string line;
        line.swap(dl.ahead);
        return line;
    }
}

// Reads the reply head as far as it has come: the status and the headers
// the downloader uses. True once the head is complete.
bool read_head() {
    pump(dl.ahead.size() + kHeadBytesPerStep);
    if (!dl.status_read) {
        auto line = take_line();
        if (!line && !quiet()) return false;
        dl.status_read = true;
        if (line && line->starts_with("HTTP/")) {
            const auto blank = line->find(' ');
            if (blank != std::string::npos) dl.status = line->substr(blank + 1, 3);
        }
    }
    for (; dl.header_lines < kMaxHeaderLines; ++dl.header_lines) {
        auto line = take_line();
        if (!line) return quiet();
        if (line->empty()) return true;
        const auto colon = line->find(": ");
        const std::string name = colon == std::string::npos ? std::string() : line->substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line->substr(colon + 2);
        const String lname = lower(latin1(name));
        if (lname == u"content-length: ") Thttp::bytestoread = std::max<int32_t>(0, to_int(latin1(value)));
        else if (lname == u"location: ") Thttp::location = latin1(value);
    }
    return true;
}

std::string bytes_of(StringView text) {
    std::string out;
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

void end_job() {
    close_all();
    dl.timed = false;
    if (auto first = Thttp::list.first()) Thttp::list.remove(first);
    Thttp::i = Thttp::bytestoread = Thttp::fails = Thttp::state = Thttp::read = Thttp::redirects = 0;
    if (!Thttp::list.empty()) return;
    auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0);
    if (!c) return;
    auto p = c->Createpacket(1, 1);
    p->wbyte(252);
    p->wbyte(51);
    p->wbyte(static_cast<uint8_t>(join_screen_id()));
}

// Prepares the destination of a 200 reply; false (with its line printed)
// when it may not or cannot be written.
bool open_destination() {
    const String dest = replace_all(Thttp::current_destination, u"\\", u"/");
    auto refuse = [&](StringView why) {
        con(kNetError + u"Transmission of '" + Thttp::current_destination + u"' failed (" + String(why) + u")");
        return false;
    };
    if (starts_with(dest, u"/") || dest.find(u':') != String::npos) return refuse(u"absolute paths are not allowed");
    const auto slash = dest.rfind(u'/');
    String folder;
    if (slash != String::npos) {
        bool first = true;
        for (const auto& part : split(dest.substr(0, slash), u"/")) {
            if (part == u"." || part == u"..") return refuse(u"path contains dots which is not allowed");
            if (first && lower(part) == u"sys") return refuse(u"tried to access 'sys' folder");
            first = false;
            if (part.empty()) return refuse(u"path contains dots which is not allowed");
            folder += folder.empty() ? part : u"/" + part;
            if (file_type(folder) == FILETYPE_DIR) continue;
            if (!create_dir(folder)) {
                con(u"\u00A9255000000ERROR: Failed to created directory '" + folder + u"' for received files");
                return false;
            }
            con(u"Created directory '" + folder + u"' for received files");
        }
    }
    if (!path_is_safe(dest) || ends_with(dest, u"/")) return refuse(u"path contains dots which is not allowed");
    dl.partial = dest + u".part";
    // Private to the owner whatever the umask, as a file received over the
    // game's port is; a partial file left by an earlier run may carry wider
    // permissions, so it goes first.
    delete_file(dl.partial);
    dl.out = open_write_file(native_path(dl.partial), false);
    if (!dl.out) {
        dl.partial.clear();
        con(kNetError + u"Failed To write '" + Thttp::current_destination + u"'");
        return false;
    }
    return true;
}

// A failed lookup or connection: tried again at the next step, up to ten
// times.
void connect_failed() {
    close_request();
    if (++Thttp::fails > 10) {
        con(u"HTTP Timeout");
        end_job();
    }
}

// State 0: the request, carried on from where the last step left it.
void request(const std::shared_ptr<Thttp>& job) {
    if (dl.step == Step::Start) {
        Thttp::current_url = job->file_url;
        Thttp::current_destination = job->file_dest;
        String url = Thttp::current_url;
        if (starts_with(url, u"http://")) url.erase(0, 7);
        url = replace_all(url, u" ", u"%20");
        Thttp::url = url;
        const auto slash = url.find(u'/');
        Thttp::host = slash == String::npos ? url : url.substr(0, slash);
        Thttp::file = slash == String::npos ? String(u"/") : url.substr(slash);
        Thttp::bytestoread = 0;
        // Web hosts are reached on the web port only: a host that names a
        // port of its own resolves to nothing, and no lookup is asked for it.
        if (Thttp::host.find(u':') != String::npos) return connect_failed();
        dl.lookup = host_lookup(Thttp::host);
        dl.step = Step::Lookup;
    }
    if (dl.step == Step::Lookup) {
        if (dl.lookup.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        const int32_t ip = dl.lookup.get();
        dl.lookup = {};
        dl.fd = ip == 0 ? -1 : connect_start(ip, Thttp::port);
        if (dl.fd < 0) return connect_failed();
        dl.step = Step::Connect;
        dl.waiting_since = MilliSecs();
    }
    if (dl.step == Step::Connect) {
        const int state = connect_state(dl.fd);
        if (state < 0 || (state == 0 && since(dl.waiting_since) >= Thttp::timeout_ms)) return connect_failed();
        if (state == 0) return;
        con(u"HTTP download '" + Thttp::current_url + u"' to '" + Thttp::current_destination + u"'");
        const std::string head = "GET " + bytes_of(Thttp::file) + " HTTP/1.1\r\nHost: " + bytes_of(Thttp::host) +
                                 "\r\nUser-Agent: Zentrik\r\nAccept: */*\r\n\r\n";
        // A new connection takes these few bytes at once; one that does not
        // gets no reply.
        if (::send(dl.fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(head.size()))
            dl.ended = true;
        dl.step = Step::Head;
        dl.waiting_since = MilliSecs();
    }
    if (!read_head()) return;

    std::string status = dl.status;
    if (Thttp::bytestoread > Thttp::limit_in_force) status = "sizelimit";
    if (status == "200") {
        if (!open_destination()) return end_job();
        Thttp::state = 1;
        Thttp::read = Thttp::i = 0;
    } else if (status == "404") {
        con(u"File not found (404)");
        end_job();
    } else if (status == "301" || status == "302" || status == "303" || status == "307") {
        close_all();
        if (++Thttp::redirects > Thttp::max_redirects) {
            con(u"Too many redirects");
            return end_job();
        }
        job->file_url = Thttp::location;
    } else if (status == "sizelimit") {
        con(u"File is too large and will not be downloaded");
        end_job();
    } else {
        con(u"Unexpected reply (" + latin1(status) + u")");
        end_job();
    }
}

void receive() {
    if (!dl.out) {
        con(u"Failed to write '" + Thttp::current_destination + u"'");
        return end_job();
    }
    if (dl.fd < 0) {
        con(u"HTTP connection lost");
        return end_job();
    }
    if (Thttp::i < Thttp::bytestoread) {
        const auto n = static_cast<size_t>(std::min<int32_t>(Thttp::bytestoread - Thttp::i, 4096));
        pump(n);
        if (dl.ahead.size() < n) {
            // The block is still coming: a later step takes it.
            if (!quiet()) return;
            con(u"HTTP connection lost");
            return end_job();
        }
        if (std::fwrite(dl.ahead.data(), 1, n, dl.out) != n) {
            con(u"HTTP connection lost");
            return end_job();
        }
        dl.ahead.erase(0, n);
        Thttp::read += static_cast<int32_t>(n);
        Thttp::i += 4096;
        return;
    }
    const bool written = std::fclose(dl.out) == 0;
    dl.out = nullptr;
    const String dest = replace_all(Thttp::current_destination, u"\\", u"/");
    if (!written || !rename_file(dl.partial, dest)) {
        con(kNetError + u"Failed To write '" + Thttp::current_destination + u"'");
        return end_job();
    }
    dl.partial.clear();
    con(u"File loaded (" + str(Thttp::bytestoread) + u" b)");
    menu_files_add(dest);
    end_job();
}

}  // namespace

void Thttp::addjob(const String& source, const String& destination) {
    for (const auto& j : list)
        if (j->file_url == source && j->file_dest == destination) return;
    auto j = std::make_shared<Thttp>();
    j->file_url = source;
    j->file_dest = destination;
    list.add(j);
    ++total;
}

void Thttp::get(int32_t limit) {
    auto job = list.first();
    if (!job) return;
    limit_in_force = limit;
    if (!dl.timed) {
        dl.timed = true;
        dl.started = MilliSecs();
    } else if (since(dl.started) >= deadline_ms) {
        con(u"HTTP Timeout");
        return end_job();
    }
    if (state == 0) request(job);
    else receive();
}

void Thttp::reset() {
    close_all();
    dl.timed = false;
    list.clear();
    i = total = done = bytestoread = fails = state = read = redirects = 0;
}

}  // namespace zk
