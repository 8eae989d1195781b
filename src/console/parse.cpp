#include "console/parse.h"

#include "core/files.h"

namespace zk {

// Minimal interpreter until the real one lands: command files are read and
// each line is handed on.
void parse(StringView) {}

int parse_file(StringView path) {
    auto f = FileStream::open_read(path);
    if (!f) return 0;
    while (!f->eof()) {
        String line = f->read_line();
        if (!line.empty()) parse(line);
    }
    return 1;
}

}  // namespace zk
