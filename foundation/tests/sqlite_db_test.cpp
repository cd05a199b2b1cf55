/*
 * Tests two wrappers around SQLite: one reports failures through return values and the log, the
 * other throws its own exception type. The fixture creates a small database before each test, and
 * the tests open it by relative or full path, run statements and walk the rows. Many of them check
 * that texts and table names with quotes or SQL in them stay plain data. The rest cover locks left
 * by unfinished queries, damaged files and formatting into a fixed buffer.
 */
#include "foundation/sqlite_db.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/cppsqlite3.h"
#include "sqlite_test_support.h"

namespace {

class SqliteDbTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The value column has no declared type, so SQLite keeps 7.99 as a real and '12' as text,
        // which the conversion test needs. The unique name is what the constraint tests violate.
        RunSql("data/t.db",
               "create table t(id integer primary key, name text unique, value);"
               "insert into t(name, value) values('a', 7.99), ('b', '12'), ('c', NULL), ('d', -2.9);");
    }
};

// Texts a user may type: quotes, SQL keywords and comments, Chinese text.
const char* const kHostileTexts[] = {
    "it's",
    "say \"hi\"",
    "'); DROP TABLE t; --",
    "x' OR '1'='1",
    "SELECT * FROM sqlite_master; /* */",
    "中文 '名字' \"引号\"",
};

TEST_F(SqliteDbTest, OpenRefusesAMissingFileAndCreatesNothing) {
    {
        // The inner scope ends the object before the file check, so its destructor is covered as
        // well. Close may be called without an open database, and repeatedly.
        SQLite db;
        EXPECT_FALSE(db.Open(L"data/missing.db"));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.IsTableExist("t"), 0);
        EXPECT_EQ(db.Close(), 0);
        EXPECT_EQ(db.Close(), 0);
    }
    EXPECT_FALSE(Exists("data/missing.db"));
}

