/*
 * Creates a chart's indicators through the strategy engine, binds them to a contract and feeds
 * live ticks into the graph. The graph lists point at the engine's descriptions, and each entry is
 * addressed by the chart's view key plus its index until it is released. A contract switch closes
 * the tick gate, saves and reloads the drawing tools, rebinds the indicators and asks for
 * recalculation before opening the gate again. Ticks from another thread wait under a mutex until
 * a posted message lets the UI thread apply them, and repaints are then paced by a timer.
 */
#include "charts/container/custom_graph.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/dialogs/indicator_param_dlg.h"
#include "charts/kline/graph_colors.h"
#include "charts/kline/graph_paint.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/time_helpers.h"
#include "platform/program_dir.h"
#include "refdata/instrument_info.h"
#include "refdata/server_ticks.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "ui/message.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

// A tick handed from the delivering thread to the chart's UI thread.
inline constexpr ui::Message<ui::WM_USER + 142> kGraphTicks;

constexpr char kAvglineName[] = "Avgline";
constexpr char kAvglinePath[] = "system/formula/standard/Avgline.so";
constexpr char kMacdName[] = "MACD 平滑异同移动平均线";
constexpr char kVolName[] = "Vol";
constexpr int kPriceLast = 3;
constexpr double kFunds = 100000000;
constexpr int kYellow = 0xFFFF;
constexpr int kHistoryBars = 1000;

bool SameText(const char* field, const char* text) {
    return std::strcmp(field, text) == 0;
}

} // namespace

// Up to five outputs first take the palette in order, then an indicator whose chName matches
// exactly gets its own overrides. An unmatched name keeps the palette colours, and outputs after
// the fifth keep the colour they came with.
void Graph_ApplyStandardStyles(IndicatorInfo& info) {
    const StockGraphColors& colors = StockGraph_Colors();
    for (int i = 0; i < std::min(5, info.outputCount); ++i)
        info.outputs[static_cast<std::size_t>(i)].lcolor = static_cast<std::int32_t>(colors.m_line[i]);
    const int n = info.outputCount;
    auto& out = info.outputs;
    if (SameText(info.chName, kMacdName)) {
        for (int i = 0; i < n; ++i) {
            IndicatorOutput& o = out[static_cast<std::size_t>(i)];
            if (SameText(o.name, "DEA")) {
                o.lcolor = 711900;
            } else if (SameText(o.name, "DIFF")) {
                o.lcolor = 15198183;
            } else if (SameText(o.name, "MACD")) {
                o.lcolor = -1;
                o.targetStyle = 1;
                o.lstyle = 2;
            } else if (SameText(o.name, "零轴")) {
                o.lcolor = 6579300;
            }
        }
    } else if (SameText(info.chName, "Vol 成交量")) {
        // The count test in each branch covers the highest index written there, so a formula with
        // fewer outputs is left with its palette colours.
        if (n > 0) out[0].lstyle = 3;
    } else if (SameText(info.chName, "DDI 方向标准离差指数")) {
        if (n > 2) {
            out[2].lcolor = -1;
            out[2].lstyle = 2;
        }
    } else if (SameText(info.chName, "MV 均量线")) {
        if (n > 2) {
            out[2].lcolor = -1;
            out[2].lstyle = 3;
        }
    } else if (SameText(info.chName, "Intline 持仓量指标")) {
        if (n == 1) {
            out[0].lcolor = 255;
            out[0].lstyle = 3;
        }
    }
}

