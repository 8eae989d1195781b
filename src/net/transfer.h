// Files for joining clients: the offer of the files a game uses, the paced
// sending of the requested ones over the game connection, the client's
// requests, the receiver that stores them, the HTTP downloader of the join
// and the relay of spray logos between players.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/bank.h"
#include "core/constants.h"
#include "core/frameclock.h"
#include "core/list.h"
#include "core/text.h"
#include "game/above.h"

namespace zk {

struct Tudp_con;
struct Tudp_p;

// File chunks carry at most this many bytes.
constexpr int kTransferChunk = 950;
// A received file may hold at most this many compressed bytes; the same
// holds for the size a first chunk may announce.
constexpr int32_t kTransferMaxFile = 16 * 1024 * 1024;

// ------------------------------------------------------------ neighbours

// The client's list of downloaded files.
void menu_files_add(const String& path);
// Script file transfers, built with the script host.
int lua_filetransfer_HasFile(const String& path);
void lua_filetransfer_AcknowledgeFile(const String& path, const String& checksum);
void lua_filetransfer_StartTransfer(const String& path, int player);
// The script files offered to a joiner: path, checksum words and whether
// this joiner must be told of it.
struct ScriptFileOffer {
    String path;
    std::vector<int32_t> words;
    bool send = true;
};
std::vector<ScriptFileOffer> lua_filetransfer_offers(int player);
void lua_filetransfer_update();


// ------------------------------------------------------------ offer

// The size limit of a client's download setting (compressed bytes).
int32_t transfer_getsizelimit(int setting);
// The number of entries holding ">" (HTTP downloads) in the operator's list.
int transfer_filelist_httpCount();
int transfer_filelist_httpCount(const std::vector<String>& list);
// Whether the path's lower-cased extension is a picture (bmp, jpg, jpeg, png)
// or a sound (wav, ogg); an empty extension is neither.
int transfer_isGfx(StringView path);
int transfer_isSfx(StringView path);
// The lower-cased text after the last "." of the file name ("" without one).
String transfer_extension(StringView path);

// Sends the joiner of `udp_con` the list of files the game uses; `withmap`
// adds the map file itself.
void transfer_server_sendfiles(int withmap);
// Reads the rest of a step-50 message from a client.
void transfer_get_server(int subtype);
// Reads the sub-type of a step-50 message and hands it to the side's reader.
void transfer_get();

// ------------------------------------------------------------ UDP sending

// The outgoing transfer to one player.
struct Ttrans {
    int id = 0;
    String cfile;                 // file being sent, empty between files
    std::shared_ptr<Bank> cbank;  // its compressed bytes
    int32_t cpos = 0;             // bytes of cbank sent
    std::vector<String> filest;   // every path ever queued
    std::deque<String> files;     // paths still to send
    int32_t progress = 0;         // `ms` when a chunk last went out (or the start)

    static inline TList<Ttrans> list;
    // The player whose transfer was served last: the next step begins after it.
    static inline int served = 0;
    static inline Ttimer timer;
    static inline int steptimer = 0;
    static inline int availbw = 0;

    static std::shared_ptr<Ttrans> addForCurrentConnection();
    static void addFileToCurrentConnection(const String& path);
    static void free(int player);
    static void freeall();
    static int hastransfer(int player);
    // One sending step: the budget goes round the transfers one chunk at a
    // time, past those whose player's queue is full; a transfer that could
    // send nothing for a while is given up and its player leaves.
    static void send();
    // The bytes that may be sent for a path: the map's own files (their
    // paths compared without regard to case) or a registered resource.
    static std::shared_ptr<Bank> getBufferBankIfSendable(const String& path);

    int isOutBufferOk() const;
    // Waits for its player's HTTP downloads with nothing left to send.
    bool waiting() const;
};

// The per-frame transfer step of a hosting server (`transfer_server_update`)
// is declared in game/above.h.

// ------------------------------------------------------------ client

// One incoming file.
struct Ttrans_recv {
    String file;
    int32_t tsize = 0;
    std::shared_ptr<Bank> data;
    // A chunk broke the file (its reason), so nothing of it is stored.
    String failed;

    static inline TList<Ttrans_recv> list;

    static void ini(const String& path, int32_t total);
    static void add(const String& path, const Bank& chunk);
    static int finish(const String& path);
    static void freeall();
};

// Path rule of the client for a file the server names (1 allowed, negative
// the reason of transfer_get_fail_reason).
int transfer_get_is_valid_file(StringView path);
int transfer_isValidForMapFolder(StringView path);
String transfer_get_fail_reason(int result);
void transfer_get_try_request_file(const String& path);
void transfer_get_try_request_modfile(const String& path);
void transfer_get_try_add_http_download(const String& entry);
// Starts a join's file requests afresh: nothing offered, nothing requested.
void transfer_client_begin();
// The client's reader of a step-50 message from its server. Each offered
// path is decided once and the requests go out once per join, however often
// the server repeats its list or its end.
void transfer_get_client(int subtype);
// Reads one chunk (sub-types 5, 6 and 7) from `udp_p`: of the join's files,
// or of a script's (message 100). A chunk this client did not ask for from
// the server it joined is dropped.
void transfer_read_chunk(int subtype, bool script);
bool transfer_chunk_wanted(const String& path, bool script);
// Where a received file is stored, or a refusal's reason (after
// "Transmission of '<path>"). Exposed for tests.
struct TransferTarget {
    String path;    // relative to the working folder
    String reason;  // empty when allowed
};
TransferTarget transfer_recv_target(const String& path);

// The groups of script files a joiner is told of (with their checksums).
void transfer_write_script_groups(Tudp_con& con, const std::vector<ScriptFileOffer>& offers);

// ------------------------------------------------------------ HTTP downloads

struct Thttp {
    String file_url, file_dest;

    static inline TList<Thttp> list;
    // The web servers' port. Nothing a server or a setting sends changes it;
    // only tests point it at a loopback web server.
    static inline int port = 80;
    // The longest wait for a connection, and for the next byte of a reply,
    // in milliseconds.
    static inline int timeout_ms = 10000;
    // The longest a job may take as a whole (tests shorten it).
    static inline int deadline_ms = constants::kHttpJobDeadlineMs;
    static inline int max_redirects = 5;

    static inline int state = 0;
    static inline String current_url, current_destination, url, host, file, location;
    static inline int fails = 0, redirects = 0;
    static inline int32_t bytestoread = 0, read = 0, i = 0;
    static inline int total = 0, done = 0;
    // The size limit of the step in progress.
    static inline int32_t limit_in_force = 0;

    static void addjob(const String& source, const String& destination);
    static void get(int32_t limit);
    static void reset();
};

// ------------------------------------------------------------ sprays

struct Ttrans_spray {
    int dest = 0, source = 0;

    static inline TList<Ttrans_spray> list;
    static inline Ttimer timer;

    static void add(int dest, int source);
    static void send();
    static void receive(int player);
    static void clientsend();
    static void freeall();
};

}  // namespace zk
