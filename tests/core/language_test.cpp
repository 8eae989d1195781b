/*
 * Runs the language loader against small text files and compares the global text table l with what
 * those files should produce. The fixture points set_sysfolder at a fresh temporary folder, tests
 * write files into its language folder, and language_load or a console command then fills l,
 * l_iso, l_name and font. These globals outlive a test, so TearDown puts the folder setting back
 * and loads EN-English again. Expected fallback texts are looked up in the built-in file, so most
 * of them need no copy here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/language.h"

namespace zk {
namespace {

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/zk-lang-XXXXXX";
        dir_ = latin1(mkdtemp(tmpl));
        saved_sys_ = set_sysfolder;
        set_sysfolder = dir_;
        create_dir(dir_ + u"/language");
    }
    void TearDown() override {
        // The setting goes back before the reload, because language_load would otherwise look in
        // the folder that is deleted here.
        set_sysfolder = saved_sys_;
        delete_dir(dir_, true);
        language_load(u"EN-English");
    }
    // The name comes without ".txt", and the bytes are written unconverted so that a test can
    // choose any encoding.
    void write(StringView name, std::string_view bytes) {
        write_file_atomic(dir_ + u"/language/" + String(name) + u".txt", bytes);
    }
    // The built-in text of an id.
    static String builtin(int id) {
        // A line such as "0005=Five" has its id in the first four characters and its text from the
        // sixth. Lines of five characters or fewer have no text and are skipped.
        for (const auto& line : split(latin1(language_builtin_file()), u"\n"))
            if (line.size() > 5 && to_int(line.substr(0, 4)) == id) return line.substr(5);
        // An id that is not found gives an empty text.
        return String();
    }
    String dir_, saved_sys_;
};

TEST_F(LanguageTest, BuiltInFileHoldsEveryEntryFrom1To1000) {
    auto lines = split(latin1(language_builtin_file()), u"\n");
    int comments = 0, entries = 0;
    for (const auto& line : lines) {
        if (starts_with(line, u"//")) ++comments;
        else if (!line.empty()) {
            // The running count is also the expected id, so a gap, a repeated id or two swapped
            // lines fails at the first wrong line.
            ++entries;
            EXPECT_EQ(to_int(line.substr(0, 4)), entries) << to_utf8(line);
            EXPECT_EQ(line[4], u'=');
            EXPECT_GT(line.size(), 5u);
        }
    }
    EXPECT_EQ(comments, 3);
    EXPECT_EQ(entries, 1000);
    EXPECT_TRUE(find_embedded(u"incbin::../sys/language/EN-English.txt").has_value());
    // Texts the rules rely on.
    EXPECT_EQ(builtin(36), u"Player");
    // Six parts, the fifth being the same word as entry 952 below; the repair in MultiParts
    // inserts that word.
    EXPECT_EQ(builtin(133), u"Server|Map|Settings|Bots|Mods|More Settings");
    EXPECT_EQ(builtin(723), u"votes to kick");
    EXPECT_EQ(builtin(952), u"Mods");
    EXPECT_EQ(builtin(183), u"Automatic / Default");
}

TEST_F(LanguageTest, MissingEntriesComeFromTheBuiltInFileOrMarkers) {
    write(u"XX-Test", "0005=Five\n");
    EXPECT_EQ(language_load(u"XX-Test"), 1);
    EXPECT_EQ(l[5], u"Five");
    EXPECT_EQ(l[1], builtin(1));
    EXPECT_EQ(l[1000], builtin(1000));
    // The built-in file ends at 1000 and has no entry 0, so ids outside 1 to 1000 show their
    // number as a marker.
    EXPECT_EQ(l[0], u"[#0]");
    EXPECT_EQ(l[1001], u"[#1001]");
    EXPECT_EQ(l[1499], u"[#1499]");
}

TEST_F(LanguageTest, LineRules) {
    write(u"XX-Test",
          "// comment\n"
          "0139=Nebel\n0208=ignored\n"  // 208 is always a copy of 139
          "abcdefg\n"                     // no digits: id 0, text from the sixth character
          "0007=  \n"                     // blank texts are ignored
          "1500=out of range\n"
          "0009=Skarnvale rocks\r\n"      // the carriage return stays
          "font= myfont.ttf \n"
          "0010=first\n0010=second\n");
    // Lines that are ignored do not make the load fail; it still returns 1.
    EXPECT_EQ(language_load(u"XX-Test"), 1);
    EXPECT_EQ(l[139], u"Nebel");
    // The copy wins although the file's own line for 208 comes after the one for 139.
    EXPECT_EQ(l[208], u"Nebel");
    EXPECT_EQ(l[0], u"fg");
    EXPECT_EQ(l[7], builtin(7));
    EXPECT_EQ(l[9], u"Zentrik rocks\r");
    // When an id is repeated, the later line wins.
    EXPECT_EQ(l[10], u"second");
    // The font name loses the blanks on both sides.
    EXPECT_EQ(font, u"myfont.ttf");
    // Without the entries: the multi-part fill-ins and the Zombies names.
    EXPECT_EQ(l[437], u"|Path Distance|Pathfinder|Tile Blender|Decal Painter");
    EXPECT_EQ(l[879], u"Zombies");
    EXPECT_EQ(l[880], u"Survivors");
}

TEST_F(LanguageTest, NameParts) {
    write(u"DE-Deutsch", "0001=Konsole\n");
    write(u"Plain", "0001=x\n");
    language_load(u"DE-Deutsch");
    // The name is split at the hyphen. Without one, as in "Plain" below, the code becomes "--" and
    // the whole file name is the language name.
    EXPECT_EQ(l_iso, u"DE");
    EXPECT_EQ(l_name, u"Deutsch");
    language_load(u"Plain");
    EXPECT_EQ(l_iso, u"--");
    EXPECT_EQ(l_name, u"Plain");
    // Neither file has a font line, so the default font applies.
    EXPECT_EQ(font, u"liberationsans.ttf");
}

TEST_F(LanguageTest, EncodingsAreDetected) {
    const String expected = u"Gr\u00FC\u00DFe";
    // The literal is broken before the "e" because a hex escape swallows every hex digit after it:
    // "\x9Fe" would be one oversized value.
    write(u"U8", "0005=Gr\xC3\xBC\xC3\x9F" "e\n");
    write(u"L1", "0005=Gr\xFC\xDF" "e\n");
    write(u"BOM", "\xEF\xBB\xBF" "0005=Gr\xC3\xBC\xC3\x9F" "e\n");
    // FF FE marks little-endian UTF-16, so the loop writes the low byte first: 0x00FC becomes FC
    // 00.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : String(u"0005=") + expected + u"\n") {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    write(u"U16", utf16);
    for (StringView name : {u"U8", u"L1", u"BOM", u"U16"}) {
        EXPECT_EQ(language_load(String(name)), 1);
        EXPECT_EQ(l[5], expected) << to_utf8(name);
    }
}

TEST_F(LanguageTest, MissingFileKeepsBuiltInTexts) {
    // The result 0 reports the failure, yet the table is still filled with built-in texts and
    // markers.
    EXPECT_EQ(language_load(u"NO-Such"), 0);
    EXPECT_EQ(l[1], builtin(1));
    EXPECT_EQ(l[1234], u"[#1234]");
}

TEST_F(LanguageTest, Placeholders) {
    write(u"XX-Test", "0005=$1 and $2|second\n0006=$12 x\n");
    language_load(u"XX-Test");
    // la fills in the arguments and splits the result at the bars; lv returns the same text in one
    // piece.
    EXPECT_EQ(la(5, {u"a", u"b"}), (std::vector<String>{u"a and b", u"second"}));
    // Arguments go in one after the other: "$1 and $2" turns into "$2 and $2" and then into "c and
    // c".
    EXPECT_EQ(lv(5, {u"$2", u"c"}), u"c and c|second");  // an argument's "$2" is replaced by the next step
    // "$12" is read as "$1" followed by a 2, hence "a2".
    EXPECT_EQ(lv(6, {u"a"}), u"a2 x");
    // With no arguments the placeholders stay in the text.
    EXPECT_EQ(la(6), std::vector<String>{u"$12 x"});
}

TEST_F(LanguageTest, MultiParts) {
    write(u"XX-Test", "0883=Off|Hide characters only\n0133=A|B|C|D|E\n0952=Mods\n");
    language_load(u"XX-Test");
    // The file gives two of four parts; the last two are filled in behind them.
    EXPECT_EQ(l[883], u"Off|Hide characters only|Hide characters and effects|Hide everything");
    EXPECT_EQ(l[133], u"A|B|C|D|Mods|E");  // repaired when the file predates the fifth part
    l[100] = u"a|b";
    // The text has two parts but three are given, so the old count 2 is returned and the whole
    // text is replaced. In the next call the counts agree and the text stays.
    EXPECT_EQ(MultiPartLengthFallback(100, {u"x", u"y", u"z"}), 2);
    EXPECT_EQ(l[100], u"x|y|z");
    EXPECT_EQ(MultiPartLengthFallback(100, {u"1", u"2", u"3"}), 3);
    EXPECT_EQ(l[100], u"x|y|z");
}

TEST_F(LanguageTest, InjectMissing) {
    struct Case {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {u"A|B|C|D|E", u"A|B|C|D|T|E"},
        {u"A|B|C|D|E|F", u"A|B|C|D|E|F"},  // already six parts
        {u"A|B|C", u"A|T|B|C"},             // the fourth search starts again at the beginning
        {u"A", u"A"},                       // no "|" at all: nothing to insert after
    };
    for (const auto& c : cases) {
        l[133] = c.before;
        // T belongs behind the fourth bar if there are fewer than six parts. "A|B|C" has two bars:
        // the third search finds nothing, the fourth finds the first bar again, and T lands behind
        // A.
        InjectMissing(133, u"6", 4, u"T");
        EXPECT_EQ(l[133], c.after) << to_utf8(c.before);
    }
}

TEST_F(LanguageTest, ListAndOldSettingValues) {
    write(u"EN-English", "0001=x\n");
    write(u"README", "read me\n");
    // A folder must stay out of the list even when its name ends in ".txt".
    create_dir(dir_ + u"/language/folder.txt");
    // A name in Latin-1 bytes, which are no UTF-8.
    std::ofstream(to_utf8(dir_) + "/language/FR-Fran\xE7" "ais.txt") << "0001=y\n";
    write(u"DE-Deutsch", "0001=z\n");
    set_debuglog = 0;
    set_silent = 0;
    testing::internal::CaptureStdout();
    auto list = language_getList();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: bad language file name (charset, please use ASCII chars only)\n");
    // The order in which a folder is read is not fixed, so the list is sorted before the
    // comparison.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<String>{u"DE-Deutsch", u"EN-English"}));
    // An old value without the language code becomes the full file name. A full name and an
    // unknown one come back unchanged.
    EXPECT_EQ(language_fixOldSettingValue(u"English"), u"EN-English");
    EXPECT_EQ(language_fixOldSettingValue(u"EN-English"), u"EN-English");
    EXPECT_EQ(language_fixOldSettingValue(u"Klingon"), u"Klingon");
}

TEST_F(LanguageTest, ConsoleWord) {
    write(u"DE-Deutsch", "0001=Konsole\n");
    set_debuglog = 0;
    set_silent = 0;
    set_language = u"EN-English";
    testing::internal::CaptureStdout();
    // One good switch is followed by two that fail, so both the setting and the texts must still
    // be German afterwards.
    parse(u"language DE-Deutsch; language ../x; language Nope");
    String out = from_utf8(testing::internal::GetCapturedStdout());
    EXPECT_EQ(set_language, u"DE-Deutsch");
    EXPECT_EQ(l[1], u"Konsole");  // a failed switch keeps the texts in use
    EXPECT_EQ(out, u"ERROR: language file '" + dir_ + u"\\language\\../x.txt' does not exist!\nERROR: language file '" +
                       dir_ + u"\\language\\Nope.txt' does not exist!\n");
    // The fixture does not restore this setting, so the test does it itself.
    set_language = u"EN-English";
}

}  // namespace
}  // namespace zk
