#pragma once

// The window of one chart: it paints the model, turns the pointer, wheel and keys into model
// operations, tool placements and line-order gestures, reports what the user did to its owner
// by text verbs and hands line-order requests to the main window. It asks its owner for older
// history after a paint ("ADDTIME") and stops asking for a contract whose history has no more.

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "charts/kline/stock_graph.h"
#include "charts/kline/tool_data.h"
#include "ui/wnd.h"

class CZEPStockGraphCtrl;

// The reply to "TOOL_DOWN_TEXT": the annotation's text, font, colour and frame flag.
struct AnnotationText {
    std::u16string text;
    ui::LogFont font;
    int color = 0;
    std::uint8_t frame = 0;
};

// The owner of a chart (the sub-window container or the model-run window). Every call is a
// synchronous report on the UI thread.
class StockGraphOwner {
public:
    virtual ~StockGraphOwner() = default;
    // "BUTTON_DOWN", "ADDTIME", "TOOL_DOWN", "SIGNAL_DOWN", "DRAWORDER_DOWN".
    virtual void OnChartVerb(const QString& verb, CZEPStockGraphCtrl& chart) = 0;
    // "TOOL_DOWN_TEXT": the annotation to place, or null for none.
    virtual const AnnotationText* OnAnnotationText(CZEPStockGraphCtrl& chart) = 0;
    // "TEXTREMARKS_DOWN": the owner fills the fresh record.
    virtual void OnTextRemark(TextRemark& remark) = 0;
};

// The main window's side of the line-order gestures: "LINE_ORDER", "LINE_ORDER_PASE",
// "LINE_ORDER_PLAY", "LINE_ORDER_DELETE", "LINE_ORDER_DELETEALL". The order is a copy taken
// under the store lock, valid during the call.
class StockGraphMainWindow {
public:
    virtual ~StockGraphMainWindow() = default;
    virtual void OnLineOrderVerb(const QString& verb, const LineOrder& order) = 0;
};

// The armed tool (the tool box's index + 1).
enum ChartTool : int {
    kToolNone = 0,
    kToolHorizontalLine = 3,
    kToolVerticalLine = 4,
    kToolChannel = 6,
    kToolTriangle = 10,
    kToolWaveRuler = 15,
    kToolAnnotation = 20,
    kToolMoveA = 21,
    kToolMoveB = 22,
    kToolSignal = 23,
    kToolTextRemark = 24,
    kToolDrawOrder = 25,
};

// State shared by every chart of the process (UI thread only).
struct StockGraphShared {
    bool deleteToolMode = false;      // g_bOperatorDeleteTool
    bool deleteDrawOrderMode = false; // g_bOperatorDeleteDrawOrderLine
    int signalKind = 0;
    ToolStyle toolStyle;
    LineOrder drawOrderRequest; // kind and volume filled by the main window when it arms the tool
};
StockGraphShared& StockGraph_Shared();

class CZEPStockGraphCtrl : public ui::Wnd {
public:
    CZEPStockGraphCtrl();
    ~CZEPStockGraphCtrl() override;

    CStockGraph& Graph() { return graph_; }
    void SetOwner(StockGraphOwner* owner) { owner_ = owner; }
    void SetMainWindow(StockGraphMainWindow* mainWindow) { mainWindow_ = mainWindow; }

    int SetGraphType(int type);
    int GraphType() const { return m_graphType; }
    void ArmTool(int tool) { m_graphToolType = tool; }
    int ArmedTool() const { return m_graphToolType; }
    int ClickStage() const { return clickStage_; }
    void EnablePainting(bool enable) { paintingEnabled_ = enable; }
    bool PaintingEnabled() const { return paintingEnabled_; }

    void StartRepaintTimer(int periodMs);
    // The automatic-history switch: on stops the repaint timer (the period is ignored) and lets
    // a paint past the oldest bar ask for older history; off is StartRepaintTimer(periodMs).
    void SetAutoHistory(bool on, int periodMs);
    bool AutoHistory() const { return historyRequests_; }
    // The quote panel's recent ticks emptied.
    void ClearTickDetails() { graph_.recentTicks.Clear(); }
    // The quote panel beside the price scale (250 pixels), or a 5-pixel strip without it.
    void ShowQuotePanel(bool on) { graph_.showQuotation = on; }
    // The next layout puts the newest bar at the right edge.
    void ResetView();
    void ClearHistoryRequests() { givenUp_.clear(); }
    // The first-bar time of the last "ADDTIME": older bars are wanted before it.
    double RequestedHistoryStart() const { return requestedHistoryStart_; }
    // That time in whole seconds; 0 (now) when it is no time, as for a chart without bars.
    std::int64_t RequestedHistoryStartSeconds() const;
    bool RequestDeleteLineOrder();
    bool RequestDeleteAllLineOrders();
    const IndicatorInfo* GetSelectedIndicator() const;
    int RegisterIndicatorId(IndicatorInfo* info, const std::string& code);

    // The wheel as the system delivers it (a distance in multiples of 120).
    bool Wheel(int delta) { return OnMouseWheel({{}, {}, 0, delta}); }

protected:
    int OnCreate() override;
    void OnPaint(QPainter& dc) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnRButtonDown(const ui::MouseEvent& e) override;
    bool OnMouseWheel(const ui::MouseEvent& e) override;
    void OnMouseLeave() override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void Report(const char16_t* verb);
    void ToMainWindow(const char16_t* verb, const LineOrder& order);
    void CheckHistory();
    void PlaceTool(int x, int y);
    void FollowPointer(int x, int y);
    void CancelTool();
    // The selected draw-line order's active flag, and a copy of the order; false when it is gone.
    bool SetSelectedOrderActive(std::uint8_t active, LineOrder& copy);
    void UpdateCursor();
    // The anchor under a client point: (bar time, price).
    std::pair<double, double> AnchorAt(int x, int y) const;
    bool KeyForBars(const ui::KeyEvent& e);
    bool KeyForTimeShare(const ui::KeyEvent& e);
    void Repaint() { Invalidate(); }

    CStockGraph graph_;
    StockGraphOwner* owner_ = nullptr;
    StockGraphMainWindow* mainWindow_ = nullptr;
    int m_graphType = 0;
    int m_graphToolType = 0;
    int clickStage_ = 0;
    bool paintingEnabled_ = true;
    bool historyRequests_ = true;
    double requestedHistoryStart_ = 0;
    std::vector<std::pair<std::string, double>> givenUp_; // (code, first-bar time)
};
