// The network data file (master address list, port, news stamp) and the
// stored account login with its old format.
#include <cstdlib>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/random.h"
#include "core/rc4.h"
#include "net/above.h"
#include "net/crypt.h"
#include "net/korb.h"
#include "net/net.h"

namespace zk {

namespace {

// No file of the online network is ever this large; a larger one is treated
// as unreadable rather than read into memory.
constexpr int64_t kMaxFileBytes = 64 * 1024;

String data_path() { return set_sysfolder + u"\\korb.dat"; }
String login_path() { return set_sysfolder + u"\\korb_upw"; }
String old_login_path() { return set_sysfolder + u"\\korb_pw.dat"; }

std::optional<std::string> load_small(const String& path) {
    int64_t size = file_size(path);
    if (size < 0 || size > kMaxFileBytes) return std::nullopt;
    return load_bytes(path);
}

String env(const char* name) {
    const char* v = std::getenv(name);
    return v ? latin1(v) : String();
}

int32_t positive_mod(int32_t value, int32_t m) {
    int32_t r = value % m;
    return r < 0 ? r + m : r;
}

void put_int(std::string& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 255));
}

// Reads little-endian fields from bytes; past the end it fails.
struct Reader {
    const std::string& d;
    size_t pos = 0;
    bool ok = true;
    int32_t i32() {
        if (d.size() - pos < 4) {
            ok = false;
            pos = d.size();
            return 0;
        }
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(d[pos + static_cast<size_t>(i)]);
        pos += 4;
        return static_cast<int32_t>(u);
    }
    int u8() {
        if (pos >= d.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(d[pos++]);
    }
};

}  // namespace

void korb_loaddata() {
    std::optional<std::string> bytes = load_small(data_path());
    if (!bytes) {
        con(u"\u00A9255000000ERROR: failed to load '" + data_path() + u"' - trying " +
            String(constants::kKorbDefaultHost) + u" as host address...");
    } else {
        String text = decode_text_file(*bytes);
        std::vector<String> lines;
        size_t start = 0;
        while (lines.size() < 3 && start <= text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == String::npos) end = text.size();
            String line = text.substr(start, end - start);
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        korb_host = lines.size() > 0 ? lines[0] : String();
        int32_t port = lines.size() > 1 ? to_int(trimstr(lines[1])) : 0;
        // A port no socket can reach would silence the master for good: the
        // initial port stays in use instead.
        korb_port = port >= 1 && port <= 65535 ? port : 36963;
        korb_newsstamp = lines.size() > 2 ? lines[2] : String();
    }
    // No name is looked up here: the start-up resolves the list after its
    // offline test, so an offline run looks up nothing.
    if (trimstr(korb_host).empty()) korb_host = String(constants::kKorbDefaultHost);
}

void korb_savedata() {
    // A line break inside a value would move the lines below it.
    String text = replace_controls(korb_host) + u"\r\n" + str(int32_t(korb_port)) + u"\r\n" +
                  replace_controls(korb_newsstamp) + u"\r\n";
    if (!write_file_atomic(data_path(), to_utf8(text)))
        con(u"\u00A9255000000ERROR: failed to save '" + data_path() + u"'");
}

String korb_machine_key(int32_t s) {
    String machine = env("PROCESSOR_IDENTIFIER") + env("OS") + env("NUMBER_OF_PROCESSORS");
    if (machine.size() <= 10) machine += constants::kKorbLoginPad1;
    if (machine.size() < 20) machine += constants::kKorbLoginPad2;
    return str(positive_mod(s, constants::kKorbLoginKeyModulus)) + machine;
}

void korb_password_save() {
    // The password as typed into the options window.
    const String password = korb_password_field();
    if (password.empty() && file_type(login_path()) == FILETYPE_FILE) {
        delete_file(login_path());
        return;
    }
    const int32_t m1 = constants::kKorbLoginFillers;
    int32_t s = MilliSecs();
    int32_t k = positive_mod(s, m1);
    String key = korb_machine_key(s);
    String sealed = RC4(password, key);
    std::string out;
    out.push_back(static_cast<char>(Rand(1, 255)));
    put_int(out, s);
    for (int32_t i = 0; i < k; ++i) put_int(out, Rand(0, 2147483647));
    put_int(out, static_cast<int32_t>(sealed.size()));
    for (char16_t c : sealed) out.push_back(static_cast<char>(c & 255));
    put_int(out, string_bytesum(key));
    for (int32_t i = 0; i < m1 - k; ++i) put_int(out, Rand(0, 2147483647));
    // The login is for this user's eyes only.
    if (!write_file_atomic(login_path(), out, 0600)) {
        con(u"\u00A9255000000ERROR: failed to write '" + login_path() + u"'");
        return;
    }
    if (file_type(old_login_path()) == FILETYPE_FILE) delete_file(old_login_path());
}

void korb_password_load() {
    if (file_type(old_login_path()) == FILETYPE_FILE && file_type(login_path()) != FILETYPE_FILE) {
        korb_password_load_fallback();
        return;
    }
    std::optional<std::string> bytes = load_small(login_path());
    if (!bytes) {
        set_korbp.clear();
        return;
    }
    Reader r{*bytes};
    r.u8();
    int32_t s = r.i32();
    for (int32_t i = positive_mod(s, constants::kKorbLoginFillers); i > 0 && r.ok; --i) r.i32();
    int32_t n = r.i32();
    if (!r.ok) {
        set_korbp.clear();
        return;
    }
    String sealed;
    // A count beyond the file stops at its end: nothing is sized by it.
    for (int32_t i = 0; i < n && r.pos < bytes->size(); ++i) sealed.push_back(static_cast<char16_t>(r.u8()));
    if (sealed.size() > 3) set_korbp = RC4(sealed, korb_machine_key(s));
    else set_korbp.clear();
}

void korb_password_load_fallback() {
    std::optional<std::string> bytes = load_small(old_login_path());
    if (!bytes) {
        set_korbp.clear();
        return;
    }
    String text = latin1(*bytes);
    const String marker(constants::kKorbOldMarker);
    if (text.starts_with(marker)) {
        String body = korb_crypt(StringView(text).substr(marker.size()), set_korb_oldkey1, 1);
        body = korb_crypt(body, env("USERNAME") + env("COMPUTERNAME"), 1);
        auto is_sep = [](char16_t c) { return c == u'|' || c == u'\u00A6'; };
        size_t first = 0;
        while (first < body.size() && !is_sep(body[first])) ++first;
        size_t next = first + 1;
        while (next < body.size() && !is_sep(body[next])) ++next;
        set_korbp = first < body.size() && next < body.size() ? body.substr(first + 1, next - first - 1) : String();
        return;
    }
    size_t end = text.find_first_of(u"\r\n");
    StringView first_line = StringView(text).substr(0, end == String::npos ? text.size() : end);
    set_korbp = korb_crypt(first_line, set_korb_oldkey2, 1);
}

}  // namespace zk
