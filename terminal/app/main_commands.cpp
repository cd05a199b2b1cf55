/*
 * Turns the main window's button clicks and keystrokes into actions on the workspace, modal
 * dialogs, side programs and externally supplied hooks. Clicks arrive through the handlers Install
 * maps and meet in OnCommandRange; keys arrive in PreTranslateKey, which passes what is neither a
 * letter nor a control combination to OnFunctionKey. Both routes share the helpers for saving,
 * real-account login and picking a contract. Hooks are fetched anew for each use and tested before
 * the call, so an unset one leaves its command without effect.
 */
#include "terminal/app/main_commands.h"

#include <algorithm>
#include <array>

#include "charts/dialogs/custom_cycle_dlg.h"
#include "charts/dialogs/line_order_dlgs.h"
#include "charts/dialogs/process_box.h"
#include "charts/dialogs/tool_box_dlg.h"
#include "foundation/edition.h"
#include "foundation/identity.h"
#include "foundation/launcher.h"
#include "foundation/order_sound_flag.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "terminal/app/main_layout.h"
#include "terminal/brokerlogin/broker_login_dlg.h"
#include "terminal/quotes/panekit_call.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/policy_manager_dlg.h"
#include "terminal/trading/web_managers.h"
#include "terminal/workspace/page_dialogs.h"
#include "terminal/workspace/zep_wnd.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Commands that do nothing while the playback page is shown.
constexpr std::array kBlockedInPlayback = {3001, 3002, 3004, 3005, 3007, 3008, 3009, 3010, 3022, 3023,
                                           3024, 3025, 3026, 3027, 3030, 3031, 3033, 3034, 3035};

// The periods of commands 3012-3025: {count, unit in seconds}.
struct Cycle {
    int count, unit;
};
// Indexed by id - 3012, so order and length must match the 14 commands. Command 3014 takes entry
// 2, {5, 60}, five minutes; 3022 takes entry 10, whose 432000 seconds are five days. The last four
// entries, all longer than a day, belong to 3022-3025 and are blocked during playback.
constexpr Cycle kCycles[] = {{1, 60},     {3, 60},      {5, 60},      {10, 60},     {15, 60},
                             {30, 60},    {1, 3600},    {2, 3600},    {3, 3600},    {1, 86400},
                             {1, 432000}, {1, 2592000}, {3, 2592000}, {1, 25920000}};

// Answers null when the hook is unset; the chart boxes opened with it receive that null.
ChartMainWindow* ChartSide() {
    const MainCommandHooks hooks = MainCommands_GetHooks();
    return hooks.chartMainWindow ? hooks.chartMainWindow() : nullptr;
}

} // namespace

MainCommands::MainCommands(ui::Wnd& window, CZEPWnd& container, MainLayout& layout, std::string brokerAccount)
    : window_(window), container_(container), layout_(layout), brokerAccount_(std::move(brokerAccount)) {}

void MainCommands::Install() {
    // id is captured by value, since the loop variable is gone when a click arrives. The handlers
    // also keep this, so the object must live as long as the window can deliver clicks.
    for (int id = kFirstCommand; id <= kLastCommand; ++id)
        window_.MapCommand(id, ui::BN_CLICKED, [this, id] { OnCommandRange(id); });
}

// Playback is recognised by the current page's name alone; with no current page the answer is
// false.
bool MainCommands::InPlayback() const {
    const WorkSpace* page = container_.Current();
    return page != nullptr && page->name == U(MainLayout::kPlaybackPage);
}

bool MainCommands::SoundOn() const {
    return g_bOrderSoundOn.load();
}