// The bar closes at its start plus value times unit. With 5 × 60, a bar started at 36000 and a
// tick at 36060, 240 seconds remain and the text is "4分0秒".
QString Graph_CountdownText(int cycleValue, int cycleUnit, double lastBarTime, double tickTime) {
    if (cycleUnit >= 86400) return {};
    const double remaining = static_cast<double>(cycleValue) * cycleUnit + lastBarTime - tickTime;
    // A passed close (or no bar) counts as 24 hours and more: no text.
    if (!(remaining >= 0) || remaining >= 86400) return {};
    // The negated comparison above also turns away NaN, so the value here lies in 0 to below 86400
    // and the cast is well defined. It drops the fraction: 9.8 shows as 9.
    const auto seconds = static_cast<unsigned>(remaining);
    const unsigned hours = seconds / 3600;
    const unsigned minutes = seconds % 3600 / 60;
    const unsigned secs = seconds % 60;
    if (hours > 0) return QString::fromUtf16(u"%1时%2分%3秒").arg(hours).arg(minutes).arg(secs);
    if (minutes > 0) return QString::fromUtf16(u"%1分%2秒").arg(minutes).arg(secs);
    return QString::fromUtf16(u"%1秒").arg(secs);
}

// The handlers test the owner when the message arrives, not when it was posted, so a command that
// finds no owner by then is dropped.
CZEPCustomGraph::CZEPCustomGraph() {
    MapMessage(kGraphTicks, [this](std::intptr_t) { HandlePendingTicks(); });
    MapMessage(kGraphOwnerCommand, [this](std::intptr_t, const GraphOwnerCommand& c) {
        if (graphOwner_ != nullptr) graphOwner_->OnGraphCommand(c.category, c.payload);
    });
    MapMessage(kGraphOwnerPoint, [this](std::intptr_t, const QPoint& point) {
        if (graphOwner_ != nullptr) graphOwner_->OnGraphPoint(point);
    });
}

// Does nothing more when OnDestroy has already emptied the lists; otherwise the engine entries are
// released here, while the view key is still this object's address.
CZEPCustomGraph::~CZEPCustomGraph() {
    releaseIdctr();
}

// Every graph type other than time-share, the close-line chart included, shares the K-line list.
std::vector<IndicatorInfo*>& CZEPCustomGraph::IndicatorList() {
    return GraphType() == kGraphTimeShare ? Graph().timeShareIndicators : Graph().klineIndicators;
}

// The first match in catalogue order wins. mainArea is written only on a hit, so the caller must
// initialise it; a miss returns an empty path.
std::string CZEPCustomGraph::FindIndicatorDll(const std::string& name, bool& mainArea) const {
    for (const FormulaCategory& group : settings_.Catalogue())
        for (const FormulaInfo& entry : group.list)
            if (entry.displayName == name) {
                mainArea = entry.isMain;
                return entry.dllPath;
            }
    return {};
}

// Any negative position means failure and gives null, without a log entry or a message. The index
// and view stored here are what the later bind and release calls use to find the entry.
IndicatorInfo* CZEPCustomGraph::CreateEntry(int kind, const std::string& path, const std::string& typeName) {
    const int position = Pm_CreateIndicator(kind, View(), -1, path, typeName);
    if (position < 0) return nullptr;
    IndicatorInfo* info = Pm_GetIndicatorInfo(View(), position);
    if (info == nullptr) return nullptr;
    info->index = position;
    info->view = View();
    return info;
}

IndicatorInfo* CZEPCustomGraph::CreateChiefIndicator(int kind, ViewKey view, const std::string& name,
                                                     const std::string& code) {
    bool mainArea = false;
    // Avgline has a fixed path and skips the catalogue. The K-line entry's path is replaced just
    // below, where one constant serves as both path and type name.
    std::string path = name == kAvglineName ? std::string(kAvglinePath) : FindIndicatorDll(name, mainArea);
    std::string typeName;
    if (name == kKlineEntry) path = typeName = kKlineEntry;
    // A view of 0 stands for this chart. The same key must go into the description, since binding
    // and release use info->view.
    const ViewKey key = view != 0 ? view : View();
    const int position = Pm_CreateIndicator(kind, key, -1, path, typeName);
    // Only -1 is logged as a missing indicator; the other negative results reach the user as a
    // version mismatch that asks for recompiling.
    if (position == -1) {
        File_Log("CZEPCustomGraph::CreateChiefIndicator", "%s 指标建立失败,请确认策略指标是否存在!",
                 name.c_str());
        return nullptr;
    }
    if (position < 0) {
        ui::MessageBox(QString::fromUtf16(u"策略指标的版本不一致,请重新编译指标!"));
        return nullptr;
    }
    IndicatorInfo* info = Pm_GetIndicatorInfo(key, position);
    if (info == nullptr) return nullptr;
    info->index = position;
    info->view = key;
    info->numShowRect = mainArea ? 0 : 1;
    Graph_ApplyStandardStyles(*info);
    RegisterIndicatorId(info, code);
    return info;
}

