// The engine first: the formula runtime names a variable as Qt names a macro.
#include "strategy/policy_engine.h"

#include <gtest/gtest.h>

#include "ui/qsci_base.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <filesystem>

#include "editor/app/editor_startup.h"
#include "editor/app/main_frame.h"
#include "editor/app/output_wnd.h"
#include "editor/app/script_document.h"
#include "editor/store/import_block.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "editor/store/script_package.h"
#include "editor/store/script_store.h"
#include "editor/tools/import_info_dlg.h"
#include "editor/tools/name_dlg.h"
#include "editor/tools/open_dlg.h"
#include "editor/tools/password_dlg.h"
#include "editor/views/cue_dlg.h"
#include "editor/views/script_view.h"
#include "editor/views/tests/editor_ui_fixture.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/text_helpers.h"
#include "foundation/zip_pack.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/recording_seam.h"
#include "ui/resource.h"
#include "ui/snapshot.h"
#include "ui/tab_ctrl.h"

using namespace Qt::StringLiterals;
using Sci = QsciScintillaBase;
namespace fs = std::filesystem;

namespace {

QString Snapshots() {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    return folder;
}

std::string ReadScript(const std::string& path, std::string* password = nullptr) {
    const int size = Formula_GetScriptBufferSize(path);
    if (size < 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    std::string stored;
    if (Formula_ReadScriptFile(buffer, stored, path) < 0) return {};
    if (password != nullptr) *password = stored;
    return buffer.data();
}

// The crossover strategy as a user types it (UTF-8): buys one lot when the fast average crosses
// above the slow one and sells it when it crosses below.
std::string CrossoverScript() {
    return Fun_GbkToUtf8("参数声明\r\n"
                         "    数值类型 FastLength(3);\r\n"
                         "    数值类型 SlowLength(6);\r\n"
                         "策略逻辑变量声明\r\n"
                         "    数值序列类型 Fast;\r\n"
                         "    数值序列类型 Slow;\r\n"
                         "编写开始\r\n"
                         "    Fast = 平均值(收盘价, FastLength);\r\n"
                         "    Slow = 平均值(收盘价, SlowLength);\r\n"
                         "    输出数值型值(\"Fast\", Fast);\r\n"
                         "    输出数值型值(\"Slow\", Slow);\r\n"
                         "    如果 (Fast 上穿 Slow) 买入(1, 收盘价);\r\n"
                         "    如果 (Fast 下穿 Slow) 卖出(1, 收盘价);\r\n"
                         "编写结束\r\n");
}

// The editor's frame over a tree with the installed catalogues, templates, runtime headers,
// build templates and relay, user u1 logged in.
class DocumentTest : public EditorUiTest {
protected:
    void SetUp() override {
        EditorUiTest::SetUp();
        CopyBuilt("system/formula/lib/formula.zep");
        CopyBuilt("template/formula.tpl");
        CopyBuilt("template/strategy.tpl");
        fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", PathOf("system/formula/include"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(RUNRELAY_PATH, PathOf("Runrelay"), fs::copy_options::overwrite_existing);
        WriteFile("system/user/u1/UpdatePolicy", "");
        ImportIndicatorStore::Instance().Reset();
        Editor_RegisterDocumentCommands();
        for (const char* picture : {"127", "129", "323"})
            CopyBuilt(std::string("resource/image/Scribwell/") + picture + ".png");
        ui::Resource_SetProgram(u"Scribwell"_s);
        Sys_SetMessageBoxHook([this](const std::string& text) { storeMessages_.push_back(text); });
        frame_ = std::make_unique<CMainFrame>("u1");
        ASSERT_TRUE(frame_->CreateFrame());
    }
    void TearDown() override {
        frame_.reset();
        Sys_SetMessageBoxHook(nullptr);
        ImportIndicatorStore::Instance().Reset();
        EditorUiTest::TearDown();
    }

    // File New through its dialog, answered with the name.
    bool NewScript(const QString& name) {
        seam_.AnswerModal([name](ui::Dialog& dialog) {
            dialog.SetDlgItemText(NameDlg::kIdName, name);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
        const std::size_t before = frame_->Windows().size();
        frame_->OnCommand(kCmdFileNew, 0);
        return frame_->Windows().size() == before + 1;
    }
    // Answers the next password dialog with a text, or cancels it (null).
    void AnswerPassword(const QString& password) {
        seam_.AnswerModal([password](ui::Dialog& dialog) {
            if (password.isNull()) return ui::IDCANCEL;
            dialog.SetDlgItemText(PasswordDlg::kIdPassword, password);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
    }
    QStringList TakeMessages() {
        QStringList texts = seam_.MessageTexts();
        seam_.Clear();
        return texts;
    }
    // The build list from the top: description and line of each row.
    QStringList BuildRows() {
        ui::ListCtrl& list = frame_->OutputPane().BuildList();
        QStringList rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows << list.GetItemText(i, 0) + u'@' + list.GetItemText(i, 1) + u'|' + list.GetItemText(i, 2) +
                        u'|' + list.GetItemText(i, 3);
        return rows;
    }
    static std::string Row(const std::string& displayUtf8, const std::string& columns) {
        const std::vector<std::string> rows =
            QueryRows("system/user/u1/userformula.db",
                      "select " + columns + " from Function where displayname = '" + displayUtf8 + "'");
        return rows.empty() ? std::string() : rows.front();
    }
    std::string UserFile(const std::string& name) {
        ScriptLocation location;
        EXPECT_TRUE(Script_GetFuncInfo(Fun_GbkToUnicode(name), location));
        return Fun_UnicodeToGbk(location.info.funcname);
    }

    // A new script of that name holding the crossover strategy, compiled; its function name.
    std::string CompileCrossover(const QString& name) {
        EXPECT_TRUE(NewScript(name));
        frame_->ActiveView()->SetText(CrossoverScript());
        frame_->OnCommand(kCmdCompile, 0);
        EXPECT_EQ(TakeMessages(), QStringList{u"编译成功!"_s});
        return UserFile(Fun_UnicodeToGbk(name.toStdWString()));
    }
    // A package folder of its own: the files (name, bytes), packed into `target`.
    void Pack(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files,
              const std::string& target) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder + "/" + name, bytes);
        ASSERT_TRUE(Zip_CompressFolder(PathOf(folder), PathOf(target)));
    }

    ui::RecordingSeam seam_;
    std::vector<std::string> storeMessages_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(DocumentTest, ANewScriptComesFromItsTemplateAndIsSavedWithItsPassword) {
    // Cancelled: no window.
    seam_.AnswerModal([](ui::Dialog&) { return ui::IDCANCEL; });
    frame_->OnCommand(kCmdFileNew, 0);
    EXPECT_TRUE(frame_->Windows().empty());

    ASSERT_TRUE(NewScript(u"我的均线"_s));
    ScriptWindow& window = *frame_->ActiveWindow();
    EXPECT_EQ(window.title, "我的均线");
    EXPECT_EQ(window.type, 3);
    const std::string text = window.view->GetText();
    EXPECT_NE(text.find(Fun_GbkToUtf8("// 名称: 我的均线")), std::string::npos) << text;
    // The creation time nine bytes after the start of "用户版本\t".
    const std::size_t stamp = text.find(Fun_GbkToUtf8("用户版本\t"));
    ASSERT_NE(stamp, std::string::npos);
    const std::string time = text.substr(stamp + Fun_GbkToUtf8("用户版本\t").size(), 19);
    EXPECT_EQ(time.size(), 19u);
    EXPECT_EQ(time[4], '-');
    EXPECT_EQ(time[13], ':');
    EXPECT_EQ(Row(Fun_GbkToUtf8("我的均线"), "type, sub_type, isMain"), "3|5|1");
    EXPECT_EQ(frame_->OpenedFiles().GetList(), std::vector<std::string>{"我的均线"});
    EXPECT_EQ(frame_->InfoPane().ScriptInfo().GetDlgItemText(CDlgScriptInfo::kIdName), u"我的均线"_s);

    // The same name again is refused.
    EXPECT_FALSE(NewScript(u"我的均线"_s));
    EXPECT_EQ(TakeMessages(), QStringList{u"策略指标已经存在!"_s});

    // Saved: the file holds the text; the password command protects it.
    frame_->OnCommand(kCmdFileSave, 0);
    const std::string path = PathOf("system/user/u1/" + UserFile("我的均线") + ".zep");
    EXPECT_EQ(ReadScript(path), text);
    EXPECT_EQ(window.view->SendScintilla(Sci::SCI_GETMODIFY), 0);
    AnswerPassword(u"abc"_s);
    frame_->OnCommand(kCmdPassword, 0);
    std::string stored;
    EXPECT_EQ(ReadScript(path, &stored), text);
    EXPECT_EQ(stored, "abc");
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(DocumentTest, AProtectedScriptOpensOnlyWithItsPassword) {
    ASSERT_TRUE(NewScript(u"密码策略"_s));
    AnswerPassword(u"secret"_s);
    frame_->OnCommand(kCmdPassword, 0);
    // Opening a script that is open brings its window up and makes no second one.
    EXPECT_FALSE(frame_->OpenScript("密码策略"));
    EXPECT_EQ(frame_->Windows().size(), 1u);
    frame_->ActiveView()->GetWidget()->parentWidget()->close();
    ASSERT_TRUE(ui::test::WaitUntil([&] { return frame_->Windows().empty(); }));

    AnswerPassword(u"wrong"_s);
    EXPECT_FALSE(frame_->OpenScript("密码策略"));
    EXPECT_EQ(TakeMessages(), QStringList{u"密码错误。"_s});
    frame_->OpenedFiles().Add("密码策略");
    AnswerPassword(QString());
    EXPECT_FALSE(frame_->OpenScript("密码策略"));
    EXPECT_TRUE(frame_->OpenedFiles().GetList().empty()); // a cancel leaves the list
    AnswerPassword(u"secret"_s);
    ASSERT_TRUE(frame_->OpenScript("密码策略"));
    EXPECT_EQ(frame_->ActiveWindow()->password, L"secret");

    // A wrong old password changes nothing; the right one with an empty new one removes it.
    auto change = [this](const QString& old, const QString& fresh) {
        seam_.AnswerModal([old, fresh](ui::Dialog& dialog) {
            dialog.SetDlgItemText(ChangePasswordDlg::kIdOldPassword, old);
            dialog.SetDlgItemText(ChangePasswordDlg::kIdNewPassword, fresh);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
        frame_->OnCommand(kCmdPassword, 0);
    };
    change(u"nope"_s, u""_s);
    EXPECT_EQ(TakeMessages(), QStringList{u"密码错误"_s});
    EXPECT_EQ(frame_->ActiveWindow()->password, L"secret");
    change(u"secret"_s, u""_s);
    std::string stored = "before";
    EXPECT_FALSE(ReadScript(PathOf("system/user/u1/" + UserFile("密码策略") + ".zep"), &stored).empty());
    EXPECT_EQ(stored, ""); // the file has no password any more
}

TEST_F(DocumentTest, ClosingAChangedScriptAsksAndTheLastWindowEmptiesThePanes) {
    ASSERT_TRUE(NewScript(u"改动"_s));
    ASSERT_TRUE(NewScript(u"第二"_s));
    frame_->OutputPane().AddBuildError({u"x"_s, {}, 1, u"第二"_s, 3});
    for (const auto& window : frame_->Windows())
        window->view->SendScintilla(Sci::SCI_APPENDTEXT, 2, "\r\n");
    // The second is changed: Cancel keeps it, No closes it without saving.
    seam_.AnswerMessageBox(ui::IDCANCEL);
    frame_->ActiveView()->GetWidget()->parentWidget()->close();
    ui::test::ProcessEvents(50);
    EXPECT_EQ(frame_->Windows().size(), 2u);
    EXPECT_EQ(TakeMessages(), QStringList{u"是否保存更改?"_s});
    seam_.AnswerMessageBox(ui::IDNO);
    frame_->ActiveView()->GetWidget()->parentWidget()->close();
    ASSERT_TRUE(ui::test::WaitUntil([&] { return frame_->Windows().size() == 1; }));
    EXPECT_FALSE(Exists("system/user/u1/" + UserFile("第二") + ".zep"));
    // One of two closed: the output stays; the last one empties it and the information page.
    EXPECT_EQ(frame_->OutputPane().BuildList().GetItemCount(), 1);
    seam_.AnswerMessageBox(ui::IDYES); // saved, then closed
    frame_->ActiveView()->GetWidget()->parentWidget()->close();
    ASSERT_TRUE(ui::test::WaitUntil([&] { return frame_->Windows().empty(); }));
    EXPECT_TRUE(Exists("system/user/u1/" + UserFile("改动") + ".zep"));
    EXPECT_EQ(frame_->OutputPane().BuildList().GetItemCount(), 0);
    EXPECT_FALSE(frame_->InfoPane().ScriptInfo().IsItemEnabled(CDlgScriptInfo::kIdSave));
}

TEST_F(DocumentTest, ASyntaxCheckListsTheErrorsWithTheirLinesAndADoubleClickGoesThere) {
    ASSERT_TRUE(NewScript(u"三错"_s));
    CScriptEditorDemoView& view = *frame_->ActiveView();
    // Three errors of the body check: Begin twice too often and no End. The translator lists
    // them in this order; added from the last, they read in it from the top.
    view.SetText("Params\r\n    Numeric N(5);\r\nBegin\r\n    PlotNumeric(\"A\", N);\r\nBegin\r\nBegin\r\n");
    frame_->OnCommand(kCmdSyntaxCheck, 0);
    QStringList rows = BuildRows();
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    const QString begin = u"\"begin\"@0|三错|策略指标"_s;
    EXPECT_TRUE(rows[0].endsWith(begin)) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith(begin)) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].endsWith(u"\"end\"@0|三错|策略指标"_s)) << rows[2].toStdString();
    EXPECT_NE(rows[0], rows[2]);
    EXPECT_EQ(frame_->ActiveWindow()->compiled, 0);
    EXPECT_EQ(frame_->GetPaneText(2), u"未编译"_s);
    EXPECT_EQ(Row(Fun_GbkToUtf8("三错"), "compiled"), "0");

    // An error of a line: a parameter whose point no digit follows, on line 3.
    view.SetText(Fun_GbkToUtf8("参数声明\r\n    数值类型 N(5);\r\n    数值类型 A(1.);\r\n编写开始\r\n"
                               "    显示数值(\"A\", N);\r\n编写结束\r\n"));
    frame_->OnCommand(kCmdSyntaxCheck, 0);
    rows = BuildRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].endsWith(u"@3|三错|策略指标"_s)) << rows[0].toStdString();
    frame_->ShowWindow(ui::SW_SHOW);
    frame_->OutputPane().BuildList().SetSelectedItem(0);
    ui::test::ProcessEvents(100);
    EXPECT_TRUE(ui::Window_SavePng(*frame_, Snapshots() + u"/editor_check_errors.png"_s));
    // A double click puts the caret on the row's line; the last line is reachable too.
    frame_->OutputPane().OnBuildListDoubleClick(0);
    auto caretLine = [&view] {
        return view.SendScintilla(Sci::SCI_LINEFROMPOSITION, view.SendScintilla(Sci::SCI_GETCURRENTPOS));
    };
    EXPECT_EQ(caretLine(), 2);
    const int last = static_cast<int>(view.SendScintilla(Sci::SCI_GETLINECOUNT));
    frame_->OutputPane().AddBuildError({u"z"_s, {}, last, u"三错"_s, 3});
    frame_->OutputPane().OnBuildListDoubleClick(0);
    EXPECT_EQ(caretLine(), last - 1);

    // A row of a script that is not open opens it.
    frame_->OutputPane().AddBuildError({u"y"_s, {}, 2, u"均线"_s, 3});
    RunSql("system/user/u1/userformula.db",
           Fun_GbkToUtf8(
               "insert into Function values('junxian_1', 3, 'junxian_1.zep', 0, '', '', 4, '均线', '', "
               "'', '', 5, 1, '');"));
    ASSERT_EQ(Formula_WriteScriptFile("x\r\ny\r\n", PathOf("system/user/u1/junxian_1.zep"), ""), 0);
    frame_->OutputPane().OnBuildListDoubleClick(0);
    ASSERT_EQ(frame_->Windows().size(), 2u);
    EXPECT_EQ(frame_->ActiveWindow()->title, "均线");

    // Corrected, the check succeeds and marks the row compiled.
    frame_->OpenScript("三错");
    view.SetText(Fun_GbkToUtf8(
        "参数声明\r\n    数值类型 N(5);\r\n编写开始\r\n    显示数值(\"A\", N);\r\n编写结束\r\n"));
    frame_->OnCommand(kCmdSyntaxCheck, 0);
    EXPECT_EQ(BuildRows(), QStringList{u"编译检查成功@0|三错|策略指标"_s});
    EXPECT_EQ(Row(Fun_GbkToUtf8("三错"), "compiled"), "1");
    // The system catalogue never learns of a user's script.
    EXPECT_TRUE(QueryRows("system/formula/lib/formula.db",
                          Fun_GbkToUtf8("select funcname from Function where displayname = '三错'"))
                    .empty());
}

// The road of a user's strategy: written, checked and compiled in the editor, then loaded by
// the terminal's strategy engine from the user's folder as its catalogue names it.
TEST_F(DocumentTest, ACrossoverStrategyWrittenInTheEditorLoadsInTheTerminal) {
    ASSERT_TRUE(NewScript(u"金叉策略"_s));
    CScriptEditorDemoView& view = *frame_->ActiveView();
    view.SetText(CrossoverScript());
    frame_->OnCommand(kCmdSyntaxCheck, 0);
    EXPECT_EQ(BuildRows(), QStringList{u"编译检查成功@0|金叉策略|策略指标"_s});

    frame_->OnCommand(kCmdCompile, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"编译成功!"_s});
    EXPECT_TRUE(storeMessages_.empty()) << ::testing::PrintToString(storeMessages_);
    EXPECT_EQ(BuildRows(), QStringList{u"编译成功@0|金叉策略|策略指标"_s});
    const std::string funcname = UserFile("金叉策略");
    EXPECT_TRUE(Exists("system/user/u1/" + funcname + ".so"));
    EXPECT_FALSE(Exists("system/formula/" + funcname)); // the generated sources are gone
    EXPECT_EQ(Row(Fun_GbkToUtf8("金叉策略"), "compiled"), "1");
    EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
    EXPECT_NE(ReadFile("system/formula/log/金叉策略.log").find("-----type:Dll----name:金叉策略--time:"),
              std::string::npos);
    EXPECT_EQ(frame_->GetPaneText(2), u"已编译"_s);
    // The preview command hands the script to the preview the program installs.
    frame_->UpdateCommandUi();
    EXPECT_FALSE(frame_->GetCommandUi(kCmdPreview).enabled);
    std::string previewed;
    Editor_PreviewHook() = [&previewed](CMainFrame&, const std::string& title) { previewed = title; };
    frame_->UpdateCommandUi();
    EXPECT_TRUE(frame_->GetCommandUi(kCmdPreview).enabled);
    frame_->OnCommand(kCmdPreview, 0);
    Editor_PreviewHook() = nullptr;
    EXPECT_EQ(previewed, "金叉策略");

    frame_->ShowWindow(ui::SW_SHOW);
    ui::test::ProcessEvents(100);
    EXPECT_TRUE(ui::Window_SavePng(*frame_, Snapshots() + u"/editor_compiled.png"_s));

    // The terminal's side: its catalogue lists the compiled plug-in, and the engine loads it.
    std::vector<FormulaCategory> catalogue;
    ASSERT_TRUE(File_LoadFormulaList(catalogue, "u1"));
    FormulaInfo entry;
    ASSERT_TRUE(File_GetFormulaInfo("金叉策略", entry));
    EXPECT_TRUE(entry.compiled);
    EXPECT_EQ(entry.dllPath, "system/user/u1/" + funcname + ".so");
    ASSERT_TRUE(Pm_Init("main"));
    EXPECT_EQ(Pm_CreatePolicy(entry.dllPath, 0x51000, 2), 0);

    // The editor reads the same plug-in's parameters for the imported-indicator page.
    std::vector<IndicatorParam> params;
    std::vector<std::string> outputs;
    ASSERT_TRUE(Editor_IndicatorParams("金叉策略", params, outputs));
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "FastLength");
    EXPECT_EQ(params[0].defaultValue, 3);
    EXPECT_EQ(params[1].name, "SlowLength");
    EXPECT_EQ(params[1].defaultValue, 6);
    // The strategy's two plotted values first; the engine adds the outputs every strategy has.
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(outputs.begin(), outputs.begin() + 2),
              (std::vector<std::string>{"Fast", "Slow"}));
    EXPECT_FALSE(Editor_IndicatorParams("无此指标", params, outputs));
    Pm_Release();
}

