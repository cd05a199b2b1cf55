#pragma once

// The chart as the terminal's workspace pages hold it: the K-line control plus its indicators
// (created and bound through the strategy engine, the chart being their view), its layout
// record, contract switching, the countdown to the close of the bar, and the right-click menu
// whose page, window and trading commands go up to the owner.

#include <json/json.h>

#include <QPoint>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "charts/dialogs/chart_main_window.h"
#include "charts/dialogs/indicator_pick_dlgs.h"
#include "charts/kline/stock_graph_ctrl.h"
#include "records/tick_record.h"
#include "refdata/reference_records.h"
#include "ui/menu.h"
#include "ui/message.h"

// The owner of a container (the sub-window container, the model-run window): the text
// commands of the menu and the double click. Called on the UI thread from a posted command, so
// the owner may close the chart's window from inside the call.
class CustomGraphOwner {
public:
    virtual ~CustomGraphOwner() = default;
    // "SWND" with a verb ("New", "Top", "DBCLK", ...), "TRADER_MSG" and "ADDUSERMSG_MSG" with
    // the chart's contract code (GBK).
    virtual void OnGraphCommand(const QString& category, const std::string& payload) = 0;
    // "SWND_POINT": the point in the owner's window coordinates (every right click and double click).
    virtual void OnGraphPoint(const QPoint& point) = 0;
};

// A text command on its way to the owner, and the point; the chart posts them to itself.
struct GraphOwnerCommand {
    QString category;
    std::string payload;
};
inline constexpr ui::Message<ui::WM_USER + 140, GraphOwnerCommand> kGraphOwnerCommand;
inline constexpr ui::Message<ui::WM_USER + 141, QPoint> kGraphOwnerPoint;

// The ids of the menu's commands.
enum CustomGraphCommand : int {
    kCmdNewPage = 10101,
    kCmdTemplatePage = 10102,
    kCmdMultiContract = 10103,
    kCmdMultiCycle = 10104,
    kCmdTradeContract = 10105,
    kCmdClosePage = 10106,
    kCmdInsertTop = 10201,
    kCmdInsertBottom = 10202,
    kCmdInsertLeft = 10203,
    kCmdInsertRight = 10204,
    kCmdAddList = 10301,
    kCmdAddGraph = 10302,
    kCmdCloseWindow = 10401,
    kCmdSelectContract = 10501,
    kCmdAddUserContract = 10502,
    kCmdIndicatorParams = 10801,
    kCmdToolBox = 11001,
    kCmdDrawOrderBox = 11101,
    kCmdDeleteArea = 11401,
    kCmdPolicyManager = 11501,
    kCmdQuotation = 11801,
    kCmdInvertAxis = 11901,
    kCmdSave = 12101,
    kCmdBlack = 12201,
    kCmdWhite = 12301,
    kCmdDeleteIndicator = 40101,
    kCmdModifyParams = 40201,
    kCmdModifyFormula = 40301,
    kCmdDeleteTool = 50401,
    kCmdDeleteLineOrder = 60401,
    kCmdLineOrderProperties = 60402,
    kCmdDeleteAllLineOrders = 60403,
    kCmdFirstIndicator = 20000,
    kCmdLastIndicator = 40000,
};

class CZEPCustomGraph : public CZEPStockGraphCtrl {
public:
    // Creation kinds of the engine: 1 entries follow playback, 2 live data.
    static constexpr int kKindPlayback = 1;
    static constexpr int kKindLive = 2;

    CZEPCustomGraph();
    ~CZEPCustomGraph() override;

    void SetGraphOwner(CustomGraphOwner* owner) { graphOwner_ = owner; }
    // The main window: the line-order requests and the boxes the menu shows report to it.
    void SetChartMainWindow(ChartMainWindow* mainWindow) {
        chartMainWindow_ = mainWindow;
        SetMainWindow(mainWindow);
    }
    // 0 a normal chart, 1 the history-playback chart (reduced menus).
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    ViewKey View() const { return reinterpret_cast<ViewKey>(this); }
    CSetUserIndicatorDlg& IndicatorSettings() { return settings_; }

    // --- Layout record ---
    int GetLayoutJson(Json::Value& out);
    int WriteLayoutJson();
    void CopyLayoutJson(Json::Value& out) const { out = layout_; }
    void ApplyLayout(const Json::Value& layout, const std::string& code);
    void SetLayoutFromJson(const Json::Value& layout, int graphType);

