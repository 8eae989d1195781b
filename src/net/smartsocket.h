// Asynchronous HTTP and HTTPS GET requests. A request names a host and a
// path; the frame loop advances every open request once per turn through one
// shared transfer handle of the HTTP client library, so no call ever waits on
// the network. A request ends done (its body as text or as bytes) or failed
// (one red console line unless told to stay quiet); a request that takes too
// many turns is cancelled.
//
// The owner keeps its request (a shared pointer) and polls `GetState`; the
// list lets go of a request as soon as it has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/bank.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct TSmartSocket {
    String result;               // the body, when collected as text
    int32_t completed = 0;       // 1 once finished with a usable body
    int32_t stage = 0;           // 0 created, 1 running, 9 done, -1 failed
    void* curlEasy = nullptr;    // the library's transfer while it runs
    String URL;                  // host as given (scheme optional)
    String Path;                 // path as given
    std::shared_ptr<zk::Bank> Bank;  // the body, when collected as bytes
    int32_t UseBank = 0;         // 1: collect into Bank; 0: into result
    int32_t age = 0;             // frame-loop turns updated
    int32_t ignoreEmptyResults = 0;  // 1: print no line on failure
    // The body as it arrives in text mode.
    std::string received;
    // Set when the body grew past the limit and the transfer was stopped.
    bool too_large = false;
    // When not 0, a text body is cut after this many bytes and the request
    // ends done with that start (`cut_reached`).
    std::size_t cut = 0;
    bool cut_reached = false;

    static inline TList<TSmartSocket> list;

    TSmartSocket() = default;
    ~TSmartSocket();
    TSmartSocket(const TSmartSocket&) = delete;
    TSmartSocket& operator=(const TSmartSocket&) = delete;

    // A new request in stage 0, appended to the list; the transfer starts on
    // the next update.
    static std::shared_ptr<TSmartSocket> Create(StringView host, StringView path, int useBank);

    const String& GetResult() const { return result; }
    const std::shared_ptr<zk::Bank>& GetResultBank() const { return Bank; }
    // -1 when failed, else `completed`.
    int GetState() const { return stage == -1 ? -1 : completed; }
    void Update();
    void UpdateSocket();
    void CloseConnection();
    void Cancel() { CloseConnection(); }
    // One step of the shared transfers, then `Update` of every request.
    static void UpdateAll();

    // Ends the request as failed and lets the list go of it.
    void fail();
};

// The address fetched for a host and a path.
String FormatURL(StringView host, StringView path);
// The shared multi handle, made on first use (null when the library fails).
void* GetMulti();
// The byte-mode body writer: appends to the request's Bank. Returns the
// number of bytes taken (anything else aborts the transfer).
size_t WriteBankCallback(const char* data, size_t length, TSmartSocket* request);
String urlencode();

// Called by the frame loop.
void TSmartSocket_UpdateAll();

}  // namespace zk