TEST_F(DocumentTest, ABrokenBuildIsNoSuccess) {
    ASSERT_TRUE(NewScript(u"坏构建"_s));
    frame_->ActiveView()->SetText(CrossoverScript());
    // The build template fails the way a compiler does.
    WriteFile("system/formula/include/cvt/s_dll", "echo 'x.cpp:1:1: error: broken'\nexit 1\n");
    frame_->OnCommand(kCmdCompile, 0);
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(BuildRows(), QStringList{u"生成DLL失败@0|坏构建|策略指标"_s});
    EXPECT_EQ(Row(Fun_GbkToUtf8("坏构建"), "compiled"), "0");
    EXPECT_FALSE(Exists("system/user/u1/" + UserFile("坏构建") + ".so"));
    // Without a template the build never runs: a failure too, not "编译成功".
    fs::remove(PathOf("system/formula/include/cvt/s_dll"));
    frame_->OnCommand(kCmdCompile, 0);
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(BuildRows(), QStringList{u"生成DLL失败@0|坏构建|策略指标"_s});
}

TEST_F(DocumentTest, FileOpenAsksWhichScriptAndASystemIndicatorOpensReadOnly) {
    RunSql("system/user/u1/userformula.db", "insert into Function values('mine_1', 3, 'mine_1.zep', 1, '', "
                                            "'', 4, 'Mine', '', '', '', 5, 1, '');");
    ASSERT_EQ(Formula_WriteScriptFile("Begin\r\nEnd\r\n", PathOf("system/user/u1/mine_1.zep"), ""), 0);
    // Chooses the row of that name on a page of the open dialog, or cancels it.
    auto choose = [this](int page, const QString& name) {
        seam_.AnswerModal([page, name](ui::Dialog& dialog) {
            auto& open = dynamic_cast<OpenDlg&>(dialog);
            if (name.isEmpty()) return ui::IDCANCEL;
            open.GetItem<ui::TabCtrl>(OpenDlg::kIdTab)->SetCurSel(page);
            open.ShowTab(page);
            ui::ListCtrl& list = open.Page(page).List();
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (list.GetItemText(i, 0) == name) list.SetSelectedItem(i);
            dialog.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
        frame_->OnCommand(kCmdFileOpen, 0);
    };
    choose(0, {});
    EXPECT_TRUE(frame_->Windows().empty());
    choose(0, u"Mine"_s);
    ASSERT_EQ(frame_->Windows().size(), 1u);
    EXPECT_EQ(frame_->ActiveWindow()->title, "Mine");
    EXPECT_EQ(frame_->ActiveWindow()->compiled, 1); // the dialog's mark
    EXPECT_EQ(frame_->GetPaneText(1), u"用户公式"_s);
    EXPECT_EQ(frame_->ActiveView()->SendScintilla(Sci::SCI_GETREADONLY), 0);

    // A system indicator: read-only, and its compile is refused before anything is saved.
    const std::vector<std::string> system =
        QueryRows("system/formula/lib/formula.db", "select displayname from Function where type = 3 limit 1");
    ASSERT_EQ(system.size(), 1u);
    const std::string systemFile =
        PathOf("system/formula/script/" +
               QueryRows("system/formula/lib/formula.db",
                         "select funcname from Function where type = 3 limit 1")[0] +
               ".zep");
    std::filesystem::create_directories(std::filesystem::path(systemFile).parent_path());
    // A damaged file is refused, not opened as an empty script a save would write over.
    WriteFile("system/formula/script/" + std::filesystem::path(systemFile).filename().string(), "damaged");
    choose(1, QString::fromUtf8(system[0]));
    EXPECT_EQ(TakeMessages(), QStringList{u"脚本文件已损坏，无法打开！"_s});
    EXPECT_EQ(frame_->Windows().size(), 1u);
    ASSERT_EQ(Formula_WriteScriptFile("Begin\r\nEnd\r\n", systemFile, ""), 0);
    choose(1, QString::fromUtf8(system[0]));
    ASSERT_EQ(frame_->Windows().size(), 2u);
    EXPECT_EQ(frame_->ActiveView()->SendScintilla(Sci::SCI_GETREADONLY), 1);
    frame_->OnCommand(kCmdCompile, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"系统指标不允许编译"_s});
}

TEST_F(DocumentTest, APackageTravelsToASecondUserUnderAUniqueName) {
    const std::string funcname = CompileCrossover(u"金叉策略"_s);
    // Full, then compiled only; the save dialog offers the display name.
    seam_.AnswerFileDialog(QString::fromStdString(PathOf("full.cz")));
    frame_->OnCommand(kCmdExportFull, 0);
    seam_.AnswerFileDialog(QString::fromStdString(PathOf("compiled.cz")));
    frame_->OnCommand(kCmdExportCompiled, 0);
    EXPECT_EQ(TakeMessages(), (QStringList{u"导出成功！"_s, u"导出成功！"_s}));
    ASSERT_TRUE(Zip_UnPackFiles(PathOf("full.cz"), PathOf("full")));
    ASSERT_TRUE(Zip_UnPackFiles(PathOf("compiled.cz"), PathOf("compiled")));
    for (const char* extension : {".so", ".zep", ".txt"})
        EXPECT_TRUE(Exists("full/" + funcname + extension)) << extension;
    EXPECT_TRUE(Exists("compiled/" + funcname + ".so"));
    EXPECT_FALSE(Exists("compiled/" + funcname + ".zep"));
    EXPECT_EQ(ReadFile("full/" + funcname + ".txt").substr(0, funcname.size() + 3), funcname + "/3/");

    // User u2 has a script of that display name already.
    frame_.reset();
    Script_CloseDatabases();
    UserIdentity::SetUserId("u2", "pw", "1.0", 0, "");
    ASSERT_TRUE(Script_OpenDatabases());
    RunSql("system/user/u2/userformula.db",
           Fun_GbkToUtf8(
               "insert into Function values('other_1', 3, 'other_1.zep', 0, '', '', 4, '金叉策略', '', '', "
               "'', 5, 1, '');"));
    WriteFile("system/user/u2/UpdatePolicy", "");
    frame_ = std::make_unique<CMainFrame>("u2");
    ASSERT_TRUE(frame_->CreateFrame());

    seam_.AnswerFileDialog(QString::fromStdString(PathOf("full.cz")));
    frame_->OnCommand(kCmdImport, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"导入成功！"_s});
    for (const char* extension : {".so", ".zep"})
        EXPECT_TRUE(Exists("system/user/u2/" + funcname + extension)) << extension;
    EXPECT_EQ(
        QueryRows("system/user/u2/userformula.db",
                  "select displayname, sub_type, compiled from Function where funcname = '" + funcname + "'"),
        std::vector<std::string>{Fun_GbkToUtf8("金叉策略_1|5|1")});
    EXPECT_EQ(ReadFile("system/user/u2/UpdatePolicy"), "1");
    // The registered name is the one opened, with the package's script.
    ASSERT_NE(frame_->ActiveWindow(), nullptr);
    EXPECT_EQ(frame_->ActiveWindow()->title, "金叉策略_1");
    EXPECT_EQ(frame_->ActiveView()->GetText(), CrossoverScript());
    EXPECT_FALSE(Exists("system/user/u2/1")); // the scratch folder is gone
    // The imported plug-in loads for u2 as the terminal would load it.
    ASSERT_TRUE(Pm_Init("main"));
    EXPECT_EQ(Pm_CreatePolicy("system/user/u2/" + funcname + ".so", 0x52000, 2), 0);
    Pm_Release();

    // The same package again changes nothing.
    seam_.AnswerFileDialog(QString::fromStdString(PathOf("full.cz")));
    frame_->OnCommand(kCmdImport, 0);
    EXPECT_EQ(TakeMessages(), QStringList());
    EXPECT_EQ(storeMessages_, std::vector<std::string>{"策略已存在！"});
    EXPECT_EQ(QueryRows("system/user/u2/userformula.db",
                        "select count(*) from Function where funcname = '" + funcname + "'"),
              std::vector<std::string>{"1"});
}

