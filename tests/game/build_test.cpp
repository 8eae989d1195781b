// Building and setting mines: each refusal's code in the order of the
// checks, the operator's unbuildable list, laser mines on walls, the wrench,
// the script hooks, dismantling and answer 34.
#include <functional>
#include <string>
#include <vector>

#include "objects/do_fixture.h"

#include "game/attack.h"
#include "net/net.h"

namespace zk::gametest {
namespace {

// The builder stands at tile (4, 4) with the wrench, item 74, and 16000 money, and most tests
// build next to him on (5, 4). Each request goes through build(), which reads the answer out of
// his message queue, so the checks look at what a player would really be told.
class gameBuild : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        lua_reset();
        // Walls above the tiles (5, 2) and (12, 2).
        grid({"................", ".....#......#...", "................", "................", "................",
              "................", "................", "................"});
        ms = 1000;
        set_sv_unbuildable = u"";
        builder = player(1, true);
        builder->name = u"Bob";
        place(builder, 4, 4);
        builder->money = 16000;
        Titem::give(builder->id, 74, -1, -1);
    }
    void TearDown() override {
        set_sv_unbuildable = u"";
        DoTest::TearDown();
    }
    static void place(const std::shared_ptr<Tpl>& p, int tx, int ty) {
        // The tile is stored apart from the position, so both are set together. A check that reads
        // one of them would otherwise see the player at his old place.
        p->x = tx * 32.0f + 16;
        p->y = ty * 32.0f + 16;
        p->tilex = tx;
        p->tiley = ty;
    }
    // The answer about the builder (code -1 when there is none).
    struct Answer {
        int code = -1, tx = 0, ty = 0, mode = 0, rot = 0, money = 0, object = 0;
    };
    Answer build(int typ, int tx, int ty, float rot = 0) {
        // The last argument of 1 makes this a request to be checked. With 0, as in the client test
        // below, it is a result that is carried out.
        game_build(builder->id, 0, typ, tx, ty, 0, 0, 0, rot, 1);
        const Bytes b = sent(builder);
        Answer a;
        // Only the first message in the queue is looked at. If something else was sent before it,
        // the code stays -1, so tests have to leave the queue empty.
        if (b.size() < 15 || b[0] != 34 || b[1] != builder->id) return a;
        // Two bytes, low one first: 0x80, 0x3E is 128 + 62 x 256 = 16000.
        auto u16 = [&](size_t i) { return b[i] | b[i + 1] << 8; };
        EXPECT_EQ(b[2], 1);  // side
        a.code = b[3];
        a.tx = u16(4);
        a.ty = u16(6);
        a.mode = b[8];
        a.rot = u16(9);
        a.money = u16(11);
        a.object = u16(13);
        return a;
    }
    TdoRef own(int typ, int tx, int ty, int team = 1) { return building(typ, tx, ty, team, builder->id); }
    // Removes every object and gives their tiles their modes back.
    static void clear_objects() {
        Tdo::freeall();
        map_update(1, 1, 1, -1, -1, -1, -1);
    }
    std::shared_ptr<Tpl> builder;
};

