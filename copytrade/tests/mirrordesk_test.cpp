// The copy-trading window offscreen on the engine, the simulated exchange server and the
// stand-in: the account grids from documentary.db, the run-state toggles and their main-account
// check, the 20-account limit, the records and lists panes, the curves and the keys.
#include <gmock/gmock.h>

#include <QDir>
#include <QWidget>

#include "copy_fixture.h"
#include "copytrade/app/grid_cell_button.h"
#include "copytrade/app/mirrordesk_app.h"
#include "copytrade/app/mirrordesk_dlg.h"
#include "copytrade/app/window_tables.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "tools/testing/test_deadline.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"

// Qt's own worker pool (image conversions of the large windows) hands its tasks over inside the
// Qt libraries, which the thread checker does not see into.
extern "C" const char* __tsan_default_suppressions() {
    // The sanitizer's runtime finds this hook by its plain C name, hence the extern "C". Each
    // entry ends in a newline and silences a race report when a frame of its stacks lies in the
    // named library.
    return "race:libQt6Core.so\nrace:libQt6Gui.so\n";
}

namespace copytest {
namespace {

using namespace Qt::StringLiterals;
using Pane = CMirrordeskDlg::Pane;
using ui::SeamRecord;

// Takes UTF-16 literals, so the Chinese texts expected here do not depend on the encoding the
// compiler gives narrow strings. The text must end in a zero, as a literal does.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Runs the window against a live copy engine. SetUp stores two accounts, a test calls Open and
// then WhenLoggedIn, and from there it drives the window through its handlers directly (Press,
// OnTabCommand, OnTimer), while the seam records and answers message boxes, menus and modal
// dialogs. Open must come before any helper that reads window_, which is null until then.
class MirrordeskTest : public CopyEngineTest {
protected:
    void SetUp() override {
        // The Qt application has to exist before the first widget is made.
        ui::test::EnsureApplication();
        CopyEngineTest::SetUp();
        // Stored before the window opens: f1 running, P100 paused.
        ASSERT_TRUE(Qry_OpenCopyDb());
        // The second argument is the paused flag. It decides the run state WhenLoggedIn later
        // expects: false gives f1 运行中, true gives P100 已停止.
        ASSERT_GT(Qry_AddOneRecord(F1(), false), 0);
        ASSERT_GT(Qry_AddOneRecord(P100(), true), 0);
        Qry_CloseCopyDb();
    }
    void TearDown() override {
        // The window works on the engine, so it goes before the base class takes the engine down.
        // Left to the fixture's destructor, it would outlive the engine, because members are
        // destroyed after TearDown has run.
        window_.reset();
        CopyEngineTest::TearDown();
    }
    void Open(QSize size = {1366, 768}) {
        window_ = std::make_unique<CMirrordeskDlg>("u1");
        window_->CreateModeless();
        window_->GetWidget()->resize(size);
        ui::test::ProcessEvents();
        // Drops what was recorded while the window opened, so that a test counts the messages,
        // menus and dialogs of its own actions.
        seam_.Clear();
    }
    // The grid's data rows, each "key|login|run".
    std::vector<std::string> Rows(Pane pane) {
        // Row 0 is the header, so the data starts at row 1 and a grid without accounts gives an
        // empty vector. A row reads like "1|f1|已登录|运行中", the first four cells joined by bars.
        auto& grid = window_->Grid(pane);
        std::vector<std::string> rows;
        for (int r = 1; r < grid.GetRowCount(); ++r)
            rows.push_back(ui::Text_ToGbk(grid.GetItemText(r, 0) + "|" + grid.GetItemText(r, 1) + "|" +
                                          grid.GetItemText(r, 2) + "|" + grid.GetItemText(r, 3)));
        return rows;
    }
    // Waits for the engine first and for the grids second, since the window takes a login over
    // some time after the engine has it. A failed ASSERT leaves this helper but not the calling
    // test.
    void WhenLoggedIn() {
        ASSERT_TRUE(WaitUntil([] { return Qry_IsAccountLogin("f1") && Qry_IsAccountLogin("P100"); }));
        ASSERT_TRUE(ui::test::WaitUntil(
            [&] {
                // Compares whole grids, so it holds only while each has its one stored account in
                // its first run state. Call it before a test adds accounts or toggles them.
                return Rows(Pane::Broker) == std::vector<std::string>{"1|f1|已登录|运行中"} &&
                       Rows(Pane::Product) == std::vector<std::string>{"1|P100|已登录|已停止"};
            },
            static_cast<int>(suite_testing::Scaled(10s).count())));
    }
    // Hands the press handler the centre of a cell, as a mouse click would. If the grid has no
    // such cell its rectangle is invalid, and the point (5, 400) is used instead, which stands for
    // a press below the last row.
    void Press(Pane pane, int row, int col, bool right = false) {
        const QRect cell = window_->Grid(pane).GetCellRect(row, col);
        window_->OnAccountPress(pane, cell.isValid() ? cell.center() : QPoint(5, 400), right);
    }
    // Reads the message texts and then empties the seam, so the next call reports just what came
    // after this one. Recorded menus and dialogs go with them, so look at those first.
    QStringList Messages() {
        const QStringList texts = seam_.MessageTexts();
        seam_.Clear();
        return texts;
    }
    // Writes a picture for a person to look at; the test checks that it could be written, not what
    // it shows. The 50 ms of event handling let pending layout and painting finish first.
    void Save(const QString& name) {
        const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
        QDir().mkpath(folder);
        ui::test::ProcessEvents(50);
        EXPECT_TRUE(ui::Window_SavePng(*window_, folder + u"/"_s + name));
    }

