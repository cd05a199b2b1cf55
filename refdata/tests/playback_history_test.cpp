#include <atomic>
#include <thread>

#include "history_fixture.h"
#include "refdata/playback_history.h"
#include "strategy/progress_map.h"
#include "tools/testing/test_deadline.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::ElementsAre;

std::string HistoryFixture(const std::string& name) {
    return platform::ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/history/" + name);
}

// Gives one bar per day, stamped at midnight, by keeping just the first bar of a one-bar minute
// series.
std::vector<BarRecord> DailyBars(const std::vector<std::string>& days) {
    std::vector<BarRecord> bars;
    for (const auto& day : days)
        bars.push_back(MinuteBars("rb2405", day + "000000", 1)[0]);
    return bars;
}

// The index of tools/fixtures/history/rbZL-f.json: rb2401 on 20240401, rb2405 on 02, 03, 08
// and 09 April 2024; each day file on the file server holds 10 bars. "Now" is 2024-04-10 10:00.
class PlaybackTest : public HistoryTest {
protected:
    // The index cache outlives a single test, so it is emptied here; otherwise an index scripted
    // by an earlier test could answer for this one. Addresses are registered per contract and
    // letter, which is why a test using another contract has to add its own.
    void SetUp() override {
        HistoryTest::SetUp();
        Data_ClearMainIndexCacheForTesting();
        for (const char* contract : {"rb2401", "rb2405"})
            for (char letter : {'f', 'd', 'h'})
                CFuturesInstrumentInfo::SetCodeDownloadAddr(contract, letter, "his", "", host_,
                                                            server_.Port(), "");
        Data_SetProgressReporter(Pm_AddProgress);
    }
    void TearDown() override {
        Data_SetProgressReporter(nullptr);
        HistoryTest::TearDown();
    }
    std::vector<Rule> DayFiles() const {
        std::vector<Rule> rules{Rule::For("/webjson/rbZL-f.json").Body(HistoryFixture("rbZL-f.json"))};
        for (const char* day : {"20240401", "20240402", "20240403", "20240408", "20240409"}) {
            const std::string contract = std::string(day) == "20240401" ? "rb2401" : "rb2405";
            const std::string name = contract + "-f-" + day + ".dat";
            rules.push_back(Rule::For(std::string("/his/2024/") + day + "/" + name + ".zep")
                                .Body(BarBytes(MinuteBars(contract, std::string(day) + "090000", 10)))
                                .Gzip());
        }
        return rules;
    }
    std::string Reply() const {
        std::string reply = HistoryFixture("history_reply.json");
        // Both placeholders are six characters long, hence the fixed 6. The fixture must contain
        // them: if find came back with npos, replace would throw std::out_of_range.
        reply.replace(reply.find("@HOST@"), 6, host_);
        reply.replace(reply.find("@PORT@"), 6, std::to_string(server_.Port()));
        return reply;
    }
    std::size_t FileServerRequests() const {
        std::size_t n = 0;
        // Counts paths that begin with /his/, so requests for the index below /webjson/ or for the
        // market reply do not disturb the numbers.
        for (const auto& request : server_.Requests())
            n += request.path.rfind("/his/", 0) == 0;
        return n;
    }
};

TEST_F(PlaybackTest, AWalkStopsOnTheDayThatReachesTheWantedBars) {
    server_.Script(DayFiles());
    Pm_SetProgressMax(71, 100);
    std::vector<std::string> out;
    // With 10 bars a day the walk has 10 after the 9th, 20 after the 8th and 30 after the 3rd,
    // which covers the wanted 25. The 2nd is therefore not fetched, and the list is handed back
    // oldest first.
    ASSERT_TRUE(Data_GetMainPlaybackData(1, 'f', "20240409", 25, out, 71, "rbZL"));
    EXPECT_THAT(out,
                ElementsAre(File("hisdata/f/rb2405-f-20240403.dat"), File("hisdata/f/rb2405-f-20240408.dat"),
                            File("hisdata/f/rb2405-f-20240409.dat")));
    // Two days that did not reach the wanted bars and one step at the end.
    EXPECT_EQ(Pm_GetProgress(71).current, 3);
    EXPECT_EQ(FileServerRequests(), 3u);

    // Files on disk are reused; a walk from a Sunday starts at the Wednesday before and goes
    // over to the older contract of the index.
    out.clear();
    // The index holds too few bars for 1000, so the walk ends at its first day and still succeeds.
    // The 3rd is already on disk, so just two more downloads join the earlier three.
    ASSERT_TRUE(Data_GetMainPlaybackData(1, 'f', "20240407", 1000, out, 72, "rbZL"));
    EXPECT_THAT(out,
                ElementsAre(File("hisdata/f/rb2401-f-20240401.dat"), File("hisdata/f/rb2405-f-20240402.dat"),
                            File("hisdata/f/rb2405-f-20240403.dat")));
    EXPECT_EQ(FileServerRequests(), 5u);
}

