// The join in-process: the snapshot's conversions, records and chunks, and the
// steps that must answer nothing (requests cut short, strangers).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "console/settings.h"
#include "core/commandline.h"
#include "core/constants.h"
#include "core/state.h"
#include "game/player.h"
#include "game/session.h"
#include "game/stats.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/join.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/projectile.h"
#include "objects/wire.h"
#include "testkit/join_client.h"
#include "testkit/scratch.h"
#include "world/mapcycle.h"
#include "world/match.h"
#include "world/tiles.h"
#include "world/trigger.h"
#include "world/customtile.h"

#include "join_step.h"

namespace zk {
namespace {

TEST(JoinSnapshot, Conversions) {
    EXPECT_EQ(join_daylight(-1), 0);
    EXPECT_EQ(join_daylight(360), 361);
    EXPECT_EQ(join_bomb_clock(100000, 100000 - 12900), 12);
    EXPECT_EQ(join_bomb_clock(100000, 0), 0);
    EXPECT_EQ(join_score(-5), 995);
    // Rotations and object positions as every message writes them.
    EXPECT_EQ(wire_angle(-90.0f), 49152);
    EXPECT_EQ(wire_angle(720.0f), 0);
    EXPECT_EQ(wire_angle(360.0f), 0);
    EXPECT_EQ(wire_coord(-10.0f), 32758);
}

// The chunks written: each packet's section and count, and the records it holds.
struct Chunk {
    int section, count;
    size_t bytes;
};
std::vector<Chunk> chunks_of(Tudp_con& con) {
    std::vector<Chunk> out;
    for (const auto& p : con.out) {
        EXPECT_LE(p->size(), kUdpMaxPayload);
        EXPECT_EQ(p->id & 1, 0);  // reliable
        out.push_back({p->d[2], p->d[3], p->d.size()});
    }
    return out;
}

TEST(JoinSnapshot, ChunksFollowTheChunkSize) {
    auto con = Tudp_con::Create(0x7F000001, 5000);
    join_chunks(*con, 12, 23, 10, [](int i, Tudp_p& p) {
        p.wshort(static_cast<uint16_t>(i));
        p.wsstr(u"map");
    });
    auto c = chunks_of(*con);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].count, 10);
    EXPECT_EQ(c[1].count, 10);
    EXPECT_EQ(c[2].count, 3);
    EXPECT_EQ(c[3].count, 0);
    EXPECT_EQ(c[2].bytes, 4u + 3u * 6u);
    Tudp_con::free(con);
}

TEST(JoinSnapshot, LongRecordsStartAChunkEarlierWithConsistentCounts) {
    // Eight players whose two long names are 255 characters each do not fit
    // one datagram: the chunk ends early and the counts still add up.
    auto con = Tudp_con::Create(0x7F000001, 5001);
    const String name(255, u'a');
    const int record = 2 * (2 + 255) + 40;
    join_chunks(*con, 1, 8, 8, [&](int, Tudp_p& p) {
        p.wstr(name);
        p.wstr(name);
        for (int i = 0; i < 40; ++i) p.wbyte(0);
    });
    auto c = chunks_of(*con);
    int total = 0;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        EXPECT_GT(c[i].count, 0);
        EXPECT_EQ(c[i].bytes, 4u + static_cast<size_t>(c[i].count * record));
        total += c[i].count;
    }
    EXPECT_GT(c.size(), 2u);
    EXPECT_EQ(total, 8);
    EXPECT_EQ(c.back().count, 0);
    Tudp_con::free(con);
}

