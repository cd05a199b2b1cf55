#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/app/bulk_build.h"
#include "editor/app/editor_startup.h"
#include "editor/app/main_frame.h"
#include "editor/app/opened_files.h"
#include "editor/app/scribwell_app.h"
#include "editor/app/windows_dlg.h"
#include "editor/store/script_build.h"
#include "editor/store/script_file.h"
#include "editor/tools/code_segments.h"
#include "editor/tools/code_segments_dlg.h"
#include "editor/views/class_view.h"
#include "editor/views/find_replace_dlg.h"
#include "editor/views/script_view.h"
#include "editor/views/tests/editor_ui_fixture.h"
#include "foundation/file_helpers.h"
#include "foundation/launcher.h"
#include "foundation/message_box_hook.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/test_deadline.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/resource.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

// The instance name of the editor of the install tree the tests run.
std::string InstalledEditor() {
    return Editor_InstanceName(std::filesystem::path(SCRIBWELL).parent_path().string());
}

bool WaitFor(const std::function<bool()>& done) {
    return suite_testing::WaitUntil(done, std::chrono::seconds(20));
}

QString Snapshots() {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    return folder;
}

// The frame with the popups over it (the completion list is a window of its own).
bool SaveWithPopups(CMainFrame& frame, const QString& path) {
    QWidget* window = frame.GetWidget();
    QImage image = window->grab().toImage();
    QPainter dc(&image);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible())
            dc.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), top->grab());
    dc.end();
    return image.save(path, "PNG");
}

// A user indicator 均线 of the user's catalogue, with its script file.
const char* const kMaRow =
    "insert into Function values('junxian_1', 3, 'junxian_1.zep', 0, '', '', 4, '均线', '', "
    "'', '', 5, 1, '');";
std::string MaScript() {
    return Fun_GbkToUtf8("参数声明\r\n    数值类型 N(5);\r\n编写开始\r\n    显示数值(\"MA\", "
                         "平均值(Close, N));\r\n编写结束\r\n");
}

class StartupTest : public InstallTreeTest {};

TEST_F(StartupTest, HandOverFileAndTitle) {
    ASSERT_TRUE(Editor_WriteHandOver("u1", "Two Words"));
    EXPECT_EQ(ReadFile("system/user/u1/policy_to_be_open.log"), "Two Words\r\n");
    EXPECT_EQ(Editor_TakeHandOver("u1"), "Two Words");
    EXPECT_FALSE(Exists("system/user/u1/policy_to_be_open.log"));
    EXPECT_EQ(Editor_TakeHandOver("u1"), "");
    EXPECT_EQ(Editor_MainTitle("u1"), "ZEP策略编辑器-u1");
    // One editor per program folder, whichever way the folder is written.
    EXPECT_EQ(Editor_InstanceName("/opt/zep/"), Editor_InstanceName("/opt/zep"));
    EXPECT_EQ(Editor_InstanceName("/opt/zep").rfind("Scribwell@", 0), 0u);
    EXPECT_NE(Editor_InstanceName("/opt/zep"), Editor_InstanceName("/opt/zep2"));
}

TEST_F(StartupTest, OpenedFileListKeepsEachNameOnceInOrder) {
    COpenedFileToJson list;
    list.Load("u1");
    EXPECT_TRUE(Exists("system/user/u1/OpenedFile.json")); // made with the empty list
    EXPECT_TRUE(list.GetList().empty());
    list.Add("A");
    list.Add("均线 B");
    list.Add("A");
    EXPECT_EQ(list.GetList(), (std::vector<std::string>{"A", "均线 B"}));
    EXPECT_NE(ReadFile("system/user/u1/OpenedFile.json").find("\"OpenedFileList\" : \"A|均线 B\""),
              std::string::npos);
    list.Remove("A");
    list.Remove("unknown");
    EXPECT_EQ(list.GetList(), (std::vector<std::string>{"均线 B"}));
    list.Remove("均线 B");
    EXPECT_TRUE(list.GetList().empty());
}

