/*
 * Exercises TradeDbClass on real SQLite files: choosing or replacing the account's file at start,
 * storing fills, models, conditional orders and curve points, and queueing the matching upload
 * texts. A test typically opens the database through the fixture, writes through the class, and
 * then checks the result from outside: with plain SQL on the file, through the class's own
 * readers, and by draining the cloud queues. The environment, the save switch and those queues are
 * global, so the fixture resets them around each test. The user id has to be set before opening,
 * because it selects both the file and the environments that are recorded. The last tests look at
 * durability: a killed writer, checkpoints beside the writer, grouped transactions and the number
 * of file syncs.
 */
#include "trading/tradedb/trade_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/tests/counting_vfs.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/time_helpers.h"
#include "platform/process.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/tests/fake_instruments.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemplate = "resource/Template/tradeData.db";
// The folder under system/user is the user id. Tests that change the id find their file elsewhere,
// for example system/user/K1/tradeData.db.
constexpr const char* kFile = "system/user/M1001/tradeData.db";

// Pops until TryPop reports an empty queue, so the texts come back in the order they were queued
// and the queue is left empty. A second call therefore sees just what was queued in between, which
// is how the tests count the uploads of a single step.
std::vector<std::string> Drain(LockedQueue<std::string>& queue) {
    std::vector<std::string> texts;
    std::string text;
    while (queue.TryPop(text))
        texts.push_back(text);
    return texts;
}

// The queues outlive a single test. A text left over from one test would be counted as an upload
// of the next, so both SetUp and TearDown run this.
void DrainAll() {
    for (auto* q : {&Trade_CloudAddQueue(), &Trade_CloudModifyQueue(), &Trade_CloudDeleteQueue(),
                    &Trade_CloudTradeQueue()})
        Drain(*q);
}

// A program folder with the built template; the account M1001 records playback and simulation.
class TradeDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt(kTemplate);
        // The tick size behind the expected price offsets: an offset is kept as a number of ticks,
        // so 3 ticks read back as 0.6 and 2 ticks as 0.4.
        instruments->records["rb2501"].minChange = 0.2;
        DrainAll();
        g_tradeEnv = ENV_REAL_SIM;
    }
    void TearDown() override {
        g_tradeEnv = ENV_NONE;
        g_bSaveTradeRecords = 0;
        DrainAll();
    }
    // Opens the account's database as the environment switch leaves it.
    std::unique_ptr<TradeDbClass> Open(std::int32_t env = ENV_REAL_SIM) {
        // The user id in instruments must be final by now, since DbInit opens the file that
        // belongs to it.
        auto db = std::make_unique<TradeDbClass>(instruments);
        db->DbInit();
        // The environment is held twice, in the global and in the database object. Both are set to
        // the same value here, and a test that switches environment later has to change both.
        g_tradeEnv = env;
        db->SetCurrentEnv(env);
        // TearDown switches saving off, so it has to be switched on for each test; with 0 no fill
        // is stored at all.
        g_bSaveTradeRecords = 1;
        return db;
    }
    // Builds a filled close of a long position. The price and the commission carry more digits
    // than are kept, so the rounding shows: 3512.123456789 is stored as 3512.1234568 and displayed
    // as 3512.12, and 3.456 becomes 3.46. The trade time lies on a past day on purpose, to tell it
    // from the day of storing. strFillKey stays unset; the test of the keys fills it in itself.
    static TradeListClass Fill(const std::string& tradeNo, const std::string& memo = "开仓单",
                               const char* code = "rb2501") {
        TradeListClass f;
        f.strCode = code;
        f.m_tradeVar.tradeDirection = DIR_CLOSE_LONG;
        f.m_tradeVar.strMemo = memo;
        f.m_tradeVar.strPolicyId = "均线策略";
        f.isCloseToday = 1;
        f.TradedVolume = 2;
        f.transactionPrice = 3512.123456789;
        f.commision = 3.456;
        f.strTradeTime = "2024-03-01 10:00:00";
        f.strReportNo = "R9";
        f.strTradeNo = tradeNo;
        f.tradeStatus = STATUS_FILLED;
        return f;
    }

    // Shared with each database that Open creates. A test changes the user id, the product names
    // or the server's curve here before it opens.
    std::shared_ptr<FakeInstruments> instruments = std::make_shared<FakeInstruments>();
};

// With no account file present, the start copies the template and adds one TradeListInfo row for
// each of the three environments. On such a fresh file the trade id equals the environment number,
// 0 to 2; a file that already has rows can hold other ids.
TEST_F(TradeDbTest, FirstStartCopiesTheTemplateAndMakesOneTradeIdPerEnvironment) {
    auto db = Open();
    ASSERT_TRUE(db->IsOpen());
    EXPECT_NE(LogText().find("数据库文件不存在,拷贝模板DB"), std::string::npos);
    EXPECT_EQ(
        QueryRows(kFile, "select tradeId, HisOrReal, OptionId, strCode from TradeListInfo order by rowid"),
        (std::vector<std::string>{"0|0|0|", "1|1|0|", "2|2|0|"}));
    for (int env = 0; env < 3; ++env)
        EXPECT_EQ(db->EnvTradeId(env), env);
    EXPECT_EQ(QueryRows(kFile, "select count(*) from TradeUserInfo"), (std::vector<std::string>{"3"}));
}

