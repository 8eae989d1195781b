#include "core/netaddr.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "core/constants.h"

namespace zk {

String ip_to_dotted(int32_t ip) {
    uint32_t u = static_cast<uint32_t>(ip);
    return str(int64_t(u >> 24)) + u"." + str(int64_t((u >> 16) & 255)) + u"." + str(int64_t((u >> 8) & 255)) + u"." +
           str(int64_t(u & 255));
}

int32_t dotted_to_ip(StringView text) {
    auto parts = split(text, u".");
    if (parts.size() != 4) return 0;
    uint32_t ip = 0;
    for (const auto& p : parts) {
        if (p.empty() || p.size() > 3) return 0;
        uint32_t v = 0;
        for (char16_t c : p) {
            if (c < u'0' || c > u'9') return 0;
            v = v * 10 + static_cast<uint32_t>(c - u'0');
        }
        if (v > 255) return 0;
        ip = ip << 8 | v;
    }
    return static_cast<int32_t>(ip);
}

namespace {

int32_t resolve_blocking(const std::string& h) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    int32_t ip = 0;
    if (getaddrinfo(h.c_str(), nullptr, &hints, &res) == 0 && res) {
        ip = static_cast<int32_t>(ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr));
        freeaddrinfo(res);
    }
    return ip;
}

}  // namespace

std::future<int32_t> host_lookup(StringView host) {
    std::string h = to_latin1(host);
    auto answer = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> result = answer->get_future();
    in_addr a{};
    if (inet_pton(AF_INET, h.c_str(), &a) == 1) {
        answer->set_value(static_cast<int32_t>(ntohl(a.s_addr)));
        return result;
    }
    if (h.empty()) {
        answer->set_value(0);
        return result;
    }
    // The system's lookup can hang for many seconds: it runs on a helper
    // thread that owns its own state, and a late answer is simply dropped.
    // The helper starts with every signal held back, so that SIGINT and
    // SIGTERM always reach the main thread's wait for input.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread([h, answer] { answer->set_value(resolve_blocking(h)); }).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return result;
}

int32_t GetHostIPInt(StringView host) {
    std::future<int32_t> result = host_lookup(host);
    if (result.wait_for(std::chrono::milliseconds(constants::kHostLookupTimeoutMs)) != std::future_status::ready)
        return 0;
    return result.get();
}

}  // namespace zk
