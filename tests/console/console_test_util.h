// Small helpers for the console tests: run a text and collect the console
// lines it printed; a temporary working folder with a system folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/state.h"

namespace zk::test {

// Runs `text` through the interpreter and returns the lines it printed.
inline std::vector<String> run(StringView text) {
    set_debuglog = 0;
    set_silent = 0;
    con_silent = 0;
    testing::internal::CaptureStdout();
    parse(text);
    String out = from_utf8(testing::internal::GetCapturedStdout());
    std::vector<String> lines = split(out, u"\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A temporary folder made the working folder while the object lives; the
// system folder is "sys" inside it.
class TempWorkFolder {
public:
    TempWorkFolder() {
        char tmpl[] = "/tmp/zk-console-XXXXXX";
        path_ = mkdtemp(tmpl);
        old_ = current_dir();
        old_sys_ = set_sysfolder;
        change_dir(latin1(path_));
        create_dir(u"sys");
        create_dir(u"maps");
        set_sysfolder = u"sys";
    }
    ~TempWorkFolder() {
        change_dir(old_);
        set_sysfolder = old_sys_;
        delete_dir(latin1(path_), true);
    }
    TempWorkFolder(const TempWorkFolder&) = delete;
    TempWorkFolder& operator=(const TempWorkFolder&) = delete;

    void write(StringView rel, std::string_view content) const { write_file_atomic(rel, content); }
    String path() const { return latin1(path_); }

private:
    std::string path_;
    String old_, old_sys_;
};

}  // namespace zk::test
