/*
 * Paints the top strip of the main window and keeps the last price on each quick-contract button.
 * Three lists run in step: names_, codes_ and entries_, so index i is the same contract in each,
 * with button id 5001 + i. Ticks come in on another thread and go no further than handover_, under
 * its mutex; a posted message makes the window thread take them out and turn them into captions. A
 * changed contract list first relabels the buttons and refills handover_.codes, then changes the
 * subscriptions, then is saved. The clock line is rebuilt by a timer, and its measured width
 * decides where the lines beside it stand.
 */
#include "terminal/app/top_bar.h"

#include <QPainter>
#include <cmath>
#include <ctime>

#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "foundation/server_table.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "refdata/instrument_info.h"
#include "terminal/app/top_code.h"
#include "terminal/quotes/select_hy_dlg.h"
#include "trading/books/account_view.h"
#include "trading/orders/trade_env.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

constexpr ui::ColorRef kFace = ui::Rgb(201, 201, 201);
constexpr ui::ColorRef kPressed = ui::Rgb(255, 204, 153);
constexpr ui::ColorRef kBlack = ui::Rgb(0, 0, 0);
// Height of the caption strip, and also both the top and the height of the button row beneath it;
// the two together make the bar's 60 pixels.
constexpr int kCaptionHeight = 30;
constexpr char16_t kUp = u'\u2191';
constexpr char16_t kDown = u'\u2193';

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

QFont HeiFont(int tenthsOfPoint) {
    return ui::Font_Point(tenthsOfPoint, U(u"黑体"));
}

// ClockPlace measures with this font and OnPaint draws with it. The two must stay the same, or the
// clock's measured place no longer fits its text.
QFont ClockFont() {
    return ui::Font_Clear(HeiFont(103));
}

// The window buttons' room at the right of the caption strip.
constexpr int kWindowButtonsWidth = 160;

QString LocalTimeText(const char* format) {
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, format, &local);
    return ui::Text_FromGbk(text);
}

// The contact line is a setting of the installation.
QString ContactLine() {
    const std::string ini = File_GetConfigIniPath();
    return ini.empty() ? QString()
                       : ui::Text_FromGbk(platform::ProfileGetString(ini, "Defaults", "ServiceContact", ""));
}

// The lookup's result is judged by the record alone: a code still empty afterwards means the
// contract was not found.
bool KnownContract(const std::string& code) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    return !record.code.empty();
}

QString PriceText(const std::string& code, double price) {
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    // Decimals outside 0 to 7 fall back to 1. With 2 decimals 3512.5 reads 3512.50, with a stored
    // 9 it reads 3512.5.
    const int decimals = record.decimals >= 0 && record.decimals <= 7 ? record.decimals : 1;
    return QString::number(price, 'f', decimals);
}

// The contract name of a button caption: arrows removed, trimmed, cut at the first blank.
std::string NameOfCaption(QString caption) {
    // Undoes what ApplyTick puts together: an up arrow, ABC, a blank and 3512.0 come back as ABC.
    // A caption without a price yet is the bare name and passes through the same way.
    caption.remove(kUp).remove(kDown);
    caption = caption.trimmed();
    const int blank = caption.indexOf(u' ');
    return ui::Text_ToGbk(blank < 0 ? caption : caption.left(blank));
}

} // namespace

CDlgMenu::CDlgMenu(Host host) : host_(std::move(host)) {
    SetOwnerPaint(true);
}

CDlgMenu::~CDlgMenu() {
    // Done here while the object is still a CDlgMenu: once the base destructor runs, a virtual
    // call no longer reaches this class's OnDestroy.
    if (IsWindow()) DestroyWindow();
}

