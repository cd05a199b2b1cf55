#include <gtest/gtest.h>
#include <json/json.h>

#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "foundation/network_check.h"
#include "foundation/text_helpers.h"
#include "messagecentre/message_store.h"
#include "messagecentre/msg_viewer.h"
#include "messagecentre/notehub_dlg.h"
#include "platform/process.h"
#include "smtp_sinks.h"
#include "sqlite_test_support.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/thread_cpu.h"
#include "ui/metrics.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace fs = std::filesystem;
using suite_testing::Scaled;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr const char* kStore = "system/error/notehub.db";

// The cast is needed because char8_t is a type of its own; the bytes stay as they are.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds quiet = 10s) {
    return ui::test::WaitUntil(done, static_cast<int>(Scaled(quiet).count()));
}

std::vector<QString> Column(CCommonOperList& list, int col) {
    std::vector<QString> texts;
    for (int item = 0; item < list.GetItemCount(); ++item)
        texts.push_back(list.GetItemText(item, col));
    return texts;
}

// A client point on the row `item` of the list.
QPoint PointOnRow(CCommonOperList& list, int item) {
    // Goes down pixel by pixel until the hit test names the row, so neither the header nor the row
    // height has to be known. The 2 extra pixels move off the row's upper edge. A row that is not
    // in view gives (-1, -1).
    for (int y = 0; y < list.GetClientRect().height(); ++y)
        if (list.HitTest(QPoint(20, y)) == item) return QPoint(20, y + 2);
    return QPoint(-1, -1);
}

