#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "editor/app/side_program.h"

// The evaluation desk program: the argument, the log, one desk per edition, the user and the
// servers, the K-line store, the strategy engine and the trading core, the instrument catalogue
// on a thread of its own, and the main window, whose end ends the program.
class CAssaydeskApp {
public:
    CAssaydeskApp();
    ~CAssaydeskApp();
    CAssaydeskApp(const CAssaydeskApp&) = delete;
    CAssaydeskApp& operator=(const CAssaydeskApp&) = delete;

    // Runs the desk to its end; false in every case, as the program ends with its window.
    bool InitInstance();
    int ExitInstance();

    // True when this process may go on: it holds the desk's instance lock. A refused start has
    // asked the running desk to bring the user's window forward.
    bool CheckSingleInstance(const std::string& userId);
    // Whether the catalogue thread has loaded the instrument catalogue.
    static bool CatalogueReady();
    // Waits for the catalogue thread (the main window's shutdown does).
    void AwaitCatalogue();

private:
    SideProgramInstance instance_;
    std::thread catalogue_;
    bool frameworkStarted_ = false;
};