// The variables are set before the entry is bound, and the contract is read from the graph, so the
// graph must already hold the wanted code when this runs.
void CZEPCustomGraph::Attach(IndicatorInfo* info, int period, bool setVar) {
    if (info == nullptr) return;
    if (setVar) Pm_SetVar(info->view, info->index);
    Pm_ModifyIndicator(info->view, info->index, period, kPriceLast, kFunds, Graph().contractCode);
}

void CZEPCustomGraph::AttachKlineIndicator(IndicatorInfo* info) {
    info->unitCycle = Graph().cycleUnit;
    info->valCycle = Graph().cycleValue;
    Attach(info, Graph().BarPeriod(), true);
}

void CZEPCustomGraph::AttachTimeShareIndicator(IndicatorInfo* info) {
    Attach(info, 60, true);
}

// Period 0 matches the zero cycle that CreateDefaultCloseLineIndicators gives its entries.
void CZEPCustomGraph::AttachCloseLineIndicator(IndicatorInfo* info) {
    Attach(info, 0, true);
}

// Makes the bars, MACD and the average line in that order. An entry that cannot be created is
// skipped and the others still go in. Binding uses the code passed in, not the graph's current
// contract.
void CZEPCustomGraph::CreateDefaultTimeShareIndicators(const std::string& code) {
    bool macdMain = false;
    const std::string macdPath = FindIndicatorDll(kMacdName, macdMain);
    struct Default {
        std::string path;
        std::string typeName;
        int area;
    };
    const Default defaults[] = {
        {kKlineEntry, kKlineEntry, 0}, {macdPath, "", macdMain ? 0 : 1}, {kAvglinePath, "", 0}};
    for (const Default& d : defaults) {
        IndicatorInfo* info = CreateEntry(kKindLive, d.path, d.typeName);
        if (info == nullptr) continue;
        info->unitCycle = 60;
        info->valCycle = 1;
        Pm_ModifyIndicator(View(), info->index, 60, kPriceLast, kFunds, code);
        info->numShowRect = d.area;
        // Comparing addresses tells which row of the table is in hand: the bars take no standard
        // styles. The average line's yellow must be set after the styles, which would otherwise
        // overwrite it with the first palette colour.
        if (&d != &defaults[0]) Graph_ApplyStandardStyles(*info);
        if (&d == &defaults[2] && info->outputCount > 0) info->outputs[0].lcolor = kYellow;
        Graph().timeShareIndicators.push_back(info);
    }
    LoadTradingSessions(code);
}

void CZEPCustomGraph::CreateDefaultCloseLineIndicators(const std::string& code) {
    bool volMain = false;
    const std::string volPath = FindIndicatorDll(kVolName, volMain);
    // The first pass makes the bars, the second the volume indicator; a failure in one does not
    // stop the other.
    for (const bool bars : {true, false}) {
        IndicatorInfo* info =
            bars ? CreateEntry(kKindLive, kKlineEntry, kKlineEntry) : CreateEntry(kKindLive, volPath, "");
        if (info == nullptr) continue;
        info->unitCycle = 0;
        info->valCycle = 0;
        Pm_ModifyIndicator(View(), info->index, 0, kPriceLast, kFunds, code);
        RegisterIndicatorId(info, code);
        if (bars) {
            info->numShowRect = 0;
            continue;
        }
        info->numShowRect = volMain ? 0 : 1;
        Graph_ApplyStandardStyles(*info);
        // Set after the standard styles on purpose, because those have just given output 0 a
        // palette colour.
        if (info->outputCount > 0) {
            info->outputs[0].lstyle = 2;
            info->outputs[0].lcolor = kYellow;
        }
    }
    LoadTradingSessions(code);
}