// Echo answers the network watch gets, in order; answered once the script is spent.
class EchoScript {
public:
    // Echoes past `answers` are answered; with `holdAfter` each of them waits for Release() first.
    explicit EchoScript(std::vector<bool> answers = {}, bool holdAfter = false)
        : answers_(std::move(answers)), held_(holdAfter) {
        // The echo is asked for on the watch's thread while the test reads the count and releases
        // from its own, hence the lock around everything.
        SysPing_SetEchoForTesting([this](const std::string&) {
            std::unique_lock guard(lock_);
            const bool scripted = asked_ < answers_.size();
            const bool answered = scripted ? answers_[asked_] : true;
            ++asked_;
            // The echo is counted before it waits, so Asked() includes one that is still held. The
            // wait gives up the lock meanwhile, which lets Asked() and Release() through.
            if (!scripted) released_.wait(guard, [this] { return !held_; });
            platform::IcmpEchoReply reply;
            reply.status =
                answered ? platform::IcmpEchoStatus::kAnswered : platform::IcmpEchoStatus::kNoAnswer;
            reply.roundTripMs = 1;
            return reply;
        });
    }
    ~EchoScript() {
        // Frees an echo that is still waiting before the hook is taken away; its thread could not
        // be joined otherwise. The hook refers to this object and must not outlive it.
        Release();
        SysPing_SetEchoForTesting({});
    }
    std::size_t Asked() {
        std::lock_guard guard(lock_);
        return asked_;
    }
    void Release() {
        {
            std::lock_guard guard(lock_);
            // Stays false from here on, so later echoes pass without waiting.
            held_ = false;
        }
        released_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    std::vector<bool> answers_;
    std::size_t asked_ = 0;
    bool held_;
};

class NotehubWindowTest : public DatabaseTest {
protected:
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        s_certs = std::make_unique<sinks::CertificateFolder>("notehub-certs-");
        // Issued for the address that WriteSettings names as the mail host, as a certificate check
        // compares the two.
        s_cert = s_certs->Make("good", "IP:127.0.0.1");
    }
    static void TearDownTestSuite() { s_certs.reset(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        Msg_CloseStore();
        g_nCurrentRecord = 0;
        ASSERT_FALSE(s_cert.certFile.empty()) << "the openssl tool made no certificate";
        // User and password must match those that WriteSettings puts into the mail account.
        sink_ = std::make_unique<sinks::AiosmtpdSink>(PathOf("sink"), s_cert, "robot", "s3cret");
        ASSERT_TRUE(sink_->started);
    }
    void TearDown() override {
        // Null when the test never opened the window. Quit comes first because it joins the
        // threads, which use the window and the store; it also runs after tests that have already
        // ended the window.
        if (dialog_ != nullptr) {
            dialog_->Quit();
            dialog_->DestroyWindow();
            dialog_.reset();
        }
        Msg_CloseStore();
    }

    // The servers at the stand-in (business and notice server), mail through the sink, and
    // the periods of `more`.
    void WriteSettings(int serverPort, const std::string& more = {}) {
        // The [Notehub] header comes last so that the lines of `more` fall into that section.
        // CaFile names the test's own certificate, which no system store knows.
        UseServersAt(serverPort,
                     "[Mail]\r\nCaFile=" + s_cert.certFile +
                         "\r\n[MailAccount1]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(sink_->Port()) +
                         "\r\nSender=robot@sink.test\r\nUser=robot\r\nPassword=s3cret\r\n[Notehub]\r\n" +
                         more);
    }
    void NotifyList(const std::string& account, const std::string& list) {
        WriteFile("user/" + account + "/NotehubNotifyList.json", "{\"" + account + "\":\"" + list + "\"}");
    }
    CNotehubDlg& Open() {
        // The settings are read here, so WriteSettings has to run before Open().
        dialog_ = std::make_unique<CNotehubDlg>(Notehub_LoadSettings());
        EXPECT_TRUE(dialog_->CreateModeless());
        return *dialog_;
    }
    std::vector<Json::Value> Mails() const {
        std::vector<Json::Value> mails;
        for (const std::string& text : sink_->Mails()) {
            Json::Value mail;
            Json::Reader().parse(text, mail);
            mails.push_back(mail);
        }
        return mails;
    }
    static void WriteRows(const std::string& user, int rows, int level) {
        // Returns after the writer has exited, so its rows are in the store by then. They are
        // described "row 0", "row 1" and so on, counted anew in each call.
        const int code = platform::RunProgramAndWait(
            MESSAGECENTRE_EVENT_WRITER,
            {InstallTreeTest::PathOf(""), user, std::to_string(rows), std::to_string(level)});
        ASSERT_EQ(code, 0) << "the writer failed";
    }

    static inline std::unique_ptr<sinks::CertificateFolder> s_certs;
    static inline sinks::Certificate s_cert;
    std::unique_ptr<sinks::AiosmtpdSink> sink_;
    std::unique_ptr<CNotehubDlg> dialog_;
    standin::StandinServer server_;
    EchoScript echoes_;
};

TEST_F(NotehubWindowTest, StartShowsTheNewest500AndEveryLaterRowArrivesAndIsMailedWhileTheDrainIsOff) {
    WriteSettings(server_.Port());
    NotifyList("acct01", "ops@sink.test;");
    ASSERT_EQ(Msg_OpenStore("acct01"), 1);
    // 800 rows against a limit of 500: the window must load d301 to d800, with d800 at index 0 and
    // d301 at index 499.
    RunSql(kStore,
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 800) insert into "
           "message(event, level, description, time, userid, msgid, msg_status) select 'e', '0', 'd' || i, "
           "'2026-01-01 00:00:00', 'acct01', '', '' from n");
    Msg_CloseStore();
    CNotehubDlg& dlg = Open();
    ASSERT_EQ(dlg.SystemList().GetItemCount(), 500);
    EXPECT_EQ(dlg.SystemList().GetItemText(0, 2), u"d800"_s) << "newest on top";
    EXPECT_EQ(dlg.SystemList().GetItemText(499, 2), u"d301"_s);
    EXPECT_EQ(dlg.SystemList().GetItemText(0, 1), u"普通"_s);
    EXPECT_EQ(dlg.ActivityList().GetItemCount(), 0);

