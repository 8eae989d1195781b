// Tweens of script images and HUD texts: the step, conflicts, removal, the
// body of message 54 on both sides and the HUD text tween commands.
#include "do_fixture.h"

#include "client/gui/hudtext.h"
#include "objects/image.h"
#include "objects/tween.h"
#include "net/udp/udp.h"

namespace zk::gametest {
namespace {

class objectsTween : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        Ttween::freeall();
        hud_pxm_txt.fill(u"");
        hud_pxm_x.fill(0);
        hud_pxm_y.fill(0);
        hud_pxm_alpha.fill(0);
    }
    void TearDown() override {
        Ttween::freeall();
        e_player.reset();
        DoTest::TearDown();
    }
    static TdoRef image(float rot = 0) {
        auto o = Tdo::get(dimg_create(u"gfx/x.png", -1, 0, 0, 100, 100));
        o->rot = rot;
        return o;
    }
    static TtweenRef tween(const TdoRef& o, int mode, int duration) {
        auto t = Ttween::addtween(o, mode);
        t->duration = duration;
        t->sync = 1;
        return t;
    }
    static Bytes body(Ttween& t) {
        Tudp_p p;
        t.send(p);
        return p.d;
    }
    static void receive(const Bytes& body) {
        Tudp_p p;
        p.d = body;
        Ttween::receive(p);
    }
    static void at(int32_t when) {
        ms = when;
        Ttween::update();
    }
};

TEST_F(objectsTween, ARotationTakesTheShorterWayRound) {
    auto a = player(1, true);
    auto o = image(350);
    sent(a);
    auto t = tween(o, TWEEN_ROTATE, 1000);
    t->rot = {350, 10};
    image_send_tween(*t);
    const int target = 200 + o->id;
    EXPECT_EQ(sent(a), msg({0x36, 0x02, target & 0xFF, target >> 8, 0xE8, 0x03, 0, 0, 0x1C, 0x07}));
    at(500);
    EXPECT_FLOAT_EQ(o->rot, 360);
    at(1000);
    EXPECT_FLOAT_EQ(o->rot, 370);
    at(1001);
    EXPECT_TRUE(Ttween::list.empty());

    t = tween(o, TWEEN_ROTATE, 1000);
    t->rot = {10, 350};
    at(2001);
    EXPECT_FLOAT_EQ(o->rot, -10);
}

TEST_F(objectsTween, ConflictingTweensOfOneTargetReplaceEachOther) {
    struct Case {
        int running, added;
        bool kept;
    } cases[] = {{1, 0, false}, {0, 1, false}, {0, 2, true}, {1, 2, false}, {3, 1, false}, {2, 3, false},
                 {1, 4, true},  {4, 4, false}, {5, 6, true}, {7, 8, false}, {8, 7, false}, {6, 7, true}};
    for (const auto& c : cases) {
        auto o = image();
        auto first = Ttween::addtween(o, c.running);
        Ttween::addtween(o, c.added);
        EXPECT_EQ(Ttween::list.contains(first.get()), c.kept) << c.running << " then " << c.added;
        Ttween::freeall();
    }
    // Other images, and HUD texts by their id, are targets of their own;
    // frame and animate conflict only on images.
    auto o1 = image(), o2 = image();
    Ttween::addtween(o1, 0);
    Ttween::addtween(o2, 0);
    Ttween::addtween(nullptr, 7, -3);
    Ttween::addtween(nullptr, 8, -3);
    Ttween::addtween(nullptr, 0, -3);
    Ttween::addtween(nullptr, 0, -4);
    EXPECT_EQ(Ttween::list.size(), 6u);
    Ttween::addtween(nullptr, 0, -3);
    EXPECT_EQ(Ttween::list.size(), 6u);
    // Only script images take tweens.
    EXPECT_EQ(Ttween::addtween(building(8, 1, 1), 0), nullptr);
    EXPECT_EQ(Ttween::addtween(nullptr, 0), nullptr);
}

