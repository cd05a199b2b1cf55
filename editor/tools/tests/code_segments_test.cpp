/*
 * Checks the snippet store against a database file: creating the table, titles as unique keys,
 * changes seen by a store opened later, and work without a database. The result of a change tells
 * what happened: 1 when it was made, 0 when Add meets a title already there, and -1 when there is
 * no database to write to.
 */
#include "editor/tools/code_segments.h"

#include <gtest/gtest.h>

#include "foundation/tests/sqlite_test_support.h"

namespace {

constexpr const char* kDb = "system/user/u1/CodeSegments.db";

CodeSegmentItem Item(const std::string& title, const std::string& code = "") {
    CodeSegmentItem item;
    item.SetTitle(title);
    item.SetCode(code);
    return item;
}

class CodeSegmentsTest : public DatabaseTest {};

TEST_F(CodeSegmentsTest, AMissingDatabaseIsCreatedWithItsTable) {
    // Constructing the store is enough to create the file and its table; nothing is added before
    // the statement is read back.
    CodeSegmentStore store(PathOf(kDb));
    EXPECT_TRUE(store.GetItems().empty());
    EXPECT_EQ(QueryRows(kDb, "select sql from sqlite_master where name='CodeSegments'"),
              (std::vector<std::string>{
                  // SQLite keeps the statement as given but for a blank after "CREATE TABLE".
                  "CREATE TABLE [CodeSegments](\t\t\t[title] VCHAR(256) NOT NULL,\t\t\t[code] "
                  "VCHAR(2048) NOT NULL,\t\t\t[id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"}));
}

TEST_F(CodeSegmentsTest, TitlesAreUniqueByteForByte) {
    CodeSegmentStore store(PathOf(kDb));
    EXPECT_EQ(store.Add(Item("均线交叉", "If (a > b) Buy(1);")), 1);
    // A used title is refused even with other code, and the list below shows that the first code
    // stays.
    EXPECT_EQ(store.Add(Item("均线交叉", "other")), 0);
    EXPECT_EQ(store.Add(Item("Cross")), 1);
    EXPECT_EQ(store.Add(Item("cross")), 1); // letter case differs
    EXPECT_TRUE(store.Exists(Item("cross")));
    EXPECT_FALSE(store.Exists(Item("CROSS")));
    EXPECT_EQ(store.GetItems(), (std::vector<CodeSegmentItem>{Item("均线交叉", "If (a > b) Buy(1);"),
                                                              Item("Cross"), Item("cross")}));
    // The table holds the GBK bytes as they are.
    EXPECT_EQ(QueryRows(kDb, "select hex(title) from CodeSegments where id=1"),
              (std::vector<std::string>{"BEF9CFDFBDBBB2E6"}));
}

TEST_F(CodeSegmentsTest, ChangesSurviveARestart) {
    // Serves as both title and code, so each column meets quotes, a percent sign and a comment
    // mark.
    const std::string awkward = "it's 100% \"quoted\"; DROP TABLE CodeSegments; --";
    {
        CodeSegmentStore store(PathOf(kDb));
        ASSERT_EQ(store.Add(Item("均线", "old")), 1);
        ASSERT_EQ(store.Add(Item("Gone", "x")), 1);
        ASSERT_EQ(store.Add(Item(awkward, awkward)), 1);
        EXPECT_EQ(store.Update(Item("均线", "new code")), 1);
        EXPECT_EQ(store.Delete(Item("Gone")), 1);
        EXPECT_EQ(store.Add(Item("Gone", "again")), 1); // a deleted title is free again
        EXPECT_EQ(store.Delete(Item("Gone")), 1);
    }
    // The first store has been destroyed by now, so these rows can come only from the file.
    CodeSegmentStore reopened(PathOf(kDb));
    EXPECT_EQ(reopened.GetItems(),
              (std::vector<CodeSegmentItem>{Item("均线", "new code"), Item(awkward, awkward)}));
    CodeSegmentItem fill = Item("均线", "before");
    // FillCode finds the row by title and replaces the item's code; for the unknown title below
    // the code stays untouched.
    reopened.FillCode(fill);
    EXPECT_EQ(fill.GetCode(), "new code");
    CodeSegmentItem missing = Item("none", "kept");
    reopened.FillCode(missing);
    EXPECT_EQ(missing.GetCode(), "kept");
}

TEST_F(CodeSegmentsTest, NoDatabaseMeansEveryChangeFails) {
    // A plain file in the place of the u1 folder makes it impossible to create the database
    // beneath it.
    WriteFile("system/user/u1", "a file where the folder should be");
    CodeSegmentStore store(PathOf(kDb));
    EXPECT_TRUE(store.GetItems().empty());
    EXPECT_EQ(store.Add(Item("t", "c")), -1);
    EXPECT_EQ(store.Update(Item("t", "c")), -1);
    EXPECT_EQ(store.Delete(Item("t")), -1);
    EXPECT_TRUE(store.GetItems().empty());
}

} // namespace