// The installed program, run from the install tree.
TEST(ScribwellProgram, EndsSilentlyWithoutItsArgument) {
    EXPECT_EQ(platform::RunProgramAndWait(SCRIBWELL, {}), 0);
}

class ScribwellProgramTest : public DatabaseTest {};

TEST_F(ScribwellProgramTest, ASecondStartHandsItsScriptToTheFirst) {
    const std::string user = "g3test" + std::to_string(platform::CurrentProcessId());
    const std::filesystem::path userDir = std::filesystem::path(SUITE_OUT_DIR) / "system/user" / user;
    std::filesystem::create_directories(userDir);
    std::filesystem::copy_file(std::filesystem::path(SUITE_OUT_DIR) / "resource/Template/userformula.db",
                               userDir / "userformula.db");
    RunSql((userDir / "userformula.db").string(), Fun_GbkToUtf8(kMaRow));
    ASSERT_EQ(Formula_WriteScriptFile(MaScript(), (userDir / "junxian_1.zep").string(), ""), 0);

    const std::string base = user + "|127.0.0.1|1|127.0.0.1|1";
    const pid_t first = platform::StartProgram(SCRIBWELL, {base});
    ASSERT_GT(first, 0);
    // Listening once it holds the instance lock; a request for another user changes nothing.
    EXPECT_TRUE(
        WaitFor([] { return platform::InstanceLock::SendToRunningInstance(InstalledEditor(), "someone-else"); }));
    EXPECT_EQ(platform::RunProgramAndWait(SCRIBWELL, {base + "|均线"}), 0);
    // The first instance reads the hand-over file, deletes it and opens the script.
    EXPECT_TRUE(WaitFor([&] {
        std::string opened;
        File_ReadWhole((userDir / "OpenedFile.json").string(), opened);
        return !std::filesystem::exists(userDir / "policy_to_be_open.log") &&
               opened.find("\"OpenedFileList\" : \"均线\"") != std::string::npos;
    }));
    platform::TerminateProcess(first);
    platform::WaitProgram(first);
    std::error_code ec;
    std::filesystem::remove_all(userDir, ec);
}

