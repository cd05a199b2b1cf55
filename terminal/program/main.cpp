// Zephdesk, the trading terminal.

#include "dialogs/main_command_hooks.h"
#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "terminal/app/headless_run.h"
#include "terminal/app/zephdesk_app.h"
#include "ui/application.h"

// Runs the terminal from start to exit: the toolkit object is built before the app and outlives
// it, and the command hooks are installed before InitInstance and released only after
// ExitInstance, whose result becomes the exit code.
int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler("ZEPMAIN");
    HeadlessRun_Install();
    Sys_SetCommandLineArgs(argc, argv);
    Dialogs_InstallMainCommandHooks();
    CZephdeskApp app;
    app.InitInstance();
    const int code = app.ExitInstance();
    Dialogs_ReleaseMainCommandHooks();
    return code;
}
