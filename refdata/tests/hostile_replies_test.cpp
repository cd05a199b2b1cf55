/*
 * Answers the reference-data loaders and the history, tick and fee readers with replies of the
 * wrong shape, and checks that they do not throw, cache the reply or pass its values on. A loader
 * reads its local file, asks the server when that file is missing or due for renewal, and stores
 * the reply once it passes a check. ResetForTesting clears what is held in memory, so each body
 * takes that path anew. Later tests cover the limits on names, dates, chunk counts, ports and bar
 * times. Log and program folder outlast a single step, so tests empty or delete what they are
 * about to examine.
 */
#include <functional>
#include <limits>

#include "marketstore/tick_conversion.h"
#include "refdata/chunk_cache.h"
#include "refdata/history_download.h"
#include "refdata/playback_history.h"
#include "refdata/refdata_tables.h"
#include "refdata/server_ticks.h"
#include "refdata_fixture.h"

// Servers answering with valid JSON of a shape no page sends, or with a refusal that parses.
namespace refdata_test {
namespace {

using standin::Rule;
using testing::HasSubstr;

// Refusals that parse, wrong roots, and lists of things that are not objects: no page's shape.
const std::vector<std::string> kRefusals = {
    "[]",
    "0",
    "\"x\"",
    "1e300",
    "null",
    "{}",
    "{\"ret\":-1}",
    "{\"ret\":0,\"alldata\":[1,\"x\",[],null],\"data\":[1,\"x\",[]],\"data_list\":[1,\"x\",[],null],"
    "\"CTP\":[1,[]]}",
    "{\"alldata\":\"x\",\"data\":{\"a\":1},\"data_list\":{\"a\":1},\"ALLData\":[1],\"CTP\":\"x\",\"SHFE\":[]"
    "}",
    // Nested far beyond the reader's limit of 1000.
    std::string(100000, '[') + std::string(100000, ']'),
};

// The right shape with members no field holds: texts as lists, numbers out of every range.
const std::vector<std::string> kOddMembers = {
    "{\"alldata\":[{\"prefix\":[],\"hy\":{},\"data\":{\"hy\":1}}],\"data\":[{\"utime\":1e300,\"wday\":[]}],"
    "\"CTP\":[{\"name\":[],\"hqiplist\":{\"ip\":1}}],\"SHFE\":{\"source\":1e300,\"instrument\":{\"rb\":[]}}}",
    "{\"ret\":0,\"port\":\"x\",\"last_index\":\"x\",\"dataTime\":[{}],\"dataCode\":[[]],"
    "\"ALLData\":{\"tax\":[],\"fee_k\":{}}}",
    "{\"ret\":0,\"port\":1e300,\"last_index\":1e300,\"ALLData\":{\"购买力\":1e300,\"控制级数\":1e300}}",
    "{\"ret\":0,\"port\":18446744073709551615,\"last_index\":-5,\"data_list\":[{\"data\":1e300}]}",
    "{\"ret\":0,\"data_list\":[1,\"x\",[],{\"data\":[]},{\"first_data\":{},\"secode_data\":[]}]}",
};

std::vector<std::string> AllHostileBodies() {
    std::vector<std::string> all = kRefusals;
    all.insert(all.end(), kOddMembers.begin(), kOddMembers.end());
    return all;
}

// A reference file: the call that reads it (fetching it when missing) and its page.
struct ReferenceFile {
    const char* name;
    const char* local;
    const char* page;
    // Must go through the public loader, since the tests watch the local file and the log to see
    // what it did.
    std::function<void()> load;
};

class HostileReplyTest : public RefdataTest {
protected:
    void SetUp() override {
        RefdataTest::SetUp();
        CFuturesInstrumentInfo::SetUserId("tester", "123456", "1.0.0", 0, "");
        // The per-contract files live in this subfolder, and a write to a folder that does not
        // exist would fail and look like a refusal.
        std::filesystem::create_directories(File("update/code"));
    }

