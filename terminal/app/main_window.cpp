/*
 * Brings up the terminal's main window, joins its parts and takes them down again. OnInitDialog
 * makes the container first, then the switchboard, then the panes with playback and commands, and
 * only then starts the logic and opens the workspace. The parts reach each other through callbacks
 * that capture the window or the container, so the order of creation and release matters. Shutdown
 * has three steps: OnClose ends a replay, stops the workers and saves the page list, OnDestroy
 * closes the views and uploads the settings, and the destructor frees the parts.
 */
#include "terminal/app/main_window.h"

#include <QPainter>
#include <filesystem>

#include "foundation/config_backup.h"
#include "foundation/debug_log.h"
#include "foundation/debug_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound_flag.h"
#include "foundation/user_settings.h"
#include "refdata/history_files.h"
#include "refdata/user_requests.h"
#include "terminal/account/history_trade_dlg.h"
#include "terminal/app/login_report.h"
#include "terminal/app/main_commands.h"
#include "terminal/app/main_layout.h"
#include "terminal/app/main_messages.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/workers.h"
#include "terminal/lists/last_run_reload.h"
#include "terminal/lists/note_list.h"
#include "terminal/orderboxes/container_line_charts.h"
#include "terminal/orderboxes/plain_boxes.h"
#include "terminal/playback/playback_control.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "terminal/workspace/workspace_start.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/application.h"
#include "ui/color.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

constexpr ui::ColorRef kPanelColour = ui::Rgb(236, 233, 217);

const ui::DialogTemplate kMainTemplate{CZephdeskDlg::kTemplateId, u"雀弓操盘手", QSize(1280, 800), {}};

// The main window's number in the order synchronisation's subscriptions.
constexpr std::int32_t kMainWindowQuoteOwner = 102;

// QRect::right and bottom name the last pixel, hence the + 1 here and the - 1 for the result. A
// work area of 1920 by 1080 at the origin gives the corners (240, 135) and (1679, 944), which is
// 1440 by 810.
QRect MiddleThreeQuarters(const QRect& workArea) {
    const int right = workArea.right() + 1;
    const int bottom = workArea.bottom() + 1;
    return QRect(QPoint(right / 8, bottom / 8), QPoint(7 * (right / 8) - 1, 7 * (bottom / 8) - 1));
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    // The error_code overload reports a failure there instead of throwing, so a missing or locked
    // file does not interrupt start or shutdown.
    std::filesystem::remove(path, ignored);
}

// The charts' lines and the draw-order box reach the draw-line orders of the container's page.
void AddLineOrderTargets(MainMessageTargets& targets, CZEPWnd& container) {
    // The container is captured by reference, so these targets may run only while it lives; the
    // destructor frees messages_, which holds them, before container_. The adapter is built anew
    // for each call and keeps no state between two of them.
    targets.lineOrderVerb = [&container](const QString& verb, const LineOrder& line) {
        ContainerLineCharts charts(container);
        DrawLineOrders(charts).OnGraphMsgOrderLine(verb, line);
    };
    targets.drawOrderCommand = [&container](const QString& verb, const LineOrder* request) {
        ContainerLineCharts charts(container);
        DrawLineOrders(charts).OnDrawOrderMsg(verb, request);
    };
}

// The settings button of the model box opens the automatic-trading settings, that of the
// strategy-style box the semi-automatic ones.
void OpenModeSettings(BoxKind kind, ui::Wnd& box) {
    // Each kind other than kBoxModel gets the semi-automatic settings. The dialog can live on the
    // stack because DoModal returns only when it is closed.
    if (kind == kBoxModel) {
        COrderAutoSetDlg settings(&box);
        settings.DoModal();
    } else {
        COrderSemiSetDlg settings(&box);
        settings.DoModal();
    }
}

} // namespace

CZephdeskDlg::CZephdeskDlg() : ui::Dialog(kMainTemplate), restoreRect_(MiddleThreeQuarters(ui::WorkArea())) {
    SetOwnerPaint(true);
    Data_FirmLogin(firmFirst_, firmSecond_);
}

