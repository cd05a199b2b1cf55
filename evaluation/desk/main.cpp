// Assaydesk, the evaluation desk.

#include "evaluation/desk/assaydesk_app.h"
#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "ui/application.h"

// The toolkit is declared before the app and so outlives it. The process exit code comes from
// ExitInstance.
int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler("EVALUATION");
    Sys_SetCommandLineArgs(argc, argv);
    CAssaydeskApp app;
    app.InitInstance();
    return app.ExitInstance();
}