    // Three of the pages are the same address asked for different files, so a body scripted for it
    // reaches main contracts, a single contract and one-year goods alike. The first two also share
    // their loader and differ in the code passed.
    static std::vector<ReferenceFile> ReferenceFiles() {
        return {
            {"main contracts", "update/code/allzl.json", "/hy/RecContractDay.ashx",
             [] {
                 std::vector<MainContractSpan> s;
                 CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", s);
             }},
            {"contract code", "update/code/rb2405.json", "/hy/RecContractDay.ashx",
             [] {
                 std::vector<MainContractSpan> s;
                 CFuturesInstrumentInfo::LoadMainContractHistory("rb2405", s);
             }},
            {"holidays", "update/holiday.json", "/hy/RecWorkList.ashx",
             [] { CFuturesInstrumentInfo::HolidayInit("20190101-20260101"); }},
            {"one-year goods", "update/OneYearGoods.json", "/hy/RecContractDay.ashx",
             [] { CFuturesInstrumentInfo::OneYearGoodsInit(); }},
            {"server list", "update/ServerData.json", "/domain/domainlist.ashx",
             [] { CFuturesInstrumentInfo::GetServerJsonData(); }},
            {"update times", "update/FileUpdateTime.json", "/GetUpdateTimeList.ashx", [] { Data_GetUpdateTimeList(); }},
            {"goods", "update/Instrument.json", "/hy/RecGoods.ashx",
             [] { CFuturesInstrumentInfo::GetAndResolveGoods(); }},
        };
    }
};

// With memory cleared and the local file deleted, the reply is the sole source of data. A refusal
// must leave no file behind, because a file on disk would be read at the next start instead of
// asking the server again.
TEST_F(HostileReplyTest, AMissingReferenceFileIsNeverCachedFromARefusal) {
    for (const ReferenceFile& file : ReferenceFiles()) {
        for (const std::string& body : kRefusals) {
            CFuturesInstrumentInfo::ResetForTesting();
            std::filesystem::remove(File(file.local));
            // Emptied for each body, so the message expected below cannot come from an earlier
            // one.
            platform::WriteFile(File(kLogName), "");
            server_.Script({Rule::For(file.page).Body(body)});
            EXPECT_NO_THROW(file.load()) << file.name << ": " << body;
            EXPECT_FALSE(std::filesystem::exists(File(file.local))) << file.name << ": " << body;
            EXPECT_THAT(WholeLog(), HasSubstr("保留原有缓存")) << file.name << ": " << body;
        }
    }
}

// These bodies have an outer shape that a loader may accept and store. The second load therefore
// matters as much as the first: if the file was kept, it goes through the same odd members again,
// this time from disk. Whether the file is kept is left open here.
TEST_F(HostileReplyTest, OddMembersOfAReferenceFileNeverEndTheProgram) {
    for (const ReferenceFile& file : ReferenceFiles()) {
        for (const std::string& body : kOddMembers) {
            CFuturesInstrumentInfo::ResetForTesting();
            std::filesystem::remove(File(file.local));
            server_.Script({Rule::For(file.page).Body(body)});
            EXPECT_NO_THROW(file.load()) << file.name << ": " << body;
            EXPECT_NO_THROW(file.load()) << file.name << " from the cache: " << body;
        }
    }
}

TEST_F(HostileReplyTest, ARenewalRefusedByTheServerKeepsTheLastGoodFile) {
    // allzl.json is renewed the next day and the update times on every start: a refusal keeps them.
    platform::WriteFile(File("update/code/allzl.json"), Fixture("allzl.json"));
    const std::string times = "{\"data\":[{\"page\":\"RecGoods.ashx\",\"update\":\"2024-04-01 10:00:00\"}]}";
    platform::WriteFile(File("update/FileUpdateTime.json"), times);
    // Counted back from the test clock and not from the system clock, since renewal depends on the
    // program's own idea of today.
    const auto yesterday = std::chrono::file_clock::from_sys(clock_.Now() - std::chrono::hours(24));
    for (const std::string& body : kRefusals) {
        CFuturesInstrumentInfo::ResetForTesting();
        // Set again for each body, so that the file is due for renewal every time and the refusal
        // is really asked for.
        std::filesystem::last_write_time(File("update/code/allzl.json"), yesterday);
        server_.Script({Rule::For("/hy/RecContractDay.ashx").Body(body), Rule::For("/GetUpdateTimeList.ashx").Body(body)});
        std::vector<MainContractSpan> spans;
        EXPECT_NO_THROW(CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans)) << body;
        EXPECT_EQ(spans.size(), 3u) << body;
        EXPECT_EQ(platform::ReadFile(File("update/code/allzl.json")), Fixture("allzl.json")) << body;
        EXPECT_NO_THROW(Data_GetUpdateTimeList()) << body;
        EXPECT_EQ(platform::ReadFile(File("update/FileUpdateTime.json")), times) << body;
    }
}

// Each back-test run's start asks for its contract's history: one the server lacks is asked for
// again only once the retry interval has passed since the last try.
TEST_F(HostileReplyTest, AHistoryTheServerLacksIsAskedForAgainOnlyAfterTheRetryInterval) {
    CFuturesInstrumentInfo::ResetForTesting();
    std::filesystem::remove(File("update/code/allzl.json"));
    server_.Script({Rule::For("/hy/RecContractDay.ashx").Body(kRefusals.front())});
    const auto asked = [&] { return server_.RequestsTo("/hy/RecContractDay.ashx").size(); };
    std::vector<MainContractSpan> spans;
    CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans);
    // Tested for being above zero and not for an exact number, as one load may make more than one
    // request.
    const std::size_t first = asked();
    ASSERT_GT(first, 0u);
    // The good answer is in place before the waiting time is over. Spans that stay empty in the
    // next load therefore show that no request was made, not that the server refused again.
    server_.Script({Rule::For("/hy/RecContractDay.ashx").Body(Fixture("allzl.json"))});
    // One second short of the interval nothing is asked. One more second reaches it exactly, and
    // that is already enough.
    clock_.Advance(std::chrono::seconds(refdata::kMissRetrySeconds - 1));
    CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans);
    EXPECT_EQ(asked(), first);
    EXPECT_TRUE(spans.empty());
    clock_.Advance(std::chrono::seconds(1));
    CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans);
    EXPECT_GT(asked(), first);
    EXPECT_EQ(spans.size(), 3u);
}

