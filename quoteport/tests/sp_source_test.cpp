#include "quoteport/sp_source.h"

#include <gtest/gtest.h>

#include "brokerapi/field_text.h"
#include "brokerapi/spapidll/spapidll_control.h"
#include "platform/clock.h"
#include "platform/loaded_library.h"
#include "quoteport/adapter.h"
#include "quoteport/tests/adapter_test_support.h"

namespace quoteport {
namespace {

using namespace std::chrono_literals;

using test::LocalTime;
using test::RecordingHost;
using test::WaitUntil;

// The stand-in kit, loaded from the program folder as the adapter loads it.
struct Kit {
    SPSIM_ResetFunc Reset;
    SPSIM_SetAccountFunc SetAccount;
    SPSIM_AddInstrumentFunc AddInstrument;
    SPSIM_AddProductFunc AddProduct;
    SPSIM_SetListsReadyFunc SetListsReady;
    SPSIM_PushPriceFunc PushPrice;
    SPSIM_IsSubscribedFunc IsSubscribed;
    SPSIM_IsPollingFunc IsPolling;

    // The library is copied, loaded and bound once, on the first call, and that one instance
    // serves the whole process. What one test sets in it stays until Reset.
    static const Kit& Get() {
        static const Kit kit = [] {
            const std::string path = test::ProgramFolder() + "spapidll.so";
            // Copied before the load, replacing a library that an earlier run may have left in the
            // folder.
            std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/spapidll.so", path,
                                       std::filesystem::copy_options::overwrite_existing);
            const LoadedLibrary* library = LoadedLibrary::Load(path);
            // Zeroed, so after a failed load the pointers are null and SetUp can report it.
            Kit k{};
            if (!library) return k;
            library->Bind("SPSIM_Reset", k.Reset);
            library->Bind("SPSIM_SetAccount", k.SetAccount);
            library->Bind("SPSIM_AddInstrument", k.AddInstrument);
            library->Bind("SPSIM_AddProduct", k.AddProduct);
            library->Bind("SPSIM_SetListsReady", k.SetListsReady);
            library->Bind("SPSIM_PushPrice", k.PushPrice);
            library->Bind("SPSIM_IsSubscribed", k.IsSubscribed);
            library->Bind("SPSIM_IsPolling", k.IsPolling);
            return k;
        }();
        return kit;
    }
};

class SpSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kit_.Reset, nullptr);
        kit_.Reset();
        // These four values must equal those in config.ini below, or the login is refused.
        kit_.SetAccount("127.0.0.1", 8080, "u1", "pw");
        kit_.AddInstrument("HKFE", "HSI");
        kit_.AddInstrument("HKFE", "MHI");
        kit_.AddProduct("HSIZ7", kSpProductTypeFutures, "HSI");
        kit_.AddProduct("MHIZ7", kSpProductTypeFutures, "MHI");
        kit_.AddProduct("HHIOPT", 2, "HSI");
        // A status left by the previous test would satisfy HasStatus at once.
        RecordingHost::Instance().Clear();
        test::WriteProgramFile("config/config.ini",
                               "[HQ Module]\r\nSP=1\r\n[SP Authority Info]\r\nIP=127.0.0.1\r\n"
                               "Port=8080\r\nUser=u1\r\nPassword=pw\r\n");
        // The quarter second lets a test see that the fraction reaches the tick's time.
        clock_.Set(LocalTime("2017-12-01 10:00:00") + 250ms);
        platform::SetClockForTesting(&clock_);
    }
    void TearDown() override {
        // Goes first: the adapter's threads must have ended before the polling check and before
        // the fake clock is taken away.
        adapter_.Delete();
        EXPECT_EQ(kit_.IsPolling(), 0); // the kit's own thread ended with the stop
        platform::SetClockForTesting(nullptr);
        test::RemoveProgramFile("config/config.ini");
    }
    // No address is passed here; the one for SP stands in config.ini.
    void Init() { adapter_.Init(&RecordingHost::OnTick, &RecordingHost::OnStatus, nullptr, 0); }
    static std::vector<std::int32_t> Statuses() { return RecordingHost::Instance().Statuses(); }

    const Kit& kit_ = Kit::Get();
    platform::FakeClock clock_;
    // Declared after the clock, so it is destroyed before it.
    Adapter adapter_;
};

TEST_F(SpSourceTest, LoginListsAndFuturesSubscription) {
    Init();
    // The product list's status is the last of the three, so after it the whole sequence can be
    // compared.
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().HasStatus(kHqSpProductListLoaded); }));
    EXPECT_EQ(Statuses(),
              (std::vector<std::int32_t>{kHqSpLoginOk, kHqSpInstrumentListLoaded, kHqSpProductListLoaded}));
    ASSERT_TRUE(WaitUntil([&] { return adapter_.Subscribe("HKFE.hsiz7"); })); // true once the source is ready
    EXPECT_EQ(kit_.IsSubscribed("HSIZ7"), 1);
    // Nobody asked for this one: the source itself subscribes the futures in the product list.
    EXPECT_EQ(kit_.IsSubscribed("MHIZ7"), 1);
    EXPECT_EQ(kit_.IsSubscribed("HHIOPT"), 0); // type 2 is no futures product

    // A product outside the lists is accepted too. Only the part up to the first dot is cut, so
    // the kit sees "B.C".
    EXPECT_TRUE(adapter_.Subscribe("A.B.c"));
    EXPECT_EQ(kit_.IsSubscribed("B.C"), 1);
    EXPECT_FALSE(adapter_.Subscribe("HKFE.ABCDEFGHIJKLMNOP")); // 16 characters do not fit the kit's field
    EXPECT_TRUE(adapter_.Unsubscribe("A.B.c"));
    EXPECT_EQ(kit_.IsSubscribed("B.C"), 0);
}