    // The box is ticked at the start, so one click switches the drain off and the next one on
    // again.
    dlg.ClickButton(CNotehubDlg::kIdAutoRefresh);
    ASSERT_EQ(dlg.IsDlgButtonChecked(CNotehubDlg::kIdAutoRefresh), ui::BST_UNCHECKED);
    WriteRows("acct01", 150, 0);
    ASSERT_TRUE(WaitFor([&] { return sink_->Took(150); }, 120s)) << sink_->Mails().size();
    // The mails show that the rows have been picked up. This extra time is longer than the 1000 ms
    // between drains, so a drain that still ran would have filled the list by now.
    ui::test::ProcessEvents(static_cast<int>(Scaled(1500ms).count()));
    EXPECT_EQ(dlg.SystemList().GetItemCount(), 500) << "nothing is shown while the drain is off";

    dlg.ClickButton(CNotehubDlg::kIdAutoRefresh);
    ASSERT_TRUE(WaitFor([&] { return dlg.SystemList().GetItemCount() == 650; }));
    const std::vector<QString> shown = Column(dlg.SystemList(), 2);
    // The newest row is on top: index 0 shows "row 149", index 149 shows "row 0", and the rows
    // loaded at the start follow from index 150.
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], u"row "_s + QString::number(149 - i));
    EXPECT_EQ(shown[150], u"d800"_s);

    const std::vector<Json::Value> mails = Mails();
    ASSERT_EQ(mails.size(), 150u) << "each new row is mailed once, the stored ones never";
    std::set<std::string> bodies;
    for (const Json::Value& mail : mails) {
        EXPECT_EQ(mail["subject"].asString(), Utf8(u8"acct01交易事件"));
        EXPECT_EQ(mail["rcpt_tos"][0].asString(), "ops@sink.test");
        // Only the first line of the mail's text is the description, so the rest is cut off at the
        // line end. A set is enough as the order is not checked: 150 mails with 150 different
        // texts mean one mail for each row.
        bodies.insert(
            mail["parts"][0]["text"].asString().substr(0, mail["parts"][0]["text"].asString().find('\r')));
    }
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(bodies.count("row " + std::to_string(i)), 1u) << i;
}

TEST_F(NotehubWindowTest, RowsOfASecondProcessComeOnTopAndFlashAndPopUpByLevel) {
    WriteSettings(server_.Port());
    CNotehubDlg& dlg = Open();
    struct Case {
        int level;
        bool activity;
        bool flashes;
        bool popsUp;
    };
    // Level 0 only adds a row, 1 also flashes, 2 also pops up, and 3 does the same as 2 but goes
    // to the activity list.
    for (const Case& c : {Case{0, false, false, false}, Case{1, false, true, false},
                          Case{2, false, true, true}, Case{3, true, true, true}}) {
        SCOPED_TRACE(c.level);
        CCommonOperList& list = c.activity ? dlg.ActivityList() : dlg.SystemList();
        // Levels 0 to 2 share one list and their rows stay, so each case counts from what is
        // already there.
        const int before = list.GetItemCount();
        WriteRows("acct01", 1, c.level);
        // The shipped periods: 100 ms between the store's polls, 1000 ms between drains.
        ASSERT_TRUE(WaitFor([&] { return list.GetItemCount() == before + 1; }, 1500ms));
        EXPECT_EQ(list.GetItemText(0, 2), u"row 0"_s);
        EXPECT_EQ(dlg.Flashing(), c.flashes);
        EXPECT_EQ(dlg.Popup() != nullptr, c.popsUp);
        if (c.popsUp) {
            EXPECT_EQ(dlg.Popup()->Title(), u"重要消息"_s);
            EXPECT_TRUE(dlg.Popup()->Body().contains(u"row 0"_s));
            EXPECT_TRUE(dlg.Popup()->Link().isEmpty()) << "an event row has no notice page";
            const QRect corner = dlg.Popup()->GetWindowRect();
            EXPECT_EQ(corner.bottomRight(), ui::WorkArea().bottomRight());
            ui::Window_SavePng(*dlg.Popup(), QString::fromStdString(PathOf("popup.png")));
            // Closed here so that the next case starts without a popup.
            ui::PostMessage(dlg.Popup()->GetSafeHwnd(), ui::kWmClose);
            ASSERT_TRUE(WaitFor([&] { return dlg.Popup() == nullptr; }));
        }
        // A double click on the tray icon ends the flashing but leaves the icon in place; the next
        // case then starts from a quiet state.
        dlg.OnTrayNotify(ui::WM_LBUTTONDBLCLK);
        EXPECT_FALSE(dlg.Flashing());
        EXPECT_TRUE(dlg.Tray().IsShown());
    }
}