// The records of sections 5, 6 and 7 from the game's own objects.
TEST(JoinSnapshot, ObjectsProjectilesAndImagesAsRecords) {
    using testkit::Bytes;
    using testkit::Writer;
    do_setup();
    Tdo::freeall();
    Tpro::freeall();
    auto image = Tdo::add(3, 40, -10, 64);
    image->mode = 10;  // drawn relative to its parent
    image->parentId = 9;
    image->player = 2;
    image->rot = 90;
    image->path = u"gfx/logo.png";
    image->color = {255, 128, 0};
    image->alpha = 0.5f;
    image->scalex = image->scaley = 2;
    image->frame = 4;
    auto boxed = Tdo::add(4, 40, 100, 100);
    boxed->mode = 9;
    boxed->path = u"gfx/box.png";
    Tdoc::add(boxed, -4, -4, 8, 8)->mode = 1;
    for (int typ : {51, 52, 54, 51}) {
        auto g = Tpro::add(-1, typ, 5);
        g->x = 320.9f;
        g->y = -3;
        Tpro::list.remove(g);
        Tpro::glist.add(g);
    }

    auto con = Tudp_con::Create(0x7F000001, 5002);
    join_section_dynobjects(*con);
    join_section_projectiles(*con);
    join_section_images(*con);
    auto body = [&](size_t i) { return Bytes(con->out[i]->d.begin() + 4, con->out[i]->d.end()); };
    auto c = chunks_of(*con);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].section, 5);
    EXPECT_EQ(c[0].count, 2);
    Bytes objects = Writer().u16(3).u8(40).u8(0).u8(10).u16(32758).u16(32832).u8(2).u8(0);
    objects.insert(objects.end(), {0, 0, 0xB4, 0x42});  // 90.0f
    objects = Writer().raw(objects).u16(4).u8(40).u8(0).u8(9).u16(32868).u16(32868).u8(0).u8(0).i32(0);
    EXPECT_EQ(body(0), objects);
    EXPECT_EQ(c[1].count, 0);
    // The flare alone: fused grenades never reach a joiner.
    EXPECT_EQ(c[2].section, 6);
    EXPECT_EQ(c[2].count, 1);
    EXPECT_EQ(body(2), (Bytes{3, 54, 5, 64, 1, 0, 0}));
    EXPECT_EQ(c[3].count, 0);
    EXPECT_EQ(c[4].section, 7);
    EXPECT_EQ(c[4].count, 2);
    Bytes images = Writer().u16(3).sstr("gfx/logo.png").u8(255).u8(128).u8(0);
    for (float f : {0.5f, 2.0f, 2.0f}) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        images = Writer().raw(images).i32(static_cast<int32_t>(u));
    }
    // Mode 10 carries its parent; no physics parent, no shadow, no box.
    images = Writer().raw(images).u8(0).u16(4).u16(9).u8(0).u8(0).u8(0);
    // A new image is white, opaque and unscaled.
    images = Writer().raw(images).u16(4).sstr("gfx/box.png").u8(255).u8(255).u8(255);
    for (int i = 0; i < 3; ++i) images = Writer().raw(images).i32(0x3F800000);  // 1.0f
    // Mode 9 has no parent; the box at (-4, -4) travels as 32764 twice.
    images = Writer().raw(images).u8(0).u16(0).u8(0).u8(0).u8(1).u8(1).u16(32764).u16(32764).u16(8).u16(8);
    EXPECT_EQ(body(4), images);
    EXPECT_EQ(c[5].count, 0);
    Tudp_con::free(con);
    Tdo::freeall();
    Tpro::freeall();
}

