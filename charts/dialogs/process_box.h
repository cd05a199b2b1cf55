#pragma once

#include <QCoreApplication>
#include <memory>

#include "charts/dialogs/chart_main_window.h"
#include "ui/win_constants.h"

// A box of which the process has one, owned by the main window: made modeless on first use,
// then only shown (without activation) and hidden. It goes with the application object, while
// its windows can still be destroyed.
template <class Box> Box& ProcessBox_Show(ChartMainWindow* mainWindow) {
    static std::unique_ptr<Box> box;
    if (!box) {
        box = std::make_unique<Box>(mainWindow);
        box->CreateModeless();
        qAddPostRoutine([] { box.reset(); });
    }
    if (mainWindow != nullptr) box->SetMainWindow(mainWindow);
    box->ShowWindow(ui::SW_SHOWNOACTIVATE);
    return *box;
}
