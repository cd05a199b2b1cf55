/*
 * Fetches bar history from a scripted test server and checks what ends up under hisdata/. The
 * first tests turn a file name or a span of days into requests and compare the return value, the
 * files on disk and the request list. The later ones pass bar texts through a market reply, which
 * is either split between a history file and a file for one day, or merged into a whole file. A
 * download address must be registered, or named by a reply, before a file can be fetched.
 */
#include "history_fixture.h"
#include "refdata/history_download.h"

namespace refdata_test {
namespace {

using standin::Rule;

class HistoryDownloadTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        // The call under test receives just a file name, so contract rb2005 and letter t are what
        // lead it to this address. The text "his" becomes the first part of the requested path.
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2005", 't', "his", "", host_, server_.Port(), "");
    }
};

TEST_F(HistoryDownloadTest, OnlyASoundDayFileIsKept) {
    const std::string good = BarBytes(MinuteBars("rb2005", "20200102090000", 10));
    auto backwards = MinuteBars("rb2005", "20200102090000", 10);
    // Position 2 now holds 09:07 and is followed by 09:03, while the byte count stays right, so
    // this body can be refused only for its time order.
    std::swap(backwards[2], backwards[7]);
    struct Case {
        const char* name;
        std::string body;
        bool kept;
        std::size_t requests;
    };
    // A body that fails the check is asked for once more before the call gives up, hence two
    // requests instead of one. The cut at 950 bytes falls inside the tenth bar.
    for (const Case& c : {Case{"whole", good, true, 1}, Case{"cut", good.substr(0, 950), false, 2},
                          Case{"garbled", BarBytes(backwards), false, 2},
                          Case{"error page", "<html>404 Not Found</html>", false, 2}}) {
        server_.Reset();
        server_.Script({Rule::For("/his/2020/20200102/rb2005-t-20200102.dat.zep").Body(c.body).Gzip()});
        // A file kept by an earlier case would satisfy the next call without a request, so each
        // case starts with an empty folder.
        std::filesystem::remove_all(File("hisdata"));
        std::filesystem::create_directories(File("hisdata/t"));
        EXPECT_EQ(Data_DownloadFileFromFileName("hisdata/t/rb2005-t-20200102.dat"), c.kept) << c.name;
        EXPECT_EQ(std::filesystem::exists(File("hisdata/t/rb2005-t-20200102.dat")), c.kept) << c.name;
        EXPECT_EQ(server_.Requests().size(), c.requests) << c.name;
    }
    // A file on disk is not fetched again.
    server_.Reset();
    WriteBars("hisdata/t/rb2005-t-20200102.dat", MinuteBars("rb2005", "20200102090000", 3));
    EXPECT_TRUE(Data_DownloadFileFromFileName("hisdata/t/rb2005-t-20200102.dat"));
    EXPECT_TRUE(server_.Requests().empty());
}

} // namespace
} // namespace refdata_test

namespace refdata_test {
namespace {

class HistorySpanTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        LoadReferenceData();
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'f', "his", "", host_, server_.Port(), "");
    }
    // The reference pages stay answered beside the file server's day files.
    void ScriptFiles(std::vector<Rule> files) {
        // Scripting replaces the rules set before, so the reference rules have to be put in again
        // along with the day files.
        auto rules = ReferenceRules();
        rules.insert(rules.end(), files.begin(), files.end());
        server_.Script(rules);
    }
    // Leaves out the reference pages, so that counts and order speak of day files alone. The rfind
    // from position 0 is a starts-with test.
    std::vector<std::string> FileRequests() const {
        std::vector<std::string> paths;
        for (const auto& request : server_.Requests())
            if (request.path.rfind("/his/", 0) == 0) paths.push_back(request.path);
        return paths;
    }
    static std::string DayBody(const char* day) {
        return BarBytes(MinuteBars("rb2405", std::string(day) + "090000", 10));
    }
};

