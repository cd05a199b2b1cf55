#include "terminal/app/main_window.h"

#include <QPainter>
#include <filesystem>

#include "foundation/config_backup.h"
#include "foundation/debug_log.h"
#include "foundation/debug_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/user_settings.h"
#include "refdata/history_files.h"
#include "refdata/user_requests.h"
#include "terminal/app/login_report.h"
#include "terminal/app/main_messages.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/workers.h"
#include "terminal/lists/last_run_reload.h"
#include "terminal/lists/note_list.h"
#include "terminal/orderboxes/container_line_charts.h"
#include "terminal/orderboxes/plain_boxes.h"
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

QRect MiddleThreeQuarters(const QRect& workArea) {
    const int right = workArea.right() + 1;
    const int bottom = workArea.bottom() + 1;
    return QRect(QPoint(right / 8, bottom / 8), QPoint(7 * (right / 8) - 1, 7 * (bottom / 8) - 1));
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The charts' lines and the draw-order box reach the draw-line orders of the container's page.
void AddLineOrderTargets(MainMessageTargets& targets, CZEPWnd& container) {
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
    if (IsWindow()) DestroyWindow();
    if (TickRoad_Consumers() == container_.get()) TickRoad_SetConsumers(nullptr);
    messages_.reset(); // the open order boxes
    container_.reset();
    logic_.LogicRelease();
    File_Log("CZephdeskDlg::~CZephdeskDlg", "正常退出!\r\n");
}

bool CZephdeskDlg::UiReady() const {
    return bUIReady.load();
}

bool CZephdeskDlg::OnInitDialog() {
    std::int32_t capital = 0;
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
    host.tell = [this](const std::string& text) {
        ui::MessageBox(ui::Text_FromGbk(text), QString(), ui::MB_OK, this);
    };
    host.quoteOwner = kMainWindowQuoteOwner;
    // The container takes the ticks from the workers' first pass on, unless consumers were set
    // before the window came (a recorder of the whole road keeps them).
    container_ = std::make_unique<CZEPWnd>();
    container_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, GetClientRect(), this);
    if (TickRoad_Consumers() == nullptr) TickRoad_SetConsumers(container_.get());
    messages_ = std::make_unique<CMainMessages>(*this, container_.get(), restoreRect_);
    container_->SetChartMainWindow(messages_.get());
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
    Workspace_InstallDialogHooks();
    logic_.LogicInit(host);
    Data_CountTime(1);
    SetWindowText(QString::fromUtf16(u"雀弓操盘手"));
    MoveWindow(ui::WorkArea());
    Workspace_Open(*container_);
    Data_CountTime(43);
    Data_StopCountTime();
    bUIReady = true;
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
    KillTimer(kReloadTimer);
    if (reloadLastRun_)
        reloadLastRun_();
    else
        LastRun_OnStartTimer(noteList_, this);
}

void CZephdeskDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kPanelColour));
}

void CZephdeskDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    SetCaptionBand(QRect(0, 0, cx, CMainMessages::kCaptionBand));
    if (container_ != nullptr && container_->IsWindow()) {
        container_->MoveWindow(QRect(0, 0, cx, cy));
        container_->Relayout();
    }
}

void CZephdeskDlg::OnMove(const QPoint& topLeft) {
    ui::Dialog::OnMove(topLeft);
    if (messages_ != nullptr) messages_->OnWindowMoved();
}

void CZephdeskDlg::OnCancel() {
    OnClose();
    ui::Dialog::OnCancel();
}

bool CZephdeskDlg::OnClose() {
    if (closing_) return false;
    closing_ = true;
    File_Log("CZephdeskDlg::OnClose", "OnClose");
    Login_ReportSession(kReportLogout, DebugSettings::Instance().openServerLogin);
    bUIReady = false;
    logic_.StopWorkers();
    if (container_ != nullptr) {
        if (TickRoad_Consumers() == container_.get()) TickRoad_SetConsumers(nullptr);
        container_->SaveWorkSpaceList();
    }
    SavePlaybackCapital();
    return false;
}

void CZephdeskDlg::OnDestroy() {
    File_Log("CZephdeskDlg::OnDestroy", "OnDestroy");
    const std::string user = UserIdentity::GetUserId();
    // The upload clears the account's change mark once the server confirmed it.
    ConfigCloud().UpLoadLocalCfg();
    const std::string userDir = File_GetAppPath() + "system/user/" + user;
    RemoveFile(userDir + "/login_stat.mark");
    RemoveFile(userDir + "/pid.txt");
}
