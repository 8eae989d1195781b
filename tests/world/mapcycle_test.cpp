/*
 * Drives map_loadcycle with small cycle files and checks the lists it fills, then the next map
 * that map_getfromcycle picks from them. Each test writes the file first and loads it afterwards,
 * because the lookups work on the loaded lists.
 */
#include "world/mapcycle.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldMapCycle : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        set_sysfolder = u"sys";
        // Empty map files are enough: an entry counts if a map of that name exists.
        for (const char* m : {"a", "b", "c"}) folder().write(std::string("maps/") + m + ".map", "");
    }
    void cycle(const std::string& text) { folder().write("sys/mapcycle.cfg", text); }
};

TEST_F(worldMapCycle, EntriesAndCommands) {
    // Only the first, fifth and last lines survive. Commands keep their blanks, a missing closing
    // brace is tolerated, and an entry without commands gets an empty string, so both lists stay
    // parallel.
    cycle("a { mp_roundtime 3 }\r\n"
          "// b\n"
          "b // c\n"
          "\n"
          "  c  {sv_gravity 1; sv_name x\n"
          "missing\n"
          "b\n");
    map_loadcycle();
    EXPECT_EQ(map_cycle, (std::vector<String>{u"a", u"c", u"b"}));
    EXPECT_EQ(map_cycle_cmds, (std::vector<String>{u" mp_roundtime 3 ", u"sv_gravity 1; sv_name x", u""}));
    EXPECT_EQ(map_getcyclecommands(u"a.map"), u" mp_roundtime 3 ");
    EXPECT_EQ(map_getcyclecommands(u"missing"), u"");
    EXPECT_EQ(map_incycle(u"c.map"), 1);
    EXPECT_EQ(map_incycle(u"C"), 0);
}

TEST_F(worldMapCycle, NextMap) {
    cycle("a\nb\na\n");
    map_loadcycle();
    EXPECT_EQ(map_cycle_noDouble, (std::vector<String>{u"a", u"b"}));
    struct Case {
        const char16_t* configured;
        const char16_t* next;
    };
    // The last map wraps round to the first, and a map outside the cycle also leads to the first.
    for (const Case& c : std::vector<Case>{{u"a", u"b"}, {u"b", u"a"}, {u"zz", u"a"}}) {
        set_sv_map[0] = c.configured;
        EXPECT_EQ(map_getfromcycle(), c.next);
    }
}

TEST_F(worldMapCycle, DistinctNamesSorted) {
    cycle("c\nb\nc\na\n");
    map_loadcycle();
    EXPECT_EQ(map_cycle_noDouble, (std::vector<String>{u"a", u"b", u"c"}));
    EXPECT_EQ(map_getcyclearray().size(), 4u);
}

TEST_F(worldMapCycle, EmptyOrMissingCycle) {
    cycle("// nothing\nnomap\n");
    map_loadcycle();
    set_sv_map[0] = u"dust";
    // With nothing to choose from, the configured map is returned.
    EXPECT_EQ(map_getfromcycle(), u"dust");

    folder().remove("sys/mapcycle.cfg");
    auto out = lines_of([] { map_loadcycle(); });
    EXPECT_EQ(out, std::vector<std::string>{"ERROR: failed to load mapcycle from 'sys/mapcycle.cfg'"});
    EXPECT_TRUE(map_cycle.empty());
    EXPECT_TRUE(map_cycle_noDouble.empty());
}

}  // namespace
}  // namespace zk::worldtest
