// The client's media declarations as the server keeps them, and the null
// media layer's sound budget.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>

#include <unistd.h>

#include "console/settings.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "core/mods.h"
#include "objects/weapons.h"
#include "testkit/server_process.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Checks the media declarations as a server keeps them, then how started sounds are counted. The
// Media fixture declares the media afresh in an empty work folder, so path lookup there finds just
// what a test puts in it. From a file on disk, resolve() yields a path, LoadNeeded() compares it
// with what was loaded, and LoadFromPixmap() stands in for a client's read. The later SoundBudget
// tests need no files: they share the global counter e_soundsPlayedThisFrame and set it by hand.
class Media : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        folder_ = std::make_unique<testkit::WorkFolder>();
        fs::current_path(folder_->path());
        set_clientModList.clear();
        set_nosfx = 0;
        LoadScreen::intro_count_images = 0;
        media_declare();
        media_create_exts();
    }
    void TearDown() override {
        set_clientModList.clear();
        set_nosfx = 0;
        TResGfx::list.clear();
        TResSfx::list.clear();
        // The working directory belongs to the whole process, so it goes back to the old folder
        // before the temporary one is released.
        fs::current_path(old_);
        folder_.reset();
    }
    void put(const std::string& rel) { folder_->write(rel, "data"); }
    static TPixmapRef pixmap(int w, int h) {
        auto p = std::make_shared<TPixmap>();
        p->width = w;
        p->height = h;
        return p;
    }

    fs::path old_;
    std::unique_ptr<testkit::WorkFolder> folder_;
};

TEST_F(Media, DeclarationTable) {
    // Exact totals: adding or dropping a declaration has to change these numbers too.
    EXPECT_EQ(TResGfx::list.size(), 72u);
    EXPECT_EQ(TResSfx::list.size(), 204u);
    // Each declaration goes to the front: the lists hold the newest first.
    EXPECT_EQ(TResGfx::list.first(), gfx_block);
    EXPECT_EQ(TResGfx::list.last(), gfx_shell);
    EXPECT_EQ(TResSfx::list.first(), sfx_hostage[4]);
    EXPECT_EQ(TResSfx::list.last(), sfx_die_abyss);

    EXPECT_EQ(gfx_shell->path, u"gfx/shells.bmp");
    EXPECT_EQ(std::tie(gfx_shell->frameW, gfx_shell->frameH, gfx_shell->frameCount), std::tuple(8, 8, 4));
    EXPECT_EQ(gfx_shell->maskMode, TResGfx::MASKMAGENTA);
    EXPECT_EQ(gfx_shell->midHandled, TResGfx::MIDHANDLE);
    EXPECT_EQ(gfx_shell->hd, 1);
    EXPECT_EQ(gfx_shell->isEssential, 1);
    EXPECT_EQ(gfx_player[3]->path, u"gfx/player/t4.bmp");
    // Index 3 is t4 and index 4 is ct1, so both teams share one zero-based array while the file
    // names count from one within a team.
    EXPECT_EQ(gfx_player[4]->path, u"gfx/player/ct1.bmp");
    EXPECT_EQ(gfx_player[8]->path, u"gfx/player/vip.bmp");
    EXPECT_EQ(gfx_gui_pointer_pixmap->flags, TResGfx::PIXMAPFLAG);
    // A frameCount of 0 marks a single picture, not a sheet. It still owns one pixmap, which is
    // why the loop in the next test takes max(frameCount, 1).
    EXPECT_EQ(gfx_menu_bg->frameCount, 0);
    // The array has a slot that no declaration fills, so code walking it must allow for null.
    EXPECT_EQ(gfx_spr_smokepuff[3], nullptr);

    EXPECT_EQ(sfx_die[0]->path, u"sfx/player/die1.wav");
    EXPECT_EQ(sfx_w_ric[4]->path, u"sfx/weapons/ric5.ogg");
    EXPECT_EQ(sfx_w_teslacoil_loop->loop, 1);
    EXPECT_EQ(sfx_w_teslacoil->loop, 0);
    EXPECT_EQ(sfx_r[34]->path, u"sfx/radio/vip.ogg");
    // sfx_r is sized beyond the declared radio sounds, and its tail holds null.
    for (size_t i = kRadioSounds; i < sfx_r.size(); ++i) EXPECT_EQ(sfx_r[i], nullptr);
}

TEST_F(Media, ServerResolvesPathsAndLoadsNothing) {
    put("gfx/explosion.bmp");  // declared as .png
    put("gfx/shells.bmp");
    put("sfx/weapons/ak47.wav");
    // Two pictures and one sound. The .bmp counts although a .png was declared, so the lookup
    // accepts another extension.
    EXPECT_EQ(media_count_needed(), 3);
    ::testing::internal::CaptureStdout();
    // Two passes, because the first must leave nothing behind that makes the second print or count
    // differently.
    media_reload();
    media_reload();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(media_count_needed(), 3);  // nothing ever loads
    for (const auto& g : TResGfx::list) {
        EXPECT_EQ(g->isLoaded, 0);
        EXPECT_EQ(g->width, 2);  // the placeholder
        EXPECT_EQ(g->pixmaps.size(), static_cast<size_t>(std::max(g->frameCount, 1))) << to_latin1(g->path);
    }
    EXPECT_EQ(sfx_w_ak47->r, nullptr);
    EXPECT_EQ(LoadScreen::intro_count_images, 0);

    set_nosfx = 1;
    // With sound switched off the ak47 file is no longer asked for, and the total drops from 3 to
    // the 2 pictures.
    EXPECT_EQ(TResSfx::LoadNeededAll(), 0);
    EXPECT_EQ(media_count_needed(), 2);
}

