#pragma once

// The optimiser program: the editor's side-program argument with the strategy as sixth field,
// the log, the settings, one instance per edition (a later start raises the window), the
// instrument catalogue loaded in the background, and the main window until it closes.

#include <memory>
#include <string>
#include <thread>

#include "editor/app/side_program.h"

class CTunesmithDlg;

// "Tunesmith_Sp" in the plain edition, "Tunesmith" in the Devir Izedo one, so both can run.
std::string Tunesmith_InstanceName();

class CTunesmithApp {
public:
    CTunesmithApp();
    ~CTunesmithApp();
    // Runs the program; false when it ended before the window (no argument, a second start).
    bool InitInstance();
    const std::string& StrategyName() const { return strategyName_; }

private:
    std::string userId_;
    std::string strategyName_;
    SideProgramInstance instance_;
    std::thread catalogue_;
    bool frameworkStarted_ = false;
};
