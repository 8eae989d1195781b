// The script functions of images and tweens: their arguments, what reaches
// the players and the checks on the values scripts pass.
#include <cmath>
#include <string>

#include "core/transfer.h"
#include "lua/lua_host.h"
#include "objects/do_fixture.h"
#include "objects/tween.h"
#include "script_eval.h"
#include "testkit/scratch.h"

namespace zk::gametest {
namespace {

// Tweens and transfer records live in lists outside the script state, so a new state alone would
// not separate the tests; they are freed explicitly.
class luaScriptImage : public DoTest {
protected:
    void SetUp() override {
        DoTest::SetUp();
        lua_reset();
        Ttween::freeall();
    }
    void TearDown() override {
        Ttween::freeall();
        Tres::freeall();
        DoTest::TearDown();
    }
    static void lua_run(const std::string& code) { test::script_run(code); }
    static std::string eval(const std::string& expr) { return test::script_eval(expr); }
    // The modes come in list order, which shows both which tween was replaced and that a new one
    // joins at the end.
    static std::vector<int> tween_modes() {
        std::vector<int> modes;
        for (const auto& t : Ttween::list) modes.push_back(t->mode);
        return modes;
    }
};

TEST_F(luaScriptImage, ImagesAreMadeChangedAndToldToTheirViewers) {
    auto a = player(1, true), b = player(2, true);
    // An empty path makes no object: the script gets 0 and the console one error line.
    EXPECT_EQ(printed([] { lua_run("bad = image('', 0, 0, 1)"); })[0], "LUA ERROR: image - can't load image at ''");
    EXPECT_EQ(eval("bad"), "0");
    // The last argument limits the image to one viewer, so the message goes to b and a gets
    // nothing.
    lua_run("id = image('gfx/none.png', 10, 20, 2, " + std::to_string(b->id) + ")");
    EXPECT_EQ(eval("id"), "1");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(sent(b).size(), 23u);
    lua_run("imageframe(id, 1) imageframe(id, 0)");
    EXPECT_EQ(Tdo::get(1)->frame, 0);
    // Each change is its own message, even though the second undoes the first. The id 1 takes two
    // bytes, low byte first, and the frame is last.
    EXPECT_EQ(sent(b), msg({51, 7, 1, 0, 1, 51, 7, 1, 0, 0}));
    lua_run("imagehitzone(id, 3, 0, 0, -10, 4)");
    // The width was given as -10 and is kept as 10.
    EXPECT_EQ(Tdo::get(1)->col->w, 10);
    EXPECT_EQ(sent(a).size(), 12u);  // the hit zone reaches everybody
    lua_run("imagehitzone(id, 0, 5, 5, 5, 5)");
    EXPECT_FALSE(Tdo::get(1)->col);
    // Values that are not numbers change nothing.
    sent(b);
    // In Lua 0/0 is not a number and 1/0 is infinite. One bad argument drops the whole call, so
    // the valid ones beside it must not be applied either.
    lua_run("imagepos(id, 0/0, 1, 1) imagescale(id, 1/0, 1) imagealpha(id, -1/0) tween_move(id, 100, 0/0, 1)");
    // Nor do numbers beyond what a float holds.
    lua_run("imagealpha(id, 1e300) imagescale(id, 1, -1e39) tween_alpha(id, 100, 1e40)");
    EXPECT_TRUE(sent(b).empty());
    EXPECT_EQ(Tdo::get(1)->x, 10);
    EXPECT_TRUE(std::isfinite(Tdo::get(1)->alpha));
    EXPECT_TRUE(std::isfinite(Tdo::get(1)->scaley));
    EXPECT_TRUE(Ttween::list.empty());
    EXPECT_EQ(printed([] { lua_run("imagephysicsparent(id, 7, 0)"); })[0],
              "Physics Error: Physics Object (7) does not exist");
    lua_run("freeimage(id)");
    EXPECT_EQ(sent(b), msg({51, 6, 1, 0}));
    // The freed id 1 is given out again.
    EXPECT_EQ(eval("image('<light>', 0, 0, 3)"), "1");
}

TEST_F(luaScriptImage, ImageparamReadsTheRecordAndTheFile) {
    // The header below holds the width 0x28 = 40 and the height 0x1E = 30. Its length of 29 is
    // passed explicitly because the text contains zero bytes, at which a plain literal would end.
    testkit::ScratchFolder dir("script_image");
    // A picture header of 40 x 30 pixels.
    dir.put("gfx/p.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x28\0\0\0\x1e\x08\x06\0\0\0", 29));
    lua_run("id = image('gfx/p.png', 5, 6, 0) imagepos(id, 5, 6, 45)");
    EXPECT_EQ(eval("imageparam(id, 'x')"), "5");
    EXPECT_EQ(eval("imageparam(id, 'rot')"), "45");
    EXPECT_EQ(eval("imageparam(id, 'path')"), "gfx/p.png");
    EXPECT_EQ(eval("imageparam(id, 'width') .. 'x' .. imageparam(id, 'height')"), "40x30");
    EXPECT_EQ(eval("imageparam(id, 'framecount')"), "0");
    // An unknown name, an unknown id and the size of a file that is not there all give false
    // rather than an error.
    EXPECT_EQ(eval("imageparam(id, 'colour')"), "false");
    EXPECT_EQ(eval("imageparam(99, 'x')"), "false");
    lua_run("other = image('gfx/missing.png', 0, 0, 0)");
    EXPECT_EQ(eval("imageparam(other, 'width')"), "false");
}

TEST_F(luaScriptImage, TweensReplaceTheirKindAndReachTheViewers) {
    auto a = player(1, true);
    lua_run("id = image('gfx/x.png', 0, 0, 0)");
    sent(a);
    lua_run("tween_move(id, 1000, 50, 60) tween_rotate(id, 1000, 90)");
    EXPECT_EQ(tween_modes(), (std::vector<int>{0, 2}));
    // The time 1000 is 0x03E8 in four bytes, low byte first. The position 50 goes out as 50 +
    // 32768 = 0x8032, and the angle 90 as a quarter of 65536, 0x4000.
    EXPECT_EQ(sent(a), msg({0x36, 0, 201, 0, 0xE8, 3, 0, 0, 0x32, 0x80, 0x3C, 0x80, 0x36, 2, 201, 0, 0xE8, 3, 0, 0,
                           0x00, 0x40}));
    // A move with an angle also turns the image, so it shares a kind with both earlier tweens. The
    // rotation after it removes it again, and one tween of mode 2 is left.
    lua_run("tween_move(id, 1000, 50, 60, 180) tween_rotate(id, 500, 10)");
    EXPECT_EQ(tween_modes(), (std::vector<int>{2}));
    lua_run("tween_frame(id, 100, 3) tween_animate(id, 100, 300)");
    EXPECT_EQ(tween_modes(), (std::vector<int>{2, 8}));
    // The frame 300 is limited to 255, whereas the blue value 259 below keeps only its low byte,
    // 259 - 256 = 3.
    EXPECT_EQ(Ttween::list.last()->frame[1], 255);
    lua_run("tween_color(id, 100, 1, 2, 259) tween_scale(id, 100, 2, 3) tween_alpha(id, 100, 0.5) "
            "tween_rotateconstantly(id, 4)");
    // The constant rotation has taken the place of the rotation with mode 2 and stands last as
    // mode 3.
    EXPECT_EQ(tween_modes(), (std::vector<int>{8, 5, 6, 4, 3}));
    auto c = *++Ttween::list.begin();
    EXPECT_EQ(c->b[1], 3);
    EXPECT_EQ(c->r[0], 255);
    for (const auto& t : Ttween::list) EXPECT_EQ(t->sync, 1);
    sent(a);
    // Other objects take no tweens.
    auto wall = building(3, 1, 1);
    lua_run("tween_alpha(" + std::to_string(wall->id) + ", 100, 0) tween_move(77, 100, 1, 1)");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(Ttween::list.size(), 5u);
}

TEST_F(luaScriptImage, TweensReachOnlyTheViewersAndAReplacedMoveStops) {
    auto a = player(1, true), b = player(2, true);
    lua_run("id = image('gfx/x.png', 0, 0, 2, " + std::to_string(b->id) + ")");
    sent(a);
    sent(b);
    lua_run("tween_move(id, 1000, 100, 0, 90)");
    EXPECT_TRUE(sent(a).empty());
    EXPECT_EQ(sent(b).front(), 54);
    // The clock is set by hand: half of the 1000 ms gives half of the way to 100.
    ms = 500;
    Ttween::update();
    EXPECT_EQ(Tdo::get(1)->x, 50);
    // The rotation takes the turn away from the move, and the move with it.
    lua_run("tween_rotate(id, 1000, 10)");
    ms = 900;
    Ttween::update();
    // Had the move still been running, x would now be 90.
    EXPECT_EQ(Tdo::get(1)->x, 50);
}

}  // namespace
}  // namespace zk::gametest