TEST_F(HostileReplyTest, ABadCachedHolidayFileIsDroppedAndFetchedAgain) {
    // Cached by an earlier version: the start must not die on it, and the next start fetches anew.
    platform::WriteFile(File("update/holiday.json"), "[1,2]");
    // The replacement is refused as well, so after this call neither the bad file nor a new one
    // may be on disk.
    server_.Script({Rule::For("/hy/RecWorkList.ashx").Body("{}")});
    EXPECT_NO_THROW(CFuturesInstrumentInfo::HolidayInit("20190101-20260101"));
    EXPECT_FALSE(std::filesystem::exists(File("update/holiday.json")));
    server_.Script({Rule::For("/hy/RecWorkList.ashx").Body(Fixture("holiday.json"))});
    CFuturesInstrumentInfo::HolidayInit("20190101-20260101");
    EXPECT_EQ(platform::ReadFile(File("update/holiday.json")), Fixture("holiday.json"));
    // 6 January 2024 is a Saturday.
    EXPECT_FALSE(CFuturesInstrumentInfo::IsValidTradeDay("rb2405", Fun_ParseDateCompact("20240106")));
}

TEST_F(HostileReplyTest, ABadCachedServerListIsDroppedAndFetchedAgain) {
    // 5000 levels are beyond the reader's limit of 1000, so parsing this file fails. No page is
    // scripted for the first call, which leaves the dropped file without a replacement until the
    // second call.
    platform::WriteFile(File("update/ServerData.json"), std::string(5000, '[') + std::string(5000, ']'));
    EXPECT_NO_THROW(CFuturesInstrumentInfo::GetServerJsonData());
    EXPECT_FALSE(std::filesystem::exists(File("update/ServerData.json")));
    server_.Script({Rule::For("/domain/domainlist.ashx").Body(Fixture("serverdata.json"))});
    CFuturesInstrumentInfo::GetServerJsonData();
    EXPECT_EQ(platform::ReadFile(File("update/ServerData.json")), Fixture("serverdata.json"));
}

// A converter for Data_SetKbarToTick that ignores the bar and hands back an empty tick, so the
// tick readers have a function to call whatever the reply held.
void HalfTick(const BarRecord&, TickRecord& tick) {
    tick = TickRecord{};
}