TEST_F(NotehubWindowTest, ANoticeBecomesAnUnreadRowMailedToTheAccountAndItsPageMarksTheRightRowRead) {
    // Notice 7 is unread (status 0) and notice 8 already read (status 1), so only the first may
    // become a row. The server's texts are sent in GBK, as the conversion around them shows.
    server_.Script({
        standin::Rule::For("/Notice/GetNoticeRows.ashx").Body("2"),
        standin::Rule::For("/Notice/GetNotice.ashx").Body(Fun_Utf8ToGbk(Utf8(u8R"({"ALLData":[
                {"title":"新版本发布","status":"0","id":7,"createtime":"2026-12-01 09:00:00","level":"3"},
                {"title":"旧公告","status":"1","id":8,"createtime":"2026-11-01 09:00:00","level":"3"}]})"))),
        standin::Rule::For("/Notice/infoE.aspx")
            .Body(Fun_Utf8ToGbk(
                Utf8(u8"<html><head><meta charset=\"gbk\"></head><body>公告正文</body></html>")))
            .ContentType("text/html"),
    });
    WriteSettings(server_.Port(), "NoticePeriodMs=200\r\n");
    NotifyList("acct01", "ops@sink.test;");
    // A row of the account read at start makes it known to the notice thread.
    ASSERT_EQ(Msg_OpenStore("acct01"), 1);
    ASSERT_EQ(Msg_Add("交易事件", 0, "登录", ""), 1);
    Msg_CloseStore();
    CNotehubDlg& dlg = Open();

    const QString title = u"新版本发布"_s;
    ASSERT_TRUE(WaitFor([&] { return dlg.ActivityList().GetItemCount() == 1; }));
    EXPECT_EQ(dlg.ActivityList().GetItemText(0, 2), title);
    EXPECT_EQ(dlg.ActivityList().GetItemText(0, 4), u"acct01"_s);
    EXPECT_EQ(dlg.ActivityList().GetItemText(0, 5), u"7"_s);
    EXPECT_EQ(dlg.ActivityList().GetItemText(0, 6), u"未读"_s);
    EXPECT_EQ(dlg.UnreadCount(), 1);
    EXPECT_EQ(dlg.GetDlgItemText(CNotehubDlg::kIdUnread), u"1"_s);
    ASSERT_NE(dlg.Popup(), nullptr);
    // The page address is made of the server, the account and the notice id, joined as acct01|7.
    const QString pageUrl = u"http://127.0.0.1:%1/Notice/infoE.aspx?appKey=acct01|7"_s.arg(server_.Port());
    EXPECT_EQ(dlg.Popup()->Link(), pageUrl);
    ASSERT_TRUE(WaitFor([&] { return sink_->Took(1); }, 30s));
    const Json::Value mail = Mails()[0];
    EXPECT_EQ(mail["subject"].asString(), Utf8(u8"acct01通知事件"));
    EXPECT_EQ(mail["rcpt_tos"][0].asString(), "ops@sink.test");
    EXPECT_TRUE(mail["parts"][0]["text"].asString().starts_with(Utf8(u8"新版本发布")));
    EXPECT_EQ(QueryRows(kStore, "select count(*) from message where msgid = '8'"),
              std::vector<std::string>{"0"})
        << "a read notice stores no row";
    const std::vector<standin::RecordedRequest> polls = server_.RequestsTo("/Notice/GetNotice.ashx");
    ASSERT_FALSE(polls.empty());
    EXPECT_TRUE(polls[0].query.starts_with("appKey=acct01&t=")) << polls[0].query;
    // Later replies repeat the notices: nothing is added.
    ASSERT_TRUE(WaitFor([&] { return server_.RequestsTo("/Notice/GetNotice.ashx").size() >= 3; }));
    ui::test::ProcessEvents(static_cast<int>(Scaled(1200ms).count()));
    EXPECT_EQ(dlg.ActivityList().GetItemCount(), 1);

    ui::RecordingSeam seam;
    CCommonOperList& list = dlg.ActivityList();
    QString viewed;
    QString page;
    // Runs in place of the modal viewer, while the double click below is still being handled.
    // Address and text are copied out because the viewer exists only during this call.
    seam.AnswerModal([&](ui::Dialog& viewer) {
        viewed = static_cast<CDlgMsgViewer&>(viewer).PageUrl();
        page = static_cast<CDlgMsgViewer&>(viewer).Browser().GetPlainText();
        // Rows come in above the clicked one while the page is open.
        Msg_Add("通知事件", 3, "above", "");
        Msg_Add("通知事件", 3, "above", "");
        // The two new rows must be in the list before the viewer closes: they push the clicked row
        // from index 0 to index 2, which is what the checks below rely on.
        WaitFor([&] { return list.GetItemCount() == 3; });
        return ui::IDCANCEL;
    });
    // The activity list is on the second tab, which has to be in front for the click.
    dlg.Tabs().SetActiveTab(1);
    ui::test::DoubleClick(list, PointOnRow(list, 0));
    EXPECT_EQ(viewed, pageUrl);
    EXPECT_TRUE(page.contains(u"公告正文"_s)) << page.toStdString();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 2), title);
    EXPECT_EQ(list.GetItemText(2, 6), u"已读"_s);
    // A row from Msg_Add has no msgid and no status, so this column stays blank unless the wrong
    // row was marked.
    EXPECT_EQ(list.GetItemText(0, 6), QString()) << "the row now at the clicked index is left alone";
    EXPECT_EQ(dlg.UnreadCount(), 0);
    // The mark must reach the database too, not just the list, or the notice would count as unread
    // at the next start.
    EXPECT_EQ(QueryRows(kStore, "select msg_status from message where userid = 'acct01' and msgid = '7'"),
              std::vector<std::string>{"1"});
}

