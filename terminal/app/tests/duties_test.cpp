// The background duties' rules, the daily clear of the tick series, the playback capital and
// the automatic-trading parameter file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/tests/install_tree.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "terminal/app/background_duties.h"
#include "terminal/app/main_window.h"
#include "terminal/app/workers.h"
#include "terminal/trading/auto_trade_config.h"

namespace {

// Fields not set here keep the defaults of AutoTradeParam. In the tests below a repeat of 3
// resends and 4 does not.
AutoTradeParam Model(std::int32_t cancelAfter, std::int32_t repeat, std::int32_t repeatLimit) {
    AutoTradeParam model;
    model.nCancelOrder = cancelAfter;
    model.emRepeat = repeat;
    model.nRepeatNum = repeatLimit;
    return model;
}

// The entrust time is in seconds on the same scale as the now passed to AutoCancel_Decide, which
// works on the difference.
TradeListClass Working(std::int64_t entrusted, std::int32_t surplus, std::int32_t cancelling) {
    TradeListClass order;
    order.entrustTime = entrusted;
    order.SurplusVolume = surplus;
    order.CancelVolume = cancelling;
    return order;
}

TEST(AutoCancelTest, AnOrderIsCancelledOnceItsModelsCancelTimeHasPassed) {
    const std::int64_t t = 1712714400;
    struct Case {
        std::int64_t now;
        std::int32_t cancelAfter;
        std::int32_t cancelling;
        bool cancel;
    };
    // The limit is inclusive: with a cancel time of 5, an order 4 s old stays and one 5 s old is
    // cancelled. In the fourth row the cancelling volume of 2 equals the surplus of 2, so nothing
    // is left to cancel.
    const Case cases[] = {
        {t + 4, 5, 0, false},  {t + 5, 5, 0, true},
        {t + 60, 5, 0, true},  {t + 60, 5, 2, false}, // all of it is being cancelled already
        {t + 60, 0, 0, false},                        // the model never cancels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "after " << c.now - t << " s, cancel time " << c.cancelAfter);
        EXPECT_EQ(AutoCancel_Decide(Model(c.cancelAfter, 3, 0), c.now, Working(t, 2, c.cancelling), 0).cancel,
                  c.cancel);
    }
}

TEST(AutoCancelTest, ResendsAreMarkedWhileTheModelHasResendsLeft) {
    // At now 200 this order is 100 s old, far past the cancel time of 3, so only the resend rule
    // decides the results.
    const TradeListClass order = Working(100, 1, 0);
    // Limit 2: the cancels counted 0, 1 and 2 are marked, the fourth (count 3) is not.
    for (std::int32_t before = 0; before < 4; ++before)
        EXPECT_EQ(AutoCancel_Decide(Model(3, 3, 2), 200, order, before).markResend, before <= 2) << before;
    // A limit of 0 switches the limit off, so even a count of 50 is marked.
    EXPECT_TRUE(AutoCancel_Decide(Model(3, 3, 0), 200, order, 50).markResend) << "no limit";
    EXPECT_FALSE(AutoCancel_Decide(Model(3, 4, 0), 200, order, 0).markResend) << "the model does not resend";
    // The cancel does not depend on the resend: a model that never resends still cancels.
    EXPECT_TRUE(AutoCancel_Decide(Model(3, 4, 0), 200, order, 0).cancel);
}

TEST(QuoteListCodesTest, TheDataThreadTakesTheCodesWhole) {
    UI_SetQuoteListCodes({"rb2405", "ag2406"});
    UI_SetQuoteListCodes({"cu2405"}); // a rebuilt list replaces the earlier one
    EXPECT_THAT(UI_TakeQuoteListCodes(), testing::ElementsAre("cu2405"));
    // Taking empties the list, so the same codes are not handed out twice.
    EXPECT_TRUE(UI_TakeQuoteListCodes().empty());
}

class DailyClearTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        platform::SetClockForTesting(&clock_);
        TopRefresh_ResetDailyClearForTesting();
        // The key returned names the series that Bars reads, and TearDown needs it again, with the
        // same 0x77, to unsubscribe.
        key_ = Tv_SubHqListData("rb2405", 0x77);
    }
    void TearDown() override {
        Tv_UnSubHqListData(0x77, key_);
        // The clock is a member of the fixture, so the global pointer to it must be withdrawn
        // before the fixture is destroyed.
        platform::SetClockForTesting(nullptr);
    }
    void At(const char* compact) {
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeCompact(compact)));
    }
    std::size_t Bars() { return Tv_TickStore().CopySeries(key_)->liveBars.size(); }
    void AddTick() {
        TickRecord tick;
        std::memset(&tick, 0, sizeof tick);
        TickRecord_SetText(tick.code, "rb2405");
        // The tick's time is fixed whatever At has set, so the clear tests turn on the clock
        // alone.
        tick.time = 1712714400;
        tick.last = 3500;
        ASSERT_TRUE(Tv_TickStore().OnDataDepth(tick));
        TickRecord taken;
        // Taking the tick leaves its bar in the series, as the counts of 1 below show.
        Tv_TickStore().TakeTick(taken);
    }

    platform::FakeClock clock_;
    std::string key_;
};