// Covers the readers that keep their result in memory and write no reference file. All of them are
// run against each body after a reset, so nothing learned from one body can hide the effect of the
// next.
TEST_F(HostileReplyTest, RepliesReadIntoMemoryNeverEndTheProgram) {
    Data_SetKbarToTick(HalfTick);
    for (const std::string& body : AllHostileBodies()) {
        CFuturesInstrumentInfo::ResetForTesting();
        server_.Script({Rule::For("/market/get_lastest_tick_data").Body(body),
                        Rule::For("/market/get_today_tick_data").Body(body),
                        Rule::For("/market/get_history_data_path").Body(body),
                        Rule::For("/webjson/rb-f.json").Body(body), Rule::For("/hy/recfee.ashx").Body(body),
                        Rule::For("/Settlement/UserAmount.ashx").Body(body)});
        TickMap latest;
        EXPECT_NO_THROW(Data_GetLastestTickData("rb2405", latest)) << body;
        // A tick without a contract code may not be filed under an empty key.
        for (const auto& [code, ticks] : latest) EXPECT_FALSE(code.empty()) << body;
        std::vector<TickRecord> today;
        EXPECT_NO_THROW(Data_GetTodayTickData("rb2405", today)) << body;
        std::vector<std::string> dates, codes;
        EXPECT_NO_THROW(GetInstrumentToPathFile("rb", dates, codes)) << body;
        // Also holds for bodies whose dataTime is a list with an object in it: a date that is not
        // text does not count as one.
        EXPECT_TRUE(dates.empty()) << body;
        FeeRecord fee;
        EXPECT_NO_THROW(EXPECT_FALSE(CFuturesInstrumentInfo::GetFeeRecord("rb2405", fee))) << body;
        EXPECT_NO_THROW(CFuturesInstrumentInfo::ReadAccuntInfoInit()) << body;
        std::string path, path1, ip, filename;
        std::int32_t port = 0;
        EXPECT_NO_THROW(CFuturesInstrumentInfo::GetCodeDownloadAddr("rb2405", 'f', path, path1, ip, port, filename))
            << body;
        std::vector<BarRecord> bars;
        std::int32_t last = 0;
        EXPECT_NO_THROW(Data_ParseHistoryReply(body, "rb2405", 'f', "rb2405", bars, &last)) << body;
        EXPECT_TRUE(bars.empty()) << body;
        // One of the bodies announces a last_index of -5. It must not reach the caller, who would
        // use the value as a number of chunks.
        EXPECT_GE(last, 0) << body;
    }
    Data_SetKbarToTick(nullptr);
}

// Three calls lead to two requests: the refusal is not remembered, the good answer is. The code
// rbx is used in no other test here, so no earlier answer can be in memory.
TEST_F(HostileReplyTest, ARefusedMainContractIndexIsAskedForAgain) {
    server_.Script({Rule::For("/webjson/rbx-f.json").Times(1).Body("{\"ret\":-1}"),
                    Rule::For("/webjson/rbx-f.json").Body("{\"dataTime\":[\"20240408\",\"20240409\"],"
                                                         "\"dataCode\":[\"rb2405\",\"rb2405\"]}")});
    std::vector<std::string> dates, codes;
    GetInstrumentToPathFile("rbx", dates, codes);
    EXPECT_TRUE(dates.empty());
    GetInstrumentToPathFile("rbx", dates, codes);
    EXPECT_THAT(dates, testing::ElementsAre("20240408", "20240409"));
    // Cleared so that the two dates found afterwards must have been given by the third call.
    dates.clear();
    GetInstrumentToPathFile("rbx", dates, codes); // kept for the day now
    EXPECT_EQ(dates.size(), 2u);
    EXPECT_EQ(server_.RequestsTo("/webjson/rbx-f.json").size(), 2u);
}

