#include <gtest/gtest.h>

#include "console/parse.h"
#include "console/settings.h"
#include "console_test_util.h"
#include "core/state.h"

namespace zk {
namespace {

using test::run;

class ParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        e_server = 0;
        e_state_set = 0;
        parse_hook_fn = nullptr;
        Talias::list.clear();
    }
    void TearDown() override {
        parse_hook_fn = nullptr;
        Talias::list.clear();
        e_server = 0;
        e_state_set = 0;
    }
};

String unknown(StringView word) {
    return u"ERROR: Unknown command '" + String(word) +
           u"'. Maybe missing quotes? Reference at the command list in the server documentation";
}

// ---- token readers ----

enum Reader { P, PS, REST };

struct TokenCase {
    const char16_t* text;
    int start;
    Reader reader;
    const char16_t* result;
    int position_after;  // -2: the end of the text
};

TEST_F(ParseTest, TokenReadersFollowTheirRules) {
    const TokenCase cases[] = {
        {u"  abc def", 0, P, u"abc", 5},          // a plain word stops on its separator
        {u"abc;def", 0, P, u"abc", 3},            // ";" separates words
        {u"\"a b;c\" d", 0, P, u"a b;c", 7},      // a quoted word keeps blanks and ";"
        {u"\"abc", 0, P, u"abc", -2},             // a quote without its end runs to the end
        {u"x \"", 1, P, u"", -2},                 // a quote as the last character: empty word
        {u" ;\t; ", 0, P, u"", -2},               // only separators
        {u"\x01go\x02on", 0, P, u"go", 3},        // control characters separate words
        {u"abc", -1, P, u"", -1},                 // a position of -1 reads nothing
        {u"  hello world; kick 3", 0, PS, u"hello world", 14},
        {u" ;x", 0, PS, u"", 2},                  // a ";" met while skipping is consumed
        {u"\"a;b\"", 0, PS, u"a", 3},             // ";" ends a text even inside quotes
        {u"\"say it\" x", 0, PS, u"say it", 8},   // a quote ends it too
        {u"ab  ", 0, PS, u"ab  ", -2},            // trailing blanks belong to it
        {u" \"x; y\" z", 0, REST, u"x; y\" z", -2},
        {u"  ;rest", 0, REST, u"", 3},
    };
    for (const auto& c : cases) {
        p_t = c.text;
        p_l = static_cast<int>(p_t.size());
        p_p = c.start;
        String got = c.reader == P ? parse_p() : c.reader == PS ? parse_ps() : parse_rest();
        SCOPED_TRACE(to_utf8(c.text));
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(p_p, c.position_after == -2 ? p_l : c.position_after);
    }
}

TEST_F(ParseTest, TokenizerStateStaysWithTheLastText) {
    run(u"echo a; echo b");
    EXPECT_EQ(p_t, u"echo a; echo b");
    EXPECT_EQ(p_l, 14);
    EXPECT_EQ(p_p, 14);
    EXPECT_EQ(p_cmd, u"echo");
}

// ---- interpreting texts ----

TEST_F(ParseTest, TextArgumentRunsToTheSemicolon) {
    EXPECT_TRUE(run(u"sv_name My Server; mp_roundtime 3").empty());
    EXPECT_EQ(set_sv_name[0], u"My Server");
    EXPECT_EQ(set_sv_roundtime[0], 3);
    EXPECT_TRUE(run(u"sv_name \"Quoted Name\"; mp_roundtime 4").empty());
    EXPECT_EQ(set_sv_name[0], u"Quoted Name");
    EXPECT_EQ(set_sv_roundtime[0], 4);
}

TEST_F(ParseTest, SemicolonEndsTextEvenInQuotes) {
    auto lines = run(u"sv_name \"a;b\"");
    EXPECT_EQ(set_sv_name[0], u"a");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], unknown(u"b\""));
}

TEST_F(ParseTest, SurplusWordIsAnUnknownCommand) {
    auto lines = run(u"mp_roundtime 3 4");
    EXPECT_EQ(set_sv_roundtime[0], 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], unknown(u"4"));
}

TEST_F(ParseTest, Comments) {
    EXPECT_TRUE(run(u"// comment").empty());
    EXPECT_TRUE(run(u"sv_name x;// comment after a consumed semicolon").empty());
    EXPECT_EQ(set_sv_name[0], u"x");
    auto lines = run(u"mp_roundtime 7 // comment");
    EXPECT_EQ(set_sv_roundtime[0], 7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], unknown(u"//"));
}

TEST_F(ParseTest, EmptyTextsDoNothing) {
    for (StringView text : {u"", u"   ", u" ; ;; ", u"\t\r\n"}) EXPECT_TRUE(run(text).empty());
}