TEST_F(objectsTween, ALateJoinerGetsTheTimeLeft) {
    auto o = image();
    auto t = tween(o, TWEEN_MOVE, 1000);
    t->x = {100, 132.9f};
    t->y = {100, -40000};
    ms = 600;
    const int target = 200 + o->id;
    EXPECT_EQ(body(*t), msg({0, target & 0xFF, target >> 8, 0x90, 0x01, 0, 0, 0x84, 0x80, 0, 0}));
    ms = 1000;
    EXPECT_EQ(body(*t)[3], 1);
    ms = 5000;
    EXPECT_EQ(body(*t)[3], 1);
    // An animation carries its whole length; a constant turn its speed.
    auto a = tween(o, TWEEN_ANIMATE, 1000);
    a->frame = {0, 7};
    EXPECT_EQ(body(*a), msg({8, target & 0xFF, target >> 8, 0xE8, 0x03, 0, 0, 7}));
    auto r = tween(o, TWEEN_ROTATECONSTANTLY, 0);
    r->rot[1] = 2;
    EXPECT_EQ(body(*r), msg({3, target & 0xFF, target >> 8, 0, 0, 0, 0x40}));
    // An image tween that lost its image still writes a target, with the
    // error line.
    auto s = tween(o, TWEEN_ALPHA, 1000);
    s->alpha[1] = 0.5f;
    Tdo::free(o->id, -1);
    auto stray = std::make_shared<Ttween>();
    stray->hudtext = 1;
    stray->mode = TWEEN_ALPHA;
    stray->alpha[1] = 0.5f;
    Bytes b;
    auto lines = printed([&] { b = body(*stray); });
    EXPECT_EQ(b, msg({4, 200, 0, 1, 0, 0, 0, 127}));
    EXPECT_EQ(lines[0], "ERROR: Sending invalid tween data! oops!");
}

