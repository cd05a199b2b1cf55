/*
 * Exercises the keyed store of bar series through its free functions, on top of the shared K-line
 * fixture. Series are added or found by a key built from contract, period, price kind, series kind
 * and owner; ticks then build live bars, history batches go in front of them, and the tests read
 * both back through copies, blocks or a lent list. Later tests cover the bar files of other
 * periods and the playback series, whose input and DataDir setting are shared state. The store is
 * process-wide, so each test starts it in SetUp and empties it in TearDown.
 */
#include "marketstore/kline_store.h"

#include <gmock/gmock.h>

#include "fake_adapter.h"
#include "foundation/program_files.h"
#include "kline_fixture.h"
#include "marketstore/kline_create.h"
#include "marketstore/tick_store.h"

namespace kline_test {
namespace {

using testing::ElementsAre;

// The base fixture is set up first and torn down last, so the store is started and released while
// the base environment stands.
class KlineStoreTest : public KlineTest {
protected:
    void SetUp() override {
        KlineTest::SetUp();
        Kline_InitStore();
    }
    void TearDown() override {
        // The reset ends a running playback and the release drops the series; without both, a test
        // could find what the one before it left behind.
        Kline_ResetAll();
        Kline_Release();
        KlineTest::TearDown();
    }

    // Returns 0 for an unknown key as well, so 0 alone does not tell a missing series from an
    // unreferenced one.
    static std::int32_t RefCount(const std::string& key) {
        marketstore::KlineSeriesInfo info;
        return Kline_CopySeriesInfo(key, info) ? info.refCount : 0;
    }
    // The lookup result is dropped: an empty list may mean no live bars or no such series, so
    // tests that care also check the series count or the key.
    static std::vector<BarRecord> LiveBars(const std::string& key) {
        marketstore::KlineSeriesInfo info;
        Kline_CopySeriesInfo(key, info);
        return info.liveBars;
    }
    // The volume is the running total of the day, not the size of one trade, so successive ticks
    // of a contract normally carry rising numbers. The price is set afterwards because MakeTick
    // takes none.
    static TickRecord Tick(const std::string& code, const std::string& compact, double last, double volume) {
        TickRecord tick = marketstore_test::MakeTick(code, static_cast<double>(At(compact)), volume);
        tick.last = last;
        return tick;
    }
    // A bar file is the raw records back to back without a header, so its bar count is its size
    // divided by the record size and an empty list gives an empty file.
    static void WriteBarFile(const std::string& path, const std::vector<BarRecord>& bars) {
        platform::WriteFile(
            path, std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)));
    }
    static std::vector<BarRecord> ReadBarFile(const std::string& path) {
        const std::string bytes = platform::ReadFile(path);
        // Integer division drops a partial record at the end.
        std::vector<BarRecord> bars(bytes.size() / sizeof(BarRecord));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bars.empty()) std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(BarRecord));
        return bars;
    }
    // Makes a new DataDir current: the settings file is written first, then the program files are
    // attached and the settings read again. The text goes into the JSON unescaped, so it must hold
    // no quotes or backslashes.
    static void SetDataDir(const std::string& dataDir) {
        platform::WriteFile(File("config/sysset.json"), "{\"DataDir\":\"" + dataDir + "\"}");
        File_AttachProgramFiles();
        File_InitSysSet();
    }
    // Minute bars of the day session from 09:00, codes left empty as in a day file.
    static std::vector<BarRecord> MinuteBars(int n) {
        std::vector<BarRecord> bars;
        for (int i = 0; i < n; ++i) {
            // Price and minute rise together: bar i starts i minutes after 09:00 at price 100 + i
            // with volume 1, so an expected value of a merged bar can be read off its minutes.
            BarRecord bar = TickBar("", Text(At("20240409090000") + i * 60), 100 + i, 1);
            bars.push_back(bar);
        }
        return bars;
    }
};