int CDlgMenu::OnCreate() {
    {
        // The window is known to the tick thread from here on, but handover_.codes is still empty,
        // so every tick is turned away until RelabelButtons fills it. By then the message below is
        // mapped.
        const std::lock_guard lock(handover_.mutex);
        handover_.window = GetSafeHwnd();
    }
    MapMessage(kMsgTopBarTicks, [this](std::intptr_t) { ApplyTicks(); });
    const UserAccountInfo account = CFuturesInstrumentInfo::GetAccountInfo();
    userLine_ = ui::Text_FromGbk(account.title + " " + account.editionInUse + account.shown + " " +
                                 account.displayName);
    contactLine_ = ContactLine();
    clockLine_ = LocalTimeText("%Y年%m月%d日 %X");

    std::vector<std::string> names;
    std::vector<std::string> codes;
    TopCode_Load(names, codes);
    // Contracts that are no longer known are left out. Name and code are added together so that
    // the two lists keep the same index.
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (KnownContract(codes[i])) {
            names_.push_back(names[i]);
            codes_.push_back(codes[i]);
        }
    // Five codes loaded and four known gives true. The list is then marked as modified below,
    // while the save itself is done either way.
    const bool dropped = codes_.size() != codes.size();

    subscribe_ = MakeButton(kIdSubscribe, U(u"合约订阅"), QRect(0, kCaptionHeight, 100, kCaptionHeight), 105);
    RelabelButtons();
    // The object's address is the owner key of these subscriptions. SetQuickContracts and
    // OnDestroy pass the same value when they drop them. The buttons and handover_.codes are ready
    // before this call, so the first tick already finds its contract.
    TopCode_SubscribeAll(codes_, true, reinterpret_cast<std::uintptr_t>(this), subscriptions_);
    CreateWindowButtons();
    SetTimer(kClockTimer, 1000);
    TopCode_Save(names_, codes_);
    if (dropped) File_SetConfigModify(UserIdentity::GetUserId(), "TopCode");
    return 0;
}

std::unique_ptr<CXPButton> CDlgMenu::MakeButton(int id, const QString& caption, const QRect& rect,
                                                int tenthsOfPoint) {
    auto button = std::make_unique<CXPButton>();
    button->Create(caption, ui::WS_CHILD | ui::WS_VISIBLE, rect, this, id);
    button->SetFaceColor(kFace);
    button->SetActiveFaceColor(kPressed);
    button->SetTextColor(kBlack);
    button->SetActiveTextColor(kBlack);
    button->SetBorderColors(kFace, kBlack, kFace, kBlack);
    button->SetLatch(false);
    button->SetFitToText();
    button->SetFontByPointSize(tenthsOfPoint, U(u"宋体"), true);
    return button;
}

void CDlgMenu::CreateWindowButtons() {
    const struct {
        int id;
        const char16_t* text;
    } buttons[] = {{kIdHelp, u"帮助"}, {kIdMinimise, u"—"}, {kIdMaximise, u"□"}, {kIdClose, u"×"}};
    for (const auto& b : buttons) {
        auto button = std::make_unique<CXPButton>();
        button->Create(U(b.text), ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 26, 19), this, b.id);
        button->SetFaceColor(ui::Rgb(44, 44, 44));
        button->SetActiveFaceColor(b.id == kIdClose ? ui::Rgb(200, 40, 40) : ui::Rgb(80, 80, 80));
        button->SetTextColor(ui::Rgb(255, 255, 255));
        button->SetActiveTextColor(ui::Rgb(255, 255, 255));
        button->SetBorderColor(ui::Rgb(44, 44, 44));
        button->SetLatch(false);
        button->SetFontByPointSize(90, U(u"宋体"), true);
        windowButtons_.push_back(std::move(button));
    }
    // The buttons were created at a placeholder place and size; OnSize gives them their real ones,
    // so it is called once by hand.
    const QRect client = GetClientRect();
    OnSize(0, client.width(), client.height());
}

// The buttons in list order from 5001 on, each with the contract's last caption when one exists.
void CDlgMenu::RelabelButtons() {
    // Growing adds entries without a button, which the loop then creates. Entries that stay keep
    // their button and get a new id and text, so a button may change from one contract to another.
    entries_.resize(codes_.size());
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        ButtonEntry& entry = entries_[i];
        entry.name = names_[i];
        entry.code = codes_[i];
        entry.caption = CaptionOf(entry.code);
        const int id = kFirstContractId + static_cast<int>(i);
        if (!entry.button) {
            entry.button = MakeButton(id, entry.caption, QRect(0, kCaptionHeight, 80, kCaptionHeight), 95);
        } else {
            entry.button->SetDlgCtrlID(id);
            entry.button->SetWindowText(entry.caption);
        }
    }
    {
        // The tick thread reads this copy and never codes_, which the window thread changes
        // without a lock. A tick of a removed contract may still wait in newest; ApplyTick finds
        // no entry for it and drops it.
        const std::lock_guard lock(handover_.mutex);
        handover_.codes = {codes_.begin(), codes_.end()};
    }
    if (!userName_) {
        userName_ = MakeButton(kIdUserName, ui::Text_FromGbk(UserIdentity::GetUserId()),
                               QRect(0, kCaptionHeight, 80, kCaptionHeight), 95);
    }
    PlaceButtons();
}

