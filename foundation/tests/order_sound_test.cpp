/*
 * Checks which sound paths are handed to the player for order events, and how a user's settings
 * file replaces the default sound names. The fixture installs a callback that collects paths, so
 * the tests compare a list. The names and the on flag are global state, so the fixture saves the
 * names before a test, restores them afterwards and leaves the flag off.
 */
#include "foundation/order_sound.h"

#include <gtest/gtest.h>

#include "foundation/identity.h"
#include "foundation/order_sound_flag.h"
#include "install_tree.h"

namespace {

class OrderSoundTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        UserIdentity::SetUserId("acct01", "pw", "1.0", 0, "");
        UI_SetOrderSoundPlayer([this](const std::string& path) { played_.push_back(path); });
        for (int i = 0; i < kOrderSoundCount; ++i)
            saved_[i] = UI_GetOrderSoundName(i);
    }
    void TearDown() override {
        // The callback captures this, so it is removed before the fixture object is destroyed.
        UI_SetOrderSoundPlayer(nullptr);
        for (int i = 0; i < kOrderSoundCount; ++i)
            UI_SetOrderSoundName(i, saved_[i]);
        g_bOrderSoundOn = false;
    }
    std::vector<std::string> played_;
    std::string saved_[kOrderSoundCount];
};

TEST_F(OrderSoundTest, PlaysOnlyWhileTheSoundsAreOn) {
    g_bOrderSoundOn = false;
    UI_PlayOrderSound(kSoundOrderError);
    EXPECT_TRUE(played_.empty());
    g_bOrderSoundOn = true;
    UI_PlayOrderSound(kSoundOrderError);
    UI_PlayOrderSound(kSoundGoShort);
    // Numbers just below and just past the valid range are ignored.
    UI_PlayOrderSound(-1);
    UI_PlayOrderSound(kOrderSoundCount);
    // An empty name mutes that sound, so the list below stays at two paths.
    UI_SetOrderSoundName(kSoundWarning, "");
    UI_PlayOrderSound(kSoundWarning);
    EXPECT_EQ(played_, (std::vector<std::string>{PathOf("resource/sound/下单错误.wav"),
                                                 PathOf("resource/sound/做空.wav")}));
}

TEST_F(OrderSoundTest, TheUsersFileReplacesOnlyItsNonEmptyTexts) {
    WriteFile("user/acct01/SetOrderSound.json", R"({"strOrder":"bell.wav","strWaring":""})");
    UI_LoadOrderSounds();
    EXPECT_EQ(UI_GetOrderSoundName(kSoundOrder), "bell.wav");
    EXPECT_EQ(UI_GetOrderSoundName(kSoundOrderError), "下单错误.wav"); // absent key: its default
    EXPECT_EQ(UI_GetOrderSoundName(kSoundWarning), "警告.wav");
    EXPECT_EQ(UI_GetOrderSoundName(kSoundGoLong), "做多.wav");
    EXPECT_EQ(UI_GetOrderSoundName(15), "");
}

} // namespace
