/*
 * Lets the user choose a contract, dates and a speed for a replay, and turns the button clicks
 * into commands for the main window. OnInitDialog fills the controls from the saved record or from
 * defaults. Start, restart and step back pass through ValidatePlayback, which builds the request
 * that Send delivers. restartNeeded_ decides whether a start opens a new playback or plays on, and
 * the setting controls are locked from a start or restart until a stop, a close or the main window
 * frees them. Starting, closing and destroying the panel save the settings.
 */
#include "dialogs/market_playback_dlg.h"

#include <QPainter>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <ctime>

#include "dialogs/code_time_slot_dlg.h"
#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/user_settings.h"
#include "refdata/instrument_info.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/auto_trade_config.h"
#include "trading/books/trading_core.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Id = CMarketPlaybackDlg;

// The playback of a user who has kept none: this contract over the last five days.
constexpr char kPlaybackDefaultCode[] = "HSIZL";
// Seconds: 5 days of 86400 each.
constexpr double kPlaybackDefaultSpan = 432000;

// The speed buttons in order and the speed each sends.
constexpr std::array<int, 6> kSpeeds = {200, 100, 80, 20, 5, 1};

// Ties a button id to its picture resource and tooltip. OnInitDialog applies the table after the
// template has created the controls.
struct ImageButton {
    int id;
    int image;
    const char16_t* tip;
};
constexpr ImageButton kImageButtons[] = {
    {Id::kIdRestart, 4328, u"重放"},    {Id::kIdPause, 4327, u"暂停"},    {Id::kIdStepBack, 4326, u"回放"},
    {Id::kIdStart, 4329, u"启动"},      {Id::kIdFlying, 4330, u"飞速"},   {Id::kIdStop, 4331, u"停止"},
    {Id::kIdAutoOrders, 4336, u"手动"}, {Id::kIdSettings, 4339, u"设置"},
};
// Replaces picture 4336 on the automatic orders button while automatic orders are on.
constexpr int kAutoOnImage = 4337;

// These inputs are disabled while a replay runs, since its request was built from them. The speed
// buttons are not listed, so the speed can still be changed during a replay.
constexpr int kSettingControls[] = {Id::kIdStartDate, Id::kIdEndDate, Id::kIdPickContract, Id::kIdCode,
                                    Id::kIdPickPeriod};

// The band of the speed buttons, painted before the controls.
const QRect kSpeedBand(QPoint(20, 84), QPoint(316, 116));

QRect ButtonCell(int i) {
    // Cells are 32 wide at a pitch of 37, which leaves gaps of 5. Cell 7 starts at 20 + 259 = 279
    // and ends at 311, inside the panel's width of 344.
    return QRect(20 + 37 * i, 126, 32, 32);
}

const ControlSpec kControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"合约", {}, QRect(20, 15, 36, 20)},
    {Id::kIdCode, ControlKind::Edit, u"", {}, QRect(60, 12, 150, 24), ui::ES_READONLY | ui::WS_BORDER},
    {Id::kIdPickContract, ControlKind::Button, u"...", {}, QRect(214, 12, 28, 24)},
    {ui::IDC_STATIC, ControlKind::Static, u"时间", {}, QRect(20, 51, 36, 20)},
    {Id::kIdStartDate, ControlKind::DateTime, u"", {}, QRect(60, 48, 110, 24)},
    {ui::IDC_STATIC, ControlKind::Static, u"至", {}, QRect(174, 51, 16, 20)},
    {Id::kIdEndDate, ControlKind::DateTime, u"", {}, QRect(192, 48, 110, 24)},
    {Id::kIdPickPeriod, ControlKind::Button, u"...", {}, QRect(306, 48, 28, 24)},
    {4310, ControlKind::Radio, u"低速", {}, QRect(26, 90, 46, 20), ui::WS_GROUP},
    {4311, ControlKind::Radio, u"原速", {}, QRect(74, 90, 46, 20)},
    {4312, ControlKind::Radio, u"中速", {}, QRect(122, 90, 46, 20)},
    {4313, ControlKind::Radio, u"高速", {}, QRect(170, 90, 46, 20)},
    {4314, ControlKind::Radio, u"超速", {}, QRect(218, 90, 46, 20)},
    {4315, ControlKind::Radio, u"极速", {}, QRect(266, 90, 46, 20)},
    {Id::kIdStart, ControlKind::Button, u"", {}, ButtonCell(0)},
    {Id::kIdPause, ControlKind::Button, u"", {}, ButtonCell(1)},
    {Id::kIdStepBack, ControlKind::Button, u"", {}, ButtonCell(2)},
    {Id::kIdRestart, ControlKind::Button, u"", {}, ButtonCell(3)},
    {Id::kIdFlying, ControlKind::Button, u"", {}, ButtonCell(4)},
    {Id::kIdStop, ControlKind::Button, u"", {}, ButtonCell(5)},
    {Id::kIdAutoOrders, ControlKind::Button, u"", {}, ButtonCell(6)},
    {Id::kIdSettings, ControlKind::Button, u"", {}, ButtonCell(7)},
};