int Graph_TimeShareSessions(const std::string& code, std::int64_t now, std::vector<SessionSpan>& spans) {
    spans.clear();
    int days = CFuturesInstrumentInfo::CalValidateTradeDayTimeZone(code, Fun_TimeToString(now, kTimeCompactDate),
                                                                   spans);
    // With no days or no spans there is nothing to trim; a negative day count is returned as 0.
    if (days < 1 || spans.empty()) return std::max(days, 0);
    // Takes every day to have the same number of spans, so the last perDay entries are the last
    // day.
    const std::size_t perDay = spans.size() / static_cast<std::size_t>(days);
    // Fewer spans than days gives 0 here. The loop below would then index one past the end of the
    // vector.
    if (perDay == 0) return days;
    // The calendar day's sessions start after midnight's bars when an evening session runs on
    // (a night in the US or Singapore): every day not yet near its opening goes.
    while (days > 1 && spans.size() >= perDay && now < spans[spans.size() - perDay].first - 2400) {
        // With two days of three spans and the last day opening at 09:00, a call at 08:00 is
        // before 08:20 and leaves three spans and one day; at 08:30 both days stay. One day is
        // always kept.
        spans.resize(spans.size() - perDay);
        --days;
    }
    return days;
}

void CZEPCustomGraph::LoadTradingSessions(const std::string& code) {
    const double base = Data_GetLastTickTime(code);
    std::vector<SessionSpan> spans;
    const int days = Graph_TimeShareSessions(code, Fun_GetCurTime(), spans);
    CStockGraph& g = Graph();
    // The old sessions are replaced as a whole, and daysLoaded is the count left after trimming,
    // so the two stay in step.
    g.sessions.clear();
    for (const SessionSpan& span : spans)
        g.sessions.push_back({span.first, span.second});
    g.daysLoaded = days;
    g.basePrice = base;
}

// Takes the code as an argument instead of going through Attach, because ChangeContract calls this
// while the graph still holds the previous contract. The cycle is fixed at one bar of 60 seconds.
void CZEPCustomGraph::RebindTimeShareIndicators(const std::string& code) {
    for (IndicatorInfo* info : Graph().timeShareIndicators) {
        info->valCycle = 1;
        info->unitCycle = 60;
        Pm_SetVar(info->view, info->index);
        Pm_ModifyIndicator(info->view, info->index, 60, kPriceLast, kFunds, code);
    }
    LoadTradingSessions(code);
}

void CZEPCustomGraph::TakeReference(const std::string& code) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    Graph().TakeInstrument(code, record);
    Graph().unitDataSource = 1;
}

// Stored ticks enter through the same AddTickDetail call as live ones.
void CZEPCustomGraph::LoadTodayTicks(const std::string& code) {
    std::vector<TickRecord> ticks;
    Data_GetTodayTickData(code, ticks);
    for (const TickRecord& tick : ticks)
        Graph().AddTickDetail(tick);
}

// The code names the tool-data file: a code from a layout or a peer that would leave the
// folder gets no drawing tools.
void CZEPCustomGraph::LoadToolData(int periodSeconds, const std::string& code) {
    if (!File_CheckNameComponent("CZEPCustomGraph::LoadToolData", code)) {
        Graph().toolData = nullptr;
        return;
    }
    // The graph keeps only the address of what ToolData_Load returns, so that object has to
    // outlive its use by the graph.
    Graph().toolData = &ToolData_Load(platform::ProgramDir(), UserIdentity::GetUserId(), periodSeconds, code);
}

// Also returns false when no tool data is loaded, as after a rejected code, so callers can run it
// unconditionally.
bool CZEPCustomGraph::SaveToolData() {
    const ToolData* data = Graph().toolData;
    return data != nullptr && ToolData_Save(platform::ProgramDir(), UserIdentity::GetUserId(), *data);
}