// The editor started as the terminal starts it, with only config/config.ini and the argument
// telling it where the servers are: the catalogue comes from the configured business server and
// no request goes to a server it was never told of.
class EditorStartupTest : public EditorUiTest {
protected:
    void SetUp() override {
        EditorUiTest::SetUp();
        Script_CloseDatabases(); // the start-up opens them itself
        std::string goods;
        ASSERT_TRUE(
            File_ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/refdata/goods.json", goods));
        server_.Script({standin::Rule::For("/hy/RecGoods.ashx").Body(goods)});
        const std::string port = std::to_string(server_.Port());
        const std::string dead = std::to_string(standin::DeadPort());
        // One script open at the last close, reopened by the start.
        CopyBuiltTo("resource/Template/userformula.db", "system/user/M1001/userformula.db");
        RunSql("system/user/M1001/userformula.db", Fun_GbkToUtf8(kMaRow));
        ASSERT_EQ(Formula_WriteScriptFile(MaScript(), PathOf("system/user/M1001/junxian_1.zep"), ""), 0);
        COpenedFileToJson opened;
        opened.Load("M1001");
        opened.Add("均线");
        WriteFile("config/config.ini", "[BusinessServer]\nIP=127.0.0.1\nPort=" + port +
                                           "\n[MqttServer]\nIP=127.0.0.1\nPort=" + dead +
                                           "\n[DataServer]\nIP=127.0.0.1\nPort=" + dead + "\n");
    }
    standin::StandinServer server_;
};

TEST_F(EditorStartupTest, TheStartUpSetsUpTheServersOfItsSettingsAndItsArgumentAndExitEndsIt) {
    // Another editor of this machine holds the one instance lock for its run.
    ASSERT_TRUE(WaitFor([] { return !platform::InstanceLock::SendToRunningInstance(InstalledEditor(), ""); }));
    const std::string argument = "M1001|127.0.0.1|" + std::to_string(standin::DeadPort()) + "|127.0.0.1|" +
                                 std::to_string(server_.Port());
    const char* argv[] = {"Scribwell", argument.c_str()};
    Sys_SetCommandLineArgs(2, argv);
    std::string host;
    int port = 0;
    {
        CScriptEditorDemoApp app;
        ASSERT_TRUE(app.InitInstance());
        // The account "M..." trades the domestic market: its catalogue is that of edition 0.
        EXPECT_TRUE(WaitFor([&] { return !server_.RequestsTo("/hy/RecGoods.ashx").empty(); }));
        EXPECT_TRUE(File_GetSeverValue(host, port, kDataServer));
        // The one reopened script is live: its window is the active one and it can be saved.
        ASSERT_NE(app.MainFrame()->ActiveWindow(), nullptr);
        EXPECT_EQ(app.MainFrame()->ActiveWindow()->title, "均线");
        EXPECT_TRUE(app.MainFrame()->CommandState(kCmdFileSave).enabled);
        // 文件->退出 ends the program's loop; its exit frees the instance lock.
        QTimer::singleShot(0, [&] { app.MainFrame()->OnCommand(kCmdAppExit, 0); });
        QTimer stuck; // a loop nothing ends fails the test instead of hanging it
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] { QApplication::exit(1); });
        stuck.start(60000);
        EXPECT_EQ(QApplication::exec(), 0);
        app.ExitInstance();
        EXPECT_FALSE(platform::InstanceLock::SendToRunningInstance(InstalledEditor(), "M1001"));
    }
    Sys_SetCommandLineArgs(0, nullptr);
    const auto catalogue = server_.RequestsTo("/hy/RecGoods.ashx");
    ASSERT_EQ(catalogue.size(), 1u) << standin::RecordToText(server_.Requests());
    EXPECT_EQ(catalogue[0].query, "AppKey=0");
    // The data server is that of the argument, over the configured one.
    EXPECT_EQ(host + ":" + std::to_string(port), "127.0.0.1:" + std::to_string(server_.Port()));
    const std::string log = ReadFile("system/error/script.txt");
    EXPECT_EQ(log.find("szUrl=:0/"), std::string::npos) << log;
}

class MainFrameTest : public EditorUiTest {
protected:
    void SetUp() override {
        EditorUiTest::SetUp();
        RunSql("system/user/u1/userformula.db",
               Fun_GbkToUtf8(
                   std::string(kMaRow) +
                   "insert into Function values('celue_2', 4, 'celue_2.zep', 0, '', '', 4, '双均线', '', "
                   "'', '', 5, 1, '');"));
        ASSERT_EQ(Formula_WriteScriptFile(MaScript(), PathOf("system/user/u1/junxian_1.zep"), ""), 0);
        std::string strategy;
        ASSERT_TRUE(File_ReadWhole(std::string(SUITE_OUT_DIR) + "/template/strategy.tpl", strategy));
        strategyText_ = Fun_GbkToUtf8(strategy);
        ASSERT_EQ(Formula_WriteScriptFile(strategyText_, PathOf("system/user/u1/celue_2.zep"), ""), 0);
        Editor_RegisterDocumentCommands();
        for (const char* picture : {"127", "129", "323"})
            CopyBuilt(std::string("resource/image/Scribwell/") + picture + ".png");
        ui::Resource_SetProgram(u"Scribwell"_s);
    }
    std::string strategyText_;
};

QMainWindow* MainWindowOf(CMainFrame& frame) {
    return static_cast<QMainWindow*>(frame.GetWidget());
}

// Scripts reopened before the frame is shown: one is as live as two (saving asks the view).
TEST_F(MainFrameTest, ReopenedScriptsAreLiveHoweverManyThereAre) {
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"均线"}, std::vector<std::string>{"均线", "双均线"}}) {
        CMainFrame frame("u1");
        ASSERT_TRUE(frame.CreateFrame());
        for (const std::string& name : names)
            ASSERT_TRUE(frame.OpenScript(name));
        frame.ShowWindow(ui::SW_SHOW);
        ASSERT_NE(frame.ActiveWindow(), nullptr) << names.size();
        EXPECT_EQ(frame.ActiveWindow()->title, names.back());
        EXPECT_TRUE(frame.CommandState(kCmdFileSave).enabled) << names.size();
    }
}