const ui::DialogTemplate kTemplate{CMarketPlaybackDlg::kIdd, u"行情回放", QSize(344, 170), kControls};

QString Tip(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

CMarketPlaybackDlg::CMarketPlaybackDlg(ui::Wnd* mainWindow)
    : Dialog(kTemplate, mainWindow), mainWindow_(mainWindow) {
    // OnPaint draws the background and the white band behind the speed buttons.
    SetOwnerPaint(true);
    MapCommand(kIdStart, ui::BN_CLICKED, [this] { OnStart(); });
    MapCommand(kIdRestart, ui::BN_CLICKED, [this] { OnRestart(); });
    MapCommand(kIdStepBack, ui::BN_CLICKED, [this] { OnStepBack(); });
    MapCommand(kIdPause, ui::BN_CLICKED, [this] { Send(u"PLAYBACK_PAUSE"); });
    MapCommand(kIdFlying, ui::BN_CLICKED, [this] { Send(u"PLAYBACK_SPEED", 0); });
    MapCommand(kIdStop, ui::BN_CLICKED, [this] { OnStop(); });
    MapCommand(kIdAutoOrders, ui::BN_CLICKED, [this] { OnAutoOrders(); });
    MapCommand(kIdSettings, ui::BN_CLICKED, [this] { OnSettings(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnPickContract(); });
    MapCommand(kIdPickPeriod, ui::BN_CLICKED, [this] { OnPickPeriod(); });
    // Radio ids follow the order of kSpeeds, so the index links the two: id 4312 is index 2 and
    // sends 80. Smaller numbers go with the faster captions, down to 1 for the last one, while the
    // flying button sends 0. Each handler captures its own copy of speed, because the loop
    // variable is gone when the click comes.
    for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
        const int speed = kSpeeds[i];
        MapCommand(kIdSlowest + static_cast<int>(i), ui::BN_CLICKED,
                   [this, speed] { Send(u"PLAYBACK_SPEED", speed); });
    }
}

CMarketPlaybackDlg::~CMarketPlaybackDlg() = default;

bool CMarketPlaybackDlg::OnInitDialog() {
    MarketPlaybackSetting saved;
    MarketSetFileToJson().Load(saved);
    const auto day = [](double time) {
        return Fun_TimeToString(static_cast<std::int64_t>(time), kTimeDateTime);
    };
    const double now = static_cast<double>(Fun_GetCurTime());
    InstrumentRecord record;
    std::string start, end;
    // The defaults apply only if code and both dates are unset. If just a part was kept, the other
    // branch fills each gap by itself.
    if (saved.strCode.empty() && saved.dStartTime == 0 && saved.dEndTime == 0) {
        // Nothing kept yet: the main contract of the first market over the last days, which the
        // history server keeps the ticks of.
        contract_.code = kPlaybackDefaultCode;
        CFuturesInstrumentInfo::GetInstrumentInfo(contract_.code, record);
        contract_.name = record.displayName;
        start = day(now - kPlaybackDefaultSpan);
        end = day(now);
    } else {
        if (!saved.strCode.empty()) {
            // If no code was kept, the lookup is skipped and record stays empty. Dates that were
            // not kept then become empty texts, which SetDateFromText turns into today.
            CFuturesInstrumentInfo::GetInstrumentInfo(saved.strCode, record);
            contract_ = {record.displayName, saved.strCode};
        }
        // A contract still listed ends after today, where a playback cannot end: today then.
        const std::string today = Fun_TimeToString(static_cast<std::int64_t>(now), kTimeCompactDate);
        // Comparing as text orders the dates correctly because they have a fixed width with the
        // year first: "20251219" is greater than "20250603", so today is taken.
        const std::string lastDay = record.listingEnd > today ? today : record.listingEnd;
        start = saved.dStartTime != 0 ? day(saved.dStartTime) : record.listingStart;
        end = saved.dEndTime != 0 ? day(saved.dEndTime) : lastDay;
    }
    SetDlgItemText(kIdCode, ui::Text_FromGbk(contract_.code));
    // nSpeed is an index into kSpeeds, not a speed. A value outside 0 to 5 leaves the radio
    // buttons as they are.
    if (saved.nSpeed >= 0 && saved.nSpeed < static_cast<int>(kSpeeds.size()))
        CheckRadioButton(kIdSlowest, kIdFastestRadio, kIdSlowest + saved.nSpeed);
    SetDateFromText(kIdStartDate, start);
    SetDateFromText(kIdEndDate, end);
    for (const ImageButton& b : kImageButtons) {
        if (auto* button = GetItem<ui::Button>(b.id)) button->SetIcon(ui::Resource_Pixmap(b.image));
        if (ui::Wnd* item = GetDlgItem(b.id)) item->SetToolTip(Tip(b.tip));
    }
    LoadPlaybackStrategySettings();
    // Needed for PreTranslateKey, which handles the space bar whichever control has the focus.
    EnableKeyPreview(true);
    return true;
}

// Loads the strategy settings and replaces values that are zero or negative, as they are for
// settings never filled in: quantity 1, maximum position 10, price deviation 3. Positive values
// stay as loaded.
void CMarketPlaybackDlg::LoadPlaybackStrategySettings() {
    UI_LoadAutoTradeParam(settings_);
    if (settings_.nBuyNum <= 0) settings_.nBuyNum = 1;
    if (settings_.nMaxPosition <= 0) settings_.nMaxPosition = 10;
    if (settings_.nDevPriceRatio <= 0) settings_.nDevPriceRatio = 3;
}

// "YYYY-MM-DD[ hh:mm:ss]"; a missing or zero part is today's. The catalogue's first and last days
// come as "YYYYMMDD", which is read as such instead of as a year.
void CMarketPlaybackDlg::SetDateFromText(int pickerId, const std::string& text) {
    // Cuts off the time of day. Without a space, find returns npos and substr keeps the whole
    // text.
    const std::string day = text.substr(0, text.find(' '));
    int parts[3] = {0, 0, 0};
    // Eight characters without a dash are split by position: "20250603" gives 2025, 6 and 3.
    if (day.size() == 8 && day.find('-') == std::string::npos) {
        parts[0] = std::atoi(day.substr(0, 4).c_str());
        parts[1] = std::atoi(day.substr(4, 2).c_str());
        parts[2] = std::atoi(day.substr(6, 2).c_str());
    } else {
        std::size_t from = 0;
        // Reads up to three numbers between dashes: "2025-06-03" gives 2025, 6 and 3. The loop
        // stops at the last dash, so parts that are absent stay 0 and are replaced by today's
        // below. An empty text therefore means today.
        for (int i = 0; i < 3 && from <= day.size(); ++i) {
            const std::size_t dash = day.find('-', from);
            parts[i] = std::atoi(
                day.substr(from, dash == std::string::npos ? std::string::npos : dash - from).c_str());
            if (dash == std::string::npos) break;
            from = dash + 1;
        }
    }
    const std::time_t now = static_cast<std::time_t>(Fun_GetCurTime());
    std::tm today{};
    localtime_r(&now, &today);
    std::tm wanted{};
    // std::tm counts years from 1900 and months from 0, so 2025 is stored as 125 and June as 5.
    // Today's values are first raised to calendar numbers, so both sources go through the same
    // subtraction.
    wanted.tm_year = (parts[0] != 0 ? parts[0] : today.tm_year + 1900) - 1900;
    wanted.tm_mon = (parts[1] != 0 ? parts[1] : today.tm_mon + 1) - 1;
    wanted.tm_mday = parts[2] != 0 ? parts[2] : today.tm_mday;
    // A negative value lets mktime work out whether daylight saving time applies. Hour, minute and
    // second are zero, so the result is local midnight at the start of the day.
    wanted.tm_isdst = -1;
    if (auto* picker = GetItem<ui::DateTimeCtrl>(pickerId)) picker->SetTime(std::mktime(&wanted));
}

// Converts the checked radio id to an index into kSpeeds: 4313 gives 3. The framework's 0 for no
// checked button becomes -1, so it can't be mistaken for the first speed.
int CMarketPlaybackDlg::CheckedSpeedIndex() const {
    const int checked = GetCheckedRadioButton(kIdSlowest, kIdFastestRadio);
    return checked == 0 ? -1 : checked - kIdSlowest;
}

// Checks the order of the dates first and asks the catalogue for trading days only if that holds.
// Start and end may be equal. The request is filled along the way, so after a false result it may
// be partly set and must not be sent.
bool CMarketPlaybackDlg::ValidatePlayback(PlaybackRequest& request) {
    const auto* startPicker = GetItem<ui::DateTimeCtrl>(kIdStartDate);
    const auto* endPicker = GetItem<ui::DateTimeCtrl>(kIdEndDate);
    const std::int64_t start = startPicker ? startPicker->GetTime() : 0;
    const std::int64_t end = endPicker ? endPicker->GetTime() : 0;
    if (!(end >= start && end <= Fun_GetCurTime())) {
        ui::MessageBox(QString::fromUtf16(u"回放：结束时间必须大于等于开始时间，且结束时间不能大于今天"),
                       QString::fromUtf16(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING, this);
        return false;
    }
    request.startTime = static_cast<double>(start);
    request.endTime = static_cast<double>(end);
    request.code = contract_.code;
    if (!CFuturesInstrumentInfo::HasValidTradeDays(contract_.code, Fun_TimeToString(start, kTimeCompactDate),
                                                   Fun_TimeToString(end, kTimeCompactDate))) {
        ui::MessageBox(QString::fromUtf16(u"您选择的时间段无交易，请重新输入时间！"));
        return false;
    }
    const int speed = CheckedSpeedIndex();
    // With no speed checked, the request keeps the speed it was constructed with.
    if (speed >= 0) request.speed = kSpeeds[static_cast<std::size_t>(speed)];
    return true;
}

void CMarketPlaybackDlg::SavePlaybackSettings() {
    MarketSetFileToJson file;
    MarketPlaybackSetting saved;
    file.Load(saved); // the file object writes back the record it was loaded into
    saved.strCode = contract_.code;
    const auto* startPicker = GetItem<ui::DateTimeCtrl>(kIdStartDate);
    const auto* endPicker = GetItem<ui::DateTimeCtrl>(kIdEndDate);
    saved.dStartTime = startPicker ? static_cast<double>(startPicker->GetTime()) : 0;
    saved.dEndTime = endPicker ? static_cast<double>(endPicker->GetTime()) : 0;
    const int speed = CheckedSpeedIndex();
    // Index 2 is stored when no speed is checked, so the next initialisation selects the third
    // button, the one that sends 80.
    saved.nSpeed = speed >= 0 ? speed : 2;
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), "MarketPlayback");
}