    // Declared before window_, so it is destroyed after it and a closing window can still reach
    // it.
    ui::RecordingSeam seam_;
    std::unique_ptr<CMirrordeskDlg> window_;
};

TEST_F(MirrordeskTest, TheGridsShowTheStoredAccountsAndFollowTheirLogins) {
    Open();
    EXPECT_EQ(window_->GetWindowText(), U(u"雀弓跟单系统-u1"));
    WhenLoggedIn();
    for (Pane pane : {Pane::Product, Pane::Broker}) {
        auto& grid = window_->Grid(pane);
        EXPECT_EQ(grid.GetItemText(0, 3), U(u"运行状态"));
        // A cell type set on the cell marks it as a button; the login cell beside it has none and
        // is plain text.
        EXPECT_NE(grid.GetCellType(1, 3), nullptr) << "the run state is a button cell";
        EXPECT_EQ(grid.GetCellType(1, 2), nullptr);
        EXPECT_FALSE(grid.IsCellEditable(1, 3));
    }
    // The left column keeps 298 pixels at every size; the right one takes the rest.
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        window_->GetWidget()->resize(size);
        ui::test::ProcessEvents();
        const auto& panes = window_->PaneRects();
        // The left column is cut into three equal parts below the first 45 pixels. With a client
        // height of 768, a is 723 / 3 = 241, and the first pane runs from y 45 to y 285.
        const int h = window_->GetClientRect().height(), a = (h - 45) / 3;
        // QRect built from two points includes both corners, so x from 2 to 299 makes the 298
        // pixels of the column.
        EXPECT_EQ(panes[0], QRect(QPoint(2, 45), QPoint(299, 44 + a)));
        EXPECT_EQ(panes[1].width(), 298);
        // right() is the last column inside the pane. In a client 1366 wide that is 1363, which
        // leaves a margin of two pixels, 1364 and 1365.
        EXPECT_EQ(panes[3].right(), window_->GetClientRect().width() - 3);
    }
}

TEST_F(MirrordeskTest, TogglesNeedTheMainAccountAndChangeOnlyTheirGrid) {
    Open();
    WhenLoggedIn();
    // No main account: the message, nothing changed.
    Press(Pane::Broker, 1, 3);
    // The tab command is refused as well as the single toggle, so the list expected next holds the
    // same message twice, once for each attempt.
    window_->OnTabCommand(4);
    EXPECT_EQ(Messages(), QStringList(2, U(u"还没有启动跟单,请启动跟单并登陆主账户再重试!")));
    EXPECT_EQ(Rows(Pane::Broker), std::vector<std::string>{"1|f1|已登录|运行中"});

    LoginMain();
    // Column 3 is the run state, and a left press on it flips the state. Two presses bring f1 back
    // to 运行中, the state the later checks start from.
    Press(Pane::Broker, 1, 3);
    EXPECT_EQ(Rows(Pane::Broker), std::vector<std::string>{"1|f1|已登录|已停止"});
    Press(Pane::Broker, 1, 3);
    EXPECT_EQ(Rows(Pane::Broker), std::vector<std::string>{"1|f1|已登录|运行中"});
    window_->OnTabCommand(1); // 全启动 of the product tab
    EXPECT_EQ(Rows(Pane::Product), std::vector<std::string>{"1|P100|已登录|运行中"});
    window_->OnTabCommand(2); // 全停止 of the product tab: the broker grid stays
    EXPECT_EQ(Rows(Pane::Product), std::vector<std::string>{"1|P100|已登录|已停止"});
    EXPECT_EQ(Rows(Pane::Broker), std::vector<std::string>{"1|f1|已登录|运行中"});
    // With the main account logged in, none of the four changes above may raise a message.
    EXPECT_TRUE(Messages().isEmpty());

    // A header cell or below the last row: no toggle, no selection, no menu.
    Press(Pane::Broker, 0, 3);
    // The broker grid has one account, so row 5 does not exist and Press falls back to its point
    // below the rows.
    Press(Pane::Broker, 5, 3);
    Press(Pane::Product, 0, 1, true);
    EXPECT_EQ(Rows(Pane::Broker), std::vector<std::string>{"1|f1|已登录|运行中"});
    EXPECT_EQ(window_->SelectedAccount(), "");
    EXPECT_TRUE(seam_.RecordsOf(SeamRecord::Kind::Menu).empty());

    // The account menu: 删除用户 at once, the grid refilled.
    seam_.AnswerMenu(CMirrordeskDlg::kIdDeleteUser);
    // The menu opens and is answered inside this right press, which is why its answer was set
    // beforehand.
    Press(Pane::Broker, 1, 1, true);
    const auto menus = seam_.RecordsOf(SeamRecord::Kind::Menu);
    // ASSERT rather than EXPECT, because the next line reads the first element.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].text, U(u"删除用户|修改数据|重新登录"));
    EXPECT_TRUE(Rows(Pane::Broker).empty());
    Save(u"mirrordesk_running.png"_s);
}

TEST_F(MirrordeskTest, AddUserStopsAtTwentyListedAccounts) {
    Open();
    WhenLoggedIn();
    // These 17 accounts and the two stored ones make 19, one below the limit. Their ids differ (x0
    // to x16) and their company is one that does not exist, yet they are listed and count.
    for (int i = 0; i < 17; ++i) {
        DtaryUserInfo u = F1();
        u.strFutCom = "无此公司";
        u.strId = "x" + std::to_string(i);
        ASSERT_TRUE(Qry_LoginUser(u, false));
    }
    // Sets the change flag and calls the timer handler by hand, so the grids are refilled now and
    // the test need not wait for the timer.
    g_bAccountChanged = true;
    window_->OnTimer(CMirrordeskDlg::kAccountTimer);
    ASSERT_EQ(Rows(Pane::Broker).size() + Rows(Pane::Product).size(), 19u);
    // The answer is set before the click, since the dialog is answered while the click is handled.
    // Cancelling adds no account, so the count stays at 19.
    seam_.AnswerModal([](ui::Dialog& dlg) {
        EXPECT_EQ(dlg.GetTemplateId(), 3001);
        return ui::IDCANCEL;
    });
    window_->ClickButton(CMirrordeskDlg::kIdAddUser);
    EXPECT_EQ(seam_.RecordsOf(SeamRecord::Kind::Modal).size(), 1u);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    DtaryUserInfo last = F1();
    last.strFutCom = "无此公司";
    // An id not used by x0 to x16, so this is one more listed account, the twentieth.
    last.strId = "x19";
    ASSERT_TRUE(Qry_LoginUser(last, false));
    g_bAccountChanged = true;
    window_->OnTimer(CMirrordeskDlg::kAccountTimer);
    // Forgets the dialog of the first click, so that what follows is judged on the second click
    // alone.
    seam_.Clear();
    window_->ClickButton(CMirrordeskDlg::kIdAddUser);
    EXPECT_EQ(Messages(), QStringList{U(u"最多可添加20个用户")});
    EXPECT_TRUE(seam_.RecordsOf(SeamRecord::Kind::Modal).empty());
}

TEST_F(MirrordeskTest, ACopyShowsInTheRecordsAndTheOrdersFollowTheConnection) {
    Open();
    WhenLoggedIn();
    EXPECT_FALSE(window_->GetWindowText().contains(U(u"主账户已登录")));
    LoginMain();
    // The title says the main account is logged in.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return window_->GetWindowText().endsWith(U(u"  主账户已登录")); },
                                    static_cast<int>(suite_testing::Scaled(10s).count())));
    StartSessions();
    auto& tabs = window_->RecordsTabs();
    auto& grid = window_->RecordsGrid();
    // The header is the one row counted here.
    EXPECT_EQ(grid.GetRowCount(), 1) << "no account row before its first snapshot is shown";
    owner1_.Order(CMD_OPEN_LONG, "rb2505", 1, 3500);
    // The main order is awaited first and its copy second; the records tab is read after both,
    // when the copy already exists.
    ASSERT_EQ(MainOrders(1).size(), 1u);
    ASSERT_TRUE(WaitUntil([] { return Sent().size() == 1; }));
    tabs.SetActiveTab(2);
    EXPECT_EQ(tabs.GetTabLabel(2), U(u"跟单纪录"));
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetItemText(0, 1), U(u"跟单账户"));
    EXPECT_EQ(grid.GetItemText(1, 1), u"f1"_s);
    EXPECT_EQ(grid.GetItemText(1, 2), u"rb2505"_s);
    EXPECT_EQ(grid.GetItemText(1, 3), U(u"开多"));
    EXPECT_EQ(grid.GetItemText(1, 5), u"3503.00"_s); // the ask 3501 and 2 ticks
    EXPECT_EQ(grid.GetItemText(1, 6), u"1"_s);
    EXPECT_EQ(grid.GetItemText(0, 8), U(u"状态"));
    // The first column has its own beige background, while the data cells beside it are white.
    EXPECT_EQ(grid.GetItemBkColour(1, 0), kNoteBeige);
    EXPECT_EQ(grid.GetItemBkColour(1, 1), 0xFFFFFFu);
    Save(u"mirrordesk_copy_records.png"_s);
    tabs.SetActiveTab(1);
    EXPECT_EQ(grid.GetItemText(1, 1), u"f1"_s);
    Save(u"mirrordesk_received_fills.png"_s);
    tabs.SetActiveTab(0);
    // The report is filled anew on each poll, because its rows depend on what has arrived by then.
    // It is complete with three rows: the header and two more.
    ASSERT_TRUE(ui::test::WaitUntil([&] {
        window_->FillRecordsPane(U(u"运行情况"));
        return grid.GetRowCount() == 3;
    }));
    Save(u"mirrordesk_run_report.png"_s);

    // f1 rests an order at the exchange; selecting f1 asks its connection for its orders, and
    // the orders tab follows the answer on the window's timer.
    owner1_.Order(CMD_OPEN_LONG, "rb2510", 2, 3000);
    // The count covers the whole session, so the second entrust message is the one for rb2510,
    // after the copy of rb2505.
    ASSERT_EQ(RecorderOf(0).WaitFor(MSG_ENTRUST, 2).size(), 2u);
    window_->ListsTabs().SetActiveTab(1);
    // No account is selected yet, so the table holds its header alone. This is the baseline for
    // the wait for two rows below.
    ASSERT_EQ(window_->ListsTable().size(), 1u);
    // A left press on the account column selects the account; it does not toggle its run state.
    Press(Pane::Broker, 1, 1);
    EXPECT_EQ(window_->SelectedAccount(), "f1");
    ASSERT_TRUE(ui::test::WaitUntil([&] { return window_->ListsTable().size() == 2; },
                                    static_cast<int>(suite_testing::Scaled(10s).count())));
    const auto& row = window_->ListsTable()[1];
    InstrumentRecord rb2510;
    ASSERT_TRUE(CFuturesInstrumentInfo::GetInstrumentInfo("rb2510", rb2510));
    // The last two cells differ from run to run, so they are compared with themselves, and the
    // order number is then checked for not being empty. The name comes from the catalogue instead
    // of a literal.
    EXPECT_EQ(row, (std::vector<std::string>{"1", "rb2510", rb2510.displayName, "买", "开", "3000.00", "2", "", "委托",
                                             row[9], row[10]}));
    EXPECT_FALSE(row[9].empty()) << "the order number";

    // For a person: every tab at both screen sizes, and the money curve window.
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        window_->GetWidget()->resize(size);
        const QString tag = QString::number(size.width());
        for (int i = 0; i < 3; ++i) {
            tabs.SetActiveTab(i);
            Save(u"mirrordesk_"_s + tag + u"_records_"_s + QString::number(i) + u".png"_s);
        }
        for (int i = 0; i < 5; ++i) {
            window_->ListsTabs().SetActiveTab(i);
            Save(u"mirrordesk_"_s + tag + u"_lists_"_s + QString::number(i) + u".png"_s);
        }
    }
}