TEST_F(NotehubWindowTest, TheCrashListGivesOneAlertPerAccountToItsListAndIsLeftEmpty) {
    WriteSettings(server_.Port(), "CrashPeriodMs=100\r\n");
    NotifyList("a", "ops-a@sink.test;");
    NotifyList("b", "ops-b@sink.test;");
    // Two accounts, each closed by a semicolon: one mail for each, in the order of the list, and
    // only to that account's own addresses.
    WriteFile("system/error/crash.txt", "a;b;");
    Open();
    ASSERT_TRUE(WaitFor([&] { return sink_->Took(2); }, 30s));
    const std::vector<Json::Value> mails = Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]["subject"].asString(), Utf8(u8"a账号异常退出消息"));
    EXPECT_EQ(mails[0]["rcpt_tos"][0].asString(), "ops-a@sink.test");
    EXPECT_TRUE(mails[0]["parts"][0]["text"].asString().starts_with(
        Utf8(u8"a账号遇到异常崩溃退出了,请立即确认重启!")));
    EXPECT_EQ(mails[1]["subject"].asString(), Utf8(u8"b账号异常退出消息"));
    EXPECT_EQ(mails[1]["rcpt_tos"][0].asString(), "ops-b@sink.test");
    EXPECT_EQ(ReadFile("system/error/crash.txt"), "");
    // With 100 ms between checks the crash list is looked at several more times here; an account
    // left in it would be mailed again.
    ui::test::ProcessEvents(static_cast<int>(Scaled(500ms).count()));
    EXPECT_EQ(sink_->Mails().size(), 2u) << "an empty list mails nothing";
}