void CMarketPlaybackDlg::EnableSettingControls(bool enabled) {
    for (int id : kSettingControls)
        EnableItem(id, enabled);
}

// Wraps the text and the optional pointers in one command for the main window. The request
// pointers refer to local variables of the calling handlers, so this has to be a synchronous send:
// a posted message would arrive after they are gone, and a receiver must copy what it wants to
// keep. Without a main window nothing is sent.
void CMarketPlaybackDlg::Send(const char16_t* text, std::intptr_t wParam, const PlaybackRequest* request,
                              const AutoTradeParam* settings) {
    if (mainWindow_ == nullptr) return;
    ui::SendMessage(mainWindow_, kMsgPlayback, wParam,
                    PlaybackCommand{QString::fromUtf16(text), request, settings});
}

void CMarketPlaybackDlg::OnStart() {
    if (contract_.code.empty()) {
        ui::MessageBox(QString::fromUtf16(u"请选择合约！"), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK | ui::MB_ICONWARNING, this);
        return;
    }
    // Passes the chosen contract to the order boxes. OnClose sends the matching
    // kMsgOrderBoxesReturn.
    if (mainWindow_ != nullptr) ui::SendMessage(mainWindow_, kMsgOrderBoxesFollow, &contract_);
    PlaybackRequest request;
    if (!ValidatePlayback(request)) return;
    SavePlaybackSettings();
    EnableSettingControls(false);
    // The flag is true at first and again after a contract was picked or the panel closed, and
    // then a full PLAYBACK is sent. Otherwise PLAYBACK_PLAY goes out. It is cleared before
    // sending, so code that calls IsRestartNeeded while handling the command already sees the new
    // state.
    if (restartNeeded_) {
        restartNeeded_ = false;
        Send(u"PLAYBACK", 0, &request);
    } else {
        Send(u"PLAYBACK_PLAY", 0, &request);
    }
}