// A file that does not match the template's version, or cannot be read as a database, is renamed
// with the extension .old and a fresh copy takes its place. Nothing of the user's is deleted: rows
// or raw bytes must be found unchanged in the renamed file.
TEST_F(TradeDbTest, AFileOfAnotherVersionOrWithoutDbInfoIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        const char* sql;
    };
    // A null sql marks the cases that are about the bytes of the file; the others start from a
    // good copy of the template and change it by SQL.
    for (const Case& c :
         {Case{"older version", "update DbInfo set strVersion='0.9'"},
          Case{"newer version", "update DbInfo set strVersion='9.0'"}, Case{"no DbInfo", "drop table DbInfo"},
          Case{"damaged", nullptr}, Case{"zero length", nullptr}, Case{"truncated", nullptr}}) {
        SCOPED_TRACE(c.name);
        // Clears the folder of the previous case, so that exactly one .old file can be expected
        // below. The previous database object is already gone at this point, as it lives inside
        // the loop body.
        fs::remove_all(PathOf("system/user"));
        std::string damaged = "SQLite format 3 and then garbage";
        if (c.sql != nullptr) {
            CopyBuiltTo(kTemplate, kFile);
            // The row OLD1 marks the old file: it must be missing from the new database and
            // present in the one set aside.
            RunSql(kFile, std::string(c.sql) + "; insert into SimTradeList(strTradeNo) values('OLD1');");
        } else {
            if (std::string(c.name) == "zero length") damaged.clear();
            if (std::string(c.name) == "truncated") {
                CopyBuiltTo(kTemplate, kFile);
                damaged = ReadFile(kFile);
                // Half of a valid database keeps a correct header, so this damage is not visible
                // from the first bytes alone.
                damaged.resize(damaged.size() / 2);
            }
            WriteFile(kFile, damaged);
        }
        auto db = Open();
        ASSERT_TRUE(db->IsOpen());
        EXPECT_EQ(QueryRows(kFile, "select count(*) from SimTradeList"), (std::vector<std::string>{"0"}));
        EXPECT_EQ(QueryRows(kFile, "select count(*) from TradeListInfo"), (std::vector<std::string>{"3"}));
        std::vector<std::string> aside;
        for (const auto& entry : fs::directory_iterator(PathOf("system/user/M1001")))
            if (entry.path().extension() == ".old") aside.push_back(entry.path().string());
        ASSERT_EQ(aside.size(), 1u);
        // The user's rows are still in the file set aside.
        const std::string relative = "system/user/M1001/" + fs::path(aside[0]).filename().string();
        if (c.sql != nullptr)
            EXPECT_EQ(QueryRows(relative, "select strTradeNo from SimTradeList"),
                      (std::vector<std::string>{"OLD1"}));
        else
            EXPECT_EQ(ReadFile(relative), damaged);
        // The name the user is told, once.
        EXPECT_EQ(db->TakeSetAsideFile(), relative);
        // Taking the name clears it, so the user is not told a second time about the same file.
        EXPECT_EQ(db->TakeSetAsideFile(), "");
    }
}

TEST_F(TradeDbTest, EqualVersionsKeepTheFileAndReadTheTradeIds) {
    CopyBuiltTo(kTemplate, kFile);
    // In these rows the first value is the trade id, the sixth the environment and the last the
    // option id. Row 7 thus belongs to environment 1 with option id 5, and row 8 to environment 2.
    RunSql(kFile, "insert into TradeListInfo values(7,'','','','',1,5);"
                  "insert into TradeListInfo values(8,'','','','',2,0);"
                  "insert into TradeCode values(7,'rb');");
    // The display name of a traded product is looked up under the product code followed by ZL,
    // here rbZL, and shown with the code in brackets.
    instruments->records["rbZL"].productName = "螺纹钢";
    auto db = Open();
    // There is no row for playback in this file. An existing file is read as it is, so the id
    // stays -1 and no row is made up for it.
    EXPECT_EQ(db->EnvTradeId(ENV_HIS_SIM), -1);
    EXPECT_EQ(db->EnvTradeId(ENV_REAL_SIM), 7);
    EXPECT_EQ(db->EnvOptionId(ENV_REAL_SIM), 5);
    EXPECT_EQ(db->EnvTradeId(ENV_REAL), 8);
    std::vector<std::string> names;
    db->GetTradedCodeNames(ENV_REAL_SIM, names);
    EXPECT_EQ(names, (std::vector<std::string>{"螺纹钢(rb)"}));
}

// Version 0.1 would normally get the file replaced. With no template to copy from, replacing it
// would leave the user without a database, so the old file stays in use and keeps its version
// text.
TEST_F(TradeDbTest, AMissingTemplateLeavesTheAccountFileInUse) {
    CopyBuiltTo(kTemplate, kFile);
    RunSql(kFile, "update DbInfo set strVersion='0.1'; insert into TradeListInfo values(4,'','','','',1,0);");
    fs::remove(PathOf(kTemplate));
    auto db = Open();
    ASSERT_TRUE(db->IsOpen());
    EXPECT_EQ(db->EnvTradeId(ENV_REAL_SIM), 4);
    EXPECT_EQ(QueryRows(kFile, "select strVersion from DbInfo"), (std::vector<std::string>{"0.1"}));
}

// The user id becomes part of a path, so an id with a step to the parent folder is refused. The
// object stays usable but closed: a save returns false.
TEST_F(TradeDbTest, AUserIdThatCannotNameAFolderOpensNothing) {
    instruments->userId = "../M1001";
    auto db = Open();
    EXPECT_FALSE(db->IsOpen());
    TradeListClass f = Fill("T1");
    EXPECT_FALSE(db->DbSaveOneTradeRecord(f));
    EXPECT_FALSE(Exists("system/tradeData.db"));
}

TEST_F(TradeDbTest, AFillIsStoredOncePerTradeNumberWithItsTextsAndProduct) {
    auto db = Open();
    TradeListClass f = Fill("T1", "止损'单,一");
    ASSERT_TRUE(db->DbSaveOneTradeRecord(f));
    TradeListClass again = f;
    // The repeat returns false although nothing failed. For the caller, false means that this call
    // stored no new fill, whatever the reason.
    EXPECT_FALSE(db->DbSaveOneTradeRecord(again));
    TradeListClass other = Fill("T2", "x", "rb2505");
    ASSERT_TRUE(db->DbSaveOneTradeRecord(other));

    EXPECT_EQ(QueryRows(kFile, "select count(*) from SimTradeList where strTradeNo='T1'"),
              (std::vector<std::string>{"1"}));
    // Both rb2501 and rb2505 belong to the product rb, so two fills leave a single product row.
    EXPECT_EQ(QueryRows(kFile, "select strCode from TradeCode"), (std::vector<std::string>{"rb"}));
    EXPECT_EQ(QueryRows(kFile, "select tradeId, price, strCommision from SimTradeList where strTradeNo='T1'"),
              (std::vector<std::string>{"1|3512.1234568|3.46"}));
    // One upload text per stored fill, none for the repeat.
    const auto uploads = Drain(Trade_CloudTradeQueue());
    ASSERT_EQ(uploads.size(), 2u);
    // The day after the trade number is the start of the day of storing, not the day in the trade
    // time. The quote and the comma in the memo pass through unchanged.
    EXPECT_EQ(uploads[0], "M1001|1|rb2501|4|3512.1234568|2|2024-03-01 10:00:00|R9|3|T1|" +
                              std::to_string(Fun_GetTodayStart()) + "|止损'单,一|||rb|3.46");

    std::vector<TradeRecord> rows;
    // An empty goods text and a day range of 0 to 0 set no limit, so both fills come back, in the
    // order they were stored.
    db->ReadTradeData(rows, ENV_REAL_SIM, "", 0, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].strMemo, "止损'单,一");
    EXPECT_EQ(rows[0].strKaiPing, "平今");
    EXPECT_EQ(rows[0].strBuySell, "卖");
    EXPECT_EQ(rows[0].strCodeName, "name_rb2501");
    EXPECT_EQ(rows[0].strPrice, "3512.12");
    EXPECT_EQ(rows[0].vol, 2);
    EXPECT_EQ(rows[0].strTradeNo, "T1");

    std::vector<TradeRecord> model;
    // This reader selects by policy id and returns the newest fill first, the reverse of
    // ReadTradeData. It also words the close as 平昨, where ReadTradeData gives 平今 for a fill with
    // isCloseToday set.
    db->ReadModalTradeData(model, ENV_REAL_SIM, "均线策略");
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].strTradeNo, "T2") << "newest first";
    EXPECT_EQ(model[0].strKaiPing, "平昨");
    EXPECT_EQ(db->ReadTradeDataNum(), 2);
}

