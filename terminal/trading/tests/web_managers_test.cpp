// The shop windows against the stand-in business server: their page addresses and the page
// groups their buttons show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/identity.h"
#include "foundation/tests/install_tree.h"
#include "terminal/trading/web_managers.h"
#include "tools/standin/testing/standin.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

using standin::Rule;

// Server and seam are members, so each test starts with its own request log and its own dialog
// answers.
class WebManagersTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        ui::test::EnsureApplication();
        UseServersAt(server_.Port());
        UserIdentity::SetUserId("M1001", "secret", "", 0, "");
        const std::string page = "<html><head><meta charset=\"gbk\"></head><body>商城首页</body></html>";
        server_.Script({Rule::For("/hy/UserHYFee.aspx").Body(page), Rule::For("/CL/CLlist.aspx").Body(page)});
    }
    // Runs the dialog; `act` sees it shown.
    template <class D> void Run(std::function<void(D&)> act) {
        // The handler refers to `act`, which lives as long as this call; a later modal dialog
        // needs a new answer first, as the next Run sets.
        seam_.AnswerModal([&](ui::Dialog& dialog) {
            // The cast is unchecked and holds because the dialog run below is a D.
            act(static_cast<D&>(dialog));
            return ui::IDCANCEL;
        });
        D dialog;
        dialog.DoModal();
    }
    standin::StandinServer server_;
    ui::RecordingSeam seam_;
};

TEST_F(WebManagersTest, EachShopAsksForItsPageWithTheUserAndARandomNumber) {
    // The two pages spell their key differently, "appkey=" and "appKey=", and the match below is
    // case-sensitive.
    const struct {
        const char* page;
        const char* key;
    } shops[] = {{"/hy/UserHYFee.aspx", "appkey="}, {"/CL/CLlist.aspx", "appKey="}};
    Run<CDlgModelManager>([](CDlgModelManager& shop) {
        EXPECT_EQ(shop.GetWindowText(), u"模型商城"_s);
        EXPECT_NE(shop.Browser().GetPlainText().indexOf(u"商城首页"_s), -1);
    });
    Run<CDlgPolicyManager>([](CDlgPolicyManager& shop) { EXPECT_EQ(shop.GetWindowText(), u"策略管理"_s); });
    for (const auto& shop : shops) {
        const auto requests = server_.RequestsTo(shop.page);
        // Exactly one request means that opening a shop loads its page once; stopping here also
        // guards the access to the first element.
        ASSERT_EQ(requests.size(), 1u) << shop.page;
        // The value is "M1001|<number>", encoded; the password is not in it.
        const std::string query = requests[0].query;
        // MatchesRegex must fit the whole query, so any added parameter would fail. "%7C" is the
        // encoded "|", as in "appKey=M1001%7C123".
        EXPECT_THAT(query, testing::MatchesRegex(std::string(shop.key) + "M1001%7C[0-9]+")) << query;
    }
}

TEST_F(WebManagersTest, TheButtonsShowAndHideThePageWithoutReloadingIt) {
    Run<CDlgPolicyManager>([](CDlgPolicyManager& shop) {
        // Saved before the first click, so the picture shows the window as it opens.
        ui::Window_SavePng(shop,
                           QString::fromStdString(std::string(SUITE_OUT_DIR) + "/../policy_manager.png"));
        EXPECT_TRUE(shop.Browser().IsWindowVisible());
        shop.ClickButton(1010); // 我的购物车
        // Hiding is tested through the browser's visibility, and the next click must bring the
        // same page back.
        EXPECT_FALSE(shop.Browser().IsWindowVisible());
        shop.ClickButton(1009); // 策略商城
        EXPECT_TRUE(shop.Browser().IsWindowVisible());
        shop.ClickButton(1039); // 我的策略库
        EXPECT_FALSE(shop.Browser().IsWindowVisible());
        shop.ClickButton(1040); // 编辑策略: nothing
        // The button must not close the dialog either.
        EXPECT_FALSE(shop.HasEnded());
    });
    // Counted after the page was hidden, shown and hidden again: still the single request from
    // opening.
    EXPECT_EQ(server_.RequestsTo("/CL/CLlist.aspx").size(), 1u);
}

} // namespace