TEST_F(NotehubWindowTest, PopupTextsAndTheirLinks) {
    WriteSettings(server_.Port());
    CNotehubDlg& dlg = Open();
    ui::RecordingSeam seam;
    struct Case {
        std::string text;
        bool shown;
        QString title, body, link;
        bool opens;
    };
    // The text is split at '#' into title, body and link, of which the last two may be missing.
    // Four parts are refused: the call still answers 1 but no popup appears. A file link is shown
    // like any other, yet a click on it opens nothing.
    const Case cases[] = {
        {"重要消息#网络状态已恢复", true, u"重要消息"_s, u"网络状态已恢复"_s, {}, false},
        {"标题", true, u"标题"_s, {}, {}, false},
        {"a#b#c#d", false, {}, {}, {}, false},
        {"重要消息#正文#file:///bin/sh", true, u"重要消息"_s, u"正文"_s, u"file:///bin/sh"_s, false},
        {"重要消息#正文#https://www.example.com/n?id=1", true, u"重要消息"_s, u"正文"_s,
         u"https://www.example.com/n?id=1"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Forgets the addresses opened in earlier cases, so the count below is this case's alone.
        seam.Clear();
        EXPECT_EQ(dlg.OnPopupText(c.text), 1);
        ASSERT_EQ(dlg.Popup() != nullptr, c.shown);
        if (!c.shown) continue;
        CMsgWindow& popup = *dlg.Popup();
        EXPECT_EQ(popup.Title(), c.title);
        EXPECT_EQ(popup.Body(), c.body);
        EXPECT_EQ(popup.Link(), c.link);
        // A click on the link button opens web pages only and closes the popup.
        const QPoint link = popup.Area(CMsgWindow::kLink).rect.center();
        ui::test::SendMouse(popup, ui::test::Mouse::LeftDown, link);
        ui::test::SendMouse(popup, ui::test::Mouse::LeftUp, link);
        // The popup closes after the click even when there is no link, and that leaves the next
        // case without one.
        ASSERT_TRUE(WaitFor([&] { return dlg.Popup() == nullptr; }));
        const auto opened = seam.RecordsOf(ui::SeamRecord::Kind::Url);
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opened[0].text, c.link);
        }
    }
    // Pressed on the close button and released over the title: nothing happens.
    dlg.OnPopupText("重要消息#一");
    ASSERT_NE(dlg.Popup(), nullptr);
    CMsgWindow* first = dlg.Popup();
    // Press and release must hit the same area to count as a click.
    ui::test::SendMouse(*first, ui::test::Mouse::LeftDown, first->Area(CMsgWindow::kClose).rect.center());
    ui::test::SendMouse(*first, ui::test::Mouse::LeftUp, first->Area(CMsgWindow::kTitle).rect.center());
    ui::test::ProcessEvents(50);
    ASSERT_EQ(dlg.Popup(), first);
    // While open, a new text replaces the old in place.
    dlg.OnPopupText("重要消息#二");
    EXPECT_EQ(dlg.Popup(), first);
    EXPECT_EQ(first->Body(), u"二"_s);
}