CZephdeskDlg::~CZephdeskDlg() {
    // The window goes while the members still exist, because OnDestroy works with container_. Once
    // this destructor has finished, a virtual call from the base class would no longer reach the
    // handlers here.
    if (IsWindow()) DestroyWindow();
    MainCommandHooks hooks = MainCommands_GetHooks();
    // Both hooks capture this window and use the playback, so they are taken out before playback_
    // is freed. The others are read first and written back unchanged.
    hooks.openPlayback = nullptr;
    hooks.playbackCommand = nullptr;
    MainCommands_SetHooks(hooks);
    playback_.reset(); // a replay still running ends here, before the container and the stores
    playbackPanel_.reset();
    // Only the window's own consumers are taken off, and before they are freed, as the road holds
    // a bare pointer to them. Consumers that someone else set stay.
    if (TickRoad_Consumers() == tickConsumers_.get()) TickRoad_SetConsumers(nullptr);
    tickConsumers_.reset();
    historyTrades_.reset();
    // Each part goes before those it was built on: the commands were given the layout and the
    // container, and the layout was given the container.
    commands_.reset();
    layout_.reset();
    messages_.reset(); // the open order boxes
    container_.reset();
    logic_.LogicRelease();
    File_Log("CZephdeskDlg::~CZephdeskDlg", "正常退出!\r\n");
}

// True from the end of OnInitDialog until OnClose begins to stop the workers.
bool CZephdeskDlg::UiReady() const {
    return bUIReady.load();
}

bool CZephdeskDlg::OnInitDialog() {
    ui::Dialog_SetMainWindow(this);
    std::int32_t capital = 0;
    // The capital starts at 0, so Playback_ValidCapital also decides what applies when Load sets
    // nothing.
    CCapitalManageFileToJson().Load(capital);
    g_playbackInitCapital = Playback_ValidCapital(capital);
    File_Log("CZephdeskDlg::OnInitDialog", "OnInitDialog");
    DebugLog mainFlow;
    mainFlow.Open(DebugLog_MainFlowPath());
    mainFlow.WriteLine("Main UI Init");
    Data_StartCountTime("OnInitDialog");
    Data_CountTime(0);
    LogicHost host;
    host.pump = ui::PumpMessages;
    // The logic hands over GBK bytes, which must become a QString before they can be shown.
    host.tell = [this](const std::string& text) {
        ui::MessageBox(ui::Text_FromGbk(text), QString(), ui::MB_OK, this);
    };
    host.quoteOwner = kMainWindowQuoteOwner;
    // The container takes the ticks from the workers' first pass on, unless consumers were set
    // before the window came (a recorder of the whole road keeps them).
    container_ = std::make_unique<CZEPWnd>();
    container_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, GetClientRect(), this);
    messages_ = std::make_unique<CMainMessages>(*this, container_.get(), restoreRect_);
    container_->SetChartMainWindow(messages_.get());
    // Set through Targets() and not SetTargets, which would replace the whole set, the default
    // page switch included. noteList_ is read when the hook runs, since CreatePanes may fill it
    // only later.
    messages_->Targets().refreshLists = [this](int code) {
        if (noteList_ != nullptr) noteList_->RefreshLists(code);
    };
    messages_->Targets().reRunModal = [this](const QString& prompt, std::int32_t env) {
        ReRunModal(prompt, env, noteList_, this);
    };
    AddLineOrderTargets(messages_->Targets(), *container_);
    DrawLine_SetHandler(DrawLine_ApplyRecord);
    PlainBox_SetSettingsOpener(OpenModeSettings);
    CMainMessages::LoadOrderSounds();
    // Makes tickConsumers_, so it has to come before the road is given them, and both before
    // LogicInit.
    CreatePanes();
    if (TickRoad_Consumers() == nullptr) TickRoad_SetConsumers(tickConsumers_.get());
    Workspace_InstallDialogHooks();
    logic_.LogicInit(host);
    Data_CountTime(1);
    SetWindowText(QString::fromUtf16(u"雀弓操盘手"));
    // The window opens over the whole work area. OnWindowMoved does not remember exactly that
    // rectangle, so the three-quarter one given to the switchboard stays as the size to return to.
    MoveWindow(ui::WorkArea());
    Workspace_Open(*container_);
    // Without a current page there is no tab to select, and the tabs are left unfilled.
    if (container_->Current() != nullptr)
        layout_->FillPageTabs(container_->Manager().m_arryWorkSpaceShow, container_->Current()->name);
    layout_->LayoutPanes(GetClientRect());
    Data_CountTime(43);
    Data_StopCountTime();
    // Set only now that the panes, the logic and the workspace are all in place.
    bUIReady = true;
    // The last run is reloaded from this timer, after OnInitDialog has returned, and only once.
    SetTimer(kReloadTimer, 3000);
    const std::string errorDir = File_GetAppPath() + "system/error/";
    RemoveFile(errorDir + "debug_notehub.log");
    RemoveFile(errorDir + "update_api_release_log.log");
    RemoveFile(errorDir + "OnlineReqeust" + UserIdentity::GetUserId() + ".log");
    mainFlow.Close();
    return true;
}