void MainCommands::OnCommandRange(int id) {
    if (id < kFirstCommand || id > kLastCommand) return;
    // Tested ahead of the period table and the switch, so a blocked id reaches neither.
    if (InPlayback() &&
        std::find(kBlockedInPlayback.begin(), kBlockedInPlayback.end(), id) != kBlockedInPlayback.end())
        return;
    const MainCommandHooks hooks = MainCommands_GetHooks();
    // These bounds keep the index within 0 to 13; changing them means changing kCycles too.
    if (id >= 3012 && id <= 3025) {
        const Cycle& c = kCycles[id - 3012];
        container_.SetChartCycle(c.count, c.unit);
        return;
    }
    switch (id) {
    case 3001:
        container_.RestorePaneContent();
        return;
    case 3002:
        RealAccountLogin();
        return;
    // Both commands share one hook, which tells them apart by the id passed on.
    case 3003:
    case 3011:
        if (hooks.showChoicePanel) hooks.showChoicePanel(window_, id);
        return;
    case 3004:
        CSaveAlterPageDlg(container_, &window_).DoModal();
        return;
    case 3005:
        SaveCurrentPage();
        return;
    case 3006:
        if (hooks.openManualOrderBox) hooks.openManualOrderBox({});
        return;
    case 3007:
        container_.ReloadChartData();
        return;
    case 3008:
        container_.SetChartGraphType(2);
        return;
    case 3009:
        container_.SetChartGraphType(1);
        return;
    case 3010:
        container_.SetChartGraphType(0);
        return;
    case 3026:
        ProcessBox_Show<CCustomAnalysisCycleDlg>(ChartSide());
        return;
    case 3027:
        ToolBox_Show(ChartSide());
        return;
    case 3028:
        // The toggle takes and returns no state, so signalsShown_ is flipped alongside it to
        // mirror what the charts show. Toggling the signals elsewhere without this flag would
        // leave the button wrong.
        container_.ToggleChartSignals();
        signalsShown_ = !signalsShown_;
        layout_.InitToggleButtons(signalsShown_, SoundOn());
        return;
    case 3029:
        g_bOrderSoundOn = !g_bOrderSoundOn.load();
        // The layout call sets both toggle buttons at once, so the unchanged signal state has to
        // be passed again.
        layout_.InitToggleButtons(signalsShown_, SoundOn());
        return;
    case 3031:
        StartSideProgram(Sys_GetMirrordeskExeName(), u"打开跟单系统失败 !");
        return;
    case 3032:
        DrawOrderBox_Show(ChartSide());
        return;
    case 3033:
        CDlgModelManager(&window_).DoModal();
        return;
    case 3034:
        CDlgPolicyManager(&window_).DoModal();
        return;
    case 3036:
        if (hooks.openPlayback) hooks.openPlayback(window_);
        return;
    case 3037:
        StartSideProgram(Sys_GetAssaydeskExeName(), u"打开雀弓评测系统失败 !");
        return;
    case 3038:
        StartSideProgram(Sys_GetStratsmithExeName(), u"打开雀弓快捷组合策略生成器失败 !");
        return;
    case 3039:
        StartSideProgram(Sys_GetScribwellExeName(), u"打开策略编辑器失败 !");
        return;
    case 3040:
        ShowEvaluationRecords();
        return;
    case 3041:
        if (hooks.showHistoryTrades) hooks.showHistoryTrades();
        return;
    case 3042:
        if (hooks.showSettings) hooks.showSettings(window_);
        return;
    case 3043:
        CPolicyManager2Dlg(&window_).DoModal();
        return;
    default: // 3030 带单设置 and 3035 行情监测系统 have no action
        return;
    }
}

void MainCommands::SaveCurrentPage() {
    // Said only when the page was written.
    if (container_.SaveWorkSpace(true)) Tell(U(u"保存成功！"));
}

// Serves command 3002 and F2. An empty broker account marks a simulated one here: the user gets a
// warning worded for the edition and no login dialog opens.
void MainCommands::RealAccountLogin() {
    if (brokerAccount_.empty()) {
        Tell(Sys_IsSpEdition() ? U(u"F类模拟账户不支持实盘登录,请使用K类账户登录")
                               : U(u"M类模拟账户不支持实盘登录,请使用A类账户登录"),
             ui::MB_ICONWARNING);
        return;
    }
    CTradeAccountLoginDlg(&window_).DoModal();
}

void MainCommands::StartSideProgram(const std::wstring& program, const char16_t* failure) {
    // Results below 32 count as a failed start: 31 shows the message, 32 does not.
    if (File_OpenProgram(Fun_UnicodeToGbk(program), UserIdentity::GetUserId(), "") < 32) Tell(U(failure));
}

void MainCommands::ShowEvaluationRecords() {
    const auto show =
        Panekit_Bind<ShowEvaluationDlgFn>("ShowEvaluationDlg", PanekitWording::kPlain, &window_);
    // A failed binding yields null and the command ends without a call.
    if (show != nullptr) show(UserIdentity::GetUserId());
}

