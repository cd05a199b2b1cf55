/*
 * Checks the stored login identity and the table of server request paths, both state of the whole
 * process reached without an object. The identity tests run in the install tree because setting a
 * user also writes log lines, which they read back. What one test sets is still there for the
 * next, so each starts by setting the values it compares against.
 */
#include "foundation/identity.h"

#include <gtest/gtest.h>

#include "foundation/default_settings.h"
#include "foundation/request_paths.h"
#include "install_tree.h"

namespace {

class IdentityTest : public InstallTreeTest {};

TEST_F(IdentityTest, PreLoginAccountNeverOverwritesARealLogin) {
    UserIdentity::SetUserId("trader01", "secretpw", "2.0", 2, "2024-03-05");
    // The password decides: with an empty one the pre-login account changes none of the five
    // values, while with its own password, below, it replaces the login and resets the front index
    // to 0.
    UserIdentity::SetUserId(DefaultPreLoginAccount(), "", "", 0, "");
    EXPECT_EQ(UserIdentity::GetUserId(), "trader01");
    EXPECT_EQ(UserIdentity::GetUserKey(), "secretpw");
    EXPECT_EQ(UserIdentity::GetSoftVersion(), "2.0");
    EXPECT_EQ(UserIdentity::GetCompileTime(), "2024-03-05");
    EXPECT_EQ(UserIdentity::GetQuoteFrontIndex(), 2);

    UserIdentity::SetUserId(DefaultPreLoginAccount(), DefaultPreLoginPassword(), "", 0, "");
    EXPECT_EQ(UserIdentity::GetUserId(), DefaultPreLoginAccount());
    EXPECT_EQ(UserIdentity::GetUserKey(), DefaultPreLoginPassword());
    EXPECT_EQ(UserIdentity::GetQuoteFrontIndex(), 0);

    // The password is never logged.
    EXPECT_EQ(LogText().find("secretpw"), std::string::npos);
    EXPECT_EQ(LogText().find(DefaultPreLoginPassword()), std::string::npos);
    EXPECT_NE(LogText().find("<CFuturesInstrumentInfo::SetUserId>:trader01"), std::string::npos);
    EXPECT_NE(LogText().find("=2.0 \xB0\xE6\xB1\xBE\r\n"), std::string::npos);
    EXPECT_EQ(LogText().find("\r\n\r\n"), std::string::npos) << "one line end a line";
}

TEST_F(IdentityTest, UserIdThatCannotNameAFolderIsRefused) {
    UserIdentity::SetUserId("good", "pw", "1", 0, "");
    // Each refused id must leave the earlier login whole, so "good" is expected after every round.
    for (const char* bad : {"", "..", "../etc", "a/b", "a\\b", "x\ny"}) {
        UserIdentity::SetUserId(bad, "pw2", "2", 1, "");
        EXPECT_EQ(UserIdentity::GetUserId(), "good") << bad;
    }
    EXPECT_EQ(LogText().find("x\ny"), std::string::npos); // the refusal cannot forge a log line
    UserIdentity::SetQuoteFrontIndex(-1);
    EXPECT_EQ(UserIdentity::GetQuoteFrontIndex(), -1);
}

// Data_InitRequestPaths follows each change of edition before a path is read. The %s marks stay in
// the returned text for the caller to fill.
TEST(RequestPaths, FollowTheMarketEdition) {
    Data_SetMarketEdition(1);
    Data_InitRequestPaths();
    EXPECT_EQ(Data_GetMarketEdition(), 1);
    EXPECT_EQ(Data_GetRequestPath(kPathGoods), "hy/RecGoods.ashx?AppKey=1");
    EXPECT_EQ(Data_GetRequestPath(kPathDomainList), "domain/domainlist.ashx?AppKey=1");
    EXPECT_EQ(Data_GetRequestPath(kPathContractDay), "hy/RecContractDay.ashx?AppKey=%s|1");
    EXPECT_EQ(Data_GetRequestPath(kPathMainIndex), "webjson_wpqh/%s-f.json");
    EXPECT_EQ(Data_GetRequestPath(kPathWorkList), "hy/RecWorkList.ashx?t=%s&wtype=0&AppKey=1");
    EXPECT_EQ(Data_GetRequestPath(kPathServerOrders), "Trade/RecOrder.ashx?data=%s");
    // An index without a path gives an empty string, as does the main index under edition 2 below.
    EXPECT_EQ(Data_GetRequestPath(6), "");
    Data_SetMarketEdition(0);
    Data_InitRequestPaths();
    EXPECT_EQ(Data_GetRequestPath(kPathMainIndex), "webjson/%s-f.json");
    EXPECT_EQ(Data_GetRequestPath(kPathGoods), "hy/RecGoods.ashx?AppKey=0");
    Data_SetMarketEdition(2);
    Data_InitRequestPaths();
    EXPECT_EQ(Data_GetRequestPath(kPathMainIndex), "");
}

} // namespace