void CZephdeskDlg::OnTimer(int id) {
    if (id != kReloadTimer) return;
    // Stopped before the reload starts: a reload that shows a prompt runs its own message loop, in
    // which the timer could fire again and start a second one.
    KillTimer(kReloadTimer);
    // A reload function that has been set replaces the standard one.
    if (reloadLastRun_)
        reloadLastRun_();
    else
        LastRun_OnStartTimer(noteList_, this);
}

void CZephdeskDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kPanelColour));
}

// The borderless window's chrome: the top bar is its caption, the panes round the container;
// the switchboard carries out what the bar, the commands and the panels ask of the window.
void CZephdeskDlg::CreatePanes() {
    CDlgMenu::Host host;
    host.contractPicked = [this](const ContractCodeName& pair) { messages_->OnContractChosen(pair); };
    // Posted, so that the top bar's handler returns before the window it belongs to begins to
    // close.
    host.close = [this] { ui::PostMessage(GetSafeHwnd(), ui::kWmClose); };
    host.minimise = [this] { ShowWindow(ui::SW_MINIMIZE); };
    host.maximise = [this] { messages_->ToggleMaximise(); };
    layout_ = std::make_unique<MainLayout>(*this, *container_);
    layout_->Create(host);
    // A width of 32768 covers the bar at any usual window size, so the band need not follow each
    // resize; only its height of 30 is a real limit.
    layout_->TopBar().SetCaptionBand(QRect(0, 0, 1 << 15, CMainMessages::kCaptionBand));
    // A list set earlier is kept; otherwise the layout's own panel serves.
    if (noteList_ == nullptr) noteList_ = &layout_->ListPanel();
    messages_->SetTabRows(&layout_->PageTabs(), &layout_->MarketTabs());
    MainMessageTargets& targets = messages_->Targets();
    // SetPanelsShown sets both panels at once, so each hook passes on the present state of the
    // other one. A fixed value there would show or hide the wrong panel along with it.
    targets.accountPanel = [this](bool shown) { layout_->SetPanelsShown(shown, layout_->ListShown()); };
    targets.listPanel = [this](bool shown) { layout_->SetPanelsShown(layout_->AccountShown(), shown); };
    targets.clearLoadedStrategies = [this] { layout_->ListPanel().ClearStrategyRuns(); };

    // The hooks are read, completed and written back, so that those installed elsewhere, such as
    // playbackPanel, survive. CreatePlayback adds its own to the same copy, hence before it is
    // stored.
    MainCommandHooks hooks = MainCommands_GetHooks();
    hooks.openManualOrderBox = [this](const std::string& code) { messages_->OpenManualOrderBox(code); };
    hooks.chartMainWindow = [this]() -> ChartMainWindow* { return messages_.get(); };
    hooks.showHistoryTrades = [this] {
        // Made at the first request and then kept, so later requests show the same dialog.
        if (historyTrades_ == nullptr) historyTrades_ = std::make_unique<CHistoryTradeRecordDlg>(this);
        historyTrades_->ShowWindowFor();
    };
    CreatePlayback(hooks);
    MainCommands_SetHooks(hooks);
    commands_ = std::make_unique<MainCommands>(*this, *container_, *layout_, firmFirst_);
    commands_->Install();
    g_bOrderSoundOn = true;
    layout_->InitToggleButtons(commands_->SignalsShown(), commands_->SoundOn());
    tickConsumers_ = std::make_unique<MainTickConsumers>(*container_, layout_->TopBar());
    SetFrameless(true);
    EnableKeyPreview(true);
}

