/*
 * Derives longer periods from base bar files and checks the naming, counting, merging and reading
 * of those files. Tests write base files with WriteBars, call one function with their paths, then
 * read the result back from disk, since the functions return paths and not bars. Two ways of
 * deriving are covered: one that works on the given files directly, and one that goes through a
 * creator function which must be installed first. The last test covers the step timer and its log
 * lines.
 */
#include "history_fixture.h"
#include "marketstore/kline_create.h"
#include "refdata/history_files.h"

namespace refdata_test {
namespace {

using testing::ElementsAre;

double At(const char* compact) {
    return static_cast<double>(Fun_ParseDateTimeCompact(compact));
}

// A derived bar starts at the first base bar that the previous one does not cover, not on a fixed
// grid: with 09:00 and 09:07 the second 5-minute bar is stamped 09:07, not 09:05. An empty base
// file is no failure and gives an empty derived file. All cases share one path, so the derived
// file must be rebuilt on each call.
TEST_F(HistoryTest, DerivedBarsAreAnchoredAtTheirFirstBaseBar) {
    struct Case {
        const char* name;
        std::vector<BarRecord> base;
        std::vector<double> times;
    };
    auto sparse = MinuteBars("rb1605", "20160502090000", 2, 7 * 60); // 09:00 and 09:07
    for (const Case& c : {Case{"ten minutes",
                               MinuteBars("rb1605", "20160502090000", 10),
                               {At("20160502090000"), At("20160502090500")}},
                          Case{"09:00 and 09:07", sparse, {At("20160502090000"), At("20160502090700")}},
                          Case{"empty", {}, {}}}) {
        WriteBars("hisdata/f/rb1605-f-20160502.dat", c.base);
        std::vector<std::string> out;
        EXPECT_TRUE(Data_BuildMultiPeriodFiles(5, 'f', {"hisdata/f/rb1605-f-20160502.dat"}, out)) << c.name;
        ASSERT_THAT(out, ElementsAre(File("hisdata/f/rb1605-5f-20160502.dat"))) << c.name;
        EXPECT_EQ(Times(ReadBars(out[0])), c.times) << c.name;
    }
}

// Three minutes fall into one 5-minute bar. Volume is the sum 10 + 11 + 12 = 33, high and low are
// the extremes 12 and 8, close and open interest come from the last bar, and open, bid and ask
// prices from the first.
TEST_F(HistoryTest, ADerivedBarSumsVolumeAndKeepsTheExtremes) {
    auto base = MinuteBars("rb1605", "20160502090000", 3);
    const double highs[] = {10, 12, 11}, lows[] = {9, 8, 9};
    for (int i = 0; i < 3; ++i)
        base[i].high = highs[i], base[i].low = lows[i];
    WriteBars("hisdata/f/rb1605-f-20160502.dat", base);
    std::vector<std::string> out;
    Data_BuildMultiPeriodFiles(5, 'f', {"hisdata/f/rb1605-f-20160502.dat"}, out);
    const auto derived = ReadBars(out.at(0));
    ASSERT_EQ(derived.size(), 1u);
    // The unary plus yields a copy of the value. EXPECT_EQ takes its arguments by reference, and a
    // reference cannot be bound to a field of a packed record.
    EXPECT_EQ(+derived[0].high, 12);
    EXPECT_EQ(+derived[0].low, 8);
    EXPECT_EQ(+derived[0].volume, base[0].volume + base[1].volume + base[2].volume);
    EXPECT_EQ(+derived[0].close, +base[2].close);
    EXPECT_EQ(+derived[0].openInterest, +base[2].openInterest);
    EXPECT_EQ(+derived[0].open, +base[0].open);
    EXPECT_EQ(+derived[0].bidPrice, +base[0].bidPrice);
    EXPECT_EQ(+derived[0].askPrice, +base[0].askPrice);
}

// The day without a base file turns the result to false and is left out of the list, while the
// other day is still built.
TEST_F(HistoryTest, AMissingBaseFileDoesNotStopTheOtherDays) {
    WriteBars("hisdata/f/rb1605-f-20160502.dat", MinuteBars("rb1605", "20160502090000", 10));
    std::vector<std::string> out;
    EXPECT_FALSE(Data_BuildMultiPeriodFiles(
        5, 'f', {"hisdata/f/rb1605-f-20160502.dat", "hisdata/f/rb1605-f-20160503.dat"}, out));
    EXPECT_THAT(out, ElementsAre(File("hisdata/f/rb1605-5f-20160502.dat")));
}

// Seconds have a base bar of 5 seconds, so 5 s is a multiple of one just as 1 minute is. Nothing
// is derived then: the input list is reversed and its paths are made full, without the files
// having to exist.
TEST_F(HistoryTest, MultipleOneListsTheBaseFilesNewestFirst) {
    for (auto [count, letter] : {std::pair{1, 'f'}, std::pair{5, 's'}}) {
        std::vector<std::string> out;
        EXPECT_TRUE(Data_BuildMultiPeriodFiles(count, letter, {"hisdata/a-1.dat", "hisdata/a-2.dat"}, out));
        EXPECT_THAT(out, ElementsAre(File("hisdata/a-2.dat"), File("hisdata/a-1.dat")));
        EXPECT_FALSE(std::filesystem::exists(File("hisdata")));
    }
}

TEST_F(HistoryTest, NamesFollowTheDayFileRule) {
    EXPECT_EQ(Data_MakeDayFileName('f', "rb1605", "20160502", "hisdata/f/"),
              "hisdata/f/rb1605-f-20160502.dat");
    EXPECT_EQ(Data_MakeDayFileName('f', "rb1605", "his", ""), "rb1605-f-his.dat");
    EXPECT_EQ(Data_MultiPeriodDayName('f', "hisdata/f/rb1605-f-20160502.dat", 5),
              File("hisdata/f/rb1605-5f-20160502.dat"));
    EXPECT_EQ(Data_MultiPeriodDayName('h', "hisdata/h/rb1905-h-all.dat", 2),
              File("hisdata/h/rb1905-2h-all.dat"));
    EXPECT_EQ(Data_MultiPeriodFileName('f', "hisdata/f/x_3-f.dat", 5), File("hisdata/f/x_3-5f.dat"));
    // Only the file name is rewritten, never a folder that looks alike.
    EXPECT_EQ(Data_MultiPeriodDayName('f', "a-f-b/x.dat", 5), File("a-f-b/x.dat"));
    // 10 seconds are two base bars of 5 seconds. The value -1 marks a letter with no base bar, so
    // callers must test for it before dividing.
    EXPECT_EQ(Data_GetBaseBarMultiple(10, 's'), 2);
    EXPECT_EQ(Data_GetBaseBarMultiple(3, 'q'), -1);
    EXPECT_EQ(Data_GetBaseBarSeconds('w'), -1);
}

// 980 bytes are ten bars of 98 bytes. 1000 bytes leave 20 over, which do not count as a bar.
TEST_F(HistoryTest, BarCountDropsAPartialRecord) {
    std::filesystem::create_directories(File("hisdata/f"));
    for (auto [size, bars] : {std::pair{980, 10}, std::pair{1000, 10}, std::pair{0, 0}}) {
        platform::WriteFile(File("hisdata/f/n.dat"), std::string(static_cast<std::size_t>(size), 'x'));
        EXPECT_EQ(Data_GetFileBarCount(File("hisdata/f/n.dat")), bars) << size;
    }
    EXPECT_EQ(Data_GetFileBarCount(File("hisdata/f/missing.dat")), 0);
}

// The file starts with bars 100 to 11899. The new bars are 0 to 149 and 11850 to 11999, so 50
// overlap at each end, and bar 11950 comes twice. Reversing them shows that the merge does not
// rely on sorted input. The result must be the 12000 bars again.
TEST_F(HistoryTest, MergingKeepsEveryBarInTimeOrderOnce) {
    const std::string his = "hisdata/h/rb1905-h-his.dat";
    const auto all = MinuteBars("rb1905", "20240101000000", 12000, 3600);
    std::vector<BarRecord> middle(all.begin() + 100, all.begin() + 11900);
    WriteBars(his, middle);
    // Bars before, inside and after the file's span, out of order and one given twice.
    std::vector<BarRecord> fresh(all.begin(), all.begin() + 150);
    fresh.insert(fresh.end(), all.begin() + 11850, all.end());
    fresh.push_back(all[11950]);
    std::reverse(fresh.begin(), fresh.end());
    EXPECT_TRUE(Data_MergeIntoHisFile(his, fresh.data(), static_cast<int>(fresh.size())));
    EXPECT_EQ(Times(ReadBars(File(his))), Times(all));

    const auto before = std::filesystem::last_write_time(File(his));
    EXPECT_TRUE(Data_MergeIntoHisFile(his, all.data() + 500, 10)); // all inside: untouched
    EXPECT_EQ(std::filesystem::last_write_time(File(his)), before);
}

TEST_F(HistoryTest, ReadingAFileReplacesTheVectorOnlyWithBars) {
    auto bars = MinuteBars("rb1605", "20160502090000", 45000);
    WriteBars("hisdata/f/big.dat", bars);
    // Starts with one element, which would show up in the size if the bars were appended instead
    // of replacing the content.
    std::vector<BarRecord> read(1);
    Data_GetFileDataToVector(File("hisdata/f/big.dat"), read);
    ASSERT_EQ(read.size(), bars.size());
    EXPECT_TRUE(SameBar(read.back(), bars.back()));
    platform::WriteFile(File(kLogName), "");
    // Neither the missing nor the empty file may clear the vector, which still holds the 45000
    // bars read above. Each leaves its own message in the log.
    for (const char* name : {"hisdata/f/none.dat", "hisdata/f/empty.dat"}) {
        platform::WriteFile(File("hisdata/f/empty.dat"), "");
        Data_GetFileDataToVector(File(name), read);
        EXPECT_EQ(read.size(), bars.size()) << name;
    }
    EXPECT_THAT(LogLines("Data_GetFileDataToVector"), ElementsAre("文件打不开退出!", "数据没有退出!"));
}

// The base bars are written with an empty code, so the rb2405 found in the derived bars comes from
// the argument. Paths go in oldest first and come out newest first.
TEST_F(HistoryTest, AMultiUnitPeriodIsDerivedFromItsBaseFileByTheKlineStore) {
    Data_SetKlineCreator(Kline_CreatKbarData);
    const std::string past = "hisdata/f/rb2405-f-20240408.dat";
    const std::string today = "hisdata/f/rb2405-f-20240410.dat";
    WriteBars(past, MinuteBars("", "20240408090000", 10));
    WriteBars(today, MinuteBars("", "20240410090000", 10));
    std::vector<std::string> out;
    EXPECT_TRUE(Data_GetMultiPeriodFiles("rb2405", 5, 'f', {past, today}, out, false));
    ASSERT_THAT(
        out, ElementsAre(File("hisdata/f/rb2405-5f-20240410.dat"), File("hisdata/f/rb2405-5f-20240408.dat")));
    const auto derived = ReadBars(out[1]);
    EXPECT_EQ(Times(derived), (std::vector<double>{At("20240408090000"), At("20240408090500")}));
    EXPECT_EQ(BarRecord_Code(derived[0]), "rb2405");

    // An earlier day's derived file is reused; today's is built again.
    WriteBars(past, MinuteBars("", "20240408090000", 20));
    WriteBars(today, MinuteBars("", "20240410090000", 20));
    out.clear();
    Data_GetMultiPeriodFiles("rb2405", 5, 'f', {past, today}, out, false);
    // The base file now has 20 bars, enough for four derived ones. Two mean that the earlier file
    // was reused.
    EXPECT_EQ(ReadBars(out[1]).size(), 2u);
    EXPECT_EQ(ReadBars(out[0]).size(), 4u);
    // The creator stays installed beyond this test, so it is taken out again for those that
    // follow.
    Data_SetKlineCreator(nullptr);
}

} // namespace
} // namespace refdata_test

namespace refdata_test {
namespace {

// The first step is measured from the start call and each later one from the step before. The
// number passed in is just a label for the log line. While the timer is off, before the start and
// after the stop, a call returns 0 and logs nothing.
TEST_F(HistoryTest, CountTimeLogsTheMillisecondsSinceThePreviousStepOnlyWhileOn) {
    platform::WriteFile(File(kLogName), "");
    EXPECT_EQ(Data_CountTime(1), 0u);
    Data_StartCountTime("OnInitDialog");
    clock_.Advance(std::chrono::milliseconds(250));
    const unsigned first = Data_CountTime(3);
    EXPECT_NE(first, 0u);
    clock_.Advance(std::chrono::milliseconds(40));
    EXPECT_EQ(Data_CountTime(41), first + 40);
    Data_StopCountTime();
    EXPECT_EQ(Data_CountTime(1000), 0u);
    EXPECT_THAT(LogLines("Data_CountTime"),
                testing::ElementsAre(" OnInitDialog_3 use 250 tick ", " OnInitDialog_41 use 40 tick "));
}

} // namespace
} // namespace refdata_test