TEST_F(MainFrameTest, MenusToolbarStatusPanesAndDocks) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    EXPECT_EQ(frame.GetWindowText(), u"ZEP策略编辑器-u1"_s);
    QStringList menus;
    for (const QAction* menu : MainWindowOf(frame)->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s, u"视图(&V)"_s, u"策略(&S)"_s, u"窗口(&W)"_s,
                                  u"帮助(&H)"_s}));

    // Toolbar 129 in its order, 0 the separator.
    const std::vector<int> toolbar = {57600, 57601, 57603, 32778, 32780, 57635, 57634, 57637, 0,     57607,
                                      32784, 32788, 32803, 32804, 32806, 32844, 32836, 57664, 32847, 32850};
    std::vector<int> shown;
    for (const QAction* button : MainWindowOf(frame)->findChild<QToolBar*>()->actions())
        shown.push_back(button->isSeparator() ? 0 : button->property("suiteCommand").toInt());
    EXPECT_EQ(shown, toolbar);
    for (const QAction* button : MainWindowOf(frame)->findChild<QToolBar*>()->actions())
        EXPECT_TRUE(button->isSeparator() || !button->icon().isNull()) << button->toolTip().toStdString();

    // The status panes start with kind 1 and compiled; the kinds' names.
    EXPECT_EQ(frame.GetPaneText(1), u"系统函数"_s);
    EXPECT_EQ(frame.GetPaneText(2), u"已编译"_s);
    const std::pair<int, QString> kinds[] = {{0, u"用户函数"_s},   {4, u"用户策略"_s}, {5, u"产品策略"_s},
                                             {7, u"已封装策略"_s}, {8, QString()},     {-1, QString()}};
    for (const auto& [kind, name] : kinds) {
        frame.ShowScriptKind(kind);
        EXPECT_EQ(frame.GetPaneText(1), name) << kind;
    }
    frame.ShowCompiledState(0);
    EXPECT_EQ(frame.GetPaneText(2), u"未编译"_s);

    // The three panes where the frame docks them.
    const std::pair<QString, Qt::DockWidgetArea> docks[] = {{u"元素"_s, Qt::LeftDockWidgetArea},
                                                            {u"信息"_s, Qt::RightDockWidgetArea},
                                                            {u"输出"_s, Qt::BottomDockWidgetArea}};
    for (const auto& [title, area] : docks) {
        const QDockWidget* found = nullptr;
        for (const QDockWidget* dock : MainWindowOf(frame)->findChildren<QDockWidget*>())
            if (dock->windowTitle() == title) found = dock;
        ASSERT_NE(found, nullptr) << title.toStdString();
        EXPECT_EQ(MainWindowOf(frame)->dockWidgetArea(const_cast<QDockWidget*>(found)), area);
    }
}

