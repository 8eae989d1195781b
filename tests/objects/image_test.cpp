// Script images: creation, the look setters with their messages 51 and 59,
// who is told, freeing, physics parents and the image set-up.
#include "do_fixture.h"

#include <functional>

#include "core/transfer.h"
#include "objects/image.h"

namespace zk::gametest {
namespace {

// Checks what images keep in their records and what the players are told about them. The tests
// create images, call the setters and compare the record or the bytes in a player's buffer, which
// `sent` empties on reading. Creation, look and freeing go out as message 51 with a subtype in the
// second byte, while `dimg_col` has message 59 to itself.
class objectsImage : public DoTest {
protected:
    void TearDown() override {
        Tres::freeall();
        DoTest::TearDown();
    }
};

TEST_F(objectsImage, EveryChangeIsToldByteForByte) {
    auto a = player(1, true);
    const int id = image_create(u"gfx/x.png", 3, 0, 100.7f, -5);
    ASSERT_EQ(id, 1);
    // The id and the positions are 16 bits, low byte first, and a position has 0x8000 added so
    // that negatives fit: 100 becomes 0x8064 and -5 becomes 0x7FFB. The fraction of 100.7 is
    // dropped. The 9 is the length of the path.
    EXPECT_EQ(sent(a), msg({51, 0, 9, 'g', 'f', 'x', '/', 'x', '.', 'p', 'n', 'g', 1, 0, 0x64, 0x80, 0xFB, 0x7F, 3, 0}));
    auto o = Tdo::get(id);
    EXPECT_EQ(o->typ, 40);
    EXPECT_EQ(o->x, 100);
    EXPECT_EQ(o->color, (std::array<int, 3>{255, 255, 255}));

    // Values are fitted to their bytes: colour 258 keeps its low byte 2, alpha 0.5 gives 127 and
    // alpha 7 gives 255. Scales are 32-bit floats. A full turn is 65536, so -90 degrees is -16384,
    // sent as 0xC000. The cases share image 1, so freeing it must come last.
    struct Case {
        std::function<void()> call;
        Bytes want;
    } cases[] = {
        {[] { dimg_color(1, 1, 2, 258); }, msg({51, 1, 1, 0, 1, 2, 2})},
        {[] { dimg_alpha(1, 0.5f); }, msg({51, 2, 1, 0, 127})},
        {[] { dimg_alpha(1, 7); }, msg({51, 2, 1, 0, 255})},
        {[] { dimg_blend(1, 7); }, msg({51, 3, 1, 0, 3})},
        {[] { dimg_scale(1, 2, -1); }, msg({51, 4, 1, 0, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBF})},
        {[] { dimg_pos(1, 10, 20, -90); }, msg({51, 5, 1, 0, 0x0A, 0x80, 0x14, 0x80, 0x00, 0xC0})},
        {[] { dimg_frame(1, 0); }, msg({51, 7, 1, 0, 0})},
        {[] { dimg_frame(1, 5); }, msg({51, 7, 1, 0, 5})},
        {[] { dimg_setshadow(1, 1); }, msg({51, 9, 1, 0, 1})},
        {[] { dimg_col(1, 200, -16, 4, 32, 8); }, msg({59, 1, 0, 200, 0xF0, 0x7F, 0x04, 0x80, 32, 0, 8, 0})},
        {[] { dimg_col(1, 0, 0, 0, 0, 0); }, msg({59, 1, 0, 0, 0, 0x80, 0, 0x80, 0, 0, 0, 0})},
        {[] { dimg_free(1); }, msg({51, 6, 1, 0})},
    };
    int n = 0;
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(sent(a), c.want) << "case " << n++;
    }
    EXPECT_EQ(Tdo::get(1), nullptr);
}

TEST_F(objectsImage, TheRecordKeepsWhatItWasTold) {
    const int id = image_create(u"gfx/x.png", 0, 0, 0, 0);
    auto o = Tdo::get(id);
    dimg_blend(id, 7);
    EXPECT_EQ(o->blendmode, 3);
    dimg_frame(id, 0);
    EXPECT_EQ(o->frame, 0);
    o->frames = 3;
    // Frames are given from 1 and kept from 0, so 5 becomes 4, while 0 stays 0. The server doesn't
    // hold the number to `frames`, but the client below stops at 3 - 1 = 2.
    dimg_frame(id, 5);
    EXPECT_EQ(o->frame, 4);
    e_server = 0;  // a client holds the frame to the image's frames
    dimg_frame(id, 5);
    EXPECT_EQ(o->frame, 2);
    e_server = 1;
    dimg_col(id, 201, -16, -16, 32, 32);
    ASSERT_TRUE(o->col);
    EXPECT_EQ(o->col->mode, 201);
    EXPECT_EQ(Tdoc::list.size(), 1u);
    // A second call changes the image's one area instead of adding another, and mode 0 takes it
    // off the list as well.
    dimg_col(id, 3, 1, 2, 3, 4);
    EXPECT_EQ(o->col->xo, 1);
    EXPECT_EQ(Tdoc::list.size(), 1u);
    dimg_col(id, 0, 1, 2, 3, 4);
    EXPECT_FALSE(o->col);
    EXPECT_TRUE(Tdoc::list.empty());
    // Children find their parents again by id.
    auto child = Tdo::get(image_create(u"gfx/y.png", 10, 0, 0, 0));
    dimg_setparentid(*child, id);
    EXPECT_EQ(child->parent, o);
    // Drops only the pointer; the link is rebuilt from the parent's id.
    child->parent = nullptr;
    dimg_updateparents();
    EXPECT_EQ(child->parent, o);
    EXPECT_TRUE(dimg_canhavechild(child));
    EXPECT_FALSE(dimg_canhavechild(o));
}

TEST_F(objectsImage, AHudImageOfOnePlayerIsToldOnlyToHim) {
    auto a = player(1, true), b = player(1, true), c = player(2, true);
    const int id = image_create(u"gfx/x.png", 2, c->id, 0, 0);
    dimg_alpha(id, 1);
    EXPECT_TRUE(sent(a).empty());
    EXPECT_TRUE(sent(b).empty());
    EXPECT_EQ(sent(c).size(), 20u + 5u);
    // Unlike creation and alpha, this message goes to all three players, even for an image meant
    // for one of them.
    dimg_col(id, 1, 0, 0, 2, 2);
    for (const auto& p : {a, b, c}) EXPECT_EQ(sent(p).size(), 12u);
    // Other modes, and mode 2 for everybody, reach every joined player.
    image_create(u"gfx/x.png", 2, 0, 0, 0);
    image_create(u"gfx/x.png", 1, c->id, 0, 0);
    for (const auto& p : {a, b, c}) EXPECT_EQ(sent(p).size(), 2 * 20u);
}

TEST_F(objectsImage, FreeingOnlyRemovesImages) {
    auto a = player(1, true);
    auto wall = building(3, 2, 2);
    // Freeing checks that the object is an image: a building's id and an unknown id change nothing
    // and send nothing.
    dimg_free(wall->id);
    dimg_free(99);
    EXPECT_TRUE(sent(a).empty());
    EXPECT_TRUE(wall->alive());
    // The setters act on any object with that id, the way they are told.
    dimg_alpha(wall->id, 0);
    EXPECT_EQ(wall->alpha, 0);
    EXPECT_EQ(sent(a), msg({51, 2, wall->id, 0, 0}));
}

TEST_F(objectsImage, PathsThatCannotBeShownAreRefused) {
    auto a = player(1, true);
    auto refused = [&](const String& path) {
        int id = -1;
        auto lines = printed([&] { id = image_create(path, 0, 0, 0, 0); });
        EXPECT_EQ(id, 0);
        return lines[0];
    };
    EXPECT_EQ(refused(u""), "LUA ERROR: image - can't load image at ''");
    // 308 characters in all, more than the single length byte of the creation message could hold.
    const String longpath = u"gfx/" + String(300, u'a') + u".png";
    EXPECT_EQ(refused(longpath), "LUA ERROR: image - can't load image at '" + to_latin1(longpath) + "'");
    EXPECT_TRUE(Tdo::list.empty());
    EXPECT_TRUE(sent(a).empty());
    // Built-in pictures in angle brackets need no file; a sprite sheet
    // without its frame size is made all the same and says so.
    int sheet = 0;
    auto lines = printed([&] { sheet = image_create(u"<spritesheet:gfx/a.png:32>", 0, 0, 0, 0); });
    EXPECT_GT(sheet, 0);
    EXPECT_EQ(lines[0], "ERROR: Spritesheet frame dimensions not set");
    auto avatar = Tdo::get(image_create(u"<avatar:3>", 0, 0, 0, 0));
    EXPECT_EQ(avatar->img_avatar, 3);
    EXPECT_EQ(avatar->img_width, 64);
    auto tiles = Tdo::get(image_create(u"<spritesheet:gfx/a.png:16:24:m>", 0, 0, 0, 0));
    EXPECT_EQ(tiles->spritesheet, 1);
    EXPECT_EQ(tiles->img_height, 24);
    EXPECT_EQ(Tdo::get(image_create(u"<light>", 0, 0, 0, 0))->img_light, 1);
}

TEST_F(objectsImage, AMissingPhysicsParentIsReported) {
    auto a = player(1, true);
    const int id = image_create(u"gfx/x.png", 0, 0, 0, 0);
    // Takes the creation message out of the buffer, so the last check sees only what the refused
    // parents sent.
    sent(a);
    EXPECT_EQ(printed([&] { dimg_setphysicsparent(id, 1, 7, 0); })[0],
              "Physics Error: Physics Object (player, 7) does not exist");
    EXPECT_EQ(printed([&] { dimg_setphysicsparent(id, 9, 2, 0); })[0],
              "Physics Error: Physics Object (unknown, 2) does not exist");
    // Neither image 77 nor player 7 exists, yet nothing is printed: a missing image ends the call
    // before the parent is reported.
    EXPECT_TRUE(printed([&] { dimg_setphysicsparent(77, 1, 7, 0); }).empty());
    EXPECT_EQ(Tdo::get(id)->phys_parent_typ, 0);
    EXPECT_TRUE(sent(a).empty());
}

}  // namespace
}  // namespace zk::gametest
