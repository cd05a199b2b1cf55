// Zephdesk, the trading terminal.

#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "terminal/app/headless_run.h"
#include "terminal/app/zephdesk_app.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    // Constructed first and, since locals are destroyed in reverse order, outlives app.
    // ExitInstance runs whatever InitInstance answers and supplies the exit code.
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler("ZEPMAIN");
    HeadlessRun_Install();
    Sys_SetCommandLineArgs(argc, argv);
    CZephdeskApp app;
    app.InitInstance();
    return app.ExitInstance();
}
