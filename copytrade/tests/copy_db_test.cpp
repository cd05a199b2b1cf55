/*
 * Checks the copy-trading database and the copy settings file on real files in a test folder. The
 * fixture places a template database under user u1's folder; the tests then open it with
 * Qry_OpenCopyDb, write through the Qry_ functions and compare what the read functions return, in
 * places also with raw SQL on the same file. The Qry_ functions share one open database chosen by
 * the current user id, so a test that replaces the file closes it first. The settings file and the
 * company index work on files of their own.
 */
#include "copytrade/copy_db.h"

#include <gtest/gtest.h>

#include "copytrade/copy_engine.h"
#include "copytrade/dtary_set_file.h"
#include "foundation/identity.h"
#include "foundation/protected_secret.h"
#include "foundation/tests/sqlite_test_support.h"
#include "refdata/instrument_info.h"

namespace {

constexpr const char* kDb = "user/u1/documentary.db";
// Hex escapes fix the stored bytes, whatever encoding the compiler gives to ordinary literals such
// as the company name in Account.
const std::string kUtf8Company = "\xE9\x93\xB6\xE6\xB2\xB3\xE6\x9C\x9F\xE8\xB4\xA7"; // 银河期货

class CopyDbTest : public DatabaseTest {
protected:
    // The user id must match the folder in kDb, otherwise the raw queries would look at another
    // file than the Qry_ functions. The key folder lies inside the test folder, so password keys
    // are not shared with other runs.
    void SetUp() override {
        DatabaseTest::SetUp();
        foundation::ProtectedSecret_SetKeyFolder(PathOf("keys"));
        CFuturesInstrumentInfo::SetUserId("u1", "", "1.88", 0, "");
        CopyBuiltTo("resource/Template/documentary.db", kDb);
    }
    void TearDown() override {
        // The open database belongs to the Qry_ functions, not to the fixture, so it would stay
        // open into the next test if it were not closed here.
        Qry_CloseCopyDb();
        foundation::ProtectedSecret_SetKeyFolder("");
    }
    // The numbers 2, 3 and 4 differ from one another, so two swapped columns show up in
    // ExpectSameAccount. The trailing spaces of the contract codes have to survive the round trip
    // too.
    static DtaryUserInfo Account(const std::string& id, const std::string& password) {
        DtaryUserInfo u;
        u.strFutCom = "银河期货";
        u.strId = id;
        u.strPwd = password;
        u.strCodeList = "rb2505  |m2505  ";
        u.emDirection = kDtaryOpenClose;
        u.emOperate = kDtaryOppositeSide;
        u.emDtaryPrice = kDtaryLimitPrice;
        u.emType = kDtaryTimesVolume;
        u.nHandnum = 2;
        u.nTimesHandnum = 3;
        u.nJump = 4;
        return u;
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
    // failed read the caller still gets whatever was read.
    static std::vector<DtaryUserRow> Rows() {
        std::vector<DtaryUserRow> rows;
        EXPECT_EQ(Qry_ReadUserRows(rows), 0);
        return rows;
    }
};

// The order of the arguments matters: `a` is what was written and `b` what was read back, and the
// last three checks look at `b` alone.
void ExpectSameAccount(const DtaryUserInfo& a, const DtaryUserInfo& b) {
    EXPECT_EQ(a.strFutCom, b.strFutCom);
    EXPECT_EQ(a.strId, b.strId);
    EXPECT_EQ(a.strPwd, b.strPwd);
    EXPECT_EQ(a.strCodeList, b.strCodeList);
    EXPECT_EQ(a.emDirection, b.emDirection);
    EXPECT_EQ(a.emOperate, b.emOperate);
    EXPECT_EQ(a.emDtaryPrice, b.emDtaryPrice);
    EXPECT_EQ(a.emType, b.emType);
    EXPECT_EQ(a.nHandnum, b.nHandnum);
    EXPECT_EQ(a.nTimesHandnum, b.nTimesHandnum);
    EXPECT_EQ(a.nJump, b.nJump);
    // Not columns of User: a row reads them at a new account's defaults.
    EXPECT_EQ(b.emRepeat, kDtaryNoResend);
    EXPECT_EQ(b.nCancel, 3);
    EXPECT_EQ(b.nRepeatNum, 0);
}

TEST_F(CopyDbTest, AccountsRoundTripWithChineseNamesApostrophesAndProtectedPasswords) {
    ASSERT_TRUE(Qry_OpenCopyDb());
    // The apostrophes in the id and the password would end an SQL text literal early if a value
    // were pasted into a statement unescaped.
    const DtaryUserInfo first = Account("O'Brien", "p'w 密码");
    DtaryUserInfo second = Account("8002", "secret-2");
    EXPECT_GT(Qry_AddOneRecord(first, false), 0);
    EXPECT_GT(Qry_AddOneRecord(second, true), 0);

    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    ExpectSameAccount(first, rows[0].user);
    EXPECT_FALSE(rows[0].bPause);
    EXPECT_TRUE(rows[1].bPause);
    // The company as UTF-8, the password never in the clear.
    const auto raw = QueryRows(kDb, "select strFutCom, strPwd, IsPause, strStatus from User order by Id");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].substr(0, kUtf8Company.size() + 1), kUtf8Company + "|");
    // QueryRows joins the columns with a bar, so finding the bar right before the prefix shows
    // that the password column starts with it.
    EXPECT_NE(raw[0].find("|aead1:"), std::string::npos);
    EXPECT_EQ(raw[0].find("p'w"), std::string::npos);
    // IsPause 0 between two bars, then an empty strStatus: the row therefore ends in "|0|".
    EXPECT_EQ(raw[0].substr(raw[0].size() - 3), "|0|");

