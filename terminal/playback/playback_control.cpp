/*
 * Drives a market replay for the main window: text commands arrive at OnPlayBackMsg, are run one
 * after another by Dispatch and end as calls on the PlaybackEngine. StartPlayback makes the page
 * and its chart, then StartThread gives the engine a callback. Each bar that comes back becomes a
 * tick for the simulated matching and the charts, and the end is posted to the window as
 * kMsgPlaybackEnded. A set view_ means a replay exists, from StartPlayback until Close. The
 * counters and flags shared with the callback's thread tell how a replay ended.
 */
#include "terminal/playback/playback_control.h"

#include "charts/container/custom_graph.h"
#include "foundation/log_writer.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_conversion.h"
#include "refdata/replay_db.h"
#include "terminal/account/account_panel.h"
#include "terminal/account/playback_capital.h"
#include "terminal/app/tick_road.h"
#include "terminal/lists/note_list.h"
#include "terminal/trading/auto_trade_config.h"
#include "terminal/workspace/zep_wnd.h"
#include "trading/books/trading_core.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/seam.h"
#include "ui/wnd.h"

namespace {

constexpr char kLogTag[] = "CZephdeskDlg::OnPlayBackMsg";
constexpr int kListsRefresh = 101;
// History bars recalculated before the start time: the larger count serves a new replay and a
// cycle change, the smaller one a restart on the chart that is already there.
constexpr std::int32_t kFirstRecalcBars = 1000;
constexpr std::int32_t kRestartRecalcBars = 300;
constexpr auto kPauseWait = std::chrono::milliseconds(1000);

QString PageName() {
    return QString::fromUtf16(kPlaybackPage);
}

std::string TimeText(double time) {
    return Fun_TimeToString(static_cast<std::int64_t>(time), kTimeCompact);
}

CZEPCustomGraph* ChartOf(const RectLine& pane) {
    return pane.kind == kPaneChart ? static_cast<CZEPCustomGraph*>(pane.view) : nullptr;
}

} // namespace

// The calls keep a reference to the panel, so it must outlive the host and the copies made of it.
void Playback_UseListPanel(PlaybackHost& host, CWndNoteList& panel) {
    host.strategyRunCount = [&panel] { return static_cast<std::size_t>(panel.LoadedStrategyCount()); };
    host.clearStrategyRuns = [&panel] { panel.ClearStrategyRuns(); };
    host.refreshLists = [&panel](int code) { panel.RefreshLists(code); };
    host.clearListGrids = [&panel] {
        for (ui::GridCtrl* grid : {static_cast<ui::GridCtrl*>(&panel.OrderGrid()),
                                   static_cast<ui::GridCtrl*>(&panel.PositionGrid())}) {
            grid->DeleteNonFixedRows();
            grid->Invalidate();
        }
    };
}

CPlaybackControl::CPlaybackControl(ui::Wnd& mainWindow, CZEPWnd& container, PlaybackEngine& engine)
    : main_(mainWindow), container_(container), engine_(engine) {}

// The engine's callback holds this object's address, so the thread has to end before the members
// go; Stop returns only then.
CPlaybackControl::~CPlaybackControl() {
    if (view_ != nullptr) engine_.Stop(viewKey_);
}

void CPlaybackControl::Install() {
    main_.MapMessage(kMsgPlayback, [this](std::intptr_t wParam, const PlaybackCommand& command) {
        return OnPlayBackMsg(wParam, command);
    });
    main_.MapMessage(kMsgPlaybackEnded, [this](std::intptr_t nothingPlayed) {
        // Tested here as well as before posting: a notice already queued when the window starts to
        // close must not reach the panel.
        if (closing_) return;
        if (host_.panelCreated && host_.panelCreated() && host_.enableSettingControls)
            host_.enableSettingControls(true);
        if (nothingPlayed != 0) Tell(u"您选择的时间段没有回放数据，请重新选择时间或合约！");
    });
}

void CPlaybackControl::Tell(const char16_t* text) {
    ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, &main_);
}

bool CPlaybackControl::RefuseFocusedTimeShare() {
    if (container_.GetFocusedGraphType() == 0) return false;
    Tell(u"回放操作需切换到K线图!");
    return true;
}

