#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTextBrowser>
#include <QUrl>

#include "catalogue_fixture.h"
#include "dialogs/strategy_browser.h"
#include "dialogs_fixture.h"
#include "foundation/download_links.h"
#include "foundation/message_box_hook.h"
#include "foundation/user_databases.h"
#include "foundation/zip_pack.h"
#include "platform/tests/temp_dir.h"

using namespace Qt::StringLiterals;

namespace dialogs_test {
namespace {

using standin::Rule;
using testing::ElementsAre;
using testing::IsEmpty;

// The strategy list page of the business server: a strategy link, the same link of another
// host, a link in other letter case and an ordinary page.
std::string ListPage(int port) {
    // The relative links take the host and port of the page, so they count as the business
    // server's. The absolute one has the right port too and differs in the host name alone.
    return "<html><head><meta charset=\"gbk\"></head><body><h3>策略列表</h3>"
           "<p><a href=\"/CL/CLFile.aspx?id=7&name=MACross\">均线交叉</a></p>"
           "<p><a href=\"http://localhost:" +
           std::to_string(port) +
           "/CL/CLFile.aspx?id=9&name=Evil\">别处的策略</a></p>"
           "<p><a href=\"/CL/clfile.aspx?id=7\">小写</a></p>"
           "<p><a href=\"/CL/CLFile.aspx?id=8&name=Gone\">已下架</a></p></body></html>";
}

class BrowserTest : public CatalogueUiTest {
protected:
    void SetUp() override {
        CatalogueUiTest::SetUp();
        File_InitUserDb("u1");
        // The package: the plug-in and its description, whose first word names the strategy.
        std::filesystem::create_directories(files_.File("src"));
        std::filesystem::create_directories(files_.File("pages"));
        platform::WriteFile(files_.File("src/MACross.so"), "plug-in bytes");
        platform::WriteFile(files_.File("src/MACross.txt"), "MACross/3/MACross.zep/1/5,10/N,M/0/均线交叉/5/1/均线金叉做多 说明\r\n");
        // The archive goes into the folder the server is opened on next, so the id=7 rule can name
        // it as plain pkg.cz.
        ASSERT_TRUE(Zip_CompressFolder(files_.File("src"), files_.File("pages/pkg.cz")));
        pages_ = std::make_unique<standin::StandinServer>(files_.File("pages"));
        pages_->Script({Rule::For("/CL/CLlist.aspx").ContentType("text/html").Body(ListPage(pages_->Port())),
                        Rule::For("/CL/CLFile.aspx").Query("id=7&name=MACross").File("pkg.cz"),
                        Rule::For("/CL/CLFile.aspx").Query("id=8&name=Gone").Status(404).Body("gone"),
                        Rule::For("/CL/clfile.aspx").ContentType("text/html").Body("<p>lower-case page</p>")});
        // The pages' server is the business server.
        const std::string port = std::to_string(pages_->Port());
        // The port is known only once the server exists, so config.ini is written here, ahead of
        // File_Init.
        platform::WriteFile(File("config/config.ini"), "[BusinessServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                                           "\r\n[MqttServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                                           "\r\n[DataServer]\r\nIP=127.0.0.1\r\nPort=" + port +
                                                           "\r\n[Defaults]\r\nPolicyLinkPrefix=http://127.0.0.1:" + port + "\r\n");
        ASSERT_TRUE(File_Init());
        Sys_SetMessageBoxHook([this](const std::string& text) { messages_.push_back(text); });
        host_.Create({}, ui::WS_VISIBLE, QRect(0, 0, 640, 420), nullptr);
        ASSERT_TRUE(browser_.Create({}, ui::WS_VISIBLE, QRect(0, 0, 640, 420), &host_, 1001));
        base_ = "http://127.0.0.1:" + port;
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is.
        Sys_SetMessageBoxHook(nullptr);
        CatalogueUiTest::TearDown();
    }
    void Click(const std::string& href) {
        auto* widget = qobject_cast<QTextBrowser*>(browser_.GetWidget());
        ASSERT_NE(widget, nullptr);
        // The signal carries the href as given, relative or absolute, without a real mouse click.
        // The tests look at the results straight after, so the handling has to finish within this
        // emit.
        Q_EMIT widget->anchorClicked(QUrl(QString::fromStdString(href)));
    }
    std::vector<std::wstring> DownloadRows() {
        std::vector<std::wstring> names, links;
        std::vector<int> times;
        // The call fills three lists, but the tests compare only the names.
        File_GetDataFromDownloadLink(names, links, times, "u1");
        return names;
    }
    std::size_t PackageRequests() { return pages_->RequestsTo("/CL/CLFile.aspx").size(); }

    // Declared ahead of pages_, so the folder is still there while the server that reads from it
    // is destroyed.
    platform::TempDir files_;
    std::unique_ptr<standin::StandinServer> pages_;
    std::vector<std::string> messages_;
    // Declared ahead of browser_, so the parent window outlives its child.
    ui::Wnd host_;
    CMySimpleBrowser browser_;
    std::string base_;
};

TEST_F(BrowserTest, AStrategyLinkOfTheBusinessServerIsImportedOnceAndTheBrowserStaysOnItsPage) {
    // The query holds a bare '|'; the location checks below expect the address back unchanged.
    const QString list = QString::fromStdString(base_ + "/CL/CLlist.aspx?appKey=u1|x");
    ASSERT_TRUE(browser_.Navigate(list));
    EXPECT_TRUE(browser_.GetPlainText().contains(u"策略列表"_s));
    SaveSnapshot(host_, "strategy_browser.png");

    Click("/CL/CLFile.aspx?id=7&name=MACross");
    EXPECT_THAT(messages_, ElementsAre("策略导入成功!"));
    EXPECT_EQ(PackageRequests(), 1u);
    EXPECT_TRUE(std::filesystem::exists(File("system/user/u1/MACross.so")));
    EXPECT_TRUE(File_UserFormulaExists("MACross", "u1"));
    EXPECT_THAT(DownloadRows(), ElementsAre(L"MACross"));
    EXPECT_EQ(browser_.GetStrategyName(), L"MACross");
    // A successful import clears the link but keeps the strategy name.
    EXPECT_THAT(browser_.GetCapturedLink(), IsEmpty());
    EXPECT_EQ(browser_.GetLocationUrl(), list);

    // The same link again downloads again; the import refuses and records nothing.
    messages_.clear();
    Click("/CL/CLFile.aspx?id=7&name=MACross");
    EXPECT_THAT(messages_, ElementsAre("策略已存在！"));
    EXPECT_EQ(PackageRequests(), 2u);
    EXPECT_THAT(DownloadRows(), ElementsAre(L"MACross"));
    // The refused import leaves the link captured, in the absolute form it was resolved to.
    EXPECT_EQ(browser_.GetCapturedLink(), QString::fromStdString(base_ + "/CL/CLFile.aspx?id=7&name=MACross").toStdWString());
    EXPECT_EQ(browser_.GetLocationUrl(), list);
}

TEST_F(BrowserTest, OtherHostsAndFailedDownloadsImportNothingAndOtherLinksNavigate) {
    const QString list = QString::fromStdString(base_ + "/CL/CLlist.aspx");
    ASSERT_TRUE(browser_.Navigate(list));
    // Another host's strategy link is never fetched.
    Click("http://localhost:" + std::to_string(pages_->Port()) + "/CL/CLFile.aspx?id=9&name=Evil");
    EXPECT_THAT(messages_, ElementsAre("下载策略失败！"));
    EXPECT_EQ(PackageRequests(), 0u);
    // A refused download leaves the page and imports nothing.
    messages_.clear();
    Click("/CL/CLFile.aspx?id=8&name=Gone");
    EXPECT_THAT(messages_, ElementsAre("下载策略失败！"));
    // A lower bound only: the test does not fix how many attempts a failed download makes.
    EXPECT_GE(PackageRequests(), 1u);
    EXPECT_FALSE(File_UserFormulaExists("Gone", "u1"));
    EXPECT_THAT(DownloadRows(), IsEmpty());
    EXPECT_EQ(browser_.GetLocationUrl(), list);
    // The page name in other letter case is an ordinary link.
    messages_.clear();
    Click("/CL/clfile.aspx?id=7");
    // The capture compares the page name by letter case, so this link brings neither a download
    // nor a message.
    EXPECT_THAT(messages_, IsEmpty());
    EXPECT_EQ(browser_.GetLocationUrl(), QString::fromStdString(base_ + "/CL/clfile.aspx?id=7"));
    EXPECT_TRUE(browser_.GetPlainText().contains(u"lower-case page"_s));
}

} // namespace
} // namespace dialogs_test
