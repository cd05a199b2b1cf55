// The login's account history in config/AccountHis.json.

#include <gtest/gtest.h>

#include "foundation/account_history.h"
#include "foundation/json_files.h"
#include "foundation/tests/install_tree.h"

namespace {

using AccountHistoryTest = InstallTreeTest;

// Reads through a newly built AccountHistory, so the tests see what outlasts the object that made
// the change.
std::string History() {
    std::string text;
    AccountHistory().GetHistory(text);
    return text;
}

std::string Recent() {
    std::string text;
    AccountHistory().GetRecent(text);
    return text;
}

TEST_F(AccountHistoryTest, AccountsAreKeptOnceInTheOrderOfTheirFirstLogin) {
    EXPECT_EQ(History(), "");
    const struct {
        const char* added;
        const char* history;
    } steps[] = {{"A1001", "A1001"}, {"A1001", "A1001"}, {"M2002", "A1001|M2002"}, {"A1001", "A1001|M2002"}};
    // The last step tells the two values apart: logging in again with A1001 leaves the list at
    // "A1001|M2002" but moves the recent account back from M2002 to A1001.
    for (const auto& step : steps) {
        AccountHistory().Add(step.added);
        EXPECT_EQ(History(), step.history) << step.added;
        EXPECT_EQ(Recent(), step.added);
    }
    // Clearing empties both values but keeps the file itself.
    AccountHistory().Clear();
    EXPECT_TRUE(Exists("config/AccountHis.json"));
    EXPECT_EQ(History(), "");
    EXPECT_EQ(Recent(), "");
}

TEST_F(AccountHistoryTest, OtherMembersStayAndABrokenFileStartsAfresh) {
    WriteFile("config/AccountHis.json", R"({"AccountHis": "A1", "Recent": "A1", "Note": "kept"})");
    AccountHistory().Add("M2");
    Json::Value root;
    ASSERT_TRUE(JsonDocFile::Load(PathOf("config/AccountHis.json"), root));
    EXPECT_EQ(root["Note"].asString(), "kept");
    EXPECT_EQ(root["AccountHis"].asString(), "A1|M2");

    // Text that does not parse counts as no history, so the result is "M3" alone and not
    // "A1|M2|M3".
    WriteFile("config/AccountHis.json", "{broken");
    AccountHistory().Add("M3");
    EXPECT_EQ(History(), "M3");
}

} // namespace
