#include "editor/app/document_commands.h"

#include <Qsci/qsciscintillabase.h>

#include "editor/app/main_frame.h"
#include "editor/store/import_block.h"
#include "editor/store/script_build.h"
#include "editor/store/script_store.h"
#include "editor/views/script_view.h"
#include "foundation/edition.h"
#include "foundation/launcher.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

std::string g_strOpenPath;

bool Editor_OpenDocument(ScriptWindow& window, const std::string& nameOrPath) {
    std::string textPath, settingsPath;
    const std::string path = Script_GetScriptFilePaths(Fun_GbkToUnicode(nameOrPath), textPath, settingsPath);
    if (path.empty()) return false;
    Script_SetImportScriptName(nameOrPath);
    window.view->SetText(Script_ReadScriptText(path, nameOrPath, nullptr, true));
    window.view->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    window.title = nameOrPath;
    return true;
}

bool Editor_CanCloseDocument(ScriptWindow& /*window*/) {
    return true;
}

std::map<int, DocumentCommand>& Editor_DocumentCommands() {
    static std::map<int, DocumentCommand> commands;
    return commands;
}

void Editor_RegisterDocumentCommands() {
    auto& commands = Editor_DocumentCommands();
    // "显示调试信息": the debug switch, checked while it is on.
    commands[kCmdShowDebugInfo] = {[](CMainFrame&) { Script_SetDebugSwitch(!Script_GetDebugSwitch()); },
                                   [](const CMainFrame&) {
                                       return ui::CommandUi{true, Script_GetDebugSwitch()};
                                   }};
    // "策略上传" carries no function.
    commands[kCmdUpload] = {[](CMainFrame&) {}, {}};
    commands[kCmdSnippets] = {[](CMainFrame& frame) {
                                  if (CScriptEditorDemoView* view = frame.ActiveView())
                                      view->AddSelectionToSnippets();
                                  else
                                      frame.SaveSelectionAsSnippet({});
                              },
                              {}};
    // "优化策略": the optimiser with the script's name.
    commands[kCmdOptimize] = {
        [](CMainFrame& frame) {
            const ScriptWindow* window = frame.ActiveWindow();
            const std::string program = Sys_IsSpEdition() ? "Tunesmith_Sp" : "Tunesmith";
            if (File_OpenProgram(program, frame.UserId(), window != nullptr ? window->title : "") <= 32)
                ui::MessageBox(u"打开策略优化失败 !"_s);
        },
        [](const CMainFrame& frame) {
            return ui::CommandUi{frame.ActiveWindow() != nullptr, false};
        }};
}
