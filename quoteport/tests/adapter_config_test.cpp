/*
 * Checks which contract codes follow from a date and how the adapter's ini and JSON files are
 * read. The code generator takes its time as an argument, while the instrument file reader uses
 * the platform clock, so its test installs a fake one. The file tests share one program folder per
 * process, which the fixture creates before a test and clears of the written files afterwards.
 */
#include "quoteport/adapter_config.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "quoteport/tests/adapter_test_support.h"

namespace quoteport {
namespace {

using test::LocalTime;

std::vector<std::string> Codes(const std::string& now, const std::string& product,
                               const std::string& exchange) {
    std::vector<std::string> list;
    MakeContractCodes(std::chrono::system_clock::to_time_t(LocalTime(now)), product, exchange, list);
    return list;
}

TEST(MakeContractCodesTest, SpansAndYearFormsByProductAndExchange) {
    struct Case {
        const char* now;
        const char* product;
        const char* exchange;
        std::size_t count;
        const char* first;
        const char* thirteenth;
        const char* last;
    };
    // A count of 13 runs from the current month to the same month a year on, and 19 runs six
    // months further: 2017-08 ends at 1808 or 1902. CZCE codes drop the first digit of the year,
    // so 1708 becomes 708; SRX shows that this form does not depend on the longer span.
    const Case cases[] = {
        {"2017-08-15 10:00:00", "rb", "SHFE", 13, "rb1708", "rb1808", "rb1808"},
        {"2017-08-15 10:00:00", "SR", "CZCE", 19, "SR708", "SR808", "SR902"},
        {"2017-12-01 09:00:00", "a", "DCE", 19, "a1712", "a1812", "a1906"},
        {"2017-08-15 10:00:00", "SR", "czce", 19, "SR1708", "SR1808", "SR1902"}, // "CZCE" is compared exactly
        {"2017-08-15 10:00:00", "SRX", "CZCE", 13, "SRX708", "SRX808", "SRX808"},
        {"2017-08-15 10:00:00", "bu", "SHFE", 19, "bu1708", "bu1808", "bu1902"},
    };
    for (const Case& c : cases) {
        const auto list = Codes(c.now, c.product, c.exchange);
        SCOPED_TRACE(std::string(c.product) + " " + c.exchange + " " + c.now);
        // Leaves the test on a wrong count, since list[12] below needs at least 13 entries.
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list.front(), c.first);
        EXPECT_EQ(list[12], c.thirteenth);
        EXPECT_EQ(list.back(), c.last);
    }
    // December rolls into the next year month by month.
    const auto december = Codes("2017-12-01 09:00:00", "a", "DCE");
    EXPECT_EQ(december[1], "a1801");
    // Index 17 is 17 months after August 2017, which is January 2019.
    EXPECT_EQ(Codes("2017-08-15 10:00:00", "SR", "CZCE")[17], "SR901");
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { test::ProgramFolder(); }
    // Runs even when an ASSERT leaves a test early, so no file or fake clock carries over to the
    // next test.
    void TearDown() override {
        test::RemoveProgramFile("config/config.ini");
        test::RemoveProgramFile("Instrument.json");
        platform::SetClockForTesting(nullptr);
    }
};

TEST_F(ConfigFileTest, WithoutConfigNothingIsEnabledOrRead) {
    SourceFlags flags;
    // Set beforehand to prove that a failed read clears the flag instead of leaving the old value.
    flags.ctp = true;
    EXPECT_FALSE(ReadSourceFlags(kHqModuleSection, flags));
    EXPECT_FALSE(flags.ctp);
    ConnectionSettings settings;
    EXPECT_FALSE(ReadConnectionSettings(kMqttSection, settings));
    EXPECT_EQ(GetConfigIniPath(), "");
}

TEST_F(ConfigFileTest, FlagsAndConnectionSettings) {
    // Longer than the 31 characters the settings keep, so the cut becomes visible.
    const std::string longUser(40, 'u');
    test::WriteProgramFile("config/config.ini",
                           "[HQ Module]\r\nCTP=1\r\nZEP=0\r\nSP=7\r\nTDF=1\r\n"
                           "[CTP Authority Info]\r\nIP=tcp://10.0.0.1:41205\r\nPort=9999\r\n"
                           "User=" +
                               longUser +
                               "\r\nPassword=secret\r\n"
                               "[MqttServer]\r\nPort=1883\r\n");
    SourceFlags flags;
    ASSERT_TRUE(ReadSourceFlags(kHqModuleSection, flags));
    EXPECT_TRUE(flags.ctp);
    EXPECT_FALSE(flags.zep);
    EXPECT_TRUE(flags.sp); // any integer but 0 is on
    EXPECT_TRUE(flags.tdf);
    EXPECT_FALSE(flags.hs);

    ConnectionSettings ctp;
    ASSERT_TRUE(ReadConnectionSettings(kCtpSection, ctp));
    EXPECT_EQ(ctp.IP, "tcp://10.0.0.1:41205");
    EXPECT_EQ(ctp.Port, "9999"); // the broker id, kept as text
    EXPECT_EQ(ctp.User, longUser.substr(0, 31));
    EXPECT_EQ(ctp.Password, "secret");

    ConnectionSettings mqtt;
    EXPECT_FALSE(ReadConnectionSettings(kMqttSection, mqtt)); // no IP
    EXPECT_EQ(mqtt.Port, "1883");
}

TEST_F(ConfigFileTest, InstrumentFileShapes) {
    platform::FakeClock clock(LocalTime("2017-08-15 10:00:00"));
    platform::SetClockForTesting(&clock);
    std::vector<std::string> list;
    EXPECT_FALSE(ReadInstrumentFile("Instrument.json", list)); // unreadable

    test::WriteProgramFile("Instrument.json", "{ not json");
    // True means the file could be read; text that is not valid JSON shows up as an empty list.
    EXPECT_TRUE(ReadInstrumentFile("Instrument.json", list));
    EXPECT_TRUE(list.empty());

    test::WriteProgramFile("Instrument.json", R"({"SHFE":{"instrument":{"rb":{},"cu":1}},
                                                 "DCE":{"instrument":"a"}, "INE":{"instrument":7},
                                                 "CZCE":{"instrument":["SR", 5]}})");
    ASSERT_TRUE(ReadInstrumentFile("Instrument.json", list));
    // Exchanges in byte order: CZCE (an array of product texts), DCE and INE (nothing), SHFE.
    ASSERT_EQ(list.size(), 19u + 13u + 13u);
    // SR fills indexes 0 to 18, cu 19 to 31 and rb 32 to 44: products within an exchange are
    // sorted too, so cu precedes rb despite the file's order.
    EXPECT_EQ(list.front(), "SR708");
    EXPECT_EQ(list[19], "cu1708");
    EXPECT_EQ(list[32], "rb1708");
}

TEST(PortNumberTest, DecimalTextOnly) {
    EXPECT_EQ(PortNumber("1883"), 1883);
    EXPECT_EQ(PortNumber(""), 0);
    // Trailing text voids the whole number; the leading 18 is not kept.
    EXPECT_EQ(PortNumber("18x"), 0);
}

} // namespace
} // namespace quoteport