TEST_F(gameBuild, EachRefusalHasItsCode) {
    // Code 10 is no refusal but the construction site that is put down. Those rows stand beside a
    // refusal and mark the other side of its limit, for instance a dispenser seven tiles away
    // instead of six.
    struct Case {
        const char* what;
        std::function<void()> setup;
        int typ, tx, ty, code;
    } cases[] = {
        {"money before the tile", [&] { builder->money = 4999; }, 7, 4, 4, 254},
        {"unfinished site", [&] { own(10, 6, 6); }, 3, 5, 4, 248},
        {"unbuildable, even without money",
         [&] {
             // The list is split at commas, and the entry matches in spite of the space before it
             // and its small letter. With the money at 0 the answer is still 249 and not 254, so
             // the list is checked before the price.
             set_sv_unbuildable = u"Gate Field, turret";
             builder->money = 0;
         },
         8, 5, 4, 249},
        {"dual turret price", [] {}, 11, 5, 4, 254},
        {"turret limit counts dual turrets", [&] { own(11, 6, 6); }, 8, 5, 4, 251},
        {"dispenser six tiles away", [] { building(7, 11, 4, 1); }, 7, 5, 4, 250},
        {"dispenser of the other side", [] { building(7, 11, 4, 2); }, 7, 5, 4, 10},
        {"dispenser seven tiles away", [] { building(7, 12, 4, 1); }, 7, 5, 4, 10},
        {"player close on both axes",
         [&] {
             auto other = player(2);
             // The tile's centre is (176, 144), so he is 31 units off on each axis. Being near on
             // both axes is what counts: in the next row a distance of 32 on one axis is enough to
             // build.
             other->x = 5 * 32 + 16 + 31;
             other->y = 4 * 32 + 16 - 31;
         },
         1, 5, 4, 252},
        {"player 32 units away on one axis",
         [&] {
             auto other = player(2);
             other->x = 5 * 32 + 16 + 32;
             other->y = 4 * 32 + 16;
         },
         1, 5, 4, 10},
        {"own tile", [] {}, 1, 4, 4, 255},
        {"not next to him", [] {}, 1, 6, 4, 255},
        {"a wall", [&] { place(builder, 5, 2); }, 1, 5, 1, 255},
        {"construction site itself", [] { do_price[10] = 100; }, 10, 5, 4, 253},
        {"an entity on the tile", [] { map_entity(5, 4) = 2; }, 1, 5, 4, 255},
        {"an object on the tile", [] { building(20, 5, 4, 2); }, 1, 5, 4, 255},
    };
    for (const auto& c : cases) {
        // The code depends on which check comes first. In the first row the tile is the builder's
        // own and would give 255, but the missing money is found earlier and gives 254.
        c.setup();
        EXPECT_EQ(build(c.typ, c.tx, c.ty).code, c.code) << c.what;
        clear_objects();
        for (const auto& p : Tpl::list)
            if (p != builder) Tpl::free(p->id);
        // Objects, players, position, money and list are put back after each row, since a site
        // left standing, for instance, would turn the following answers into 248.
        place(builder, 4, 4);
        builder->money = 16000;
        set_sv_unbuildable = u"";
        map_entity(5, 4) = 0;
    }
}

TEST_F(gameBuild, AnAcceptedBuildingIsPaidAndAnnounced) {
    // The answer carries the rotation with 1000 added, so 90 comes back as 1090, while the object
    // itself keeps 90.
    const Answer site = build(1, 5, 4, 90);
    EXPECT_EQ(site.code, 10);
    EXPECT_EQ(site.mode, 1);  // the type it becomes
    EXPECT_EQ(site.rot, 1090);
    EXPECT_EQ(site.money, 16000 - 300);
    EXPECT_EQ(builder->money, 16000 - 300);
    auto o = Tdo::get(site.object);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->typ, 10);
    EXPECT_EQ(o->team, 1);
    EXPECT_EQ(o->rot, 90);
    EXPECT_EQ(o->t1->time, ms + 1000);
    // The unfinished site has to go first, or the next request would be refused with 248.
    clear_objects();
    // This type needs no construction site: the answer has its own code 2 at once, with mode 60 in
    // the place where a site names its later type.
    const Answer wire = build(2, 5, 4);
    EXPECT_EQ(wire.code, 2);
    EXPECT_EQ(wire.mode, 60);
}