// While a Data_IndexRunSet is alive, a refusal is remembered, so a set of runs does not ask for
// the same index over and over. The memory ends with the set, and the braces mark that moment. The
// requests therefore go from 1 to 2 to 3: one for the first set and its nested one, one for the
// second set, one without a set.
TEST_F(HostileReplyTest, ARunSetAsksForARefusedIndexOnceAndTheNextSetAsksAgain) {
    // The two refusals are used up by the two sets, so the call made outside them is the first to
    // get the good answer.
    server_.Script({Rule::For("/webjson/rby-f.json").Times(2).Body("{\"ret\":-1}"),
                    Rule::For("/webjson/rby-f.json")
                        .Body("{\"dataTime\":[\"20240408\"],"
                              "\"dataCode\":[\"rb2405\"]}")});
    std::vector<std::string> dates, codes;
    {
        const Data_IndexRunSet runs;
        const Data_IndexRunSet nested; // an overlapping set shares the answer
        for (int run = 0; run < 3; ++run)
            GetInstrumentToPathFile("rby", dates, codes);
        EXPECT_TRUE(dates.empty());
        EXPECT_EQ(server_.RequestsTo("/webjson/rby-f.json").size(), 1u);
    }
    {
        const Data_IndexRunSet runs;
        GetInstrumentToPathFile("rby", dates, codes);
        GetInstrumentToPathFile("rby", dates, codes);
        EXPECT_TRUE(dates.empty());
        EXPECT_EQ(server_.RequestsTo("/webjson/rby-f.json").size(), 2u);
    }
    GetInstrumentToPathFile("rby", dates, codes); // no set: asked again, given now
    EXPECT_THAT(dates, testing::ElementsAre("20240408"));
    EXPECT_EQ(server_.RequestsTo("/webjson/rby-f.json").size(), 3u);
}

// The limits are checked field by field: a port above 65535, a negative or huge last_index, a
// data_list that is not a list and a file name with a slash each refuse the whole reply. Port and
// last_index may come as text, but ret must be a number, so "0" in quotes is refused.
TEST_F(HostileReplyTest, AHistoryReplyWithFieldsOutOfRangeIsRefused) {
    struct Case {
        const char* reply;
        bool accepted;
    };
    for (const Case& c : {
             Case{"{\"ret\":0,\"ip\":\"h\",\"port\":8080,\"last_index\":3,\"filename\":\"rb\"}", true},
             Case{"{\"ret\":0,\"port\":\"8080\",\"last_index\":\"3\"}", true}, // numbers as text
             Case{"{\"ret\":\"0\"}", false},
             Case{"{\"ret\":0,\"port\":70000}", false},
             Case{"{\"ret\":0,\"port\":1e300}", false},
             Case{"{\"ret\":0,\"last_index\":-1}", false},
             Case{"{\"ret\":0,\"last_index\":1e300}", false},
             Case{"{\"ret\":0,\"data_list\":\"x\"}", false},
             Case{"{\"ret\":0,\"filename\":\"../../x\"}", false},
             Case{"{\"ret\":0,\"filename\":\"a/b\"}", false},
         }) {
        std::vector<BarRecord> bars;
        EXPECT_EQ(Data_ParseHistoryReply(c.reply, "rb2405", 'f', "rb2405", bars), c.accepted) << c.reply;
    }
    std::string path, path1, ip, filename;
    std::int32_t port = 0;
    CFuturesInstrumentInfo::GetCodeDownloadAddr("rb2405", 'f', path, path1, ip, port, filename);
    // Both accepted replies name 8080, so another value would mean that a refused reply had
    // changed the stored address before it was turned down.
    EXPECT_EQ(port, 8080); // the last accepted reply, not a refused one
    EXPECT_THAT(LogLines("Data_ParseHistoryReply"), testing::Contains(HasSubstr("格式错误")));
}

// A folder beside the program folder, where names climbing out of hisdata/ would land.
std::filesystem::path Outside() {
    // A sibling of the program folder with a name made from that folder's own, so the relative
    // path built from it in the next test is known in advance.
    const std::filesystem::path tree = ProgramTree().Path();
    return tree.parent_path() / (tree.filename().string() + "-escape");
}

