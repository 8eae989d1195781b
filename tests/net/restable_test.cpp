// The resource id table and the add cipher.
#include <gtest/gtest.h>

#include "core/constants.h"
#include "core/transfer.h"
#include "net/crypt.h"
#include "net/restable.h"

namespace zk {
namespace {

// Checks that resource paths turn into short table references and back, and that the add cipher
// undoes itself. The fixture refills the static table before each of its tests and empties it,
// along with the resource list, afterwards, because both are shared by the whole process.
// Shortening and lengthening are tested as a pair: text that has no valid short form must come
// through both unchanged. The cipher tests need no fixture.
class netRestable : public ::testing::Test {
protected:
    void SetUp() override { Trestable::table = {u"gfx/a.bmp", u"gfx/b.bmp"}; }
    void TearDown() override {
        Trestable::table.clear();
        Tres::list.clear();
    }
};

TEST_F(netRestable, ShortFormsAndBack) {
    // The short form is a question mark and two characters holding the index, low part first:
    // index 1 becomes 1, 0.
    const String b_short = String(u"?") + char16_t(1) + char16_t(0);
    EXPECT_EQ(Trestable::shorten(u"gfx/b.bmp"), b_short);
    EXPECT_EQ(Trestable::longversion(b_short), u"gfx/b.bmp");
    EXPECT_EQ(Trestable::shorten(u"gfx/a.bmp<2>"), String(u"?") + char16_t(0) + char16_t(0) + u"<2>");
    EXPECT_EQ(Trestable::longversion(String(u"?") + char16_t(0) + char16_t(0) + u"<2>"), u"gfx/a.bmp<2>");
    const String beyond = String(u"?") + char16_t(9) + char16_t(0);
    for (const String& same : {String(u"gfx/c.bmp"), String(u"<gfx/a.bmp"), String(u"?"), String(u"?a"), beyond})
        EXPECT_EQ(Trestable::longversion(Trestable::shorten(same)), same);
    // Only the low byte of the first character counts: 0x134 gives 0x34, and the second adds 2 *
    // 256, which makes 0x234.
    EXPECT_EQ(Trestable::stringToShort(String() + char16_t(0x134) + char16_t(2)), 0x234);
    EXPECT_EQ(Trestable::stringToShort(u"abc"), 0);
    EXPECT_EQ(Trestable::getPath(-1), u"");
    // The lookup is exact in case, so a path in capitals counts as missing.
    EXPECT_EQ(Trestable::getIndex(u"GFX/A.BMP"), -1);
    // A path beginning with "<" never travels short, even when the table has it.
    Trestable::table.push_back(u"<c>");
    EXPECT_EQ(Trestable::shorten(u"<c>"), u"<c>");
}

TEST_F(netRestable, ServerTableFollowsTheResourceListWithSlashes) {
    Tres::list.clear();
    for (const char16_t* path : {u"gfx\\x.bmp", u"sfx/y.wav"}) {
        auto r = std::make_shared<Tres>();
        r->file = path;
        Tres::list.add(r);
    }
    Trestable::createServerTable();
    EXPECT_EQ(Trestable::table, (std::vector<String>{u"gfx/x.bmp", u"sfx/y.wav"}));
    Trestable::receiveList = {u"a", u"b"};
    Trestable::createClientTable();
    EXPECT_EQ(Trestable::table, (std::vector<String>{u"a", u"b"}));
    Trestable::reset();
    EXPECT_TRUE(Trestable::receiveList.empty());
}

TEST(netCrypt, AddCipherHidesAndReveals) {
    const String key(constants::kRconPasswordKey);
    const String text = u"s3cret pw \u00FE";
    const String hidden = korb_crypt(text, key, 0);
    EXPECT_NE(hidden, text);
    EXPECT_EQ(korb_crypt(hidden, key, 1), text);
    // The last key character is never used; sums above 255 lose 255.
    EXPECT_EQ(korb_crypt(u"aaa", u"\x01\x02\x63", 0), u"bcb");
    // 250 + 10 = 260 is above 255 and becomes 5; on the way back 5 - 10 = -5 gains 255 and is 250
    // again.
    EXPECT_EQ(korb_crypt(String(1, char16_t(250)), u"\x0A", 0), String(1, char16_t(5)));
    EXPECT_EQ(korb_crypt(String(1, char16_t(5)), u"\x0A", 1), String(1, char16_t(250)));
    // A mode other than 0 and 1 yields empty text.
    EXPECT_EQ(korb_crypt(u"abc", key, 2), u"");
}

TEST(netCrypt, SecretComparison) {
    EXPECT_TRUE(secret_equal(u"s3", u"s3"));
    EXPECT_TRUE(secret_equal(u"", u""));
    EXPECT_FALSE(secret_equal(u"s3", u"s4"));
    EXPECT_FALSE(secret_equal(u"s3", u"s3 "));
    // The length counts as well: a single zero character does not equal empty text.
    EXPECT_FALSE(secret_equal(u"", String(1, char16_t(0))));
}

}  // namespace
}  // namespace zk