// The two refusals come before the question about strategies, so no run is deleted for a command
// that would then be turned down.
void CPlaybackControl::OnMarketPlayback() {
    if (RefuseFocusedTimeShare()) return;
    if (Trade_IsLogin()) {
        Tell(u"您已登录实盘，请先退出实盘，再进行行情回放");
        return;
    }
    if (host_.strategyRunCount && host_.strategyRunCount() > 0) {
        const int answer = ui::MessageBox(
            QString::fromUtf16(u"实盘模拟有模型策略正在运行,请先删除后再进行行情回放，是否删除？"),
            QString::fromUtf16(ui::kMessageCaption), ui::MB_YESNO, &main_);
        if (answer != ui::IDYES) return;
        if (host_.clearStrategyRuns) host_.clearStrategyRuns();
        if (host_.refreshLists) host_.refreshLists(kListsRefresh);
    }
    if (host_.showPanel) host_.showPanel();
}

// The result is that of the command sent first. One that arrives while busy_ is set gets 0 at
// once, and what Dispatch later returns for it is dropped.
std::intptr_t CPlaybackControl::OnPlayBackMsg(std::intptr_t wParam, const PlaybackCommand& command) {
    if (busy_) {
        // A stop waits for the thread while messages flow: a command that comes meanwhile runs
        // after the one in progress, never inside it.
        Pending later{wParam, command.text, {}, {}};
        // The command holds bare pointers into its sender's data, which may be gone when its turn
        // comes, so the values themselves are copied.
        if (command.request != nullptr) later.request = *command.request;
        if (command.settings != nullptr) later.settings = *command.settings;
        pending_.push_back(std::move(later));
        return 0;
    }
    busy_ = true;
    std::intptr_t result = Dispatch(wParam, command);
    while (!pending_.empty()) {
        // Taken out of the queue before it runs, because a stop inside Dispatch can let further
        // commands in, and these are appended to pending_ and picked up by this same loop.
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        const PlaybackCommand again{next.text, next.request ? &*next.request : nullptr,
                                    next.settings ? &*next.settings : nullptr};
        Dispatch(next.wParam, again);
    }
    busy_ = false;
    return result;
}

// The start and the close are handled before the view_ test, since both make sense without a
// replay; other texts then give 0 and do nothing. A start without a request is the one missing
// argument that answers -1.
std::intptr_t CPlaybackControl::Dispatch(std::intptr_t wParam, const PlaybackCommand& command) {
    const QString& text = command.text;
    if (text == u"PLAYBACK") return command.request != nullptr ? StartPlayback(*command.request) : -1;
    if (text == u"PLAYBACK_CLOSE") {
        Close();
        return 0;
    }
    if (view_ == nullptr) return 0;
    if (text == u"PLAYBACK_SPEED") {
        engine_.SetSpeed(static_cast<std::int32_t>(wParam));
    } else if (text == u"PLAYBACK_PAUSE") {
        engine_.Pause();
    } else if (text == u"PLAYBACK_STOP") {
        StopEngine();
    } else if (text == u"PLAYBACK_PLAY" && command.request != nullptr) {
        // A stopped replay starts over with fresh money. A paused one goes on with its books
        // untouched, and Back is called before Resume, while the thread still waits.
        if (engine_.IsStopped()) {
            Restart(*command.request);
        } else {
            engine_.Back(viewKey_, static_cast<std::int64_t>(command.request->startTime));
            engine_.Resume();
            File_Log(kLogTag, "Pm_ResumePlayback");
        }
    } else if (text == u"PLAYBACK_REPLAY" && command.request != nullptr) {
        StopEngine();
        engine_.ClearData(viewKey_);
        Restart(*command.request);
    } else if (text == u"PLAYBACK_BACKPLAY") {
        StepBack();
    } else if (text == u"PLAYBACK_VOICE" && command.settings != nullptr) {
        engine_.SetPlaybackModel(PlaybackSettings(*command.settings), engine_.CurrentCode(), 0);
    } else if (text == u"ADDTIME") {
        OnAddTime();
    }
    return 0;
}

trading::AutoTradeModel CPlaybackControl::PlaybackSettings(const AutoTradeParam& param) const {
    trading::AutoTradeModel settings;
    // Assigning through the base reference fills just the AutoTradeParam part; whatever
    // AutoTradeModel adds keeps its initial values.
    static_cast<AutoTradeParam&>(settings) = param;
    return settings;
}

