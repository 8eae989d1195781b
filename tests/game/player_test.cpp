// The player record and the player list: ids, look-ups, counts, a fresh
// record, the special byte, voice mute, sprays and the per-round counters.
#include "game_fixture.h"

#include "core/bank_compress.h"

namespace zk::gametest {
namespace {

// Builds player records through the fixture's player() and Tpl::add and reads them back through
// the static look-ups and counts of Tpl. The list is empty when a test begins and ids are handed
// out from 1 up, so the tests lean on creation order: the first player made has id 1. Records are
// shared pointers, so one held locally can outlive its place in the list, and several checks
// depend on that.
class gamePlayer : public GameTest {};

TEST_F(gamePlayer, IdsAreTheLowestFreeAndReused) {
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(player()->id, i);
    EXPECT_EQ(player()->id, 32);
    EXPECT_EQ(Tpl::free(5), 1);
    EXPECT_EQ(Tpl::free(5), 0);
    EXPECT_EQ(player()->id, 5);
    // Starts as a real record, so the null afterwards must come from Tpl::add. With 32 players
    // mode 1 finds no free id and leaves the list as it was.
    std::shared_ptr<Tpl> none = std::make_shared<Tpl>();
    auto lines = printed([&] { none = Tpl::add(1, -1); });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Tpl.add - unable to get free id (Cset_playeridlimit=32)"});
    EXPECT_EQ(Tpl::list.size(), 32u);
    // Mode 0 takes the given id, or 0, which no look-up finds.
    auto unnumbered = Tpl::add(0, -1);
    EXPECT_EQ(unnumbered->id, 0);
    EXPECT_EQ(Tpl::get(0), nullptr);
    EXPECT_EQ(Tpl::add(0, 40)->id, 40);
}

TEST_F(gamePlayer, LookUpByIdFollowsRecordsThatComeGoAndChangeTheirId) {
    auto a = player(), b = player();
    EXPECT_EQ(Tpl::get(a->id), a);  // found, and remembered
    EXPECT_EQ(Tpl::get(a->id), a);
    Tpl::free(a->id);
    EXPECT_EQ(Tpl::get(1), nullptr);
    auto c = player();  // takes id 1 again
    EXPECT_EQ(Tpl::get(1), c);
    // The id changes in the record itself, without the list being told, so a remembered place for
    // id 1 has to be checked against the record before it is returned.
    c->id = 7;
    EXPECT_EQ(Tpl::get(1), nullptr);
    EXPECT_EQ(Tpl::get(7), c);
    EXPECT_EQ(Tpl::get(b->id), b);
    EXPECT_EQ(Tpl::get(40), nullptr);  // no place is kept for ids above 32
    // c still keeps the record alive here, so being alive is not enough for a look-up: the record
    // must still be in the list.
    Tpl::list.remove(c);
    EXPECT_EQ(Tpl::get(7), nullptr);
}

TEST_F(gamePlayer, AFreshRecord) {
    const size_t timers = Ttimer::list.size();
    ms = 50000;
    auto p = Tpl::add(1, -1);
    EXPECT_EQ(Ttimer::list.size(), timers + 9);
    EXPECT_EQ(p->votemap, 65535);
    EXPECT_EQ(p->maxhealth, 100);
    EXPECT_EQ(p->health, 0);
    EXPECT_EQ(p->team, 0);
    EXPECT_FLOAT_EQ(p->deadTime, 100000);
    EXPECT_EQ(p->net_lastmsg->elapsed(), 10000);
    EXPECT_EQ(p->firetimer->elapsed(), 0);
    EXPECT_EQ(p->roundStats->GetValue(u"Kills"), 0);
    // p still holds the record, so the nine timers must be taken off by Tpl::free itself, not by
    // the end of the record.
    Tpl::free(p->id);
    EXPECT_EQ(Ttimer::list.size(), timers);
    // A record that went without `free` still takes its timers with it.
    { auto q = Tpl::add(1, -1); Tpl::list.clear(); }
    EXPECT_EQ(Ttimer::list.size(), timers);
}

TEST_F(gamePlayer, FreeingClearsVotesForThePlayer) {
    auto a = player(), b = player(), c = player();
    a->votekick = 2;
    c->votekick = 2;
    b->votekick = 1;
    Tpl::free(2);
    EXPECT_EQ(a->votekick, 0);
    EXPECT_EQ(c->votekick, 0);
    Tpl::free(9);  // nobody: only the vote cleanup
    EXPECT_EQ(Tpl::list.size(), 2u);
}

TEST_F(gamePlayer, LookUpsByNameIdAndAddress) {
    for (int i = 0; i < 7; ++i) player();
    Tpl::get(3)->name = u"Ann";
    Tpl::get(4)->name = u"12";
    struct Case {
        const char16_t* text;
        int id;
    } cases[] = {{u"7", 7}, {u"07", 0}, {u" 7", 0}, {u"+7", 0}, {u"7x", 0}, {u"Ann", 3}, {u"ann", 0},
                 {u"12", 4}, {u"0", 0},  {u"-3", 0}};
    // Text counts as an id only when it is written exactly as the number is: "7" finds player 7,
    // "07" does not. "12" is found as a name, since there is no player 12.
    for (const auto& c : cases) {
        auto p = Tpl::getbystring(c.text);
        EXPECT_EQ(p ? p->id : 0, c.id) << to_latin1(c.text);
    }
    auto joined = player(1, true);
    EXPECT_EQ(Tpl::getbyipport(joined->ip, joined->port), joined);
    // Only the low 16 bits of the port matter, and adding 65536 leaves them unchanged.
    EXPECT_EQ(Tpl::getbyipport(joined->ip, joined->port + 65536), joined);
    EXPECT_EQ(Tpl::getbycon(joined->con.get()), joined);
    EXPECT_EQ(Tpl::getcon(joined->id), joined->con);
    EXPECT_EQ(Tpl::getcon(30), nullptr);
    joined->bot = 1;
    EXPECT_EQ(Tpl::getbot(joined->id), joined);
    EXPECT_EQ(Tpl::getbot(1), nullptr);
}

TEST_F(gamePlayer, Counts) {
    struct P {
        int team, bot, health, look, tx, ty;
    } ps[] = {{1, 0, 100, 1, 2, 2}, {1, 1, 0, 2, 2, 2}, {2, 0, 50, 1, 3, 3}, {3, 1, 10, 1, 9, 9}, {0, 0, 100, 1, 2, 3}};
    for (const auto& d : ps) {
        auto p = player(d.team);
        p->bot = d.bot;
        p->health = d.health;
        p->look = d.look;
        p->tilex = d.tx;
        p->tiley = d.ty;
    }
    EXPECT_EQ(Tpl::count_t(), 2);
    EXPECT_EQ(Tpl::count_ct(), 2);  // the VIP counts
    EXPECT_EQ(Tpl::count_t_nobot(), 1);
    EXPECT_EQ(Tpl::count_ct_nobot(), 1);
    EXPECT_EQ(Tpl::count_t_bot(), 1);
    EXPECT_EQ(Tpl::count_ct_bot(), 1);
    EXPECT_EQ(Tpl::count_look(1, 1), 1);
    EXPECT_EQ(Tpl::count_look(2, 1), 1);
    EXPECT_EQ(Tpl::count_look(3, 1), 2);
    EXPECT_EQ(Tpl::count_living(0), 4);
    EXPECT_EQ(Tpl::count_living(1), 1);
    EXPECT_EQ(Tpl::count_living(2), 2);
    EXPECT_EQ(Tpl::count_living(5), 0);
    EXPECT_EQ(Tpl::count_living(-1), 0);
    EXPECT_EQ(Tpl::count_in_area(2, 2, 0, 0), 1);  // the dead player on the tile does not count
    // The range goes to each side: 2 around tile (2, 2) reaches (4, 4), which takes in (3, 3) and
    // (2, 3).
    EXPECT_EQ(Tpl::count_in_area(2, 2, 2, 2), 3);
    EXPECT_EQ(Tpl::count_in_area(2, 2, 8, 8), 4);
    EXPECT_EQ(Tpl::count_in_area(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), 0);
}

TEST_F(gamePlayer, SpecialByte) {
    auto t = player(1);
    t->bomb = 1;
    t->gasmask = 1;
    t->flashlight = 1;
    // 49 is 1 for the bomb, 16 for the gas mask and 32 for the flashlight. The flag is 8, and 2
    // and 4 cover nv and the VIP team.
    EXPECT_EQ(t->getspecialbyte(), 49);
    auto vip = player(3);
    vip->nv = 1;
    vip->flag = 1;
    EXPECT_EQ(vip->getspecialbyte(), 2 + 4 + 8);

    // Received: the bomb comes with its item; the first three bits only set.
    auto r = player(1);
    r->setspecialbyte(1 | 8 | 16);
    EXPECT_EQ(r->bomb, 1);
    EXPECT_EQ(r->getweapon(55) != nullptr, true);
    EXPECT_EQ(r->flag + r->gasmask, 2);
    r->setspecialbyte(0);
    EXPECT_EQ(r->bomb, 1);
    EXPECT_EQ(r->flag + r->gasmask + r->flashlight, 0);
    auto ct = player(2);
    // Bit 1 depends on the team: it set the bomb above and sets defuse here. The same byte turns
    // team 2 into team 3 with 200 armour.
    ct->setspecialbyte(1 | 2 | 4);
    EXPECT_EQ(ct->defuse, 1);
    EXPECT_EQ(ct->nv, 1);
    EXPECT_EQ(ct->team, 3);
    EXPECT_EQ(ct->armor, 200);
    ct->setspecialbyte(0);
    EXPECT_EQ(ct->defuse + ct->nv, 2);
    EXPECT_EQ(ct->team, 3);
}

TEST_F(gamePlayer, VoiceMute) {
    auto a = player(), b = player();
    EXPECT_EQ(Tpl::getMuteByID(a->id), 0);
    EXPECT_EQ(Tpl::getMuteByID(9), 1);
    b->setMute(1);
    EXPECT_EQ(b->getMute(), 1);
    Tpl::setMuteAll(1);
    EXPECT_EQ(a->getMute(), 1);
    // The table is indexed by both ids, so freeing player 1 has to clear the entries on either
    // side, or the next player with id 1 would inherit the mutes.
    set_server_voicemute(a->id, 5) = 1;
    set_server_voicemute(5, a->id) = 1;
    Tpl::free(a->id);
    auto again = player();
    EXPECT_EQ(again->id, 1);
    EXPECT_EQ(set_server_voicemute(1, 5), 0);
    EXPECT_EQ(set_server_voicemute(5, 1), 0);
    EXPECT_EQ(again->getMute(), 0);
}

TEST_F(gamePlayer, SprayLogos) {
    auto p = player();
    p->setspray(u"logo.bmp", 3);  // the server loads no picture: nothing changes
    EXPECT_EQ(p->spraybank, nullptr);
    EXPECT_EQ(p->getspray(), 0);
    p->spraybank = std::make_shared<Bank>(CompressBank(Bank(1000)));
    EXPECT_EQ(p->getspray(), 0);
    p->spraybank = std::make_shared<Bank>(Bank(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(p->getspray(), 0);
    // getspray accepts this bank, which unpacks to 1024 bytes, but not the one of 1000 bytes
    // above.
    p->spraybank = std::make_shared<Bank>(CompressBank(Bank(1024)));
    EXPECT_EQ(p->getspray(), 1);
    struct Case {
        int index;
        std::array<int, 3> rgb;
    } cases[] = {{9, {33, 36, 33}}, {-1, {255, 182, 24}}, {1, {0, 60, 255}}, {7, {33, 36, 33}}};
    for (const auto& c : cases)
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(spray_colour(c.index, ch), c.rgb[static_cast<size_t>(ch)]) << c.index;
}

TEST_F(gamePlayer, RoundCounters) {
    StatsMap s;
    EXPECT_EQ(s.GetValue(u"Kills"), 0);
    s.IncValue(u"Kills", 2);
    s.IncValue(u"Kills", 1);
    // A counter may go below zero, and a name not seen before starts from 0.
    s.IncValue(u"DamageTaken", -5);
    EXPECT_EQ(s.GetValue(u"Kills"), 3);
    EXPECT_EQ(s.GetValue(u"DamageTaken"), -5);
    s.clear();
    EXPECT_EQ(s.GetValue(u"Kills"), 0);
}

}  // namespace
}  // namespace zk::gametest
