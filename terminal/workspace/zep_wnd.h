#pragma once

// The sub-window container: the main window's central area, cut into panes by splitter lines,
// each pane holding a chart or a quotes list; it owns the user's workspace pages and hands live
// ticks to the views of the current page.

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/container/custom_graph.h"
#include "terminal/app/tick_road.h"
#include "terminal/quotes/quotation_list_ctrl.h"
#include "terminal/workspace/workspace_files.h"
#include "ui/wnd.h"

// The page lists and the current page (the container's embedded manager).
struct _CWorkSpaceManager {
    std::vector<QString> m_arryWorkSpace;
    std::vector<QString> m_arryWorkSpaceShow;
    std::unique_ptr<WorkSpace> m_pCurSpace;
    int m_nSpaceSerial = 0;
    int m_nNextViewId = 11101;
};

// A chart layout of the cycle and contract with no indicator but the main "K线".
Json::Value NewChartLayout(int count, int unitSeconds, const std::string& code);

class CZEPWnd : public ui::Wnd, public CustomGraphOwner, public StockGraphOwner, public TickConsumers {
public:
    CZEPWnd();
    ~CZEPWnd() override;

    _CWorkSpaceManager& Manager() { return manager_; }
    WorkSpace* Current() { return manager_.m_pCurSpace.get(); }
    const std::vector<PaneRect>& PaneRects() const { return m_arryPaneRect; }
    // The main window's chart side (line orders, boxes), given to every chart it creates.
    void SetChartMainWindow(ChartMainWindow* main) { chartMainWindow_ = main; }
    void SetCurrentPoint(QPoint point) { m_ptCurrent = point; }

    // --- Layout ---
    void CalcPaneRects();
    void Relayout();
    void SplitPane(SplitDirection side);
    void ClosePane();
    void InsertListAtPoint();
    void InsertChartAtPoint(int mode, const std::string& code);
    bool RestorePaneContent();
    void ToggleZoom();
    bool IsZoomed() const { return m_bZoomed; }

    // --- Pages ---
    void ReadWorkSpaceList();
    void SaveWorkSpaceList();
    void LoadWorkSpace(const QString& name);
    bool SaveWorkSpace(bool changeMark);
    int AddWorkSpace(const QString& name, int templateNo, int width, int height);
    void AddNewPage(int templateNo);
    void SwitchWorkSpace(const QString& name, bool saveCurrent, bool savedPage);
    void AddGraph(int pane, int mode, int count, int unitSeconds, const std::string& code);
    void AddMultiContractPage(const std::vector<std::string>& codes);
    void AddMultiCyclePage(const std::string& code);
    int RemoveShown(const QString& name);
    bool DeleteWorkSpace(const QString& name);
    int RenameWorkSpace(const QString& oldName, const QString& newName);
    int MoveShown(const QString& name, int step);
    void CloseCurrent();
    std::string GetChartCodeAtPoint();

    // --- The focused charts (the main window's commands) ---
    // On the playback page the main window is then told "ADDTIME" (message 2025).
    void SetChartCycle(int count, int unitSeconds);
    // 0 K-line, 1 time sharing, 2 flash chart; the pane's previous content goes to its history.
    void SetChartGraphType(int graphType);
    // The focused charts fetch their data again.
    void ReloadChartData();
    void ChangeChartContract(const std::string& code);
    void InvertFocusedChartAxis();
    int GetFocusedGraphType();
    // The focused charts turn to candles and show or hide their indicators' trade signals.
    void ToggleChartSignals();

    // --- Draw-line orders ---
    // Every chart of the page enters the draw-line tool with the request's kind and volume; the
    // other views are disabled meanwhile.
    void ArmOrderTool(const LineOrder& request);
    // Each focused chart reports its draw-line orders for deletion; without a focused pane the
    // first pane takes the focus.
    void DeleteChartLineOrders();
    // A close (10) or reverse (13) request settled from each focused chart's positions.
    void ResolveLineOrderSide(LineOrder& request);
    // Every chart leaves its tool, every view is enabled again.
    void EndToolMode();
    bool InToolMode() const { return m_bToolMode; }

    // --- Verbs of the charts and lists ---
    void OnTextCommand(const QString& wText, const QString& lText, ui::Hwnd sender);
    void OnGraphCommand(const QString& category, const std::string& payload) override;
    void OnGraphPoint(const QPoint& point) override;
    // A chart's verbs: "BUTTON_DOWN" focuses its pane, "ADDTIME" loads older history, the end of
    // a placement ends the tool mode.
    void OnChartVerb(const QString& verb, CZEPStockGraphCtrl& chart) override;
    // "TOOL_DOWN_TEXT": the tool mode ends, the text dialog asks for the annotation; null when
    // it was cancelled or left empty, so that nothing is placed.
    const AnnotationText* OnAnnotationText(CZEPStockGraphCtrl& chart) override;
    // "TEXTREMARKS_DOWN": the text dialog fills the remark when it ends with 确定.
    void OnTextRemark(TextRemark& remark) override;

    // --- Ticks (worker threads, under g_hqListLock) ---
    void DispatchTickToCharts(const TickRecord& tick) override;
    void DispatchTickToLists(const TickRecord& tick) override;
    void OnTopBarTick(const TickRecord&) override {}

protected:
    int OnCreate() override;
    void OnPaint(QPainter& dc) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    bool OnContextMenu(const QPoint& screenPoint) override;
    void OnDestroy() override;

private:
    int PaneUnderPoint();
    // The pane under the point: its content into its history, its view destroyed, then `fill`.
    void ReplacePaneAtPoint(const std::function<void(RectLine& pane, int index)>& fill);
    void PushPaneHistory(RectLine& pane);
    bool DestroyPaneView(RectLine& pane);
    CZEPCustomGraph* NewChart(int mode);
    CZEPQuotationListCtrl* NewList(int id);
    void FillPane(RectLine& pane, PaneKind kind, const Json::Value& content);
    void ClearCurrent();
    // Runs `act` on every focused chart; with none the first chart takes the focus, and a page
    // without charts tells `noChart`. False when nothing ran.
    bool ForEachFocusedChart(const std::function<void(RectLine&, CZEPCustomGraph&)>& act,
                             const char16_t* noChart);
    // The focused charts rebuilt from their layouts after the edit; the pane's previous content
    // goes to its history when kept.
    void RebuildFocusedCharts(const std::function<void(Json::Value&)>& edit, bool keepHistory);
    void RebuildChart(RectLine& pane, CZEPCustomGraph& chart, const std::function<void(Json::Value&)>& edit,
                      bool keepHistory);
    // A row of that list dropped on the charts under the current point switches their contract.
    void DropListRow(ui::Hwnd list);
    void SetViewsEnabled(bool enabled);
    // "ADDTIME": older bars of the chart's contract and cycle into the K-line store, then the
    // main window recalculates the chart over them.
    void LoadOlderHistory(CZEPCustomGraph& chart);
    void Tell(const char16_t* text);

    _CWorkSpaceManager manager_;
    std::vector<PaneRect> m_arryPaneRect;
    QPoint m_ptCurrent;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
    bool m_bDragging = false;
    int dragLine_ = -1;
    int dragLower_ = 0;
    int dragUpper_ = kNoUpperBound;
    LinePoint dragPos_;
    int m_nNextListId = 22101;
    bool m_bZoomed = false;
    bool m_bToolMode = false;
    int m_nZoomPane = 0;
    ChartMainWindow* chartMainWindow_ = nullptr;
};
