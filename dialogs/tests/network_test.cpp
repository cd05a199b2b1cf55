#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "catalogue_fixture.h"
#include "dialogs/network_page.h"
#include "dialogs/settings_dlg.h"
#include "dialogs_fixture.h"
#include "foundation/json_files.h"
#include "foundation/network_check.h"
#include "foundation/text_helpers.h"
#include "terminal/controls/list_grids.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

using standin::Rule;
using testing::ElementsAre;

TEST(NetWorkGradeTest, RoundTripsAreGradedInSteps) {
    // Both ends of the steps are covered: 124 is still 较差 while 125 is 极差, and 25 is 良好 while 24
    // is 极好. Below zero, -1 reads as a timeout and -2 gives an empty text.
    const std::pair<int, const char16_t*> cases[] = {
        {125, u"极差"}, {124, u"较差"}, {100, u"较差"}, {99, u"差"},   {75, u"差"},        {74, u"一般"},
        {50, u"一般"},  {49, u"良好"},  {25, u"良好"},  {24, u"极好"}, {0, u"极好"}, {-1, u"测试超时"}, {-2, u""}};
    for (const auto& [ms, grade] : cases)
        EXPECT_EQ(NetWork_Grade(ms), QString::fromUtf16(grade)) << ms;
}

class NetworkPageTest : public CatalogueUiTest {
protected:
    void SetUp() override {
        CatalogueUiTest::SetUp();
        std::string list = refdata_test::Fixture("serverdata.json");
        // The list is a fixture with a placeholder for the port, which differs from run to run.
        Fun_ReplaceAll(list, "STANDIN_PORT", std::to_string(server_.Port()));
        serverList_ = Rule::For("/domain/domainlist.ashx").Body(list);
        // Called on the worker of a refresh, so it must not run while a test touches echoes_ or
        // reply_.
        SysPing_SetEchoForTesting([this](const std::string& address) {
            echoes_.push_back(address);
            return reply_;
        });
    }
    void TearDown() override {
        // The echo function captures this fixture; a worker still running would call it after it
        // is taken away or write to a destroyed vector.
        ASSERT_TRUE(ui::test::WaitUntil([] { return !CDlgNetWorkStat::IsRefreshing(); }));
        SysPing_SetEchoForTesting({});
        CatalogueUiTest::TearDown();
    }
    // Refreshes and waits for the results to reach the list.
    static void Refresh(CDlgNetWorkStat& page) {
        page.ClickButton(CDlgNetWorkStat::kIdRefresh);
        // The load column is empty until the first results arrive. On a later refresh it still
        // holds the old text, so this wait suits a first refresh only.
        ASSERT_TRUE(ui::test::WaitUntil([&] { return !CDlgNetWorkStat::IsRefreshing() && !page.List().GetItemText(0, 4).isEmpty(); }));
        ui::test::ProcessEvents(50);
    }
    static std::vector<QString> Column(CCommonOperList& list, int col) {
        std::vector<QString> texts;
        for (int item = 0; item < list.GetItemCount(); ++item)
            texts.push_back(list.GetItemText(item, col));
        return texts;
    }
    static void ClickItem(CCommonOperList& list, int item) {
        // Looks for the row by trying each pixel line downwards at x = 20, so the test needs no
        // row height or header size.
        for (int y = 0; y < list.GetClientRect().height(); ++y)
            if (list.HitTest(QPoint(20, y)) == item) {
                ui::test::Click(list, QPoint(20, y));
                return;
            }
        ADD_FAILURE() << "no item " << item;
    }
    Rule serverList_;
    platform::IcmpEchoReply reply_{platform::IcmpEchoStatus::kAnswered, 25, 64};
    std::vector<std::string> echoes_; // written by the worker, read once it has finished
};