// Sections 2 to 4 and 9 of the whole snapshot: living hostages, items lying
// on the map, entity states and changed tiles, each record as the client
// reads it; a dead hostage and a carried item stay out.
TEST(JoinSnapshot, HostagesItemsAndEntityStatesAsRecords) {
    using testkit::Bytes;
    using testkit::Writer;
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    Tpl::list.clear();
    Thostage::freeall();
    Titem::freeall();
    Tee::list.clear();
    auto alive = Thostage::add();
    alive->look = 3;
    alive->follow = 2;
    alive->x = 100.7f;
    alive->y = -5;
    Thostage::add()->health = 0;
    auto lying = Titem::add(7, 30, 4, 5);
    lying->ammoin = 30;
    lying->ammo = 90;
    Titem::add(8, 31, 6, 6)->player = 3;
    auto e = std::make_shared<Tee>();
    e->x = 12;
    e->y = 300;
    e->event = 2;
    Tee::list.add(e);
    // A changed tile carries the tile's state as it is now; one outside the
    // map carries zeros.
    map_create_arrays(4, 4);
    map_xsize = map_ysize = 3;
    map(2, 1) = 5;
    map_modifier(2, 1) = 128 + 2;
    map_data(2, 1) = std::make_shared<Tmap_d>();
    map_data(2, 1)->r = 10;
    map_data(2, 1)->g = 20;
    map_data(2, 1)->b = 30;
    map_data(2, 1)->overlay = 4;
    map_data(2, 1)->frame = 6;
    Tcustomtile::list.clear();
    for (uint16_t at : {2, 10}) {
        auto t = std::make_shared<Tcustomtile>();
        t->x = at;
        t->y = at == 2 ? 1 : at;
        t->oldvalue = 1;
        Tcustomtile::list.add(t);
    }

    auto con = Tudp_con::Create(0x7F000001, 5004);
    udp_con = con;
    join_send_snapshot(con, 1);
    udp_con = nullptr;
    std::map<int, std::vector<Bytes>> sections;  // section -> each chunk's count and records
    for (const auto& p : con->out) {
        const auto& d = p->d;
        if (d.size() >= 4 && d[0] == 252 && d[1] == 7 && ((d[2] >= 2 && d[2] <= 4) || d[2] == 9))
            sections[d[2]].push_back(Bytes(d.begin() + 3, d.end()));
    }
    EXPECT_EQ(sections[2], (std::vector<Bytes>{Writer().u8(1).u8(1).u8(100).u8(3).u8(2).u16(100).u16(0), {0}}));
    EXPECT_EQ(sections[3],
              (std::vector<Bytes>{Writer().u8(1).u16(7).u8(30).u16(4).u16(5).u16(30).u16(90), {0}}));
    EXPECT_EQ(sections[4], (std::vector<Bytes>{Writer().u8(1).u16(12).u16(300).u8(2), {0}}));
    EXPECT_EQ(sections[9], (std::vector<Bytes>{Writer()
                                                   .u8(2)
                                                   .u16(2).u16(1).u8(5).u8(2).u8(10).u8(20).u8(30).u8(4).u8(6)
                                                   .u16(10).u16(10).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0),
                                               {0}}));
    Tcustomtile::list.clear();
    map_create_arrays(0, 0);
    map_xsize = map_ysize = 0;

    Thostage::freeall();
    Titem::freeall();
    Tee::list.clear();
    Tudp_con::free(con);
    e_server = 0;
}

// The whole snapshot in-process: long account names end a chunk early with
// counts that still add up, and the map cycle goes out with its total and
// chunks of ten.
TEST(JoinSnapshot, LongNamesAndTheMapCycleInTheWholeSnapshot) {
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    Tpl::list.clear();
    auto con = Tudp_con::Create(0x7F000001, 5003);
    for (int i = 1; i <= 8; ++i) {
        auto p = Tpl::add(1, -1);
        p->name = u"p" + str(int32_t(i));
        p->korbname = String(255, u'k');
        p->steamname = String(255, u's');
        p->con = con;
    }
    const auto saved_cycle = map_cycle_noDouble;
    map_cycle_noDouble.clear();
    for (int i = 0; i < 23; ++i) map_cycle_noDouble.push_back(u"zk_map" + str(int32_t(i)));
    udp_con = con;
    join_send_snapshot(con, 1);
    udp_con = nullptr;

    std::vector<int> players, cycle;
    std::vector<uint8_t> cycle_head;
    for (const auto& p : con->out) {
        EXPECT_LE(p->size(), kUdpMaxPayload);
        const auto& d = p->d;
        if (d.size() < 4 || d[0] != 252 || d[1] != 7) continue;
        if (d[2] == 1) {
            players.push_back(d[3]);
            // Each record: id, two short texts, two long ones and numbers between.
            size_t at = 4;
            for (int r = 0; r < d[3]; ++r) {
                at += 1;
                at += 1 + d[at];
                at += 1 + d[at];
                at += 4 + 1;
                at += 2 + (d[at] | (d[at + 1] << 8));
                at += 8;
                at += 2 + (d[at] | (d[at + 1] << 8));
                at += 26;
            }
            EXPECT_EQ(at, d.size());
        }
        if (d[2] == 12 && d[3] == 255) cycle_head.assign(d.begin() + 3, d.end());
        else if (d[2] == 12) cycle.push_back(d[3]);
    }
    ASSERT_GT(players.size(), 2u);
    EXPECT_EQ(players.back(), 0);
    int total = 0;
    for (int n : players) total += n;
    EXPECT_EQ(total, 8);
    EXPECT_EQ(cycle_head, (std::vector<uint8_t>{255, 23, 0}));
    EXPECT_EQ(cycle, (std::vector<int>{10, 10, 3, 0}));

    map_cycle_noDouble = saved_cycle;
    Tpl::list.clear();
    Tudp_con::free(con);
    e_server = 0;
}