TEST_F(PlaybackTest, TodayIsTakenFromTheReplyOnTheLastIndexedContract) {
    auto rules = DayFiles();
    rules.push_back(Rule::For("/market/get_history_data").Body(Reply()));
    server_.Script(rules);
    std::vector<std::string> out;
    // The 10th is the fixture's current day and is not in the index. Its reply brings 2 bars, the
    // 9th makes 12 and the 8th makes 22, so the walk stops there for the wanted 15.
    ASSERT_TRUE(Data_GetMainPlaybackData(1, 'f', "20240410", 15, out, 73, "rbZL"));
    EXPECT_THAT(out,
                ElementsAre(File("hisdata/f/rb2405-f-20240408.dat"), File("hisdata/f/rb2405-f-20240409.dat"),
                            File("hisdata/f/rb2405-f-20240410.dat")));
    const auto replies = server_.RequestsTo("/market/get_history_data");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].query.rfind("code=rb2405&dlt=f&", 0), 0u);
    const auto today = ReadBars(File("hisdata/f/rb2405-f-20240410.dat"));
    ASSERT_EQ(today.size(), 2u);
    // The unary plus passes gtest a copy of the value instead of a reference to the record's
    // field.
    EXPECT_EQ(+today[1].close, 3503.0005);
    EXPECT_TRUE(server_.RequestsTo("/his/2024/20240410/rb2405-f-20240410.dat.zep").empty());
}

TEST_F(PlaybackTest, ASpanListsOnlyItsDaysOldestFirst) {
    server_.Script(DayFiles());
    std::vector<std::string> out;
    ASSERT_TRUE(Data_GetDataFromServerFromStartTime(1, 'f', "20240402", "20240408", out, 74, "rbZL"));
    EXPECT_THAT(out,
                ElementsAre(File("hisdata/f/rb2405-f-20240402.dat"), File("hisdata/f/rb2405-f-20240403.dat"),
                            File("hisdata/f/rb2405-f-20240408.dat")));
    out.clear();
    // A start later than the end counts as an empty span, not as a failure: the answer is true and
    // nothing is listed.
    ASSERT_TRUE(Data_GetDataFromServerFromStartTime(1, 'f', "20240409", "20240402", out, 74, "rbZL"));
    EXPECT_TRUE(out.empty());
}

TEST_F(PlaybackTest, AWalkGoesOnWhileAnotherContractsDayIsStillDownloading) {
    const std::string stalledDay = "/his/2024/20240409/rb2405-f-20240409.dat.zep";
    auto rules = DayFiles();
    // Put ahead of the ordinary rule that DayFiles already holds for the same path, so that the
    // stalled answer is the one met first.
    rules.insert(rules.begin(), Rule::For(stalledDay)
                                    .StallMs(60000)
                                    .Body(BarBytes(MinuteBars("rb2405", "20240409090000", 10)))
                                    .Gzip());
    rules.push_back(
        Rule::For("/webjson/hcZL-f.json").Body(R"({"dataCode":["hc2405"],"dataTime":["20240409"]})"));
    rules.push_back(Rule::For("/his/2024/20240409/hc2405-f-20240409.dat.zep")
                        .Body(BarBytes(MinuteBars("hc2405", "20240409090000", 10)))
                        .Gzip());
    server_.Script(rules);
    CFuturesInstrumentInfo::SetCodeDownloadAddr("hc2405", 'f', "his", "", host_, server_.Port(), "");
    std::atomic<bool> stalledDone{false};
    std::thread stalled([&] {
        std::vector<std::string> files;
        Data_GetDataFromServerFromStartTime(1, 'f', "20240409", "20240409", files, 78, "rbZL");
        stalledDone = true;
    });
    // The walks below prove something only while the download is in progress, so the test waits
    // until the server has seen its request.
    ASSERT_TRUE(suite_testing::WaitUntil([&] { return !server_.RequestsTo(stalledDay).empty(); },
                                         std::chrono::milliseconds(10000)));
    // Both walks over another contract's days end while the download is held.
    std::vector<std::string> out;
    EXPECT_TRUE(Data_GetMainPlaybackData(1, 'f', "20240409", 10, out, 79, "hcZL"));
    EXPECT_TRUE(Data_GetDataFromServerFromStartTime(1, 'f', "20240409", "20240409", out, 79, "hcZL"));
    // Still false after both walks have returned, which shows that neither had to wait for the
    // held day.
    EXPECT_FALSE(stalledDone);
    // The same file appears twice because both calls append to one list that is not cleared in
    // between.
    EXPECT_THAT(
        out, ElementsAre(File("hisdata/f/hc2405-f-20240409.dat"), File("hisdata/f/hc2405-f-20240409.dat")));
    server_.Reset();
    // The thread writes to locals captured by reference, so it has to end before they go out of
    // scope.
    stalled.join();
}

