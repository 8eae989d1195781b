// Script file transfers: a server script offers a picture or sound to one
// player or to all; a client that lacks it asks for it and the server sends
// the stored data in 950-byte pieces, paced by the transfer speed setting,
// while the "filetransfer" hook follows the progress. Scripts also edit the
// list of files joining clients download.
#pragma once

#include <memory>
#include <vector>

#include "core/bank.h"
#include "core/digest.h"
#include "core/frameclock.h"
#include "core/list.h"
#include "core/text.h"
#include "lua/script_api.h"

namespace zk {

struct Tres;

// One offered file.
struct lua_filetransfer {
    String file;           // the path as the script gave it
    DigestWords checksum;  // SHA-256 of the file as eight words
    String url;            // always empty for script offers
    int id = 0;            // the receiving player, 0 for all
    std::shared_ptr<Tres> res;  // whose stored data is sent

    static inline TList<lua_filetransfer> list;

    // The offer of a file to one player or all (0): checks, registers and
    // announces it (message 100 sub-type 1).
    static void SendFileToClient(const String& path, int player);
    static std::shared_ptr<lua_filetransfer> Create(const String& path, int player, const std::shared_ptr<Tres>& res);
    // A player asked for a file: starts a transfer of every offer of that
    // path made to all or to him that is not already on its way to him.
    // Offers made to someone else are not his to fetch, and a client that
    // repeats its request must not queue the same file again and again.
    static void StartTransfer(const String& path, int player);
    // A client's answer to an offer; returns the held flag.
    static int AcknowledgeFile(const String& path, const String& sha);
    static int HasFile(const String& path);
    String sha() const;
    // Hook status 2 (the player held the file already) for this offer.
    void NotifyHooks(int player) const;
    // For every offer to all (empty path) or the first offer of the path.
    static void NotifyHooksPreExisting(int player, const String& path);
    // A player left: his offers and transfers go.
    static void free(int player);
    static void freeall();

    // Files known to be held: path -> SHA-256 text (`lua_filetransfer_cache`).
    static void CacheClear();
    static void CacheAdd(const String& path, const String& sha);
    static int CacheRemove(const String& path);
    static String CacheGet(const String& path);
    static bool CacheHas(const String& path);
    static int CacheCount();
};

// One running transfer to one player.
struct TLuaFileTransferInstance {
    std::shared_ptr<Bank> bank;
    int pos = 0;
    int state = 0;  // 0 nothing sent, 1 sending, 2 finished or aborted
    int id = 0;
    std::shared_ptr<lua_filetransfer> lft;

    static inline TList<TLuaFileTransferInstance> list;
    static inline Ttimer timer;
    static inline int steptimer = 0;
    static inline int availbw = 0;

    static void Create(const std::shared_ptr<lua_filetransfer>& offer, int player);
    // The 100-ms step of the server's transfer step.
    static void Update();
    static void Send();
    int IsOutBufferOk() const;
    void NotifyHooks() const;
    static void Free(int player);
    static void FreeAll();
};

void script_reqfiletransfer(const ScriptArgs& a, ScriptResults& out);
void script_addfiletransfer(const ScriptArgs& a, ScriptResults& out);
void script_removefiletransfer(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
