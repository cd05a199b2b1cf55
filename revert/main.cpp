// Revertor, the version roll-back: started by the terminal's settings with "-R" and its version.

#include "foundation/launcher.h"
#include "revert/revertor_dlg.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    Sys_SetCommandLineArgs(argc, argv);
    CRevertorApp app;
    // Too few arguments: no window, message or log line, so not even the toolkit starts.
    if (!app.ReadCommandLine()) return 0;
    ui::Application toolkit(argc, argv);
    app.InitInstance();
    return 0;
}