// The thirteen required fields of a join request, each on its own.
std::vector<testkit::Bytes> request_fields(const std::string& name) {
    using testkit::Writer;
    const std::string version = testkit::add_cipher("1.0.1.8", testkit::join_key(constants::kJoinVersionKey), 0);
    return {
        Writer().sstr(name),       Writer().sstr(""),   Writer().sstr(version), Writer().u16(1018),
        Writer().i32(0),           Writer().lstr("account"), Writer().u8(0),  Writer().lstr("steam"),
        Writer().i64(5),           Writer().sstr("spray.bmp"), Writer().sstr("p1"), Writer().sstr("p2"),
        Writer().sstr("\xFA" "1"),
    };
}

// A join step cut short at any boundary of its required fields (or inside a
// number) is refused as malformed and answers nothing.
TEST(JoinSteps, ARequestCutShortIsMalformedAndUnanswered) {
    using testkit::Bytes;
    using testkit::Writer;
    // A name the checks refuse, so that the whole request answers 22.
    const std::vector<Bytes> request = request_fields(std::string(26, 'n'));
    struct Case {
        std::string what;
        Bytes message;
        bool answered;
    };
    std::vector<Case> cases = {{"no step", {252}, false}};
    Bytes whole = {252, 1};
    for (size_t k = 0; k < request.size(); ++k) {
        cases.push_back({"request after " + std::to_string(k) + " fields", whole, false});
        // Inside a number: one byte short of it.
        if (request[k].size() > 1 && (k == 3 || k == 4))
            cases.push_back({"request inside field " + std::to_string(k), Writer().raw(whole).raw(Bytes(request[k].begin(), request[k].end() - 1)), false});
        whole.insert(whole.end(), request[k].begin(), request[k].end());
    }
    cases.push_back({"whole request", whole, true});
    cases.push_back({"map check after 0 fields", {252, 3}, false});
    cases.push_back({"map check after 1 field", Writer().u8(252).u8(3).sstr("sum"), false});
    cases.push_back({"map check after 2 fields", Writer().u8(252).u8(3).sstr("sum").sstr("answer"), false});
    cases.push_back({"map loaded after 0 fields", {252, 5}, false});
    cases.push_back({"downloads finished after 0 fields", {252, 51}, false});

    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto con = Tudp_con::Create(0x7F000001, 6000);
        const int result = run_join_step(con, c.message);
        if (c.answered) {
            EXPECT_EQ(result, kNetOk);
            ASSERT_EQ(con->out.size(), 1u);
            EXPECT_EQ(con->out[0]->d, (Bytes{252, 2, 22}));
        } else {
            EXPECT_EQ(result, kNetMalformed);
            EXPECT_TRUE(con->out.empty());
        }
        EXPECT_TRUE(Tpl::list.empty());
        Tudp_con::free(con);
    }
    e_server = 0;
}

