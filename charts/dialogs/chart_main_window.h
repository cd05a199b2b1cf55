#pragma once

#include <QString>

#include "charts/kline/line_order.h"
#include "charts/kline/stock_graph_ctrl.h"

// The main window as the charts and their process-wide boxes talk to it: the line-order
// requests of the charts, the draw-order box's requests, the tool box's codes and the custom
// cycles. Every call comes on the UI thread.
class ChartMainWindow : public StockGraphMainWindow {
public:
    // "DRAWORDER" with the request; "LINE_ORDER_DELETE" and "LINE_ORDER_DELETEALL" with null.
    // The request lives during the call.
    virtual void OnDrawOrderCommand(const QString& verb, const LineOrder* order) = 0;
    // The code of a tool-box button: 0-19 drawing tools, 20 delete mode, 21 delete all, 22-27 signals.
    virtual void OnToolBoxCode(int code) = 0;
    // A custom analysis cycle: the active chart's period becomes count × seconds.
    virtual void OnCustomCycle(int count, int seconds) = 0;
};
