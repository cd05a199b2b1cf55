// Stratsmith, the strategy generator.

#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "generator/app/stratsmith_app.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler("STRATSMITH");
    Sys_SetCommandLineArgs(argc, argv);
    // ExitInstance runs whether or not the start succeeded; the destructor calls it again, which
    // then finds nothing left to release.
    CStratsmithApp app;
    app.InitInstance();
    return app.ExitInstance();
}
