/*
 * Checks the download links kept in a database per account: adding, listing and deleting them by
 * formula name. The fixture supplies the configured download page and a database copied from the
 * built template. Listing combines the two, putting the name parameter of a stored link behind the
 * configured page.
 */
#include "foundation/download_links.h"

#include <gtest/gtest.h>

#include "foundation/text_helpers.h"
#include "sqlite_test_support.h"

namespace {

constexpr const char* kAccount = "acct01";
constexpr const char* kDb = "user/acct01/downloadformula";

class DownloadLinksTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The page already ends in a question mark, so name=abc can be appended as it is.
        WriteFile("config/config.ini",
                  "[Defaults]\nFormulaDownloadPage=http://svc.example/UpFile/CLFileB.aspx?\n");
        CopyBuiltTo("resource/Template/downloadformula", kDb);
    }
};

TEST_F(DownloadLinksTest, LinksAreListedOnTheDownloadPageAndDeletedByName) {
    // Both kinds of quote would break a statement that pasted the name in unescaped, and the
    // Chinese text shows the conversion to UTF-8.
    const std::wstring name = Fun_GbkToUnicode("It's \"策略\"");
    ASSERT_TRUE(File_AddDataToDownloadLink(name, L"http://old.host/any/path?name=abc", 1700000000, kAccount));
    ASSERT_TRUE(File_AddDataToDownloadLink(name, L"http://old.host/x?id=1&name=abc", 1700000001, kAccount));
    ASSERT_TRUE(File_AddDataToDownloadLink(L"other", L"no query", 5, kAccount));
    EXPECT_EQ(QueryRows(kDb, "select formulaName from downloadLink where id=1"),
              std::vector<std::string>{Fun_GbkToUtf8("It's \"策略\"")});

    // The entry already present must survive, because listing appends to the vectors and does not
    // clear them.
    std::vector<std::wstring> names = {L"kept"}, links;
    std::vector<int> times;
    ASSERT_TRUE(File_GetDataFromDownloadLink(names, links, times, kAccount));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", name, name, L"other"}));
    // The old host, the path and the id=1 parameter are all dropped, so two different links come
    // out alike. A link without a query is returned unchanged.
    EXPECT_EQ(links,
              (std::vector<std::wstring>{L"http://svc.example/UpFile/CLFileB.aspx?name=abc",
                                         L"http://svc.example/UpFile/CLFileB.aspx?name=abc", L"no query"}));
    EXPECT_EQ(times, (std::vector<int>{1700000000, 1700000001, 5}));

    // One call removes both rows that carry the name.
    EXPECT_TRUE(File_DelDataFromDownloadLink(name, kAccount));
    EXPECT_EQ(QueryRows(kDb, "select formulaName from downloadLink"), std::vector<std::string>{"other"});
}

TEST_F(DownloadLinksTest, EmptyOrMissingDatabases) {
    std::vector<std::wstring> names, links;
    std::vector<int> times;
    EXPECT_FALSE(File_GetDataFromDownloadLink(names, links, times, kAccount));
    EXPECT_TRUE(names.empty());
    // The first account has no database; the second would step out of the user folder. Both fail
    // in all three calls.
    for (const char* account : {"nobody", "../acct01"}) {
        EXPECT_FALSE(File_AddDataToDownloadLink(L"a", L"b", 1, account));
        EXPECT_FALSE(File_DelDataFromDownloadLink(L"a", account));
        EXPECT_FALSE(File_GetDataFromDownloadLink(names, links, times, account));
    }
    // A failed add must not leave a new account folder behind.
    EXPECT_FALSE(Exists("user/nobody"));
}

} // namespace
