#include "core/package.h"

#include <algorithm>
#include <cstdlib>

#include "core/bank_compress.h"
#include "core/error.h"
#include "core/files.h"
#include "core/program.h"
#include "core/state.h"
#include "core/stream.h"

namespace zk {

void fatal_exit(int code) {
    // Lines still buffered for the log file are written before the end.
    con_closelog();
    std::fflush(stdout);
    if (fatal_exit_fn) fatal_exit_fn(code);
    std::exit(code);
}

static void write_raw(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void TPackage::ImportData(StringView path) {
    auto f = FileStream::open_read(path);
    if (!f) {
        // The path is taken from the working folder, which is named so that
        // an operator who started the program elsewhere sees where it looked.
        // A file that is there but cannot be read (its permissions, most
        // often, in a folder laid out by another user) is not called missing.
        const std::string advice = file_type(path) == FILETYPE_NONE
                                       ? "Please make sure that this file is in place"
                                       : "This file is in place but cannot be read: please make sure that the user "
                                         "running the server may read it";
        write_raw("Error: Failed to load data package\n" + to_utf8(path) + "\n" + advice +
                  " (relative to the working folder " + to_utf8(current_dir()) +
                  ").\nRe-install Zentrik if you are unable to fix this problem manually.\n");
        fatal_exit(EXIT_FAILURE);
    }
    try {
        while (!f->eof()) {
            String name = f->read_line();
            int32_t size = f->read_int();
            if (size < 0 || size > f->size() - f->pos()) throw StreamError();
            Bank block(static_cast<size_t>(size));
            f->read_exact(block.data(), block.size());
            auto p = std::make_shared<TPackage>();
            p->path = name;
            p->data = std::make_shared<Bank>(UncompressBank(block));
            list.add(p);
        }
    } catch (const StreamError&) {
        // A truncated package is read as far as it goes.
    }
}

void TPackage::LoadPackages() {
    ImportData(set_sysfolder + String(PACKAGE_PATH) + u"lighting.package");
    ImportData(set_sysfolder + String(PACKAGE_PATH) + u"basicshapes.package");
}

std::shared_ptr<Bank> TPackage::LoadFile(StringView name) {
    String want = lower(name);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (lower((*it)->path) == want) {
            auto data = (*it)->data;
            list.remove(it.link());
            return data;
        }
    }
    write_raw("Loading Package File Failed: " + to_utf8(name) + "\n");
    fatal_exit(EXIT_FAILURE);
}

std::shared_ptr<TPackage> TPackage::Create(StringView name) {
    auto p = std::make_shared<TPackage>();
    p->path = String(name);
    list.add(p);
    return p;
}

bool TPackage::ExportData(StringView folder, StringView output) {
    String dir = current_dir() + String(folder);
    std::vector<String> names = read_dir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto bytes = load_bytes(dir + u"/" + name);
        if (!bytes) continue;
        auto p = Create(name);
        p->data = std::make_shared<Bank>(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }
    MemoryStream out;
    for (const auto& p : list) {
        out.write_line(p->path);
        Bank block = CompressBank(p->data ? *p->data : Bank());
        out.write_int(static_cast<int32_t>(block.size()));
        out.write(block.data(), block.size());
    }
    return write_file_atomic(output, out.bytes());
}

}  // namespace zk
