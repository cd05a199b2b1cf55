#pragma once

// The windows of higher layers that a chart's menu and tools open (the terminal's contract picker,
// its strategy manager, the text remark dialog), installed by the terminal at start through one seam.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "ui/font.h"

namespace ui {
class Wnd;
}

struct TextDialogAnswer {
    QString text;
    ui::LogFont font;
    int color = 0;
    bool frame = false;
};

struct ChartDialogHooks {
    // The contract picker in quote mode, modal: the chosen code (GBK); nothing when cancelled
    // or not installed.
    std::function<std::optional<std::string>(ui::Wnd* parent)> selectContract;
    // The strategy and indicator manager, modal; nothing happens while it is not installed.
    std::function<void(ui::Wnd* parent)> policyManager;
    // The text remark dialog ("输入"), modal: its text, font, colour and frame flag once 确定
    // ended it; nothing when cancelled or not installed.
    std::function<std::optional<TextDialogAnswer>()> askText;
};

void Chart_SetDialogHooks(const ChartDialogHooks& hooks);
ChartDialogHooks Chart_GetDialogHooks();