// Fills are keyed by exchange, trading day and trade number. A file of an earlier version opens
// and gets the key column; its rows without a key are known by the trade number on the day they
// were stored.
TEST_F(TradeDbTest, AFillIsKeyedByExchangeDayAndNumberAndOldRowsStillCount) {
    { auto first = Open(); }
    // Turns the file back into one without the key column and adds two rows as such a file would
    // hold them: T8 stored today and T9 stored 86400 seconds, one day, earlier. The version in
    // DbInfo is untouched, so the next start keeps the file and has to add the column itself.
    RunSql(kFile, "drop index SimTradeList_FillKey; alter table SimTradeList drop column strFillKey;"
                  "insert into SimTradeList(strTradeNo, Data) values('T8', " +
                      std::to_string(Fun_GetTodayStart()) + "), ('T9', " +
                      std::to_string(Fun_GetTodayStart() - 86400) + ");");
    auto db = Open();
    struct Case {
        const char* tradeNo;
        const char* key;
        bool stored;
    };
    const Case cases[] = {
        {"T1", "SHFE|20250102|T1", true},
        {"T1", "SHFE|20250102|T1", false}, // the same fill again
        {"T1", "DCE|20250102|T1", true},
        {"T1", "SHFE|20250103|T1", true},
        {"T8", "T8", false}, // an old row of today
        {"T9", "T9", true},  // an old row of another day
    };
    for (const Case& c : cases) {
        TradeListClass f = Fill(c.tradeNo);
        f.strFillKey = c.key;
        EXPECT_EQ(db->DbSaveOneTradeRecord(f), c.stored) << c.key;
    }
    // Four of the six cases are stored: three fills numbered T1 that differ in exchange or day,
    // and the new T9. The two old rows still have a null key, as opening the file does not fill it
    // in for them.
    EXPECT_EQ(QueryRows(kFile, "select count(*) from SimTradeList where strFillKey is not null"),
              (std::vector<std::string>{"4"}));
}

