// Notehub, the message centre.

#include "foundation/crash_handler.h"
#include "messagecentre/notehub_app.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler(kNotehubCrashModuleTag);
    CNotehubApp app;
    if (!app.InitInstance()) return app.ExitInstance();
    toolkit.Exec();
    return app.ExitInstance();
}
