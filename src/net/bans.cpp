/*
 * Keeps bans by IP, name, K.O.R.B. ID or Steam ID in Tban::list, tells whether a given identity is
 * banned, and mirrors the permanent bans in a text file. Values passed to add may refer to a
 * player and are first turned into that player's ban value; lines of the file skip that step. Both
 * ways end in add_checked, which validates, drops duplicates and appends. Temporary bans are
 * counted down by ban_second. banstamp holds the file's time after the last save or load, so a
 * newer time means an outside edit.
 */
#include "net/bans.h"

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "game/player.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

bool has_control(StringView text) {
    for (char16_t c : text)
        if (c < 32 || c == 127) return true;
    return false;
}

// A reason is written inside double quotes on one line of the file: it keeps
// neither double quotes nor control characters.
String clean_reason(StringView text) {
    String out;
    for (char16_t c : text)
        if (c >= 32 && c != 127 && c != u'"') out.push_back(c);
    return out;
}

bool all_digits(StringView part) {
    if (part.empty()) return false;
    for (char16_t c : part)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Four parts, each digits or "*".
bool well_formed_ip(StringView data) {
    auto parts = split(data, u".");
    if (parts.size() != 4) return false;
    for (const auto& p : parts)
        if (p != u"*" && !all_digits(p)) return false;
    return true;
}

String dotted_of_integer(StringView text) {
    return ip_to_dotted(static_cast<int32_t>(static_cast<uint32_t>(to_long(text))));
}

// The banned value a player gives for a ban type.
String value_of(const Tpl& p, int typ) {
    switch (typ) {
        case 0: return ip_to_dotted(p.con ? p.con->ip : p.ip);
        case 1: return p.name;
        case 2: return str(int64_t(p.korbid));
        case 3: return str(int64_t(p.steamid));
        default: return String();
    }
}

// The bans of a file being read, by type, permanence and value: a long file
// is checked for duplicates in constant time per line.
using BanKeys = std::unordered_set<String>;

// Type and permanence take one character each, so the value after them cannot blur into them: a
// permanent name ban on Bob becomes "10Bob". One value may stand once as permanent and once as
// temporary.
String ban_key(int typ, int temp, StringView data) {
    String k;
    k.push_back(static_cast<char16_t>(u'0' + typ));
    k.push_back(static_cast<char16_t>(u'0' + temp));
    k += String(data);
    return k;
}

// Checks the value (step by step as the console errors say), then adds the
// ban unless the same one is already there (looked up in `keys` when given,
// which then learns the new ban).
void add_checked(int typ, String data, int duration, const String& reason, BanKeys* keys = nullptr) {
    switch (typ) {
        case 0:
            if (data.empty() || data == u"0") return con(kRed + u"ERROR: Can't ban empty IP");
            if (data == u"0.0.0.0") return con(kRed + u"ERROR: Can't ban IP 0.0.0.0");
            if (!well_formed_ip(data)) return con(kRed + u"ERROR: Can't ban malformed IP. Valid format: X.X.X.X");
            break;
        case 1:
            if (data.empty()) return con(kRed + u"ERROR: Can't ban empty name");
            if (contains(data, u",")) return con(kRed + u"ERROR: Can't ban name with comma");
            // The name is written into the file inside double quotes on one
            // line: a quote or a line break would let it plant other bans.
            if (contains(data, u"\"") || has_control(data))
                return con(kRed + u"ERROR: Can't ban name with double quote or control character");
            break;
        case 2: {
            int32_t id = to_int(data);
            if (id < 1) return con(kRed + u"ERROR: Can't ban K.O.R.B. ID " + str(id));
            data = str(id);  // as the file writes it
            break;
        }
        case 3: {
            int64_t id = to_long(data);
            if (id < 1) return con(kRed + u"ERROR: Can't ban Steam ID " + str(id));
            data = str(id);
            break;
        }
        default: return;
    }
    const int temp = duration != 0 ? 1 : 0;
    if (keys) {
        if (!keys->insert(ban_key(typ, temp, data)).second) return;
    } else {
        for (const auto& b : Tban::list)
            if (b->typ == typ && b->data == data && b->temp == temp) return;
    }
    auto b = std::make_shared<Tban>();
    b->typ = typ;
    b->data = data;
    b->reason = clean_reason(reason);
    b->temp = temp;
    // Minutes become seconds: a duration of 1 gives 60, 2000 is cut to 1440 and gives 86400, and a
    // negative one takes the configured length, which is not capped.
    if (temp) b->bantime = 60 * (duration < 0 ? set_sv_tempbantime : std::min(duration, 1440));
    Tban::list.add(b);
}

// The tokens of one line, read with the console's tokenizer.
std::vector<String> tokens_of(const String& line, int n) {
    // The tokenizer works on the globals p_t, p_p and p_l. They are put back afterwards, so a load
    // started while another text is being parsed does not lose that text's position.
    String saved_t = p_t;
    int saved_p = p_p, saved_l = p_l;
    p_t = line;
    p_p = 0;
    p_l = static_cast<int>(line.size());
    std::vector<String> out;
    for (int i = 0; i < n; ++i) out.push_back(parse_p());
    p_t = std::move(saved_t);
    p_p = saved_p;
    p_l = saved_l;
    return out;
}

// The loop steps on from an element it has just removed, so the list must keep a removed link
// usable for the iterator standing on it.
void remove_where(const auto& pred) {
    for (auto it = Tban::list.begin(); it != Tban::list.end(); ++it)
        if (pred(**it)) Tban::list.remove(it.link());
}

}  // namespace