CZEPCustomGraph* CPlaybackControl::LiveView() const {
    // The chart lives as long as the page the replay made: a switch to another page destroys it,
    // and a page made again under the same name holds another chart.
    const WorkSpace* page = container_.Current();
    // view_ may point to a destroyed chart, so it is compared as an address and not followed. The
    // serial is needed too, because a new chart could be allocated at the old one's address.
    if (view_ == nullptr || page == nullptr || page->serial != pageSerial_ || page->panes.empty() ||
        ChartOf(page->panes[0]) != view_)
        return nullptr;
    return view_;
}

std::int32_t CPlaybackControl::ViewPeriod() const {
    CZEPCustomGraph* view = LiveView();
    return view != nullptr ? view->Graph().BarPeriod() : 60;
}

void CPlaybackControl::StopEngine() {
    // Set before Stop, because the thread's end callback runs while Stop waits and reads it there.
    // Set afterwards, a stop before the first bar would be reported as missing data.
    stopAsked_ = true;
    reachedEnd_ = false;
    engine_.Stop(viewKey_);
}

// Gives -1 when the database cannot be opened, the focused chart is of the wrong type or the page
// got no chart. A thread that fails to start is only logged: the result is 0 and the page stays.
std::intptr_t CPlaybackControl::StartPlayback(const PlaybackRequest& request) {
    if (view_ != nullptr) StopEngine();
    if (!Data_HisDbInit("")) {
        Tell(u"回放数据异常,请到\"设置->清除历史数据\",清除数据再重新回放!");
        return -1;
    }
    Json::Value layout;
    const WorkSpace* page = container_.Current();
    if (page == nullptr || page->name != PageName()) {
        if (page != nullptr)
            for (const RectLine& pane : page->panes) {
                CZEPCustomGraph* chart = ChartOf(pane);
                if (!pane.focus || chart == nullptr) continue;
                if (chart->GraphType() != 0) {
                    Tell(u"回放操作需切换到K线图!");
                    return -1;
                }
                // The layout is read now, because changing to the replay's page destroys this
                // chart.
                chart->GetLayoutJson(layout);
            }
        const QRect client = container_.GetClientRect();
        container_.AddWorkSpace(PageName(), -1, client.width(), client.height());
        container_.Relayout();
        if (host_.addPageTab) host_.addPageTab(PageName());
    }
    container_.AddGraph(0, CZEPCustomGraph::kKindPlayback, 1, 60, request.code);
    // Asked for again, since adding the page changed which one is current; the earlier pointer is
    // not used past this point.
    WorkSpace* playbackPage = container_.Current();
    CZEPCustomGraph* chart =
        playbackPage != nullptr && !playbackPage->panes.empty() ? ChartOf(playbackPage->panes[0]) : nullptr;
    if (chart == nullptr) return -1;
    pageSerial_ = playbackPage->serial;
    if (layout.isObject() && !layout.empty()) {
        chart->ApplyLayout(layout, request.code);
        chart->ChangeContract(request.code);
    }
    container_.Relayout();
    // The repaint timer also ends the chart's own requests for older history.
    chart->StartRepaintTimer(80);
    engine_.ClearData(chart->View());
    // These members must be set before StartThread, which reads the bar period through LiveView
    // and starts the engine with viewKey_.
    view_ = chart;
    viewKey_ = chart->View();
    startTime_ = static_cast<std::int64_t>(request.startTime);
    engine_.RecalcBefore(chart->View(), startTime_, kFirstRecalcBars);
    if (!StartThread(request)) File_Log(kLogTag, "Pm_StartHistoryPlayback failed\r\n");
    SeedAccount(request.startTime);
    RefreshPanels();
    return 0;
}

bool CPlaybackControl::StartThread(const PlaybackRequest& request) {
    const std::int32_t period = ViewPeriod();
    engine_.SetPlaybackModel(PlaybackSettings(UI_GetAutoTradeParam()), request.code, period);
    strategy::PlaybackStartSetting setting;
    setting.callback = [this](std::int32_t kind, const BarRecord* bar, ViewKey) {
        PlaybackBarCallback(kind, bar);
    };
    setting.period = period;
    setting.code = request.code;
    setting.startTime = TimeText(request.startTime);
    setting.endTime = TimeText(request.endTime);
    // Reset before Start, since the new thread may call back before Start returns. The previous
    // thread must have ended by now, or its end would be judged by these fresh values.
    played_ = 0;
    stopAsked_ = false;
    reachedEnd_ = false;
    return engine_.Start(setting, viewKey_, request.speed);
}

