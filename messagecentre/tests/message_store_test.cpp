/*
 * Exercises the message store through its Msg_ functions and checks the outcome with plain SQL on
 * the database file, so that a mistake shared by the store's writing and reading still shows. The
 * store is process-wide and has no handle: Msg_OpenStore opens it under a user id, and Msg_LastId
 * leaves its result in the global g_nCurrentRecord. The calls answer 1 on success and -1 on
 * failure. Later tests read the table while another thread or a second process is adding rows to
 * it.
 */
#include "messagecentre/message_store.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <thread>

#include "foundation/event_records.h"
#include "platform/process.h"
#include "sqlite_test_support.h"

namespace {

// Relative to the test's own folder; PathOf turns it into a full path.
constexpr const char* kStore = "system/error/notehub.db";

// UTF-8 bytes whatever the compiler makes of narrow literals.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

class MessageStoreTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The open store outlives a test, so it is closed before the base fixture prepares the
        // files; otherwise this test could start on the previous one's database.
        Msg_CloseStore();
        DatabaseTest::SetUp();
        g_nCurrentRecord = 0;
    }
    void TearDown() override { Msg_CloseStore(); }

    // `count` rows "d1".."dN" of user u written by SQL in one go, ids 1..N.
    static void FillRows(int count) {
        // A recursive query counts from 1 to `count` and inserts everything in one statement, thus
        // one transaction, which keeps 10001 rows quick. The ids match the numbers in the
        // descriptions only while the table has never held a row.
        RunSql(kStore,
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                   std::to_string(count) +
                   ") insert into message(event, level, description, time, userid, msgid, msg_status) "
                   "select 'e', '1', 'd' || i, '2026-01-01 00:00:00', 'u', '', '' from n");
    }

    static std::vector<std::string> Descriptions(const std::vector<MessageRow>& rows) {
        std::vector<std::string> texts;
        for (const MessageRow& row : rows)
            texts.push_back(row.GetDescription());
        return texts;
    }
};

TEST_F(MessageStoreTest, OpeningMakesTheTableWithTheColumnsInOrderAndKeepsAnExistingOne) {
    ASSERT_EQ(Msg_OpenStore("acct01"), 1);
    EXPECT_EQ(
        QueryRows(kStore, "select name, type, pk from pragma_table_info('message')"),
        (std::vector<std::string>{"event|VARCHAR(10)|0", "level|VARCHAR(10)|0", "description|VARCHAR(512)|0",
                                  "time|VARCHAR(30)|0", "userid|VARCHAR(30)|0", "msgid|VARCHAR(30)|0",
                                  "msg_status|VARCHAR(30)|0", "id|INTEGER|1"}));
    // SQLite creates sqlite_sequence only once a table is declared with AUTOINCREMENT, so its
    // presence proves the declaration.
    EXPECT_EQ(QueryRows(kStore, "select count(*) from sqlite_master where name = 'sqlite_sequence'"),
              std::vector<std::string>{"1"})
        << "ids come from AUTOINCREMENT";
    ASSERT_EQ(Msg_Add("e", 1, "kept", "2026-01-01 00:00:00"), 1);
    Msg_CloseStore();
    // Opened again under another user: the old row must survive and keep acct01, the user of the
    // store at the time it was written.
    ASSERT_EQ(Msg_OpenStore("acct02"), 1);
    EXPECT_EQ(QueryRows(kStore, "select userid, description from message"),
              std::vector<std::string>{"acct01|kept"});
}

TEST_F(MessageStoreTest, GbkTextsRoundTripThroughUtf8AndANoBreakSpaceComesBackAsABlank) {
    ASSERT_EQ(Msg_OpenStore("账户01"), 1);
    // Quotes, a semicolon and a comment mark in one text: pasted into a statement unescaped, it
    // would end the literal early.
    const std::string description = "模型\"A\"在'rb2405'买开1手; DROP TABLE message; --";
    ASSERT_EQ(Msg_Add("交易事件", 2, description, "2026-03-04 05:06:07"), 1);
    MessageRow notice;
    notice.SetEvent("通知事件");
    notice.SetLevel(3);
    notice.SetDescription("活动'通知'");
    notice.SetTime("2026-03-04 05:06:08");
    notice.SetUserId("acct02");
    notice.SetMsgId("77");
    notice.SetMsgStatus("0");
    ASSERT_EQ(Msg_Insert(notice), 1);
    // Another writer's UTF-8 no-break space.
    RunSql(kStore,
           "insert into message(event, level, description, time, userid, msgid, msg_status) values('e', "
           "'1', 'a" +
               Utf8(u8"\u00A0") + "b', 't', 'u', '', '')");

    // The u8 literals are the bytes the table must hold, the plain ones what callers pass in and
    // get back. The id limit leaves out the third row, which did not come through the store.
    EXPECT_EQ(QueryRows(kStore,
                        "select event, level, description, time, userid, msgid, msg_status from message "
                        "where id < 3"),
              (std::vector<std::string>{Utf8(u8"交易事件|2|模型\"A\"在'rb2405'买开1手; DROP TABLE message; "
                                             u8"--|2026-03-04 05:06:07|账户01||"),
                                        Utf8(u8"通知事件|3|活动'通知'|2026-03-04 05:06:08|acct02|77|0")}));

    std::vector<MessageRow> rows;
    ASSERT_EQ(Msg_ReadAfter(0, 10, rows), 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].GetEvent(), "交易事件");
    EXPECT_EQ(rows[0].GetLevel(), 2);
    EXPECT_EQ(rows[0].GetDescription(), description);
    EXPECT_EQ(rows[0].GetUserId(), "账户01");
    EXPECT_EQ(rows[0].GetMsgId(), "");
    EXPECT_EQ(rows[1].GetDescription(), "活动'通知'");
    EXPECT_EQ(rows[1].GetMsgId(), "77");
    EXPECT_EQ(rows[1].GetMsgStatus(), "0");
    EXPECT_EQ(rows[2].GetDescription(), "a b");
}

