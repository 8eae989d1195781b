// Weapon value files: the operator's fire delays and recoil values of the
// primary and secondary weapons, the data bank clients receive with them,
// the two developer exports and the client's check of the weapon images.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/program.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// Moves recoil and fire delay values between a text file, the table columns and a byte bank. One
// side reads the file line by line, clamps each value into its column and packs the columns into a
// compressed bank; the other unpacks such a bank into the columns again. Both need a table that is
// already set up, because the slot of a type decides whether it may be changed. The exports only
// read the columns, and the last two functions work on the loaded state of the media.
constexpr size_t kRecord = 5;
constexpr char16_t kErr[] = u"\u00A9255000000ERROR: ";

bool primary_or_secondary(int typ) {
    return weapon_slot.valid(typ) && (weapon_slot[typ] == 1 || weapon_slot[typ] == 2);
}

// A whole number of a value file: an optional sign and decimal digits, held
// to the range of an int however many digits follow; anything else reads 0.
int read_number(StringView text) {
    size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
    int64_t v = 0;
    // The cap of 2^32 at each digit keeps the next multiplication by ten far inside 64 bits, yet
    // lies above the int range so that the clamp still sees an overflow: 99999999999 ends as
    // 2147483647. Reading stops at the first other character, so "12x" gives 12.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - u'0'), 1LL << 32);
    if (neg) v = -v;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// `selected` belongs to the caller and lives across lines: a weapon line sets it and the value
// lines after it use it. Lines without "=" are skipped silently, which covers blank lines and the
// "//#1 - USP" headings that `weapons_exportCfg` writes.
void apply_line(StringView line, int& selected) {
    const size_t eq = line.find(u'=');
    if (eq == StringView::npos || eq == 0) return;
    const String key = trimstr(line.substr(0, eq));
    const String value = trimstr(line.substr(eq + 1));
    const int n = read_number(value);
    if (key == u"weapon") {
        if (n < 0 || n >= weapon_count) {
            con(kErr + String(u"weapons.cfg - invalid weapon ID (ID ") + str(n) + u")");
        } else if (!primary_or_secondary(n)) {
            con(kErr + String(u"weapons.cfg - can only define values for primary/secondary weapons (ID ") + str(n) +
                u")");
        } else {
            selected = n;
        }
    } else if (key == u"recoil_accuracy" || key == u"recoil_recover" || key == u"recoil_attack") {
        if (selected < 0) return;
        auto& column = key == u"recoil_accuracy" ? weapon_recoil_accuracy
                       : key == u"recoil_recover" ? weapon_recoil_recover
                                                  : weapon_recoil_attack;
        // The range also fits the single byte the value gets in the bank; 150 becomes 99 and -3
        // becomes 0.
        column[selected] = std::clamp(n, 0, 99);
    } else if (key == u"firedelay") {
        if (selected < 0) return;
        // 255 is the most a bank byte can hold, and 2 is the shortest delay accepted, so 0 or a
        // text without digits becomes 2.
        weapon_freq[selected] = std::max(std::min(n, 255), 2);
    } else {
        con(kErr + String(u"weapons.cfg - unknown key: ") + key);
    }
}

void build_bank() {
    weaponData.resize(0);
    for (int t = 0; t < weapon_count; ++t) {
        if (!primary_or_secondary(t)) continue;
        // This order is the record format that `weapons_loadValuesFromCompressedBank` reads by
        // offset, so the two must change together with `kRecord`. Type 30 with accuracy 0,
        // recovery 50, attack 1 and delay 3 gives the bytes 30, 0, 50, 1, 3.
        for (int v : {t, weapon_recoil_accuracy[t], weapon_recoil_recover[t], weapon_recoil_attack[t], weapon_freq[t]})
            weaponData.bytes().push_back(static_cast<uint8_t>(v));
    }
    weaponDataCompressed = std::make_shared<Bank>(CompressBank(weaponData));
}

// A text for a double-quoted PHP string.
String php_quoted(StringView text) {
    String out = u"\"";
    for (char16_t c : text) {
        // PHP expands variables inside double quotes, so the dollar sign needs a backslash as much
        // as the other two do.
        if (c == u'\\' || c == u'"' || c == u'$') out += u'\\';
        out += c;
    }
    return out + u"\"";
}

std::string lines_crlf(const std::vector<String>& lines) {
    std::string out;
    for (const auto& l : lines) out += to_latin1(l) + "\r\n";
    return out;
}

bool loaded(const std::shared_ptr<TResGfx>& g) { return g && g->isLoaded; }

// Both sides at most 75 pixels, or both within 64..128.
bool fair_size(const TResGfx& g) {
    // Larger pictures pass only when both sides are in the second range: 100x100 is accepted,
    // while 100x40 is too wide for the first test and too low for the second.
    return (g.width <= 75 && g.height <= 75) ||
           (g.width >= 64 && g.width <= 128 && g.height >= 64 && g.height <= 128);
}

}  // namespace

std::shared_ptr<Bank> weapons_loadValuesFromFile() {
    const String file = set_sysfolder + (set_sv_recoil[1] != 0 ? u"/weapons_recoil.cfg" : u"/weapons.cfg");
    if (auto lines = read_lines(file)) {
        int selected = -1;
        for (const auto& line : *lines) apply_line(line, selected);
    } else if (set_debug > 0) {
        con(kErr + String(u"weapons.cfg not found"));
    }
    // Runs even when no file was read, so the caller still gets a bank of the values already in
    // the table.
    build_bank();
    return weaponDataCompressed;
}

