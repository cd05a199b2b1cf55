// Scribwell, the script editor.

// The preview first: the formula runtime it brings names a variable as Qt names a macro.
#include "editor/backtest/preview_kline_dlg.h"

#include "editor/app/main_frame.h"
#include "editor/app/scribwell_app.h"
#include "editor/store/element_tables.h"
#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler(kEditorCrashModuleTag);
    Sys_SetCommandLineArgs(argc, argv);
    // The K-line preview and back-test dialog of the script (command 32784).
    Editor_PreviewHook() = [](CMainFrame& frame, const std::string& title) {
        CDlgPreViewKline::ShowForStrategy(title, &frame);
    };
    CScriptEditorDemoApp app;
    if (!app.InitInstance()) return app.ExitInstance();
    toolkit.Exec();
    return app.ExitInstance();
}
