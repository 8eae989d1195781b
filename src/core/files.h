// The file layer. Paths are texts relative to the working folder; "\" is
// taken as "/"; a file opened for reading whose exact name does not exist is
// looked up again matching each folder and file name without regard to letter
// case; names beginning "incbin::" are files carried inside the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream.h"
#include "core/text.h"

namespace zk {

enum FileKind { FILETYPE_NONE = 0, FILETYPE_FILE = 1, FILETYPE_DIR = 2 };

// The path as the operating system takes it ("\" turned into "/", UTF-8).
std::string native_path(StringView path);
// The existing file for reading (exact name first, then without regard to
// letter case); empty when there is none.
std::string resolve_read_path(StringView path);

// Opens an existing path (as resolve_read_path gives it) for reading, only
// when it is a regular file: a folder, a pipe or a device is no file to read
// (a folder's size is meaningless and a pipe can block forever), and only when
// it is not larger than `constants::kMaxFileBytes`. Null otherwise.
std::FILE* open_regular_file(const std::string& native);
// The same for a file of at most `max` bytes: a longer one is not opened
// and sets `too_long` (when given).
std::FILE* open_regular_file(const std::string& native, int64_t max, bool* too_long);
// Opens a file for writing ("wb" truncates, "ab" appends); a file it creates
// is private to the owner (kPrivateFileMode), an existing one keeps its
// permissions. Null when it cannot be opened.
std::FILE* open_write_file(const std::string& native, bool append);

// The one check for paths that come from outside (map files, peers, scripts):
// refuses empty and absolute paths, drive letters, ".." components and
// control characters. Operator-given paths do not go through it.
bool path_is_safe(StringView path);

// The check for map names: a name reaches file paths and is written into
// sys/server.cfg, which is run as commands later, so it may hold no ";", no
// double quote, no control character, no "..", "/" or "\".
bool map_name_is_safe(StringView name);

int file_type(StringView path);
// Whether a file can be opened for reading: the exact name, or the name found
// without regard to letter case.
bool is_readable_file(StringView path);
int64_t file_size(StringView path);        // -1 when missing
int64_t file_time(StringView path);        // modification time in seconds since 1970, 0 when missing
std::vector<String> read_dir(StringView path);  // names without "." and ".."; empty when missing
// Folders it creates are private to the owner (kPrivateDirMode).
bool create_dir(StringView path, bool recurse = false);
bool delete_file(StringView path);
bool delete_dir(StringView path, bool recurse = false);
bool rename_file(StringView from, StringView to);
bool copy_file(StringView from, StringView to);
String current_dir();
bool change_dir(StringView path);

// A stream for reading any path of the file layer, embedded files included;
// null when it cannot be opened.
std::unique_ptr<Stream> open_read_stream(StringView path);
// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> load_bytes(StringView path);
// The same for a file of at most `max` bytes, whose size is looked at before
// a byte is read: a longer one gives nothing and sets `too_long` (when given).
std::optional<std::string> load_bytes(StringView path, int64_t max, bool* too_long);
// Whole text file: a UTF-16 or UTF-8 byte-order mark selects that encoding,
// else valid UTF-8 is read as UTF-8, else Latin-1.
std::optional<String> load_text(StringView path);
String decode_text_file(std::string_view bytes);
// Every line of a text file (bytes to a line feed or zero byte, carriage
// returns dropped); nothing when it cannot be opened.
std::optional<std::vector<String>> read_lines(StringView path);
// Writes through a temporary file beside the target and a rename, so that a
// crash never leaves half a file. A new file is private to the owner; a
// replaced one keeps its permissions.
bool write_file_atomic(StringView path, std::string_view bytes);
// The same with the permission bits the file gets in any case.
bool write_file_atomic(StringView path, std::string_view bytes, unsigned mode);
bool write_file_atomic(StringView path, const std::vector<uint8_t>& bytes);
// For a page meant to be published (by a web server under another user): a
// new file takes the permissions the umask gives, as any other web page
// would; a replaced one keeps its own. Only for files that hold neither
// addresses nor secrets.
bool write_file_atomic_published(StringView path, std::string_view bytes);

// Embedded files, registered at start-up under their "incbin::" names.
constexpr std::u16string_view kEmbeddedPrefix = u"incbin::";
void register_embedded(StringView name, std::string_view data);
std::optional<std::string_view> find_embedded(StringView name);

}  // namespace zk