String Tban::path() { return set_sysfolder + String(BANS_FILE); }

// n is the position in the list, counted from 0 over all types, temporary bans included. A
// position outside the list changes nothing and leaves the file alone.
void Tban::freeid(int n) {
    if (n < 0) return;
    int i = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++i)
        if (i == n) {
            list.remove(it.link());
            saveall();
            return;
        }
}

void Tban::freeall() {
    list.clear();
    saveall();
}

// Compares the stored value exactly, whatever the type, and goes through the whole list: a
// permanent and a temporary ban on one value both go. The file is rewritten even when nothing
// matched.
void Tban::unban(const String& text) {
    remove_where([&](const Tban& b) {
        if (b.data != text) return false;
        con(u"ban removed!");
        return true;
    });
    saveall();
}

// Zero stands for an absent address or account and is skipped. Both bans last one minute and,
// being temporary, need no save.
void Tban::tempban(int32_t ip, int32_t account) {
    if (ip != 0) add(0, ip_to_dotted(ip), 1, String());
    if (account != 0) add(2, str(account), 1, String());
}

void Tban::add(int typ, const String& given, int duration, const String& reason) {
    String data = given;
    bool checked_form = false;  // the value is final: on to the checks
    if (starts_with(data, u",")) {
        // ",5" names player 5 outright. With no such player the comma is dropped and "5" goes
        // through the lookups below.
        if (auto p = Tpl::get(to_int(mid(data, 1)))) {
            switch (typ) {
                case 0:
                    if (p->ip == 0 || ip_to_dotted(p->ip) == u"0.0.0.0") return;
                    data = ip_to_dotted(p->ip);
                    break;
                case 1: data = p->name; break;
                case 2:
                    if (p->korbid < 1) return;
                    data = str(int64_t(p->korbid));
                    break;
                case 3:
                    if (p->steamid < 1) return;
                    data = str(int64_t(p->steamid));
                    break;
                default: break;
            }
            return add_checked(typ, trimstr(data), duration, reason);
        }
        data = mid(data, 1);
    }
    if (typ == 0) {
        if (contains(data, u".")) {
            if (split(data, u".").size() == 4) checked_form = true;
        } else {
            int32_t n = to_int(data);
            if (n < 1 || n > 32) {
                String dotted = dotted_of_integer(data);
                if (dotted != u"0.0.0.0") {
                    data = dotted;
                    checked_form = true;
                }
            }
        }
    }
    if (!checked_form) {
        // Every player is compared with the name given, not with a value
        // already taken from an earlier match: else a player named after the
        // first match's address would take the ban and shield the named one.
        const String name = data;
        bool matched = false;
        for (const auto& p : Tpl::list)
            if (p->name == name) {
                matched = true;
                data = value_of(*p, typ);
            }
        // A player name wins over a player number. For a K.O.R.B. ban on 5, a connected player 5
        // supplies the ID to ban; with no such player the 5 itself is the banned ID.
        if (!matched && to_int(data) >= 1)
            if (auto p = Tpl::get(to_int(data))) data = value_of(*p, typ);
    }
    add_checked(typ, trimstr(data), duration, reason);
}

// Stops at the first hit in list order, returns 1 and leaves that ban in lastban; without a hit
// lastban keeps its old value. The address may come dotted or as an integer text.
int Tban::banned(const String& address, const String& given_name, int64_t account, int64_t steamid) {
    // add and loadall trim what they store, so the name must be trimmed as well to compare equal.
    const String name = trimstr(given_name);
    const String addr = contains(address, u".") ? address : dotted_of_integer(address);
    const auto addr_parts = split(addr, u".");
    for (const auto& b : list) {
        bool match = false;
        switch (b->typ) {
            case 0:
                if (addr.size() >= 7 && addr != u"0.0.0.0") {
                    if (addr == b->data) {
                        match = true;
                    } else {
                        auto parts = split(b->data, u".");
                        if (parts.size() == 4 && addr_parts.size() == 4) {
                            match = true;
                            for (size_t i = 0; i < 4; ++i)
                                if (parts[i] != u"*" && parts[i] != addr_parts[i]) match = false;
                        }
                    }
                }
                break;
            case 1: match = name == b->data; break;
            case 2: match = account > 0 && account == to_int(b->data); break;
            case 3: match = steamid > 0 && steamid == to_long(b->data); break;
            default: break;
        }
        if (match) {
            lastban = b;
            return 1;
        }
    }
    return 0;
}