TEST_F(NotehubWindowTest, TheNetworkWatchWarnsAtTheThirdFailedEchoAndTellsTheRecovery) {
    // Two failures, a good echo, the third failure; then good echoes.
    // The good echoes wait until the warning is seen, so a slow window cannot miss it.
    EchoScript echoes({false, false, true, false}, true);
    WriteSettings(server_.Port(), "NetBadPeriodMs=20\r\nNetGoodPeriodMs=20\r\n");
    CNotehubDlg& dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return dlg.Popup() != nullptr; }));
    EXPECT_EQ(dlg.Popup()->Title(), u"重要消息"_s);
    EXPECT_EQ(dlg.Popup()->Body(), u"网络状态比较差，请检查网络。"_s);
    // The fifth echo may already be waiting and counted, hence at least 4 and not exactly 4.
    EXPECT_GE(echoes.Asked(), 4u);
    echoes.Release();
    // The recovery text may replace the warning in the popup that is still open, so the body is
    // compared and not the window.
    ASSERT_TRUE(
        WaitFor([&] { return dlg.Popup() != nullptr && dlg.Popup()->Body() == u"网络状态已恢复"_s; }));
    EXPECT_TRUE(dlg.Shared().netOk);
}

TEST_F(NotehubWindowTest, QuittingJoinsEveryThreadAndClosesTheStore) {
    WriteSettings(server_.Port());
    // Taken before the window opens, so that threads already running can be told from those it
    // starts.
    const std::set<pid_t> before = testsupport::CurrentThreadIds();
    CNotehubDlg& dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return testsupport::CurrentThreadIds().size() >= before.size() + 4; }));
    dlg.Quit();
    std::set<pid_t> left = testsupport::CurrentThreadIds();
    for (pid_t id : before)
        left.erase(id);
    std::vector<std::string> names;
    // Libraries may have started threads of their own meanwhile; only names with the nh- prefix
    // belong to the workers.
    for (pid_t id : left)
        if (std::string name = testsupport::ThreadName(id); name.starts_with("nh-")) names.push_back(name);
    // The message is evaluated only when the check fails, and then there is a first name.
    EXPECT_TRUE(names.empty()) << names.front();
    // A closed store answers -1, which serves here as the test for closed.
    EXPECT_EQ(Msg_LastId(), -1) << "the store is closed after the threads";
}

TEST_F(NotehubWindowTest, EnterAndEscapeHideTheWindowWithoutEndingIt) {
    WriteSettings(server_.Port());
    CNotehubDlg& dlg = Open();
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Shown again for each key, as the key before has put the window away.
        dlg.ShowWindow(ui::SW_SHOWNORMAL);
        ASSERT_TRUE(dlg.IsWindowVisible());
        ui::test::SendKey(dlg, key);
        ui::test::ProcessEvents(20);
        EXPECT_TRUE(dlg.IsWindow());
        EXPECT_FALSE(dlg.HasEnded());
        // Hidden and minimised are both accepted; what matters is that the window still exists and
        // has not ended.
        EXPECT_TRUE(!dlg.IsWindowVisible() || dlg.GetWidget()->isMinimized()) << key;
    }
    EXPECT_EQ(dlg.Tabs().GetTabLabel(0), u"系统消息"_s);
    EXPECT_EQ(dlg.Tabs().GetTabLabel(1), u"活动消息"_s);
    // The activity tab is in front after opening.
    EXPECT_EQ(dlg.Tabs().GetActiveTab(), 1);
}

