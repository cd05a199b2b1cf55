#pragma once

// The windows of higher layers that a chart's menu opens (the terminal's contract picker and its
// strategy manager), installed by the terminal at start through one seam.

#include <functional>
#include <optional>
#include <string>

namespace ui {
class Wnd;
}

struct ChartDialogHooks {
    // The contract picker in quote mode, modal: the chosen code (GBK); nothing when cancelled
    // or not installed.
    std::function<std::optional<std::string>(ui::Wnd* parent)> selectContract;
    // The strategy and indicator manager, modal; nothing happens while it is not installed.
    std::function<void(ui::Wnd* parent)> policyManager;
};

void Chart_SetDialogHooks(const ChartDialogHooks& hooks);
ChartDialogHooks Chart_GetDialogHooks();