void CMarketPlaybackDlg::OnRestart() {
    // There is nothing to replay until OnStart has opened a playback for the current contract.
    if (restartNeeded_) return;
    PlaybackRequest request;
    if (!ValidatePlayback(request)) return;
    EnableSettingControls(false);
    Send(u"PLAYBACK_REPLAY", 0, &request);
}

void CMarketPlaybackDlg::OnStepBack() {
    PlaybackRequest request;
    if (ValidatePlayback(request)) Send(u"PLAYBACK_BACKPLAY", 0, &request);
}

// Frees the setting controls but leaves restartNeeded_ alone. Unless another contract is picked,
// the next start sends PLAYBACK_PLAY.
void CMarketPlaybackDlg::OnStop() {
    EnableSettingControls(true);
    Send(u"PLAYBACK_STOP");
}

// Automatic orders switch the run mode both ways through the trading core, so a running replay
// stops trading by itself when they are turned off.
void CMarketPlaybackDlg::OnAutoOrders() {
    autoOrders_ = !autoOrders_;
    ui::Wnd* button = GetDlgItem(kIdAutoOrders);
    if (button != nullptr) button->SetToolTip(Tip(autoOrders_ ? u"自动" : u"手动"));
    if (auto* b = GetItem<ui::Button>(kIdAutoOrders))
        b->SetIcon(ui::Resource_Pixmap(autoOrders_ ? kAutoOnImage : 4336));
    // Mode 2 goes with automatic orders on and mode 0 with off. The mode is set before the command
    // is sent, so its handler runs under the new mode.
    Trade_SetRunMode(autoOrders_ ? 2 : 0);
    Send(u"PLAYBACK_SHOWSIGNAL");
}