TEST_F(SpSourceTest, PricesBecomeTicksWithTenLevels) {
    Init();
    ASSERT_TRUE(WaitUntil([&] { return adapter_.Subscribe("HKFE.hsiz7"); }));
    ASSERT_TRUE(adapter_.Subscribe("X.xyz"));
    SpPriceRecord price{};
    CopyFieldText(price.productCode, "HSIZ7");
    // All 20 kit levels are filled though a tick holds ten, each with its own numbers, so a
    // shifted index shows: level 3 has bid 28997 for 13 and ask 29004 for 23.
    for (int i = 0; i < 20; ++i) {
        price.bidPrice[i] = 29000 - i;
        price.bidQty[i] = 10 + i;
        price.askPrice[i] = 29001 + i;
        price.askQty[i] = 20 + i;
        // The values fall with the index, so 29000.5 in the tick can only come from entry 0.
        price.lastPrice[i] = 29000.5 - i;
    }
    price.open = 28900;
    price.high = 29100;
    price.low = 28800;
    price.totalVolume = 12345;
    price.openInterest = 67890;
    ASSERT_EQ(kit_.PushPrice(&price), 1);
    // The same prices under a code that was subscribed but is in no list, to see what the exchange
    // field then holds.
    CopyFieldText(price.productCode, "XYZ");
    ASSERT_EQ(kit_.PushPrice(&price), 1);
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().Ticks().size() == 2; }));

    const auto ticks = RecordingHost::Instance().Ticks();
    const TickRecord& tick = ticks[0];
    EXPECT_EQ(TickRecord_Text(tick.code), "HSIZ7");
    EXPECT_EQ(TickRecord_Text(tick.exchange), "HKFE");
    // The plus sign makes a plain copy: the fields of the packed record may be unaligned, and the
    // macro would otherwise bind a reference to them.
    EXPECT_EQ(+tick.last, 29000.5);
    EXPECT_EQ(+tick.volume, 12345);
    EXPECT_EQ(+tick.openInterest, 67890);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(+tick.bidPrice[i], 29000 - i);
        EXPECT_EQ(+tick.bidVolume[i], 10 + i);
        EXPECT_EQ(+tick.askPrice[i], 29001 + i);
        EXPECT_EQ(+tick.askVolume[i], 20 + i);
    }
    EXPECT_EQ(+tick.open, 28900);
    EXPECT_EQ(+tick.high, 29100);
    EXPECT_EQ(+tick.low, 28800);
    // A field apart from open: it stays 0 though the kit sent 28900.
    EXPECT_EQ(+tick.openPrice, 0);
    // The time is the fake clock's: whole seconds of 10:00:00 plus 250 ms as 0.25.
    EXPECT_DOUBLE_EQ(+tick.time, static_cast<double>(Fun_ParseDateTimeFull("2017-12-01 10:00:00")) + 0.25);
    EXPECT_EQ(TickRecord_Text(ticks[1].exchange), ""); // a product the lists do not hold
}

TEST_F(SpSourceTest, RefusedLoginLeavesTheSourceNotReady) {
    // Only the kit's password changes; config.ini still says "pw", so the two no longer match.
    kit_.SetAccount("127.0.0.1", 8080, "u1", "other");
    Init();
    ASSERT_TRUE(WaitUntil([] { return RecordingHost::Instance().HasStatus(kHqSpLoginFailed); }));
    // Gives a wrongly sent list status time to arrive before the exact comparison.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Statuses(), std::vector<std::int32_t>{kHqSpLoginFailed});
    EXPECT_FALSE(adapter_.Subscribe("HKFE.hsiz7"));
}

TEST_F(SpSourceTest, ListsNotReadyAreReported) {
    kit_.SetListsReady(0);
    // Removed before Init so that a line from an earlier run cannot end the wait below.
    test::RemoveProgramFile("system/error/formula.txt");
    Init();
    ASSERT_TRUE(WaitUntil([] { return test::AdapterLogText().find("列表未就绪") != std::string::npos; }));
    // The login status travels through the message thread and can reach the host after the log line.
    ASSERT_TRUE(WaitUntil([] { return !Statuses().empty(); }));
    // Login alone succeeded: neither list status was sent, and the source does not become ready
    // for subscriptions.
    EXPECT_EQ(Statuses(), std::vector<std::int32_t>{kHqSpLoginOk});
    EXPECT_FALSE(adapter_.Subscribe("HKFE.hsiz7"));
}

TEST(SpKitCodeTest, PartAfterTheFirstDotInUpperCase) {
    EXPECT_EQ(SPData::KitCode("HKFE.hsiz7"), "HSIZ7");
    EXPECT_EQ(SPData::KitCode("A.B.c"), "B.C");
    // Without a dot the whole text is the code.
    EXPECT_EQ(SPData::KitCode("hsiz7"), "HSIZ7");
    EXPECT_EQ(SPData::KitCode("HKFE."), "");
    // A code of 16 characters gives an empty result, not a shortened one that could name another
    // product.
    EXPECT_EQ(SPData::KitCode("HKFE." + std::string(16, 'a')), "");
}

} // namespace
} // namespace quoteport