void CZEPCustomGraph::Release(IndicatorInfo* info) {
    Pm_ReleasePolicy(info->view, info->index);
}

void CZEPCustomGraph::releaseIdctr() {
    CStockGraph& g = Graph();
    for (IndicatorInfo* info : g.klineIndicators) {
        // Each K-line release has its own try, so one that throws is logged and the rest are still
        // released.
        try {
            Release(info);
        } catch (...) {
            File_Log("CZEPCustomGraph::releaseIdctr", "释放指标异常");
        }
    }
    for (IndicatorInfo* info : g.timeShareIndicators)
        Release(info);
    // Clearing the lists makes a second call harmless. The selected and hovered pointers go too,
    // since they may point at entries just released.
    g.klineIndicators.clear();
    g.timeShareIndicators.clear();
    g.selectedIndicator = g.hoverIndicator = nullptr;
}

// The order matters. Ticks are shut out first, and the drawing tools are saved before LoadToolData
// replaces the pointer to them, or the old contract's drawings would miss their save.
int CZEPCustomGraph::ChangeContract(const std::string& code) {
    recalculated_ = false;
    SaveToolData();
    ClearHistoryRequests();
    CStockGraph& g = Graph();
    LoadToolData(g.BarPeriod(), code);
    LoadTodayTicks(code);
    // Compared before TakeReference hands the graph the new instrument. Choosing the same contract
    // again leaves the time-share bindings alone.
    if (code != g.contractCode) RebindTimeShareIndicators(code);
    TakeReference(code);
    // The K-line list is rebound even when the code is unchanged, with the period that suits the
    // graph type; in time-share mode that is 60 seconds.
    for (IndicatorInfo* info : g.klineIndicators) {
        switch (GraphType()) {
        case kGraphKline:
            AttachKlineIndicator(info);
            break;
        case kGraphTimeShare:
            AttachTimeShareIndicator(info);
            break;
        case kGraphCloseLine:
            AttachCloseLineIndicator(info);
            break;
        default:
            break;
        }
    }
    // A last index of -1 below a first index of 0 is an empty range, so no bar positions of the
    // previous contract carry over.
    g.lastVisible = -1;
    g.firstVisible = 0;
    g.rightEdge = 0;
    // Recalculation over the last 1000 bars is requested only once the entries are bound to the
    // new contract.
    Pm_UseHisCalPolicyFromKbarNum(Fun_GetCurTime(), kHistoryBars, kKindLive, View());
    Invalidate();
    recalculated_ = true;
    return 1;
}

// On the UI thread a tick is handled at once. Any other thread compares it with tickCode_, a copy
// guarded by the mutex, and does not read the graph's own contract code.
void CZEPCustomGraph::OnTick(const TickRecord& tick) {
    if (!recalculated_) return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        HandleTick(tick);
        return;
    }
    // Ticks of other contracts stay on the tick thread; the chart's own wait in one batch, so
    // the UI thread is woken once per batch and not once per tick.
    const std::lock_guard lock(tickMutex_);
    if (TickRecord_Text(tick.code) != tickCode_) return;
    pendingTicks_.push_back(tick);
    // Only the tick that makes the queue non-empty posts a message. Five ticks arriving before the
    // UI thread runs cost one message, and the append and the size test must share the lock with
    // the swap that empties the queue.
    if (pendingTicks_.size() == 1) ui::PostMessage(GetSafeHwnd(), kGraphTicks);
}

void CZEPCustomGraph::HandlePendingTicks() {
    std::vector<TickRecord> ticks;
    {
        // The batch is swapped out under the lock and handled after it is released, so the
        // delivering thread does not wait while ticks are applied.
        const std::lock_guard lock(tickMutex_);
        ticks.swap(pendingTicks_);
    }
    for (const TickRecord& tick : ticks) HandleTick(tick);
}

