// Mirrordesk, the copy-trading program. It installs no crash handler.

#include "copytrade/app/mirrordesk_app.h"
#include "foundation/launcher.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Sys_SetCommandLineArgs(argc, argv);
    CMirrordeskApp app;
    if (!app.InitInstance()) return app.ExitInstance();
    toolkit.Exec();
    return app.ExitInstance();
}
