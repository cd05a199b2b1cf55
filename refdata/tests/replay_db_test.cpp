/*
 * Checks the SQLite store from which a playback reads its bars one at a time. The calls build on
 * each other: Data_HisDbInit opens the database, Data_SaveTvToHisDbInit prepares the contract's
 * table, Data_SaveOneFileToDb stores a day file and opens the query, and Data_NextPlaybackRecord
 * steps through the rows. The open database, the current table and the read position are shared
 * state, so the fixture closes the database before and after each test.
 */
#include "foundation/sqlite_db.h"
#include "history_fixture.h"
#include "refdata/history_download.h"
#include "refdata/replay_db.h"

namespace refdata_test {
namespace {

using testing::HasSubstr;

class ReplayDbTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        Data_CloseHisDb();
        std::filesystem::create_directories(File("resource/Template"));
        // The install tree is shared by the whole test program, so the template may already be
        // there; overwriting keeps the copy from failing.
        std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/reback.db",
                                   File("resource/Template/reback.db"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        Data_CloseHisDb();
        HistoryTest::TearDown();
    }

    // Data_NextPlaybackRecord leaves its row in the global g_playbackBar, which the next call
    // overwrites, so each bar is copied at once. The result holds only rows not read before.
    std::vector<BarRecord> ReadAll() {
        std::vector<BarRecord> read;
        while (Data_NextPlaybackRecord())
            read.push_back(g_playbackBar);
        return read;
    }
};

TEST_F(ReplayDbTest, ADayOf40000BarsIsStoredAndReadBackInOrderAtFullPrecision) {
    ASSERT_FALSE(std::filesystem::exists(File("system/reback/reback.db")));
    ASSERT_TRUE(Data_HisDbInit("")); // created from the template
    const auto bars = MinuteBars("rb2005", "20200102090000", 40000, 0.5);
    WriteBars("hisdata/t/rb2005-t-20200102.dat", bars);
    ASSERT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", "20200102"));
    EXPECT_EQ(Data_CurrentReplayTable(), L"TickTable_rb2005_60");
    ASSERT_TRUE(Data_SaveOneFileToDb("hisdata/t/rb2005-t-20200102.dat"));
    const auto read = ReadAll();
    ASSERT_EQ(read.size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i)
        ASSERT_TRUE(SameBar(read[i], bars[i])) << i;

    // Stored again: nothing is doubled, and reading goes on where it stopped.
    ASSERT_TRUE(Data_SaveOneFileToDb("hisdata/t/rb2005-t-20200102.dat"));
    EXPECT_FALSE(Data_NextPlaybackRecord());
}

TEST_F(ReplayDbTest, AStepBackContinuesWithTheFirstRowNotBeforeTheTime) {
    ASSERT_TRUE(Data_HisDbInit(""));
    const auto bars = MinuteBars("rb2005", "20200102090000", 10);
    WriteBars("hisdata/f/rb2005-f-20200102.dat", bars);
    ASSERT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", "20200102"));
    ASSERT_TRUE(Data_SaveOneFileToDb("hisdata/f/rb2005-f-20200102.dat"));
    ReadAll();
    struct Case {
        double time;
        std::int32_t row;
        double next;
    };
    for (const Case& c : {Case{bars[4].time, 5, bars[4].time}, Case{bars[4].time + 30, 6, bars[5].time},
                          Case{bars[0].time, 1, bars[0].time}}) {
        // Rows count from 1, so bars[4] is row 5. Half a minute later no bar matches, and the next
        // one, bars[5] in row 6, is taken.
        EXPECT_EQ(Data_ReadIndexFromTradeTimeFromDb(c.time), c.row);
        ASSERT_TRUE(Data_NextPlaybackRecord());
        EXPECT_EQ(+g_playbackBar.time, c.next);
    }
    // Before the first row: -1 and reading goes on as it stood.
    EXPECT_EQ(Data_ReadIndexFromTradeTimeFromDb(+bars[0].time - 1), -1);
    // The last case had just read bars[0], so getting bars[1] here shows that the failed step left
    // the position alone.
    ASSERT_TRUE(Data_NextPlaybackRecord());
    EXPECT_EQ(+g_playbackBar.time, +bars[1].time);
}

TEST_F(ReplayDbTest, PlaybacksOfOneContractShareItsTableAndStartEmpty) {
    ASSERT_TRUE(Data_HisDbInit(""));
    WriteBars("hisdata/f/rb2005-f-20200102.dat", MinuteBars("rb2005", "20200102090000", 3));
    ASSERT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", "20200103"));
    ASSERT_TRUE(Data_SaveOneFileToDb("hisdata/f/rb2005-f-20200102.dat"));
    for (const char* end : {"20200103", "20200105"}) {
        // Preparing the same contract again empties its table, whether the end day is unchanged or
        // later: the three bars stored above must be gone.
        ASSERT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", end));
        EXPECT_EQ(Data_CurrentReplayTable(), L"TickTable_rb2005_60");
        EXPECT_FALSE(Data_OpenReplayQuery(L"TickTable_rb2005_60", 1) && Data_NextPlaybackRecord()) << end;
    }
    TickInfoRecord info;
    info.Instrument = L"rb2005";
    info.Period = 60;
    info.StartTime = L"20200102";
    info.EndTime = L"20200105";
    // Contract, period, start and end are the search key; the lookup fills in the table name and
    // the start as a time value.
    ASSERT_TRUE(Data_ReadHisDbInfo(info));
    EXPECT_EQ(info.TableName, L"TickTable_rb2005_60");
    EXPECT_EQ(info.nStartTime, Fun_ParseDateCompact("20200102"));
    // A code that would end the identifier stays inside it.
    EXPECT_TRUE(Data_SaveTvToHisDbInit("x\"]; drop table TickInfo;--", "20200102", "20200102"));
    // The entry stored earlier is still found, so the drop statement inside the code was not run
    // as SQL.
    EXPECT_TRUE(Data_ReadHisDbInfo(info));
}

TEST_F(ReplayDbTest, AnEmptyDayFileStoresNothingAndStillOpensTheQuery) {
    ASSERT_TRUE(Data_HisDbInit(""));
    WriteBars("hisdata/f/rb2005-f-20200102.dat", {});
    ASSERT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", "20200102"));
    EXPECT_TRUE(Data_SaveOneFileToDb("hisdata/f/rb2005-f-20200102.dat"));
    EXPECT_FALSE(Data_NextPlaybackRecord());
}

TEST_F(ReplayDbTest, AnOversizedOrMalformedDatabaseIsReplacedByTheTemplate) {
    std::filesystem::create_directories(File("system/reback"));
    for (const char* name : {"malformed", "oversized"}) {
        // The previous pass left the database open; closing it makes Data_HisDbInit look at the
        // file planted for this pass.
        Data_CloseHisDb();
        if (std::string(name) == "malformed") {
            platform::WriteFile(File("system/reback/reback.db"), std::string(4096, 'x'));
        } else {
            std::filesystem::copy_file(File("resource/Template/reback.db"), File("system/reback/reback.db"),
                                       std::filesystem::copy_options::overwrite_existing);
            // One byte more than 300 * 1048576 = 314572800. The file starts as a copy of the
            // template, so its size is what sets it apart.
            std::filesystem::resize_file(File("system/reback/reback.db"), 314572801);
        }
        ASSERT_TRUE(Data_HisDbInit("")) << name;
        // This bound tells the template from the oversized file. The malformed one has just 4096
        // bytes and would pass it, so for that case the proof is that a table can be prepared
        // afterwards.
        EXPECT_LT(std::filesystem::file_size(File("system/reback/reback.db")), 1u << 20) << name;
        EXPECT_TRUE(Data_SaveTvToHisDbInit("rb2005", "20200102", "20200102")) << name;
    }
}

} // namespace
} // namespace refdata_test
