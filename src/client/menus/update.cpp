// Update packages: packing a folder, fetching a package over HTTP and
// unpacking it into a folder (see update.h). Messages go to standard output.
#include "client/menus/update.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "console/con.h"
#include "core/bank_compress.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/netaddr.h"

namespace zk {

namespace {

// ---- package entries

// The condition mark of an entry name, 0 when its last character is none.
char16_t condition_mark(StringView name) {
    if (name.empty()) return 0;
    const char16_t c = name.back();
    // The mark is the last character itself, so "cfg.ini*" gives '*' and "cfg.ini" gives 0.
    return StringView(u"*><}{=").find(c) != StringView::npos ? c : 0;
}

// Whether an entry with that mark is written over a target of that size
// (-1: no regular file there).
bool condition_holds(char16_t mark, int64_t existing, int64_t size) {
    // With no regular file at the target every mark lets the entry through, so '*' means "write
    // only when absent".
    if (existing < 0) return true;
    // The marks compare the new unpacked size with the file already there. With 100 bytes on disk
    // and 120 in the entry, '>' and '}' write while '<', '{' and '=' leave the old file.
    switch (mark) {
        case u'*': return false;
        case u'>': return existing < size;
        case u'<': return existing > size;
        case u'}': return existing <= size;
        case u'{': return existing >= size;
        case u'=': return existing == size;
        default: return true;
    }
}

// Absolute paths, drive letters and ".." parts, with "/" and "\" both taken
// as separators.
bool entry_path_safe(StringView path) {
    if (path.empty() || path[0] == u'/' || path[0] == u'\\' || path.find(u':') != StringView::npos) return false;
    size_t start = 0;
    // The `<=` lets the last part be checked too. For "a\..\b" the parts are "a", ".." and "b",
    // and the second one refuses the path. Only a whole part equal to ".." counts, so a name such
    // as "a..b" passes.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"/\\", start);
        if (end == StringView::npos) end = path.size();
        if (path.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// A folder or a missing path gives -1, which `condition_holds` reads as nothing to compare with.
int64_t regular_file_size(StringView path) { return file_type(path) == FILETYPE_FILE ? file_size(path) : -1; }

// ---- HTTP

struct Socket {
    int fd = -1;
    // Closes the connection on every return path of `request`, including the early ones.
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Waits for the socket (POLLIN or POLLOUT) at most the fetch's time-out.
bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    // Both a time-out (0) and a poll error (-1) come out as false. The limit holds for one wait,
    // so a long transfer that keeps moving may last longer in total.
    return ::poll(&p, 1, constants::kAuGetTimeoutMs) > 0;
}

bool connect_to(Socket& s, int32_t ip, int port) {
    // Non-blocking, so that `connect` returns at once and the wait for the peer is bounded by
    // `wait_for`.
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (s.fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The address is held in host byte order and has to be swapped for the socket call.
    a.sin_addr.s_addr = htonl(static_cast<uint32_t>(ip));
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    if (errno != EINPROGRESS || !wait_for(s.fd, POLLOUT)) return false;
    // A socket also turns writable when the connection attempt has failed; SO_ERROR tells the two
    // apart.
    int err = 0;
    socklen_t len = sizeof err;
    return ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

bool send_all(Socket& s, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (!wait_for(s.fd, POLLOUT)) return false;
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the process. A send may take only part of the bytes, hence the
        // running `done`.
        const ssize_t n = ::send(s.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Buffered reading of the answer; ends at the end of the stream or when the
// server stays silent for the time-out.
struct Reader {
    explicit Reader(Socket& socket) : s(socket) {}
    Socket& s;
    std::string buf;
    // Index of the first unread byte in `buf`; it never passes the end of `buf`, which the
    // subtractions below rely on.
    size_t at = 0;
    bool ended = false;
    // Appends one received chunk and returns whether there was one. It first drops the bytes
    // already read and sets `at` back to 0, so a position in `buf` taken before the call is no
    // longer valid after it.
    bool fill() {
        if (ended) return false;
        char chunk[4096];
        // Sets `ended` and returns false in one expression. The flag is never cleared, so later
        // calls return without waiting for the time-out again.
        if (!wait_for(s.fd, POLLIN)) return !(ended = true);
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
        if (n <= 0) return !(ended = true);
        buf.erase(0, at);
        at = 0;
        buf.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // A line without its CR LF; nothing at the end of the stream.
    std::optional<std::string> line() {
        for (;;) {
            // Searched anew from `at` on each round, because `fill` may have shifted the buffer.
            const size_t lf = buf.find('\n', at);
            if (lf != std::string::npos) {
                std::string l = buf.substr(at, lf - at);
                at = lf + 1;
                std::erase(l, '\r');
                return l;
            }
            // Without a line feed, the unread bytes are handed out as a line once the stream ends
            // or more than 65536 of them have piled up, which bounds the memory one line can take.
            if (buf.size() - at > 65536 || !fill()) {
                if (at >= buf.size()) return std::nullopt;
                std::string l = buf.substr(at);
                at = buf.size();
                return l;
            }
        }
    }
    // Up to n body bytes.
    std::string take(size_t n) {
        // Fills until n unread bytes are there; a shorter result therefore means that the stream
        // has ended.
        while (buf.size() - at < n && fill()) {
        }
        const size_t k = std::min(n, buf.size() - at);
        std::string out = buf.substr(at, k);
        at += k;
        return out;
    }
};

struct Answer {
    // Retry is the default, so each `return {}` in `request` asks `au_get_port` for another
    // attempt.
    enum Kind { Done, Redirect, Retry } kind = Retry;
    int result = 0;
    String location;
};

// Makes one GET over its own connection and writes a 200 body to the destination. It doesn't
// follow redirects or repeat itself; the answer's kind leaves that to `au_get_port`.
Answer request(const String& url, const String& destination, int port) {
    String rest = url;
    if (starts_with(rest, u"http://")) rest = rest.substr(7);
    const size_t slash = rest.find(u'/');
    // "host/x/y.aup" splits into "host" and "/x/y.aup"; without a slash the path becomes "/".
    const String host = slash == String::npos ? rest : rest.substr(0, slash);
    const String path = slash == String::npos ? String(u"/") : rest.substr(slash);
    const int32_t ip = GetHostIPInt(host);
    Socket s;
    if (ip == 0 || !connect_to(s, ip, port)) return {};
    const std::string head = "GET " + to_latin1(path) + " HTTP/1.1\r\nHost: " + to_latin1(host) +
                             "\r\nUser-Agent: AUP\r\nAccept: */*\r\n\r\n";
    if (!send_all(s, head)) return {};
    Reader in(s);
    const auto first = in.line();
    std::string status;
    if (first && first->rfind("HTTP/", 0) == 0) {
        // Takes the three characters after the first blank: "HTTP/1.1 200 OK" gives "200". With
        // any other first line the status stays empty and the request ends as Done with 0.
        const size_t blank = first->find(' ');
        if (blank != std::string::npos) status = first->substr(blank + 1, 3);
    }
    int64_t length = 0;
    String location;
    while (auto line = in.line()) {
        if (line->empty()) break;
        const size_t colon = line->find(": ");
        if (colon == std::string::npos) continue;
        // The key keeps its ": " and is put in lower case, since header names may come in any
        // case; the comparisons below include the colon and blank for that reason.
        std::string key = line->substr(0, colon + 2);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line->substr(colon + 2);
        if (key == "content-length: ") length = std::max<int64_t>(0, std::atoll(value.c_str()));
        else if (key == "location: ") location = latin1(value);
    }
    if (status == "200") {
        std::string body;
        // Stops at the announced length instead of reading to the end of the stream, as an
        // HTTP/1.1 server may keep the connection open. A length of 25000 is read as 10240, 10240
        // and 4520 bytes.
        while (static_cast<int64_t>(body.size()) < length) {
            const size_t piece = static_cast<size_t>(std::min<int64_t>(10240, length - static_cast<int64_t>(body.size())));
            std::string got = in.take(piece);
            if (got.empty()) break;
            body += got;
        }
        if (!write_file_atomic(destination, body)) return {};
        // The result is 1 only when the whole announced length arrived.
        return {Answer::Done, static_cast<int64_t>(body.size()) == length ? 1 : 0, {}};
    }
    if (status == "301" || status == "302" || status == "303" || status == "307")
        return {Answer::Redirect, 0, location};
    // Other statuses, such as 404, are final and not tried again.
    return {Answer::Done, 0, {}};
}

}  // namespace

void Tau_file::add(const String& path) {
    auto bytes = load_bytes(path);
    if (!bytes) {
        stdout_line(u"failed to read file " + path);
        return;
    }
    auto f = std::make_shared<Tau_file>();
    f->path = path;
    // The path is kept in full here; `au_pack` cuts the folder off when it writes the entry name.
    f->bank = CompressBank(Bank(std::vector<uint8_t>(bytes->begin(), bytes->end())));
    list.add(f);
}

void au_pack(const String& folder, const String& output) {
    // Both lists are shared by all calls, so leftovers of an earlier run would end up in this
    // package.
    Tau_file::list.clear();
    Tau_dir::list.clear();
    auto top = std::make_shared<Tau_dir>();
    top->path = folder;
    Tau_dir::list.add(top);
    // The directory list works as a queue: subfolders join its end and the first one is handled
    // next, so the tree is walked level by level without recursion.
    while (!Tau_dir::list.empty()) {
        auto dir = Tau_dir::list.first();
        if (file_type(dir->path) != FILETYPE_DIR) stdout_line(u"failed to read " + dir->path);
        for (const auto& name : read_dir(dir->path)) {
            const String path = dir->path + u"\\" + name;
            const int kind = file_type(path);
            if (kind == FILETYPE_FILE) {
                Tau_file::add(path);
            } else if (kind == FILETYPE_DIR) {
                auto sub = std::make_shared<Tau_dir>();
                sub->path = path;
                Tau_dir::list.add(sub);
            }
        }
        // Removed only after its subfolders were queued; without this the loop would handle the
        // same folder forever.
        Tau_dir::list.remove(dir);
    }
    if (Tau_file::list.empty()) {
        stdout_line(u"no files found");
        return;
    }
    std::string bytes;
    for (const auto& f : Tau_file::list) {
        // Cuts the folder and one separator: with the folder "pack", "pack\gfx\a.bmp" is stored as
        // "gfx\a.bmp". The `min` keeps the start within the string, as `substr` throws beyond it.
        bytes += to_latin1(StringView(f->path).substr(std::min(f->path.size(), folder.size() + 1))) + "\r\n";
        const auto n = static_cast<uint32_t>(f->bank.size());
        // The packed size goes out lowest byte first, the order `au_unpack` reads: 300 becomes 2C
        // 01 00 00 in hex.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        bytes.append(reinterpret_cast<const char*>(f->bank.data()), f->bank.size());
    }
    if (!write_file_atomic(output, bytes)) stdout_line(u"failed to save output");
}

int au_get(const String& url, const String& destination) { return au_get_port(url, destination, 80); }

int au_get_port(const String& url, const String& destination, int port) {
    String target = url;
    // Counted separately and never reset, so the loop ends even when redirects and failures
    // alternate.
    int redirects = 0, failures = 0;
    for (;;) {
        const Answer a = request(target, destination, port);
        if (a.kind == Answer::Done) return a.result;
        if (a.kind == Answer::Redirect) {
            if (++redirects > constants::kAuGetMaxRedirects) return 0;
            // A later retry goes to this new target, not back to the first URL.
            target = a.location;
        } else if (++failures >= constants::kAuGetMaxAttempts) {
            return 0;
        }
    }
}

// Entries are written as they are read, so a 0 for a damaged package may come after earlier
// entries have already been unpacked.
int au_unpack(const String& package, const String& folder) {
    String base = folder;
    if (!ends_with(base, u"/") && !ends_with(base, u"\\")) base += u"\\";
    auto data = load_bytes(package);
    if (!data) {
        stdout_line(u"failed to read aup file");
        return 0;
    }
    const std::string& d = *data;
    const size_t size = d.size();
    size_t pos = 0;
    while (pos < size) {
        if (pos + 1 >= size) {
            stdout_line(u"aup file is damaged (wrapper incomplete)!");
            return 0;
        }
        size_t lf = d.find('\n', pos);
        // A name without a line feed runs to the end of the data, and the header check below then
        // reports the damage.
        if (lf == std::string::npos) lf = size;
        std::string raw = d.substr(pos, lf - pos);
        std::erase(raw, '\r');
        pos = std::min(size, lf + 1);
        const String name = latin1(raw);
        // True when fewer than four bytes are left: with size 10, position 6 still holds a full
        // length field and position 7 doesn't.
        if (pos + 3 >= size) {
            stdout_line(u"aup file is damaged (header missing)!");
            return 0;
        }
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(d[pos + static_cast<size_t>(i)])) << (8 * i);
        pos += 4;
        // A stored value above 0x7FFFFFFF turns negative here and is skipped like 0, with reading
        // going on right after the length field.
        const auto length = static_cast<int32_t>(u);
        if (length < 1) continue;
        if (pos + static_cast<size_t>(length) > size) {
            stdout_line(u"aup file is damaged (data missing)!");
            return 0;
        }
        const Bank packed(std::vector<uint8_t>(d.begin() + static_cast<std::ptrdiff_t>(pos),
                                               d.begin() + static_cast<std::ptrdiff_t>(pos) + length));
        // Moved on before any of the skips below, so that a skipped entry leaves the position at
        // the next name.
        pos += static_cast<size_t>(length);
        const Bank plain = UncompressBank(packed);
        const char16_t mark = condition_mark(name);
        // The mark is not part of the file name and has to go before the path is checked and
        // joined.
        const String path = mark != 0 ? name.substr(0, name.size() - 1) : name;
        if (!entry_path_safe(path)) continue;
        const String target = base + path;
        if (!condition_holds(mark, regular_file_size(target), static_cast<int64_t>(plain.size()))) continue;
        const size_t cut = target.find_last_of(u"/\\");
        if (cut != String::npos) create_dir(target.substr(0, cut), true);
        write_file_atomic(target, std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    }
    return 1;
}

}  // namespace zk
