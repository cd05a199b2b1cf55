#pragma once

#include <string>
#include <thread>

#include "editor/app/side_program.h"

class CStratsmithDlg;

// The strategy generator program: the argument, the log, one generator per edition with the
// raising of its user's window, the user and the servers, the K-line store, the strategy engine
// and the trading core, the instrument catalogue on a thread of its own (joined before the
// services go) and the modal main window, whose end ends the program.
class CStratsmithApp {
public:
    CStratsmithApp();
    ~CStratsmithApp();
    CStratsmithApp(const CStratsmithApp&) = delete;
    CStratsmithApp& operator=(const CStratsmithApp&) = delete;

    // Runs the generator to its end; false in every case, as the program ends with its window.
    bool InitInstance();
    int ExitInstance();

    // "Stratsmith", with "_Sp" in the Devir Izedo edition.
    static std::string InstanceName();
    // What the main window's set-up does before it shows (tests drive the window from here).
    void SetWindowHook(std::function<void(CStratsmithDlg&)> hook) { windowHook_ = std::move(hook); }

private:
    SideProgramInstance instance_;
    std::thread catalogue_;
    bool frameworkStarted_ = false;
    std::function<void(CStratsmithDlg&)> windowHook_;
};