void CZEPCustomGraph::HandleTick(const TickRecord& tick) {
    CStockGraph& g = Graph();
    // Both tests are repeated here because the contract or the gate may have changed while the
    // tick was waiting in the queue.
    if (!recalculated_ || TickRecord_Text(tick.code) != g.contractCode) return;
    g.AddTickDetail(tick);
    // A tick with a previous settlement of practically zero still enters the tick details, but
    // neither moves the countdown nor causes a repaint.
    if (std::fabs(tick.preSettlement) < 0.0001) return;
    g.statusText = ui::Text_ToGbk(Graph_CountdownText(g.cycleValue, g.cycleUnit, g.lastBarTime, tick.time));
    if (IsWindowVisible() && PaintingEnabled()) RepaintPaced();
}

void CZEPCustomGraph::OnPaint(QPainter& dc) {
    {
        const std::lock_guard lock(tickMutex_);
        // Off-thread filtering follows the contract from here, so ticks of a new contract are
        // queued once it has been painted.
        if (tickCode_ != Graph().contractCode) tickCode_ = Graph().contractCode;
    }
    // Paints from any cause count, so a tick arriving just after an ordinary repaint waits as
    // well.
    lastPaint_ = std::chrono::steady_clock::now();
    CZEPStockGraphCtrl::OnPaint(dc);
}

void CZEPCustomGraph::RepaintPaced() {
    // A chart whose contract ticks many times a second is painted at most once a period: the
    // ticks in between land in the bars and the countdown and show with the next paint.
    const auto since = std::chrono::steady_clock::now() - lastPaint_;
    if (since >= kTickRepaintPeriod) {
        InvalidateTickDamage();
    } else if (!repaintDue_) {
        // The flag allows one pending timer at a time; further ticks inside the period rely on it
        // and do not restart the wait.
        repaintDue_ = true;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kTickRepaintPeriod - since);
        // If the last paint was 150 ms ago, 50 ms remain and the timer is set to 51. The cast
        // drops fractions of a millisecond, and the extra one keeps the timer from being set short
        // of the period.
        SetTimer(kTickRepaintTimer, static_cast<int>(wait.count()) + 1, [this] {
            KillTimer(kTickRepaintTimer);
            repaintDue_ = false;
            // Checked again because the chart may have been hidden or its painting suspended
            // during the wait.
            if (IsWindowVisible() && PaintingEnabled()) InvalidateTickDamage();
        });
    }
}

void CZEPCustomGraph::InvalidateTickDamage() {
    // Only what the ticks changed is painted: the newest bar's strip, the titles, the countdown.
    const QRect r = GetClientRect();
    // Left plus width gives the exclusive edge ChartRect needs, whereas QRect::right() is one
    // less: 799 for a width of 800 starting at 0.
    const auto damage =
        StockGraph_TickDamage(Graph(), {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    // No damage result means the change cannot be narrowed down, so the whole chart is repainted.
    if (!damage) {
        Invalidate();
        return;
    }
    for (const ChartRect& d : *damage)
        InvalidateRect(QRect(d.left, d.top, d.Width(), d.Height()));
}

void CZEPCustomGraph::OnInvertAxis() {
    Graph().invertedAxis = !Graph().invertedAxis;
    Invalidate();
}

void CZEPCustomGraph::RecalcIndicatorsOnView() {
    Chart_RecalcIndicatorsOnView(Graph(), View());
}

bool CZEPCustomGraph::OnLButtonUp(const ui::MouseEvent& e) {
    try {
        return CZEPStockGraphCtrl::OnLButtonUp(e);
    } catch (...) {
        // The exception stops here and does not travel on into the event dispatch; the click is
        // answered with true.
        File_Log("CZEPCustomGraph::OnLButtonUp", "图形控件鼠标左键处理异常");
        return true;
    }
}

void CZEPCustomGraph::OnDestroy() {
    // A chart closed (its pane, its page or the terminal) keeps what was drawn on it.
    SaveToolData();
    // The indicators are released only after the base class has finished its own teardown.
    CZEPStockGraphCtrl::OnDestroy();
    releaseIdctr();
}