TEST_F(ParseTest, UnknownWordStopsTheText) {
    auto lines = run(u"nosuchword; echo never");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], unknown(u"nosuchword"));
}

// The error line names the unknown word only: the rest of the line may hold
// the password meant for a mistyped setting.
TEST_F(ParseTest, UnknownCommandLineHoldsNoPassword) {
    EXPECT_EQ(run(u"sv_rconn 1; sv_rcon \"Leak1\""), std::vector<String>{unknown(u"sv_rconn")});
    EXPECT_EQ(run(u"sv_pasword \"Leak2\""), std::vector<String>{unknown(u"sv_pasword")});
    // A quoted word that holds a password word and its value.
    EXPECT_EQ(run(u"\"sv_rcon Leak3\""), std::vector<String>{unknown(u"sv_rcon ********")});
}

// What a log shows of a text: every way the interpreter would hand a
// password to a setting is masked, the rest stays as written.
TEST_F(ParseTest, PasswordsAreMaskedTheWayTheInterpreterReadsThem) {
    Talias::Create(u"setpw", u"sv_rcon Leak");
    Talias::Create(u"outer", u"echo x; setpw");
    Talias::Create(u"loop", u"loop");
    struct Case {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"\"sv_rcon\" \"Leak\"", u"\"sv_rcon\" ********"},  // quoted setting word
        {u"alias pw \"sv_rcon Leak\"; pw", u"alias pw \"sv_rcon ********\"; pw"},
        {u"alias pw \"echo a; Sv_Password Leak\"", u"alias pw \"echo a; Sv_Password ********\""},
        {u"setpw Leak; echo a", u"setpw ********; echo a"},  // an alias that sets one
        {u"outer Leak", u"outer ********"},                  // through another alias
        {u"say \"; sv_rcon Leak\"", u"say \"; sv_rcon ********"},  // read after the text argument
        {u"say a\"sv_password Leak", u"say a\"sv_password ********"},
        {u"sv_rconn 1; sv_rcon \"Leak\"", u"sv_rconn 1; sv_rcon ********"},
        {u"korb_pw Leak;rcon_pw Leak", u"korb_pw ********;rcon_pw ********"},
        {u"sv_password \"a;b\";say x", u"sv_password ********;say x"},
        {u"sv_rcon", u"sv_rcon"},
        {u"echo sv_rcon; loop", u"echo sv_rcon; loop"},
        {u"alias a \"echo hi\"; loop x", u"alias a \"echo hi\"; loop x"},
        {u"sv_name xsv_rcon y", u"sv_name xsv_rcon y"},
        // The password `connect` reads after the address.
        {u"connect 127.0.0.1:36963 Leak; echo a", u"connect 127.0.0.1:36963 ********; echo a"},
        {u"CONNECT \"host\" \"Leak\"", u"CONNECT \"host\" ********"},
        {u"connect host; echo Leak", u"connect host; echo Leak"},
        {u"connect", u"connect"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_masked(c.text), c.shown) << to_utf8(c.text);
}

TEST_F(ParseTest, WordsAreComparedInLowerCase) {
    EXPECT_EQ(run(u"ECHO hi"), std::vector<String>{u"hi"});
}

TEST_F(ParseTest, Aliases) {
    run(u"alias Greet \"echo hello\"");
    EXPECT_EQ(run(u"Greet"), std::vector<String>{unknown(u"greet")});
    run(u"alias greet \"echo hello\"");
    EXPECT_EQ(run(u"Greet"), std::vector<String>{u"hello"});
    // An alias runs its whole script and the outer text goes on after it.
    run(u"alias two \"echo a; echo b\"");
    EXPECT_EQ(run(u"two; echo c"), (std::vector<String>{u"a", u"b", u"c"}));
    // Redefining replaces, an empty script removes, removing a missing alias does nothing.
    run(u"alias two \"echo z\"");
    EXPECT_EQ(run(u"two"), std::vector<String>{u"z"});
    run(u"alias two \"\"");
    EXPECT_EQ(run(u"two"), std::vector<String>{unknown(u"two")});
    EXPECT_TRUE(run(u"alias never \"\"").empty());
    EXPECT_EQ(Talias::list.size(), 2u);
}

TEST_F(ParseTest, BuiltInWordsComeBeforeAliases) {
    run(u"alias echo \"sv_name hijacked\"");
    EXPECT_EQ(run(u"echo plain"), std::vector<String>{u"plain"});
}

