// Update packages (".aup"): compressed copies of files with their paths and a
// per-file condition on the file already there. Nothing in the server calls
// them; the updater entry of the network has no caller.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bank.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

// The folders `au_pack` still has to scan, and the files it will write.
struct Tau_dir {
    String path;
    static inline TList<Tau_dir> list;
};
struct Tau_file {
    String path;
    Bank bank;  // the compressed contents
    static inline TList<Tau_file> list;
    // Loads and compresses the file and appends it; prints
    // "failed to read file <path>" when it cannot be read.
    static void add(const String& path);
};

// Packs every regular file under `folder` into the package `output`.
void au_pack(const String& folder, const String& output);
// Fetches a package over plain HTTP into `destination`: 1 when the stored
// file has the announced length. A failed connection or file is tried again
// and redirects are followed, each only up to the limits in constants.h.
int au_get(const String& url, const String& destination);
// The same with the port the host is asked on.
int au_get_port(const String& url, const String& destination, int port);
// Writes the package's entries into `folder` by their conditions: 1 when
// every entry was processed, 0 for a damaged or unreadable package. Paths
// that are absolute or hold a ".." part are never written.
int au_unpack(const String& package, const String& folder);

}  // namespace zk
