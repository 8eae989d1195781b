// The records of positional and lightning-gun sounds.
#include <gtest/gtest.h>

#include <memory>

#include "core/declared_media.h"
#include "core/media.h"
#include "game/game.h"
#include "game/player.h"

namespace zk {
namespace {

// Checks the two kinds of sound record and the lists that hold them. Positional sounds go to the
// front of their list and are not merged, while a lightning record is kept once per player and a
// new one goes to the back. The fixture puts an empty TResSfx into sfx_w_teslacoil_loop because
// lightning records are refused without it, and puts the old one back afterwards. Both lists are
// static and outlive a test, so teardown empties them.
class SoundRecords : public ::testing::Test {
protected:
    void SetUp() override {
        old_loop_ = sfx_w_teslacoil_loop;
        sfx_w_teslacoil_loop = std::make_shared<TResSfx>();
    }
    void TearDown() override {
        TPosSound::list.clear();
        TLightningSound::list.clear();
        sfx_w_teslacoil_loop = old_loop_;
    }
    TResSfxRef old_loop_;
};

TEST_F(SoundRecords, PositionalSoundsGoToTheFront) {
    EXPECT_EQ(TPosSound::Create(u"", 1, 2, 1, 0), nullptr);
    auto first = TPosSound::Create(u"env/rain.wav", 10, 20, 0.5f, 1);
    auto second = TPosSound::Create(u"env/rain.wav", 30, 40, 1, 0);
    ASSERT_TRUE(first && second);
    // The same file name gives two separate records.
    EXPECT_NE(first, second);
    EXPECT_EQ(TPosSound::list.size(), 2u);
    EXPECT_EQ(TPosSound::list.first(), second);
    EXPECT_EQ(first->file, u"env/rain.wav");
    EXPECT_EQ(first->x, 10);
    EXPECT_EQ(first->loop, 1);
    EXPECT_EQ(first->vol, 0.5f);
    EXPECT_EQ(first->rate, 1.0f);
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(first->channel, nullptr);

    first->remove();
    EXPECT_EQ(TPosSound::list.size(), 1u);
    TPosSound::cleanup();
    EXPECT_TRUE(TPosSound::list.empty());
}

TEST_F(SoundRecords, PositionalSoundNamesMayNotLeaveTheSoundFolder) {
    // In the third name "env/.." only returns to the start, and the second ".." is the one that
    // climbs out.
    for (const char16_t* name : {u"/etc/passwd", u"../sys/server.cfg", u"env/../../x.wav", u"C:\\x.wav"}) {
        EXPECT_EQ(TPosSound::Create(name, 0, 0, 1, 0), nullptr) << to_utf8(name);
    }
    EXPECT_TRUE(TPosSound::list.empty());
}

TEST_F(SoundRecords, OneLightningRecordPerPlayerUntilTheMatchIsCleared) {
    auto a = std::make_shared<Tpl>();
    auto b = std::make_shared<Tpl>();
    EXPECT_EQ(TLightningSound::Create(nullptr), nullptr);

    auto rec = TLightningSound::Create(a);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->player, a);
    EXPECT_EQ(rec->cooldown, 9);  // the first update ran at creation
    TLightningSound::Update();
    EXPECT_EQ(rec->cooldown, 8);
    EXPECT_EQ(TLightningSound::Create(a), rec);
    // Asking again for a player returns the existing record and sets its count back to 10, without
    // the update that leaves a new record at 9.
    EXPECT_EQ(rec->cooldown, 10);

    auto other = TLightningSound::Create(b);
    EXPECT_NE(other, rec);
    EXPECT_EQ(TLightningSound::list.size(), 2u);
    EXPECT_EQ(TLightningSound::list.last(), other);

    clear();
    EXPECT_TRUE(TLightningSound::list.empty());
}

TEST_F(SoundRecords, NoLightningRecordWithoutTheLoopSound) {
    sfx_w_teslacoil_loop = nullptr;
    EXPECT_EQ(TLightningSound::Create(std::make_shared<Tpl>()), nullptr);
    EXPECT_TRUE(TLightningSound::list.empty());
}

}  // namespace
}  // namespace zk
