// Weapon value files, the weapon data bank and its message, the exports.
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_fixture.h"

#include "console/parse.h"
#include "core/bank_compress.h"
#include "testkit/scratch.h"

namespace zk::gametest {
namespace {

// Checks how weapon values get from a text file or a packed message into the global weapon tables,
// and back out as exports. A load reads the file in the scratch folder, changes the tables and
// leaves weaponData as five-byte records, with weaponDataCompressed as the packed form a client
// can apply. The tables are shared state and a load doesn't reset them, so the order of loads
// inside a test matters.
class objectsWeaponCfg : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // This setting picks the file that is read, so it's cleared before and after each test; a
        // leftover {1, 1} would make the next load look for sys/weapons_recoil.cfg.
        set_sv_recoil = {0, 0};
        set_debug = 0;
    }
    void TearDown() override {
        set_sv_recoil = {0, 0};
        GameTest::TearDown();
    }
    // Loads `text` as sys/weapons.cfg; the lines printed.
    std::vector<std::string> load(const std::string& text, const char* file = "sys/weapons.cfg") {
        dir.put(file, text);
        return printed([] { weapons_loadValuesFromFile(); });
    }
    static Bytes bank_bytes() { return weaponData.bytes(); }
    // A record is id, accuracy, recover, attack, fire delay. Stepping by five compares ids only,
    // so a value byte equal to the id can't match. An id without a record gives an empty result,
    // which fails the comparison with five expected bytes.
    static Bytes record(int id) {
        const auto& d = weaponData.bytes();
        for (size_t i = 0; i + 5 <= d.size(); i += 5)
            if (d[i] == id) return Bytes(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i) + 5);
        return {};
    }
    testkit::ScratchFolder dir{"weapons_cfg"};
};

TEST_F(objectsWeaponCfg, TheBankHoldsEveryPrimaryAndSecondaryType) {
    EXPECT_TRUE(load("").empty());
    // 170 bytes are 34 records of five bytes.
    ASSERT_EQ(bank_bytes().size(), 170u);
    EXPECT_EQ(record(1), (Bytes{0x01, 0x01, 0x7C, 0x03, 0x09}));
    EXPECT_EQ(record(92), (Bytes{0x5C, 0x00, 0x00, 0x00, 0x02}));
    for (size_t i = 0; i < 170; i += 5) {
        const int id = bank_bytes()[i];
        EXPECT_TRUE(weapon_slot[id] == 1 || weapon_slot[id] == 2) << id;
        if (id <= 91) {
            // The built-in recovery of -900 doesn't fit a byte; its low eight bits are kept: -900
            // + 4 * 256 = 124.
            EXPECT_EQ(bank_bytes()[i + 2], 124) << id;
        }
        if (i > 0) {
            // Strictly rising ids also rule out a weapon with two records.
            EXPECT_GT(id, bank_bytes()[i - 5]);
        }
    }
    EXPECT_EQ(UncompressBank(*weaponDataCompressed).bytes(), bank_bytes());
    // A missing file is told only while debugging.
    std::filesystem::remove(dir.path() / "sys/weapons.cfg");
    set_debug = 1;
    EXPECT_EQ(printed([] { weapons_loadValuesFromFile(); })[0], "ERROR: weapons.cfg not found");
    EXPECT_EQ(bank_bytes().size(), 170u);
}

TEST_F(objectsWeaponCfg, LinesChangeTheSelectedWeapon) {
    // A refused weapon line leaves the earlier selection in force. After weapon=50 and weapon=100
    // fail, weapon 30 still takes recoil_attack=-5 as 0 and recoil_recover=150 as 99. In the same
    // way firedelay=abc lands on weapon 1 and replaces the capped 900. The lines without an equals
    // sign or without a key are passed over with no message.
    auto lines = load(
        "weapon=30\n"
        " recoil_accuracy = 12 \r\n"
        "firedelay=1\n"
        "weapon=50\n"
        "recoil_attack=-5\n"
        "weapon=100\n"
        "recoil_recover=150\n"
        "colour=red\n"
        "no equals sign\n"
        "=5\n"
        "weapon=1\n"
        "firedelay=900\n"
        "recoil_attack=99999999999999999999999\n"
        "weapon=-99999999999999999999\n"
        "firedelay=abc\n");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ERROR: weapons.cfg - can only define values for primary/secondary weapons (ID 50)",
                         "ERROR: weapons.cfg - invalid weapon ID (ID 100)",
                         "ERROR: weapons.cfg - unknown key: colour",
                         "ERROR: weapons.cfg - invalid weapon ID (ID -2147483648)",
                     }));
    EXPECT_EQ(weapon_recoil_accuracy[30], 12);
    EXPECT_EQ(weapon_recoil_attack[30], 0);
    EXPECT_EQ(weapon_recoil_recover[30], 99);
    EXPECT_EQ(weapon_freq[30], 2);
    EXPECT_EQ(weapon_recoil_attack[1], 99);
    EXPECT_EQ(weapon_freq[1], 2);  // "abc" reads 0, raised to the least delay
    EXPECT_EQ(record(30), (Bytes{30, 12, 99, 0, 2}));
    // Keys before any weapon line change nothing; loaded values stay until
    // another file changes them.
    EXPECT_TRUE(load("firedelay=50\nweapon=3\nfiredelay=900\n").empty());
    EXPECT_EQ(weapon_freq[30], 2);
    // 900 is cut to 255, the most that the record's single byte can hold.
    EXPECT_EQ(weapon_freq[3], 255);
}