// The last price caption wins, then the plain name, then an empty text. It reads names_ and
// codes_, so these must hold the new list before RelabelButtons runs.
QString CDlgMenu::CaptionOf(const std::string& code) const {
    const auto last = lastCaptions_.find(code);
    if (last != lastCaptions_.end()) return last->second;
    for (std::size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return ui::Text_FromGbk(names_[i]);
    return {};
}

void CDlgMenu::PlaceButtons() {
    // The row starts right of the 100-pixel subscription button. Every contract button has the
    // same width, room for 14 digits and 6 blanks: at a width of 140 they stand at 100, 240 and
    // 380, and the user name takes the rest from 520.
    int x = 100;
    const QFont font = ui::Font_Point(95, U(u"宋体"));
    const int width =
        ui::Gdi_TextExtent(font, "12345678901234").width() + ui::Gdi_TextExtent(font, "      ").width();
    for (ButtonEntry& entry : entries_) {
        entry.button->MoveWindow(QRect(x, kCaptionHeight, width, kCaptionHeight));
        x += width;
    }
    // The user name reaches to the edge of the work area even while the window is narrower. Its
    // width is kept at 1 or more when the contract buttons already run past that edge.
    const int right = std::max(ui::WorkArea().right() + 1, GetClientRect().width());
    if (userName_) userName_->MoveWindow(QRect(x, kCaptionHeight, std::max(right - x, 1), kCaptionHeight));
}

std::vector<CXPButton*> CDlgMenu::ContractButtons() const {
    std::vector<CXPButton*> buttons;
    for (const ButtonEntry& entry : entries_)
        buttons.push_back(entry.button.get());
    return buttons;
}

// Three ticks of one contract and one of another, arriving before the window thread runs, leave
// two entries in newest and one posted message. A window of 0, before OnCreate and after
// OnDestroy, turns every tick away.
void CDlgMenu::OnQuickContractTick(const TickRecord& tick) {
    ui::Hwnd wake = 0;
    {
        const std::lock_guard lock(handover_.mutex);
        const std::string_view code = TickRecord_Text(tick.code);
        if (handover_.window == 0 || handover_.codes.find(code) == handover_.codes.end()) return;
        // A caption shows the newest tick alone: older ones not yet applied are passed over.
        if (const auto it = handover_.newest.find(code); it != handover_.newest.end())
            it->second = tick;
        else
            handover_.newest.emplace(std::string(code), tick);
        if (!handover_.woken) wake = handover_.window;
        handover_.woken = true;
    }
    // Posted after the lock is released, so the window thread does not run into a mutex still held
    // here when it wakes.
    if (wake != 0) ui::PostMessage(wake, kMsgTopBarTicks);
}

void CDlgMenu::ApplyTicks() {
    std::map<std::string, TickRecord, std::less<>> ticks;
    {
        const std::lock_guard lock(handover_.mutex);
        // The swap keeps the lock short, as captions are built outside it. The flag is cleared
        // under the same lock: a tick that comes later posts a new message, whereas clearing it
        // after the lock could leave that tick waiting without one.
        ticks.swap(handover_.newest);
        handover_.woken = false;
    }
    for (const auto& [code, tick] : ticks)
        ApplyTick(tick);
}

void CDlgMenu::ApplyTick(const TickRecord& tick) {
    const std::string code(TickRecord_Text(tick.code));
    for (ButtonEntry& entry : entries_) {
        if (entry.code != code) continue;
        const QString price = PriceText(code, tick.last);
        // The arrow compares the last price with the day's open: 3512 against 3500 points up,
        // equal prices give a blank. Both are narrowed to float first, so a difference below float
        // precision counts as no change.
        const float change = static_cast<float>(tick.last) - static_cast<float>(tick.open);
        const QChar mark = change > 0 ? QChar(kUp) : change < 0 ? QChar(kDown) : QChar(u' ');
        const QString caption = mark + ui::Text_FromGbk(entry.name) + " " + price;
        // An unchanged caption is not set again, which spares the button a repaint when a tick
        // moves neither price text nor arrow.
        if (caption == entry.caption) return;
        entry.caption = caption;
        // Kept by code rather than by button, so the price survives when RelabelButtons moves the
        // contract to another button, or when it is removed and picked again later.
        lastCaptions_[code] = caption;
        entry.button->SetWindowText(caption);
        return;
    }
}

void CDlgMenu::OnContractClick(int id) {
    // Id 5003 is index 2. The contract is then found through the name in the button's caption, and
    // the first entry of that name is taken.
    const int index = id - kFirstContractId;
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const std::string name = NameOfCaption(entries_[index].button->GetWindowText());
    std::string code;
    for (std::size_t i = 0; i < names_.size() && code.empty(); ++i)
        if (names_[i] == name) code = codes_[i];
    // In the ENV_HIS_SIM environment a click picks nothing.
    if (code.empty() || g_tradeEnv.load() == ENV_HIS_SIM) return;
    if (host_.contractPicked) host_.contractPicked({name, code});
}

void CDlgMenu::OpenContractSubscription() {
    CSelectHYDlg picker(this);
    std::vector<ContractCodeName> pairs;
    for (std::size_t i = 0; i < codes_.size(); ++i)
        pairs.push_back({names_[i], codes_[i]});
    picker.SetContractList(pairs);
    picker.SetResultCallback(
        [this](const std::vector<ContractCodeName>& chosen) { SetQuickContracts(chosen); });
    picker.DoModal();
}

void CDlgMenu::SetQuickContracts(const std::vector<ContractCodeName>& pairs) {
    // The old codes are copied before the lists are cleared, because the diff below needs both.
    // From A, B, C to B, D it is to report A and C as removed and D as added.
    const std::vector<std::string> before = codes_;
    names_.clear();
    codes_.clear();
    for (const ContractCodeName& pair : pairs) {
        names_.push_back(pair.name);
        codes_.push_back(pair.code);
    }
    std::vector<std::string> removed;
    std::vector<std::string> added;
    TopCode_Diff(before, codes_, removed, added);
    if (entries_.size() > codes_.size()) entries_.resize(codes_.size());
    // Comes before the subscriptions so that handover_.codes already accepts the new contracts
    // when their first ticks arrive.
    RelabelButtons();
    const auto owner = reinterpret_cast<std::uintptr_t>(this);
    TopCode_SubscribeAll(added, true, owner, subscriptions_);
    TopCode_SubscribeAll(removed, false, owner, subscriptions_);
    TopCode_Save(names_, codes_);
    File_SetConfigModify(UserIdentity::GetUserId(), "TopCode");
}

void CDlgMenu::OnTimer(int id) {
    if (id != kClockTimer) return;
    // The profit text is fetched on the first, third, fifth pass and so on, every two seconds with
    // the 1000 ms timer; the passes between reuse the stored label.
    if (++ticks_ % 2 == 1) {
        std::string profit;
        profitLabel_ = U(u"商品盈亏:") + ui::Text_FromGbk(Trade_GetProfitText(profit));
    }
    const QString line = LocalTimeText("%Y年%m月%d日 %X ") + profitLabel_;
    if (line == clockLine_) return;
    // ClockPlace measures clockLine_ itself, so it has to be asked once before the assignment and
    // once after it.
    const QRect before = ClockPlace();
    clockLine_ = line;
    const QRect after = ClockPlace();
    // A line that keeps its place and leaves the contact line where it was covers only its old
    // text (a pixel of slack either side); else the caption strip is painted again.
    if (after.left() == before.left() && ContactLeft(after) == ContactLeft(before))
        InvalidateRect(after.united(before).adjusted(-1, 0, 2, 0));
    else
        InvalidateRect(QRect(0, 0, GetClientRect().width(), kCaptionHeight));
}

QRect CDlgMenu::ClockPlace() const {
    // A narrow window moves the clock line left, over the user line, rather than clip it.
    const int width = GetClientRect().width();
    const int clockWidth = ui::Gdi_TextExtent(ClockFont(), clockLine_).width();
    // With a clock 300 wide, a window of 1000 gives 400 (two fifths), one of 700 gives 232 (the
    // room left of the window buttons), and one of 400 gives 38, the left edge of the user line
    // just right of the logo.
    const int left = std::max(38, std::min(width * 2 / 5, width - kWindowButtonsWidth - clockWidth - 8));
    return {left, 8, clockWidth, 22};
}

int CDlgMenu::ContactLeft(const QRect& clock) const {
    // At a width of 1000 with the clock at 400, a clock 200 wide leaves the contact line at 626,
    // while one 300 wide pushes it to 716, 16 pixels past the clock's end.
    return std::max(GetClientRect().width() * 2 / 3 - 40, clock.left() + clock.width() + 16);
}

void CDlgMenu::OnPaint(QPainter& dc) {
    const QRect client = GetClientRect();
    const int width = client.width();
    dc.fillRect(QRect(0, 0, width, kCaptionHeight), ui::Color_FromRef(ui::Rgb(44, 44, 44)));
    dc.fillRect(QRect(0, kCaptionHeight, width, client.height() - kCaptionHeight),
                ui::Color_FromRef(ui::Rgb(201, 201, 201)));
    // The logo: a small red square with the product's first character.
    dc.fillRect(QRect(6, 2, 26, 26), QColor(196, 30, 36));
    // The white pen stays set for all the text drawn below.
    dc.setPen(Qt::white);
    dc.setFont(HeiFont(118));
    ui::Gdi_DrawText(dc, QRect(6, 2, 26, 26), U(u"雀"), ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    // The contact line keeps to the clock line's right.
    const int buttonsLeft = width - kWindowButtonsWidth;
    dc.setFont(ClockFont());
    const QRect clock = ClockPlace();
    const int clockLeft = clock.left();
    const int contactLeft = ContactLeft(clock);
    ui::Gdi_DrawText(dc, QRect(clockLeft, 8, std::max(buttonsLeft - clockLeft, 0), 22), clockLine_,
                     ui::DT_LEFT | ui::DT_SINGLELINE);
    dc.setFont(HeiFont(118));
    // The width cannot be negative, since ClockPlace never returns a left below 38. The other two
    // lines need the clamp to 0, because the window buttons may start left of them.
    ui::Gdi_DrawText(dc, QRect(38, 8, clockLeft - 38, 22), userLine_, ui::DT_LEFT | ui::DT_SINGLELINE);
    ui::Gdi_DrawText(dc, QRect(contactLeft, 8, std::max(buttonsLeft - contactLeft, 0), 22), contactLine_,
                     ui::DT_RIGHT | ui::DT_SINGLELINE);
}

void CDlgMenu::OnSize(int /*type*/, int cx, int /*cy*/) {
    const struct {
        int id, width, fromRight;
    } places[] = {{kIdClose, 48, 48}, {kIdMaximise, 26, 74}, {kIdMinimise, 26, 101}, {kIdHelp, 33, 134}};
    for (const auto& place : places)
        for (const auto& button : windowButtons_)
            if (button->GetDlgCtrlID() == place.id)
                button->MoveWindow(QRect(cx - place.fromRight, 0, place.width, 19));
    // userName_ is created last in RelabelButtons, so once it exists the contract buttons do too
    // and the row can be laid out.
    if (userName_) PlaceButtons();
}

bool CDlgMenu::OnCommand(int id, int code) {
    if (code != ui::BN_CLICKED) return false;
    // The range 5001 to 5043 covers 43 quick contracts, index 0 to 42.
    if (id >= kFirstContractId && id <= kLastContractId) {
        OnContractClick(id);
        return true;
    }
    switch (id) {
    case kIdSubscribe:
        OpenContractSubscription();
        return true;
    case kIdClose:
        if (host_.close) host_.close();
        return true;
    case kIdMinimise:
        if (host_.minimise) host_.minimise();
        return true;
    case kIdMaximise:
        if (host_.maximise) host_.maximise();
        return true;
    case kIdHelp: {
        std::string host;
        int port = 0;
        // Without a server entry no page opens, but the click still counts as handled.
        if (File_GetSeverValue(host, port, kBusinessServer))
            ui::OpenUrl(
                QString::fromStdString("http://" + host + ":" + std::to_string(port) + "/help/Index.aspx"));
        return true;
    }
    default:
        return false;
    }
}

void CDlgMenu::OnDestroy() {
    KillTimer(kClockTimer);
    {
        const std::lock_guard lock(handover_.mutex);
        // Cleared first, under the lock, so that OnQuickContractTick stops taking ticks before the
        // subscriptions and buttons go.
        handover_.window = 0;
        handover_.newest.clear();
    }
    TopCode_SubscribeAll(codes_, false, reinterpret_cast<std::uintptr_t>(this), subscriptions_);
    entries_.clear();
    userName_.reset();
    subscribe_.reset();
    windowButtons_.clear();
}