    // A change writes all thirteen columns of its own row only.
    second.strCodeList = "ag2506";
    second.nTimesHandnum = 9;
    second.emOperate = kDtarySameSide;
    second.strPwd = "new'pw";
    // The row is found by strId. The false also clears the pause that the account was added with.
    EXPECT_EQ(Qry_ModifyOneRecord(second, false), 1);
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    ExpectSameAccount(first, rows[0].user);
    ExpectSameAccount(second, rows[1].user);
    EXPECT_FALSE(rows[1].bPause);

    EXPECT_EQ(Qry_DelOneRecord("O'Brien"), 1);
    rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].user.strId, "8002");
}

TEST_F(CopyDbTest, AClearPasswordOfAnOlderFileIsUsedAndStoredProtected) {
    RunSql(kDb,
           "INSERT INTO User (strFutCom, strId, strPwd, emDirection, emDtaryPrice, emType, nJump, nHandnum, "
           "IsPause, strStatus, strCodeList, nTimesHandnum, emOperate) "
           "VALUES ('x', 'old1', 'clear''pw', 18, 12, 5, 0, 1, 1, '', '', 1, 10)");
    ASSERT_TRUE(Qry_OpenCopyDb());
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].user.strPwd, "clear'pw");
    const auto stored = QueryRows(kDb, "select strPwd from User");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(foundation::ProtectedSecret_IsProtected(stored[0]));
    // The stored text is protected by now, so this second read has to decrypt it, while the first
    // one started from a file with clear text.
    EXPECT_EQ(Rows().at(0).user.strPwd, "clear'pw");
    // A protected value moved to another account's row does not open there.
    RunSql(kDb, "INSERT INTO User (strId, strPwd) SELECT 'other', strPwd FROM User WHERE strId='old1'");
    // A password that does not open is no read error: Rows still expects 0, both accounts are
    // listed and just the password is empty.
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].user.strPwd, "");
}

