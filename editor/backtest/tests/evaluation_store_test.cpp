// The evaluation record store on real files made from the shipped template, every stored row
// checked with direct SQL.

#include "editor/backtest/evaluation_store.h"

#include <gtest/gtest.h>

#include "foundation/tests/sqlite_test_support.h"
#include "foundation/time_helpers.h"

namespace {

constexpr const char* kTemplate = "resource/Template/evaluationdb.db";
// The same file as the wide literal given to db.Open; the two must stay equal, or the direct SQL
// would look at another database than the store.
constexpr const char* kFile = "system/user/M1001/evaluationdb.db";

// The u8 literals keep their UTF-8 bytes whatever the encoding of the plain literals, so they can
// stand for what the UTF-8 columns hold. The cast only changes the character type.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// A record whose every text names its number, with Chinese texts where the desk has them
// (literals are GBK).
EvaluationTexts Record(const std::string& name = "均线交叉",
                       const std::string& startTime = "2024-06-14 10:00:00") {
    EvaluationTexts r;
    // Numbered fillers make a text that lands in the wrong column visible: t32 read where t36
    // belongs fails the comparison.
    for (std::size_t i = 0; i < r.texts.size(); ++i)
        r.texts[i] = "t" + std::to_string(i);
    r.texts[0] = name;
    r.texts[1] = "rb2405";
    r.texts[2] = "5分钟";
    r.texts[3] = "2024-04-01 至 2024-06-13";
    r.texts[5] = "K线";
    r.texts[6] = startTime;
    r.texts[11] = "12 天";
    r.texts[29] = "300.00 RMB";
    return r;
}

double At(const char* text) {
    return static_cast<double>(Fun_ParseTimeByKind(text, kTimeDateTime));
}

// The second field is the trade type, and the four rows cover four of them: 3 is stored as 买 开仓, 4
// as 卖 平昨, 1 as 卖 开仓 and 5 as 警告. The price of the third row, 101, is also what the trigger of the
// failure test looks for.
std::vector<ModalTradeInfo> Trades() {
    return {{"rb2405", 3, 100, 3, At("2024-04-02 09:01:00"), 6},
            {"rb2405", 4, 110.5, 3, At("2024-04-03 14:59:00"), 9.25},
            {"rb2405", 1, 101, 1, At("2024-04-04 09:30:00"), 2},
            {"rb2405", 5, 0, 0, At("2024-04-04 09:31:00"), 0}};
}

class EvaluationStoreTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuiltTo(kTemplate, kFile);
        ASSERT_TRUE(db.Open(L"system/user/M1001/evaluationdb.db"));
    }
    // Closes the store's connection for the query and opens it again, so a test can go on saving
    // afterwards. The store refers to db itself and needs no renewal.
    std::vector<std::string> Rows(const std::string& sql) {
        db.Close(); // the direct reads see what was committed
        std::vector<std::string> rows = QueryRows(kFile, sql);
        EXPECT_TRUE(db.Open(L"system/user/M1001/evaluationdb.db"));
        return rows;
    }
    EvaluationSaveOutcome Save(const EvaluationTexts& record) {
        // Both number lists run parallel to the trades, one entry per row, and end up in the
        // seventh and eighth columns after the record id's. The curve has a single point.
        return store.SaveEvaluation(record, Trades(), {0, 31.5, 31.5, 31.5}, {0, 315, 315, 315},
                                    {{300.25, At("2024-04-03 14:59:00")}});
    }

    SQLite db;
    // Declared after db because it is built on it. The function stands in for the catalogue's tick
    // size: 1 for rb2405, and 0 for a code it does not know.
    EvaluationStore store{db, [](const std::string& code) { return code == "rb2405" ? 1.0 : 0.0; }};
};