TEST_F(Media, ModThatSuppliesAnotherFileAsksForAReload) {
    put("gfx/explosion.bmp");
    auto& g = *gfx_spr_explosion;
    ASSERT_EQ(g.resolve(), u"gfx/explosion.bmp");
    // 320 x 320 holds 5 x 5 frames of 64 x 64, exactly the 25 this declaration needs. The path
    // passed in becomes sourcePath, which later decides whether a reload is due.
    g.LoadFromPixmap(pixmap(320, 320), g.resolve());  // as a client would read it
    EXPECT_EQ(g.isLoaded, 1);
    EXPECT_EQ(g.sourcePath, u"gfx/explosion.bmp");
    EXPECT_EQ(g.LoadNeeded(), 0);

    put("mods/m/gfx/explosion.png");
    set_clientModList = {u"m"};
    // The lookup now lands on the mod's .png, which differs from the stored sourcePath, so a load
    // is due although isLoaded is 1.
    EXPECT_EQ(g.LoadNeeded(), 1);
    // Its file vanished: the declaration keeps its data and asks for nothing.
    set_clientModList.clear();
    folder_->remove("gfx/explosion.bmp");
    EXPECT_EQ(g.LoadNeeded(), 0);
    g.LoadData();
    EXPECT_EQ(g.isLoaded, 1);
    EXPECT_EQ(g.sourcePath, u"gfx/explosion.bmp");
}

// A mod reload loads every weapon's pictures again and lets a missing one
// borrow one that loaded.
TEST_F(Media, AReloadLoadsTheWeaponPicturesAgainAndChecksThem) {
    weapons_create_arrays();
    weapons_setup();
    // The pictures are made by hand and marked loaded, since the server reads none. One slot is
    // null and another holds a picture that the reload will unload, which covers both ways of
    // lacking one.
    auto in_hand = std::make_shared<TResGfx>();
    in_hand->isLoaded = 1;
    auto dropped = std::make_shared<TResGfx>();
    dropped->isLoaded = 1;
    weapon_img[1] = in_hand;
    weapon_img_d[1] = nullptr;
    weapon_img_m[1] = dropped;
    media_reload();
    EXPECT_EQ(dropped->isLoaded, 0);  // asked to load again, which a server cannot
    // Both slots end up pointing at the same object as the in-hand slot, not at a copy.
    EXPECT_EQ(weapon_img_d[1], in_hand);
    EXPECT_EQ(weapon_img_m[1], in_hand);
    weapon_img[1] = weapon_img_d[1] = weapon_img_m[1] = nullptr;
}

// A weapon skin larger than allowed ends the program with the reason on
// standard output; a fair one, small or between 64 and 128 on both sides,
// passes.
TEST_F(Media, AnOversizedWeaponSkinEndsTheProgram) {
    weapons_create_arrays();
    weapons_setup();
    auto skin = std::make_shared<TResGfx>();
    skin->path = u"gfx/weapons/usp.bmp";
    // The carried picture of that size, the only one loaded.
    const auto carried = [&](int w, int h) {
        // Set again on each call, because a reload clears loaded flags and fills empty slots with
        // borrowed pictures.
        skin->isLoaded = 1;
        skin->width = w;
        skin->height = h;
        weapon_img[1] = skin;
        weapon_img_d[1] = weapon_img_m[1] = nullptr;
    };
    // 75 x 75 is the largest small skin. 64 x 128 is taller than 75 but passes because both sides
    // lie between 64 and 128.
    for (const auto& [w, h] : {std::pair{75, 75}, std::pair{64, 128}}) {
        carried(w, h);
        media_reload();
    }
    // 76 is over 75, and 40 is under 64, so this size fits neither range.
    carried(76, 40);
    // The statement runs in a child process, so the exit does not stop the test run. EXPECT_EXIT
    // matches standard error alone, hence the dup2 that sends standard output there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            media_reload();
        },
        ::testing::ExitedWithCode(1),
        "Your custom weapon skin is too large!\nThe usage of large weapon skins gives you an unfair advantage!\n"
        "Maximum size for weapon skins \\(in-hand\\) is 75x75 pixels!\nFile: gfx/weapons/usp\\.bmp");
    weapon_img[1] = weapon_img_d[1] = weapon_img_m[1] = nullptr;
}