TEST_F(objectsWeaponCfg, TheRecoilSettingReadsItsOwnFile) {
    // This file must stay unread while the setting is on: weapon 20 keeps its delay of 3 and
    // doesn't get 40.
    dir.put("sys/weapons.cfg", "weapon=20\nfiredelay=40\n");
    set_sv_recoil = {1, 1};
    EXPECT_EQ(load("weapon=21\nfiredelay=41\nweapon=55\n", "sys/weapons_recoil.cfg"),
              (std::vector<std::string>{
                  "ERROR: weapons.cfg - can only define values for primary/secondary weapons (ID 55)"}));
    EXPECT_EQ(weapon_freq[21], 41);
    EXPECT_EQ(weapon_freq[20], 3);
}

TEST_F(objectsWeaponCfg, TheExportReadsBackUnchanged) {
    auto exported = [this] {
        weapons_exportCfg();
        // Binary mode keeps the \r\n line ends, which the comparison with head and the reload both
        // depend on.
        std::ifstream in(dir.path() / "weapons_exported.cfg", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    load("weapon=35\nfiredelay=77\nrecoil_accuracy=5\n");
    const std::string head = "\r\n//#1 - USP\r\nweapon=1\r\nrecoil_accuracy=1\r\nrecoil_recover=-900\r\n";
    EXPECT_EQ(exported().substr(0, head.size()), head);
    // The built-in recovery lies outside what a file may set; once read, the
    // values write out and read back as they are.
    load(exported());
    EXPECT_EQ(weapon_recoil_recover[1], 0);
    const Bytes before = bank_bytes();
    const std::string text = exported();
    // The setup runs between export and reload, so that the 77 and 5 checked below have to come
    // from the text.
    weapons_setup();
    load(text);
    EXPECT_EQ(bank_bytes(), before);
    EXPECT_EQ(weapon_freq[35], 77);
    EXPECT_EQ(weapon_recoil_accuracy[35], 5);
}

TEST_F(objectsWeaponCfg, AClientAppliesTheBank) {
    e_server = 0;
    auto apply = [](const Bytes& plain) {
        weaponDataCompressed = std::make_shared<Bank>(CompressBank(Bank(plain)));
        return printed([] { weapons_loadValuesFromCompressedBank(); });
    };
    // Two whole records and two stray bytes: the incomplete tail is dropped without a message.
    EXPECT_TRUE(apply({30, 1, 2, 3, 44, 31, 5, 6, 7, 55, 99, 99}).empty());
    EXPECT_EQ(weapon_freq[30], 44);
    EXPECT_EQ(weapon_recoil_recover[31], 6);
    // Reading ends at the bad id. Weapon 32 stands before it and gets delay 1, which a file would
    // have raised to 2; weapon 33 comes after it and keeps 4.
    EXPECT_EQ(apply({32, 1, 1, 1, 1, 100, 0, 0, 0, 0, 33, 1, 1, 1, 1}),
              (std::vector<std::string>{"ERROR: weapon data contained bad weapon ID (100)"}));
    EXPECT_EQ(weapon_freq[32], 1);
    EXPECT_EQ(weapon_freq[33], 4);
    EXPECT_EQ(apply({50, 0, 0, 0, 0}),
              (std::vector<std::string>{"ERROR: weapon data can only be defined for primary/secondary weapons (ID 50)"}));
}

TEST_F(objectsWeaponCfg, LoadweaponcfgSendsTheBank) {
    auto a = player(1, true), idle = player(1, true);
    idle->net_mode = 0;
    dir.put("sys/weapons.cfg", "weapon=30\nfiredelay=9\n");
    EXPECT_EQ(printed([] { parse(u"loadweaponcfg"); })[0], "weapon config loaded");
    EXPECT_EQ(weapon_freq[30], 9);
    ASSERT_EQ(a->con->out.size(), 1u);
    const Bytes body = a->con->out.front()->d;
    // Guards the begin() + 3 below, which needs the message number and two length bytes to be
    // there.
    ASSERT_GT(body.size(), 3u);
    EXPECT_EQ(body[0], 69);
    Bank packed(Bytes(body.begin() + 3, body.end()));
    // The length is little-endian and counts the packed bytes alone, without the three-byte head.
    EXPECT_EQ(body[1] | body[2] << 8, static_cast<int>(packed.size()));
    EXPECT_EQ(UncompressBank(packed).bytes(), bank_bytes());
    EXPECT_TRUE(sent(idle).empty());
    e_state_set = 0;
    EXPECT_EQ(printed([] { parse(u"loadweaponcfg"); })[0], "ERROR: can only load weapon config in-game as server");
}

TEST_F(objectsWeaponCfg, TheWebsiteExportGoesBelowItsFolder) {
    // Quote, dollar sign and backslash each need a backslash in a double-quoted PHP string, or the
    // name would end early or be read as a variable.
    weapon_name[1] = u"U\"S$P\\";
    weapons_exportForWebsite(u"site");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "site/img/weapons"));
    std::ifstream in(dir.path() / "site/inc/weapondata.php", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::string head = "<?php\r\n$w = array(\r\n\tarray(\r\n\t\tid => 1,\r\n\t\tslot => 2,\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\t\tname => \"U\\\"S\\$P\\\\\",\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\tspeed => 0.5,\r\n\t\tsubslot => 0,\r\n\t),\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), ");\r\n?>\r\n");
}

}  // namespace
}  // namespace zk::gametest
