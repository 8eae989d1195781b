/*
 * Loads a language file into the shared table l and answers lookups from it. language_load clears
 * the table, parses the file over it, repairs entries whose layout differs from what is expected,
 * and lets language_patch fill the remaining gaps from a built-in table parsed by the same reader.
 * lv and la work on copies, so placeholder replacement never alters the table, while the
 * multi-part helpers rewrite entries in place.
 */
#include "core/language.h"

#include "core/files.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/state.h"

namespace zk {

namespace {

// Empty text counts as blank, and so does text made only of spaces and control characters, such as
// a lone carriage return.
bool blank(StringView text) {
    for (char16_t c : text)
        if (c > 32) return false;
    return true;
}

// Reads the entries of a language file's text into `entries`: "//" lines are
// comments, "font=" lines name the font (when `font_out` is given), every
// other line is a four-character id, one separator and the text.
void read_entries(StringView text, std::vector<String>& entries, String* font_out) {
    size_t pos = 0;
    // The last line needs no line feed: end becomes text.size(), pos moves one past it and the
    // loop stops.
    while (pos <= text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == StringView::npos) end = text.size();
        StringView line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || starts_with(line, u"//")) continue;
        if (font_out && starts_with(line, u"font=")) {
            *font_out = trim_controls(line.substr(5));
            continue;
        }
        int id = to_int(line.substr(0, std::min<size_t>(4, line.size())));
        // The separator at index 4 is never checked. "0133=Off" gives id 133 and the text from
        // index 5, while "0133=" has nothing after the separator and is skipped.
        if (id < 0 || id >= kLanguageEntries || line.size() <= 5) continue;
        StringView entry = line.substr(5);
        // A blank text leaves the entry as it was; otherwise a later line with the same id
        // replaces an earlier one.
        if (blank(entry)) continue;
        entries[static_cast<size_t>(id)] = String(entry);
    }
}

const std::vector<String>& builtin_entries() {
    // Parsed once, on first use, and kept for the rest of the run.
    static const std::vector<String> entries = [] {
        std::vector<String> e(kLanguageEntries);
        read_entries(latin1(language_builtin_file()), e, nullptr);
        return e;
    }();
    return entries;
}

String language_path(const String& name) { return set_sysfolder + u"\\language\\" + name + u".txt"; }

}  // namespace

void language_patch() {
    const auto& builtin = builtin_entries();
    for (int id = 0; id < kLanguageEntries; ++id) {
        if (!l[id].empty()) continue;
        l[id] = builtin[static_cast<size_t>(id)].empty() ? u"[#" + str(id) + u"]" : builtin[static_cast<size_t>(id)];
    }
}

int language_load(const String& name) {
    for (auto& e : l) e.clear();
    auto text = load_text(language_path(name));
    if (!text) {
        // Leaving here keeps l_iso, l_name and font from the previous load; only the texts change.
        language_patch();
        return 0;
    }
    // "EN-English" gives "EN" and "English"; parts after a second hyphen are dropped.
    auto parts = split(name, u"-");
    if (parts.size() < 2) {
        l_iso = u"--";
        l_name = name;
    } else {
        l_iso = parts[0];
        l_name = parts[1];
    }
    String font_name;
    read_entries(*text, l.vec(), &font_name);

    static const int aliases[][2] = {{208, 139}, {441, 425}, {458, 434}, {501, 493}, {512, 487}, {513, 488},
                                     {514, 489}, {515, 490}, {549, 352}, {550, 353}, {744, 266}};
    // The copy overwrites whatever the file gave the target. If the source is empty the target
    // becomes empty too, and language_patch then fills it by its own id.
    for (const auto& a : aliases) l[a[0]] = l[a[1]];
    if (blank(l[879])) l[879] = u"Zombies";
    if (blank(l[880])) l[880] = u"Survivors";
    language_loaded();
    for (auto& e : l) e = replace_all(e, u"Skarnvale", u"Zentrik");

    FillMultiPartString(437, {u"Distance", u"Path Distance", u"Pathfinder", u"Tile Blender", u"Decal Painter"});
    FillMultiPartString(883, {u"Off", u"Hide characters only", u"Hide characters and effects", u"Hide everything"});
    FillMultiPartString(888, {u"None", u"Simple (Transparent)", u"Simple (Opaque)", u"Advanced - Simple",
                              u"Advanced - Detail"});
    font = font_name.empty() ? String(u"liberationsans.ttf") : font_name;
    language_patch();
    // Has to follow language_patch, so that entry 952 has a text to insert even when the file
    // lacks it.
    InjectMissing(133, u"6", 4, l[952]);
    return 1;
}

String lv(int id, const std::vector<String>& args) {
    String text = l[id];
    for (size_t i = 0; i < args.size(); ++i) text = replace_all(text, u"$" + str(static_cast<int64_t>(i + 1)), args[i]);
    return text;
}

// Splitting comes after replacement, so a "|" inside an argument also separates parts.
std::vector<String> la(int id, const std::vector<String>& args) { return split(lv(id, args), u"|"); }

// Translated parts stay and only the tail is added: with five defaults, an entry of two parts
// gains defaults 2 to 4, counted from 0. Longer entries are untouched.
void FillMultiPartString(int id, const std::vector<String>& parts) {
    size_t k = split(l[id], u"|").size();
    for (size_t i = k; i < parts.size(); ++i) l[id] += u"|" + parts[i];
}

// Unlike FillMultiPartString, a mismatch in either direction discards the whole translated entry.
// The count returned is the one before replacement.
int MultiPartLengthFallback(int id, const std::vector<String>& parts) {
    int n = static_cast<int>(split(l[id], u"|").size());
    if (n != static_cast<int>(parts.size())) l[id] = join(parts, u"|");
    return n;
}

std::vector<String> language_getList() {
    std::vector<String> out;
    String folder = set_sysfolder + u"\\language";
    for (const auto& entry : read_dir(folder)) {
        const int type = file_type(folder + u"\\" + entry);
        // A name whose bytes are no UTF-8 was listed with a replacement
        // character, which names no file: it cannot be offered.
        if (type == FILETYPE_NONE && entry.find(u'\uFFFD') != String::npos) {
            con(u"\u00A9255000000ERROR: bad language file name (charset, please use ASCII chars only)");
            continue;
        }
        if (type != FILETYPE_FILE) continue;
        size_t dot = entry.rfind(u'.');
        String name = dot == String::npos ? entry : entry.substr(0, dot);
        if (name != u"README") out.push_back(name);
    }
    return out;
}

// A stored "English" finds "EN-English" by its ending; the first match in directory order wins.
// Without a match the value comes back unchanged.
String language_fixOldSettingValue(const String& value) {
    if (file_type(language_path(value)) == FILETYPE_FILE) return value;
    for (const auto& name : language_getList())
        if (ends_with(name, value)) return name;
    return value;
}

void InjectMissing(int index, const String& parts, int position, const String& text) {
    String& entry = l[index];
    if (str(static_cast<int64_t>(split(entry, u"|").size())) == parts) return;
    int p = 0;
    // Position counts from 0. For "a|b|c|d|e" and position 4, p goes 1, 3, 5, 7, and inserting X
    // there gives "a|b|c|d|X|e".
    for (int i = 0; i < position; ++i) p = find(entry, u"|", p + 1);
    if (p < 0) return;
    entry = entry.substr(0, static_cast<size_t>(p)) + u"|" + text + entry.substr(static_cast<size_t>(p));
}

}  // namespace zk
