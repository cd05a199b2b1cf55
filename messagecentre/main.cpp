// Notehub, the message centre.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/crash_handler.h"
#include "messagecentre/notehub_app.h"
#include "ui/application.h"

namespace {

// The message centre outlives the terminal that starts it: it keeps no pipe of its starter
// open, which would leave a reader of the terminal's output waiting for it.
void LeaveStartersPipes() {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) ::dup2(null, fd);
    }
    ::close(null);
}

} // namespace

int main(int argc, char** argv) {
    LeaveStartersPipes();
    ui::Application toolkit(argc, argv);
    Crash_InstallHandler(kNotehubCrashModuleTag);
    CNotehubApp app;
    if (!app.InitInstance()) return app.ExitInstance();
    toolkit.Exec();
    return app.ExitInstance();
}
