#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/app/editor_startup.h"
#include "editor/app/main_frame.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "editor/tools/code_segments.h"
#include "editor/tools/code_segments_dlg.h"
#include "editor/views/class_view.h"
#include "editor/views/keyword_lists.h"
#include "editor/views/script_view.h"
#include "editor/views/tests/editor_ui_fixture.h"
#include "foundation/identity.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class StartupTest : public InstallTreeTest {};

TEST_F(StartupTest, HandOverFileAndTitle) {
    ASSERT_TRUE(Editor_WriteHandOver("u1", "Two Words"));
    EXPECT_EQ(ReadFile("system/user/u1/policy_to_be_open.log"), "Two Words\r\n");
    EXPECT_EQ(Editor_TakeHandOver("u1"), "Two Words");
    EXPECT_FALSE(Exists("system/user/u1/policy_to_be_open.log"));
    EXPECT_EQ(Editor_TakeHandOver("u1"), "");
    EXPECT_EQ(Editor_MainTitle("u1"), "ZEP策略编辑器-u1");
    EXPECT_EQ(Editor_InstanceName(), "Scribwell");
}

// The installed program, run from the install tree.
TEST(ScribwellProgram, EndsSilentlyWithoutItsArgument) {
    EXPECT_EQ(platform::RunProgramAndWait(SCRIBWELL, {}), 0);
}

TEST(ScribwellProgram, ASecondStartHandsItsScriptToTheFirst) {
    const std::string user = "g1test" + std::to_string(platform::CurrentProcessId());
    const std::filesystem::path userDir = std::filesystem::path(SUITE_OUT_DIR) / "system/user" / user;
    const std::string base = user + "|127.0.0.1|1883|127.0.0.1|8080";
    const pid_t first = platform::StartProgram(SCRIBWELL, {base});
    ASSERT_GT(first, 0);
    // Listening once it holds the instance lock.
    EXPECT_TRUE(WaitFor([] { return platform::InstanceLock::SendToRunningInstance("Scribwell", "probe"); }));
    EXPECT_EQ(platform::RunProgramAndWait(SCRIBWELL, {base + "|Two&&&Words"}), 0);
    // The first instance reads the hand-over file and deletes it.
    EXPECT_TRUE(WaitFor([&] {
        return std::filesystem::exists(userDir / "userformula.db") &&
               !std::filesystem::exists(userDir / "policy_to_be_open.log");
    }));
    platform::TerminateProcess(first);
    platform::WaitProgram(first);
    std::error_code ec;
    std::filesystem::remove_all(userDir, ec);
}

class MainFrameTest : public EditorUiTest {};

TEST_F(MainFrameTest, OpensTheHandedOverScriptAndInsertsPickedElements) {
    RunSql(
        "system/user/u1/userformula.db",
        Fun_GbkToUtf8(
            "insert into Function values('junxian_1', 3, 'junxian_1.zep', 0, '', '', 4, '均线', '', '', '', "
            "5, 1, '');"));
    const std::string script =
        Fun_GbkToUtf8("参数声明\r\n    数值类型 N(5);\r\n编写开始\r\n    显示数值(\"MA\", "
                      "平均值(Close, N));\r\n编写结束\r\n");
    ASSERT_EQ(Formula_WriteScriptFile(script, PathOf("system/user/u1/junxian_1.zep"), ""), 0);
    ASSERT_TRUE(Editor_WriteHandOver("u1", "均线"));

    CMainFrame frame("u1");
    ASSERT_TRUE(frame.CreateFrame());
    EXPECT_EQ(frame.GetWindowText(), u"ZEP策略编辑器-u1"_s);
    frame.CheckHandOver();
    EXPECT_EQ(frame.View().GetText(), script);
    EXPECT_FALSE(Exists("system/user/u1/policy_to_be_open.log"));

    // A keyword picked in the class view lands in the editing view.
    frame.View().SendScintilla(2025 /* SCI_GOTOPOS */, script.size());
    ui::TreeCtrl& tree = frame.ClassView().Tree();
    ui::HTREEITEM functions = tree.GetChildItem(tree.GetNextSiblingItem(tree.GetRootItem()));
    tree.Expand(functions);
    tree.SelectItem(tree.GetChildItem(functions)); // the first math function
    frame.ClassView().OnTreeDoubleClick();
    ui::test::ProcessEvents(50);
    EXPECT_EQ(frame.View().GetText().substr(script.size()), "Numeric Abs(Numeric X);");

    // The selection saved as a snippet appears under 代码模版.
    ui::RecordingSeam seam;
    seam.AnswerModal([](ui::Dialog& dialog) {
        dialog.SetDlgItemText(CDlgCodeSegments::kIdTitle, u"取绝对值"_s);
        dialog.OnCommand(CDlgCodeSegments::kIdSave, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    frame.View().onAddToSnippets("x = Abs(x);");
    EXPECT_EQ(tree.GetItemText(
                  tree.GetChildItem(tree.GetNextSiblingItem(tree.GetNextSiblingItem(tree.GetRootItem())))),
              u"取绝对值"_s);
    ASSERT_EQ(CodeSegmentStore::Instance().GetItems().size(), 1u);
    EXPECT_EQ(CodeSegmentStore::Instance().GetItems()[0].GetCode(), "x = Abs(x);");

    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    ui::test::ProcessEvents(50);
    EXPECT_TRUE(ui::Window_SavePng(frame, folder + u"/editor_main_frame.png"_s));
}

} // namespace
