#pragma once

#include <QCoreApplication>

#include "charts/dialogs/chart_main_window.h"
#include "ui/win_constants.h"

// A box of which the process has one, owned by the main window: made modeless on first use,
// then only shown (without activation, raised above its owner's other boxes) and hidden. The application
// object deletes it while its windows can still be destroyed; it is never destroyed at exit, after Qt is
// gone.
template <class Box> Box& ProcessBox_Show(ChartMainWindow* mainWindow) {
    static Box* box = nullptr;
    if (box == nullptr) {
        box = new Box(mainWindow);
        box->CreateModeless();
        qAddPostRoutine([] {
            delete box;
            box = nullptr;
        });
    }
    if (mainWindow != nullptr) box->SetMainWindow(mainWindow);
    box->ShowWindow(ui::SW_SHOWNOACTIVATE);
    box->BringWindowToTop();
    return *box;
}