// A player who reports his HTTP downloads finished, on his own connection,
// is admitted once more in a packet of its own and checks his map again.
TEST(JoinSteps, FinishedDownloadsRepeatTheAdmission) {
    using testkit::Writer;
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    Tpl::list.clear();
    const auto saved_map = set_sv_map;
    set_sv_map = {u"zk_m", u"zk_m"};
    auto con = Tudp_con::Create(0x7F000001, 6003);
    auto other = Tudp_con::Create(0x7F000001, 6004);
    auto p = Tpl::add(1, -1);
    ASSERT_TRUE(p);
    p->con = con;
    p->ip = con->ip;
    p->port = con->port;
    const auto id = static_cast<uint8_t>(p->id);
    struct Case {
        const char* what;
        std::shared_ptr<Tudp_con> from;
        uint8_t player;
        int httptransfer;
        bool answered;
    } cases[] = {
        {"from another connection", other, id, 1, false},
        {"an unknown player", con, 99, 1, false},
        {"no download running", con, id, 0, false},
        {"downloads finished", con, id, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p->httptransfer = c.httptransfer;
        p->httptransferdone = 0;
        con->out.clear();
        con->lp.reset();
        EXPECT_EQ(run_join_step(c.from, {252, 51, c.player}), kNetOk);
        EXPECT_TRUE(other->out.empty());
        if (!c.answered) {
            EXPECT_TRUE(con->out.empty());
            EXPECT_EQ(p->httptransferdone, 0);
            continue;
        }
        ASSERT_EQ(con->out.size(), 1u);
        EXPECT_EQ(con->out[0]->id % 2, 0);
        EXPECT_EQ(con->out[0]->d, testkit::Bytes(Writer().u8(252).u8(2).u8(0).u8(id).sstr("zk_m").sstr(
                                      to_latin1(join_nonce(con->ip, con->port)))));
        EXPECT_FALSE(con->lp);  // the next message starts a new packet
        EXPECT_EQ(p->httptransfer, 0);
        EXPECT_EQ(p->httptransferdone, 1);
    }
    Tpl::list.clear();
    Tudp_con::free(con);
    Tudp_con::free(other);
    set_sv_map = saved_map;
    e_server = 0;
}

// Requests refused by the state of the server: a leave or map change under
// way, a server for network accounts only, a full server.
TEST(JoinSteps, RequestsRefusedByTheServersState) {
    e_server = 1;
    set_silent = 0;
    set_debuglog = 0;
    Tpl::list.clear();
    const auto saved_max = set_sv_maxplayers;
    struct Case {
        const char* what;
        int leave, korbonly, maxplayers;
        uint8_t code;
        std::string reason;
    } cases[] = {
        {"leaving", 1, 0, 8, 8, "server is busy"},
        {"accounts only", 0, 1, 8, 2, "no registered K.O.R.B. user"},
        {"full", 0, 0, 0, 3, "server is full"},
    };
    testkit::Bytes message{252, 1};
    for (const auto& f : request_fields("Late")) message.insert(message.end(), f.begin(), f.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e_leave = c.leave;
        set_sv_korbonly[1] = static_cast<uint8_t>(c.korbonly);
        set_sv_maxplayers = {c.maxplayers, c.maxplayers};
        auto con = Tudp_con::Create(0x7F000001, 6010);
        const std::string out = testkit::capture_stdout([&] { EXPECT_EQ(run_join_step(con, message), kNetOk); });
        ASSERT_EQ(con->out.size(), 1u);
        EXPECT_EQ(con->out[0]->d, (testkit::Bytes{252, 2, c.code}));
        EXPECT_EQ(out, "JOIN FAILURE: Late (127.0.0.1:6010) can't join (" + c.reason + ")\n");
        EXPECT_TRUE(Tpl::list.empty());
        Tudp_con::free(con);
    }
    e_leave = 0;
    set_sv_korbonly[1] = 0;
    set_sv_maxplayers = saved_max;
    set_silent = 1;
    e_server = 0;
}

// A connection without a player proving the map gets no game state.
TEST(JoinSteps, AStrangerWithTheRightChecksumGetsNothing) {
    using testkit::Writer;
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    Tpl::list.clear();
    const auto saved_map = set_sv_map;
    const auto saved_sum = map_checksum;
    set_sv_map = {u"zk_m", u"zk_m"};
    map_checksum = u"c0ffee";
    auto con = Tudp_con::Create(0x7F000001, 6001);
    for (const testkit::Bytes& message : {testkit::Bytes(Writer().u8(252).u8(5).sstr("zk_m").sstr("c0ffee")),
                                          testkit::Bytes{252, 10}}) {
        EXPECT_EQ(run_join_step(con, message), kNetOk);
        EXPECT_TRUE(con->out.empty());
    }
    Tudp_con::free(con);
    set_sv_map = saved_map;
    map_checksum = saved_sum;
    e_server = 0;
}

// The optional groups are each read when enough bytes remain for them: after
// the join mode 6 bytes are too few for the screen size but hold the language.
TEST(JoinSteps, OptionalGroupsAreReadFromWhatRemains) {
    using testkit::Writer;
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    set_sv_maxplayers = {8, 8};
    Tpl::list.clear();
    testkit::Bytes message{252, 1};
    for (const auto& f : request_fields("Groups")) message.insert(message.end(), f.begin(), f.end());
    message = Writer().raw(message).u8(2).lstr("de").lstr("");
    auto con = Tudp_con::Create(0x7F000001, 6002);
    EXPECT_EQ(run_join_step(con, message), kNetOk);
    ASSERT_EQ(Tpl::list.size(), 1u);
    const auto& p = *Tpl::list.begin();
    EXPECT_EQ(p->net_joinmode, 2);
    EXPECT_EQ(p->screenResX, 0);
    EXPECT_EQ(p->screenResY, 0);
    EXPECT_EQ(p->localization, u"de");
    EXPECT_EQ(p->localization_iso, u"");
    EXPECT_EQ(p->screenWin, 0);
    Tpl::list.clear();
    Tudp_con::free(con);
    e_server = 0;
}

// Every step of 252 from one address counts on one guard: the 61st challenge
// within a minute is not answered, while join requests still are.
TEST(JoinSteps, TheChallengeLimitLeavesRequestsAnswered) {
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    set_sv_floodprot = 1;
    Tfloodguard::freeall();
    Tfloodvio::freeall();
    auto con = Tudp_con::Create(0x7F000001, 6003);
    for (int i = 1; i <= 61; ++i) {
        con->out.clear();
        con->lp = nullptr;
        EXPECT_EQ(run_join_step(con, {252, 0}), kNetOk);
        EXPECT_EQ(con->out.size(), i <= 60 ? 1u : 0u) << i;
    }
    testkit::Bytes message{252, 1};
    for (const auto& f : request_fields(std::string(26, 'n'))) message.insert(message.end(), f.begin(), f.end());
    EXPECT_EQ(run_join_step(con, message), kNetOk);
    ASSERT_EQ(con->out.size(), 1u);
    EXPECT_EQ(con->out[0]->d, (testkit::Bytes{252, 2, 22}));
    Tfloodguard::freeall();
    Tfloodvio::freeall();
    Tudp_con::free(con);
    e_server = 0;
}

// A reserved account on a full server: with -offline the first player without
// a reservation leaves at once; online a claim held for its confirmation
// makes nobody leave and is not refused as full, while an unreserved claim is.
TEST(JoinSteps, AReservedAccountMakesRoomOnlyWhenItCanBeTrusted) {
    struct Case {
        const char* what;
        int offline;
        int32_t claim;
        bool someone_left, refused_full;
    } cases[] = {
        {"offline, reserved", 1, 77, true, false},
        {"held online, reserved", 0, 77, false, false},
        {"held online, not reserved", 0, 88, false, true},
    };
    const int saved_offline = cmdl_offline;
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    set_sv_maxplayers = {2, 2};
    set_sv_reservations = u"5, 77";
    set_sv_checkkorblogin = 1;
    korb_ip = 0x7F000001;  // a master is known, so a claim is held for its check
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tkorb_ureq::list.clear();
        Tpl::list.clear();
        for (int32_t korbid : {5, 0}) {
            auto p = Tpl::add(1, -1);
            p->korbid = korbid;
        }
        cmdl_offline = c.offline;
        auto fields = request_fields("Reserved");
        fields[4] = testkit::Writer().i32(c.claim);
        testkit::Bytes message{252, 1};
        for (const auto& f : fields) message.insert(message.end(), f.begin(), f.end());
        auto con = Tudp_con::Create(0x7F000001, 6004);
        EXPECT_EQ(run_join_step(con, message), kNetOk);
        // The player without a reservation is the one to leave.
        bool unreserved = false, reserved = false;
        for (const auto& p : Tpl::list) {
            unreserved |= p->korbid == 0;
            reserved |= p->korbid == 5;
        }
        EXPECT_NE(unreserved, c.someone_left);
        EXPECT_TRUE(reserved);
        ASSERT_FALSE(con->out.empty());
        const auto& d = con->out[0]->d;
        EXPECT_EQ(d.size() >= 3 && d[0] == 252 && d[1] == 2 && d[2] == 3, c.refused_full);
        Tudp_con::free(con);
    }
    cmdl_offline = saved_offline;
    korb_ip = 0;
    Tkorb_ureq::list.clear();
    set_sv_reservations.clear();
    Tpl::list.clear();
    e_server = 0;
}