TEST_F(CopyDbTest, TradeRowsSettingsAndAnOlderFilesTables) {
    ASSERT_TRUE(Qry_OpenCopyDb());
    CopyTradeRecord sent;
    sent.strUserId = "O'Brien";
    sent.strCode = "rb2505";
    sent.direction = 3;
    sent.strTradeNo = "T'1";
    // Stored with seven decimals: 3501.123456789 comes back as 3501.1234568, the last digits 789
    // rounding the seventh decimal up from 7 to 8.
    sent.tradePrice = 3501.123456789;
    sent.tradedVolume = 2;
    sent.tradeTime = "2025-01-02 09:01:02";
    sent.nOrderRef = 42;
    EXPECT_EQ(Qry_AddDataToSendTradeData(sent), 1);
    // The insert writes the new row's id back into the record, and that same object then goes to
    // the status update.
    EXPECT_GT(sent.rowId, 0);
    sent.nStatus = kCopyRefused;
    sent.strStatusMsg = "价格超出";
    EXPECT_EQ(Qry_UpdateSendStatus(sent), 1);
    std::vector<CopyTradeRecord> list;
    EXPECT_EQ(Qry_ReadTradeData(list, kSendTradeData), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strUserId, "O'Brien");
    EXPECT_EQ(list[0].strTradeNo, "T'1");
    EXPECT_DOUBLE_EQ(list[0].tradePrice, 3501.1234568); // seven decimals
    EXPECT_EQ(list[0].nOrderRef, 42);
    EXPECT_EQ(list[0].nStatus, kCopyRefused);
    EXPECT_EQ(list[0].strStatusMsg, "价格超出");

    DtaryUserInfo setting;
    setting.nCancel = 7;
    setting.nRepeatNum = 2;
    setting.emRepeat = kDtaryResend;
    EXPECT_EQ(Qry_ModifySetting(setting), 1);
    EXPECT_EQ(QueryRows(kDb, "select Id, nCancel, nRepeatNum, emRepeat from Setting"),
              std::vector<std::string>{"0|7|2|3"});
    // Closed before the rename below puts another file in this one's place.
    Qry_CloseCopyDb();

    // An earlier version's tables: the new columns are added behind the old ones.
    RunSql(
        "user/u1/old.db",
        "CREATE TABLE User (Id INTEGER PRIMARY KEY, strFutCom TEXT, strId TEXT, strPwd TEXT, emDirection "
        "INTEGER, emDtaryPrice INTEGER, emType INTEGER, nJump INTEGER, nHandnum INTEGER, IsPause INTEGER, "
        "strStatus TEXT, strCodeList TEXT, nTimesHandnum INTEGER, emOperate INTEGER);"
        "CREATE TABLE Setting (Id INTEGER, nCancel INTEGER, nRepeatNum INTEGER, emRepeat INTEGER);"
        "CREATE TABLE RevTradeData (Id INTEGER PRIMARY KEY, strUserId TEXT, strCode TEXT, direction INTEGER, "
        "strTradeNo TEXT, tradePrice REAL, tradedVolume INTEGER, tradeTime TEXT);"
        "CREATE TABLE SendTradeData (Id INTEGER PRIMARY KEY, strUserId TEXT, strCode TEXT, direction "
        "INTEGER, "
        "strTradeNo TEXT, tradePrice REAL, tradedVolume INTEGER, tradeTime TEXT);"
        "INSERT INTO RevTradeData VALUES (1, 'a', 'rb2505', 1, 'T9', 3400.5, 1, '2024-01-02 09:00:00');");
    std::filesystem::rename(PathOf("user/u1/old.db"), PathOf(kDb));
    ASSERT_TRUE(Qry_OpenCopyDb());
    list.clear();
    EXPECT_EQ(Qry_ReadTradeData(list, kRevTradeData), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strTradeNo, "T9");
    EXPECT_DOUBLE_EQ(list[0].tradePrice, 3400.5);
    // A row from before the upgrade reads an added text column as empty, not as an error.
    EXPECT_EQ(list[0].strTradingDay, "");
    CopyTradeRecord rev;
    rev.strUserId = "a";
    rev.strTradeNo = "T10";
    rev.strTradingDay = "20240102";
    // This insert carries a trading day, so it needs the column that the upgrade added.
    EXPECT_EQ(Qry_AddDataToRevTradeData(rev), 1);
}

