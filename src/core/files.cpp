/*
 * Turns the program's 16-bit text paths into native UTF-8 ones and does the disk work on them:
 * looking up, listing, reading, decoding, writing and removing. Reads go through
 * `resolve_read_path`, which forgives wrong letter case, and then `open_regular_file`, which
 * admits plain files up to a bound; names with the embedded prefix are answered from an in-memory
 * table instead and never touch the disk. Queries such as `file_type` and `file_size`, and the
 * writing functions, take the path's letter case as given. Whole-file writes meet in
 * `write_atomic`, which fills a temporary file and renames it over the target. Failures come back
 * as null, empty, false or a marker number.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "core/constants.h"

namespace zk {

namespace fs = std::filesystem;

std::string native_path(StringView path) {
    String p(path);
    for (auto& c : p)
        if (c == u'\\') c = u'/';
    return to_utf8(p);
}

// Folders count as well as files, and a stat that fails for whatever reason counts as absent.
static bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The exact spelling wins at once; the slower walk runs only when that fails. For "Maps\Foo.txt"
// with "maps/foo.txt" on disk, "Maps" is looked for in the current folder and becomes "maps", then
// "Foo.txt" is looked for inside "maps". Empty when a component has no match.
std::string resolve_read_path(StringView path) {
    std::string native = native_path(path);
    if (native.empty()) return {};
    if (exists(native)) return native;
    // Walk the components, matching each one without regard to letter case.
    std::string built = native[0] == '/' ? "/" : "";
    size_t i = native[0] == '/' ? 1 : 0;
    // The last component sets i to size + 1, which ends the loop. With a trailing slash, i equals
    // size for one more round, whose empty part is skipped.
    while (i <= native.size()) {
        size_t j = native.find('/', i);
        if (j == std::string::npos) j = native.size();
        std::string part = native.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        std::string candidate = built.empty() ? part : (built.back() == '/' ? built + part : built + "/" + part);
        // Only a component missing under its given spelling costs a folder scan.
        if (!exists(candidate)) {
            std::error_code ec;
            std::string dir = built.empty() ? "." : built;
            String want = lower(from_utf8(part));
            bool found = false;
            // A folder that cannot be opened yields no entries, so the path counts as not found.
            // When several names differ only in case, the first one listed is taken, and that
            // order is up to the file system.
            for (auto& e : fs::directory_iterator(dir, ec)) {
                std::string name = e.path().filename().string();
                if (lower(from_utf8(name)) == want) {
                    candidate = built.empty() ? name : (built.back() == '/' ? built + name : built + "/" + name);
                    found = true;
                    break;
                }
            }
            if (!found) return {};
        }
        built = candidate;
    }
    return built;
}

std::FILE* open_regular_file(const std::string& native) { return open_regular_file(native, constants::kMaxFileBytes, nullptr); }

// `max` is inclusive. `too_long` is set to true only for a regular file over the bound and is
// never reset here, so the caller must start it at false; other failures leave it alone.
std::FILE* open_regular_file(const std::string& native, int64_t max, bool* too_long) {
    // Opened without blocking, so that a pipe without a writer cannot stall
    // the open itself; the file's kind is then checked on the open handle.
    int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || st.st_size > max) {
        if (regular && too_long) *too_long = true;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the FILE owns the descriptor and fclose releases both; only when fdopen fails must
    // it be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool path_is_safe(StringView path) {
    if (path.empty()) return false;
    if (path[0] == u'/' || path[0] == u'\\') return false;
    if (path.size() >= 2 && path[1] == u':') return false;
    for (char16_t c : path)
        if (c < 32 || c == 127) return false;
    // Backslashes are unified first, so "a\..\b" is refused like "a/../b". Only a whole component
    // of two dots counts: "a..b" passes.
    for (const auto& part : split(replace_all(path, u"\\", u"/"), u"/"))
        if (part == u"..") return false;
    return true;
}

// A bare name, so both separators are refused, and two dots in a row are refused anywhere: "a..b"
// fails here though `path_is_safe` accepts it. An empty name passes.
bool map_name_is_safe(StringView name) {
    for (char16_t c : name)
        if (c < 32 || c == 127 || c == u';' || c == u'"' || c == u'/' || c == u'\\') return false;
    return name.find(u"..") == StringView::npos;
}

int file_type(StringView path) {
    struct stat st;
    if (::stat(native_path(path).c_str(), &st) != 0) return FILETYPE_NONE;
    if (S_ISDIR(st.st_mode)) return FILETYPE_DIR;
    // Pipes, sockets and devices are no files the program reads or writes.
    return S_ISREG(st.st_mode) ? FILETYPE_FILE : FILETYPE_NONE;
}

bool is_readable_file(StringView path) {
    if (file_type(path) == FILETYPE_FILE) return true;
    // The resolved native path goes back to program text because `file_type` converts it again. A
    // folder of that name still gives false.
    std::string found = resolve_read_path(path);
    return !found.empty() && file_type(from_utf8(found)) == FILETYPE_FILE;
}

int64_t file_size(StringView path) {
    struct stat st;
    if (::stat(native_path(path).c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// 0 stands for a failed lookup, where `file_size` uses -1.
int64_t file_time(StringView path) {
    struct stat st;
    if (::stat(native_path(path).c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

// An empty path lists the current folder. A folder that cannot be opened gives an empty list, and
// the names come in no particular order.
std::vector<String> read_dir(StringView path) {
    std::vector<String> names;
    std::error_code ec;
    std::string p = native_path(path);
    for (auto& e : fs::directory_iterator(p.empty() ? "." : p, ec)) names.push_back(from_utf8(e.path().filename().string()));
    return names;
}

namespace {

// Creates one folder with the private mode, set exactly so that no umask
// widens or narrows it; an existing folder is left as it is.
void make_private_dir(const std::string& native) {
    if (::mkdir(native.c_str(), constants::kPrivateDirMode) == 0) ::chmod(native.c_str(), constants::kPrivateDirMode);
}

}  // namespace

bool create_dir(StringView path, bool recurse) {
    std::string p = native_path(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (recurse) {
        // Each missing parent in turn, from the outermost.
        for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1))
            make_private_dir(p.substr(0, slash));
    }
    make_private_dir(p);
    // Judged by what is there at the end, so a folder that already existed counts as success.
    return file_type(path) == FILETYPE_DIR;
}

std::FILE* open_write_file(const std::string& native, bool append) {
    const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    // O_EXCL tells a new file from an existing one: only a file created here gets the private
    // mode, while an existing one is reopened and keeps its permissions. Any other error, such as
    // a missing folder, leaves fd negative.
    int fd = ::open(native.c_str(), flags | O_CREAT | O_EXCL, constants::kPrivateFileMode);
    if (fd >= 0) ::fchmod(fd, constants::kPrivateFileMode);
    else if (errno == EEXIST) fd = ::open(native.c_str(), flags);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) ::close(fd);
    return f;
}

bool delete_file(StringView path) { return std::remove(native_path(path).c_str()) == 0; }

bool delete_dir(StringView path, bool recurse) {
    std::error_code ec;
    if (recurse) return fs::remove_all(native_path(path), ec) > 0;
    // Without `recurse` a folder must be empty to go; a path that does not exist gives false.
    return fs::remove(native_path(path), ec);
}

bool rename_file(StringView from, StringView to) {
    return std::rename(native_path(from).c_str(), native_path(to).c_str()) == 0;
}

bool copy_file(StringView from, StringView to) {
    std::error_code ec;
    return fs::copy_file(native_path(from), native_path(to), fs::copy_options::overwrite_existing, ec);
}

String current_dir() {
    std::error_code ec;
    return from_utf8(fs::current_path(ec).string());
}

bool change_dir(StringView path) { return ::chdir(native_path(path).c_str()) == 0; }

static std::map<String, std::string_view>& embedded_files() {
    // Built at the first call, so registration works even from other static initialisers, whatever
    // order they run in.
    static std::map<String, std::string_view> files;
    return files;
}

// Only the view is stored: the bytes must outlive the table. Lookup strips the prefix, so names
// are registered without it. Registering a name again replaces its data.
void register_embedded(StringView name, std::string_view data) { embedded_files()[String(name)] = data; }

std::optional<std::string_view> find_embedded(StringView name) {
    if (starts_with(name, kEmbeddedPrefix)) name.remove_prefix(kEmbeddedPrefix.size());
    auto& files = embedded_files();
    auto it = files.find(String(name));
    if (it == files.end()) return std::nullopt;
    return it->second;
}

std::unique_ptr<Stream> open_read_stream(StringView path) {
    if (starts_with(path, kEmbeddedPrefix)) {
        auto data = find_embedded(path);
        if (!data) return nullptr;
        // The stream gets its own copy of the embedded bytes.
        return std::make_unique<MemoryStream>(std::vector<uint8_t>(data->begin(), data->end()));
    }
    return FileStream::open_read(path);
}

std::optional<std::string> load_bytes(StringView path) { return load_bytes(path, constants::kMaxFileBytes, nullptr); }

std::optional<std::string> load_bytes(StringView path, int64_t max, bool* too_long) {
    if (starts_with(path, kEmbeddedPrefix)) {
        auto data = find_embedded(path);
        if (!data) return std::nullopt;
        if (static_cast<int64_t>(data->size()) > max) {
            if (too_long) *too_long = true;
            return std::nullopt;
        }
        return std::string(*data);
    }
    std::string native = resolve_read_path(path);
    if (native.empty()) return std::nullopt;
    std::FILE* f = open_regular_file(native, max, too_long);
    if (!f) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    size_t n;
    // A file that grows while it is read is cut at the bound.
    auto room = [&] { return std::min<int64_t>(sizeof chunk, max + 1 - static_cast<int64_t>(bytes.size())); };
    while (room() > 0 && (n = std::fread(chunk, 1, static_cast<size_t>(room()), f)) > 0) bytes.append(chunk, n);
    // The loop reads at most one byte past `max`, and that extra byte shows the overrun. With
    // `max` 10, a file that grew after the size check stops at 11 bytes and is refused, not
    // returned shortened.
    if (static_cast<int64_t>(bytes.size()) > max) {
        std::fclose(f);
        if (too_long) *too_long = true;
        return std::nullopt;
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return std::nullopt;
    return bytes;
}

// A byte order mark decides the encoding. FF FE 41 00 is little-endian and gives the single
// character 0x0041; FE FF 00 41 gives the same. An odd byte at the end is dropped.
String decode_text_file(std::string_view b) {
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 2 && ((u8(0) == 0xFF && u8(1) == 0xFE) || (u8(0) == 0xFE && u8(1) == 0xFF))) {
        bool le = u8(0) == 0xFF;
        String out;
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            out += static_cast<char16_t>(le ? (u8(i) | (u8(i + 1) << 8)) : ((u8(i) << 8) | u8(i + 1)));
        return out;
    }
    if (b.size() >= 3 && u8(0) == 0xEF && u8(1) == 0xBB && u8(2) == 0xBF) return from_utf8(b.substr(3));
    return from_utf8_or_latin1(b);
}

std::optional<String> load_text(StringView path) {
    auto bytes = load_bytes(path);
    if (!bytes) return std::nullopt;
    return decode_text_file(*bytes);
}

std::optional<std::vector<String>> read_lines(StringView path) {
    auto in = open_read_stream(path);
    if (!in) return std::nullopt;
    std::vector<String> lines;
    while (!in->eof()) lines.push_back(in->read_line());
    return lines;
}

bool write_file_atomic(StringView path, const std::vector<uint8_t>& bytes) {
    return write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// `mode` set: the file gets exactly it; else a replaced file keeps the
// permissions of the one before (its owner may have widened or narrowed
// them) and a new one is private.
// The umask the process was started with, read once before any thread runs
// (reading it means setting it for a moment).
const mode_t files_start_umask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}();

bool write_atomic(StringView path, std::string_view bytes, std::optional<mode_t> mode,
                  mode_t new_mode = constants::kPrivateFileMode) {
    std::string target = native_path(path);
    std::string tmp = target + ".tmp";
    struct stat old;
    bool had_old = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // An explicit mode wins, then the permission bits of the regular file being replaced, then
    // `new_mode`.
    mode_t m = mode ? *mode : had_old ? (old.st_mode & 07777) : new_mode;
    // A leftover temporary file may carry wider permissions: it goes first.
    ::unlink(tmp.c_str());
    // The temporary file stays private while the bytes are written; its final mode is set
    // afterwards. It lies beside the target, so the rename stays within one folder.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, constants::kPrivateFileMode);
    if (fd < 0) return false;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    // Each later step is called before `ok` is tested, so the file is closed even after a failure.
    // The order matters: fflush hands the buffer to the system, fsync puts it on disk, and only
    // then may the rename happen.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Set exactly, whatever the umask.
    ok = ::fchmod(fd, m) == 0 && ok;
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // The rename swaps the file in one step, so a reader finds either the old contents or the new
    // ones whole. On failure the old target stays as it was.
    if (!ok || std::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool write_file_atomic(StringView path, std::string_view bytes) { return write_atomic(path, bytes, std::nullopt); }

bool write_file_atomic(StringView path, std::string_view bytes, unsigned mode) {
    return write_atomic(path, bytes, static_cast<mode_t>(mode));
}

bool write_file_atomic_published(StringView path, std::string_view bytes) {
    // With a start umask of 022 a new file gets 0644. The mode applies to new files only: one that
    // exists with 0600 keeps 0600.
    return write_atomic(path, bytes, std::nullopt, 0666 & ~files_start_umask);
}

}  // namespace zk
