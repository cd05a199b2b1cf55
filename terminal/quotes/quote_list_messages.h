#pragma once

#include <QPoint>
#include <QString>

#include "ui/message.h"
#include "ui/win_constants.h"

// The text commands of the terminal's panes to the sub-window container: WM_USER + 101 from a
// quotes list, WM_USER + 110 from a chart (the container treats both alike).
inline constexpr unsigned kMsgQuoteListText = ui::WM_USER + 101;
inline constexpr unsigned kMsgChartText = ui::WM_USER + 110;

// One text command: the texts of its wParam and lParam ("New" with "SWND", a contract code with
// "ENTERGRAPH"), the click point of "SWND_POINT" and the list of "BUTTON_DOWN" and "MODIFYGRAPH".
// Posted commands carry copies, so nothing dangles by the time the container reads them.
struct PaneTextCommand {
    QString wText;
    QString lText;
    QPoint point;
    ui::Hwnd window = 0;
};