// The middle day is on disk beforehand, so two downloads complete the span. Requests go out oldest
// day first, but the resulting list runs newest first.
TEST_F(HistorySpanTest, AThreeDaySpanFetchesOnlyTheMissingDays) {
    ScriptFiles({Rule::For("/his/2024/20240401/rb2405-f-20240401.dat").Body(DayBody("20240401")),
                 Rule::For("/his/2024/20240403/rb2405-f-20240403.dat").Body(DayBody("20240403"))});
    WriteBars("hisdata/f/rb2405-f-20240402.dat", MinuteBars("rb2405", "20240402090000", 10));
    std::vector<std::string> out;
    ASSERT_TRUE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405-f-20240403.dat"),
                                          File("hisdata/f/rb2405-f-20240402.dat"),
                                          File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_THAT(FileRequests(), testing::ElementsAre("/his/2024/20240401/rb2405-f-20240401.dat",
                                                     "/his/2024/20240403/rb2405-f-20240403.dat"));
    EXPECT_EQ(ReadBars(File("hisdata/f/rb2405-f-20240401.dat")).size(), 10u);

    // Everything on disk: nothing is asked; a 5-minute period gets derived files.
    ScriptFiles({});
    // Taken after the first call, so the comparison below counts just what the 5-minute call adds.
    const auto before = FileRequests().size();
    out.clear();
    ASSERT_TRUE(Data_GetDataFromServer(5, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_EQ(FileRequests().size(), before);
    ASSERT_EQ(out.size(), 3u);
    // Ten minutes from 09:00 make two 5-minute bars, at 09:00 and 09:05.
    EXPECT_EQ(ReadBars(out[0]).size(), 2u);
}

// The 500 bytes end in the middle of a bar. The other two days are on disk, so the three requests
// counted at the end are all tries for the first day, and none may leave a file behind.
TEST_F(HistorySpanTest, ACutDayFileIsNotKeptAndTheRequestFails) {
    ScriptFiles(
        {Rule::For("/his/2024/20240401/rb2405-f-20240401.dat").Body(DayBody("20240401").substr(0, 500))});
    WriteBars("hisdata/f/rb2405-f-20240402.dat", MinuteBars("rb2405", "20240402090000", 10));
    WriteBars("hisdata/f/rb2405-f-20240403.dat", MinuteBars("rb2405", "20240403090000", 10));
    std::vector<std::string> out;
    EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_FALSE(std::filesystem::exists(File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_EQ(FileRequests().size(), 3u);
}

// A false result does not mean an empty list: the absent first day is still named in out, so a
// caller has to heed the return value or check that the file exists.
TEST_F(HistorySpanTest, AMissingDayDoesNotStopTheLaterDays) {
    // The server lacks the first day: the two after it are still fetched and every day listed.
    ScriptFiles({Rule::For("/his/2024/20240402/rb2405-f-20240402.dat").Body(DayBody("20240402")),
                 Rule::For("/his/2024/20240403/rb2405-f-20240403.dat").Body(DayBody("20240403"))});
    std::vector<std::string> out;
    EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405-f-20240403.dat"),
                                          File("hisdata/f/rb2405-f-20240402.dat"),
                                          File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_FALSE(std::filesystem::exists(File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_EQ(ReadBars(File("hisdata/f/rb2405-f-20240402.dat")).size(), 10u);
    EXPECT_EQ(ReadBars(File("hisdata/f/rb2405-f-20240403.dat")).size(), 10u);
}

} // namespace
} // namespace refdata_test

namespace refdata_test {
namespace {

using standin::Rule;

// A history reply naming the file server host:port.
std::string Reply(const std::vector<std::string>& bars, const std::string& host = "127.0.0.1", int port = 1) {
    // The texts go in unescaped, so they must hold no quotes or backslashes. An accepted reply
    // also sets the contract's download address, so a test that fetches a file afterwards has to
    // pass the test server's host and port instead of the defaults.
    std::string list;
    for (const auto& bar : bars)
        list.append(list.empty() ? "" : ",").append("{\"data\":\"").append(bar).append("\"}");
    return "{\"ret\":0,\"ip\":\"" + host + "\",\"port\":" + std::to_string(port) +
           ",\"path\":\"his\",\"path1\":\"\",\"filename\":\"\",\"data_list\":[" + list + "]}";
}

// Ten fields, of which the tests vary the first, the time, and the third, the close.
// std::to_string writes a close of 2 as 2.000000.
std::string BarText(const char* compact, double close) {
    return std::to_string(Fun_ParseDateTimeCompact(compact)) + "|1|" + std::to_string(close) +
           "|3|0.5|5|6|7|8|9";
}

// The estimate is days times bars per day, with both end days and the weekend counted: 1 to 10
// April is 10 days of 240 / 5 = 48 bars, so 480. Hours give 4 bars a day, so a 5-hour period would
// come to less than one and is raised to 1. The tick case and the four-year week case both give
// 10000, and an end before the start gives 0.
TEST(EstimateBarCount, CountsBarsPerDayOverTheDaysOfTheSpan) {
    struct Case {
        int count;
        char letter;
        const char* start;
        const char* end;
        int bars;
    };
    for (const Case& c :
         {Case{5, 'f', "20240401", "20240410", 480}, Case{1, 'd', "20240401", "20240401", 1},
          Case{1, 'h', "20240401", "20240402", 8}, Case{5, 'h', "20240401", "20240401", 1},
          Case{10, 's', "20240401", "20240401", 1440}, Case{1, 't', "20240401", "20240402", 10000},
          Case{1, 'w', "20200101", "20240401", 10000}, Case{1, 'f', "20240402", "20240401", 0}})
        EXPECT_EQ(Data_EstimateBarCount(c.count, c.letter, c.start, c.end), c.bars)
            << c.count << c.letter << " " << c.start << "-" << c.end;
}

// The cases build on one another, because the history file is written once, before the loop. It
// goes from 2 bars to 4, stays at 4, then reaches 5. The file of 10 April is replaced and not
// extended: the last case leaves 1 bar in it although the case before had stored one too.
TEST_F(HistoryTest, BigPeriodsSplitTheReplyIntoHistoryAndToday) {
    const std::string his = "hisdata/h/rb2405-h-his.dat";
    const std::string today = "hisdata/h/rb2405-h-20240410.dat";
    WriteBars(his, MinuteBars("rb2405", "20240408090000", 2, 3600));
    struct Case {
        const char* name;
        std::vector<std::string> bars;
        std::size_t hisBars;
        std::size_t todayBars;
    };
    for (const Case& c :
         {Case{"before today", {BarText("20240409090000", 2), BarText("20240409100000", 3)}, 4, 0},
          Case{"today only", {BarText("20240410090000", 4)}, 4, 1},
          Case{"both", {BarText("20240409110000", 5), BarText("20240410100000", 6)}, 5, 1}}) {
        server_.Reset();
        server_.Script({Rule::For("/market/get_history_data").Body(Reply(c.bars))});
        std::vector<std::string> out;
        EXPECT_TRUE(MergeDataToData("rb2405", 1, 'h', "20240401", "20240410", out)) << c.name;
        EXPECT_THAT(out, testing::ElementsAre(File(his), File(today))) << c.name;
        EXPECT_EQ(ReadBars(File(his)).size(), c.hisBars) << c.name;
        EXPECT_EQ(ReadBars(File(today)).size(), c.todayBars) << c.name;
        // The bars of the reply carry no contract code, so it has to be stamped on them before
        // they are stored.
        EXPECT_EQ(BarRecord_Code(ReadBars(File(his)).back()), "rb2405") << c.name;
        EXPECT_FALSE(std::filesystem::exists(File("hisdata/h/rb2405_20240410.json"))) << c.name;
        const auto requests = server_.RequestsTo("/market/get_history_data");
        ASSERT_EQ(requests.size(), 1u);
        // The end is sent as midnight of the following day, which takes in all of 10 April. The
        // num value is the estimate for the span: 10 days of 4 hourly bars make 40.
        EXPECT_EQ(requests[0].query,
                  "code=rb2405&dlt=h&endtime=" + std::to_string(Fun_ParseDateCompact("20240411")) + "&num=40")
            << c.name;
    }
}

class WholeFileTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'd', "his", "", host_, server_.Port(), "");
    }
};

// The call downloads the whole file and then applies the market reply to it. A bar with the last
// bar's time brings its new close (42 at t10), a later one is appended, and an overlap starting at
// t9 adds no duplicates.
TEST_F(WholeFileTest, TheReplyBringsTheWholeFileUpToDate) {
    const auto days = MinuteBars("rb2405", "20240408000000", 3, 86400); // 8, 9, 10 April
    struct Case {
        const char* name;
        std::vector<std::string> reply;
        std::vector<double> times;
        double lastClose;
    };
    const double t8 = days[0].time, t9 = days[1].time, t10 = days[2].time, t11 = t10 + 86400;
    for (const Case& c : {Case{"same last bar", {BarText("20240410000000", 42)}, {t8, t9, t10}, 42},
                          Case{"later bars", {BarText("20240411000000", 43)}, {t8, t9, t10, t11}, 43},
                          Case{"older first bar",
                               {BarText("20240409000000", 44), BarText("20240410000000", 45)},
                               {t8, t9, t10},
                               45}}) {
        server_.Reset();
        std::filesystem::remove_all(File("hisdata"));
        server_.Script({Rule::For("/his/rb2405-d.dat.zep").Body(BarBytes(days)).Gzip(),
                        Rule::For("/market/get_history_data").Body(Reply(c.reply, host_, server_.Port()))});
        EXPECT_EQ(DownloadBigPeriodHisFile("rb2405", 'd', "hisdata/d/rb2405-d-all.dat", "rb2405-d.dat"),
                  File("hisdata/d/rb2405-d-all.dat"))
            << c.name;
        const auto bars = ReadBars(File("hisdata/d/rb2405-d-all.dat"));
        EXPECT_EQ(Times(bars), c.times) << c.name;
        EXPECT_NEAR(bars.back().close, c.lastClose, 1e-9) << c.name;
    }
}

// 150 bytes are one bar and part of a second, so the download fails its check. The path is
// returned all the same, and the caller carries on with the old bars.
TEST_F(WholeFileTest, ACorruptDownloadLeavesTheWholeFileAsItWas) {
    const auto days = MinuteBars("rb2405", "20240408000000", 3, 86400);
    WriteBars("hisdata/d/rb2405-d-all.dat", days);
    // Emptied so that the single line expected below belongs to this call.
    platform::WriteFile(File(kLogName), "");
    server_.Script({Rule::For("/his/rb2405-d.dat.zep").Body(BarBytes(days).substr(0, 150)).Gzip()});
    EXPECT_EQ(DownloadBigPeriodHisFile("rb2405", 'd', "hisdata/d/rb2405-d-all.dat", "rb2405-d.dat"),
              File("hisdata/d/rb2405-d-all.dat"));
    EXPECT_EQ(Times(ReadBars(File("hisdata/d/rb2405-d-all.dat"))), Times(days));
    EXPECT_FALSE(std::filesystem::exists(File("hisdata/d/rb2405-d-all.dat.new")));
    EXPECT_EQ(LogLines("DownloadBigPeriodHisFile").size(), 1u);
}

} // namespace
} // namespace refdata_test