TEST_F(DailyClearTest, TheSeriesAreEmptiedOnceOnTheFirstPassAfterSixOClock) {
    At("20240410055959");
    // This pass before six matters: without it, the pass at 06:00:01 would be the first since the
    // reset and would count as cleared, as in the next test.
    EXPECT_FALSE(TopRefresh_DailyClearPass());
    AddTick();
    At("20240410060001");
    EXPECT_TRUE(TopRefresh_DailyClearPass());
    EXPECT_EQ(Bars(), 0u);
    AddTick();
    At("20240410060002");
    EXPECT_FALSE(TopRefresh_DailyClearPass()) << "a tick of 06:00:02 stays";
    EXPECT_EQ(Bars(), 1u);
    At("20240411093000"); // the terminal was busy across the next 06:00
    // The clear is due from six onwards, not only at six, so a pass at 09:30 the next day still
    // makes it.
    EXPECT_TRUE(TopRefresh_DailyClearPass());
}

// The first pass after a reset only notes that the day's clear is past, so a start at 10:00 keeps
// the bars already collected.
TEST_F(DailyClearTest, AStartAfterSixOClockCountsAsCleared) {
    At("20240410100000");
    AddTick();
    EXPECT_FALSE(TopRefresh_DailyClearPass());
    EXPECT_EQ(Bars(), 1u);
}

// Both ends of the range, 100000 and 1000000000, are valid. A value outside is replaced, not moved
// to the nearest end: 99999 gives 100000000, not 100000.
TEST(PlaybackCapitalTest, ValuesOutsideTheRangeBecomeOneHundredMillion) {
    EXPECT_EQ(Playback_ValidCapital(99999), 100000000);
    EXPECT_EQ(Playback_ValidCapital(100000), 100000);
    EXPECT_EQ(Playback_ValidCapital(1000000000), 1000000000);
    EXPECT_EQ(Playback_ValidCapital(1000000001), 100000000);
    EXPECT_EQ(Playback_ValidCapital(0), 100000000);
}

class AutoTradeConfigTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // The load and save calls take no account, so the identity set here decides whose folder
        // they use.
        UserIdentity::SetUserId("M1001", "secret", "", 0, "");
        // The login makes both folders.
        std::filesystem::create_directories(PathOf("system/user/M1001"));
        std::filesystem::create_directories(PathOf("user/M1001"));
        // Clears any mark left by an earlier test, so that the one checked after a save comes from
        // that save.
        File_ClearConfigModify("M1001");
    }
};

TEST_F(AutoTradeConfigTest, AConfirmedRecordComesBackWholeAndMarksTheModule) {
    AutoTradeParam record;
    record.emTradeMode = 1;
    record.emBuyType = 5;
    record.nBuyNum = 2;
    record.addJump = 2;
    record.dAddPrice = 2.0;
    record.nCancelOrder = 5;
    record.emRepeat = 3;
    record.startTime = 4102444800; // 2100-01-01: needs more than 32 bits
    record.isSetFilterTime2 = true;
    record.filterTime3 = 1712714400;
    record.endCloseTime = 1712750000;
    UI_SaveAutoTradeParam(record);

    AutoTradeParam read;
    ASSERT_TRUE(UI_LoadAutoTradeParam(read));
    EXPECT_EQ(read, record);
    EXPECT_TRUE(File_IsConfigModified("M1001"));
    // Numbers are stored as JSON strings, hence the quotes around the 2.
    EXPECT_THAT(ReadFile("system/user/M1001/AutoTradeGlobalConfig.json"),
                testing::HasSubstr(R"("addJump":"2")"));
}

TEST_F(AutoTradeConfigTest, AFreshAccountGetsAFileOfZerosAndAHandEditedFractionReadsAsItsIntegerPart) {
    AutoTradeParam read;
    // A value other than the default shows that loading overwrites what the caller's record held.
    read.nMaxPosition = 10;
    ASSERT_TRUE(UI_LoadAutoTradeParam(read));
    EXPECT_EQ(read, AutoTradeParam{});
    EXPECT_TRUE(Exists("system/user/M1001/AutoTradeGlobalConfig.json"));
    // Only two keys are present, and the load still succeeds. The fraction is cut off, not
    // rounded: 2.7 reads as 2, not 3.
    WriteFile("system/user/M1001/AutoTradeGlobalConfig.json", R"({"addJump":"2.7","nBuyNum":"3"})");
    ASSERT_TRUE(UI_LoadAutoTradeParam(read));
    EXPECT_EQ(read.addJump, 2);
    EXPECT_EQ(read.nBuyNum, 3);
}

TEST(PlaybackParamTest, TheRecordIsCopiedInAndOut) {
    AutoTradeParam record;
    record.nMaxPosition = 7;
    UI_SetAutoTradeParam(record);
    record.nMaxPosition = 9;
    // The change to 9 came after the set and touched only the local record, so the stored copy
    // still holds 7.
    EXPECT_EQ(UI_GetAutoTradeParam().nMaxPosition, 7);
}

} // namespace
