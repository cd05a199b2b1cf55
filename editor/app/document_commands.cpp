/*
 * Keeps the document commands in a table from command id to an action and an optional state
 * function, which the frame consults for commands the active view does not take. Commands that
 * need an open script are wrapped by OnWindow; the others work on the frame itself. Package import
 * and export live here too and turn a PackageResult into a message for the user. The preview is
 * reached through a hook, so this code does not depend on who provides it.
 */
#include "editor/app/document_commands.h"

#include "editor/app/main_frame.h"
#include "editor/app/output_wnd.h"
#include "editor/app/script_document.h"
#include "editor/store/build_runner.h"
#include "editor/store/script_build.h"
#include "editor/store/script_package.h"
#include "editor/store/script_store.h"
#include "editor/tools/open_dlg.h"
#include "editor/views/script_view.h"
#include "foundation/edition.h"
#include "foundation/launcher.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

// Works as a parameter of CMainFrame::OnFileOpen. OpenScript and CheckHandOver fill it, make the
// call and clear it again, so that no old name is left for a later open.
std::string g_strOpenPath;

namespace {

void Tell(CMainFrame& frame, const QString& text) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, &frame);
}

// A command on the active script window, grey without one.
DocumentCommand OnWindow(std::function<void(CMainFrame&, ScriptWindow&)> run) {
    // The window is looked up again when the command runs, because CMainFrame::OnCommand runs the
    // action without asking the state function first.
    return {[run = std::move(run)](CMainFrame& frame) {
                if (ScriptWindow* window = frame.ActiveWindow()) run(frame, *window);
            },
            [](const CMainFrame& frame) {
                // The two values are enabled and checked, in that order; these commands never
                // carry a check mark.
                return ui::CommandUi{frame.ActiveWindow() != nullptr, false};
            }};
}

// File Open of the menu and toolbar: the open-script dialog, then the chosen script.
void OpenChosenScript(CMainFrame& frame) {
    OpenDlg dialog(&frame);
    if (dialog.DoModal() != ui::IDOK) return;
    const std::string name = Fun_UnicodeToGbk(dialog.GetSelectedName().toStdWString());
    // OpenScript also returns false when the script already had a window, which was then only
    // brought to the front. The compiled flag is therefore set from the dialog just for a newly
    // opened window.
    if (frame.OpenScript(name) && frame.ActiveWindow() != nullptr) {
        frame.ActiveWindow()->compiled = dialog.IsSelectedCompiled() ? 1 : 0;
        Editor_UpdateFrameState(frame, *frame.ActiveWindow());
    }
}

void PolicyExport(CMainFrame& frame, ScriptWindow& window, bool includeSource, const std::string& target) {
    const std::wstring title = Fun_GbkToUnicode(window.title);
    // Handed to Script_ExportPackage as its means of asking for a file. A cancelled dialog is
    // reported as an empty string, and the path goes back in GBK like the other narrow names here.
    const auto ask = [&frame, &title](const std::string&) -> std::string {
        ui::FileDialogRequest request;
        request.save = true;
        request.filter = u"cz文件 (*.cz)|*.cz||"_s;
        request.defaultExt = u"cz"_s;
        request.defaultName = QString::fromStdWString(title);
        const std::optional<QString> chosen = ui::FileDialog(request, &frame);
        return chosen ? Fun_UnicodeToGbk(chosen->toStdWString()) : std::string();
    };
    switch (Script_ExportPackage(includeSource, target, title, ask)) {
    case PackageResult::Done:
        Tell(frame, u"导出成功！"_s);
        break;
    case PackageResult::Failed:
        Tell(frame, u"导出失败！"_s);
        break;
    // These two outcomes get no message from here, neither success nor failure.
    case PackageResult::Refused:
    case PackageResult::Cancelled:
        break;
    }
}

} // namespace

// The hook is created on the first call and returned by reference, so it can be assigned at any
// time, whatever the order of static initialisation.
std::function<void(CMainFrame& frame, const std::string& title)>& Editor_PreviewHook() {
    static std::function<void(CMainFrame&, const std::string&)> hook;
    return hook;
}

void Editor_PolicyImport(CMainFrame& frame) {
    ui::FileDialogRequest request;
    request.filter = u"cz 文件 (*.cz)|*.cz||"_s;
    const std::optional<QString> chosen = ui::FileDialog(request, &frame);
    if (!chosen) return;
    // The filter only narrows what the dialog lists, so the ending is checked as well, ignoring
    // case: "A.CZ" passes, "a.zip" does not.
    if (!chosen->endsWith(u".cz"_s, Qt::CaseInsensitive)) {
        Tell(frame, u"请选择cz文件！"_s);
        return;
    }
    std::wstring registered;
    switch (Script_ImportPackage(Fun_UnicodeToGbk(chosen->toStdWString()), registered)) {
    case PackageResult::Done:
        // The notification goes out before the script is opened, and the success message comes
        // last, when its window is already there.
        Script_NotifyUpdatePolicy();
        // The name the catalogue gave it, which differs from the package's when that was taken.
        frame.OpenScript(Fun_UnicodeToGbk(registered));
        Tell(frame, u"导入成功！"_s);
        break;
    case PackageResult::Failed:
        Tell(frame, u"导入失败！"_s);
        break;
    case PackageResult::Refused:
    case PackageResult::Cancelled:
        break;
    }
}