// Other connections on the file: a reader never keeps a fill out; a writer that holds the file
// past the busy timeout does, and that fill is stored with the next one, uploaded once each.
TEST_F(TradeDbTest, AFillTheFileCouldNotTakeIsStoredWithTheNextOne) {
    auto db = Open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf(kFile).c_str(), &other), SQLITE_OK);
    // A plain begin takes no lock; the select after it is what starts the read and holds it open
    // while the fill is written.
    ASSERT_EQ(sqlite3_exec(other, "begin; select count(*) from SimTradeList;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    TradeListClass read = Fill("T1");
    EXPECT_TRUE(db->DbSaveOneTradeRecord(read));
    // begin immediate takes the write lock at once, without writing anything, so the next save has
    // to wait for it and gives up.
    ASSERT_EQ(sqlite3_exec(other, "commit; begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    TradeListClass held = Fill("T2");
    // False here means not stored yet. The fill is kept in memory and goes in ahead of the next
    // one, which is why T2 stands before T3 both in the file and among the uploads.
    EXPECT_FALSE(db->DbSaveOneTradeRecord(held)); // after the busy timeout
    ASSERT_EQ(sqlite3_exec(other, "commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    TradeListClass next = Fill("T3");
    EXPECT_TRUE(db->DbSaveOneTradeRecord(next));
    EXPECT_EQ(QueryRows(kFile, "select strTradeNo from SimTradeList order by Id"),
              (std::vector<std::string>{"T1", "T2", "T3"}));
    const auto uploads = Drain(Trade_CloudTradeQueue());
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_NE(uploads[1].find("|T2|"), std::string::npos);
}

TEST_F(TradeDbTest, AFillWithoutMemoGetsTheForeignFillMemoAndNothingIsStoredWhileSavingIsOff) {
    auto db = Open();
    // Saving is switched off after Open, which switches it on. A fill refused this way is dropped,
    // not kept for later: it queues no upload, and the test has to pass it in again.
    g_bSaveTradeRecords = 0;
    TradeListClass f = Fill("T1", "");
    EXPECT_FALSE(db->DbSaveOneTradeRecord(f));
    EXPECT_TRUE(Drain(Trade_CloudTradeQueue()).empty());
    g_bSaveTradeRecords = 1;
    ASSERT_TRUE(db->DbSaveOneTradeRecord(f));
    // The save works on the caller's object, so the memo it supplies for an empty one can be seen
    // in f afterwards.
    EXPECT_EQ(f.m_tradeVar.strMemo, "交易所挂单延迟成交单或者外部软件成交数据");
}

TEST_F(TradeDbTest, DayFiltersUseTheStoringDayAndTheProductOfTheGoodsText) {
    auto db = Open();
    TradeListClass a = Fill("T1"), b = Fill("T2", "m", "cu2501");
    ASSERT_TRUE(db->DbSaveOneTradeRecord(a));
    ASSERT_TRUE(db->DbSaveOneTradeRecord(b));
    // Both ends of the range are the same moment, yet the fills stored just before it are found:
    // the filter works on whole days.
    const std::int64_t now = Fun_GetCurTime();
    std::vector<TradeRecord> rows;
    // The product comes from the brackets in the goods text, so rb selects the rb2501 fill and
    // leaves out the one of cu2501.
    db->ReadTradeData(rows, ENV_REAL_SIM, "螺纹(rb)", now, now);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strTradeNo, "T1");
    rows.clear();
    db->ReadTradeData(rows, ENV_REAL_SIM, "", now, now);
    EXPECT_EQ(rows.size(), 2u);
    rows.clear();
    db->ReadTradeData(rows, ENV_REAL_SIM, "", now - 86400, now - 86400);
    EXPECT_TRUE(rows.empty()) << "a fill made on 1 March and stored today is found under today";
}

// Playback fills can be read back from the running object, but neither the file nor the upload
// queue sees them. Deleting the environment's records empties that memory.
TEST_F(TradeDbTest, PlaybackFillsStayInMemory) {
    auto db = Open(ENV_HIS_SIM);
    TradeListClass f = Fill("T1");
    ASSERT_TRUE(db->DbSaveOneTradeRecord(f));
    std::vector<TradeRecord> rows;
    db->ReadHisTradeData(rows, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strKaiPing, "平昨");
    EXPECT_EQ(QueryRows(kFile, "select count(*) from HisTradeListPlayBack"), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(Drain(Trade_CloudTradeQueue()).empty());
    db->DelTradeRecord(ENV_HIS_SIM);
    rows.clear();
    db->ReadHisTradeData(rows, 0);
    EXPECT_TRUE(rows.empty());
}

TEST_F(TradeDbTest, TheUserIdDecidesWhichEnvironmentsAreRecorded) {
    struct Case {
        const char* user;
        bool playback, simulation, real;
    };
    // The four ids cover both outcomes of the rule: K100 and AX2 record the real account and not
    // the simulation, AX1 and M100 the other way round. Playback is recorded for all four.
    for (const Case& c : {Case{"K100", true, false, true}, Case{"AX2", true, false, true},
                          Case{"AX1", true, true, false}, Case{"M100", true, true, false}}) {
        SCOPED_TRACE(c.user);
        fs::remove_all(PathOf("system/user"));
        instruments->userId = c.user;
        auto db = Open();
        EXPECT_EQ(db->IsEnvRecorded(ENV_HIS_SIM), c.playback);
        EXPECT_EQ(db->IsEnvRecorded(ENV_REAL_SIM), c.simulation);
        EXPECT_EQ(db->IsEnvRecorded(ENV_REAL), c.real);
        TradeListClass f = Fill("T1");
        // The quick save does follow the rule, and it queues no upload: for AX1 and M100 it stores
        // a simulation fill here, yet the trade queue is found empty at the end of the pass.
        EXPECT_EQ(db->DbSaveOneTradeRecordQuick(ENV_REAL_SIM, f), c.simulation);
        // A fill of the trading road is kept whatever the rule: only its upload follows it.
        g_tradeEnv = ENV_REAL;
        db->SetCurrentEnv(ENV_REAL);
        TradeListClass real = Fill("T2");
        EXPECT_TRUE(db->DbSaveOneTradeRecord(real));
        std::vector<TradeRecord> rows;
        db->ReadTradeData(rows, ENV_REAL, "", 0, 0);
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(Drain(Trade_CloudTradeQueue()).size(), c.real ? 1u : 0u);
        // Draining the queue has not removed the fill from the pending list. Being handed to the
        // queue does not count as being uploaded.
        EXPECT_EQ(db->PendingFillUploads(ENV_REAL).size(), c.real ? 1u : 0u);
    }
}

// Each position change sends the model's whole text; a settings change between two of them must
// show in the next one, and going back must show the old value again.
TEST_F(TradeDbTest, ModelTextsFollowEverySettingsChange) {
    auto db = Open();
    trading::AutoTradeModel m;
    m.strCode = "rb2501";
    m.strPolicyModel = "MA";
    m.startTime = 1700000000;
    ASSERT_TRUE(db->SaveOneRecordToModalOption(m, true, true));
    Drain(Trade_CloudAddQueue());
    // The position is saved without a separate save of the settings, so the text must take nBuyNum
    // from the model passed in. Going 7, 8, 7 catches a settings part kept from an earlier call:
    // the third text must show 7 again, with position 8 in its tail.
    for (const int hands : {7, 8, 7}) {
        m.nBuyNum = hands;
        m.ModalLongPosition = hands + 1;
        ASSERT_TRUE(db->ModifyOneModalPosition(m));
        const auto modified = Drain(Trade_CloudModifyQueue());
        ASSERT_EQ(modified.size(), 1u);
        const std::string& text = modified[0];
        const std::string settings =
            "1|1|1700000000|1|rb2501||MA|1|0|60|1|5|\t\t\t\t" + std::to_string(hands) + "|0|";
        // rfind with position 0 can match at the very start only, so this is a test of the prefix.
        EXPECT_EQ(text.rfind(settings, 0), 0u) << text;
        const std::string tail = "|" + std::to_string(hands + 1) + "|0|0.00|0.00";
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    }
}

TEST_F(TradeDbTest, ModelsRoundTripWithTheirChineseNamesTicksAndPositions) {
    auto db = Open();
    trading::AutoTradeModel m;
    m.strCode = "rb2501";
    m.strCodeName = "螺纹,2501";
    m.strPolicyModel = "双均线'";
    m.addJump = 3;
    // A deliberately wrong price. The number of ticks is what counts, and the price is worked out
    // again on reading: 3 ticks of 0.2 give 0.6, not 99.
    m.dAddPrice = 99;
    m.startTime = 1700000000;
    m.nBuyNum = 2;
    m.isSetTradeTime = true;
    m.tradeTime1 = 33300;
    ASSERT_TRUE(db->SaveOneRecordToModalOption(m, true, true));
    const auto added = Drain(Trade_CloudAddQueue());
    ASSERT_EQ(added.size(), 1u);
    // The first field is the kind of record, 1 for a model, and the second the environment. The
    // comma in the name is sent as a bar, while the name in the database keeps its comma.
    EXPECT_EQ(added[0].rfind("1|1|1700000000|1|rb2501|螺纹|2501|双均线'|1|0|60|1|5|", 0), 0u) << added[0];
    EXPECT_EQ(added[0].find(','), std::string::npos);

    std::vector<trading::AutoTradeModel> read;
    ASSERT_TRUE(db->ReadAllModalOption(read, ENV_REAL_SIM, "双均线'"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].strCodeName, "螺纹,2501");
    EXPECT_EQ(read[0].addJump, 3);
    EXPECT_DOUBLE_EQ(read[0].dAddPrice, 0.6);
    EXPECT_EQ(read[0].startTime, 1700000000);
    EXPECT_TRUE(read[0].isSetTradeTime);
    EXPECT_EQ(read[0].tradeTime1, 33300);
    EXPECT_EQ(read[0].ModalLongPosition, 0);

    m.ModalLongPosition = 4;
    m.ModalLongPositionAvgPrice = 3500.456;
    m.nBuyNum = 7;
    // The position and the settings are saved by separate calls, and each queues its own upload
    // text. The average price is kept to two decimals, so 3500.456 reads back as 3500.46.
    ASSERT_TRUE(db->ModifyOneModalPosition(m));
    ASSERT_TRUE(db->ModifyOneModalData(m));
    EXPECT_EQ(Drain(Trade_CloudModifyQueue()).size(), 2u);
    read.clear();
    // An empty policy name selects the models of every policy.
    db->ReadAllModalOption(read, ENV_REAL_SIM, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].ModalLongPosition, 4);
    EXPECT_DOUBLE_EQ(read[0].ModalLongPositionAvgPrice, 3500.46);
    EXPECT_EQ(read[0].nBuyNum, 7);

    ASSERT_TRUE(db->DelOneModalOption(m, true));
    // With the flag true the start time in the text is replaced by 0. Conditional orders show the
    // same pattern further down: 3|1700000000 for one order, 3|0 with the flag.
    EXPECT_EQ(Drain(Trade_CloudDeleteQueue()), (std::vector<std::string>{"1|0"}));
    read.clear();
    // False tells the caller that no model was found, so an empty result needs no look at the
    // vector.
    EXPECT_FALSE(db->ReadAllModalOption(read, ENV_REAL_SIM, ""));
}

TEST_F(TradeDbTest, ModelChangesInPlaybackAreNeitherStoredNorQueued) {
    auto db = Open(ENV_HIS_SIM);
    trading::AutoTradeModel m;
    m.startTime = 5;
    EXPECT_FALSE(db->ModifyOneModalData(m));
    EXPECT_FALSE(db->ModifyOneModalPosition(m));
    EXPECT_TRUE(Drain(Trade_CloudModifyQueue()).empty());
}

TEST_F(TradeDbTest, ConditionalOrdersRoundTripAndDeleteByCreationTime) {
    instruments->userId = "K1"; // records the real account
    auto db = Open(ENV_REAL);
    TradeVar o;
    o.strCode = "rb2501";
    o.strCodeChName = "螺纹'钢";
    o.tradeDirection = DIR_CLOSE_LONG;
    o.vol = 3;
    o.price = 3500.12345;
    o.addPrice = 2;
    o.conditionType = 5;
    o.strMemo = "止损 3400, 止盈 3600";
    o.policyId = 7;
    o.dVar1 = 3400;
    o.dVar2 = 3600;
    o.strVar1 = "a";
    o.bIsValid = false;
    // The creation time identifies the order and has a fraction. The row keeps the .25, while the
    // upload and the delete text carry whole seconds, 1700000000.
    o.createTime = 1700000000.25;
    o.drawOrderType = 14;
    ASSERT_TRUE(db->SaveOneRecordToOptionList(o, true));
    const auto added = Drain(Trade_CloudAddQueue());
    ASSERT_EQ(added.size(), 1u);
    // Every digit of the price is kept: a condition at 1.13815 must not come back at 1.138.
    EXPECT_EQ(added[0].rfind("3|2|1700000000|0|'rb2501'|'螺纹'钢'|4|3|3500.12345|", 0), 0u) << added[0];

    std::vector<TradeVar> read;
    db->ReadRecordFromOptionList(ENV_REAL, read);
    ASSERT_EQ(read.size(), 1u);
    const TradeVar& r = read[0];
    EXPECT_EQ(r.strCodeChName, o.strCodeChName);
    EXPECT_EQ(r.strMemo, o.strMemo);
    EXPECT_DOUBLE_EQ(r.price, 3500.12345);
    EXPECT_EQ(r.addPrice, 2);
    // Just the number of ticks, 2, was set above; the value is worked out on reading as 2 ticks of
    // 0.2.
    EXPECT_DOUBLE_EQ(r.addPriceValue, 0.4);
    EXPECT_EQ(r.conditionType, 5);
    EXPECT_EQ(r.policyId, 7);
    EXPECT_DOUBLE_EQ(r.dVar2, 3600);
    EXPECT_EQ(r.strVar1, "a");
    EXPECT_FALSE(r.bIsValid);
    EXPECT_DOUBLE_EQ(r.createTime, 1700000000.25);
    EXPECT_EQ(r.drawOrderType, 14);

    o.price = 3510;
    o.dVar1 = 3450;
    // The row is found by its creation time, so o must still carry the one it was saved with.
    ASSERT_TRUE(db->ModifyOneRecordToOptionList(o));
    EXPECT_TRUE(Drain(Trade_CloudModifyQueue()).empty()) << "dragging a line uploads nothing";
    EXPECT_EQ(QueryRows("system/user/K1/tradeData.db", "select price, dVar1 from RealOptionList"),
              (std::vector<std::string>{"3510.0|3450.0"}));
    EXPECT_EQ(db->ReadOptionListNum(), 1);

    db->DelRecordFromOptionList(o, false);
    EXPECT_EQ(Drain(Trade_CloudDeleteQueue()), (std::vector<std::string>{"3|1700000000"}));
    EXPECT_EQ(db->ReadOptionListNum(), 0);
    // The row is already gone, but the delete text is queued all the same, this time with 0 for
    // the time.
    db->DelRecordFromOptionList(o, true);
    EXPECT_EQ(Drain(Trade_CloudDeleteQueue()), (std::vector<std::string>{"3|0"}));
}

TEST_F(TradeDbTest, PlaybackHasNoConditionalOrderRows) {
    auto db = Open(ENV_HIS_SIM);
    TradeVar o;
    o.createTime = 1;
    // No row is written in playback, and the delete that follows sends nothing either, so the
    // server's orders are not touched by a replay.
    EXPECT_FALSE(db->SaveOneRecordToOptionList(o, true));
    db->DelRecordFromOptionList(o, true);
    EXPECT_TRUE(Drain(Trade_CloudDeleteQueue()).empty());
    EXPECT_EQ(db->ReadOptionListNum(), 0);
}

TEST_F(TradeDbTest, TheCurveKeepsARunningSumAcrossRestartsAndMergesNewServerPoints) {
    {
        auto db = Open();
        // The running sums are 100, 60 and 70. The times are cut to whole seconds, 1700000100.9 to
        // 1700000100, and need not rise from one point to the next: the sum follows the order of
        // saving.
        for (double profit : {100.0, -40.0, 10.0})
            ASSERT_TRUE(db->SaveOneRecordToProfitAndLossCurve(ENV_REAL_SIM, true, 1000 + profit, 1000, profit,
                                                              1700000000.9 + profit));
        EXPECT_DOUBLE_EQ(db->EnvPlValue(ENV_REAL_SIM), 70);
        EXPECT_EQ(QueryRows(kFile, "select plValue, tradeTime from ProfitAndLossCurve order by rowid"),
                  (std::vector<std::string>{"100.0|1700000100", "60.0|1699999960", "70.0|1700000010"}));
        const auto uploads = Drain(Trade_CloudAddQueue());
        ASSERT_EQ(uploads.size(), 3u);
        // After the kind, the environment and the time come the running sum 60, the equity 1000 -
        // 40 = 960, the base 1000 and the profit -40.
        EXPECT_EQ(uploads[1], "4|1|1699999960|60.000|960.000|1000.000|-40.000");
    }
    // The server knows one stored point, one new point and one of another environment.
    instruments->serverCurve = {"M1001|4|1|1700000100|100|1100|1000|100",
                                "M1001|4|1|1700009999|0|1020|1000|20", "M1001|4|2|1700008888|0|1500|1000|500",
                                "M1001|4|1|1700007777|0|1500"};
    auto db = Open();
    std::vector<records::CurvePoint> points;
    db->ReadRecordFromProfitAndLossCurve(points);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[3], (records::CurvePoint{1020, 1700009999}));
    EXPECT_DOUBLE_EQ(db->EnvPlValue(ENV_REAL_SIM), 90);
    EXPECT_TRUE(Drain(Trade_CloudAddQueue()).empty()) << "merged points are not uploaded again";
}

TEST_F(TradeDbTest, AnUnrecordedSimulationHasNoCurve) {
    instruments->userId = "K7";
    auto db = Open();
    // False is the expected answer for an environment that the user id does not record, and no
    // point is kept in memory either.
    EXPECT_FALSE(db->SaveOneRecordToProfitAndLossCurve(ENV_REAL_SIM, true, 1, 1, 1, 1));
    std::vector<records::CurvePoint> points;
    db->ReadRecordFromProfitAndLossCurve(points);
    EXPECT_TRUE(points.empty());
}

TEST_F(TradeDbTest, TheSummaryRowOfTheCurrentEnvironmentIsWritten) {
    auto db = Open();
    ASSERT_TRUE(db->UpdateTradeUserInfo(1000.5, 12.25, 30.125, 900));
    // The row is picked by the environment set in Open, 1 for the simulation, and the numbers are
    // stored without rounding.
    EXPECT_EQ(QueryRows(kFile, "select * from TradeUserInfo where TradeEnv=1"),
              (std::vector<std::string>{"1|1000.5|12.25|30.125|900.0"}));
}

// Gives every table the template's reads use one more column, "spare", right after its first:
// a read that counted columns would take every later field from its neighbour.
void AddSpareColumns(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = "PRAGMA foreign_keys=OFF; BEGIN;";
    for (const char* table :
         {"DbInfo", "TradeListInfo", "SimTradeList", "SimOptionList", "ModalOption", "ProfitAndLossCurve"}) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "select sql from sqlite_master where name=?", -1, &stmt, nullptr),
                  SQLITE_OK);
        // SQLITE_STATIC makes SQLite use the pointer without copying. That holds here because the
        // table names are literals and outlive the statement.
        sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << table;
        std::string create = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        std::vector<std::string> columns;
        ASSERT_EQ(sqlite3_prepare_v2(
                      db, ("select name from pragma_table_info('" + std::string(table) + "')").c_str(), -1,
                      &stmt, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        std::string list;
        // The copy names its columns on both sides, so the rows land in the right fields although
        // the new table has one column more.
        for (const std::string& c : columns)
            list += (list.empty() ? "" : ",") + c;
        // The first comma ends the first column as long as that column's definition contains none
        // itself. A template whose first column had a comma in its type or a check would break
        // this step.
        const auto firstEnd = create.find(',');
        ASSERT_NE(firstEnd, std::string::npos) << table;
        create.insert(firstEnd + 1, " spare INTEGER DEFAULT 77,");
        const std::string old = std::string(table) + "_old";
        // The old table is renamed first because the stored CREATE text still uses the original
        // name. The statements are only collected here and run together after the loop, when no
        // prepared statement is open on the schema any more.
        sql += "ALTER TABLE " + std::string(table) + " RENAME TO " + old + ";" + create + ";INSERT INTO " +
               table + "(" + list + ") SELECT " + list + " FROM " + old + ";DROP TABLE " + old + ";";
    }
    sql += "COMMIT;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before it is freed, and the connection is closed before the assertion,
    // which returns from the function when it fails.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Writes one record of each kind on the widened template, closes, and reads everything back after
// a second start. A reader that took a column by its position would meet the 77 of the spare
// column or a neighbour's value.
TEST_F(TradeDbTest, AColumnAddedToTheTemplateShiftsNoFieldOfAnyRead) {
    AddSpareColumns(PathOf(kTemplate));
    // An assertion that fails in AddSpareColumns ends that helper alone, so this makes sure the
    // template really was widened before the test relies on it.
    ASSERT_EQ(QueryRows(kTemplate, "select spare from DbInfo"), (std::vector<std::string>{"77"}));
    {
        auto db = Open();
        TradeListClass fill = Fill("T1", "开仓单");
        ASSERT_TRUE(db->DbSaveOneTradeRecord(fill));
        trading::AutoTradeModel m;
        m.strCode = "rb2501";
        m.strCodeName = "螺纹";
        m.strPolicyModel = "双均线";
        m.addJump = 3;
        m.startTime = 1700000000;
        m.nLogicShortPosition = 5;
        m.dLogicShortPositionAvgPrice = 3400.5;
        ASSERT_TRUE(db->SaveOneRecordToModalOption(m, true, true));
        ASSERT_TRUE(db->ModifyOneModalPosition(m)); // the position columns are written apart
        TradeVar o;
        o.strCode = "rb2501";
        o.strCodeChName = "螺纹钢";
        o.price = 3500.5;
        o.createTime = 1700000000.25;
        o.drawOrderType = 14;
        ASSERT_TRUE(db->SaveOneRecordToOptionList(o, true));
        ASSERT_TRUE(db->SaveOneRecordToProfitAndLossCurve(ENV_REAL_SIM, false, 1100, 1000, 100, 1700000100));
    }
    // A second start keeps the file (its version is read) and reads everything back.
    auto db = Open();
    const std::string version = QueryRows(kTemplate, "select strVersion from DbInfo").at(0);
    // Both log checks are needed: the version was read from its proper column, and the file was
    // not replaced, which would have emptied the tables read below.
    EXPECT_NE(LogText().find("本地数据库版本=" + version), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("数据库文件版本不相同"), std::string::npos);
    EXPECT_EQ(db->EnvTradeId(ENV_REAL_SIM), 1);
    EXPECT_EQ(db->EnvOptionId(ENV_REAL_SIM), 0);

    std::vector<TradeRecord> fills;
    db->ReadTradeData(fills, ENV_REAL_SIM, "", 0, 0);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].strCode, "rb2501");
    EXPECT_EQ(fills[0].direction, DIR_CLOSE_LONG);
    EXPECT_EQ(fills[0].vol, 2);
    EXPECT_EQ(fills[0].strTradeNo, "T1");
    EXPECT_EQ(fills[0].strMemo, "开仓单");
    EXPECT_EQ(fills[0].strCommision, "3.46");
    EXPECT_EQ(fills[0].strBuySell, "卖");

    std::vector<trading::AutoTradeModel> models;
    ASSERT_TRUE(db->ReadAllModalOption(models, ENV_REAL_SIM, "双均线"));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].strCode, "rb2501");
    EXPECT_EQ(models[0].addJump, 3);
    EXPECT_EQ(models[0].startTime, 1700000000);
    EXPECT_EQ(models[0].nLogicShortPosition, 5);
    EXPECT_DOUBLE_EQ(models[0].dLogicShortPositionAvgPrice, 3400.5);

    std::vector<TradeVar> orders;
    db->ReadRecordFromOptionList(ENV_REAL_SIM, orders);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].strCode, "rb2501");
    EXPECT_EQ(orders[0].strCodeChName, "螺纹钢");
    EXPECT_DOUBLE_EQ(orders[0].price, 3500.5);
    EXPECT_DOUBLE_EQ(orders[0].createTime, 1700000000.25);
    EXPECT_EQ(orders[0].drawOrderType, 14);

    std::vector<records::CurvePoint> points;
    db->ReadRecordFromProfitAndLossCurve(points);
    EXPECT_EQ(points, (std::vector<records::CurvePoint>{{1100, 1700000100}}));
    EXPECT_DOUBLE_EQ(db->EnvPlValue(ENV_REAL_SIM), 100);
}