    // --- Drawing-tool data of (period, code) ---
    void LoadToolData(int periodSeconds, const std::string& code);
    bool SaveToolData();

    // --- Indicators ---
    IndicatorInfo* CreateChiefIndicator(int kind, ViewKey view, const std::string& name,
                                        const std::string& code);
    std::string FindIndicatorDll(const std::string& name, bool& mainArea) const;
    void releaseIdctr();
    // The list of the chart's graph type (time-share list for type 1).
    std::vector<IndicatorInfo*>& IndicatorList();

    int ChangeContract(const std::string& code);
    // Cleared while the formulas are recalculated over history: the chart takes no ticks then.
    void SetRecalculated(bool recalculated) { recalculated_ = recalculated; }
    bool Recalculated() const { return recalculated_; }
    // Any thread: a tick of the chart's contract goes into the recent ticks and the countdown on
    // the UI thread; the chart then repaints at most once per `kTickRepaintPeriod`.
    void OnTick(const TickRecord& tick);
    void OnInvertAxis();

    // The menu of the last right click, built for the current state (tests inspect it).
    std::unique_ptr<ui::Menu> BuildContextMenu();
    // Runs a menu command as the menu's choice does.
    void RunCommand(int id);

protected:
    bool OnContextMenu(const QPoint& screenPoint) override;
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    void OnDestroy() override;
    void OnPaint(QPainter& dc) override;

private:
    // Binding of one description to the chart's contract by graph type.
    void AttachKlineIndicator(IndicatorInfo* info);
    void AttachTimeShareIndicator(IndicatorInfo* info);
    void AttachCloseLineIndicator(IndicatorInfo* info);
    void Attach(IndicatorInfo* info, int period, bool setVar);
    // Creates an entry without registering it: the description with its index and view, or null.
    IndicatorInfo* CreateEntry(int kind, const std::string& path, const std::string& typeName);
    void CreateDefaultTimeShareIndicators(const std::string& code);
    void CreateDefaultCloseLineIndicators(const std::string& code);
    void LoadTradingSessions(const std::string& code);
    void RebindTimeShareIndicators(const std::string& code);
    void TakeReference(const std::string& code);
    void LoadTodayTicks(const std::string& code);
    void ApplyElement(IndicatorInfo& info, const Json::Value& element, bool withTargetStyle) const;
    void HandleTick(const TickRecord& tick);
    void HandlePendingTicks();
    void RepaintPaced();
    void InvalidateTickDamage();
    void RecalcIndicatorsOnView();
    void AddIndicatorFromMenu(int id);
    void DeleteIndicatorArea();
    void DeleteSelectedIndicator();
    void EditSelectedFormula();
    void EditLineOrderProperties();
    void OpenParameterDialog();
    void SendCommand(const char16_t* category, const std::string& payload);
    void SendWindowVerb(const char16_t* verb);
    void SendPoint(const QPoint& screenPoint);
    void Release(IndicatorInfo* info);

    CSetUserIndicatorDlg settings_;
    Json::Value layout_;
    int mode_ = 0;
    std::atomic<bool> recalculated_{true};
    // The tick thread's side: the contract the chart showed at its last paint, and the ticks of
    // it not yet taken by the UI thread.
    std::mutex tickMutex_;
    std::string tickCode_;
    std::vector<TickRecord> pendingTicks_;
    static constexpr std::chrono::milliseconds kTickRepaintPeriod{200};
    static constexpr int kTickRepaintTimer = 3;
    std::chrono::steady_clock::time_point lastPaint_;
    bool repaintDue_ = false;
    CustomGraphOwner* graphOwner_ = nullptr;
    ChartMainWindow* chartMainWindow_ = nullptr;
};

// The standard colours and styles of a description by its Chinese name.
void Graph_ApplyStandardStyles(IndicatorInfo& info);
// The countdown text of a bar period whose last bar started at `lastBarTime`, at `tickTime`
// ("9秒", "4分0秒", "1时0分0秒"); empty for daily and longer units or 24 hours and more.
QString Graph_CountdownText(int cycleValue, int cycleUnit, double lastBarTime, double tickTime);
// The time-share's trading sessions at `now`, day after day, ending with the trading day the
// bars of `now` belong to (or the next one from 40 minutes before it opens); the number of
// days. After midnight that is the day whose evening session runs on, not the calendar day.
int Graph_TimeShareSessions(const std::string& code, std::int64_t now, std::vector<SessionSpan>& spans);
