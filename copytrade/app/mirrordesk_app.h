#pragma once

// The copy-trading program: the argument, its log, the shared settings, one instance per user
// and edition (a second start for the same user raises the running window), the instrument
// catalogue on a thread of its own, and the main window, whose close ends the program after
// the copy engine has stopped.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/instance_lock.h"
#include "ui/message.h"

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
    std::unique_ptr<platform::InstanceLock> lock_;
    std::unique_ptr<CMirrordeskDlg> window_;
    // The window once it exists, for the lock's listener thread, and a second start that came
    // before it; both under the mutex.
    std::mutex secondStartLock_;
    ui::Hwnd windowHandle_ = 0;
    bool secondStartPending_ = false;
    std::thread catalogue_;
    std::atomic<bool> catalogueDone_{false};
    bool engineStarted_ = false;
};