void CPlaybackControl::SeedAccount(double startTime) {
    // The environment is switched first because the book calls below name none. A capital of
    // 5000000 gives that start money and a curve of one point, 5000000 at the start time.
    TradeSetEnv(ENV_HIS_SIM);
    const double capital = static_cast<double>(g_playbackInitCapital);
    TradeListManager& books = Trade_Core().books;
    books.SetStartMoney(capital);
    books.SetOneTradeProfitLoss({{capital, startTime}});
}

void CPlaybackControl::RefreshPanels() {
    if (accountPanel_ != nullptr) accountPanel_->RefreshAccountValues();
    if (host_.refreshLists) host_.refreshLists(kListsRefresh);
}

void CPlaybackControl::ResetViewPosition() {
    CZEPCustomGraph* view = LiveView();
    if (view == nullptr) return;
    CStockGraph& graph = view->Graph();
    // Last at -1 and first at 0 make an empty range, so no bar index of the old data stays in use.
    graph.lastVisible = -1;
    graph.firstVisible = 0;
    graph.rightEdge = 0;
}

void CPlaybackControl::Restart(const PlaybackRequest& request) {
    File_Log(kLogTag, "PLAYBACK_LABEL");
    StopEngine();
    engine_.ClearData(viewKey_);
    SeedAccount(request.startTime);
    ResetViewPosition();
    engine_.RecalcBefore(viewKey_, static_cast<std::int64_t>(request.startTime), kRestartRecalcBars);
    if (!StartThread(request)) File_Log(kLogTag, "Pm_StartHistoryPlayback failed\r\n");
    RefreshPanels();
}

// A replay that was running is left paused afterwards, until PLAYBACK_PLAY resumes it. The step is
// tried even when the wait below times out.
void CPlaybackControl::StepBack() {
    const bool stopped = engine_.IsStopped();
    // A replay that played to its end shows its last bar: that one steps back as a paused one.
    if (stopped && !reachedEnd_) {
        Tell(u"行情回放已经停止,请启动再执行此功能");
        return;
    }
    if (!stopped && !engine_.IsPaused()) {
        engine_.Pause();
        // The thread stops at its next record; no longer than a second is waited for it.
        engine_.WaitParked(kPauseWait);
    }
    const int result = engine_.DelLastBar();
    if (result == -1) Tell(u"指标数据异常,回放出错!");
    if (result == -2) Tell(u"已到播放的起始时间!");
}

void CPlaybackControl::Close() {
    if (view_ != nullptr) {
        StopEngine();
        // Cleared before the page is deleted, so nothing that runs during the removal takes the
        // chart for a live one.
        view_ = nullptr;
        viewKey_ = 0;
        container_.DeleteWorkSpace(PageName());
        container_.Relayout();
        if (host_.removePageTab) host_.removePageTab(PageName());
        TradeSetEnv(ENV_REAL_SIM);
    }
    if (accountPanel_ != nullptr) accountPanel_->RefreshAccountValues();
    if (host_.clearListGrids) host_.clearListGrids();
}

// Does nothing unless the replay's own chart is shown. The chart counts as not recalculated while
// the engine works, so whoever asks in between sees that its data is unfinished.
void CPlaybackControl::OnAddTime() {
    CZEPCustomGraph* view = LiveView();
    if (view == nullptr) return;
    ResetViewPosition();
    view->SetRecalculated(false);
    engine_.RecalcBefore(viewKey_, startTime_, kFirstRecalcBars);
    view->SetRecalculated(true);
}

void CPlaybackControl::PlaybackBarCallback(std::int32_t kind, const BarRecord* bar) {
    if (kind == kPlaybackEndKind || bar == nullptr) {
        // The panel is a window: its controls are enabled on the window thread.
        // A replay that ran out without a record had no data (a stop asked for is no such end).
        const bool nothingPlayed = played_ == 0 && !stopAsked_;
        // With 12 bars and no stop this is true; with none and no stop only nothingPlayed is true;
        // after a requested stop both are false.
        reachedEnd_ = played_ > 0 && !stopAsked_;
        if (!closing_) ui::PostMessage(main_.GetSafeHwnd(), kMsgPlaybackEnded, nothingPlayed ? 1 : 0);
        return;
    }
    ++played_;
    TickRecord tick{};
    Data_KbarToTick(*bar, tick);
    g_simMatchTickQueue.Push(tick);
    const std::lock_guard lock(g_hqListLock);
    container_.DispatchTickToCharts(tick);
}
