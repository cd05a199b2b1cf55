#pragma once

// The list panel below the workspace: on the left the order side (strategy runs, working orders,
// conditional orders) in one grid, on the right the position side (closed contracts, positions,
// fills) in a virtual grid, a draggable edge between them and a row of buttons on each tab
// strip. It owns no trading data: each rebuild asks the trading core and the strategy engine
// for rows, and the core's change flags, polled once a second, say when to rebuild.

#include <QFont>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "terminal/lists/note_list_rows.h"
#include "terminal/quotes/contract_text.h"
#include "trading/orders/auto_trade_model.h"
#include "trading/orders/trade_var.h"
#include "ui/controls.h"
#include "ui/wnd.h"

// 15001 code 11 to the main window: the contract of a double-clicked position-side row, posted
// as a copy.
inline constexpr ui::Message<WM_CONTROL_EVENT, ContractCodeName, 11> kCtlPickContract;

// What the panel needs of a model run window opened from a 策略运行 row.
class ModelRunWindow {
public:
    virtual ~ModelRunWindow() = default;
    // The row the window belongs to moved (a row above it was deleted).
    virtual void SetRow(int row) = 0;
    // A second double-click: its fills refreshed, its chart repainted, shown without activation.
    virtual void ShowAgain() = 0;
};
// Makes the model run window of model `index` with its parameters, owned by `owner`; null
// when none can be made.
using ModelRunWindowFactory = std::function<std::unique_ptr<ModelRunWindow>(
    ui::Wnd& owner, std::size_t index, const trading::AutoTradeModel& param, int row, const QString& title)>;

// A tab strip of the panel: its tabs share one page window, kept over the page area, and its
// buttons sit on the strip beside the tabs.
class NoteTabs : public CMFCTabCtrlEx {
public:
    void SetSharedPage(ui::Wnd* page) { page_ = page; }
    // The strip above the page (the default is below it).
    void SetStripOnTop(bool onTop) { stripOnTop_ = onTop; }
    void AddStripButton(ui::Wnd* button, int x, int width);
    void PlaceChildren();

protected:
    void OnSize(int type, int cx, int cy) override;

private:
    struct StripButton {
        ui::Wnd* button;
        int x;
        int width;
    };
    ui::Wnd* page_ = nullptr;
    bool stripOnTop_ = false;
    std::vector<StripButton> buttons_;
};

// The panel's grid: it tells the panel that a double click or a right press is its own before
// it reports the click.
class NoteGrid : public CNoteListEx {
public:
    void SetOnInput(std::function<void()> onInput) { onInput_ = std::move(onInput); }

protected:
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;
    bool OnRButtonDown(const ui::MouseEvent& e) override;

private:
    std::function<void()> onInput_;
};

// A lot count and its average price (the context menu's position pairs).
struct PositionPair {
    std::int32_t lots = 0;
    double price = 0;
};

class CWndNoteList : public ui::Wnd {
public:
    static constexpr int kControlId = 2009;
    static constexpr int kOrderTimer = 1501;
    static constexpr int kPositionTimer = 1502;
    static constexpr int kStrategyLimit = 20;
    enum : int { kIdOrderTabs = 1, kIdPositionTabs = 2, kIdOrderGrid = 123, kIdPositionGrid = 124 };
    enum : int { kCmdResetPosition = 30111, kCmdModifyPosition = 30112, kCmdApplyLogicPosition = 30113 };
    // RefreshLists codes.
    static constexpr int kRefreshConditions = 100;
    static constexpr int kRefreshBoth = 101;

    CWndNoteList();
    ~CWndNoteList() override;

    // The window (class "CWndNoteList", control id 2009) with its tabs, grids, edge and
    // buttons, as the main window makes it.
    bool CreatePanel(ui::Wnd* parent, const QRect& rect);
    void CreateTopTabs();
    void CreateBottomTabs();
    void CreateEdge();
    void LayoutControls();
    void CreateActionButtons();

    void StartTimers();
    void StopTimers();
    void RefreshLists(int code);
    void RefreshOrderList(const QString& label, bool forced);
    void RefreshPositionList(const QString& label);

    // The strategies loaded through the panel: record i belongs to 策略运行 row i + 1 and to
    // engine model i.
    const std::vector<trading::AutoTradeModel>& LoadedStrategies() const { return strategies_; }
    int LoadedStrategyCount() const { return static_cast<int>(strategies_.size()); }
    void AppendLoadedStrategy(const trading::AutoTradeModel& record) { strategies_.push_back(record); }
    void ClearStrategyRuns();