TEST_F(gameBuild, MinesAreSetFromTheItemOnTheOwnTileAndLaserMinesUnderWalls) {
    Titem::give(builder->id, 77, 0, 1);
    // The builder's own tile is refused with 255 for a building but allowed for a mine. Setting it
    // uses up the item and makes his weapon wait.
    EXPECT_EQ(build(20, 4, 4).code, 20);
    EXPECT_EQ(Titem::counttypeatplayer(builder->id, 77), 0);
    EXPECT_EQ(builder->firetimer->time, ms + 40 * weapon_freq[77]);
    // Without the item only the console hears of it.
    const auto lines = printed([&] { EXPECT_EQ(build(20, 5, 4).code, -1); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR: Bob tries to setup a mine without having one!"});
    EXPECT_EQ(printed([&] { EXPECT_EQ(build(21, 5, 4).code, -1); }),
              std::vector<std::string>{"ERROR: Bob tries to setup a laser mine without having one!"});
    EXPECT_EQ(printed([&] { EXPECT_EQ(build(22, 5, 4).code, -1); }),  // a portal
              std::vector<std::string>{"ERROR: Bob tries to build something custom which is not possible!"});

    Titem::give(builder->id, 87, 0, 1);
    place(builder, 5, 3);
    builder->rot = 0;  // facing up: the wall above the tile
    // He stands on (5, 3) and hangs the mine on (5, 2), right below the wall on (5, 1). The 45 in
    // the request is not used: the angle comes from the way he faces.
    const Answer hung = build(21, 5, 2, 45);
    EXPECT_EQ(hung.code, 21);
    EXPECT_EQ(hung.rot, 1000);  // beam code 0
    Titem::give(builder->id, 87, 0, 1);
    place(builder, 4, 3);
    const Answer unhung = build(21, 4, 2, 45);
    EXPECT_EQ(unhung.code, 255);  // no wall above
    EXPECT_EQ(unhung.rot, 1045);
    // The refused mine is not taken from him, so the item is used up only when the mine is really
    // set.
    EXPECT_EQ(Titem::counttypeatplayer(builder->id, 87), 1);
}

TEST_F(gameBuild, WithoutAWrenchOnlyTheConsoleHearsOfIt) {
    Titem::freeatplayer(builder->id, 74);
    std::vector<std::string> lines;
    // The empty purse shows the order of the checks: even without money he hears nothing of the
    // price, because the wrench is looked for first.
    for (int money : {16000, 0}) {
        builder->money = money;
        lines = printed([&] { EXPECT_EQ(build(1, 5, 4).code, -1); });
        EXPECT_EQ(lines, std::vector<std::string>{"ERROR: Bob tries to build without having a wrench!"});
    }
    EXPECT_TRUE(Tdo::list.empty());
}

TEST_F(gameBuild, ScriptsDropOrRefuseRequests) {
    lua_pcmd(u"function onattempt(id, t, x, y, m) if t == 3 then return 1 end end", 0, 0);
    lua_pcmd(u"function onbuild(id, t, x, y, m, o) print('build '..t..' '..o) if t == 1 then return 1 end end", 0, 0);
    addhook(u"buildattempt", u"onattempt", 0);
    addhook(u"build", u"onbuild", 0);
    // Refusing the attempt hook drops the request without any answer, whereas refusing the build
    // hook is answered with code 0.
    EXPECT_EQ(build(3, 5, 4).code, -1);
    Answer refused;
    // The hook is already given the object's id, 1, so the object exists when the script runs.
    // After a refusal it has to be removed again and no money may be taken.
    EXPECT_EQ(printed([&] { refused = build(1, 5, 4); }), std::vector<std::string>{"build 1 1"});
    EXPECT_EQ(refused.code, 0);
    EXPECT_EQ(refused.money, 16000);
    EXPECT_TRUE(Tdo::list.empty());
    EXPECT_EQ(build(4, 5, 4).code, 10);
    // Types outside the table or without a name are not answered.
    for (int t : {-1, 16, 50, 200}) EXPECT_EQ(build(t, 5, 4).code, -1) << t;
}

TEST_F(gameBuild, DismantlingRemovesOnlyTheOwnObjectsOfTheType) {
    auto other = player(1, true);
    own(9, 1, 1);
    own(15, 2, 1);
    own(7, 3, 1);
    building(9, 7, 1, 1, other->id);
    // 65535 in both coordinates, the largest value two bytes can hold, stands for no tile and asks
    // for dismantling. Type 9 takes the builder's type 15 along with it, while his type 7 and the
    // other player's type 9 stay.
    game_build(builder->id, 0, 9, 65535, 65535, 0, 0, 0, 0, 1);
    std::vector<int> left;
    for (const auto& o : Tdo::list) left.push_back(o->typ);
    EXPECT_EQ(left, (std::vector<int>{7, 9}));
    EXPECT_EQ(Tdo::list.last()->player, other->id);
}

// A client checks nothing itself: it sends the request and makes what its
// server's answers tell, the money only for its own player.
TEST_F(gameBuild, AClientSendsItsRequestAndMakesWhatItsServerBuilt) {
    auto other = player(2);
    other->money = 500;
    become_client(builder);
    // The client sends even this hopeless request. The rotation goes out with 1000 added: 90 +
    // 1000 = 1090 is 0x0442, low byte first.
    game_build(builder->id, 1, 1, 4, 4, 0, 0, 0, 90, 1);  // his own tile, which the server refuses
    EXPECT_EQ(to_server(), (Bytes{34, 1, 4, 0, 4, 0, 0, 0x42, 0x04}));

    // The 100 given here as money must not be taken over, because a refusal is not to touch his
    // account.
    game_build(builder->id, 1, 250, 5, 4, 0, 100, 7, 0, 0);  // a refusal changes nothing
    EXPECT_EQ(builder->money, 16000);
    EXPECT_TRUE(Tdo::list.empty());

    // In a result the arguments after the tile are mode, money, object id and rotation. The client
    // uses the server's id 7 as it is, so that later messages about the object find it.
    game_build(builder->id, 1, 10, 5, 4, 3, 15000, 7, 90, 0);
    EXPECT_EQ(builder->money, 15000);
    auto site = Tdo::get(7);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->typ, 10);
    EXPECT_EQ(site->x, 5 * 32);
    EXPECT_EQ(site->y, 4 * 32);
    EXPECT_EQ(site->player, builder->id);
    EXPECT_EQ(site->mode, 3);
    EXPECT_EQ(site->health, 100);
    EXPECT_EQ(site->team, 1);
    EXPECT_EQ(site->rot, 90);

    game_build(other->id, 2, 8, 7, 7, 0, 100, 8, 45, 0);  // another's turret turns at random
    EXPECT_EQ(other->money, 500);
    auto turret = Tdo::get(8);
    ASSERT_TRUE(turret);
    EXPECT_EQ(turret->team, 2);
    // The 45 of the message is not used. A whole number of degrees from 1 to 360 is drawn and put
    // into both rotation fields, so the turret does not start by turning.
    EXPECT_EQ(turret->rot, turret->rrot);
    EXPECT_TRUE(turret->rot >= 1 && turret->rot <= 360 && turret->rot == static_cast<int>(turret->rot));

    // Mines: his own item is used up and his weapon waits; another's
    // inventory is his server's business, only his swing shows.
    Titem::give(builder->id, 77, 0, 1);
    Titem::give(other->id, 87, 0, 1);
    game_build(builder->id, 1, 20, 4, 4, 0, 15000, 9, 0, 0);
    EXPECT_EQ(Titem::counttypeatplayer(builder->id, 77), 0);
    EXPECT_EQ(builder->firetimer->time, ms + 40 * weapon_freq[77]);
    EXPECT_EQ(builder->knifeslash, 8.0f);
    game_build(other->id, 2, 21, 8, 7, 0, 0, 10, 1, 0);
    EXPECT_EQ(Titem::counttypeatplayer(other->id, 87), 1);
    EXPECT_EQ(other->knifeslash, 8.0f);
    EXPECT_EQ(Tdo::get(10)->rot, 1);
}

TEST_F(gameBuild, TheRequestMessageIsFloodGuarded) {
    set_sv_floodprot = 1;
    // Requests for his own tile, each refused with 255.
    Bytes body;
    // All 21 requests travel in one datagram, so the guard has to count messages and not
    // datagrams. 0xE8, 0x03 is 1000, a rotation of 0.
    for (int i = 0; i < 21; ++i) body.insert(body.end(), {34, 1, 4, 0, 4, 0, 0, 0xE8, 0x03});
    peer_of(builder).send(port, 2, {}, body);
    testpeer::readable(udp->fd(), 1000);
    game_net(0);
    const Bytes out = sent(builder);
    const Bytes refusal{34, static_cast<uint8_t>(builder->id), 1, 255, 4, 0, 4, 0, 0, 0xE8, 0x03, 0x80, 0x3E, 0, 0};
    // The length alone shows that 20 were answered and the last one dropped. In the refusal, 0x80,
    // 0x3E is the untouched 16000, and the closing zeros say that no object was made.
    ASSERT_EQ(out.size(), 20 * refusal.size());
    EXPECT_TRUE(std::equal(refusal.begin(), refusal.end(), out.begin()));
}

}  // namespace
}  // namespace zk::gametest