TEST_F(EvaluationStoreTest, ARecordComesBackAsWrittenWithUtf8OnlyInItsColumns) {
    const EvaluationTexts written = Record();
    const std::int32_t id = store.AddOneRecordToHisDataList(written);
    ASSERT_GT(id, 0);

    std::vector<EvaluationTexts> read;
    // The three 全部 texts and the empty start time switch their filters off, so the only record
    // must come back.
    store.ReadHisDataList(read, "全部策略", "全部合约", "全部周期", "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, id);
    EvaluationTexts expected = written;
    // Text 29 was written as "300.00 RMB" but cannot be read back, so the expected record has it
    // empty while the other texts must match.
    expected.texts[29].clear(); // no column of its own
    EXPECT_EQ(read[0].texts, expected.texts);

    // Columns 1-4 and 6 are UTF-8, 12 keeps the GBK bytes of " 天"; 30-34 hold texts 32-36,
    // 35-36 texts 30-31, 37 text 37.
    const auto row =
        Rows("select strFormulaName, strCycle, strTimeZone, strDynOrStatic, strTradeDayNum, "
             "strMaxSerProfit, strMinCapital, strMaxSpTS, strMaxSpTE, strReserved1 from HisDataList");
    ASSERT_EQ(row.size(), 1u);
    // The last part is a plain literal with the two GBK bytes of 天 spelled out, because this row
    // mixes both encodings and cannot be written as one u8 literal.
    EXPECT_EQ(row[0],
              Utf8(u8"均线交叉|5分钟|2024-04-01 至 2024-06-13|K线|") + "12 \xCC\xEC|t32|t36|t30|t31|t37");
}

TEST_F(EvaluationStoreTest, FiltersCompareTheirColumnsAndLatestStartComesFirst) {
    ASSERT_GT(store.AddOneRecordToHisDataList(Record("均线交叉", "2024-06-14 10:00:00")), 0);
    ASSERT_GT(store.AddOneRecordToHisDataList(Record("通道突破", "2024-06-15 09:00:00")), 0);
    struct Case {
        const char* strategy;
        const char* start;
        std::vector<std::string> names;
    };
    // Without a start time the record of 15 June precedes that of 14 June, although it was added
    // later. "通道" is only the beginning of 通道突破 and finds nothing, so names are compared whole.
    for (const Case& c : std::vector<Case>{{"全部策略", "", {"通道突破", "均线交叉"}},
                                           {"均线交叉", "", {"均线交叉"}},
                                           {"全部策略", "2024-06-15 09:00:00", {"通道突破"}},
                                           {"通道", "", {}}}) {
        std::vector<EvaluationTexts> read;
        store.ReadHisDataList(read, c.strategy, "rb2405", "5分钟", c.start);
        std::vector<std::string> names;
        for (const EvaluationTexts& r : read)
            names.push_back(r.texts[0]);
        EXPECT_EQ(names, c.names) << c.strategy << " " << c.start;
    }
}

TEST_F(EvaluationStoreTest, TheSameStrategyContractCycleAndStartIsSavedOnce) {
    EXPECT_EQ(Save(Record()), EvaluationSaveOutcome::Saved);
    EXPECT_EQ(Save(Record()), EvaluationSaveOutcome::Exists);
    EXPECT_EQ(store.AddOneRecordToHisDataList(Record()), -1);
    // One second's difference in the start time is enough to make another record.
    EXPECT_EQ(Save(Record("均线交叉", "2024-06-14 10:00:01")), EvaluationSaveOutcome::Saved);
    EXPECT_EQ(Rows("select count(*) from HisDataList"), std::vector<std::string>{"2"});
    // Two saved records of four trades each; the refused repeat must not add its trades to the
    // first record.
    EXPECT_EQ(Rows("select count(*) from HisTradeList"), std::vector<std::string>{"8"});
    EXPECT_EQ(Rows("select count(*) from HisProfitAndLossCurve"), std::vector<std::string>{"2"});
}

TEST_F(EvaluationStoreTest, TradesAndCurveRowsHoldTheirTexts) {
    ASSERT_EQ(Save(Record()), EvaluationSaveOutcome::Saved);
    const std::vector<std::string> trades = Rows("select * from HisTradeList order by rowid");
    // Each row starts with the record's id, 1 in a fresh file. Prices and amounts are stored as
    // text with three decimals, so 110.5 becomes 110.500 and the fee-like last value 9.25 becomes
    // 9.250.
    const std::vector<std::string> expected{
        Utf8(u8"1|买|开仓|100.000|3|2024-04-02 09:01:00|0.000|0.000|6.000"),
        Utf8(u8"1|卖|平昨|110.500|3|2024-04-03 14:59:00|31.500|315.000|9.250"),
        Utf8(u8"1|卖|开仓|101.000|1|2024-04-04 09:30:00|31.500|315.000|2.000"),
        Utf8(u8"1|警告|警告|0.000|0|2024-04-04 09:31:00|31.500|315.000|0.000")};
    EXPECT_EQ(trades, expected);
    // Selecting the difference to the expected time gives a plain 0.0, so the check does not
    // depend on how a large real number is printed.
    const auto curve = Rows("select hisDataId, tradeTime - " + std::to_string(At("2024-04-03 14:59:00")) +
                            ", profitLoss from HisProfitAndLossCurve");
    EXPECT_EQ(curve, std::vector<std::string>{"1|0.0|300.25"});
}

TEST_F(EvaluationStoreTest, AFailingTradeRowLeavesNoRowOfTheRecord) {
    db.Close();
    // Only the third of the four trades has this price. By then the two trades before it have gone
    // in, so empty tables afterwards show that the whole save was rolled back, not just the
    // refused row.
    RunSql(kFile, "CREATE TRIGGER refuse BEFORE INSERT ON HisTradeList WHEN NEW.price = '101.000' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_TRUE(db.Open(L"system/user/M1001/evaluationdb.db"));
    EXPECT_EQ(Save(Record()), EvaluationSaveOutcome::Failed);
    for (const char* table : {"HisDataList", "HisTradeList", "HisProfitAndLossCurve"})
        EXPECT_EQ(Rows(std::string("select count(*) from ") + table), std::vector<std::string>{"0"}) << table;
    EXPECT_NE(LogText().find("TradeDbClass::AddDataToHisTradeList"), std::string::npos);
    // The failure left no transaction open: the next save goes in.
    db.Close();
    RunSql(kFile, "DROP TRIGGER refuse;");
    ASSERT_TRUE(db.Open(L"system/user/M1001/evaluationdb.db"));
    EXPECT_EQ(Save(Record()), EvaluationSaveOutcome::Saved);
}

TEST_F(EvaluationStoreTest, EmptyTradesOrCurveWriteNothing) {
    const std::int32_t id = store.AddOneRecordToHisDataList(Record());
    // An empty list counts as a failure for the caller, even though the record id is valid.
    EXPECT_FALSE(store.AddDataToHisTradeList(id, {}, {}, {}));
    EXPECT_FALSE(store.AddDataToHisProfitAndLossCurve(id, {}));
    EXPECT_EQ(Rows("select count(*) from HisTradeList"), std::vector<std::string>{"0"});
}

TEST_F(EvaluationStoreTest, AClosedStoreAnswersItsFailureValuesWithoutALogLine) {
    SQLite closed;
    // Built on a database that was never opened. Adding and saving answer -1, Failed or false, and
    // the reading calls leave their output lists empty.
    EvaluationStore none(closed);
    std::vector<EvaluationTexts> records;
    std::vector<trading::AutoTradeModel> settings;
    std::vector<EvaluationConfigName> names;
    EXPECT_EQ(none.AddOneRecordToHisDataList(Record()), -1);
    none.ReadHisDataList(records, "全部策略", "全部合约", "全部周期", "");
    EXPECT_EQ(none.SaveEvaluation(Record(), Trades(), {}, {}, {}), EvaluationSaveOutcome::Failed);
    EXPECT_FALSE(none.AddDataToHisTradeList(1, Trades(), {}, {}));
    EXPECT_FALSE(none.AddDataToHisProfitAndLossCurve(1, {{1, 2}}));
    EXPECT_EQ(none.SaveConfig("日盘", {trading::AutoTradeModel{}}), -1);
    EXPECT_FALSE(none.ReadAllEvaluationOption(1, settings));
    none.ReadEvaluationOptionName(names);
    EXPECT_FALSE(none.DeleteConfig(1, true));
    EXPECT_TRUE(records.empty() && settings.empty() && names.empty());
    // A closed database is an expected state, unlike the refused insert above, which does log its
    // method's name.
    EXPECT_EQ(LogText().find("TradeDbClass"), std::string::npos);
}

// dAddPrice is left alone on purpose of the comparison below: loading works it out from addJump
// and the contract's tick size.
trading::AutoTradeModel Settings(const std::string& code, std::int32_t lots) {
    trading::AutoTradeModel m;
    m.strCode = code;
    m.strCodeName = "螺纹钢";
    m.strPolicyModel = "均线交叉";
    m.nCycle = 5;
    m.hrType = 1;
    m.emCycleType = 60;
    m.nBuyNum = lots;
    m.addJump = 2;
    m.startTime = 1718330400;
    m.isSetTradeTime = true;
    m.tradeTime1 = 34200;
    m.tradeTime2 = 53100;
    m.isCloseEndDay = true;
    m.endCloseTime = 54000;
    m.nDevPriceRatio = 3;
    m.nSameDirectionPosition = 7;
    return m;
}

TEST_F(EvaluationStoreTest, ConfigurationsAreSavedReadAndDeleted) {
    const std::int32_t day = store.SaveConfig("日盘", {Settings("rb2405", 2), Settings("ag2406", 4)});
    ASSERT_GT(day, 0);
    EXPECT_EQ(store.SaveConfig("日盘", {Settings("cu2405", 1)}), -1); // names compare exactly
    // The trailing space makes this a different name, and a configuration without any settings
    // still gets an id of its own.
    const std::int32_t spaced = store.SaveConfig("日盘 ", {});
    EXPECT_GT(spaced, day);

    std::vector<trading::AutoTradeModel> read;
    ASSERT_TRUE(store.ReadAllEvaluationOption(day, read));
    ASSERT_EQ(read.size(), 2u);
    trading::AutoTradeModel expected = Settings("rb2405", 2);
    // addJump times the tick size, 2 * 1. For ag2406 the tick size is 0, so the same two ticks
    // give 0.
    expected.dAddPrice = 2.0; // two ticks of 1
    EXPECT_EQ(read[0].strCodeName, expected.strCodeName);
    EXPECT_EQ(read[0].strPolicyModel, expected.strPolicyModel);
    // The casts select the comparison of the AutoTradeParam part; the names and hrType are checked
    // separately around it.
    EXPECT_TRUE(static_cast<const AutoTradeParam&>(read[0]) == static_cast<const AutoTradeParam&>(expected));
    EXPECT_EQ(read[0].hrType, 1);
    EXPECT_EQ(read[1].strCode, "ag2406");
    EXPECT_EQ(read[1].dAddPrice, 0.0); // not in the catalogue
    EXPECT_EQ(Rows("select strCodeName from EvaluationOption limit 1"),
              std::vector<std::string>{Utf8(u8"螺纹钢")});

    std::vector<EvaluationConfigName> names;
    store.ReadEvaluationOptionName(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].optionId, day);
    EXPECT_EQ(names[0].optionName, "日盘");
    EXPECT_EQ(names[1].optionName, "日盘 ");
    // The length of a full date and time such as 2024-06-14 10:00:00.
    EXPECT_EQ(names[0].optionCreateTime.size(), 19u);

    // With false only the given id goes, from both tables. The spaced name stays, and since it had
    // no settings the option table is empty afterwards.
    EXPECT_TRUE(store.DeleteConfig(day, false));
    EXPECT_EQ(Rows("select optionId from EvaluationOptionName"),
              std::vector<std::string>{std::to_string(spaced)});
    EXPECT_EQ(Rows("select count(*) from EvaluationOption"), std::vector<std::string>{"0"});
    store.SaveConfig("夜盘", {Settings("rb2405", 1)});
    // With true the id does not matter: 0 belongs to neither remaining configuration, yet both are
    // removed. The sum below is 0 only if both tables are empty.
    EXPECT_TRUE(store.DeleteConfig(0, true));
    EXPECT_EQ(
        Rows("select (select count(*) from EvaluationOption) + (select count(*) from EvaluationOptionName)"),
        std::vector<std::string>{"0"});
}

TEST_F(EvaluationStoreTest, AnOptionTableEndingAfterMaxPositionStillLoads) {
    db.Close();
    // This table stops at nMaxPosition, so the columns for start time, same-direction position and
    // price deviation do not exist. Loading must still succeed and leave those fields at the
    // model's defaults.
    RunSql(kFile,
           "DROP TABLE EvaluationOption;"
           "CREATE TABLE EvaluationOption (Id INTEGER PRIMARY KEY, optionId INTEGER, strCode TEXT, "
           "strCodeName TEXT, strPolicyModel TEXT, nCycle INTEGER, hrType INTEGER, emCycleType INTEGER, "
           "emTradeMode INTEGER, emBuyType INTEGER, nBuyNum INTEGER, dAddPrice INTEGER, "
           "nCancelOrder INTEGER, emRepeat INTEGER, nRepeatNum INTEGER, nMaxPosition INTEGER);"
           "INSERT INTO EvaluationOption VALUES (1, 9, 'rb2405', 'x', 'y', 15, 0, 60, 1, 5, 3, 4, 2, 3, 1, "
           "20);");
    ASSERT_TRUE(db.Open(L"system/user/M1001/evaluationdb.db"));
    std::vector<trading::AutoTradeModel> read;
    ASSERT_TRUE(store.ReadAllEvaluationOption(9, read));
    ASSERT_EQ(read.size(), 1u);
    const trading::AutoTradeModel defaults;
    EXPECT_EQ(read[0].nCycle, 15);
    EXPECT_EQ(read[0].nBuyNum, 3);
    // The dAddPrice column holds the number of ticks, not a price: the stored 4 is read into
    // addJump, and dAddPrice becomes 4 * 1 = 4.0.
    EXPECT_EQ(read[0].addJump, 4);
    EXPECT_EQ(read[0].dAddPrice, 4.0);
    EXPECT_EQ(read[0].nMaxPosition, 20);
    EXPECT_EQ(read[0].startTime, defaults.startTime);
    EXPECT_EQ(read[0].nSameDirectionPosition, defaults.nSameDirectionPosition);
    EXPECT_EQ(read[0].nDevPriceRatio, defaults.nDevPriceRatio);
}

} // namespace