void weapons_loadValuesFromCompressedBank() {
    weaponData = weaponDataCompressed ? UncompressBank(*weaponDataCompressed) : Bank();
    const auto& d = weaponData.bytes();
    // Whole records only: 12 bytes give two, and the last two bytes are ignored. A bad id ends the
    // loading, and the records before it stay applied.
    for (size_t off = 0; off + kRecord <= d.size(); off += kRecord) {
        const int id = d[off];
        if (id >= weapon_count) {
            con(kErr + String(u"weapon data contained bad weapon ID (") + str(id) + u")");
            return;
        }
        if (!primary_or_secondary(id)) {
            con(kErr + String(u"weapon data can only be defined for primary/secondary weapons (ID ") + str(id) + u")");
            return;
        }
        weapon_recoil_accuracy[id] = d[off + 1];
        weapon_recoil_recover[id] = d[off + 2];
        weapon_recoil_attack[id] = d[off + 3];
        weapon_freq[id] = d[off + 4];
    }
}

void weapons_exportCfg() {
    std::vector<String> lines;
    for (int t = 0; t < weapon_count; ++t) {
        if (!primary_or_secondary(t)) continue;
        lines.push_back(u"");
        lines.push_back(u"//#" + str(t) + u" - " + weapon_name[t]);
        lines.push_back(u"weapon=" + str(t));
        lines.push_back(u"recoil_accuracy=" + str(weapon_recoil_accuracy[t]));
        lines.push_back(u"recoil_recover=" + str(weapon_recoil_recover[t]));
        lines.push_back(u"recoil_attack=" + str(weapon_recoil_attack[t]));
        lines.push_back(u"firedelay=" + str(weapon_freq[t]));
    }
    write_file_atomic(u"weapons_exported.cfg", lines_crlf(lines));
}

void weapons_exportForWebsite(StringView folder) {
    const String base = String(folder) + u"/";
    create_dir(base + u"img/weapons", true);
    create_dir(base + u"inc", true);
    std::vector<String> lines = {u"<?php", u"$w = array("};
    for (int t = 0; t < weapon_count; ++t) {
        if (!weapon_name.valid(t) || weapon_name[t].empty()) continue;
        lines.push_back(u"\tarray(");
        auto field = [&](StringView name, const String& value) {
            lines.push_back(u"\t\t" + String(name) + u" => " + value + u",");
        };
        field(u"id", str(t));
        field(u"slot", str(weapon_slot[t]));
        field(u"name", php_quoted(weapon_name[t]));
        field(u"filename", php_quoted(weapon_basename(weapon_iname[t])));
        field(u"imgm", u"false");
        field(u"dmg1", str(weapon_damage[t]));
        field(u"dmg2", str(weapon_damage_z1[t]));
        field(u"dmg3", str(weapon_damage_z2[t]));
        field(u"freq", str(weapon_freq[t]));
        field(u"reload", str(weapon_reload[t]));
        field(u"ammo", str(weapon_ammo[t]));
        field(u"ammoin", str(weapon_ammoin[t]));
        field(u"price", str(weapon_price[t]));
        field(u"range", str(weapon_range[t]));
        field(u"disp", str(weapon_disp[t]));
        field(u"speed", str(weapon_speed[t]));
        field(u"subslot", str(weapon_subslot[t]));
        lines.push_back(u"\t),");
    }
    lines.push_back(u");");
    lines.push_back(u"?>");
    write_file_atomic(base + u"inc/weapondata.php", lines_crlf(lines));
}

void weapons_forceReload() {
    for (int t = 0; t < weapon_count; ++t) {
        if (!weapon_name.valid(t) || weapon_name[t].empty()) continue;
        // Only the flag is cleared; the handles stay. After `weapons_verify` an entry here can
        // share its object with the in-hand image, which is then marked as well.
        for (auto* g : {&weapon_img_d, &weapon_img_m, &weapon_img_k})
            if (g->valid(t) && (*g)[t]) (*g)[t]->isLoaded = 0;
        for (auto* s : {&weapon_sfx_clipout, &weapon_sfx_clipin, &weapon_sfx_roundin})
            if (s->valid(t) && (*s)[t]) (*s)[t]->isLoaded = 0;
    }
}

void weapons_verify() {
    for (int t = 0; t < weapon_count; ++t) {
        if (!weapon_name.valid(t) || weapon_name[t].empty() || !weapon_img.valid(t)) continue;
        // A missing picture borrows one that did load.
        if (!loaded(weapon_img_d[t]) && loaded(weapon_img[t])) weapon_img_d[t] = weapon_img[t];
        // Relies on the line above having run first: with only the in-hand image loaded, the
        // dropped entry borrows it and this one then borrows it in turn.
        if (!loaded(weapon_img_m[t]) && loaded(weapon_img_d[t])) weapon_img_m[t] = weapon_img_d[t];
        if (!loaded(weapon_img_k[t]) && loaded(weapon_img_m[t])) weapon_img_k[t] = nullptr;
        // The Flamethrower and the RPG Launcher skip the size check only, as their missing images
        // were dealt with above.
        if (t == 46 || t == 47) continue;
        // Large skins are an unfair advantage: the program says why on
        // standard output and ends (leaving its game first).
        for (const auto& g : {weapon_img[t], weapon_img_d[t]})
            if (loaded(g) && !fair_size(*g)) {
                const std::string text = to_utf8(
                    u"Your custom weapon skin is too large!\nThe usage of large weapon skins gives you an unfair "
                    u"advantage!\nMaximum size for weapon skins (in-hand) is 75x75 pixels!\nFile: " +
                    g->path + u"\n");
                std::fwrite(text.data(), 1, text.size(), stdout);
                // The text must leave the buffer before the next line ends the program.
                std::fflush(stdout);
                program_quit(constants::kOversizedSkinExitStatus);
            }
    }
}

}  // namespace zk
