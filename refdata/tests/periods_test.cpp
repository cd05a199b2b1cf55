/*
 * Pins the conversions between a bar period given as count and letter, its length in seconds, and
 * its display text. Each test runs through a list of cases and adds the case to the failure
 * message, so one wrong row does not hide the rest.
 */
#include "refdata/periods.h"

#include <gtest/gtest.h>

namespace {

TEST(Periods, SecondsOfAPeriod) {
    struct Case {
        int count;
        char letter;
        int seconds;
    };
    for (const Case& c :
         {Case{5, 'd', 259200}, Case{3, 'd', 259200}, Case{1, 'd', 86400}, Case{7, 's', -1},
          Case{10, 's', 10}, Case{2, 'w', 432000}, Case{1, 't', 0}, Case{5, 'f', 300}, Case{2, 'h', 7200},
          Case{4, 'm', 2592000}, Case{1, 'q', 7776000}, Case{1, 'y', 25920000}, Case{1, 'x', 0}}) {
        // The count is not a plain factor for every letter: 5 f is 5 * 60 = 300, but 5 d and 3 d
        // both give 259200, three days of 86400.
        EXPECT_EQ(Data_GetPeriodSeconds(c.count, c.letter), c.seconds) << c.count << c.letter;
    }
}

TEST(Periods, UnitAndTextOfALength) {
    struct Case {
        int seconds;
        int count;
        char letter;
        const char* text;
    };
    for (const Case& c :
         {Case{59, 59, 's', "59秒"}, Case{60, 1, 'f', "1分钟"}, Case{300, 5, 'f', "5分钟"},
          Case{5400, 90, 'f', "90分钟"}, Case{3600, 1, 'h', "1小时"}, Case{7200, 2, 'h', "2小时"},
          Case{86400, 1, 'd', "1天"}, Case{432000, 1, 'w', "1周"}, Case{2592000, 1, 'm', "1月"},
          Case{0, 1, 't', "1T"}, Case{7776000, 1, 'q', "1"}, Case{25920000, 1, 'y', "1"},
          Case{30000000, 1, 'y', "1"}}) {
        // No case expects these start values, so finding them unchanged after an unknown length
        // proves that nothing was written.
        int count = -5;
        char letter = '?';
        Data_GetPeriodUnit(c.seconds, count, letter);
        EXPECT_EQ(count, c.count) << c.seconds;
        EXPECT_EQ(letter, c.letter) << c.seconds;
        EXPECT_EQ(Data_GetPeriodText(c.seconds), c.text) << c.seconds;
    }
    for (int unknown : {4, -60, 3000000}) {
        int count = -5;
        char letter = '?';
        Data_GetPeriodUnit(unknown, count, letter);
        EXPECT_EQ(count, -5);
        EXPECT_EQ(letter, '?');
        EXPECT_EQ(Data_GetPeriodText(unknown), "0");
    }
}

} // namespace