TEST_F(MainFrameTest, CommandsGoToTheActiveViewThenTheDocuments) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    frame.UpdateCommandUi();
    // Without a script window: the view's commands and the unbuilt document commands are grey,
    // the debug switch is checked as it stands.
    EXPECT_FALSE(frame.GetCommandUi(kCmdToggleLineComment).enabled);
    EXPECT_FALSE(frame.GetCommandUi(kCmdFileSave).enabled);
    Script_SetDebugSwitch(true);
    frame.UpdateCommandUi();
    EXPECT_TRUE(frame.GetCommandUi(kCmdShowDebugInfo).checked);
    ASSERT_TRUE(frame.ChooseCommand(kCmdShowDebugInfo));
    ui::test::ProcessEvents(20);
    EXPECT_FALSE(Script_GetDebugSwitch());

    ASSERT_TRUE(frame.OpenScript("均线"));
    frame.UpdateCommandUi();
    EXPECT_TRUE(frame.GetCommandUi(kCmdToggleLineComment).enabled);
    EXPECT_FALSE(frame.GetCommandUi(kCmdUnusedMenuItem).enabled);
    EXPECT_TRUE(frame.GetCommandUi(kCmdShowLineNumbers).checked);
    EXPECT_TRUE(frame.GetCommandUi(kCmdShowFoldMargin).checked);
    frame.ChooseCommand(kCmdShowLineNumbers);
    ui::test::ProcessEvents(20);
    frame.UpdateCommandUi();
    EXPECT_FALSE(frame.GetCommandUi(kCmdShowLineNumbers).checked);
    EXPECT_EQ(frame.ActiveView()->SendScintilla(2243 /* SCI_GETMARGINWIDTHN */, 0), 0);
    EXPECT_TRUE(frame.GetCommandUi(kCmdShowFoldMargin).checked);

    // A menu choice reaches the view: line comment on the caret's line.
    frame.ActiveView()->SendScintilla(2025 /* SCI_GOTOPOS */, 0);
    frame.ChooseCommand(kCmdToggleLineComment);
    ui::test::ProcessEvents(20);
    EXPECT_EQ(frame.ActiveView()->GetText().substr(0, 3), "// ");
}

class BulkBuildTest : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        RunSql("system/user/u1/userformula.db", "delete from Function;");
        // Something left in the export folder from an earlier run.
        WriteFile("system/user/u1/ZEPCOMPILE/old.cz", "x");
    }
    // Ctrl+Shift+M as the keyboard gives it: a press, then an auto-repeat while held.
    static void PressCtrlShiftM(CMainFrame& frame) {
        QWidget* target = frame.ClassView().Tree().GetWidget();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, u"\r"_s, false);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, u"\r"_s, true);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &repeat);
    }
};

TEST_F(BulkBuildTest, AnEmptyCatalogueRecreatesTheFolderOncePerPress) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    ui::RecordingSeam seam;
    PressCtrlShiftM(frame);
    EXPECT_EQ(seam.MessageTexts(), (QStringList{u"全部编译成功!"_s}));
    EXPECT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::MessageBox)[0].caption, QString());
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("system/user/u1/ZEPCOMPILE")));
    EXPECT_FALSE(Exists("system/user/u1/ZEPCOMPILE/old.cz"));
    const auto opened = seam.RecordsOf(ui::SeamRecord::Kind::Url);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(QUrl(opened[0].text).toLocalFile().toStdString(),
                                            PathOf("system/user/u1/ZEPCOMPILE")))
        << opened[0].text.toStdString();
}

TEST_F(BulkBuildTest, FailuresAreCountedAndASystemNameEndsTheRun) {
    // A row without its script file, then one named as a system indicator, then one never reached.
    const std::vector<std::string> system =
        QueryRows("system/formula/lib/formula.db", "select displayname from Function where type = 3 limit 1");
    ASSERT_EQ(system.size(), 1u);
    RunSql(
        "system/user/u1/userformula.db",
        Fun_GbkToUtf8(
            "insert into Function values('wujiaoben_1', 3, 'wujiaoben_1.zep', 0, '', '', 4, '无脚本', "
            "'', '', '', 5, 1, '');") +
            "insert into Function values('sys_1', 3, 'sys_1.zep', 0, '', '', 4, '" + system[0] +
            "', '', '', '', 5, 1, '');" +
            "insert into Function values('later_1', 3, 'later_1.zep', 0, '', '', 4, 'Later', '', '', '', 5, "
            "1, '');");
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    ui::RecordingSeam seam;
    const BulkBuildResult result = Editor_BuildAllUserScripts("u1", &frame);
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{u"无脚本公式脚本文件无法读取!!!"_s, u"系统指标不允许编译"_s}));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.failed, 2);
    EXPECT_TRUE(seam.RecordsOf(ui::SeamRecord::Kind::Url).empty());

    // Without the system name the run ends with the count of its failures.
    RunSql("system/user/u1/userformula.db", "delete from Function where funcname = 'sys_1';");
    seam.Clear();
    EXPECT_FALSE(Editor_BuildAllUserScripts("u1", &frame).stopped);
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{u"无脚本公式脚本文件无法读取!!!"_s, u"Later公式脚本文件无法读取!!!"_s,
                           u"编译结束: 成功 0 个, 失败 2 个"_s}));
}

