// Tunesmith, the parameter optimiser.

#include "foundation/crash_handler.h"
#include "foundation/launcher.h"
#include "optimiser/app/tunesmith_app.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler("TUNESMITH");
    // InitInstance reads the stored arguments, so they go in first. Its result is dropped: the
    // exit code is 0 either way.
    Sys_SetCommandLineArgs(argc, argv);
    CTunesmithApp app;
    app.InitInstance();
    return 0;
}
