// The join's HTTP downloader: the operator's files that live on a web server
// are fetched one job after another with plain HTTP/1.1 requests, one step
// per call, and the server is told when the last job has ended.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <string>

#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "core/files.h"
#include "net/net.h"
#include "net/transfer.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

const String kNetError = u"\u00A9255000000NET: ";
// Header lines longer than this are cut; a reply head of more lines ends.
constexpr size_t kMaxHeaderLine = 8192;
constexpr int kMaxHeaderLines = 200;

// The running request: its socket, bytes read ahead of the caller, and the
// destination being written (to a temporary file beside it).
struct Running {
    int fd = -1;
    std::string ahead;
    std::FILE* out = nullptr;
    String partial;
} run;

void close_all(bool keep_file) {
    if (run.fd >= 0) ::close(run.fd);
    run.fd = -1;
    run.ahead.clear();
    if (run.out) std::fclose(run.out);
    run.out = nullptr;
    if (!keep_file && !run.partial.empty()) delete_file(run.partial);
    run.partial.clear();
}

// A TCP connection to host:port whose connect, reads and writes give up
// after `ms`; -1 on failure.
int connect_to(const std::string& host, int port, int ms) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        ::freeaddrinfo(found);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        rc = ::poll(&p, 1, ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

// Fills the read-ahead with what arrives; false at the end of the stream,
// on an error or when the read time-out passed.
bool fill() {
    char buf[4096];
    const ssize_t n = ::recv(run.fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    run.ahead.append(buf, static_cast<size_t>(n));
    return true;
}

// One line without its CR LF; nothing at the end of the stream.
std::optional<std::string> read_line() {
    for (;;) {
        const auto nl = run.ahead.find('\n');
        if (nl != std::string::npos) {
            std::string line = run.ahead.substr(0, std::min(nl, kMaxHeaderLine));
            run.ahead.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (run.ahead.size() > kMaxHeaderLine) {
            std::string line = run.ahead.substr(0, kMaxHeaderLine);
            run.ahead.clear();
            return line;
        }
        if (!fill()) {
            if (run.ahead.empty()) return std::nullopt;
            std::string line;
            line.swap(run.ahead);
            return line;
        }
    }
}

// Up to n body bytes.
std::string read_body(size_t n) {
    while (run.ahead.size() < n && fill()) {
    }
    std::string out = run.ahead.substr(0, n);
    run.ahead.erase(0, out.size());
    return out;
}

std::string bytes_of(StringView text) {
    std::string out;
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

void end_job() {
    close_all(false);
    if (auto first = Thttp::list.first()) Thttp::list.remove(first);
    Thttp::i = Thttp::bytestoread = Thttp::fails = Thttp::state = Thttp::read = Thttp::redirects = 0;
    if (!Thttp::list.empty()) return;
    auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 0);
    if (!c) return;
    auto p = c->Createpacket(1, 1);
    p->wbyte(252);
    p->wbyte(51);
    p->wbyte(static_cast<uint8_t>(men_w_l_join ? men_w_l_join->joinid : 0));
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
    run.partial = dest + u".part";
    run.out = std::fopen(native_path(run.partial).c_str(), "wb");
    if (!run.out) {
        run.partial.clear();
        con(kNetError + u"Failed To write '" + Thttp::current_destination + u"'");
        return false;
    }
    return true;
}

void request(const std::shared_ptr<Thttp>& job) {
    Thttp::current_url = job->file_url;
    Thttp::current_destination = job->file_dest;
    String url = Thttp::current_url;
    if (starts_with(url, u"http://")) url.erase(0, 7);
    url = replace_all(url, u" ", u"%20");
    Thttp::url = url;
    const auto slash = url.find(u'/');
    Thttp::host = slash == String::npos ? url : url.substr(0, slash);
    Thttp::file = slash == String::npos ? String(u"/") : url.substr(slash);
    // A host may name its port ("host:8080"); the default is the web port.
    String name = Thttp::host;
    int port = Thttp::port;
    if (const auto colon = name.find(u':'); colon != String::npos) {
        port = to_int(StringView(name).substr(colon + 1));
        name.erase(colon);
        if (port < 1 || port > 65535) port = -1;
    }
    run.fd = port < 0 ? -1 : connect_to(bytes_of(name), port, Thttp::timeout_ms);
    if (run.fd < 0) {
        if (++Thttp::fails > 10) {
            con(u"HTTP Timeout");
            end_job();
        }
        return;
    }
    con(u"HTTP download '" + Thttp::current_url + u"' to '" + Thttp::current_destination + u"'");
    const std::string head = "GET " + bytes_of(Thttp::file) + " HTTP/1.1\r\nHost: " + bytes_of(Thttp::host) +
                             "\r\nUser-Agent: Zentrik\r\nAccept: */*\r\n\r\n";
    ::send(run.fd, head.data(), head.size(), MSG_NOSIGNAL);

    std::string status;
    if (auto line = read_line(); line && line->starts_with("HTTP/")) {
        const auto blank = line->find(' ');
        if (blank != std::string::npos) status = line->substr(blank + 1, 3);
    }
    Thttp::bytestoread = 0;
    for (int k = 0; k < kMaxHeaderLines; ++k) {
        auto line = read_line();
        if (!line || line->empty()) break;
        const auto colon = line->find(": ");
        const std::string name = colon == std::string::npos ? std::string() : line->substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line->substr(colon + 2);
        const String lname = lower(latin1(name));
        if (lname == u"content-length: ") Thttp::bytestoread = std::max<int32_t>(0, to_int(latin1(value)));
        else if (lname == u"location: ") Thttp::location = latin1(value);
    }
    if (Thttp::bytestoread > Thttp::limit_in_force) status = "sizelimit";

    if (status == "200") {
        if (!open_destination()) return end_job();
        Thttp::state = 1;
        Thttp::read = Thttp::i = 0;
    } else if (status == "404") {
        con(u"File not found (404)");
        end_job();
    } else if (status == "301" || status == "302" || status == "303" || status == "307") {
        close_all(false);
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
    if (!run.out) {
        con(u"Failed to write '" + Thttp::current_destination + u"'");
        return end_job();
    }
    if (run.fd < 0) {
        con(u"HTTP connection lost");
        return end_job();
    }
    if (Thttp::i < Thttp::bytestoread) {
        const auto n = static_cast<size_t>(std::min<int32_t>(Thttp::bytestoread - Thttp::i, 4096));
        const std::string block = read_body(n);
        if (block.size() < n || std::fwrite(block.data(), 1, block.size(), run.out) != block.size()) {
            con(u"HTTP connection lost");
            return end_job();
        }
        Thttp::read += static_cast<int32_t>(n);
        Thttp::i += 4096;
        return;
    }
    const bool written = std::fclose(run.out) == 0;
    run.out = nullptr;
    const String dest = replace_all(Thttp::current_destination, u"\\", u"/");
    if (!written || !rename_file(run.partial, dest)) {
        con(kNetError + u"Failed To write '" + Thttp::current_destination + u"'");
        return end_job();
    }
    run.partial.clear();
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
    if (state == 0) request(job);
    else receive();
}

void Thttp::reset() {
    close_all(false);
    list.clear();
    i = total = done = bytestoread = fails = state = read = redirects = 0;
}

}  // namespace zk