// The install tree's indicator template as a user indicator, translated, built with g++ through
// the relay, moved into the user folder and exported.
TEST_F(BulkBuildTest, TheInstalledIndicatorTemplateIsBuiltAndExported) {
    namespace fs = std::filesystem;
    fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", PathOf("system/formula/include"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(RUNRELAY_PATH, PathOf("Runrelay"), fs::copy_options::overwrite_existing);
    std::string indicator;
    ASSERT_TRUE(File_ReadWhole(std::string(SUITE_OUT_DIR) + "/template/formula.tpl", indicator));
    ASSERT_EQ(Formula_WriteScriptFile(Fun_GbkToUtf8(indicator), PathOf("system/user/u1/zhibiao_1.zep"), ""),
              0);
    RunSql("system/user/u1/userformula.db",
           Fun_GbkToUtf8(
               "insert into Function values('zhibiao_1', 3, 'zhibiao_1.zep', 0, '', '', 4, '指标一', '', "
               "'', '', 5, 1, '');"));
    WriteFile("system/user/u1/UpdatePolicy", ""); // made by the terminal at its login
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    ui::RecordingSeam seam;
    std::vector<std::string> shown; // the store's own messages
    Sys_SetMessageBoxHook([&shown](const std::string& text) { shown.push_back(text); });
    const BulkBuildResult result = Editor_BuildAllUserScripts("u1", &frame);
    Sys_SetMessageBoxHook(nullptr);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    EXPECT_EQ(result.built, 1);
    EXPECT_EQ(seam.MessageTexts(), (QStringList{u"全部编译成功!"_s}));
    EXPECT_TRUE(Exists("system/user/u1/zhibiao_1.so"));
    EXPECT_TRUE(Exists("system/user/u1/ZEPCOMPILE/指标一.cz"));
    EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
}

TEST_F(MainFrameTest, TheHandOverIsReadFromTheSecondActivationOn) {
    ASSERT_TRUE(Editor_WriteHandOver("u1", "均线\r\n双均线"));
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    frame.OnActivate(true);
    EXPECT_TRUE(frame.Windows().empty());
    EXPECT_TRUE(Exists("system/user/u1/policy_to_be_open.log"));
    frame.OnActivate(false);
    frame.OnActivate(true);
    // Only the first line's script; the file is gone.
    ASSERT_EQ(frame.Windows().size(), 1u);
    EXPECT_EQ(frame.Windows()[0]->title, "均线");
    EXPECT_EQ(frame.ActiveView()->GetText(), MaScript());
    EXPECT_FALSE(Exists("system/user/u1/policy_to_be_open.log"));
    EXPECT_EQ(frame.OpenedFiles().GetList(), (std::vector<std::string>{"均线"}));
    // An unknown name opens no window.
    EXPECT_FALSE(frame.OpenScript("无此策略"));
    EXPECT_EQ(frame.Windows().size(), 1u);
}