void Tban::saveall() {
    static constexpr std::u16string_view kHeads[4] = {u"// IP Bans", u"// Name Bans", u"// K.O.R.B. ID Bans",
                                                       u"// Steam ID Bans"};
    static constexpr std::u16string_view kWords[4] = {u"banip", u"banname", u"bankorb", u"bansteam"};
    String text = u"// Zentrik Ban List\n";
    for (int typ = 0; typ < 4; ++typ) {
        text += u"\n" + String(kHeads[typ]) + u"\n";
        for (const auto& b : list) {
            if (b->typ != typ || b->temp != 0) continue;
            String value;
            switch (typ) {
                case 0: value = b->data; break;
                case 1: value = u"\"" + b->data + u"\""; break;
                case 2: value = str(to_int(b->data)); break;
                default: value = str(to_long(b->data)); break;
            }
            text += String(kWords[typ]) + u"\t\t" + value;
            String reason = clean_reason(b->reason);
            if (!reason.empty()) text += u" 0 \"" + reason + u"\"";
            text += u"\n";
        }
    }
    if (!write_file_atomic(path(), to_utf8(text))) {
        con(kRed + u"ERROR: Failed to save bans in '" + set_sysfolder + String(BANS_FILE) + u"'");
        return;
    }
    // Without the new stamp, reload would take this very write for an outside change.
    banstamp = file_time(path());
}

// Merges the file into the list: bans already there are kept, and a line deleted from the file
// does not lift its ban. When no text can be loaded, list and stamp stay as they are.
void Tban::loadall() {
    auto text = load_text(path());
    if (!text) return;
    BanKeys keys;
    // Seeding the keys with the current list keeps a reload from adding the same bans again.
    for (const auto& b : list) keys.insert(ban_key(b->typ, b->temp, b->data));
    for (String line : split(*text, u"\n")) {
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (line.empty() || starts_with(line, u"//")) continue;
        auto t = tokens_of(line, 4);
        const String word = lower(t[0]);
        int typ;
        if (word == u"banip") typ = 0;
        else if (word == u"banname") typ = 1;
        else if (word == u"bankorb") typ = 2;
        else if (word == u"bansteam") typ = 3;
        else continue;
        // The file holds final values: they are not looked up among the
        // players of the game, so that a ban reads back as the same ban
        // whoever is connected.
        String data = trimstr(t[1]);
        // An address written as one integer is made dotted, the form add_checked accepts; 0 stays
        // as it is and is refused there.
        if (typ == 0 && !data.empty() && !contains(data, u".") && to_long(data) != 0) data = dotted_of_integer(data);
        add_checked(typ, data, to_int(t[2]), t[3], &keys);
    }
    banstamp = file_time(path());
}

void Tban::updatetemp() {
    remove_where([](Tban& b) {
        if (b.temp == 0) return false;
        // The step equals the 3-second interval in ban_second, so the two must change together. A
        // one-minute ban starts at 60 and goes on the 20th pass, when it reaches 0.
        b.bantime -= 3;
        if (b.bantime > 0) return false;
        switch (b.typ) {
            case 0: con(u"a temporary ban has been removed (IP: " + b.data + u")"); break;
            case 1: con(u"a temporary ban has been removed (Name: " + b.data + u")"); break;
            case 2: con(u"a temporary ban has been removed (K.O.R.B.: #" + b.data + u")"); break;
            case 3: con(u"a temporary ban has been removed (Steam ID: #" + b.data + u")"); break;
            default: break;
        }
        return true;
    });
}

void Tban::reload() {
    if (file_time(path()) <= banstamp) return;
    con(u"'" + set_sysfolder + String(BANS_FILE) + u"' has been modified outside Zentrik. Reloading bans...");
    loadall();
}

void ban_second(int second_counter) {
    if (second_counter % 3 == 0) Tban::updatetemp();
    if (second_counter % 5 == 0) Tban::reload();
}

void ban_briefly(int32_t ip, int64_t account) {
    Tban::add(0, ip_to_dotted(ip), 1, String());
    if (account != 0) Tban::add(2, str(account), 1, String());
}

}  // namespace zk
