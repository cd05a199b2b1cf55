#pragma once

// The terminal's application object: the whole life of the process inside InitInstance, which
// prepares the logs and settings, runs the update check unless told not to, the login and then
// the main window, and returns when the main window has closed.
class CZephdeskApp {
public:
    // False always: the process ends with the main window.
    bool InitInstance();
    // The exit code of the program.
    int ExitInstance();
};