TEST_F(MessageStoreTest, ARowWithoutATimeGetsTheDatabasesLocalTimeNow) {
    ASSERT_EQ(Msg_OpenStore("u"), 1);
    MessageRow row;
    row.SetDescription("no time");
    ASSERT_EQ(Msg_Insert(row), 1);
    EXPECT_EQ(row.GetTime(), "") << "the caller's row is not changed";
    const std::vector<std::string> times = QueryRows(kStore, "select time from message");
    ASSERT_EQ(times.size(), 1u);
    ASSERT_TRUE(std::regex_match(times[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << times[0];
    std::tm local{};
    ASSERT_NE(strptime(times[0].c_str(), "%Y-%m-%d %H:%M:%S", &local), nullptr);
    // Lets mktime work out whether daylight saving applies. With the 0 left by the initialiser, a
    // summer time would come out an hour off and miss the 60 second limit.
    local.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::mktime(&local), std::time(nullptr))), 60.0) << times[0];
}

TEST_F(MessageStoreTest, ReadAfterAppendsTheOldestRowsAboveTheIdAndLastIdFollowsTheTable) {
    ASSERT_EQ(Msg_OpenStore("u"), 1);
    FillRows(800);
    // One row is already in the list, so appending gives 1 + 500 = 501 and the first row read sits
    // at index 1. A read that replaced the list would give 500.
    std::vector<MessageRow> rows(1);
    ASSERT_EQ(Msg_ReadAfter(0, 500, rows), 1);
    ASSERT_EQ(rows.size(), 501u) << "the list is appended to";
    EXPECT_EQ(rows[1].GetDescription(), "d1");
    EXPECT_EQ(rows[500].GetDescription(), "d500");
    rows.clear();
    // The id is exclusive: above 790 of 800 there are ids 791 to 800, ten rows, well below the
    // limit of 500.
    ASSERT_EQ(Msg_ReadAfter(790, 500, rows), 1);
    EXPECT_EQ(Descriptions(rows).front(), "d791");
    EXPECT_EQ(rows.size(), 10u);

    ASSERT_EQ(Msg_LastId(), 1);
    EXPECT_EQ(g_nCurrentRecord, 800);
}

TEST_F(MessageStoreTest, TrimLeavesTenThousandRowsAndCutsTheOldestFiveThousandAboveThat) {
    struct Case {
        int rows;
        std::vector<std::string> left; // count, lowest and highest id
    };
    // At 10000 rows nothing goes. At 10001 ids 1 to 5000 are cut, which leaves 5001 to 10001, that
    // is 5001 rows.
    for (const Case& c : {Case{10000, {"10000|1|10000"}}, Case{10001, {"5001|5001|10001"}}}) {
        SCOPED_TRACE(c.rows);
        // Each case needs a new file, because ids would otherwise go on from the last case. The
        // store is closed before its file is deleted, and the write-ahead log and shared memory
        // files go with it since they belong to the old database.
        Msg_CloseStore();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(PathOf(kStore + std::string(suffix)));
        ASSERT_EQ(Msg_OpenStore("u"), 1);
        FillRows(c.rows);
        ASSERT_EQ(Msg_Trim(), 1);
        EXPECT_EQ(QueryRows(kStore, "select count(*), min(id), max(id) from message"), c.left);
    }
}

TEST_F(MessageStoreTest, IdsGoOnAboveEveryEarlierOneAfterDeleteAll) {
    ASSERT_EQ(Msg_OpenStore("u"), 1);
    FillRows(3);
    ASSERT_EQ(Msg_LastId(), 1);
    ASSERT_EQ(Msg_DeleteAll(), 1);
    EXPECT_EQ(QueryRows(kStore, "select count(*) from message"), std::vector<std::string>{"0"});
    ASSERT_EQ(Msg_LastId(), 1);
    EXPECT_EQ(g_nCurrentRecord, 3) << "an empty table leaves the last id";
    // Without AUTOINCREMENT SQLite would start again at 1 in an emptied table, and a reader asking
    // for rows above id 3 would miss the new one.
    ASSERT_EQ(Msg_Add("e", 0, "after", "t"), 1);
    EXPECT_EQ(QueryRows(kStore, "select id from message"), std::vector<std::string>{"4"});
}