TEST_F(DocumentTest, HostilePackagesAreRefusedBeforeAnythingIsWritten) {
    const std::string catalogue = ReadFile("system/user/u1/userformula.db");
    const std::string row = "evil/3/evil.zep/1///4/Evil/5/1/";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    };
    const Case cases[] = {
        // An entry that would replace the user's catalogue.
        {"catalogue", {{"evil.txt", row}, {"evil.so", "x"}, {"userformula.db", "overwritten"}}},
        // A function name that would leave the user folder.
        {"climber", {{"evil.txt", "../evil/3/x.zep/1///4/Evil/5/1/"}, {"evil.so", "x"}}},
        // A function name of a standard indicator of the install tree.
        {"standard", {{"Avgline.txt", "Avgline/3/Avgline.zep/1///4/Mine/5/1/"}, {"Avgline.so", "x"}}},
        // A description of too few fields.
        {"short", {{"evil.txt", "evil/3"}, {"evil.so", "x"}}},
        // A folder inside the package.
        {"folder", {{"evil.txt", row}, {"evil.so", "x"}, {"sub/evil.so", "x"}}},
    };
    WriteFile("system/formula/standard/Avgline.so", "standard");
    for (const Case& c : cases) {
        Pack(std::string("pack-") + c.name, c.files, std::string(c.name) + ".cz");
        seam_.AnswerFileDialog(QString::fromStdString(PathOf(std::string(c.name) + ".cz")));
        frame_->OnCommand(kCmdImport, 0);
        const QStringList shown = TakeMessages();
        const bool refused = shown == QStringList{u"导入失败！"_s} ||
                             (shown.isEmpty() && storeMessages_ == std::vector<std::string>{"策略已存在！"});
        EXPECT_TRUE(refused) << c.name << " " << shown.join(u',').toStdString();
        storeMessages_.clear();
        EXPECT_FALSE(Exists("system/user/u1/evil.so")) << c.name;
        EXPECT_FALSE(Exists("system/user/u1/Avgline.so")) << c.name;
        EXPECT_FALSE(Exists("system/user/evil.so")) << c.name;
        EXPECT_EQ(ReadFile("system/user/u1/userformula.db"), catalogue) << c.name;
        EXPECT_TRUE(frame_->Windows().empty()) << c.name;
    }
    EXPECT_EQ(ReadFile("system/formula/standard/Avgline.so"), "standard");
    // A file that is no package is not opened.
    seam_.AnswerFileDialog(QString::fromStdString(PathOf("catalogue.zip")));
    frame_->OnCommand(kCmdImport, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"请选择cz文件！"_s});
}