TEST_F(HostileReplyTest, NamesFromServersAndCallersStayOneNameInsideHisdata) {
    std::filesystem::create_directories(Outside());
    // Seen from hisdata/f/, three steps up lead through hisdata and the program folder to their
    // parent, so a name used as it stands would put a file into the folder made above.
    const std::string hostile = "../../../" + Outside().filename().string() + "/x";
    // The chunk file name of a history reply.
    server_.Script({Rule::For("/market/get_history_data")
                        .Body("{\"ret\":0,\"ip\":\"127.0.0.1\",\"port\":" + std::to_string(server_.Port()) +
                              ",\"path\":\"his\",\"path1\":\"his/\",\"filename\":\"" + hostile +
                              "\",\"last_index\":2,\"data_list\":[]}"),
                    Rule::For("/his/" + hostile + "_1-f.dat.zep").Body("x"),
                    Rule::For("/his/" + hostile + "_2-f.dat.zep").Body("x")});
    std::vector<std::string> out;
    Data_LoadHisDayFile(1, 'f', 100, out, "rb2405");
    EXPECT_TRUE(out.empty());
    // Codes of callers.
    for (const std::string& code : {hostile, std::string("..\\..\\..\\x"), std::string()}) {
        // Each code is tried on the day-file, span, playback and start-time calls, for one letter
        // or two. An empty code is refused like the climbing ones, and no path may be listed.
        out.clear();
        EXPECT_FALSE(Data_LoadHisDayFile(1, 'f', 100, out, code)) << code;
        EXPECT_FALSE(Data_LoadHisDayFile(1, 'd', 100, out, code)) << code;
        EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, code, "20240408", "20240410")) << code;
        EXPECT_FALSE(Data_GetDataFromServer(1, 'd', out, true, code, "20240408", "20240410")) << code;
        EXPECT_FALSE(Data_GetMainPlaybackData(1, 'f', "20240410", 100, out, 0, code)) << code;
        EXPECT_FALSE(Data_GetDataFromServerFromStartTime(1, 'd', "20240408", "20240410", out, 0, code)) << code;
        EXPECT_TRUE(out.empty()) << code;
    }
    // The chunk files were on offer from the server, so an empty folder shows that they were not
    // stored here.
    EXPECT_TRUE(std::filesystem::is_empty(Outside()));
    // The contract of a main-contract span.
    platform::WriteFile(File("update/code/allzl.json"),
                        "{\"alldata\":[{\"prefix\":\"rbZL\",\"data\":[{\"hy\":\"" + hostile +
                            "\",\"starttime\":1704124800,\"endtime\":1709136000},{\"hy\":\"rb2405\","
                            "\"starttime\":1709222400,\"endtime\":1735574400}]}]}");
    std::vector<MainContractSpan> spans;
    CFuturesInstrumentInfo::LoadMainContractHistory("rbZL", spans);
    // Two spans are in the file and one is left: a bad contract name costs its own span and not
    // the whole history.
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].hy, "rb2405");
    EXPECT_THAT(WholeLog(), HasSubstr("路径名称不合法"));
    std::filesystem::remove_all(Outside());
}

// Log lines are written from many places, so the test provokes several kinds of message and then
// checks the log as a whole.
TEST_F(HostileReplyTest, EveryLineLoggedEndsWithExactlyOneLineEnd) {
    // The start-up, a day file the server does not have, and refused replies all log.
    LoadReferenceData();
    CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'f', "his", "", host_, server_.Port(), "");
    std::vector<std::string> out;
    Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240408", "20240409");
    server_.Script({Rule::For("/hy/RecWorkList.ashx").Body("{}"), Rule::For("/market/get_history_data").Body("[]")});
    std::filesystem::remove(File("update/holiday.json"));
    CFuturesInstrumentInfo::HolidayInit("20190101-20260101");
    const std::string log = WholeLog();
    ASSERT_THAT(log, HasSubstr("下载错误"));
    EXPECT_TRUE(log.ends_with("\r\n"));
    std::size_t start = 0;
    for (std::size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
        const std::string line = log.substr(start, end + 1 - start);
        // The first carriage return must sit right before the line feed, which rules out a doubled
        // or stray one. For a bare line feed the subtraction wraps round to npos, which is also
        // what find returns, so it is the length check below that catches this case.
        EXPECT_EQ(line.find('\r'), line.size() - 2) << line;
        EXPECT_GT(line.size(), 2u) << "an empty line at byte " << start;
        start = end + 1;
    }
    // Anything left after the last line feed would be a line without an end.
    EXPECT_EQ(start, log.size());
}

