#pragma once

// The copy-trading program: the argument, its log, the shared settings, one instance per user
// and edition (a second start for the same user raises the running window), the instrument
// catalogue on a thread of its own, and the main window, whose close ends the program after
// the copy engine has stopped.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "editor/app/side_program.h"

class CMirrordeskDlg;

// "Mirrordesk" with the edition suffix ("_Sp" in the plain edition, none in the Devir Izedo one)
// and the user: the lock of one user's instance.
std::string Mirrordesk_InstanceName(const std::string& userId);

class CMirrordeskApp {
public:
    CMirrordeskApp();
    ~CMirrordeskApp();
    // False ends the program (no argument, a second instance).
    bool InitInstance();
    int ExitInstance();

    CMirrordeskDlg* MainWindow() const { return window_.get(); }

private:
    std::string userId_;
    SideProgramInstance instance_;
    std::unique_ptr<CMirrordeskDlg> window_;
    std::thread catalogue_;
    std::atomic<bool> catalogueDone_{false};
    bool engineStarted_ = false;
};