TEST_F(KlineStoreTest, LiveSeriesAreSharedByKeyAndCountedByReference) {
    // The owners 7 and 8 do not enter the key of a live series: its last part is 0 for both, which
    // is why the second call finds the first series and only raises its count.
    const std::string a = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 7);
    const std::string b = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 8);
    EXPECT_EQ(a, "rb2405_60_3_2_0");
    EXPECT_EQ(a, b);
    EXPECT_EQ(RefCount(a), 2);
    // The return value says whether the series itself went, not whether the key was found: false
    // while one reference remains, true for the last one.
    EXPECT_FALSE(Kline_DeleteKLine(a));
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_TRUE(Kline_DeleteKLine(a));
    EXPECT_EQ(Kline_SeriesCount(), 0u);

    // Other kinds keep their owners apart.
    EXPECT_EQ(Kline_AddKLine("rb2405", 60, kPriceLast, 3, 0, 7), "rb2405_60_3_3_7");
    EXPECT_EQ(Kline_AddKLine("rb2405", 60, kPriceLast, 3, 0, 8), "rb2405_60_3_3_8");
    EXPECT_EQ(Kline_SeriesCount(), 2u);
    // Owner 9 never added a series, and its key must not release that of owner 7 or 8.
    EXPECT_FALSE(Kline_DeleteKLine("rb2405_60_3_3_9"));
    EXPECT_FALSE(Kline_DeleteKLine(""));
    Kline_ClearData("");
    Kline_ClearData("nothing");
    EXPECT_EQ(Kline_SeriesCount(), 2u);
    // A key is cut at 511 characters however long the contract code is.
    EXPECT_EQ(Kline_MakeKey(std::string(600, 'x'), 60, 3, 2, 5).size(), 511u);
}