// The 128 x 64 sheet holds 4 x 2 = 8 frames of 32 x 32, or 2 x 1 = 2 frames at double size, 64 x
// 64. Nine frames fit neither way, so that sheet is refused and frameW is not checked.
TEST_F(Media, FrameSheets) {
    struct Case {
        int frames, pw, ph;
        bool loaded;
        int frameW;
    };
    // Declared 32 x 32 with double-size frames allowed, except the last row.
    for (const auto& c : {Case{8, 128, 64, true, 32}, Case{2, 128, 64, true, 64}, Case{9, 128, 64, false, 32}}) {
        auto g = TResGfx::InitAnim(u"gfx/s.bmp", 32, 32, 0, c.frames, 0, TResGfx::MASKALPHA, 0, 1);
        g->LoadFromPixmap(pixmap(c.pw, c.ph), u"gfx/s.bmp");
        EXPECT_EQ(g->isLoaded, c.loaded ? 1 : 0) << c.frames;
        if (!c.loaded) continue;
        EXPECT_EQ(g->frameW, c.frameW);
        EXPECT_EQ(g->width, c.frameW);
        EXPECT_EQ(g->pixmaps.size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(g->mask_r, 255);
    }

    auto& boom = *gfx_spr_explosion;  // 25 frames of 64 x 64
    // 256 x 256 holds just 16 frames of 64 x 64, short of the 25 declared.
    boom.LoadFromPixmap(pixmap(256, 256), u"gfx/explosion.png");
    EXPECT_EQ(boom.isLoaded, 0);
    // The fallback makes 25 small placeholders, so frame indices stay valid, yet the declaration
    // still counts as not loaded.
    boom.CreateFallback();
    EXPECT_EQ(boom.pixmaps.size(), 25u);
    EXPECT_EQ(boom.width, 2);
    EXPECT_EQ(boom.isLoaded, 0);

    auto& single = *gfx_menu_bg;
    single.LoadFromPixmap(pixmap(100, 50), u"gfx/splash.bmp");
    EXPECT_EQ(std::tie(single.width, single.height, single.mask_r), std::tuple(100, 50, 0));
    EXPECT_EQ(single.pixmaps.size(), 1u);
    // Clearing drops the pixmaps but keeps the declared path, so the picture can still be looked
    // up again.
    single.ClearData();
    EXPECT_EQ(single.isLoaded, 0);
    EXPECT_EQ(single.path, u"gfx/splash.bmp");
    EXPECT_TRUE(single.pixmaps.empty());

    auto& raw = *gfx_gui_pointer_pixmap;
    auto p = pixmap(16, 16);
    raw.LoadFromPixmap(p, u"gfx/pointer.bmp");
    EXPECT_EQ(raw.isLoaded, 1);
    EXPECT_EQ(raw.width, 16);
}

// Gives sounds a non-zero volume, a map offset of 0 that puts the listener at (425, 240), and a
// counter at 0. The counter is global, so it is cleared afterwards as well.
class SoundBudget : public ::testing::Test {
protected:
    void SetUp() override {
        set_volume = 100;
        map_x = map_y = 0;
        e_soundsPlayedThisFrame = 0;
    }
    void TearDown() override {
        set_volume = 0;
        e_soundsPlayedThisFrame = 0;
    }
    TSound sound;
};

TEST_F(SoundBudget, PlayCountsEveryStartedSound) {
    // play() has no ceiling of its own: 25 starts count as 25, past the point where sfx() stops.
    for (int i = 0; i < 25; ++i) play(&sound, 0, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 25);
    play(&sound, 1, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 26);
    e_soundsPlayedThisFrame = 0;
    // A volume of 0.01 is too quiet to count, while 0.011 counts.
    play(&sound, 0, 0.01f);
    EXPECT_EQ(e_soundsPlayedThisFrame, 0);
    play(&sound, 0, 0.011f);
    EXPECT_EQ(e_soundsPlayedThisFrame, 1);
}

TEST_F(SoundBudget, PositionalSoundsStopCountingWhenFull) {
    const float cx = 425, cy = 240;  // the listener
    // At 20 one more sound is still counted, giving 21; at 21 the next is not.
    e_soundsPlayedThisFrame = 20;
    EXPECT_EQ(sfx(&sound, 0, cx, cy, 1), nullptr);
    EXPECT_EQ(e_soundsPlayedThisFrame, 21);
    sfx(&sound, 0, cx, cy, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 21);

    e_soundsPlayedThisFrame = 0;
    // The straight-line distances are about 721 here and 671 below, so the edge of earshot lies
    // between them.
    sfx(&sound, 0, cx + 600, cy - 400, 1);  // out of earshot
    EXPECT_EQ(e_soundsPlayedThisFrame, 0);
    sfx(&sound, 0, cx + 600, cy - 300, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 1);
}

TEST_F(SoundBudget, NothingToPlayCostsNothing) {
    TResSfx declared;  // never loaded on the server
    play(&declared, 1, 1);
    sfx(&declared, 0, 425, 240, 1);
    // The cast chooses the overload, as a bare nullptr carries no type to choose by.
    play(static_cast<const TSound*>(nullptr), 1, 1);
    set_volume = 0;
    play(&sound, 1, 1);
    sfx(&sound, 0, 425, 240, 1);
    EXPECT_EQ(e_soundsPlayedThisFrame, 0);
}

}  // namespace
}  // namespace zk