TEST_F(MainFrameTest, PickedElementsAndSnippetsGoIntoTheActiveView) {
    CodeSegmentStore snippets(PathOf("system/user/u1/CodeSegments.db"));
    CMainFrame frame("u1", &snippets);
    ASSERT_TRUE(frame.CreateFrame());
    ASSERT_TRUE(frame.OpenScript("均线"));
    CScriptEditorDemoView& view = *frame.ActiveView();
    const std::string script = MaScript();
    view.SendScintilla(2025 /* SCI_GOTOPOS */, script.size());
    ui::TreeCtrl& tree = frame.ClassView().Tree();
    ui::HTREEITEM functions = tree.GetChildItem(tree.GetNextSiblingItem(tree.GetRootItem()));
    tree.Expand(functions);
    tree.SelectItem(tree.GetChildItem(functions)); // the first math function
    frame.ClassView().OnTreeDoubleClick();
    ui::test::ProcessEvents(50);
    EXPECT_EQ(view.GetText().substr(script.size()), "Numeric Abs(Numeric X);");

    // The selection saved as a snippet appears under 代码模版.
    ui::RecordingSeam seam;
    seam.AnswerModal([](ui::Dialog& dialog) {
        dialog.SetDlgItemText(CDlgCodeSegments::kIdTitle, u"取绝对值"_s);
        dialog.OnCommand(CDlgCodeSegments::kIdSave, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    view.SendScintilla(2160 /* SCI_SETSEL */, script.size(),
                       static_cast<std::intptr_t>(view.GetText().size()));
    frame.ChooseCommand(kCmdSnippets);
    ui::test::ProcessEvents(20);
    EXPECT_EQ(tree.GetItemText(
                  tree.GetChildItem(tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetRootItem())))),
              u"取绝对值"_s);
    ASSERT_EQ(snippets.GetItems().size(), 1u);
    EXPECT_EQ(snippets.GetItems()[0].GetCode(), "Numeric Abs(Numeric X);");
}

TEST_F(MainFrameTest, FindReplaceAndPastingIntoTheFindField) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    ASSERT_TRUE(frame.OpenScript("双均线"));
    CScriptEditorDemoView& view = *frame.ActiveView();
    frame.OnCommand(kCmdEditFind, 0);
    CFindReplaceDlg* find = CFindReplaceDlg::Current();
    ASSERT_NE(find, nullptr);
    EXPECT_FALSE(find->IsReplace());

    // Ctrl+V with the dialog open: the clipboard goes into the find field, not the script.
    QApplication::clipboard()->setText(u"Length"_s);
    frame.OnCommand(kCmdEditPaste, 0);
    EXPECT_EQ(find->GetDlgItemText(CFindReplaceDlg::kIdFindText), u"Length"_s);
    EXPECT_EQ(view.GetText(), strategyText_);

    // Four "Length" in the template: downwards from the start, wrapping round to the first.
    view.SendScintilla(2025 /* SCI_GOTOPOS */, 0);
    std::vector<std::size_t> found;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(find->FindNext());
        found.push_back(static_cast<std::size_t>(view.SendScintilla(2143 /* SCI_GETSELECTIONSTART */)));
    }
    std::vector<std::size_t> expected;
    for (std::size_t at = strategyText_.find("Length"); at != std::string::npos;
         at = strategyText_.find("Length", at + 1))
        expected.push_back(at);
    ASSERT_EQ(expected.size(), 4u);
    expected.push_back(expected[0]);
    EXPECT_EQ(found, expected);
    // F3 repeats the last search.
    frame.OnCommand(kCmdFindAgain, 0);
    EXPECT_EQ(view.SendScintilla(2143), static_cast<std::intptr_t>(expected[1]));

    // Replace all, then the text is gone and a search finds nothing.
    frame.OnCommand(kCmdEditReplace, 0);
    ui::test::ProcessEvents(20);
    CFindReplaceDlg* replace = CFindReplaceDlg::Current();
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(replace->IsReplace());
    replace->SetDlgItemText(CFindReplaceDlg::kIdFindText, u"Length"_s);
    replace->SetDlgItemText(CFindReplaceDlg::kIdReplaceText, u"Len"_s);
    EXPECT_EQ(replace->ReplaceAll(), 4);
    EXPECT_EQ(view.GetText(), Fun_ReplaceAllCopy(strategyText_, "Length", "Len"));
    ui::RecordingSeam seam;
    EXPECT_FALSE(replace->FindNext());
    ASSERT_EQ(seam.MessageTexts().size(), 1u);
    EXPECT_EQ(seam.MessageTexts()[0], u"找不到“Length”"_s);
}