// The playback reaches the list panel, the account panel and the page tabs; its panel is a
// window of the dialogs layer, which the program's hooks make.
void CZephdeskDlg::CreatePlayback(MainCommandHooks& hooks) {
    playback_ = std::make_unique<CPlaybackControl>(*this, *container_);
    PlaybackHost host;
    Playback_UseListPanel(host, layout_->ListPanel());
    host.addPageTab = [this](const QString& page) { messages_->AddPageTab(page); };
    host.removePageTab = [this](const QString& page) { messages_->RemovePageTab(page); };
    // The panel is made before the next line moves host away, after which its callbacks could no
    // longer be relied on. Without the hook there is no panel, but the playback control is still
    // installed.
    if (hooks.playbackPanel) playbackPanel_ = hooks.playbackPanel(*this, host);
    playback_->SetHost(std::move(host));
    playback_->SetAccountPanel(&layout_->AccountPanel());
    playback_->Install();
    hooks.openPlayback = [this](ui::Wnd&) { playback_->OnMarketPlayback(); };
    hooks.playbackCommand = [this](const QString& command) {
        // Sent and not posted, because the command is a temporary that lives only until this call
        // returns.
        ui::SendMessage(this, kMsgPlayback, 0, PlaybackCommand{command, nullptr, nullptr});
    };
}

void CZephdeskDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    // A size can arrive before CreatePanes has made the layout; there is nothing to arrange then.
    if (layout_ != nullptr) layout_->LayoutPanes(QRect(0, 0, cx, cy), type == ui::SIZE_MINIMIZED);
}

void CZephdeskDlg::OnMove(const QPoint& topLeft) {
    ui::Dialog::OnMove(topLeft);
    if (messages_ != nullptr) messages_->OnWindowMoved();
}

bool CZephdeskDlg::PreTranslateKey(const ui::KeyEvent& e) {
    // Keys that come before the commands exist take the dialog's usual way.
    return commands_ != nullptr ? commands_->PreTranslateKey(e) : ui::Dialog::PreTranslateKey(e);
}

void CZephdeskDlg::OnCancel() {
    // The shutdown work has to be done before the base class ends the dialog. If a close message
    // follows, closing_ turns the second OnClose into a no-op.
    OnClose();
    ui::Dialog::OnCancel();
}

bool CZephdeskDlg::OnClose() {
    // closing_ is never cleared here, so the logout report, the end of the replay and the saving
    // happen once however often a close is asked for.
    if (closing_) return false;
    closing_ = true;
    File_Log("CZephdeskDlg::OnClose", "OnClose");
    Login_ReportSession(kReportLogout, DebugSettings::Instance().openServerLogin);
    // A replay ends with its page before the workers stop and the page list is saved.
    if (playback_ != nullptr) {
        // Set before the close command below, so that the playback already knows the whole window
        // is going. The command is sent, which means the replay's page is gone by the time the
        // page list is saved.
        playback_->SetClosing(true);
        if (playback_->PlaybackView() != nullptr)
            ui::SendMessage(this, kMsgPlayback, 200,
                            PlaybackCommand{QString::fromUtf16(u"PLAYBACK_CLOSE"), nullptr, nullptr});
    }
    // Cleared before the workers stop, so that code asking UiReady during the stop already sees
    // the window as not ready.
    bUIReady = false;
    logic_.StopWorkers();
    if (container_ != nullptr) {
        // Taken off only after StopWorkers, so that the workers keep valid consumers for their
        // last pass.
        if (TickRoad_Consumers() == tickConsumers_.get()) TickRoad_SetConsumers(nullptr);
        container_->SaveWorkSpaceList();
    }
    SavePlaybackCapital();
    return false;
}

void CZephdeskDlg::OnDestroy() {
    File_Log("CZephdeskDlg::OnDestroy", "OnDestroy");
    // Undoes the registration made at the start of OnInitDialog, before the views are taken down.
    ui::Dialog_SetMainWindow(nullptr);
    // The page's views close before the window takes their widgets: each chart writes what was
    // drawn on it as it closes.
    if (container_ != nullptr) container_->DestroyWindow();
    const std::string user = UserIdentity::GetUserId();
    // The upload clears the account's change mark once the server confirmed it.
    ConfigCloud().UpLoadLocalCfg();
    const std::string userDir = File_GetAppPath() + "system/user/" + user;
    RemoveFile(userDir + "/login_stat.mark");
    RemoveFile(userDir + "/pid.txt");
}