// The writer is killed in the middle of a batch of fills: every fill it reported stored is in a
// database that still opens, each with its product row and (for a close) its curve point, and no
// fill or curve point stands without the other.
TEST_F(TradeDbTest, FillsAcknowledgedBeforeAKillAreAllOnDisk) {
    { auto first = Open(); } // the account file exists before the child starts
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child =
        platform::StartProgramWithOutput(TRADING_FILL_WRITER, {PathOf(""), "M1001", "model"}, pipeFds[1]);
    // The parent's copy of the writing end must be closed, or fgets would wait for ever if the
    // child ended early: a pipe reports its end only when no writer is left.
    close(pipeFds[1]);
    ASSERT_GT(child, 0);
    // From here the stream owns the reading end, so fclose closes it and there is no separate
    // close.
    FILE* out = fdopen(pipeFds[0], "r");
    std::vector<std::string> acknowledged;
    char line[64];
    // Stops at 40 lines while the child is still working. More fills may be stored by the time it
    // is killed, so the file is checked to contain the 40, not to equal them.
    while (acknowledged.size() < 40 && std::fgets(line, sizeof line, out) != nullptr)
        acknowledged.emplace_back(line, std::strcspn(line, "\n"));
    kill(child, SIGKILL);
    // 128 plus the signal number, 137 for SIGKILL, shows that the child was killed while running
    // and had not finished by itself.
    EXPECT_EQ(platform::WaitProgram(child), 128 + SIGKILL);
    std::fclose(out);
    ASSERT_EQ(acknowledged.size(), 40u);

    // A writing connection first: it recovers what the killed writer left in the log.
    auto db = Open();
    ASSERT_TRUE(db->IsOpen());
    EXPECT_EQ(QueryRows(kFile, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    std::set<std::string> stored;
    for (const std::string& no : QueryRows(kFile, "select strTradeNo from SimTradeList"))
        stored.insert(no);
    for (const std::string& no : acknowledged)
        EXPECT_TRUE(stored.count(no)) << no;
    std::set<std::string> products;
    for (const std::string& product : QueryRows(kFile, "select strCode from TradeCode"))
        products.insert(product);
    std::set<int> closes, points;
    for (const std::string& no : stored) {
        // The number follows one leading character, and the rest is derived from it: the product's
        // two letters are the number in base 26, so 40 gives b and o. Odd numbers are closes, and
        // a close's curve point has the time 1000 plus the number.
        const int i = std::atoi(no.c_str() + 1);
        const std::string product = {static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)};
        EXPECT_TRUE(products.count(product)) << no << " has no product row";
        if (i % 2) closes.insert(i);
    }
    for (const std::string& time : QueryRows(kFile, "select tradeTime from ProfitAndLossCurve"))
        points.insert(std::atoi(time.c_str()) - 1000);
    // Comparing the sets both ways finds a close without its curve point as well as a point
    // without its close.
    EXPECT_EQ(points, closes);
    // Each fill set the model's position in its own transaction: the row counts the stored fills.
    EXPECT_EQ(QueryRows(kFile, "select ModalLongPosition from ModalOption"),
              std::vector<std::string>{std::to_string(stored.size())});
}

// The write-ahead log's checkpoints, which sync the file, run beside the writer: a long run of
// simulation fills, some fifty checkpoints' worth of pages (each a pair of syncs when the writer
// makes them), makes at most the writer's own pair and the new log's first sync on the writing
// thread; the log is begun again instead of growing without end, and every fill is in the file.
TEST_F(TradeDbTest, CheckpointsRunBesideTheWriter) {
    // Declared before the database so that it is in place when the file is opened and is destroyed
    // after the connection.
    const CountingVfs vfs; // outlives the connection
    auto db = Open();
    constexpr int kFills = 5000; // about ten pages each
    const int ownBefore = vfs.OwnSyncs();
    const int before = vfs.Syncs();
    for (int i = 0; i < kFills; ++i) {
        TradeListClass f = Fill(std::string("C").append(std::to_string(i)));
        ASSERT_TRUE(db->DbSaveOneTradeRecord(f));
    }
    // OwnSyncs counts the syncs made on the writing thread. If the writer ran the checkpoints
    // itself, some fifty of them would cost about a hundred syncs here.
    EXPECT_LE(vfs.OwnSyncs() - ownBefore, 4);
    // All syncs of the run less the writer's own leaves those of other threads; above zero means
    // that checkpoints really took place and were not merely put off.
    EXPECT_GT(vfs.Syncs() - vfs.OwnSyncs() - (before - ownBefore), 0) << "no checkpoint beside";
    // The writer's own checkpoint's worth of the template's 1 KiB pages and their frame headers.
    EXPECT_LT(std::filesystem::file_size(PathOf(kFile) + "-wal"), 41000u * (1024 + 24));
    EXPECT_EQ(QueryRows(kFile, "select count(*), count(distinct strTradeNo) from SimTradeList"),
              std::vector<std::string>{std::to_string(kFills) + "|" + std::to_string(kFills)});
}

// The fill road's fill and the model row it changes are one transaction: nothing is on file
// until the outermost scope ends, and a real account's pair costs the syncs of a lone fill.
TEST_F(TradeDbTest, AFillAndItsModelRowAreOneTransaction) {
    instruments->userId = "K1";
    constexpr const char* kRealFile = "system/user/K1/tradeData.db";
    const CountingVfs vfs; // outlives the connection
    auto db = Open(ENV_REAL);
    trading::AutoTradeModel model;
    model.strCode = "rb2501";
    model.strPolicyModel = "均线策略";
    model.startTime = 1700000000;
    ASSERT_TRUE(db->SaveOneRecordToModalOption(model, true, true));
    TradeListClass lone = Fill("L1");
    // Measures what one fill costs on its own, as the yardstick for the grouped writes below. The
    // model was saved before this point, so its syncs are not counted.
    int before = vfs.Syncs();
    ASSERT_TRUE(db->DbSaveOneTradeRecord(lone));
    const int loneSyncs = vfs.Syncs() - before;
    ASSERT_GT(loneSyncs, 0);

    before = vfs.Syncs();
    {
        // The named object keeps the transaction open until the closing brace. The end of the
        // nested one below commits nothing, which the queries right after it confirm.
        const TradeDbClass::FillTransaction together(*db);
        TradeListClass fill = Fill("L2");
        EXPECT_TRUE(db->DbSaveOneTradeRecord(fill));
        {
            const TradeDbClass::FillTransaction inner(*db); // joins the outer one
            model.ModalLongPosition = 2;
            model.ModalLongPositionAvgPrice = 3512.5;
            EXPECT_TRUE(db->ModifyOneModalPosition(model));
            TradeVar stop; // the stop order the fill made
            stop.strCode = "rb2501";
            stop.tradeDirection = DIR_CLOSE_LONG;
            stop.dVar2 = 3400;
            stop.createTime = 1700000100;
            EXPECT_TRUE(db->SaveOneRecordToOptionList(stop, true));
        }
        // The query sees what is committed: the lone fill L1, no stop order and the model's old
        // position of 0, although all three saves have already returned true.
        EXPECT_EQ(QueryRows(kRealFile, "select count(*) from RealTradeList"), std::vector<std::string>{"1"});
        EXPECT_EQ(QueryRows(kRealFile, "select count(*) from RealOptionList"), std::vector<std::string>{"0"});
        EXPECT_EQ(QueryRows(kRealFile, "select ModalLongPosition from ModalOption"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(vfs.Syncs(), before);
    }
    // A fill, a model position and a stop order together cost the same syncs as the lone fill, so
    // they were committed once and not three times.
    EXPECT_EQ(vfs.Syncs() - before, loneSyncs);
    EXPECT_EQ(QueryRows(kRealFile, "select strTradeNo from RealTradeList order by Id"),
              (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(QueryRows(kRealFile, "select ModalLongPosition, ModalLongPositionAvgPrice from ModalOption"),
              std::vector<std::string>{"2|3512.5"});
    EXPECT_EQ(QueryRows(kRealFile, "select tradeDirection, dVar2 from RealOptionList"),
              std::vector<std::string>{std::to_string(DIR_CLOSE_LONG) + "|3400.0"});
    // The fill's upload follows the transaction, once.
    const auto uploads = Drain(Trade_CloudTradeQueue());
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_NE(uploads[1].find("|L2|"), std::string::npos);
}

// A real account's fill survives a power cut: its transaction is synced. The simulation's fills
// are synced with the write-ahead log's checkpoints only.
TEST_F(TradeDbTest, OnlyTheRealEnvironmentSyncsEachFill) {
    struct Case {
        const char* user;
        std::int32_t env;
        bool synced;
    };
    for (const Case& c : {Case{"M1001", ENV_REAL_SIM, false}, Case{"K1", ENV_REAL, true}}) {
        SCOPED_TRACE(c.user);
        instruments->userId = c.user;
        const CountingVfs vfs; // outlives the connection
        auto db = Open(c.env);
        ASSERT_TRUE(db->IsEnvRecorded(c.env));
        // The first fill is saved before counting starts, so that whatever the first write to a
        // new file costs is not mixed with the cost of each later fill.
        TradeListClass first = Fill(std::string(c.user) + "-1");
        ASSERT_TRUE(db->DbSaveOneTradeRecord(first));
        const int before = vfs.Syncs();
        for (int i = 2; i <= 4; ++i) {
            TradeListClass f = Fill(std::string(c.user) + "-" + std::to_string(i));
            ASSERT_TRUE(db->DbSaveOneTradeRecord(f));
        }
        if (c.synced)
            EXPECT_GE(vfs.Syncs() - before, 3);
        else
            EXPECT_EQ(vfs.Syncs() - before, 0);
    }
}

} // namespace
