#include "foundation/gathered_wal_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "foundation/tests/counting_vfs.h"
#include "platform/tests/temp_dir.h"

namespace {

sqlite3* OpenLog(const std::string& path, const char* vfs) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;"
                 "create table if not exists t(id integer primary key, k text, v blob);"
                 "create index if not exists t_k on t(k);",
                 nullptr, nullptr, nullptr);
    return db;
}

::testing::AssertionResult Exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << sql << ": " << sqlite3_errmsg(db);
}

std::string One(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string value = "(error)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return value;
}

std::string InsertRow(int i, int blobBytes = 100) {
    return "insert into t(k, v) values('k" + std::to_string(i) + "', zeroblob(" + std::to_string(blobBytes) +
           "))";
}

// A transaction's frames (a page of the table and one of the index, each with its header) reach
// the log in one write, where the default file system makes two per page; a reader on another
// connection sees each row as soon as its commit returns.
TEST(GatheredWalVfsTest, EachTransactionReachesTheLogInOneWrite) {
    platform::TempDir dir("gathered-wal-");
    const CountingVfs counting;
    ASSERT_NE(Sqlite_GatheredWalVfs(), nullptr);
    for (const char* vfs : {static_cast<const char*>(nullptr), Sqlite_GatheredWalVfs()}) {
        SCOPED_TRACE(vfs ? vfs : "default");
        const std::string path = dir.File(std::string(vfs ? vfs : "default") + ".db");
        sqlite3* writer = OpenLog(path, vfs);
        ASSERT_NE(writer, nullptr);
        sqlite3* reader = OpenLog(path, nullptr);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(One(reader, "select count(*) from t"), "0");
        for (int i = 1; i <= 20; ++i) {
            const int before = counting.LogWrites();
            ASSERT_TRUE(Exec(writer, InsertRow(i)));
            const int writes = counting.LogWrites() - before;
            if (vfs != nullptr)
                EXPECT_EQ(writes, 1);
            else
                EXPECT_GE(writes, 4);
            ASSERT_EQ(One(reader, "select count(*) from t"), std::to_string(i));
        }
        sqlite3_close(reader);
        sqlite3_close(writer);
    }
}

// Transactions larger than what is gathered at once, pages spilled before the commit and read
// back by the writer, and a rolled-back transaction leave a sound file with the committed rows.
TEST(GatheredWalVfsTest, LargeSpilledAndRolledBackTransactionsStaySound) {
    platform::TempDir dir("gathered-wal-");
    const std::string path = dir.File("large.db");
    sqlite3* db = OpenLog(path, Sqlite_GatheredWalVfs());
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(Exec(db, "PRAGMA cache_size=20"));
    ASSERT_TRUE(Exec(db, "begin"));
    for (int i = 0; i < 3000; ++i) // about 12 MiB of pages
        ASSERT_TRUE(Exec(db, InsertRow(i, 3000)));
    // Pages the small cache spilled to the log are read back from it.
    EXPECT_EQ(One(db, "select count(*) from t where k like 'k1%'"), "1111");
    ASSERT_TRUE(Exec(db, "commit"));
    ASSERT_TRUE(Exec(db, "begin"));
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(Exec(db, InsertRow(10000 + i, 3000)));
    ASSERT_TRUE(Exec(db, "rollback"));
    ASSERT_TRUE(Exec(db, InsertRow(99)));
    sqlite3_close(db);

    sqlite3* check = OpenLog(path, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(One(check, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(One(check, "select count(*) || '/' || sum(length(v)) from t"), "3001/9000100");
    sqlite3_close(check);
}

// A process killed right after its commits returned has every one of them in the file.
TEST(GatheredWalVfsTest, AKilledWriterLosesNoCommit) {
    platform::TempDir dir("gathered-wal-");
    const std::string path = dir.File("killed.db");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = OpenLog(path, Sqlite_GatheredWalVfs());
        for (int i = 0; db != nullptr && i < 200; ++i)
            if (!Exec(db, InsertRow(i))) _exit(3);
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed: " << WEXITSTATUS(status);
    sqlite3* check = OpenLog(path, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(One(check, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(One(check, "select count(*) from t"), "200");
    sqlite3_close(check);
}

} // namespace