    // Where the shown flag of the market playback dialog comes from (false when not set).
    void SetPlaybackShownQuery(std::function<bool()> query) { playbackShown_ = std::move(query); }
    void SetModelRunWindowFactory(ModelRunWindowFactory factory) { runWindowFactory_ = std::move(factory); }

    NoteTabs& OrderTabs() { return orderTabs_; }
    NoteTabs& PositionTabs() { return positionTabs_; }
    NoteGrid& OrderGrid() { return orderGrid_; }
    NoteGrid& PositionGrid() { return positionGrid_; }
    CAdjustEdgeCtrl& Edge() { return edge_; }
    ui::Button* ActionButton(int id) const;
    const std::vector<NoteRow>& PositionRows() const { return positionRows_; }
    const ContractCodeName& PickedContract() const { return picked_; }
    std::size_t OpenRunWindowCount() const { return runWindows_.size(); }
    // The row of each open model run window, in the order they were opened.
    std::vector<int> OpenRunWindowRows() const;

    // The handlers, as the timers, tab controls and menus call them.
    void OnTimer(int id) override;
    void OnTabChanged(NoteTabs& tabs);
    void OnTabButton(int id);
    void OnGridDblClk(const QPoint& point);
    void OnGridRButtonDown(const QPoint& point);
    void OnResetPosition();
    void OnModifyPosition();
    void OnApplyLogicPosition();

protected:
    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;

private:
    struct RunWindow {
        std::unique_ptr<ModelRunWindow> window;
        int row = 0;
    };

    QString ActiveOrderLabel() const;
    QString ActivePositionLabel() const;
    NoteTab ActiveOrderTab() const { return NoteList_TabOf(ActiveOrderLabel()); }
    NoteTab ActivePositionTab() const { return NoteList_TabOf(ActivePositionLabel()); }
    void CalcStrLen();
    void PlaceSides(int cx, int cy);
    void CreateTabs(NoteTabs& tabs, int id, std::array<ui::Wnd, 3>& pages, NoteGrid& grid, int gridId,
                    const std::array<NoteTab, 3>& labels);
    std::vector<NoteRow> BuildOrderRows(NoteTab tab);
    void BuildPositionRows(const QString& label);
    void FitPositionColumns();
    void SetOrderCell(int row, int col, const std::string& text, ui::ColorRef bk);
    bool IsPlaybackShown() const { return playbackShown_ ? playbackShown_() : false; }

    // Actions.
    void DoListButton(int id);
    void DoPositionButton(int id);
    int ChosenRow(NoteGrid& grid) const;
    bool EnableSelected(bool enable);
    bool EnableAll(bool enable);
    void DeleteSelected();
    void DeleteRow(int row, NoteTab kind);
    void DeleteAll();
    void SmartLoadStrategy();
    void OpenModelRunWindow(int row);
    void CloseModelRunWindow(std::size_t at);
    void CloseAllPositions();
    bool CheckTradeTime(const std::string& code);
    // The closing order of a 持仓明细 row; false when the bar has no price.
    bool BuildCloseOrder(const NoteRow& row, std::int32_t lots, TradeVar& order);

    NoteTabs orderTabs_;
    NoteTabs positionTabs_;
    std::array<ui::Wnd, 3> orderPages_;
    std::array<ui::Wnd, 3> positionPages_;
    NoteGrid orderGrid_;
    NoteGrid positionGrid_;
    NoteGrid* inputGrid_ = nullptr; // the grid of the last double click or right press
    CAdjustEdgeCtrl edge_;
    std::vector<std::unique_ptr<ui::Button>> buttons_;
    QFont font_;
    int cw_ = 0;
    int ch_ = 0;
    static constexpr int kEdgeWidth = 5;
    double orderShare_ = 0.5; // of the panel's width, for the order side
    int laidWidth_ = 0;       // the width and the order side's width of the last layout
    int laidLeft_ = 0;

    std::map<std::string, int> orderRowMap_; // 委托号 -> row
    std::vector<std::string> conditionKeys_;
    std::vector<NoteRow> orderRows_; // the rows the order grid shows, caption row first
    std::vector<NoteRow> positionRows_;
    std::vector<trading::AutoTradeModel> strategies_;
    std::vector<RunWindow> runWindows_;
    ContractCodeName picked_;
    int menuRow_ = 0;
    std::array<PositionPair, 4> pairs_{}; // actual long, actual short, logic long, logic short

    bool destroying_ = false;
    bool fitColumns_ = false;
    bool listForced_ = false;
    bool lastPlaybackShown_ = false;
    bool lastLogin_ = false;
    QString lastPositionLabel_;
    int lastPositionCount_ = 0;

    std::function<bool()> playbackShown_;
    ModelRunWindowFactory runWindowFactory_;
};