void CMarketPlaybackDlg::OnSettings() {
    // The dialog comes from the host through SetSettingsDialog. Until one is set, the button does
    // nothing.
    if (!settingsDialog_) return;
    const std::optional<AutoTradeParam> chosen = settingsDialog_(this);
    if (!chosen) return;
    settings_ = *chosen;
    // The pointer refers to the member, which was updated just before, so GetPlaybackSettings and
    // the command give the same values.
    Send(u"PLAYBACK_VOICE", 0, nullptr, &settings_);
}

void CMarketPlaybackDlg::OnPickContract() {
    CSelectContractDlg picker(CSelectContractDlg::kModeQuote, false, this);
    if (picker.DoModal() != ui::IDOK) return;
    contract_ = picker.GetSelectedContract();
    SetDlgItemText(kIdCode, ui::Text_FromGbk(contract_.code));
    // Set after each confirmed pick, even of the same contract, so the next start opens a new
    // playback.
    restartNeeded_ = true;
}

void CMarketPlaybackDlg::OnPickPeriod() {
    CCodeTimeSlotDlg slots(this);
    // The current code is only the starting text of the search. Of the chosen slot just the two
    // dates are taken over, so contract_ and restartNeeded_ keep their values.
    slots.SetInitialText(contract_.code);
    if (slots.DoModal() != ui::IDOK) return;
    const MainContractSpan slot = slots.GetSelectedSlot();
    if (auto* picker = GetItem<ui::DateTimeCtrl>(kIdStartDate)) picker->SetTime(slot.startTime);
    if (auto* picker = GetItem<ui::DateTimeCtrl>(kIdEndDate)) picker->SetTime(slot.endTime);
}

bool CMarketPlaybackDlg::PreTranslateKey(const ui::KeyEvent& e) {
    if (e.virtualKey == ui::VK_SPACE) Send(u"PLAYBACK_PAUSE");
    return false;
}

void CMarketPlaybackDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), GetWidget()->palette().window());
    dc.setPen(Qt::black);
    dc.setBrush(Qt::white);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
    // Shrinking by 1 keeps the outline on x 20 to 316 and y 84 to 116, the band itself.
    dc.drawRect(kSpeedBand.adjusted(0, 0, -1, -1));
}

// The panel is hidden, not destroyed: the main window shows it again.
bool CMarketPlaybackDlg::OnClose() {
    ShowWindow(ui::SW_HIDE);
    // The next start after reopening has to open a new playback, because the close command below
    // ends this one's use of the panel.
    restartNeeded_ = true;
    SavePlaybackSettings();
    EnableSettingControls(true);
    Send(u"PLAYBACK_CLOSE", 200);
    if (mainWindow_ != nullptr) ui::SendMessage(mainWindow_, kMsgOrderBoxesReturn);
    // Runs last, after the settings are saved and the main window has handled both messages.
    if (onClosed_) onClosed_();
    return true;
}

// The window goes only with the main window, at the end of the program: the main window is being
// destroyed then and gets no command.
void CMarketPlaybackDlg::OnDestroy() {
    SavePlaybackSettings();
}