TEST_F(DocumentTest, AnImportedIndicatorIsWrittenInFrontOfBeginAndComesBackOnOpen) {
    Script_SetIndicatorParamSource(
        [](const std::string&, std::vector<IndicatorParam>& params, std::vector<std::string>& outputs) {
            params = {{"N", 5}};
            outputs = {"V"};
            return true;
        });
    ASSERT_TRUE(NewScript(u"多周期"_s));
    frame_->ActiveView()->SetText(CrossoverScript());
    frame_->OnCommand(kCmdFileSave, 0);
    const std::vector<std::string> compiled =
        QueryRows("system/formula/lib/formula.db",
                  "select displayname from Function where type = 3 and compiled = 1 limit 1");
    ASSERT_EQ(compiled.size(), 1u);
    const QString indicator = QString::fromUtf8(compiled[0]);
    // "添加指标" opens the picker in its import mode; the chosen indicator is saved with the script.
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& open = dynamic_cast<OpenDlg&>(dialog);
        ui::ListCtrl& list = open.Page(1).List();
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == indicator) list.SetSelectedItem(i);
        dialog.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    frame_->InfoPane().ImportInfo().ClickButton(CDlgImportInfo::kIdAdd);
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(frame_->InfoPane().ImportInfo().Grid().GetItemText(1, 2), u"Ref_1"_s);
    // The view keeps the text as typed; the file holds the block in front of 编写开始.
    EXPECT_EQ(frame_->ActiveView()->GetText(), CrossoverScript());
    const std::string saved = ReadScript(PathOf("system/user/u1/" + UserFile("多周期") + ".zep"));
    const std::size_t block = saved.find(Fun_GbkToUtf8("//******导入指标 import by zep"));
    const std::size_t begin = saved.find(Fun_GbkToUtf8("编写开始"));
    ASSERT_NE(block, std::string::npos) << saved;
    EXPECT_LT(block, begin);
    EXPECT_NE(saved.find("Indicator Ref_1;"), std::string::npos);
    EXPECT_NE(Row(Fun_GbkToUtf8("多周期"), "detailInfo").find(Fun_GbkToUtf8("多周期指标")),
              std::string::npos);

    // Closed and opened again: the text without the block, the list back in the page.
    frame_->ActiveView()->GetWidget()->parentWidget()->close();
    ASSERT_TRUE(ui::test::WaitUntil([&] { return frame_->Windows().empty(); }));
    ImportIndicatorStore::Instance().lists.clear();
    ASSERT_TRUE(frame_->OpenScript("多周期"));
    EXPECT_EQ(frame_->ActiveView()->GetText(), CrossoverScript());
    EXPECT_EQ(frame_->InfoPane().ImportInfo().Grid().GetItemText(1, 0), indicator);
    EXPECT_EQ(frame_->InfoPane().ImportInfo().Grid().GetItemText(1, 1), u"1分钟"_s);
}