// A server that takes every join at once: up to 8 players, no flood
// guard, no map transfer, no online network, console lines shown or not.
void serve_plain_joins(int silent) {
    e_server = 1;
    set_silent = silent;
    set_debuglog = 0;
    set_sv_floodprot = 0;
    set_sv_maxplayers = {8, 8};
    set_sv_maptransfer = {0, 0};
    cmdl_offline = 1;
}

// A join request makes a player that counts only once its map check proves
// the address: before it the others do not hear of him and no statistics
// record is made for his account; a wrong answer removes him.
TEST(JoinSteps, AJoinIsAnnouncedAndRecordedOnlyOnceItsAddressIsProven) {
    const int saved_offline = cmdl_offline;
    serve_plain_joins(1);
    map_checksum = u"c0ffee";
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        Tpl::list.clear();
        Tstats_user::list.clear();
        auto fields = request_fields("Proven");
        fields[4] = testkit::Writer().i32(777);
        testkit::Bytes message{252, 1};
        for (const auto& f : fields) message.insert(message.end(), f.begin(), f.end());
        auto con = Tudp_con::Create(0x7F000001, 6010);
        auto other = Tudp_con::Create(0x7F000002, 6010);
        ASSERT_EQ(run_join_step(con, message), kNetOk);
        ASSERT_EQ(Tpl::list.size(), 1u);
        const int id = (*Tpl::list.begin())->id;
        EXPECT_FALSE(join_verified(id));
        EXPECT_TRUE(Tstats_user::list.empty());
        // The nonce of another address answers nothing here.
        const String nonce = join_nonce(right ? con->ip : other->ip, con->port);
        const std::string answer = testkit::nonce_answer(to_utf8(nonce));
        EXPECT_EQ(run_join_step(con, testkit::Writer().u8(252).u8(3).sstr("c0ffee").sstr(answer).u8(0)), kNetOk);
        EXPECT_EQ(join_verified(id), right);
        EXPECT_EQ(Tstats_user::list.size(), right ? 1u : 0u);
        EXPECT_EQ(Tpl::list.size(), right ? 1u : 0u);
        Tudp_con::free(con);
        Tudp_con::free(other);
    }
    cmdl_offline = saved_offline;
    Tpl::list.clear();
    Tstats_user::list.clear();
    e_server = 0;
}