// A damaged file no longer stops every start: it is kept aside and the program runs on a new one.
TEST_F(CopyDbTest, ADamagedFileIsSetAsideAndMadeAnew) {
    // SetUp placed a copy under the user's folder only; the template is needed at its own path as
    // the source of the new database.
    CopyBuilt("resource/Template/documentary.db");
    const std::string sound = ReadFile(kDb);
    // Three kinds of damage: bytes that are no database, an empty file, which SQLite itself
    // accepts as a database without tables, and a sound file cut in half, whose header is still
    // intact.
    for (const std::string& bytes :
         {std::string(3000, '\x5a'), std::string(), sound.substr(0, sound.size() / 2)}) {
        SCOPED_TRACE(bytes.size());
        Qry_CloseCopyDb();
        WriteFile(kDb, bytes);
        const std::string kept = Qry_RenewDamagedCopyDb();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(ReadFile(kept), bytes);
        EXPECT_TRUE(Qry_OpenCopyDb());
        EXPECT_TRUE(Rows().empty());
    }
    // With a sound file nothing is set aside: the returned path is empty and the account added
    // here is still there afterwards.
    ASSERT_GT(Qry_AddOneRecord(Account("8001", "pw"), false), 0);
    EXPECT_EQ(Qry_RenewDamagedCopyDb(), "");
    EXPECT_TRUE(Qry_OpenCopyDb());
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(CopyDbTest, WithoutAUsableFileEveryOperationFails) {
    CFuturesInstrumentInfo::SetUserId("u2", "", "1.88", 0, "");
    EXPECT_FALSE(Qry_OpenCopyDb()); // no file: none is made
    EXPECT_FALSE(Exists("user/u2/documentary.db"));
    // The table name alone is not enough: this User lacks the columns and the other three tables
    // are absent.
    RunSql("user/u2/documentary.db", "CREATE TABLE User (Id INTEGER);");
    EXPECT_FALSE(Qry_OpenCopyDb()); // not the four tables
    std::vector<DtaryUserRow> rows;
    std::vector<CopyTradeRecord> list;
    CopyTradeRecord record;
    // The result -1 stays apart from the 0 of a successful read and from the positive results of
    // successful writes.
    EXPECT_EQ(Qry_ReadUserRows(rows), -1);
    EXPECT_EQ(Qry_AddOneRecord(DtaryUserInfo{}, false), -1);
    EXPECT_EQ(Qry_ModifyOneRecord(DtaryUserInfo{}, false), -1);
    EXPECT_EQ(Qry_DelOneRecord("x"), -1);
    EXPECT_EQ(Qry_ModifySetting(DtaryUserInfo{}), -1);
    EXPECT_EQ(Qry_ReadTradeData(list, kRevTradeData), -1);
    EXPECT_EQ(Qry_AddDataToRevTradeData(record), -1);
    EXPECT_EQ(Qry_AddDataToSendTradeData(record), -1);
}

TEST_F(CopyDbTest, TheCopySettingsFileStartsWithANewAccountsDefaults) {
    DtarySetting setting;
    {
        // No settings file exists yet, and Load still succeeds. The inner scope ends the object's
        // life before the file's text is compared below.
        CDtarySetFileToJson file;
        EXPECT_TRUE(file.Load(setting));
    }
    const DtaryUserInfo fresh;
    EXPECT_EQ(setting.emDirection, fresh.emDirection);
    EXPECT_EQ(setting.emOperate, fresh.emOperate);
    EXPECT_EQ(setting.emDtaryPrice, fresh.emDtaryPrice);
    EXPECT_EQ(setting.emType, fresh.emType);
    EXPECT_EQ(setting.emRepeat, fresh.emRepeat);
    EXPECT_EQ(setting.nHandnum, 1);
    EXPECT_EQ(setting.nTimesHandnum, 1);
    EXPECT_EQ(setting.nCancel, 3);
    EXPECT_EQ(setting.nJump, 0);
    EXPECT_EQ(setting.nRepeatNum, 0);
    EXPECT_EQ(ReadFile("user/u1/DtarySetCfg.json"),
              "{\"emDirection\":\"16\",\"emDtaryPrice\":\"12\",\"emOperate\":\"10\",\"emRepeat\":\"4\","
              "\"emType\":\"5\",\"nCancel\":\"3\",\"nHandnum\":\"1\",\"nJump\":\"0\",\"nRepeatNum\":\"0\","
              "\"nTimesHandnum\":\"1\"}\n");
    // Loaded, changed, saved: the other fields keep their stored values; texts read as their digits.
    // A number beyond a field's range takes the key's default.
    WriteFile("user/u1/DtarySetCfg.json", "{\"emDirection\":\"17\",\"nJump\":\"-3x\",\"nCancel\":\"abc\","
                                          "\"nTimesHandnum\":\"99999999999\",\"nHandnum\":\"-2147483649\"}");
    CDtarySetFileToJson file;
    ASSERT_TRUE(file.Load(setting));
    EXPECT_EQ(setting.emDirection, 17);
    EXPECT_EQ(setting.nJump, -3);
    // Text without digits reads as 0 and not as the default 3; the default is for absent keys and
    // for numbers out of range, such as -2147483649, one below the 32-bit minimum.
    EXPECT_EQ(setting.nCancel, 0);
    EXPECT_EQ(setting.nTimesHandnum, 1);
    EXPECT_EQ(setting.nHandnum, 1);
    EXPECT_EQ(setting.emOperate, 10); // absent: its default
    // Update takes no argument: it writes the object that was handed to Load, so that object must
    // still be alive and hold the changes.
    setting.nHandnum = 5;
    ASSERT_TRUE(file.Update());
    DtarySetting again;
    CDtarySetFileToJson reread;
    ASSERT_TRUE(reread.Load(again));
    EXPECT_EQ(again.nHandnum, 5);
    EXPECT_EQ(again.emDirection, 17);
    EXPECT_EQ(again.nJump, -3);
}

TEST_F(CopyDbTest, CompaniesAreIndexedByTheFirstLetterOfTheirPinyin) {
    UseServersAt(1); // the cached list is read; nothing is asked for
    // Drops the list already in memory, so that the file written below is the one read.
    CFuturesInstrumentInfo::ResetForTesting();
    std::string companies;
    for (const char* name : {"银河期货", "中信期货", "apex", "永安期货"})
        companies +=
            std::string(companies.empty() ? "" : ",") + "{\"name\": \"" + name +
            "\", \"brokerid\": \"1\", \"jyiplist\": [{\"ServerName\": \"a\", \"ip\": \"tcp://x:1\"}]}";
    WriteFile("update/ServerData.json", "{\"CTP\": [" + companies + "], \"CTP模拟\": []}");
    std::map<std::string, std::vector<std::string>> index;
    Qry_GetCompanyIndex(index);
    // The leading space sorts the own-account group before the letters. A lower-case name goes
    // under its capital, and names under one letter keep the order of the file.
    const std::map<std::string, std::vector<std::string>> expected = {
        {" 雀弓账号", {"雀弓账号"}}, {"A", {"apex"}}, {"Y", {"银河期货", "永安期货"}}, {"Z", {"中信期货"}}};
    EXPECT_EQ(index, expected);
    CFuturesInstrumentInfo::ResetForTesting();
}

} // namespace
