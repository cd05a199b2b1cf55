/*
 * Checks the event store, a SQLite table filled through a queue. Event_InitMessageDb has to come
 * first; after that Event_AddMessage returns 1 once a row is taken, which does not yet mean it is
 * written. Event_FlushMessages and Event_CloseMessageDb see to it that queued rows reach the file,
 * so the tests call one of them before most reads. The open store is shared by the whole process
 * and is therefore closed before and after each test.
 */
#include "foundation/event_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "crash_child.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "sqlite_test_support.h"

namespace {

constexpr const char* kStore = "system/error/notehub.db";

class EventRecordsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The first test expects refusal before an opening, which a store left open elsewhere in
        // the process would spoil.
        Event_CloseMessageDb();
    }
    void TearDown() override { Event_CloseMessageDb(); }
};

TEST_F(EventRecordsTest, NothingIsWrittenBeforeTheStoreIsOpened) {
    EXPECT_EQ(Event_AddMessage("交易事件", "x", "", 2), -1);
    EXPECT_EQ(EventMessage().Insert(), -1);
    EXPECT_FALSE(Exists(kStore));
}

TEST_F(EventRecordsTest, OpeningCreatesTheTableWithItsStatement) {
    ASSERT_EQ(Event_InitMessageDb("acct01"), 1);
    EXPECT_EQ(Event_GetUserId(), "acct01");
    EXPECT_EQ(Event_GetDbPath(), PathOf(kStore));
    const std::string statement =
        "CREATE TABLE [message] (\t\t\t\t[event] VARCHAR(10),\t\t\t\t[level] "
        "VARCHAR(10),\t\t\t\t[description] "
        "VARCHAR(512),\t\t\t\t[time] VARCHAR(30),\t\t\t\t[userid] VARCHAR(30),\t\t\t\t[msgid] "
        "VARCHAR(30),\t\t\t\t[msg_status] VARCHAR(30),\t\t\t\t[id] INTEGER PRIMARY KEY AUTOINCREMENT "
        "UNIQUE); ";
    // Compared character by character, tabs included, so even a change of spacing in the table
    // statement fails here.
    EXPECT_EQ(kEventMessageTableSql, statement);
    // SQLite keeps the statement without its closing "; ".
    EXPECT_EQ(QueryRows(kStore, "select sql from sqlite_master where name='message'"),
              std::vector<std::string>{statement.substr(0, statement.size() - 2)});
    // Opening again keeps the rows.
    ASSERT_EQ(Event_AddMessage("交易事件", "first", "2026-01-02 03:04:05", 0), 1);
    // The second opening names another user, yet the stored row keeps acct01. No flush stands
    // between the add and the read below, so the row must be in the file once this call returns.
    ASSERT_EQ(Event_InitMessageDb("acct02"), 1);
    EXPECT_EQ(QueryRows(kStore, "select userid, description from message"),
              std::vector<std::string>{"acct01|first"});
}

TEST_F(EventRecordsTest, TextsAreStoredUnchangedAsUtf8) {
    ASSERT_EQ(Event_InitMessageDb("acct01"), 1);
    // The quotes, the closing bracket and the DROP statement come back unchanged, and the table is
    // still there, only if the text is kept apart from the SQL.
    const std::string description = "模型\"A\"在'rb2405'以3500.00价格买开1手'); DROP TABLE message; --";
    ASSERT_EQ(Event_AddMessage("交易事件", description, "2026-01-02 03:04:05", 2), 1);
    // An empty time asks for the current one, checked below by its pattern because its value is
    // not known beforehand.
    ASSERT_EQ(Event_AddMessage("交易事件", "now", "", 1), 1);
    Event_FlushMessages();
    const auto rows = QueryRows(
        kStore, "select event, level, description, time, userid, msgid, msg_status, id from message");
    ASSERT_EQ(rows.size(), 2u);
    // Columns are joined by a bar. The empty msgid and msg_status therefore leave three bars in a
    // row between the user id and the row id 1.
    EXPECT_EQ(rows[0], Fun_GbkToUtf8("交易事件") + "|2|" + Fun_GbkToUtf8(description) +
                           "|2026-01-02 03:04:05|acct01|||1");
    // Skips the four characters of "now|" and takes 19, the length of a time such as 2026-01-02
    // 03:04:05.
    const std::string now = rows[1].substr(rows[1].find("now|") + 4, 19);
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << now;
}