// The bound itself is still allowed: with HistoryChunksMax=5 a last_index of 5 passes and 6 is
// refused. Without the setting the default admits 2000 but not 2000000000, so one reply cannot
// start an endless row of downloads.
TEST_F(HostileReplyTest, AHistoryReplyAnnouncingMoreChunksThanTheBoundIsRefused) {
    struct Case {
        const char* limit;
        const char* lastIndex;
        bool accepted;
    };
    for (const Case& c : {Case{"", "2000000000", false}, Case{"", "2000", true}, Case{"HistoryChunksMax=5\r\n", "5", true},
                          Case{"HistoryChunksMax=5\r\n", "6", false}}) {
        WriteConfig(std::string("[Limits]\r\n") + c.limit);
        std::vector<BarRecord> bars;
        // Starts at a value that no accepted reply can give, so a result that was never written
        // would be noticed.
        std::int32_t last = -1;
        EXPECT_EQ(Data_ParseHistoryReply(std::string("{\"ret\":0,\"last_index\":") + c.lastIndex + "}", "rb2405",
                                         'f', "rb2405", bars, &last),
                  c.accepted)
            << c.limit << c.lastIndex;
        if (c.accepted) {
            EXPECT_EQ(std::to_string(last), c.lastIndex);
        }
    }
}

TEST_F(HostileReplyTest, DaysWrittenWithDashesAreReadAndOtherTextsRefused) {
    LoadReferenceData();
    std::vector<std::string> days, dashed;
    std::map<std::string, std::vector<std::string>> contracts;
    ASSERT_TRUE(CFuturesInstrumentInfo::CalValidateTradeDayFromDay("rbZL", "20240205", "20240220", days, contracts));
    ASSERT_TRUE(CFuturesInstrumentInfo::CalValidateTradeDayFromDay("rbZL", "2024-02-05", "2024-02-20", dashed, contracts));
    EXPECT_EQ(dashed, days);
    // Two days of 240 one-minute bars, the same as for dates without dashes.
    EXPECT_EQ(Data_EstimateBarCount(1, 'f', "2024-04-01", "2024-04-02"), 480);
    CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'f', "his", "", host_, server_.Port(), "");
    // Read as 1970, an empty or odd start would ask for the whole history.
    for (const char* start : {"", "2024/02/05", "2024-2-5", "20241305", "2024020", "abcdefgh", "2024-02-05x"}) {
        platform::WriteFile(File(kLogName), "");
        // Clears the list of requests, so that the empty list expected below speaks of this text
        // alone.
        server_.Reset();
        std::vector<std::string> out;
        EXPECT_FALSE(CFuturesInstrumentInfo::HasValidTradeDays("rbZL", start, "20240220")) << start;
        EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", start, "20240220")) << start;
        // The same text is tried as the end of the span, because both ends have to be checked
        // before the first request.
        EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240205", start)) << start;
        EXPECT_EQ(Data_EstimateBarCount(1, 'f', start, "20240220"), 0) << start;
        EXPECT_TRUE(server_.Requests().empty()) << start;
        EXPECT_THAT(WholeLog(), HasSubstr("日期格式错误")) << start;
    }
}

TEST_F(HostileReplyTest, BarTimesNoDayHoldsFailTheDownloadCheck) {
    // Apart from the times, the bars are zero and carry no code, and the file still passes. The
    // check therefore does not depend on prices or contract, and the failures below come from the
    // time alone.
    const std::vector<BarRecord> good = [] {
        std::vector<BarRecord> bars(3);
        for (int i = 0; i < 3; ++i) bars[static_cast<std::size_t>(i)].time = 1712710800.0 + 60 * i;
        return bars;
    }();
    const std::string path = File("hisdata/f/rb2405-f-20240410.dat");
    std::filesystem::create_directories(File("hisdata/f"));
    const auto write = [&](const std::vector<BarRecord>& bars) {
        platform::WriteFile(path, std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)));
    };
    write(good);
    EXPECT_TRUE(Data_IsValidBarFile(path));
    // All of these but NaN are later than the bar before, so a check of the order alone would let
    // them through; the time needs an upper limit as well. NaN compares false with everything, so
    // a test that merely looks for a step backwards would miss it.
    for (double time : {std::numeric_limits<double>::infinity(), 1e300, 4102444800.0,
                        std::numeric_limits<double>::quiet_NaN()}) {
        std::vector<BarRecord> bars = good;
        bars.back().time = time;
        write(bars);
        EXPECT_FALSE(Data_IsValidBarFile(path)) << time;
    }
}

} // namespace
} // namespace refdata_test