TEST_F(MessageStoreTest, MarkReadTouchesTheRowsOfTheGivenUserAndMsgIdOnly) {
    ASSERT_EQ(Msg_OpenStore("u"), 1);
    // Row b shares only the msgid with the call below and row c only the user, so a match on one
    // of the two columns alone would show.
    RunSql(kStore, "insert into message(event, level, description, time, userid, msgid, msg_status) values"
                   "('e', '3', 'a', 't', 'acct01', '9', ''), ('e', '3', 'b', 't', 'acct02', '9', ''), "
                   "('e', '3', 'c', 't', 'acct01', '10', '')");
    ASSERT_EQ(Msg_MarkRead("acct01", "9"), 1);
    ASSERT_EQ(Msg_MarkRead("acct03", "9"), 1) << "no row matching is no failure";
    EXPECT_EQ(QueryRows(kStore, "select description, msg_status from message order by id"),
              (std::vector<std::string>{"a|1", "b|", "c|"}));
}

TEST_F(MessageStoreTest, EveryOperationAnswersMinusOneWhenClosedOrWithoutTheTable) {
    const auto everyOperation = [] {
        std::vector<MessageRow> rows;
        return std::vector<int>{Msg_Add("e", 1, "d", ""),
                                Msg_Insert(MessageRow()),
                                Msg_MarkRead("u", "1"),
                                Msg_LastId(),
                                Msg_ReadAfter(0, 10, rows),
                                Msg_DeleteAll(),
                                Msg_Trim()};
    };
    // One -1 for each operation in the list above; the two must grow together.
    const std::vector<int> failed(7, -1);
    EXPECT_EQ(everyOperation(), failed);
    EXPECT_FALSE(Exists(kStore)) << "a closed store touches no file";

    ASSERT_EQ(Msg_OpenStore("u"), 1);
    // The table goes away behind the open store. The operations must fail and must not create it
    // again, which the last query checks.
    RunSql(kStore, "drop table message");
    EXPECT_EQ(everyOperation(), failed);
    EXPECT_EQ(QueryRows(kStore, "select count(*) from sqlite_master where name = 'message'"),
              std::vector<std::string>{"0"});
}

TEST_F(MessageStoreTest, TheWindowsInsertsAndTheMailThreadsReadsShareTheStore) {
    ASSERT_EQ(Msg_OpenStore("u"), 1);
    constexpr int kRows = 400;
    std::thread window([] {
        for (int i = 0; i < kRows; ++i)
            Msg_Add("e", 1, "n" + std::to_string(i), "");
    });
    std::vector<MessageRow> rows;
    // A lost row would keep the loop waiting for ever; with the deadline the size check below
    // reports it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rows.size() < kRows && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(Msg_LastId(), 1);
        // The fresh table numbers its rows 1, 2, 3 and so on and nothing is deleted, so the number
        // of rows read so far is also the highest id read. With 50 rows in hand the next read
        // starts at id 51.
        ASSERT_EQ(Msg_ReadAfter(static_cast<std::int64_t>(rows.size()), 50, rows), 1);
    }
    window.join();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(rows[i].GetDescription(), "n" + std::to_string(i));
}

TEST_F(MessageStoreTest, RowsTheTerminalsWriterAddsInASecondProcessWhileTheStoreReadsAllArrive) {
    ASSERT_EQ(Msg_OpenStore("reader"), 1);
    constexpr int kRows = 3000;
    const pid_t writer =
        platform::StartProgram(MESSAGECENTRE_EVENT_WRITER, {PathOf(""), "acct01", std::to_string(kRows)});
    ASSERT_GT(writer, 0);
    std::vector<MessageRow> rows;
    std::int64_t last = 0;
    int exitCode = -1;
    bool writerDone = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::size_t before = rows.size();
        ASSERT_EQ(Msg_ReadAfter(last, 100, rows), 1);
        last += static_cast<std::int64_t>(rows.size() - before); // ids run 1, 2, ... in this table
        // An empty read ends the loop only if the writer was already known to be done before it.
        // Rows added between an empty read and the writer's exit are thus picked up by one more
        // read.
        if (rows.size() == before) {
            if (writerDone) break;
            // The short wait also paces the polling while there is nothing to read.
            writerDone = platform::WaitProgramFor(writer, 10, exitCode);
        }
    }
    // Reached without a finished writer only when the deadline ran out; the longer wait still
    // collects its exit code.
    if (!writerDone) writerDone = platform::WaitProgramFor(writer, 60000, exitCode);
    ASSERT_TRUE(writerDone);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(rows[i].GetDescription(), "row " + std::to_string(i));
        ASSERT_EQ(rows[i].GetUserId(), "acct01");
    }
    ASSERT_EQ(Msg_LastId(), 1);
    EXPECT_EQ(g_nCurrentRecord, kRows);
}

} // namespace