TEST_F(KlineStoreTest, LiveTicksReachOnlyTheLiveSeriesOfTheirContract) {
    const std::string minute = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    const std::string hour = Kline_AddKLine("rb2405", 3600, kPriceLast, kKlineLiveSeries, 0, 1);
    const std::string other = Kline_AddKLine("rb2410", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    const std::string history = Kline_AddKLine("rb2405", 60, kPriceLast, 3, 0, 1);
    // The two ticks are a minute apart, 09:00:05 and 09:01:05: they open two minute bars but share
    // the one hour bar. A bar bears the start of its period, not the time of its first tick.
    Kline_AddData(Tick("rb2405", "20240409090005", 3500, 10));
    Kline_AddData(Tick("rb2405", "20240409090105", 3502, 12));
    Kline_AddData(Tick("cu2405", "20240409090105", 70000, 12)); // no series: no effect
    EXPECT_THAT(BarTimes(LiveBars(minute)), ElementsAre("20240409090000", "20240409090100"));
    EXPECT_THAT(BarTimes(LiveBars(hour)), ElementsAre("20240409090000"));
    EXPECT_TRUE(LiveBars(other).empty());
    EXPECT_TRUE(LiveBars(history).empty());

    // Cleared series start again; a released one takes no more ticks.
    Kline_ClearData(minute);
    EXPECT_TRUE(LiveBars(minute).empty());
    Kline_DeleteKLine(hour);
    // The cleared minute series lost its bars but not its place in the store, so this tick opens
    // its first bar again.
    Kline_AddData(Tick("rb2405", "20240409090205", 3503, 13));
    EXPECT_EQ(LiveBars(minute).size(), 1u);
    // Left are the cleared minute series, the one of rb2410 and the history one; the hour series
    // went with its only reference.
    EXPECT_EQ(Kline_SeriesCount(), 3u);

    // The market flag reaches the series: the foreign edition's unchanged volume still counts.
    const std::string foreign = Kline_AddKLine("cu2405", 60, kPriceLast, kKlineLiveSeries, 1, 1);
    Kline_AddData(Tick("cu2405", "20240409090005", 70000, 10));
    Kline_AddData(Tick("cu2405", "20240409090010", 70100, 10));
    // The field is copied to a local because the assertion takes its arguments by reference, which
    // a field of a packed record does not allow.
    const double close = LiveBars(foreign).at(0).close;
    EXPECT_EQ(close, 70100);
}

TEST_F(KlineStoreTest, TheTickStoreHandsAcceptedTicksToTheStore) {
    const std::string key = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    // From here on the tick store passes on each tick it accepts to Kline_AddData, on the
    // condition that the contract is subscribed there; the series in the K-line store does not
    // count as a subscription.
    Tv_SetTickIntake(true, Kline_AddData);
    const TickRecord unwanted = Tick("rb2405", "20240409090005", 3500, 10);
    Tv_Hq_DataCallBack(&unwanted); // nobody subscribed it at the tick store
    EXPECT_TRUE(LiveBars(key).empty());
    const std::string tickKey = Tv_SubHqData(0x100, "rb2405", kLiveSeriesType);
    const TickRecord wanted = Tick("rb2405", "20240409090010", 3501, 11);
    Tv_Hq_DataCallBack(&wanted);
    // The callback is process-wide, so it is taken out again before the test ends and later tests
    // do not feed this store unawares.
    Tv_SetTickIntake(false, nullptr);
    Tv_UnSubHqData(0x100, tickKey);
    const auto bars = LiveBars(key);
    // Both ticks lie in the minute 09:00, so one bar would result even if the first had slipped
    // through; the empty list checked above is what proves it was dropped.
    ASSERT_EQ(bars.size(), 1u);
    const double close = bars[0].close;
    EXPECT_EQ(close, 3501);
}

TEST_F(KlineStoreTest, CopyUpdateAndStepBackWorkOnTheStoredSeries) {
    const std::string key = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    const std::vector<BarRecord> history = {TickBar("rb2405", "20240408225800", 1, 1),
                                            TickBar("rb2405", "20240408225900", 2, 1)};
    // History is handed over oldest first, and the series is reached only inside the callback. A
    // false result would mean that the key is unknown.
    ASSERT_TRUE(Kline_WithSeries(key, [&](KLine& s) { s.AddHisData(history.data(), 2); }));
    Kline_AddData(Tick("rb2405", "20240409090005", 3500, 10));

    marketstore::KlineDataSource record;
    record.key = key;
    record.code = "rb2405";
    record.period = 60;
    Kline_CopyKLine(record);
    EXPECT_THAT(BarTimes(record.bars), ElementsAre("20240408225800", "20240408225900", "20240409090000"));
    // The copy is one list, history first and live bars after it, and historyCount marks the
    // border: here bars 0 and 1 are history and bar 2 is live.
    EXPECT_EQ(record.historyCount, 2);

    Kline_AddData(Tick("rb2405", "20240409090105", 3501, 11));
    std::vector<BarRecord> out;
    // Only bars the record does not hold yet come out. The record ends at 09:00, so the bar of
    // 09:01 is the single new one; the record itself stays as it was, which is why the next call
    // finds the same bar again.
    Kline_UpdateKLine(record, out);
    EXPECT_THAT(BarTimes(out), ElementsAre("20240409090100"));
    out.clear();
    Kline_FillViewFromStore(record, out);
    EXPECT_EQ(out.size(), 1u);
    marketstore::KlineDataSource unknown = record;
    unknown.key = "nothing";
    out.clear();
    Kline_UpdateKLine(unknown, out);
    EXPECT_TRUE(out.empty());

    // The step back works on the live bars under the lock; the next tick is laid out anew.
    EXPECT_TRUE(Kline_FindByCode(key, [](std::vector<BarRecord>& bars) { bars.pop_back(); }));
    EXPECT_FALSE(Kline_FindByCode("nothing", [](std::vector<BarRecord>&) {}));
    // The bar of 09:01 was just taken off, so this tick of the same minute has to open it anew
    // rather than change an existing one.
    Kline_AddData(Tick("rb2405", "20240409090110", 3502, 12));
    EXPECT_THAT(BarTimes(LiveBars(key)), ElementsAre("20240409090000", "20240409090100"));
}

// Five history bars and three live ones give seven, not eight, because both sides have a bar for
// 09:00. The joined bar counts as live, which leaves a history count of 4.
TEST_F(KlineStoreTest, BlocksOfTheSeriesAreTheCopyInPieces) {
    const std::string key = Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    // The newest history bar shares its minute with the first live bar: the two are joined.
    std::vector<BarRecord> history;
    for (const char* time :
         {"20240408225600", "20240408225700", "20240408225800", "20240408225900", "20240409090000"})
        history.push_back(TickBar("rb2405", time, 3400 + static_cast<double>(history.size()), 1));
    ASSERT_TRUE(Kline_WithSeries(key, [&](KLine& s) { s.AddHisData(history.data(), 5); }));
    Kline_AddData(Tick("rb2405", "20240409090005", 3500, 10));
    Kline_AddData(Tick("rb2405", "20240409090105", 3501, 11));
    Kline_AddData(Tick("rb2405", "20240409090205", 3502, 12));

    std::vector<BarRecord> blocks, block(2);
    std::int32_t historyCount = -1;
    std::size_t total = 0;
    // The number of bars collected so far is the next start position, and a block of 0 ends the
    // walk. With room for 2 bars the seven arrive as 2, 2, 2 and 1, so only the first n records of
    // a block may be taken over.
    for (std::size_t n = 0;
         (n = Kline_CopyKLineBlock(key, blocks.size(), block.data(), 2, historyCount, total));)
        blocks.insert(blocks.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THAT(BarTimes(blocks),
                ElementsAre("20240408225600", "20240408225700", "20240408225800", "20240408225900",
                            "20240409090000", "20240409090100", "20240409090200"));
    EXPECT_EQ(historyCount, 4);
    EXPECT_EQ(total, 7u);

    marketstore::KlineDataSource record;
    record.key = key;
    Kline_CopyKLine(record);
    ASSERT_EQ(record.bars.size(), blocks.size());
    // Comparing bytes covers every field of the record at once, including the joined bar, which
    // both ways of reading must build alike.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(std::memcmp(&record.bars[i], &blocks[i], sizeof(BarRecord)), 0) << i;
    EXPECT_EQ(record.historyCount, historyCount);
    EXPECT_EQ(Kline_CopyKLineBlock("nothing", 0, block.data(), 2, historyCount, total), 0u);
}

// Only a series no other thread feeds, without history, goes to a list that is up to date with it.
TEST_F(KlineStoreTest, LiveBarsAreLentOnlyWhereTheEngineAloneUsesThem) {
    const std::vector<BarRecord> day = MinuteBars(3);
    // The owner is 7 throughout, so the series kind alone keeps the keys apart. The bars are
    // appended directly instead of being built from ticks, which makes them match the day list
    // exactly.
    const auto seriesWith = [&](std::int32_t kind, std::size_t bars) {
        const std::string key = Kline_AddKLine("rb2405", 60, kPriceLast, kind, 0, 7);
        for (std::size_t i = 0; i < bars; ++i)
            EXPECT_TRUE(Kline_AppendBar(key, day[i]));
        return key;
    };
    std::vector<BarRecord> copy(day.begin(), day.begin() + 2);
    EXPECT_FALSE(Kline_LendLiveBars(seriesWith(kKlineLiveSeries, 2), copy));
    EXPECT_FALSE(Kline_LendLiveBars(seriesWith(kKlinePlaybackSeries, 2), copy));
    EXPECT_FALSE(Kline_LendLiveBars("nothing", copy));
    const std::string own = seriesWith(3, 2);
    std::vector<BarRecord> behind(day.begin(), day.begin() + 1);
    // The list holds one bar and the series two. A refused loan must leave the list as it was,
    // since its owner goes on using it.
    EXPECT_FALSE(Kline_LendLiveBars(own, behind));
    EXPECT_EQ(behind.size(), 1u);
    const std::string withHistory = seriesWith(4, 2);
    // The temporary vector lives until the whole statement has ended, so its pointer is valid for
    // the length of the call.
    ASSERT_TRUE(Kline_WithSeries(withHistory, [&](KLine& s) { s.AddHisData(MinuteBars(1).data(), 1); }));
    EXPECT_FALSE(Kline_LendLiveBars(withHistory, copy));

    ASSERT_TRUE(Kline_LendLiveBars(own, copy));
    // The borrower is known by the address of its vector, so the list must not be moved or
    // destroyed while it is lent. An equal copy such as the one below is a different list.
    EXPECT_EQ(Kline_LiveBarsBorrower(own), &copy);
    std::vector<BarRecord> second(copy);
    EXPECT_FALSE(Kline_LendLiveBars(own, second)); // lent once at a time
    // The series works on the lent list: an appended bar lands there, a step back takes it off.
    ASSERT_TRUE(Kline_AppendBar(own, day[2]));
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(+copy[2].time, +day[2].time);
    // Reading the series goes through the lent list too, so other readers see the appended bar
    // without waiting for the return.
    EXPECT_EQ(LiveBars(own).size(), 3u);
    EXPECT_TRUE(Kline_FindByCode(own, [](std::vector<BarRecord>& bars) { bars.pop_back(); }));
    EXPECT_EQ(copy.size(), 2u);
    // Given back, the bars are the series' own again and the list is empty.
    Kline_ReturnLiveBars(own, second); // not the borrower: nothing
    EXPECT_EQ(copy.size(), 2u);
    Kline_ReturnLiveBars(own, copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(Kline_LiveBarsBorrower(own), nullptr);
    // Two bars come back, not three: the step back made during the loan stays in force.
    EXPECT_EQ(LiveBars(own).size(), 2u);
    // A series that goes while lent takes its bars with it.
    std::vector<BarRecord> last = LiveBars(own);
    ASSERT_TRUE(Kline_LendLiveBars(own, last));
    EXPECT_TRUE(Kline_DeleteKLine(own));
    EXPECT_TRUE(last.empty());
}

// The oldest history bar is of 10 March, 14:59. Asked for 20:00 that day, the history reaches back
// far enough: true, with dayStart 0. Asked for the evening before, it does not: false, with the
// midnight that begins the bar's day, from which a caller can go on loading.
TEST_F(KlineStoreTest, LastBarDayStartTellsWhetherHistoryReachesBackToATime) {
    const std::string key = Kline_AddKLine("rb1705", 60, kPriceLast, 3, 0, 1);
    std::int64_t dayStart = -1;
    EXPECT_FALSE(Kline_LastBarDayStart(key, At("20170310200000"), dayStart)); // no history yet
    // The start value of -1 shows that the call itself writes the 0. A false result with 0 means
    // there is no bar to start from, as for an unknown key.
    EXPECT_EQ(dayStart, 0);
    const BarRecord oldest = TickBar("rb1705", "20170310145900", 1, 1);
    Kline_WithSeries(key, [&](KLine& s) { s.AddHisData(&oldest, 1); });
    EXPECT_TRUE(Kline_LastBarDayStart(key, At("20170310200000"), dayStart));
    EXPECT_EQ(dayStart, 0);
    EXPECT_FALSE(Kline_LastBarDayStart(key, At("20170309200000"), dayStart));
    EXPECT_EQ(Text(dayStart), "20170310000000");
    EXPECT_FALSE(Kline_LastBarDayStart("nothing", At("20170309200000"), dayStart));
    EXPECT_EQ(dayStart, 0);
}

TEST_F(KlineStoreTest, CreatingBarFilesOfAnotherPeriod) {
    const std::string source = File("hisdata-test/source.dat");
    const std::string target = File("hisdata-test/target.dat");
    std::filesystem::create_directories(File("hisdata-test"));
    WriteBarFile(source, MinuteBars(10));
    // Ten minutes from 09:00 make two bars of 300 seconds. The second covers 09:05 to 09:09, so it
    // opens at 105, closes at 109 and sums five volumes of 1. The source bars have no code; the
    // target gets it from the argument.
    ASSERT_TRUE(Kline_CreatKbarData("rb2405", 300, source, target));
    const auto bars = ReadBarFile(target);
    EXPECT_THAT(BarTimes(bars), ElementsAre("20240409090000", "20240409090500"));
    EXPECT_EQ(BarRecord_Code(bars[0]), "rb2405");
    const double open = bars[1].open, close = bars[1].close, volume = bars[1].volume;
    EXPECT_EQ(open, 105);
    EXPECT_EQ(close, 109);
    EXPECT_EQ(volume, 5);

    // Bytes after the last whole bar are no bar.
    platform::WriteFile(source, platform::ReadFile(source) + std::string(50, '\x7f'));
    ASSERT_TRUE(Kline_CreatKbarData("rb2405", 300, source, target));
    EXPECT_EQ(BarTimes(ReadBarFile(target)), BarTimes(bars));

    WriteBarFile(source, {});
    // An empty source counts as success and still writes the target, replacing the bars of the run
    // before; a missing source is a failure.
    EXPECT_TRUE(Kline_CreatKbarData("rb2405", 300, source, target));
    EXPECT_EQ(platform::ReadFile(target), "");

    // A missing source writes nothing; a target that cannot be written is a failure.
    std::filesystem::remove(target);
    EXPECT_FALSE(Kline_CreatKbarData("rb2405", 300, File("hisdata-test/missing.dat"), target));
    EXPECT_FALSE(std::filesystem::exists(target));
    WriteBarFile(source, MinuteBars(10));
    // The target named here is a directory, which cannot be opened for writing as a file.
    EXPECT_FALSE(Kline_CreatKbarData("rb2405", 300, source, File("hisdata-test")));
    EXPECT_FALSE(Kline_CreatKbarData("rb2405", 0, source, target));
}

TEST_F(KlineStoreTest, PlaybackSeriesWriteTheirBarFilesUnderDataDir) {
    SetDataDir("playback/");
    EXPECT_EQ(Kline_WriteDataDirFile("rb2405", 300), ""); // no playback yet
    Kline_CreatePlaybackSeries("rb2405");
    const std::string viewKey = Kline_AddKLine("rb2405", 60, kPriceLast, kKlinePlaybackSeries, 0, 4);
    for (int i = 0; i < 12; ++i) {
        // The playback functions take their input from this global, so it must be set before they
        // are called. The twelve bars lie in the minutes 09:00 to 09:11, which makes twelve minute
        // bars and one hour bar.
        g_PlaybackBar = TickBar("rb2405", Text(At("20240409090010") + i * 60), 100 + i, 10 + i);
        Kline_PlaybackOnTick();
        Kline_AddHisDataPlayback();
    }
    EXPECT_EQ(Kline_PlaybackBars(60).size(), 12u);
    EXPECT_EQ(Kline_PlaybackBars(3600).size(), 1u);
    EXPECT_EQ(LiveBars(viewKey).size(), 12u);

    const std::string path = Kline_WriteDataDirFile("rb2405", 300);
    EXPECT_EQ(path, File("playback/f/300_file.dat"));
    EXPECT_EQ(ReadBarFile(File("playback/f/60_file.dat")).size(), 12u);
    // Twelve minutes fill two bars of five minutes and start a third; the unfinished one of 09:10
    // is written as well. The minute file is in place by then, too.
    EXPECT_THAT(BarTimes(ReadBarFile(path)),
                ElementsAre("20240409090000", "20240409090500", "20240409091000"));
    // Periods of 60 and 300 seconds go to the folder f, one of 3600 to h.
    EXPECT_EQ(Kline_WriteDataDirFile("rb2405", 3600), File("playback/h/3600_file.dat"));
    EXPECT_EQ(ReadBarFile(File("playback/h/3600_file.dat")).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(File("playback/f/3600_file.dat")));

    // DataDir may not lead outside the program folder.
    for (const char* outside : {"../outside/", "/tmp/outside/", "a/../../outside/"}) {
        SetDataDir(outside);
        EXPECT_EQ(Kline_WriteDataDirFile("rb2405", 60), "") << outside;
    }
    // The returned text alone would not show whether a folder had been created on the way.
    EXPECT_FALSE(std::filesystem::exists(File("../outside")));

    // A new playback replaces the series; after the reset nothing is written.
    SetDataDir("playback/");
    Kline_CreatePlaybackSeries("rb2410");
    // The bars of the first playback must not show up under the new contract.
    EXPECT_TRUE(Kline_PlaybackBars(60).empty());
    Kline_ResetAll();
    EXPECT_EQ(Kline_WriteDataDirFile("rb2410", 60), "");
    SetDataDir("");
}

TEST_F(KlineStoreTest, ReleaseEmptiesTheStoreStepByStep) {
    Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1);
    // The log is emptied after the series was added, so that only lines of the release itself are
    // compared.
    platform::WriteFile(File(kLogName), "");
    Kline_Release();
    // The release does not wait for reference counts: the series above still has its one reference
    // and goes all the same.
    EXPECT_EQ(Kline_SeriesCount(), 0u);
    EXPECT_THAT(LogLines("Kline_Release"), ElementsAre("释放掉所有的内存", "exit_kbartime_logic",
                                                       "Tv_DeleteTickStore", "Kline_Release 退出"));
    // The store stays usable.
    EXPECT_EQ(Kline_AddKLine("rb2405", 60, kPriceLast, kKlineLiveSeries, 0, 1), "rb2405_60_3_2_0");
}

} // namespace
} // namespace kline_test
