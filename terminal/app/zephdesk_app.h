#pragma once

#include <functional>

// The terminal's application object: the whole life of the process inside InitInstance, which
// prepares the logs and settings, runs the update check unless told not to, the login and then
// the main window, and returns when the main window has closed.
class CZephdeskApp {
public:
    // The update check's answer: -1 when the updater was started (the terminal ends for it).
    using UpdateCheck = std::function<int()>;

    // The update check run at start; none until it is built, which counts as "no update".
    void SetUpdateCheck(UpdateCheck check) { updateCheck_ = std::move(check); }

    // False always: the process ends with the main window.
    bool InitInstance();
    // The exit code of the program.
    int ExitInstance();

private:
    UpdateCheck updateCheck_;
};