TEST_F(NotehubWindowTest, TheTrayMenuShowsAndEndsTheWindowAndTheClearButtonEmptiesListsAndStore) {
    WriteSettings(server_.Port());
    ASSERT_EQ(Msg_OpenStore("acct01"), 1);
    ASSERT_EQ(Msg_Add("e", 0, "plain", ""), 1);
    // Level 3 with status "0" makes this an unread notice, the kind the counter starts with; the
    // plain row goes to the other list and does not count.
    MessageRow notice;
    notice.SetEvent("通知事件");
    notice.SetLevel(3);
    notice.SetDescription("activity");
    notice.SetUserId("acct01");
    notice.SetMsgId("5");
    notice.SetMsgStatus("0");
    ASSERT_EQ(Msg_Insert(notice), 1);
    // Closed again so that the window opens the store itself and loads both rows as it would at a
    // normal start.
    Msg_CloseStore();
    CNotehubDlg& dlg = Open();
    ASSERT_EQ(dlg.SystemList().GetItemCount(), 1);
    ASSERT_EQ(dlg.ActivityList().GetItemCount(), 1);
    ASSERT_EQ(dlg.UnreadCount(), 1) << "an unread notice stored before counts";
    dlg.ClickButton(CNotehubDlg::kIdClear);
    EXPECT_EQ(dlg.SystemList().GetItemCount(), 0);
    EXPECT_EQ(dlg.ActivityList().GetItemCount(), 0);
    EXPECT_EQ(QueryRows(kStore, "select count(*) from message"), std::vector<std::string>{"0"});
    EXPECT_EQ(dlg.UnreadCount(), 1) << "the counter stays";

    ui::RecordingSeam seam;
    dlg.ShowWindow(ui::SW_HIDE);
    // The answer is set before the right click because the menu is answered while OnTrayNotify
    // runs. The window was hidden just above, so the show/hide command must show it.
    seam.AnswerMenu(CNotehubDlg::kCmdShowHide);
    dlg.OnTrayNotify(ui::WM_RBUTTONDOWN);
    const auto menus = seam.RecordsOf(ui::SeamRecord::Kind::Menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].text, u"显示/隐藏|退出"_s);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // The exit command has to end the window, take the icon away and close the store, all before
    // OnTrayNotify returns.
    seam.AnswerMenu(CNotehubDlg::kCmdExit);
    dlg.OnTrayNotify(ui::WM_RBUTTONDOWN);
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_FALSE(dlg.Tray().IsShown());
    EXPECT_EQ(Msg_LastId(), -1) << "the store is closed";
}

TEST(NotehubProgram, ASecondStartOfTheEditionEndsAtOnce) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("notehub-program-" + std::to_string(getpid()));
    fs::create_directories(folder / "system/error");
    // The program runs as a copy inside the new folder, next to the system/error folder made for
    // its database and log.
    fs::copy_file(NOTEHUB_PROGRAM, folder / "Notehub", fs::copy_options::overwrite_existing);
    const std::string program = (folder / "Notehub").string();
    const pid_t first = platform::StartProgram(program, {}, folder.string());
    ASSERT_GT(first, 0);
    // The database file shows that the first program is up. Starting the second one earlier would
    // leave open which of the two came first.
    EXPECT_TRUE(
        suite_testing::WaitUntil([&] { return fs::exists(folder / "system/error/notehub.db"); }, 20s));
    int code = -1;
    const pid_t second = platform::StartProgram(program, {}, folder.string());
    ASSERT_GT(second, 0);
    EXPECT_TRUE(platform::WaitProgramFor(second, static_cast<int>(Scaled(20s).count()), code));
    EXPECT_EQ(code, 0);
    // A wait of 0 only asks whether the program has ended.
    EXPECT_FALSE(platform::WaitProgramFor(first, 0, code)) << "the first one still runs";
    std::ifstream log(folder / "system/error/message.txt", std::ios::binary);
    std::string line;
    // The first line must still be the first program's start message.
    std::getline(log, line);
    EXPECT_NE(line.find("<CNotehubApp::InitInstance>:" + std::string("消息中心启动")), std::string::npos)
        << "the second start emptied the log";
    kill(first, SIGTERM);
    // The program has to be gone before its folder is removed, since it may still write there
    // while it ends.
    platform::WaitProgram(first);
    std::error_code ec;
    // With the error code a failed clean-up does not throw and so does not fail the test.
    fs::remove_all(folder, ec);
}

} // namespace
