// Scribwell, the script editor.

#include "editor/app/scribwell_app.h"
#include "editor/store/element_tables.h"
#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "ui/application.h"

// The toolkit object is created first and therefore destroyed last, after the app. ExitInstance
// runs on both paths, also when InitInstance declines to start.
int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler(kEditorCrashModuleTag);
    Sys_SetCommandLineArgs(argc, argv);
    CScriptEditorDemoApp app;
    if (!app.InitInstance()) return app.ExitInstance();
    toolkit.Exec();
    return app.ExitInstance();
}