TEST_F(SqliteDbTest, ReadsRowsOneByOneAndConvertsValues) {
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/t.db"));
    EXPECT_EQ(db.IsTableExist("t"), 1);
    EXPECT_EQ(db.IsTableExist("T2"), 0);
    ASSERT_TRUE(db.ExcuteQuery("select name, value from t order by id"));
    EXPECT_EQ(db.FieldCount(), 2);
    std::vector<std::pair<std::string, int>> rows;
    // ExcuteQuery already stands on the first row, so the loop tests HasRow before it advances.
    // Moving past the last row finalizes the statement, which is why the loop needs no Finalize.
    for (; db.HasRow(); db.NextRecord()) {
        std::string name;
        int value = -100;
        EXPECT_TRUE(db.GetFieldString(0, name));
        EXPECT_TRUE(db.GetFieldValue(1, value));
        rows.emplace_back(name, value);
    }
    // 7.99 truncates to 7, the text 12 reads as 12, NULL as 0, -2.9 toward zero.
    const std::vector<std::pair<std::string, int>> expected = {{"a", 7}, {"b", 12}, {"c", 0}, {"d", -2}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(LogText().find("m_stmt"), std::string::npos);
    db.NextRecord(); // the query is already finalized
    EXPECT_NE(LogText().find("m_stmt 已经释放,可能有错误!"), std::string::npos);
}

TEST_F(SqliteDbTest, ColumnsOutsideTheQueryAreRefused) {
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/t.db"));
    ASSERT_TRUE(db.ExcuteQuery("select value from t where name='c'"));
    ASSERT_TRUE(db.HasRow());
    std::string text = "kept";
    // A NULL column is a successful read that empties the text, while a column outside the query
    // returns false and leaves the text alone.
    EXPECT_TRUE(db.GetFieldString(0, text));
    EXPECT_EQ(text, ""); // NULL
    text = "kept";
    EXPECT_FALSE(db.GetFieldString(1, text));
    EXPECT_EQ(text, "kept");
    int value = 5;
    EXPECT_FALSE(db.GetFieldValue(1, value));
    // With one field, 0 is the sole valid column; the log names the refused column and the field
    // count.
    EXPECT_NE(LogText().find("nCol=1 m_fieldNum=1"), std::string::npos);
    db.Finalize();
}

TEST_F(SqliteDbTest, QueryWithoutRowsOrWithErrors) {
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/t.db"));
    // No matching row is still a successful query; HasRow, not the return value, tells whether
    // there is data.
    ASSERT_TRUE(db.ExcuteQuery("select * from t where name='zz'"));
    EXPECT_FALSE(db.HasRow());
    EXPECT_EQ(db.FieldCount(), 0);
    EXPECT_FALSE(db.ExcuteQuery("select * from no_such_table"));
    EXPECT_NE(db.GetLastErrorText().find(L"no such table"), std::wstring::npos);
    EXPECT_FALSE(db.ExcuteQuery(nullptr));
    EXPECT_FALSE(db.ExecuteDML(nullptr));
    // A broken UNIQUE constraint is an execution error.
    EXPECT_FALSE(db.ExecuteDML("insert into t(name) values('a')"));
    EXPECT_TRUE(db.ExecuteDMLW(L"insert into t(name) values('w')"));
    ASSERT_TRUE(db.ExcuteQueryW(L"select count(*) from t"));
    int count = 0;
    db.GetFieldValue(0, count);
    // Four rows from the fixture plus 'w'; the refused second 'a' adds none.
    EXPECT_EQ(count, 5);
    db.Finalize();
}

TEST_F(SqliteDbTest, AnAbandonedQueryDoesNotBlockAnotherWriter) {
    SQLite reader;
    ASSERT_TRUE(reader.Open(L"data/t.db"));
    ASSERT_TRUE(reader.ExcuteQuery("select * from t"));
    // A statement resting on a row holds SQLite's read lock, which in the default journal mode
    // keeps another connection from committing. The next query finds no row and so holds no lock
    // of its own.
    ASSERT_TRUE(reader.HasRow());
    // A second query replaces the first, which must release its read lock.
    ASSERT_TRUE(reader.ExcuteQuery("select * from t where name='zz'"));
    SQLite writer;
    ASSERT_TRUE(writer.Open(L"data/t.db"));
    EXPECT_TRUE(writer.ExecuteDML("delete from t where name='d'"));
}

TEST_F(SqliteDbTest, HostileTextsRoundTripThroughBoundValues) {
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/t.db"));
    for (const char* text : kHostileTexts) {
        ASSERT_TRUE(db.ExecuteDML("insert into t(name, value) values(?, ?)",
                                  {foundation::SqlValue(text), foundation::SqlValue(text)}))
            << text;
        ASSERT_TRUE(db.ExcuteQuery("select value from t where name=?", {foundation::SqlValue(text)}));
        ASSERT_TRUE(db.HasRow()) << text;
        std::string back;
        db.GetFieldString(0, back);
        // The query is ended here because the next round writes to the same table.
        db.Finalize();
        EXPECT_EQ(back, text);
    }
    EXPECT_EQ(db.IsTableExist("t"), 1);
    // The name is compared as a bound text. Pasted into the SQL, its OR '1'='1' would be true for
    // every row and report a table.
    EXPECT_EQ(db.IsTableExist("x' OR '1'='1"), 0);
    // Four rows from the fixture and six hostile texts.
    EXPECT_EQ(QueryRows("data/t.db", "select count(*) from t"), std::vector<std::string>{"10"});
}

TEST_F(SqliteDbTest, CppFamilyStoresHostileTextsUnchanged) {
    CppSQLite3DB db;
    db.Open(PathOf("data/t.db"));
    for (const char* text : kHostileTexts) {
        // ExecDML returns the number of changed rows. The query below lives for one round of the
        // loop, so its statement is gone before the next insert.
        EXPECT_EQ(db.ExecDML("insert into t(name, value) values(?, ?)", {text, text}), 1);
        CppSQLite3Query query = db.ExecQuery("select value from t where name=?", {text});
        ASSERT_FALSE(query.Eof()) << text;
        EXPECT_EQ(query.GetStringField("value"), text);
    }
    EXPECT_TRUE(db.TableExists("t"));
    EXPECT_FALSE(db.TableExists("t' OR '1'='1"));
    EXPECT_EQ(db.ExecScalar("select count(*) from t"), 10);
}

TEST_F(SqliteDbTest, QuotedIdentifiersKeepTheirName) {
    EXPECT_EQ(Sql_QuoteIdentifier("TickTable_rb2405_60"), "\"TickTable_rb2405_60\"");
    // A quote inside a name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    EXPECT_EQ(Sql_QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_TRUE(Sql_IsPlainIdentifier("TickTable_rb2405_60"));
    for (const char* name : {"", "1abc", "a b", "a]b", "a;drop", "a\"b"})
        EXPECT_FALSE(Sql_IsPlainIdentifier(name)) << name;

    // The name holds both ] and ", which close the two ways of quoting a name, followed by a DROP
    // of t. Table t still existing further down shows that none of it ran as SQL.
    const std::string odd = "Tick]\"; DROP TABLE t; --";
    RunSql("data/t.db", "create table " + Sql_QuoteIdentifier(odd) + "(x); insert into " +
                            Sql_QuoteIdentifier(odd) + " values(1);");
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/t.db"));
    EXPECT_TRUE(Data_ClearHisTable(db, L"Tick]\"; DROP TABLE t; --"));
    // Clearing removes the rows and keeps the table, so the count is 0 rather than an error.
    EXPECT_EQ(QueryRows("data/t.db", "select count(*) from " + Sql_QuoteIdentifier(odd)),
              std::vector<std::string>{"0"});
    EXPECT_EQ(db.IsTableExist("t"), 1);
    // The result is true when damage is found. A closed database also gives false, so false alone
    // does not prove a sound file.
    EXPECT_FALSE(Data_CheckHisDbIntegrity(db));
    SQLite closed;
    EXPECT_FALSE(Data_CheckHisDbIntegrity(closed));
    EXPECT_FALSE(Data_ClearHisTable(closed, L"t"));
}

TEST_F(SqliteDbTest, DamagedDatabaseIsReported) {
    // A file whose header is intact but whose table page is overwritten.
    std::string bytes = ReadFile("data/t.db");
    ASSERT_GT(bytes.size(), 4096u);
    // With 4096-byte pages the first page, which holds the file header and schema, stays intact,
    // so Open succeeds. The next page keeps its 8-byte header, but its cell pointers become 0x5A5A
    // = 23130, far outside the page.
    for (std::size_t i = 4096 + 8; i < bytes.size(); ++i)
        bytes[i] = '\x5A';
    WriteFile("data/bad.db", bytes);
    SQLite db;
    ASSERT_TRUE(db.Open(L"data/bad.db"));
    EXPECT_TRUE(Data_CheckHisDbIntegrity(db));
}

TEST_F(SqliteDbTest, CppFamilyReportsErrorsAsItsOwnException) {
    CppSQLite3DB db;
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
        const char* message;
    };
    // The cases share one connection and depend on their order: "closed" needs it unopened,
    // "scalar" opens it, and the later queries rely on that.
    const std::vector<Case> cases = {
        {"closed", [&] { db.ExecDML("select 1"); }, CPPSQLITE_ERROR,
         "CPPSQLITE_ERROR[1000]: Database not open"},
        {"scalar",
         [&] {
             db.Open(PathOf("data/t.db"));
             db.ExecScalar("select 1 where 0");
         },
         CPPSQLITE_ERROR, "CPPSQLITE_ERROR[1000]: Invalid scalar query"},
        {"field", [&] { db.ExecQuery("select name from t").FieldIndex("nope"); }, CPPSQLITE_ERROR,
         "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
        {"index", [&] { db.ExecQuery("select name from t").FieldDataType(3); }, CPPSQLITE_ERROR,
         "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {"empty", [&] { CppSQLite3Query().CheckStatement(); }, CPPSQLITE_ERROR,
         "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer"},
        {"syntax", [&] { db.ExecQuery("selec 1"); }, SQLITE_ERROR,
         "SQLITE_ERROR[1]: near \"selec\": syntax error"},
        {"unique", [&] { db.ExecDML("insert into t(name) values('a')"); }, SQLITE_CONSTRAINT,
         "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.name"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Without this line a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << c.what << " did not throw";
        } catch (const CppSQLite3Exception& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.what;
            EXPECT_EQ(e.ErrorMessage(), c.message) << c.what;
        }
    }
    EXPECT_STREQ(CppSQLite3Exception::ErrorCodeAsString(101), "SQLITE_DONE");
    // A code the name table does not hold, such as 26, gives this fallback text.
    EXPECT_STREQ(CppSQLite3Exception::ErrorCodeAsString(26), "UNKNOWN_ERROR");
}

TEST(FunFormatW, NeverWritesBeyondTheBuffer) {
    wchar_t buffer[8];
    EXPECT_EQ(Fun_FormatW(buffer, 8, L"%ls_%d", L"ab", 60), 5);
    EXPECT_STREQ(buffer, L"ab_60");
    // The result counts the characters stored without the terminator. Ten characters are cut to 7
    // so that the zero fits into the 8 places, and the cut is not reported as an error.
    EXPECT_EQ(Fun_FormatW(buffer, 8, L"%ls", L"0123456789"), 7);
    EXPECT_STREQ(buffer, L"0123456");
}

} // namespace