TEST_F(MainFrameTest, AClosedWindowLeavesTheListAFrameCloseKeepsIt) {
    auto frame = std::make_unique<CMainFrame>("u1");
    ASSERT_TRUE(frame->CreateFrame());
    ASSERT_TRUE(frame->OpenScript("均线"));
    ASSERT_TRUE(frame->OpenScript("双均线"));
    EXPECT_EQ(frame->OpenedFiles().GetList(), (std::vector<std::string>{"均线", "双均线"}));
    frame->ActiveView()->GetWidget()->parentWidget()->close(); // the tab of 双均线
    EXPECT_TRUE(ui::test::WaitUntil([&] { return frame->Windows().size() == 1; }));
    EXPECT_EQ(frame->OpenedFiles().GetList(), (std::vector<std::string>{"均线"}));
    EXPECT_TRUE(frame->GetWidget()->close());
    ui::test::ProcessEvents(20);
    frame.reset();
    // The next start finds the script open at the close.
    COpenedFileToJson list;
    list.Load("u1");
    EXPECT_EQ(list.GetList(), (std::vector<std::string>{"均线"}));
}

TEST_F(MainFrameTest, TheWindowsDialogActivatesAndClosesWindows) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    ASSERT_TRUE(frame.OpenScript("均线"));
    ASSERT_TRUE(frame.OpenScript("双均线"));
    ui::RecordingSeam seam;
    QStringList listed;
    int selected = -1;
    seam.AnswerModal([&](ui::Dialog& dialog) {
        auto* list = dialog.GetItem<ui::ListBox>(CWindowsDlg::kIdList);
        for (int i = 0; i < list->GetCount(); ++i)
            listed << list->GetText(i);
        selected = list->GetCurSel();
        list->SetCurSel(0);
        dialog.ClickButton(CWindowsDlg::kIdActivate);
        return dialog.GetResult();
    });
    frame.OnCommand(kCmdWindows, 0);
    EXPECT_EQ(listed, (QStringList{u"均线"_s, u"双均线"_s}));
    EXPECT_EQ(selected, 1); // the active window
    EXPECT_EQ(frame.ActiveWindow()->title, "均线");
    seam.AnswerModal([](ui::Dialog& dialog) {
        dialog.ClickButton(CWindowsDlg::kIdCloseWindow); // the selected, active 均线
        return ui::IDOK;
    });
    frame.OnCommand(kCmdWindows, 0);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return frame.Windows().size() == 1; }));
    EXPECT_EQ(frame.Windows()[0]->title, "双均线");
}

// The windows as a trader sees them, for a look at the pictures.
TEST_F(MainFrameTest, Pictures) {
    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    frame.ShowWindow(ui::SW_SHOW);
    ASSERT_TRUE(frame.OpenScript("均线"));
    ASSERT_TRUE(frame.OpenScript("双均线"));
    CScriptEditorDemoView& view = *frame.ActiveView();
    ui::test::ProcessEvents(100);
    EXPECT_TRUE(ui::Window_SavePng(frame, Snapshots() + u"/editor_main_frame.png"_s));

    // Typing a prefix at the end of a line shows the completion list.
    const std::intptr_t line =
        view.SendScintilla(2166 /* SCI_LINEFROMPOSITION */,
                           static_cast<std::uintptr_t>(strategyText_.find("PlotNumeric(\"Slow\"")));
    view.SendScintilla(2025 /* SCI_GOTOPOS */, view.SendScintilla(2136 /* SCI_GETLINEENDPOSITION */, line));
    view.SendScintilla(2001 /* SCI_ADDTEXT */, 5, "\r\n   ");
    for (const QChar c : u"Av"_s) {
        QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(view.GetWidget(), &key);
    }
    ui::test::ProcessEvents(100);
    EXPECT_NE(view.SendScintilla(2102 /* SCI_AUTOCACTIVE */), 0);
    EXPECT_TRUE(SaveWithPopups(frame, Snapshots() + u"/editor_completion.png"_s));
}

} // namespace
