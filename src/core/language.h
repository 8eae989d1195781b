// The language table: 1500 numbered texts shown to people, loaded from
// sys/language/<ISO>-<Name>.txt, with the built-in English file filling every
// entry the file leaves empty and "[#n]" for entries missing in both.
#pragma once

#include <vector>

#include "core/array.h"
#include "core/text.h"

namespace zk {

constexpr int kLanguageEntries = 1500;

// The table, ids 0..1499.
inline Array<String> l(kLanguageEntries);
inline String l_iso;
inline String l_name;
inline String font;

// The name under which the built-in English file is registered as an
// embedded file.
constexpr StringView kBuiltinLanguageName = u"../sys/language/EN-English.txt";

// Fills the table from sys/language/<name>.txt; 1 on success, 0 when the
// file could not be read (the table then holds the built-in texts).
int language_load(const String& name);
// Every empty entry takes the built-in English text of its id, or "[#id]".
void language_patch();
// The entry with "$1", "$2", ... replaced by the arguments, split at "|".
std::vector<String> la(int id, const std::vector<String>& args = {});
// The same replacement, as one text.
String lv(int id, const std::vector<String>& args = {});
// Appends the missing trailing parts of a "|"-separated entry.
void FillMultiPartString(int id, const std::vector<String>& parts);
// When the entry's part count differs from parts.size(), the entry becomes
// the parts joined by "|". Returns the part count found.
int MultiPartLengthFallback(int id, const std::vector<String>& parts);
// Names of the language files in sys/language, without extension.
std::vector<String> language_getList();
// A language name that exists for a stored setting value.
String language_fixOldSettingValue(const String& value);
// Inserts `text` as part `position` of entry `index` unless the entry has
// `parts` parts (repair of files written before the entry gained a part).
void InjectMissing(int index, const String& parts, int position, const String& text);

// The built-in English file: Latin-1, "NNNN=text" lines (built into the program).
std::string_view language_builtin_file();

}  // namespace zk
