#pragma once

#include <QPoint>
#include <QString>

#include "ui/message.h"
#include "ui/win_constants.h"

// One text command: the texts of its wParam and lParam ("New" with "SWND", a contract code with
// "ENTERGRAPH"), the click point of "SWND_POINT", the drop point of "MODIFYGRAPH" (both in the
// container's coordinates) and the list of "BUTTON_DOWN" and "MODIFYGRAPH".
// Posted commands carry copies, so nothing dangles by the time the container reads them.
struct PaneTextCommand {
    QString wText;
    QString lText;
    QPoint point;
    ui::Hwnd window = 0;
};

// The text commands of the terminal's panes to the sub-window container: WM_USER + 101 from a
// quotes list, WM_USER + 110 from a chart (the container treats both alike).
inline constexpr ui::Message<ui::WM_USER + 101, PaneTextCommand> kMsgQuoteListText;
inline constexpr ui::Message<ui::WM_USER + 110, PaneTextCommand> kMsgChartText;

// What the container forwards to the main window (WM_USER + 111): the page-tab verbs in wText
// with the page name in lText, and "TRADER_MSG" in lText with the contract code in wText.
inline constexpr ui::Message<ui::WM_USER + 111, PaneTextCommand> kMsgMainTextCommand;
