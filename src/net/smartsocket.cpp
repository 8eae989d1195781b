/*
 * Runs web downloads from the frame loop through one shared curl multi handle. Create lists a
 * request in stage 0, and its first Update builds the address and adds the transfer. UpdateAll
 * drives the transfers, whose write callbacks fill received or Bank, and settles each finished one
 * as stage 9 or -1; after that it updates the listed requests and finally calls the readers of
 * http_read_later. The handle, the list and the waiting readers are shared without a lock, so all
 * calls belong on one thread.
 */
#include "net/smartsocket.h"

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "console/con.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/program.h"

namespace zk {

namespace {

// A request still running after this many frame-loop turns is cancelled.
constexpr int32_t kMaxAge = 900;

// Opens a quote that each message closes right after the URL.
const String kFail = u"\u00A9255000000TSocket: '";

CURLM* g_curlMulti = nullptr;

// Readers of `http_read_later` and their requests.
struct SocketWaiting {
    std::shared_ptr<TSmartSocket> request;
    std::function<void(std::optional<std::string>)> done;
};
std::vector<SocketWaiting> g_waiting;

bool has_web_scheme(StringView text) {
    String l = lower(text);
    return starts_with(l, u"http://") || starts_with(l, u"https://");
}

// Text mode: the body collects in the request's byte string.
size_t write_text(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<TSmartSocket*>(user);
    size_t length = size * count;
    if (!request) return 0;
    // With cut 100, 80 bytes received and a chunk of 30, only 20 are taken. Returning 0 makes curl
    // end with a write error, which UpdateAll accepts because cut_reached is set. The received
    // size stays below cut until then, so the subtraction cannot wrap.
    if (request->cut > 0 && length >= request->cut - request->received.size()) {
        request->received.append(data, request->cut - request->received.size());
        request->cut_reached = true;
        return 0;  // enough: the transfer stops here
    }
    if (length > constants::kHttpBodyLimit - request->received.size()) {
        request->too_large = true;
        return 0;
    }
    try {
        request->received.append(data, length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

size_t write_bank(char* data, size_t size, size_t count, void* user) {
    return WriteBankCallback(data, size * count, static_cast<TSmartSocket*>(user));
}

}  // namespace

String FormatURL(StringView host_in, StringView path_in) {
    String host = trimstr(host_in);
    String path = trimstr(path_in);
    // A path that is just one of these numbers is dropped, leaving the host alone.
    if (path == u"80" || path == u"443") path.clear();
    if (!has_web_scheme(host)) {
        // A path that is a full address wins over a host without a scheme; the host is then
        // ignored.
        if (has_web_scheme(path)) return path;
        host = u"https://" + host;
    }
    if (path.empty() || path == u"/") return host;
    bool host_slash = ends_with(host, u"/");
    bool path_slash = starts_with(path, u"/");
    // Exactly one slash joins the two: "a/" and "/b", "a/" and "b", or "a" and "b" all end in
    // "a/b".
    if (host_slash && path_slash) return host + path.substr(1);
    if (host_slash || path_slash) return host + path;
    return host + u"/" + path;
}

// A failed start leaves the handle null, so the next call tries again.
void* GetMulti() {
    if (!g_curlMulti) {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        g_curlMulti = curl_multi_init();
    }
    return g_curlMulti;
}

size_t WriteBankCallback(const char* data, size_t length, TSmartSocket* request) {
    if (!request) return 0;
    // Returns before a Bank is made: UpdateAll takes a null Bank to mean an empty body.
    if (length == 0) return length;
    size_t have = request->Bank ? request->Bank->size() : 0;
    if (length > constants::kHttpBodyLimit - have) {
        request->too_large = true;
        return 0;
    }
    try {
        if (!request->Bank) request->Bank = std::make_shared<zk::Bank>();
        auto& bytes = request->Bank->bytes();
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

String urlencode() { return String(); }

TSmartSocket::~TSmartSocket() { CloseConnection(); }

std::shared_ptr<TSmartSocket> TSmartSocket::Create(StringView host, StringView path, int useBank) {
    auto r = std::make_shared<TSmartSocket>();
    r->URL = String(host);
    r->Path = String(path);
    r->UseBank = useBank;
    list.add(r);
    return r;
}

void TSmartSocket::fail() {
    stage = -1;
    list.remove(this);
}

void TSmartSocket::UpdateSocket() {
    if (stage != 0) return;
    const std::string address = to_latin1(FormatURL(URL, Path));
    CURL* easy = curl_easy_init();
    if (!easy) {
        con(kFail + URL + u"' Failed to create curl instance");
        fail();
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    // Only web addresses, also where a redirect points.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Zentrik");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, UseBank == 1 ? write_bank : write_text);
    // curl keeps this bare pointer, so the request must not move or die while the transfer runs.
    // That is why it cannot be copied and why its destructor closes the connection.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    CURLM* multi = static_cast<CURLM*>(GetMulti());
    if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        con(kFail + URL + u"' Failed to get curl multi instance");
        fail();
        return;
    }
    // Set only once the multi handle has the transfer, as CloseConnection takes a non-null
    // curlEasy to be one it must remove and free.
    curlEasy = easy;
    stage = 1;
}

void TSmartSocket::CloseConnection() {
    if (!curlEasy) return;
    CURL* easy = static_cast<CURL*>(curlEasy);
    // Cleared first, so a second call does nothing. The transfer has to leave the multi handle
    // before it is freed.
    curlEasy = nullptr;
    if (g_curlMulti) curl_multi_remove_handle(g_curlMulti, easy);
    curl_easy_cleanup(easy);
}

void TSmartSocket::Update() {
    ++age;
    if (age > kMaxAge) {
        // Built before the stage changes, so the line shows the stage in which the request got
        // stuck.
        const String line = kFail + URL + u"' Time Out (stage: " + str(stage) + u")";
        CloseConnection();
        stage = -1;
        con(line);
        list.remove(this);  // last: the list may hold the only reference
        return;
    }
    if (stage == 0) UpdateSocket();
}

void TSmartSocket::UpdateAll() {
    if (g_curlMulti) {
        int running = 0;
        curl_multi_perform(g_curlMulti, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(g_curlMulti, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            // The message does not survive the removal of its transfer.
            CURL* easy = m->easy_handle;
            CURLcode code = m->data.result;
            // This reference keeps the request alive after the list lets go of it below.
            std::shared_ptr<TSmartSocket> r;
            for (const auto& s : list)
                if (s->curlEasy == easy) {
                    r = s;
                    break;
                }
            if (!r) {
                curl_multi_remove_handle(g_curlMulti, easy);
                curl_easy_cleanup(easy);
                continue;
            }
            r->CloseConnection();
            list.remove(r);
            // A write error counts as success only when the cut caused it. A body over the limit
            // fails whatever code curl reports.
            if ((code != CURLE_OK && !(code == CURLE_WRITE_ERROR && r->cut_reached)) || r->too_large) {
                r->stage = -1;
                if (r->ignoreEmptyResults != 1) {
                    String why = r->too_large ? u"response body larger than " + str(static_cast<int64_t>(constants::kHttpBodyLimit)) + u" bytes"
                                              : latin1(curl_easy_strerror(code));
                    con(kFail + r->URL + u"' Error: " + why);
                }
                continue;
            }
            if (r->UseBank != 1) {
                // Each byte becomes one character, so http_read_later gets the same bytes back
                // with to_latin1.
                r->result = latin1(r->received);
                std::string().swap(r->received);
            }
            bool empty = r->UseBank == 1 ? !r->Bank : r->result.empty();
            if (empty) {
                r->stage = -1;
                if (r->ignoreEmptyResults != 1) con(kFail + r->URL + u"' Result is empty");
            } else {
                r->completed = 1;
                r->stage = 9;
            }
        }
    }
    for (const auto& r : list) {
        // Update may take the request off the list, which could otherwise destroy it in the middle
        // of its own call. A transfer added here first moves in the next turn's perform.
        std::shared_ptr<TSmartSocket> keep = r;
        keep->Update();
    }
    // Readers waiting for a request that has ended are told, after the walk.
    std::vector<SocketWaiting> ended;
    // Ended readers are moved out before any is called, because a callback may itself call
    // http_read_later and add to g_waiting.
    std::erase_if(g_waiting, [&](SocketWaiting& w) {
        if (w.request->GetState() == 0) return false;
        ended.push_back(std::move(w));
        return true;
    });
    for (auto& w : ended) {
        std::optional<std::string> body;
        if (w.request->GetState() == 1) body = to_latin1(w.request->GetResult());
        w.done(std::move(body));
    }
}

// Returns false, without ever calling done, when the address has no web scheme. Otherwise done is
// called once from UpdateAll, with nothing if the request failed or its body was empty. A limit of
// 0 means no cut, leaving only the general body limit.
bool http_read_later(const std::string& url, std::size_t limit, std::function<void(std::optional<std::string>)> done) {
    if (!has_web_scheme(latin1(url))) return false;
    auto request = TSmartSocket::Create(latin1(url), u"", 0);
    request->cut = limit;
    request->ignoreEmptyResults = 1;
    g_waiting.push_back({std::move(request), std::move(done)});
    return true;
}

void TSmartSocket_UpdateAll() { TSmartSocket::UpdateAll(); }

}  // namespace zk