// The line about a joiner's accounts shows the platform name it sent with
// every control character as "?", so that it cannot end the line and forge
// another.
TEST(JoinSteps, TheJoinersAccountLineCannotBeForged) {
    const int saved_offline = cmdl_offline;
    serve_plain_joins(0);
    Tpl::list.clear();
    auto fields = request_fields("Proven");
    fields[7] = testkit::Writer().lstr("st\neam");
    testkit::Bytes message{252, 1};
    for (const auto& f : fields) message.insert(message.end(), f.begin(), f.end());
    auto con = Tudp_con::Create(0x7F000001, 6011);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(run_join_step(con, message), kNetOk);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Proven is using IP 127.0.0.1:6011, no K.O.R.B. ID and Steam ID #5 (st?eam)\n"),
              std::string::npos)
        << out;
    Tudp_con::free(con);
    cmdl_offline = saved_offline;
    set_silent = 1;
    Tpl::list.clear();
    e_server = 0;
}

// Without a free player id the joiner is refused as on a full server.
TEST(JoinSteps, NoFreePlayerIdRefusesWithCodeThree) {
    e_server = 1;
    set_silent = 1;
    set_debuglog = 0;
    Tpl::list.clear();
    for (int i = 1; i <= 32; ++i) Tpl::add(0, i);
    auto con = Tudp_con::Create(0x7F000001, 6005);
    JoinRequest r;
    r.name = u"Late";
    EXPECT_EQ(join_create_player(r, con), 0);
    ASSERT_EQ(con->out.size(), 1u);
    EXPECT_EQ(con->out[0]->d, (testkit::Bytes{252, 2, 3}));
    EXPECT_EQ(Tpl::list.size(), 32u);
    Tpl::list.clear();
    Tudp_con::free(con);
    e_server = 0;
}

}  // namespace
}  // namespace zk