void MainCommands::PickContract(int key) {
    CSelectContractDlg picker(CSelectContractDlg::kModeQuote, false, &window_);
    picker.SetInitialKey(key);
    // Points at a local object, so it is set only around DoModal and cleared before any return.
    // PreTranslateKey uses it to feed typed keys to the open picker and would otherwise reach a
    // destroyed dialog.
    picker_ = &picker;
    const int result = picker.DoModal();
    picker_ = nullptr;
    if (result != ui::IDOK) return;
    const std::string code = picker.GetSelectedContract().code;
    // Cancelling, or confirming with an empty code, leaves the chart on its present contract.
    if (!code.empty()) container_.ChangeChartContract(code);
}

bool MainCommands::PreTranslateKey(const ui::KeyEvent& e) {
    // Virtual keys name letters in capitals; 0x61-0x7A are the function keys, not letters.
    int key = e.virtualKey;
    // While an input method handles the key, the virtual key names no letter, so the first
    // character of the text stands in. A typed "k" becomes 'K', 0x4B, and passes the
    // capital-letter test below.
    if (key == ui::VK_PROCESSKEY && !e.text.isEmpty()) key = e.text.at(0).toUpper().unicode();
    const bool letter = key >= 'A' && key <= 'Z';
    // Comes before all other handling, so shortcuts cannot start a second action while the picker
    // is open. Keys it does not forward are dropped.
    if (picker_ != nullptr) {
        // Typed on while the picker opens: one picker, the whole text in its search.
        if (!e.control && (letter || (key >= '0' && key <= '9'))) picker_->TypeKey(QChar(key));
        return true;
    }
    if (e.control) {
        // R and S are tested before the general letter case, otherwise they would open the picker.
        // Inverting the axis also works during playback; saving and picking do not.
        if (key == 'R') {
            container_.InvertFocusedChartAxis();
        } else if (key == 'S') {
            if (!InPlayback()) SaveCurrentPage();
        } else if (letter && !InPlayback()) {
            PickContract(key);
        }
        return true;
    }
    if (letter) {
        if (!InPlayback()) PickContract(key);
        return true;
    }
    // Digits come here too: with no picker open, a 5 matches no case in OnFunctionKey and does
    // nothing.
    OnFunctionKey(key);
    // Each path answers true, so no key that enters this method is passed on.
    return true;
}

void MainCommands::OnFunctionKey(int key) {
    const MainCommandHooks hooks = MainCommands_GetHooks();
    // Keys bypass the blocked list of OnCommandRange, so cases that must respect playback test
    // this value themselves.
    const bool playback = InPlayback();
    switch (key) {
    case ui::VK_ESCAPE:
        container_.RestorePaneContent();
        return;
    case ui::VK_SPACE:
        if (playback && hooks.playbackCommand) hooks.playbackCommand(U(u"PLAYBACK_PAUSE"));
        return;
    case ui::VK_F1: {
        const std::string site = File_ReadProfileString("Defaults", "MakerSite", File_GetConfigIniPath());
        if (!site.empty()) ui::OpenUrl(ui::Text_FromGbk(site) + "/bangzhuzhongxin/");
        return;
    }
    // Function keys are numbered consecutively: VK_F1 + n is F(n+1), so + 1 is F2 and + 11 is F12.
    case ui::VK_F1 + 1:
        if (!playback) RealAccountLogin();
        return;
    case ui::VK_F1 + 2:
        layout_.TopBar().OpenContractSubscription();
        return;
    case ui::VK_F1 + 3:
        // -1 stands for no typed letter, as F4 opens the picker without one.
        if (!playback) PickContract(-1);
        return;
    case ui::VK_F1 + 4:
        // Graph type 1 changes to 0 and anything else to 1, so from type 2 the first press gives 1
        // and the second 0; type 2 is not reached by this key.
        if (!playback) container_.SetChartGraphType(container_.GetFocusedGraphType() == 1 ? 0 : 1);
        return;
    case ui::VK_F1 + 11:
        if (hooks.openManualOrderBox) hooks.openManualOrderBox({});
        return;
    default: // Enter and every other key: swallowed
        return;
    }
}

void MainCommands::Tell(const QString& text, unsigned icon) {
    ui::MessageBox(text, U(ui::kMessageCaption), ui::MB_OK | icon, &window_);
}