TEST_F(EventRecordsTest, RowsFromManyThreadsAllLand) {
    ASSERT_EQ(Event_InitMessageDb("acct01"), 1);
    constexpr int kThreads = 8;
    constexpr int kRows = 25;
    std::vector<std::thread> threads;
    // Atomic because all the threads add to it; the check waits until they are joined.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRows; ++i) {
                const std::string text = "线程" + std::to_string(t) + "-" + std::to_string(i);
                if (Event_AddMessage("交易事件", text, "", 2) != 1) ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    Event_FlushMessages();
    // Eight threads with 25 rows give 200. The distinct counts would fall below that if a text
    // were written twice in place of another.
    EXPECT_EQ(
        QueryRows(kStore, "select count(*), count(distinct description), count(distinct id) from message"),
        std::vector<std::string>{"200|200|200"});
}

// Rows still queued when the store closes, or when the program ends without closing it, are
// written first; rows taken after the close are refused, not queued.
TEST_F(EventRecordsTest, QueuedRowsAreWrittenAtCloseAndAtProgramEnd) {
    ASSERT_EQ(Event_InitMessageDb("acct01"), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i)
                Event_AddMessage("交易事件", std::to_string(t) + "-" + std::to_string(i), "", 2);
        });
    for (std::thread& thread : threads)
        thread.join();
    // No flush comes before this, so closing must itself write what is left of the 4 x 300 = 1200
    // rows. A highest id of 1200 shows that the numbering has no gaps.
    Event_CloseMessageDb();
    EXPECT_EQ(Event_AddMessage("交易事件", "late", "", 2), -1);
    EXPECT_EQ(QueryRows(kStore, "select count(*), count(distinct description), max(id) from message"),
              std::vector<std::string>{"1200|1200|1200"});
    // Each thread's rows keep the order they were taken in.
    EXPECT_EQ(QueryRows(kStore, "select count(*) from message a join message b on "
                                "substr(a.description,1,2)=substr(b.description,1,2) and a.id<b.id and "
                                "cast(substr(a.description,3) as int)>cast(substr(b.description,3) as int)"),
              std::vector<std::string>{"0"});

    // Emptying the table does not reset an AUTOINCREMENT counter, so the query after the child run
    // leaves the ids out.
    RunSql(kStore, "delete from message");
    // The child must end with code 0 and leave 2000 different rows. Equal lowest and highest user
    // ids show that they all belong to "child".
    ASSERT_EQ(crash_test::RunCrashChild(PathOf(""), "events"), 0);
    EXPECT_EQ(QueryRows(kStore, "select count(*), count(distinct description), min(userid), max(userid) "
                                "from message"),
              std::vector<std::string>{"2000|2000|child|child"});
}

// A table dropped by another program fails the write; the row's text is kept in the log.
TEST_F(EventRecordsTest, ARowTheStoreRefusesGoesToTheLog) {
    ASSERT_EQ(Event_InitMessageDb("acct01"), 1);
    ASSERT_EQ(Event_AddMessage("交易事件", "first", "", 2), 1);
    // The first row has to be written before the table goes, or it would be counted as lost as
    // well.
    Event_FlushMessages();
    RunSql(kStore, "drop table message");
    // Still 1, because the row is merely queued here; the failure appears when the flush tries to
    // write it.
    EXPECT_EQ(Event_AddMessage("交易事件", "lost?", "", 2), 1);
    Event_FlushMessages();
    EXPECT_EQ(Event_LostMessages(), 1u);
    EXPECT_NE(LogText().find("lost?"), std::string::npos) << LogText();
}

TEST_F(EventRecordsTest, AStoreThatCannotBeOpenedDisablesTheWriter) {
    std::filesystem::create_directories(PathOf(kStore)); // a folder where the file should be
    // A failed opening is reported as 255 where success gives 1, and later rows are refused just
    // as if no opening had been tried.
    EXPECT_EQ(Event_InitMessageDb("acct01"), 255);
    EXPECT_EQ(Event_AddMessage("交易事件", "x", "", 2), -1);
}

} // namespace