std::map<int, DocumentCommand>& Editor_DocumentCommands() {
    static std::map<int, DocumentCommand> commands;
    return commands;
}

void Editor_RegisterDocumentCommands() {
    // Entries are assigned by id, so registering a second time replaces them and creates no
    // duplicates.
    auto& commands = Editor_DocumentCommands();
    // An empty state function makes CMainFrame::CommandState answer with a default CommandUi.
    commands[kCmdFileNew] = {[](CMainFrame& frame) { frame.OnFileNew(); }, {}};
    commands[kCmdFileOpen] = {OpenChosenScript, {}};
    commands[kCmdFileSave] =
        OnWindow([](CMainFrame& frame, ScriptWindow& w) { Editor_SaveScriptFile(frame, w); });
    commands[kCmdSyntaxCheck] =
        OnWindow([](CMainFrame& frame, ScriptWindow& w) { Editor_SyntaxCheck(frame, w); });
    commands[kCmdCompile] = OnWindow([](CMainFrame& frame, ScriptWindow& w) { Editor_CompileAll(frame, w); });
    commands[kCmdPassword] =
        OnWindow([](CMainFrame& frame, ScriptWindow& w) { Editor_SetPassword(frame, w); });
    commands[kCmdPreview] = {
        [](CMainFrame& frame) {
            // Calling an empty std::function throws, so the hook is tested here as well as in the
            // state function below.
            if (frame.ActiveWindow() != nullptr && Editor_PreviewHook())
                Editor_PreviewHook()(frame, frame.ActiveWindow()->title);
        },
        [](const CMainFrame& frame) {
            return ui::CommandUi{frame.ActiveWindow() != nullptr && Editor_PreviewHook(), false};
        }};
    commands[kCmdExportFull] =
        OnWindow([](CMainFrame& frame, ScriptWindow& w) { PolicyExport(frame, w, true, {}); });
    commands[kCmdExportCompiled] =
        OnWindow([](CMainFrame& frame, ScriptWindow& w) { PolicyExport(frame, w, false, {}); });
    commands[kCmdImport] = {Editor_PolicyImport, {}};
    // "显示调试信息": the debug switch, checked while it is on.
    commands[kCmdShowDebugInfo] = {[](CMainFrame&) { Script_SetDebugSwitch(!Script_GetDebugSwitch()); },
                                   [](const CMainFrame&) {
                                       return ui::CommandUi{true, Script_GetDebugSwitch()};
                                   }};
    // "策略上传" carries no function.
    commands[kCmdUpload] = {[](CMainFrame&) {}, {}};
    commands[kCmdSnippets] = {[](CMainFrame& frame) {
                                  // A view hands its selection on through onAddToSnippets, which
                                  // ends in SaveSelectionAsSnippet too. Without a view the snippet
                                  // dialog opens with empty code.
                                  if (CScriptEditorDemoView* view = frame.ActiveView())
                                      view->AddSelectionToSnippets();
                                  else
                                      frame.SaveSelectionAsSnippet({});
                              },
                              {}};
    // The open-script dialog in its import mode: the chosen indicator joins the imported ones.
    commands[kCmdScriptList] = {[](CMainFrame& frame) {
                                    OpenDlg dialog(&frame, OpenDlg::kModeImport,
                                                   &frame.InfoPane().ImportInfo());
                                    // The dialog's result is not needed: it was given the pane's
                                    // import list to work on directly.
                                    dialog.DoModal();
                                },
                                {}};
    // "优化策略": the optimiser with the script's name; its launcher says so while it is missing.
    commands[kCmdOptimize] = {
        [](CMainFrame& frame) {
            // The action copes with having no window and then passes an empty title, though the
            // state function greys the command in that case.
            const ScriptWindow* window = frame.ActiveWindow();
            const std::string program = Sys_IsSpEdition() ? "Tunesmith_Sp" : "Tunesmith";
            // Values up to 32 mean that the program did not start, the same convention as
            // ShellExecute.
            if (File_OpenProgram(program, frame.UserId(), window != nullptr ? window->title : "") <= 32)
                ui::MessageBox(u"打开策略优化失败 !"_s);
        },
        [](const CMainFrame& frame) {
            return ui::CommandUi{frame.ActiveWindow() != nullptr, false};
        }};
}