TEST_F(objectsTween, TheStepAppliesEveryProperty) {
    auto o = image();
    auto move = tween(o, TWEEN_MOVE, 1000);
    move->x = {100, 200};
    move->y = {100, 0};
    auto alpha = tween(o, TWEEN_ALPHA, 1000);
    alpha->alpha = {1, 0};
    auto colour = tween(o, TWEEN_COLOR, 1000);
    colour->r = {255, 0};
    colour->g = {0, 255};
    colour->b = {0, 0};
    auto scale = tween(o, TWEEN_SCALE, 1000);
    scale->sx = {1, 3};
    scale->sy = {1, 0};
    auto spin = tween(o, TWEEN_ROTATECONSTANTLY, 0);
    spin->rot[1] = 2;
    auto anim = tween(o, TWEEN_ANIMATE, 100);
    at(250);
    EXPECT_FLOAT_EQ(o->x, 125);
    EXPECT_FLOAT_EQ(o->y, 75);
    EXPECT_FLOAT_EQ(o->alpha, 0.75f);
    EXPECT_EQ(o->color, (std::array<int, 3>{191, 63, 0}));
    EXPECT_FLOAT_EQ(o->scalex, 1.5f);
    EXPECT_FLOAT_EQ(o->rot, 2);
    at(260);
    EXPECT_FLOAT_EQ(o->rot, 4);  // per frame, whatever the frame's length
    at(1001);
    // The timed ones are done; the endless ones run on.
    EXPECT_FLOAT_EQ(o->x, 200);
    EXPECT_EQ(o->color, (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Ttween::list.size(), 2u);
    EXPECT_TRUE(Ttween::list.contains(spin.get()) && Ttween::list.contains(anim.get()));
    // A tween without length puts the end values in place at once.
    auto now = tween(o, TWEEN_SCALE, 0);
    now->sx = {1, 4};
    at(1001);
    EXPECT_FLOAT_EQ(o->scalex, 4);
    // A mode beyond the table goes in its first step.
    Ttween::addtween(o, 9);
    at(1002);
    EXPECT_EQ(Ttween::list.size(), 2u);
}

TEST_F(objectsTween, TweensGoWithTheirImage) {
    auto hud = Ttween::addtween(nullptr, TWEEN_ALPHA, -1);
    hud->duration = 1000;
    // Freed, destroyed or replaced under its id, or all objects at once.
    auto o = image();
    tween(o, TWEEN_ROTATECONSTANTLY, 0);
    Tdo::free(o->id, 40);
    o = image();
    tween(o, TWEEN_ANIMATE, 100);
    Tdo::kill(o->id, 0);
    o = image();
    tween(o, TWEEN_ANIMATE, 100);
    Tdo::add(o->id, 8, 0, 0);
    o = image();
    tween(o, TWEEN_ANIMATE, 100);
    const size_t timers = Ttimer::list.size();
    Tdo::freeall();
    EXPECT_EQ(Ttimer::list.size(), timers - 1);
    ASSERT_EQ(Ttween::list.size(), 1u);
    EXPECT_EQ(Ttween::list.first(), hud);
    // Setting a HUD text drops its tweens.
    Ttween::freehudtext(1);
    EXPECT_TRUE(Ttween::list.empty());
}

TEST_F(objectsTween, HudTextTweens) {
    hud_pxm_txt[3] = u"\u00A9255000000Hello";
    auto c = Ttween::addtween(nullptr, TWEEN_COLOR, -3);
    c->duration = 1000;
    c->r = {255, 0};
    c->g = {0, 255};
    auto m = Ttween::addtween(nullptr, TWEEN_MOVE, -3);
    m->duration = 1000;
    m->x = {0, 100};
    m->y = {10, 20};
    auto a = Ttween::addtween(nullptr, TWEEN_ALPHA, -3);
    a->duration = 1000;
    a->alpha = {0, 1};
    Ttween::addtween(nullptr, TWEEN_SCALE, -3);
    Ttween::addtween(nullptr, TWEEN_MOVE, -200);
    at(500);
    EXPECT_EQ(hud_pxm_txt[3], u"\u00A9127127000Hello");
    EXPECT_EQ(hud_pxm_x[3], 50);
    EXPECT_EQ(hud_pxm_y[3], 15);
    EXPECT_FLOAT_EQ(hud_pxm_alpha[3], 0.5f);
    EXPECT_EQ(Ttween::list.size(), 3u);  // a scale has no meaning for a text
    at(1000);
    EXPECT_EQ(hud_pxm_txt[3], u"\u00A9000255000Hello");
    at(1001);
    EXPECT_TRUE(Ttween::list.empty());
    // A text without colour code gets one.
    hud_pxm_txt[4] = u"Hi";
    Ttween::addtween(nullptr, TWEEN_COLOR, -4);
    at(1002);
    EXPECT_EQ(hud_pxm_txt[4], u"\u00A9000000000Hi");
}

TEST_F(objectsTween, AClientStartsTheTweenItReceives) {
    e_server = 0;
    auto o = image();
    o->x = 10;
    o->alpha = 0.5f;
    ASSERT_EQ(o->id, 1);
    receive(msg({TWEEN_MOVE, 200 + 1, 0, 0xE8, 3, 0, 0, 0x64, 0x80, 0xC8, 0x80}));
    receive(msg({TWEEN_ALPHA, 200 + 1, 0, 0xE8, 3, 0, 0, 255}));
    receive(msg({TWEEN_ROTATECONSTANTLY, 200 + 1, 0, 0, 0, 0, 0x40}));
    ASSERT_EQ(Ttween::list.size(), 3u);
    auto it = Ttween::list.begin();
    auto move = *it;
    auto alpha = *++it;
    auto spin = *++it;
    EXPECT_EQ(move->_do, o);
    EXPECT_EQ(move->duration, 1000);
    EXPECT_EQ(move->x, (std::array<float, 2>{10, 100}));
    EXPECT_EQ(move->y, (std::array<float, 2>{100, 200}));
    EXPECT_EQ(alpha->alpha, (std::array<float, 2>{0.5f, 1}));
    EXPECT_FLOAT_EQ(spin->rot[1], 2);
    // A HUD text starts where the text stands, in its colour.
    hud_pxm_x[5] = 7;
    hud_pxm_txt[5] = u"\u00A9001002003x";
    receive(msg({5, 195, 0, 0xE8, 3, 0, 0, 9, 8, 7}));
    auto c = Ttween::list.last();
    EXPECT_EQ(c->hudtext, -5);
    EXPECT_EQ(c->r, (std::array<uint8_t, 2>{1, 9}));
    EXPECT_EQ(c->b, (std::array<uint8_t, 2>{3, 7}));
    // A short body reads as zeros; a missing image takes nothing in.
    receive(msg({6, 250, 0}));
    EXPECT_EQ(Ttween::list.size(), 4u);
}

TEST_F(objectsTween, HudTextTweenCommands) {
    auto a = player(1, true), b = player(2, true);
    run("hudtxtmove 0 5 1000 100 200");
    EXPECT_EQ(sent(a), msg({0x36, 0x00, 0xC3, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x64, 0x80, 0xC8, 0x80}));
    EXPECT_EQ(sent(b).size(), 12u);
    run("hudtxtalphafade 2 0 500 0.5");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(sent(b), msg({0x36, 4, 200, 0, 0xF4, 1, 0, 0, 127}));
    run("hudtxtcolorfade 0 199 -5 1 2 259");
    EXPECT_EQ(sent(a), msg({0x36, 5, 1, 0, 1, 0, 0, 0, 1, 2, 3}));
    // The dedicated server keeps no copy.
    EXPECT_TRUE(Ttween::list.empty());
    for (const char* line : {"hudtxtmove 0 200 1000 1 1", "hudtxtmove 0 -1 1000 1 1"}) {
        auto lines = printed([&] { run(line); });
        EXPECT_EQ(lines[0], "ERROR: hudtxtmove - text id out of bounds (0-199 expected)!") << line;
    }
    EXPECT_EQ(printed([] { run("hudtxtcolorfade 0 999 1 1 1 1"); })[0],
              "ERROR: hudtxtcolorfade - text id out of bounds (0-199 expected)!");
    EXPECT_TRUE(sent(a).empty());
    // Nothing at all without a hosted game.
    e_state_set = 0;
    run("hudtxtmove 0 5 1000 100 200");
    EXPECT_TRUE(sent(a).empty());
}

}  // namespace
}  // namespace zk::gametest
