// Data packages: named byte banks imported at start-up from the system
// folder's package files; the built-in resource loader takes each one out.
#pragma once

#include <memory>

#include "core/bank.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct TPackage {
    String path;
    std::shared_ptr<Bank> data;

    static constexpr std::u16string_view PACKAGE_PATH = u"/core/packages/";
    static inline TList<TPackage> list;

    // Appends one package per record of the file; a file that cannot be
    // opened ends the program with its message.
    static void ImportData(StringView path);
    static void LoadPackages();
    // Takes the first package of that name (any letter case) out of the list
    // and returns its data; a missing name ends the program with its message.
    static std::shared_ptr<Bank> LoadFile(StringView name);
    static std::shared_ptr<TPackage> Create(StringView name);
    // Writes a package file of every file in the folder (the folder text is
    // appended to the working folder, so it begins with "/"), preceded by the
    // packages already in the list. Blocks are written as compressed banks, so
    // that ImportData reads them back.
    static bool ExportData(StringView folder, StringView output);
};

// Ends the program after a fatal start-up message; tests replace it to
// observe the exit without ending the test process.
using FatalExitFn = void (*)(int code);
inline FatalExitFn fatal_exit_fn = nullptr;
[[noreturn]] void fatal_exit(int code);

}  // namespace zk