TEST_F(PlaybackTest, AnEmptyOrUnsafeIndexFetchesNothing) {
    // Codes and days are paired by position, and each pair has one bad half: first a code that
    // climbs out of its folder, then a day with a slash in it. Both halves are parts of a day
    // file's path, so neither pair may lead to a request.
    server_.Script(
        {Rule::For("/webjson/rbZL-f.json")
             .Body("{\"dataCode\":[\"../../config\",\"rb2405\"],\"dataTime\":[\"20240408\",\"2024/04\"]}")});
    std::vector<std::string> out;
    EXPECT_FALSE(Data_GetMainPlaybackData(1, 'f', "20240409", 10, out, 75, "rbZL"));
    EXPECT_FALSE(Data_GetDataFromServerFromStartTime(1, 'f', "20240401", "20240409", out, 75, "rbZL"));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(FileServerRequests(), 0u);
    EXPECT_FALSE(LogLines("GetInstrumentToPathFile").empty());
}

TEST_F(PlaybackTest, ACutDownloadIsNotKeptAsADayFile) {
    auto rules = DayFiles();
    rules.insert(rules.begin(), Rule::For("/his/2024/20240409/rb2405-f-20240409.dat.zep")
                                    .Body(BarBytes(MinuteBars("rb2405", "20240409090000", 10)).substr(0, 500))
                                    .Gzip());
    server_.Script(rules);
    std::vector<std::string> out;
    // The cut day adds no bars, so the walk moves on to the 8th, whose 10 bars meet the wanted 10,
    // and the call still succeeds.
    ASSERT_TRUE(Data_GetMainPlaybackData(1, 'f', "20240409", 10, out, 76, "rbZL"));
    EXPECT_THAT(out, ElementsAre(File("hisdata/f/rb2405-f-20240408.dat")));
    EXPECT_FALSE(std::filesystem::exists(File("hisdata/f/rb2405-f-20240409.dat")));
}

TEST_F(PlaybackTest, BigPeriodsAreCutFromTheWholeFileWhichStays) {
    const std::vector<std::string> days{"20240401", "20240402", "20240403", "20240408", "20240409"};
    server_.Script({Rule::For("/his/rb2405-d.dat.zep").Body(BarBytes(DailyBars(days))).Gzip(),
                    Rule::For("/his/rb2405-h.dat.zep").Body(BarBytes(DailyBars(days))).Gzip()});
    struct Case {
        const char* date;
        std::size_t bars;
    };
    // The five daily bars are cut at the date, that day included: 3 April keeps the 1st, 2nd and
    // 3rd. A date before the first bar still gives true and a file, just one with no bars.
    for (const Case& c : {Case{"20240403", 3}, Case{"20240301", 0}, Case{"20240501", 5}}) {
        std::vector<std::string> out;
        ASSERT_TRUE(Data_GetMainPlaybackData(1, 'd', c.date, 0, out, 77, "rb2405")) << c.date;
        // The cut goes to the same file name for each date, so its bars must be read before the
        // next case replaces them.
        ASSERT_THAT(out, ElementsAre(File("hisdata/d/rb2405-d-all_mainplayback.dat"))) << c.date;
        EXPECT_EQ(ReadBars(out[0]).size(), c.bars) << c.date;
    }
    EXPECT_EQ(ReadBars(File("hisdata/d/rb2405-d-all.dat")).size(), 5u);

    std::vector<std::string> out;
    // A span cuts at both ends, leaving three of the five days, and writes to a name of its own,
    // apart from the walk's result.
    ASSERT_TRUE(Data_GetDataFromServerFromStartTime(1, 'h', "20240402", "20240408", out, 77, "rb2405"));
    ASSERT_THAT(out, ElementsAre(File("hisdata/h/rb2405-h-all_playback.dat")));
    EXPECT_EQ(Times(ReadBars(out[0])), Times(DailyBars({"20240402", "20240403", "20240408"})));
}

TEST(CutPosition, EndsAtTheBarOfTheTimeOrJustAfterIt) {
    std::vector<BarRecord> bars(4);
    for (int i = 0; i < 4; ++i)
        bars[static_cast<std::size_t>(i)].time = 10.0 * (i + 1);
    struct Case {
        std::int64_t t;
        int position;
    };
    // The bars stand at 10, 20, 30 and 40. An exact time gives that bar's index, so 20 gives 1; 45
    // lies past the end and gives the last index, 3; 9 lies before the first bar and gives -1, as
    // an empty list does.
    for (const Case& c : {Case{20, 1}, Case{10, 0}, Case{40, 3}, Case{45, 3}, Case{9, -1}, Case{25, 3}})
        EXPECT_EQ(Data_CutPosition(bars, c.t), c.position) << c.t;
    EXPECT_EQ(Data_CutPosition({}, 10), -1);
}

} // namespace
} // namespace refdata_test
