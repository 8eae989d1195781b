// The weapon and item table: every cell against an independent copy of the
// table, the computed defaults, the resources and the notion of a type.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/declared_media.h"
#include "core/text.h"
#include "objects/weapons.h"
#include "testkit/server_process.h"

namespace zk {
namespace {

// Compares the built-in weapon tables with a text copy kept beside the tests, then checks values,
// media paths and id lookups that the copy doesn't cover. Each test starts from freshly declared
// media, newly created arrays and a new setup, in that order, because the tables are global. A
// deliberate change to a weapon value therefore has to be made in the text copy as well.
class objectsWeapons : public ::testing::Test {
protected:
    void SetUp() override {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
    }
};

// Gives one row per line, skipping blank lines and those starting with '#'. A file that can't be
// opened gives no rows, which the row count in the test catches before the loop could pass without
// checking anything.
std::vector<std::vector<std::string>> table_rows() {
    std::ifstream in(testkit::source_dir() + "/tests/objects/data/weapon_table.txt");
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        // getline yields no last cell after a closing '|', so an empty final column would leave a
        // row one cell short; a weapon without a sound is written as "-" instead.
        for (std::string c; std::getline(s, c, '|');) cells.push_back(c);
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(objectsWeapons, EveryCellMatchesTheTable) {
    const auto rows = table_rows();
    ASSERT_EQ(rows.size(), 73u);
    // Remembers which ids the copy lists, so the loop at the end can require the remaining ones to
    // be blank.
    std::vector<bool> named(100, false);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 24u);
        const int id = std::stoi(r[0]);
        named[static_cast<size_t>(id)] = true;
        SCOPED_TRACE(r[1]);
        EXPECT_EQ(to_latin1(weapon_name[id]), r[1]);
        EXPECT_EQ(weapon_iname[id], weapon_name[id]);
        // The order of these pointers is the column order of the text file, from column 2; speed
        // is column 14 and the second list goes on from 15. A new column shifts these offsets and
        // the expected 24 cells.
        const Array<int>* ints[] = {&weapon_slot,  &weapon_subslot, &weapon_price,  &weapon_damage,
                                    &weapon_damage_z1, &weapon_damage_z2, &weapon_freq, &weapon_reload,
                                    &weapon_ammoin, &weapon_ammo, &weapon_range, &weapon_disp};
        for (size_t c = 0; c < 12; ++c) EXPECT_EQ((*ints[c])[id], std::stoi(r[2 + c])) << "column " << 2 + c;
        EXPECT_FLOAT_EQ(weapon_speed[id], std::stof(r[14]));
        const Array<int>* more[] = {&weapon_recoil, &weapon_specialfunction, &weapon_byround, &weapon_offset,
                                    &weapon_recoil_accuracy, &weapon_recoil_attack, &weapon_frame,
                                    &weapon_frame_dropped};
        for (size_t c = 0; c < 8; ++c) EXPECT_EQ((*more[c])[id], std::stoi(r[15 + c])) << "column " << 15 + c;
        if (r[23] == "-") {
            EXPECT_FALSE(weapon_sfx[id]);
        } else {
            ASSERT_TRUE(weapon_sfx[id]);
            const std::string path = to_latin1(weapon_sfx[id]->path), stem = "sfx/weapons/" + r[23] + ".";
            // The extension is left open, but the dot belongs to the stem: "ak47." doesn't accept
            // a file named ak47_clipout.wav.
            EXPECT_EQ(path.substr(0, stem.size()), stem);
        }
    }
    for (int id = 0; id < 100; ++id) {
        if (named[static_cast<size_t>(id)]) continue;
        SCOPED_TRACE(id);
        EXPECT_TRUE(weapon_name[id].empty());
        EXPECT_EQ(weapon_price[id], 0);
        EXPECT_EQ(weapon_slot[id], 0);
        EXPECT_FALSE(weapon_img[id]);
        EXPECT_FALSE(weapon_valid(id));
    }
}

TEST_F(objectsWeapons, ComputedDefaults) {
    EXPECT_EQ(weapon_recoil_recover[0], -900);
    // 91 and 92 are the two sides of the border where the default changes from -900 to 0.
    EXPECT_EQ(weapon_recoil_recover[91], -900);
    EXPECT_EQ(weapon_recoil_recover[92], 0);
    EXPECT_EQ(weapon_recoil_recover[99], 0);
    EXPECT_FLOAT_EQ(weapon_topspeed, 0.75f);
}

TEST_F(objectsWeapons, ClientResourcesUseTheReducedName) {
    ASSERT_TRUE(weapon_img[58]);
    EXPECT_EQ(weapon_img[58]->path, u"gfx/weapons/kevlar+helm.bmp");
    EXPECT_EQ(weapon_img_k[23]->path, u"gfx/weapons/mac10_k.bmp");
    EXPECT_EQ(weapon_img_m[6]->path, u"gfx/weapons/fiveseven_m.bmp");
    EXPECT_EQ(weapon_img_d[91]->path, u"gfx/weapons/fnf2000_d.bmp");
    // Shotguns load round by round; other guns change magazines; the rest
    // has no reload sounds.
    ASSERT_TRUE(weapon_sfx_roundin[10]);
    EXPECT_EQ(weapon_sfx_roundin[10]->path, u"sfx/weapons/m3_roundin.wav");
    EXPECT_FALSE(weapon_sfx_clipin[10]);
    ASSERT_TRUE(weapon_sfx_clipout[30]);
    EXPECT_EQ(weapon_sfx_clipout[30]->path, u"sfx/weapons/ak47_clipout.wav");
    EXPECT_FALSE(weapon_sfx_clipin[50]);
}

TEST_F(objectsWeapons, ATypeIsANamedIdFrom1To99) {
    // 7, 93 and 99 lie inside the range but have no name, so the range alone doesn't make a type.
    // The outer values must be turned away before they're used as an index.
    for (int typ : {-1, 0, 7, 93, 99, 100, 1000, INT32_MIN}) EXPECT_FALSE(weapon_valid(typ)) << typ;
    for (int typ : {1, 30, 92}) EXPECT_TRUE(weapon_valid(typ)) << typ;
    EXPECT_EQ(weapon_slotof(-5), 0);
    EXPECT_EQ(weapon_slotof(1000), 0);
    EXPECT_EQ(weapon_slotof(89), 6);
}

}  // namespace
}  // namespace zk