TEST_F(ParseTest, RunawayRecursionIsStoppedWithOneErrorLine) {
    const String limit = u"ERROR: commands nested more than 64 levels deep (an alias, script or command file that "
                         u"runs itself?) - stopped";
    run(u"alias loop \"loop\"");
    EXPECT_EQ(run(u"loop"), std::vector<String>{limit});
    // A branching alias would run 2^64 times without the abandon.
    run(u"alias boom \"boom; boom; echo never\"");
    EXPECT_EQ(run(u"boom; echo never"), std::vector<String>{limit});
    // The next text runs normally again.
    EXPECT_EQ(run(u"echo fine"), std::vector<String>{u"fine"});

    test::TempWorkFolder dir;
    dir.write(u"sys/self.cfg", "echo once\nexec self.cfg\n");
    auto lines = run(u"exec self.cfg");
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines.back(), limit);
}

// Aliases that each run the one below twice nest only 22 deep, yet would run
// millions of commands: one line gets a budget of commands.
TEST_F(ParseTest, CommandFanOutIsStoppedByABudget) {
    run(u"alias a0 \"alias x 1\"");
    for (int n = 1; n <= 22; ++n)
        run(u"alias a" + str(n) + u" \"a" + str(n - 1) + u"; a" + str(n - 1) + u"\"");
    const String stop = u"ERROR: more than 100000 commands from one line (an alias that runs others many times?) - stopped";
    EXPECT_EQ(run(u"a22; echo never"), std::vector<String>{stop});
    // Within the budget everything runs; the next line has a budget of its own.
    EXPECT_TRUE(run(u"a15").empty());
    EXPECT_EQ(run(u"echo fine"), std::vector<String>{u"fine"});
}

TEST_F(ParseTest, ScriptHookCanDropOrPassTexts) {
    std::vector<String> seen;
    static std::vector<String>* seen_ptr;
    static int result;
    seen_ptr = &seen;
    parse_hook_fn = [](const String& text) {
        seen_ptr->push_back(text);
        return result;
    };
    // Not hosting: the hook is not asked.
    result = 2;
    EXPECT_EQ(run(u"echo a"), std::vector<String>{u"a"});
    EXPECT_TRUE(seen.empty());

    e_server = 1;
    e_state_set = 2;
    EXPECT_TRUE(run(u"echo b").empty());  // 2: dropped
    EXPECT_EQ(seen, std::vector<String>{u"echo b"});
    result = 1;  // unknown words pass silently; their arguments are read as words
    EXPECT_EQ(run(u"custom 3; echo c"), std::vector<String>{u"c"});
    result = 0;
    EXPECT_EQ(run(u"custom"), std::vector<String>{unknown(u"custom")});
}

TEST_F(ParseTest, CommandFiles) {
    test::TempWorkFolder dir;
    dir.write(u"sys/server.cfg", "echo from sys\r\n\r\n   \r\nsv_name Cfg Name\n");
    dir.write(u"here.cfg", "echo from here\n");
    EXPECT_TRUE(run(u"exec missing.cfg").empty());
    EXPECT_EQ(run(u"exec server.cfg"), std::vector<String>{u"from sys"});
    EXPECT_EQ(set_sv_name[0], u"Cfg Name");
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_file(u"here.cfg"), 1);
    EXPECT_EQ(parse_file(u"missing.cfg"), 0);
    EXPECT_EQ(parse_file(u"sys"), 0);  // a folder is no command file
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "from here\n");
    // The outer text goes on after the file.
    EXPECT_EQ(run(u"include here.cfg; echo after"), (std::vector<String>{u"from here", u"after"}));
}

TEST_F(ParseTest, CommandFilePathsStayInTheGameFolder) {
    test::TempWorkFolder dir;
    auto lines = run(u"exec ../../etc/passwd");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"ERROR: exec - path not allowed: '../../etc/passwd'");
    EXPECT_EQ(run(u"include /etc/hostname").size(), 1u);
}

TEST_F(ParseTest, HostileTextsDoNotCrash) {
    EXPECT_EQ(run(u"echo \"unbalanced"), std::vector<String>{u"unbalanced"});
    EXPECT_EQ(run(u"\"unbalanced").size(), 1u);
    EXPECT_EQ(run(u"\x01\x02\x1b[2Jecho\x7f x").size(), 1u);
    String big(100 * 1024, u'a');
    EXPECT_EQ(run(big).size(), 1u);
    String quotes(100 * 1024, u'"');
    EXPECT_TRUE(run(quotes).empty());
    String many;
    for (int i = 0; i < 5000; ++i) many += u"sv_name x;";
    EXPECT_TRUE(run(many).empty());
}

}  // namespace
}  // namespace zk