TEST_F(NetworkPageTest, ARefreshMeasuresEachIpOnceAndTheLoadOfEachServer) {
    server_.Script({serverList_,
                    Rule::For("/market/get_push_server_clients").Body(R"({"client_num":30,"max_client_num":120})")});
    CDlgSettingMain dialog;
    RunThroughSeam<CDlgSettingMain>(seam_, dialog, [&](CDlgSettingMain& d) {
        ui::HTREEITEM item = d.Tree().GetRootItem();
        while (item && d.Tree().GetItemText(item) != u"网络状态"_s)
            item = d.Tree().GetNextSiblingItem(item);
        ASSERT_NE(item, nullptr);
        d.Tree().SelectItem(item);
        d.OnTreeClick(item);
        // A second click on the same tree item must not add rows; the count below is taken after
        // both.
        d.OnTreeClick(item);
        auto* page = dynamic_cast<CDlgNetWorkStat*>(d.Pages().GetPage("CDlgNetWorkStat"));
        ASSERT_NE(page, nullptr);
        CCommonOperList& list = page->List();
        // The last server of the list shows first.
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_THAT(Column(list, 1), ElementsAre(u"127.0.0.1"_s, u"127.0.0.1"_s));
        // The name in the lower row, kept to tell the two servers apart at the end.
        const QString first = list.GetItemText(1, 0);

        Refresh(*page);
        EXPECT_THAT(echoes_, ElementsAre("127.0.0.1")); // one ip, one echo
        EXPECT_THAT(Column(list, 2), ElementsAre(u"25ms"_s, u"25ms"_s));
        EXPECT_THAT(Column(list, 3), ElementsAre(u"良好"_s, u"良好"_s));
        // The stand-in answers; the second server (port 1) refuses.
        EXPECT_THAT(Column(list, 4), ElementsAre(u"0.00%"_s, u"25.00%"_s));
        const auto queries = server_.RequestsTo("/market/get_push_server_clients");
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].query, "userid=u1&token=0000000");
        SaveSnapshot(d, "settings_network.png");

        // No echo and a server without clients.
        reply_ = {platform::IcmpEchoStatus::kNoAnswer, 0, 0};
        // A maximum of 0 has to give 0.00% and not a division by zero.
        server_.Script({Rule::For("/market/get_push_server_clients").Body(R"({"client_num":30,"max_client_num":0})")});
        page->ClickButton(CDlgNetWorkStat::kIdRefresh);
        // The load texts are already filled from the first refresh, so the wait is for the new
        // grade.
        ASSERT_TRUE(ui::test::WaitUntil([&] { return list.GetItemText(0, 3) == u"测试超时"_s; }));
        EXPECT_THAT(Column(list, 2), ElementsAre(u""_s, u""_s));
        EXPECT_THAT(Column(list, 4), ElementsAre(u"0.00%"_s, u"0.00%"_s));

        // The choice moves with the clicked row and goes into sysset.json.
        ClickItem(list, 1);
        page->ClickButton(CDlgNetWorkStat::kIdSwitch);
        // Column 5 marks the chosen server: the mark sits on one row and moves with each switch.
        EXPECT_THAT(Column(list, 5), ElementsAre(u""_s, u"是"_s));
        ClickItem(list, 0);
        page->ClickButton(CDlgNetWorkStat::kIdSwitch);
        EXPECT_THAT(Column(list, 5), ElementsAre(u"是"_s, u""_s));
        EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"下回启动时将会连接新设置的服务器"_s, u"下回启动时将会连接新设置的服务器"_s));
        Json::Value sysset;
        ASSERT_TRUE(JsonDocFile::Load(File("config/sysset.json"), sysset));
        EXPECT_EQ(ui::Text_FromGbk(sysset["SelectedServer"].asString()), list.GetItemText(0, 0));
        // The last switch was made on the upper row, so the saved name must not be that of the
        // lower one.
        EXPECT_NE(list.GetItemText(0, 0), first);
        d.ClickButton(ui::IDCANCEL);
    });
}

TEST_F(NetworkPageTest, TheRealEchoOfTheLoopbackIsShownWithItsGrade) {
    // Takes away the function set by SetUp, so the real ICMP echo is used.
    SysPing_SetEchoForTesting({});
    server_.Script({serverList_,
                    Rule::For("/market/get_push_server_clients").Body(R"({"client_num":1,"max_client_num":4})")});
    CDlgNetWorkStat page(nullptr);
    ASSERT_TRUE(page.CreateModeless());
    Refresh(page);
    CCommonOperList& list = page.List();
    const int roundTrip = NetWork_RoundTrip("127.0.0.1");
    // Where this process may open no ICMP socket the echo fails, which the page shows as such.
    EXPECT_GE(roundTrip, -1);
    // A failed echo (-1) leaves the round trip column empty; the grade column tells of the
    // timeout.
    EXPECT_EQ(list.GetItemText(1, 2), roundTrip == -1 ? QString() : QString::number(roundTrip) + u"ms"_s);
    EXPECT_EQ(list.GetItemText(1, 3), NetWork_Grade(roundTrip));
    // 1 of 4 clients is 25.00%: the load does not depend on whether the echo worked.
    EXPECT_EQ(list.GetItemText(1, 4), u"25.00%"_s);
    page.DestroyWindow();
}

} // namespace
} // namespace dialogs_test