TEST_F(MirrordeskTest, TheCurveComesFromTheServerAndTheMoneyCurveWindowOpensMaximised) {
    // Scripted before the window opens, so the rules are in place for the first requests. The last
    // rule answers just the query for f1 and kind 4; in its texts field 3 is the time and field 5
    // the value.
    standin_.Script({standin::Rule::For("/login/firmLogin.ashx").Body("银河期货|f2|1"),
                     standin::Rule::For("/market/get_lastest_tick_data").Body(LatestTicks()),
                     standin::Rule::For("/trade/GetOrderMa.ashx")
                         .Query("appkey=f1|4")
                         .Body("{\"data\":[\"a|b|c|1735780200|e|1200\",\"a|b|c|1735780100|e|1100\"]}")});
    Open();
    WhenLoggedIn();
    Press(Pane::Broker, 1, 1);
    // The server's last text first.
    EXPECT_EQ(window_->CurvePoints(),
              (std::vector<records::CurvePoint>{{1100, 1735780100}, {1200, 1735780200}}));
    window_->OpenMoneyCurve();
    CMoneyCurveDlg* money = window_->MoneyCurve();
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->GetWidget()->isMaximized());
    EXPECT_EQ(money->GetWindowText(), U(u"实时资金曲线"));
    ui::test::ProcessEvents(50);
    EXPECT_EQ(money->Curve().GetRectInParent(), money->GetClientRect()) << "the curve fills the maximised window";
    EXPECT_TRUE(ui::Window_SavePng(*money, QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots/mirrordesk_money_curve.png"_s));
    // Leaves the maximised state and gives the window a size of its own. The second open must find
    // this same window again, which is why the old pointer is still used after it.
    money->ShowWindow(ui::SW_RESTORE);
    money->GetWidget()->resize(800, 500);
    window_->OpenMoneyCurve();
    EXPECT_FALSE(money->GetWidget()->isMaximized()) << "later opens keep its size";
    EXPECT_EQ(money->GetWidget()->size(), QSize(800, 500));
}

TEST_F(MirrordeskTest, AStalledServerHoldsASelectionNoLongerThanOneRequestMay) {
    // Sets the limit of one second for a request before the window and its sessions start to use
    // the server.
    UseServersAt(standin_.Port(), "[CopyTrade]\r\nQuoteWaitMs=2000\r\n[Limits]\r\nRequestMaxSeconds=1\r\n");
    standin_.Script({standin::Rule::For("/login/firmLogin.ashx").Body("银河期货|f2|1"),
                     standin::Rule::For("/trade/GetOrderMa.ashx").StallMs(60000).Body("{\"data\":[]}")});
    Open();
    WhenLoggedIn();
    window_->ListsTabs().SetActiveTab(0); // 模型运行, from the server
    // A steady clock, so that a change of the system time cannot distort the measured wait.
    const auto start = std::chrono::steady_clock::now();
    Press(Pane::Broker, 1, 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bound lies well above the one second a request may take and far below the 60 seconds of
    // the stall, so it fails if the selection waits for the server's answer.
    EXPECT_LT(waited, suite_testing::Scaled(3s));
    // The selection stands although its data did not come; the table and the curve just stay
    // empty.
    EXPECT_EQ(window_->SelectedAccount(), "f1");
    EXPECT_EQ(window_->ListsTable().size(), 1u) << "the header only";
    EXPECT_TRUE(window_->CurvePoints().empty());
    Press(Pane::Product, 1, 1); // the window still answers
    EXPECT_EQ(window_->SelectedAccount(), "P100");
}

TEST_F(MirrordeskTest, EnterAndEscapeKeepTheWindowOpen) {
    Open();
    // These two keys commonly close a dialog, and this window is meant to run until it is closed
    // on purpose.
    ui::test::SendKey(*window_, Qt::Key_Escape);
    ui::test::SendKey(*window_, Qt::Key_Return);
    EXPECT_FALSE(window_->HasEnded());
}

// The installed program: one instance per user and edition. A second start for the same user
// ends at once (handing its user to the first, which raises its window); another user's runs.
TEST(MirrordeskProgram, OneInstanceRunsPerUser) {
    // Set before the first start, so that the programs run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The process id makes the user names unique, so two runs of this test at the same time share
    // neither an instance name nor a user folder.
    const std::string suffix = std::to_string(platform::CurrentProcessId());
    const std::string users[] = {"j5a" + suffix, "j5b" + suffix};
    for (const std::string& user : users) {
        const std::filesystem::path dir = std::filesystem::path(SUITE_OUT_DIR) / "user" / user;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(std::filesystem::path(SUITE_OUT_DIR) / "resource/Template/documentary.db",
                                   dir / "documentary.db", std::filesystem::copy_options::overwrite_existing);
    }
    // The user name comes first, followed by two pairs of host and port, all separated by bars.
    const auto argument = [](const std::string& user) { return user + "|127.0.0.1|1|127.0.0.1|1"; };
    // Sends to the user's instance until one takes the message, which shows that the program holds
    // its name and listens.
    const auto listening = [](const std::string& user) {
        return suite_testing::WaitUntil(
            [&] { return platform::InstanceLock::SendToRunningInstance(Mirrordesk_InstanceName(user), ""); },
            std::chrono::seconds(20));
    };
    const pid_t first = platform::StartProgram(MIRRORDESK, {argument(users[0])});
    ASSERT_GT(first, 0);
    // The second start must wait for this. Otherwise both programs would race for the name and the
    // second could become the running one.
    ASSERT_TRUE(listening(users[0]));
    // Starts at -1, so the 0 expected below must come from the program that ended.
    int code = -1;
    const pid_t again = platform::StartProgram(MIRRORDESK, {argument(users[0])});
    ASSERT_TRUE(platform::WaitProgramFor(again, static_cast<int>(suite_testing::Scaled(20s).count()), code));
    EXPECT_EQ(code, 0);
    const pid_t other = platform::StartProgram(MIRRORDESK, {argument(users[1])});
    EXPECT_TRUE(listening(users[1])) << "another user's instance runs beside the first";
    // A wait of zero only asks for the state: false means that the process has not ended.
    EXPECT_FALSE(platform::WaitProgramFor(first, 0, code)) << "the first still runs";
    for (pid_t pid : {first, other}) {
        platform::TerminateProcess(pid);
        // Waits for the end after the terminate request, so neither program is still using its
        // folder when the folders are removed.
        platform::WaitProgram(pid);
    }
    for (const std::string& user : users) {
        // With an error code, a folder that cannot be removed does not throw and fail the test.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(SUITE_OUT_DIR) / "user" / user, ec);
    }
}

TEST(MirrordeskTables, DirectionCycleAndModeTexts) {
    const std::pair<int, const char*> directions[] = {{1, "开空"}, {2, "平空"}, {3, "开多"},
                                                      {4, "平多"}, {0, "无信号"}, {5, "无信号"}};
    // Codes 1 to 4 have a text each; 0 and 5, on either side of that range, show that other codes
    // read 无信号.
    for (const auto& [d, text] : directions)
        EXPECT_STREQ(Copy_DirectionText(d), text) << d;
    // The second argument is the unit in seconds: 60 reads as minutes and 86400 as days, with the
    // count put in front.
    EXPECT_EQ(Copy_CycleText(5, 60), "5 分钟");
    EXPECT_EQ(Copy_CycleText(1, 86400), "1 日");
    EXPECT_STREQ(Copy_RunModeText(1), "全自动");
    EXPECT_STREQ(Copy_RunModeText(3), "无效");
    // A refused copy reads refused, with the broker's reason.
    const std::pair<CopyOrderStatus, const char*> states[] = {
        {kCopySent, "已发送"}, {kCopyAccepted, "未成交"}, {kCopyFilled, "已成交"}, {kCopyCancelled, "已撤单"}};
    // The status message is filled in on purpose: for these four states it must not appear in the
    // text.
    for (const auto& [status, text] : states) {
        CopyTradeRecord copy;
        copy.nStatus = status;
        copy.strStatusMsg = "ignored";
        EXPECT_EQ(Copy_StateText(copy), text) << status;
    }
    CopyTradeRecord refused;
    refused.nStatus = kCopyRefused;
    refused.strStatusMsg = "CTP:资金不足";
    EXPECT_EQ(Copy_StateText(refused), "已拒绝:CTP:资金不足");
    // Without a reason the text ends after the state, with no colon left over.
    refused.strStatusMsg.clear();
    EXPECT_EQ(Copy_StateText(refused), "已拒绝");
    EXPECT_EQ(CGridCellButton::TextColor(U(u"运行中")), ui::Rgb(255, 0, 0));
    EXPECT_EQ(CGridCellButton::TextColor(U(u"已停止")), ui::Rgb(0, 0, 255));
    EXPECT_NE(CGridCellButton::FaceColor(true), CGridCellButton::FaceColor(false));
}

} // namespace
} // namespace copytest