TEST_F(DocumentTest, TheOptimiserIsStartedWithTheScriptOrTellsItIsMissing) {
    ASSERT_TRUE(NewScript(u"优化"_s));
    frame_->OnCommand(kCmdOptimize, 0);
    EXPECT_EQ(TakeMessages(), QStringList{u"打开策略优化失败 !"_s});
    // A stand-in optimiser that writes down its argument.
    WriteFile("Tunesmith", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\n");
    std::filesystem::permissions(PathOf("Tunesmith"), std::filesystem::perms::owner_all);
    frame_->OnCommand(kCmdOptimize, 0);
    EXPECT_TRUE(TakeMessages().isEmpty());
    ASSERT_TRUE(ui::test::WaitUntil([&] { return Exists("argument"); }));
    EXPECT_TRUE(ui::test::WaitUntil([&] { return ReadFile("argument").find("优化") != std::string::npos; }))
        << ReadFile("argument");
}

TEST_F(DocumentTest, TheBuildListShowsTheNewestRowFirstWithItsKindAndItsMenuWorks) {
    COutputWnd& pane = frame_->OutputPane();
    pane.AddBuildError({u"A"_s, u"001"_s, 7, u"甲"_s, 3});
    pane.AddBuildError({u"B"_s, u"002"_s, 1234, u"乙"_s, 4});
    pane.AddBuildError({u"C"_s, {}, 0, u"丙"_s, 1});
    EXPECT_EQ(BuildRows(), (QStringList{u"C@0|丙|"_s, u"B@1234|乙|策略模型"_s, u"A@7|甲|策略指标"_s}));

    frame_->ShowWindow(ui::SW_SHOW);
    ui::test::ProcessEvents(20);
    seam_.AnswerMenu(COutputWnd::kCmdCopy);
    pane.OnListContextMenu(pane.BuildList());
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"C\t0\t丙\t\nB\t1234\t乙\t策略模型\nA\t7\t甲\t策略指标\n"_s);
    const auto menus = seam_.RecordsOf(ui::SeamRecord::Kind::Menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].text, u"复制(&C)|清除(&C)||隐藏(&H)"_s);
    seam_.AnswerMenu(COutputWnd::kCmdClear);
    pane.OnListContextMenu(pane.BuildList());
    EXPECT_EQ(pane.BuildList().GetItemCount(), 0);
    seam_.AnswerMenu(COutputWnd::kCmdHide);
    pane.OnListContextMenu(pane.BuildList());
    EXPECT_FALSE(frame_->IsPaneVisible(pane));
}

TEST_F(DocumentTest, TheCueWindowIsYellowOnBlack) {
    CEsCueDlg cue;
    ASSERT_TRUE(cue.CreateModeless());
    ui::test::ProcessEvents(20);
    EXPECT_EQ(cue.GetDlgItemText(CEsCueDlg::kIdText), u"正在评测，请稍后查询评测结果"_s);
    EXPECT_EQ(cue.GetDlgItem(CEsCueDlg::kIdText)->GetWidget()->font().pixelSize(), 25);
    const QImage image = cue.GetWidget()->grab().toImage();
    ASSERT_TRUE(ui::Window_SavePng(cue, Snapshots() + u"/editor_cue_window.png"_s));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 0));
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            yellow += image.pixelColor(x, y) == QColor(255, 255, 0) ? 1 : 0;
    EXPECT_GT(yellow, 50); // the text's strokes
}

} // namespace
