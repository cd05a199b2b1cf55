/*
 * Gives the order boxes their common body: a shaped window with contract, lots, add-price and
 * condition list, and the steps that turn those fields into an order. The constructor settles the
 * contract and maps the shared commands, then OnInitDialog dresses, places and enables the window.
 * Setting a contract clears the price fields, loads the price format and moves the quote
 * subscription under the box key. Choosing another condition saves the settings and asks the main
 * window for a box of that kind. An order needs ValidateOrder, then DescribeOrder, then
 * SubmitOrder, which sends what the first two filled in.
 */
#include "terminal/orderboxes/order_dialog_base.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/text_helpers.h"
#include "refdata/instrument_info.h"
#include "refdata/server_ticks.h"
#include "terminal/app/login_report.h"
#include "terminal/controls/buttons.h"
#include "terminal/orderboxes/order_box_layout.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// The boxes alive, so a box opened centred steps aside of one already there.
std::vector<const COrderBaseDlg*>& LiveBoxes() {
    // Holds plain pointers and owns none: the constructor adds a box and the destructor removes
    // it, so no entry outlives its box. The list has no lock, so boxes must be built and destroyed
    // on one thread.
    static std::vector<const COrderBaseDlg*> boxes;
    return boxes;
}
constexpr int kCascadeStep = 30;

constexpr int kCaptionBand = 30; // the top band by which a box is dragged
constexpr ui::ColorRef kStaticBackground = ui::Rgb(193, 193, 193);
constexpr QRgb kCutAway = qRgb(255, 0, 0);
constexpr int kSpinMax = 10000;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The first blank-separated piece of a caption as a number (0 without one).
double ShownPrice(const QString& caption) {
    // "3500.5 买入" gives 3500.5; empty pieces are skipped, so leading blanks do no harm.
    const QString piece = caption.section(u' ', 0, 0, QString::SectionSkipEmpty);
    return Fun_StringToDouble(piece.toStdString());
}

// The "%s" of a format filled with the texts in order.
QString FillFormat(const QString& format, const std::vector<QString>& texts) {
    QString out;
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
            // A placeholder without a text is dropped, and texts beyond the last placeholder are
            // not used. A lone percent sign is copied as it stands.
            if (next < texts.size()) out += texts[next];
            ++next;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The latest ticks of one code from the data server; false when the reply does not hold it.
bool ServerTick(const std::string& code, TickRecord& tick) {
    // The caller's tick is written only on success; a failed request, a missing code or an empty
    // list leaves it as it was.
    TickMap ticks;
    if (!Data_GetLastestTickData(code, ticks)) return false;
    const auto it = ticks.find(code);
    if (it == ticks.end() || it->second.empty()) return false;
    tick = it->second.front();
    return true;
}

} // namespace

double OrderBox_StepPrice(double value, double tick, int decimals, int delta, bool ladderStep) {
    const double p = std::pow(10.0, decimals);
    // Rounded, not cut: 0.29 x 100 is 28.999... in binary and must count as 29.
    const long long n = std::llround(value * p);
    const long long u = std::llround(tick * p);
    // A tick finer than the decimals can hold, such as 0.001 with two decimals, rounds to 0. The
    // alignment is then skipped, which also keeps the remainder below from dividing by zero.
    if (u >= 1) {
        const long long r = n % u;
        if (r != 0) {
            if (delta > 0)
                value -= static_cast<double>(r) / p;
            else if (delta < 0)
                value = tick - static_cast<double>(r) / p + value;
        }
    }
    if (delta > 0)
        value += tick;
    else if (delta < 0)
        value -= tick;
    // Stepping down stops at zero, but a ladder step must not be zero: with tick 0.5, a step down
    // from 0.5 reaches 0 and is put back to 0.5.
    if (value < 0) value = 0;
    if (ladderStep && Fun_CompareDouble(kCompareEqual, value, 0)) value = tick;
    return value;
}

const std::vector<QString>& OrderBox_ConditionItems() {
    // The order is binding: OnConditionChanged passes the selected index on as a box kind, so
    // moving an entry would open the wrong box.
    static const std::vector<QString> items = {
        U(u"  单向限价开平"), U(u"  单向限价反手"), U(u"  突破顺势开仓"), U(u"  突破反向开仓"),
        U(u"  双向限价盈损"), U(u"  开仓自带盈损"), U(u"  梯级自动盈损"), U(u"  预定时间发送")};
    return items;
}

const std::vector<QString>& OrderBox_TPlusOneItems() {
    static const std::vector<QString> items = {U(u"自动T+1")};
    return items;
}

QString OrderBox_Description(int kind, const std::vector<QString>& texts) {
    // Indexed by box kind, and the texts must come in the order of the placeholders. Kind 0 with
    // 3500, 2 and 开多 gives "单向限价开平 限价=3500 追价=2跳 开多".
    static const char16_t* const kFormats[] = {
        u"单向限价开平 限价=%s 追价=%s跳 %s",
        u"单向限价反手 反手价=%s 追价=%s跳 %s",
        u"突破顺势开仓 开多价=%s 开空价=%s 追价=%s跳",
        u"突破反向开仓 开空价=%s 开多价=%s 追价=%s跳",
        u"双向限制盈损 止盈价=%s 止损价=%s 追价=%s跳 %s",
        u"开仓自带盈损 止盈点数=%s 止损点数=%s 开仓=%s 追价=%s跳 %s",
        u"梯级自动盈损 目标价=%s 止损价=%s 追价=%s跳 梯级=%s %s",
        u"预定时间发送 时间日期=%s 追价=%s跳 %s",
        u"跟踪自动盈损 策略=%s 叠加=%s 价格=%s 追价=%s跳 %s",
    };
    // Kinds 9 and 10 have no format; like a negative kind, they give an empty text.
    return kind >= 0 && kind < static_cast<int>(std::size(kFormats)) ? FillFormat(U(kFormats[kind]), texts)
                                                                     : QString();
}

// ---- COrderBaseDlg ----

COrderBaseDlg::COrderBaseDlg(const ui::DialogTemplate& tpl, BoxKind kind, const OrderBoxControls& controls,
                             const OrderBoxRequest& request, const OrderBoxParams* params,
                             ui::Wnd* mainWindow)
    : ui::Dialog(tpl), kind_(kind), ids_(controls), mainWindow_(mainWindow), boxKey_(request.boxKey),
      requestedLeft_(request.left), requestedTop_(request.top), requestedBottom_(request.bottom) {
    SetOwnerPaint(true);
    LiveBoxes().push_back(this);
    if (!request.code.empty()) {
        // History playback keeps the requested code as it is; elsewhere it goes through
        // GetMainRealCode, as it does in ChangeContract.
        contractCode_ = g_tradeEnv.load() != ENV_HIS_SIM
                            ? CFuturesInstrumentInfo::GetMainRealCode(request.code)
                            : request.code;
        InstrumentRecord record;
        CFuturesInstrumentInfo::GetInstrumentInfo(contractCode_, record);
        contractName_ = record.displayName;
    }
    // Copied because the box that filled the record may be gone when InitFromParams reads it.
    if (params != nullptr) carried_ = *params;
    boldFont_ = ui::Font_LogFont(14, u"宋体"_s);
    boldFont_.weight = ui::kFontWeightBold;

    MapCommand(ids_.picker, ui::BN_CLICKED, [this] {
        if (PickContract()) SetContract(Contract(), 0);
    });
    MapCommand(ids_.contractLock, ui::BN_CLICKED, [this] { ToggleContractLock(); });
    MapCommand(ids_.lotsLock, ui::BN_CLICKED, [this] { ToggleLotsLock(); });
    MapCommand(ids_.minimize, ui::BN_CLICKED, [this] { MinimizeBox(); });
    MapCommand(ids_.condition, ui::CBN_SELCHANGE, [this] { OnConditionSelected(); });
    MapCommand(ids_.close, ui::BN_CLICKED, [this] { OnCloseButton(); });
}

COrderBaseDlg::~COrderBaseDlg() {
    auto& boxes = LiveBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

// Changes only the two members. The field, the price format and the subscription follow when
// SetContract runs.
void COrderBaseDlg::StoreContract(const ContractCodeName& contract) {
    contractName_ = contract.name;
    contractCode_ = contract.code;
}

void COrderBaseDlg::Tell(const QString& text) {
    ui::MessageBox(text, U(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING, this);
}

// UpdateForEnvironment comes after SetUpControls so that the lock picture and picker state it sets
// for history playback are not overwritten by the defaults.
bool COrderBaseDlg::OnInitDialog() {
    SetFrameless(true);
    SetToolWindow(true);
    SetCaptionBand(QRect(0, 0, GetClientRect().width(), kCaptionBand));
    ShapeWindowFromBitmap(BackgroundBitmap());
    SetUpControls();
    PlaceWindow();
    UpdateForEnvironment();
    if (kind_ == kBoxManual || kind_ == kBoxPolicy || kind_ == kBoxModel)
        SetTimer(kPriceTimer, kPriceTimerMs);
    return true;
}

void COrderBaseDlg::SetUpCommonControls() {
    SetBoldFont(ids_.contract);
    SetBoldFont(ids_.lots);
    const std::pair<int, int> frame[] = {
        {ids_.minimize, kBmpBoxMinimize}, {ids_.frameMiddle, kBmpBoxWindow}, {ids_.close, kBmpBoxClose}};
    // Each GetItem result is tested, so a box whose template leaves out one of these controls
    // still gets the rest set up.
    for (const auto& [id, bitmap] : frame)
        if (auto* button = GetItem<ui::Button>(id)) button->SetIcon(ui::Resource_Pixmap(bitmap));
    SetLockPicture(ids_.contractLock, kBmpBoxUnlocked);
    SetLockPicture(ids_.lotsLock, kBmpBoxUnlocked);
    // Lots start at 1 because ValidateOrder refuses anything lower, while an add-price of 0 ticks
    // is allowed.
    if (auto* spin = GetItem<ui::SpinButton>(ids_.lotsSpin)) spin->SetRange(1, kSpinMax);
    if (auto* spin = GetItem<ui::SpinButton>(ids_.addPriceSpin)) spin->SetRange(0, kSpinMax);
    // Kinds 0 to 7 select their own entry. Kinds 8 to 10 are not in the list, so their combo
    // starts without a selection.
    if (auto* combo = GetItem<ui::ComboBox>(ids_.condition))
        FillCombo(OrderBox_ConditionItems(), *combo, kind_ <= kBoxTimedSend ? kind_ : -1);
    SetDlgItemText(ids_.lots, u"1"_s);
    SetDlgItemText(ids_.addPrice, u"0"_s);
    EnableItem(ids_.mode, false);
}

void COrderBaseDlg::SetLockPicture(int id, int bitmap) {
    if (auto* button = GetItem<ui::Button>(id)) button->SetIcon(ui::Resource_Pixmap(bitmap));
}

void COrderBaseDlg::InitFromParams() {
    contractCode_ = carried_.code;
    contractName_ = carried_.name;
    // The box that filled the record subscribed the code under the same key.
    subscribedCode_ = contractCode_;
    // Both locks take the opposite of the carried value: one ToggleContractLock and one
    // ToggleLotsLock afterwards restore the flag together with its picture and the enabled state.
    // A carried true is false here and true again after the toggle.
    contractLocked_ = !carried_.contractLock;
    lotsLocked_ = !carried_.lotsLock;
    TakeQuoteSnapshot(contractCode_);
}

void COrderBaseDlg::SetBoldFont(int id) {
    // The bold strike glues "IF" and the dots of prices: the bold fields take a clear face.
    if (Wnd* control = GetDlgItem(id)) control->SetFont(ui::Font_Clear(ui::Font_FromLogFont(boldFont_)));
}

void COrderBaseDlg::FillCombo(const std::vector<QString>& texts, ui::ComboBox& combo, int index) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        combo.InsertString(static_cast<int>(i), texts[i]);
    combo.SetCurSel(index);
}

void COrderBaseDlg::PlaceWindow() {
    const QRect client = GetClientRect();
    // Left and bottom decide whether a position was asked for. RequestBox sends bottom as top plus
    // height, so a box 234 high in the screen corner has bottom 234 and is still put back there
    // rather than centred. Only the position is taken over; the size is the new box's own.
    if (requestedLeft_ != 0 || requestedBottom_ != 0) {
        MoveWindow(QRect(QPoint(requestedLeft_, requestedTop_), client.size()));
        return;
    }
    CenterWindow();
    // A second box centred would lie exactly over the first: it steps down and right of every
    // shown box at its place.
    QPoint at = GetWindowRect().topLeft();
    // Takes "at" by reference, so each turn of the loop tests the place reached so far. Boxes less
    // than 15 pixels apart in both directions count as covering each other, and a step of 30
    // clears that.
    const auto covers = [&](const COrderBaseDlg* other) {
        if (other == this || !other->IsWindow() || !other->IsWindowVisible()) return false;
        const QPoint d = other->GetWindowRect().topLeft() - at;
        return std::abs(d.x()) < kCascadeStep / 2 && std::abs(d.y()) < kCascadeStep / 2;
    };
    // With a box already centred at (500, 300), the next goes to (530, 330) and a third to (560,
    // 360). The number of live boxes limits the steps, so the search ends.
    const QPoint centred = at;
    for (std::size_t step = 0; step < LiveBoxes().size() && std::any_of(LiveBoxes().begin(), LiveBoxes().end(), covers);
         ++step)
        at += QPoint(kCascadeStep, kCascadeStep);
    if (at != centred) MoveWindow(QRect(at, client.size()));
}

// An empty code keeps the tick and decimals loaded before. A null text leaves the field alone,
// which lets SetContract load just the format.
void COrderBaseDlg::LoadContractFormat(int id, const std::string& code, const char* text) {
    if (!code.empty()) {
        InstrumentRecord record;
        CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
        priceTick_ = record.minChange;
        decimals_ = record.decimals;
    }
    if (text != nullptr) SetDlgItemText(id, ui::Text_FromGbk(text));
}

void COrderBaseDlg::TakeQuoteSnapshot(const std::string& code) {
    if (code.empty()) return;
    TickRecord tick{};
    if (!ServerTick(code, tick)) return;
    // The handler runs before the tick is stored, so during the call snapshot_ still holds the
    // previous one. A failed request changes neither.
    OnMarketData(tick);
    snapshot_ = tick;
}

// Side 1 gives the ask and any other side the bid. Without a contract, price stays as the caller
// passed it.
void COrderBaseDlg::GetBestPrice(double& price, int side) {
    if (contractCode_.empty()) return;
    BarRecord bar;
    Trade_GetLastQuote(bar, contractCode_);
    price = side == 1 ? bar.askPrice : bar.bidPrice;
    // Tells only that the local quote lacked this price; it stays true even when the data server
    // supplies one below.
    quoteMissing_ = Fun_CompareDouble(kCompareEqual, price, 0);
    if (!quoteMissing_) return;
    TickRecord tick{};
    if (ServerTick(contractCode_, tick)) price = side == 1 ? tick.askPrice[0] : tick.bidPrice[0];
}

double COrderBaseDlg::LastPrice() const {
    BarRecord bar;
    return Trade_GetLastQuote(bar, contractCode_).close;
}

QString COrderBaseDlg::PriceText(double price) const {
    return QString::fromStdString(Fun_DoubleToString(decimals_, price));
}

void COrderBaseDlg::FillPriceFromQuote(int fieldId) {
    const QString text = GetDlgItemText(fieldId);
    // A price typed by the trader is kept; only an empty field or one showing 市价 is filled.
    if (!text.isEmpty() && text != U(u"市价")) return;
    double price = LastPrice();
    // The local quote may have no price yet; the last tick taken from the data server then stands
    // in.
    if (Fun_CompareDouble(kCompareEqual, price, 0)) price = snapshot_.last;
    SetDlgItemText(fieldId, PriceText(price));
}

void COrderBaseDlg::StepPrice(int delta, int fieldId) {
    const double value = Fun_StringToDouble(GetDlgItemText(fieldId).toStdString());
    SetDlgItemText(fieldId, PriceText(OrderBox_StepPrice(value, priceTick_, decimals_, delta,
                                                         fieldId == kIdLadderStepField)));
}

void COrderBaseDlg::MapPriceSpin(int spinId, int fieldId) {
    MapNotify(spinId, ui::kUdnDeltaPos, [this, fieldId](const ui::SpinDelta& step) {
        // Filling comes first so that stepping an empty field starts at the last price: with 3500
        // and a tick of 1, the first step up shows 3501.
        FillPriceFromQuote(fieldId);
        StepPrice(step.delta, fieldId);
        return 0;
    });
}

// An empty code ends the subscription; any other code replaces it. The snapshot is refreshed in
// each case, even when the code is already subscribed and no message follows.
void COrderBaseDlg::SubscribeQuotes(const std::string& code) {
    TakeQuoteSnapshot(contractCode_);
    // The old code is put into the message before subscribedCode_ changes, so the main window
    // learns what to release. Going from A to B sends A and B; closing then sends B and an empty
    // code, and lastRequestedCode_ keeps B.
    PaoMarketSub sub{boxKey_, subscribedCode_, {}};
    if (!code.empty()) {
        if (code == subscribedCode_) return;
        sub.newCode = code;
        subscribedCode_ = code;
        lastRequestedCode_ = code;
    } else {
        subscribedCode_.clear();
    }
    if (mainWindow_ != nullptr) ui::SendMessage(mainWindow_, kMsgPaoMarketData, 0, sub);
}

// A locked contract is closed to both ways of changing it: the picker button is disabled here, and
// ChangeContract returns at once while the flag is set.
void COrderBaseDlg::ToggleContractLock() {
    contractLocked_ = !contractLocked_;
    SetLockPicture(ids_.contractLock, contractLocked_ ? kBmpBoxLocked : kBmpBoxUnlocked);
    EnableItem(ids_.picker, !contractLocked_);
}

void COrderBaseDlg::ToggleLotsLock() {
    lotsLocked_ = !lotsLocked_;
    SetLockPicture(ids_.lotsLock, lotsLocked_ ? kBmpBoxLocked : kBmpBoxUnlocked);
    EnableItem(ids_.lots, !lotsLocked_);
}

// Each call swaps the choice, and the second flag is derived from the first, so exactly one of the
// two is set afterwards.
void COrderBaseDlg::ToggleOpenClose(int openId, int closeId) {
    openChosen_ = !openChosen_;
    closeChosen_ = !openChosen_;
    SetLockPicture(openId, openChosen_ ? kBmpBoxChosen : kBmpBoxNotChosen);
    SetLockPicture(closeId, closeChosen_ ? kBmpBoxChosen : kBmpBoxNotChosen);
    Invalidate();
}

// A homeKind of 0 and a tPlusOneIndex of -1 mean "keep what is carried", so a home recorded by an
// earlier box survives a change between condition boxes.
void COrderBaseDlg::SaveParams(int homeKind, int tPlusOneIndex) {
    carried_.valid = true;
    carried_.code = contractCode_;
    carried_.name = contractName_;
    carried_.contractLock = contractLocked_;
    carried_.lots = static_cast<std::int32_t>(GetDlgItemInt(ids_.lots));
    carried_.lotsLock = lotsLocked_;
    if (homeKind != 0) carried_.homeKind = homeKind;
    if (tPlusOneIndex != -1) carried_.tPlusOneIndex = tPlusOneIndex;
    carried_.addPrice = ui::Text_ToGbk(GetDlgItemText(ids_.addPrice));
}

void COrderBaseDlg::RequestBox(int kind) {
    if (kind == kBoxClose || mainWindow_ == nullptr) return;
    const QRect r = GetWindowRect();
    OrderBoxMessage message;
    message.request.kind = kind;
    message.request.boxKey = boxKey_;
    message.request.left = r.left();
    message.request.top = r.top();
    // Worked out from the size because QRect::right() and QRect::bottom() are one less: left 100
    // and width 378 give 478, where right() would say 477.
    message.request.right = r.left() + r.width();
    message.request.bottom = r.top() + r.height();
    message.params = carried_;
    // The main window may put another box in this one's place: nothing of it is touched after.
    ui::SendMessage(mainWindow_, kMsgOrderBox, 0, message);
}

void COrderBaseDlg::CloseBox() {
    KillTimer(kPriceTimer);
    // The subscription must end before the close request, because the main window may destroy this
    // box while handling that message.
    SubscribeQuotes({});
    if (mainWindow_ == nullptr) return;
    OrderBoxMessage message;
    message.request.kind = kBoxClose;
    message.request.boxKey = boxKey_;
    ui::SendMessage(mainWindow_, kMsgOrderBox, 0, message);
}

// Choosing the box's own kind does nothing. The policy and model boxes are not in the list, so
// there any choice is a change, and they record their own kind as home. Choosing entry 2 in the
// policy box stores home 9 and opens the breakout box, from which ReturnHome asks for kind 9
// again.
void COrderBaseDlg::OnConditionChanged(int tPlusOneIndex) {
    auto* combo = GetItem<ui::ComboBox>(ids_.condition);
    const int index = combo != nullptr ? combo->GetCurSel() : -1;
    if (index == -1) return;
    const bool plainBox = kind_ == kBoxPolicy || kind_ == kBoxModel;
    if (!plainBox && index == kind_) return;
    SaveParams(plainBox ? kind_ : 0, tPlusOneIndex);
    RequestBox(index);
}

// Without a recorded home the kind is 0, so the manual box takes over.
void COrderBaseDlg::ReturnHome() {
    SaveParams(0, -1);
    RequestBox(carried_.homeKind);
}

// Fills the order while checking it, so after false it is only partly filled and must not be sent.
// addPriceText is set only when the contract and lots have passed.
bool COrderBaseDlg::ValidateOrder(TradeVar& order, std::string& addPriceText) {
    order.strCode = contractCode_;
    order.strCodeChName = contractName_;
    if (contractCode_.empty()) {
        Tell(U(u"请选择交易合约！"));
        return false;
    }
    order.vol = static_cast<std::int32_t>(GetDlgItemInt(ids_.lots));
    if (order.vol <= 0) {
        Tell(U(u"请输入合约手数！"));
        return false;
    }
    addPriceText = ui::Text_ToGbk(GetDlgItemText(ids_.addPrice));
    order.addPrice = static_cast<std::int32_t>(GetDlgItemInt(ids_.addPrice));
    return true;
}

// The memo's wording follows kind, but conditionType follows the list selection, so the two agree
// only when kind is the selected index. Without a selection the order is left untouched.
void COrderBaseDlg::DescribeOrder(TradeVar& order, int kind, const std::vector<QString>& texts) {
    auto* combo = GetItem<ui::ComboBox>(ids_.condition);
    const int index = combo != nullptr ? combo->GetCurSel() : -1;
    if (index == -1) return;
    order.tradeListType = 2;
    order.strMemo = ui::Text_ToGbk(OrderBox_Description(kind, texts));
    order.conditionType = index;
}

void COrderBaseDlg::SubmitOrder(TradeVar& order) {
    // The account state is looked at only in the real environment; in other environments the order
    // goes straight to TradeOrder.
    if (g_tradeEnv.load() == ENV_REAL) {
        const std::int32_t status = g_accountRunStatus.load();
        if (status == 2) {
            Tell(U(u"已禁止开仓，请和管理员联系"));
            return;
        }
        if (status == 3) {
            Tell(U(u"已禁止交易，请和管理员联系"));
            return;
        }
    }
    const std::int32_t result = TradeOrder(order);
    if (result != TRADE_OK) {
        // After a refusal the text shown to the trader is whatever strMemo holds once TradeOrder
        // returns.
        Tell(ui::Text_FromGbk(order.strMemo));
        return;
    }
    if (order.conditionType != kConditionImmediate && mainWindow_ != nullptr)
        ui::SendMessage(mainWindow_, kMsgConditionOrderAccepted);
}

void COrderBaseDlg::RefreshPriceCaptions(int buyId, int sellId) {
    const QString buy = GetDlgItemText(buyId);
    const QString sell = GetDlgItemText(sellId);
    if (contractCode_.empty()) {
        if (buy != U(u"0.0 买入")) SetDlgItemText(buyId, U(u"0.0 买入"));
        if (sell != U(u"0.0 卖出")) SetDlgItemText(sellId, U(u"0.0 卖出"));
        return;
    }
    BarRecord bar;
    // A side quoted at 0 keeps its last caption. The new price is compared with the number read
    // back from the button, so 3500.5 against "3500.5 买入" writes nothing.
    Trade_GetLastQuote(bar, contractCode_);
    // A caption is rewritten only when its price changed, so the buttons do not flicker.
    if (bar.askPrice != 0 && Fun_CompareDouble(kCompareNotEqual, bar.askPrice, ShownPrice(buy)))
        SetDlgItemText(buyId, PriceText(bar.askPrice) + U(u" 买入"));
    if (bar.bidPrice != 0 && Fun_CompareDouble(kCompareNotEqual, bar.bidPrice, ShownPrice(sell)))
        SetDlgItemText(sellId, PriceText(bar.bidPrice) + U(u" 卖出"));
}

// In history playback the trader can neither pick nor lock a contract here, which the grey lock
// shows.
void COrderBaseDlg::EnableContractPicker() {
    const bool playback = g_tradeEnv.load() == ENV_HIS_SIM;
    EnableItem(ids_.picker, !playback);
    EnableItem(ids_.contractLock, !playback);
    SetLockPicture(ids_.contractLock, playback ? kBmpBoxLockGrey : kBmpBoxUnlocked);
}

// False after a cancel or an empty choice, with the old contract kept. On true the members are
// stored but nothing is refreshed, so SetContract must follow.
bool COrderBaseDlg::PickContract() {
    CSelectContractDlg picker(CSelectContractDlg::kModeTrade, false, this);
    if (picker.DoModal() != ui::IDOK) return false;
    const ContractCodeName chosen = picker.GetSelectedContract();
    if (chosen.code.empty()) return false;
    StoreContract(chosen);
    return true;
}

void COrderBaseDlg::ChangeContract(const ContractCodeName& contract) {
    if (contractLocked_ || contract.code == contractCode_) return;
    std::string code = contract.code;
    if (g_tradeEnv.load() != ENV_HIS_SIM) code = CFuturesInstrumentInfo::GetMainRealCode(code);
    // Stored before SetContract runs, since the base version works from the members and not from
    // its argument.
    StoreContract({contract.name, code});
    SetContract(Contract(), 0);
}

void COrderBaseDlg::OnMarketData(const TickRecord& /*tick*/) {}

void COrderBaseDlg::SetContract(const ContractCodeName& /*contract*/, int flag) {
    SetDlgItemText(ids_.contract, ui::Text_FromGbk(contractCode_));
    LoadContractFormat(ids_.addPrice, contractCode_, nullptr);
    // The prices entered belong to the previous contract, so they are cleared rather than carried
    // over.
    for (int id : PriceFields())
        SetDlgItemText(id, QString());
    // Must follow LoadContractFormat: subscribing passes a fresh tick to OnMarketData, and
    // PriceText would still use the old contract's decimals.
    SubscribeQuotes(contractCode_);
    if (flag == 1) UpdateForEnvironment();
}

void COrderBaseDlg::UpdateForEnvironment() {
    EnableContractPicker();
}

void COrderBaseDlg::ShapeWindowFromBitmap(int bitmapId) {
    background_ = ui::Resource_Image(bitmapId);
    // Pixels of pure red in the bitmap are cut out of the window. Without an image the window gets
    // no mask, and DrawBackground fills it with plain grey.
    if (!background_.isNull()) SetWindowMaskFromImage(background_, kCutAway);
    SetWindowText(U(u"ZEP期货交易"));
}

void COrderBaseDlg::DrawBackground(QPainter& dc) {
    if (background_.isNull())
        dc.fillRect(GetClientRect(), ui::Color_FromRef(kStaticBackground));
    else
        dc.drawImage(0, 0, background_);
}

void COrderBaseDlg::FrameControl(QPainter& dc, int id, int extra) {
    const Wnd* control = GetDlgItem(id);
    if (control == nullptr || !control->IsWindowVisible()) return;
    const QRect r = control->GetRectInParent();
    dc.setPen(QColor(96, 96, 96));
    dc.setBrush(Qt::NoBrush);
    // The line runs just outside the control. For one at (48, 42) sized 60 by 22 with extra 1, it
    // starts at (47, 41) and closes at x 108 and y 64, one pixel past the control's last column
    // and row. A larger extra widens the frame to the right.
    dc.drawRect(QRect(r.left() - 1, r.top() - 1, r.width() + extra, r.height() + 1));
}

void COrderBaseDlg::OnPaint(QPainter& dc) {
    DrawBackground(dc);
    for (const auto& [id, extra] : FramedControls())
        FrameControl(dc, id, extra);
}

void COrderBaseDlg::MinimizeBox() {
    ShowWindow(ui::SW_MINIMIZE);
}

ui::CtlColors COrderBaseDlg::OnCtlColor(ui::Wnd& /*control*/, ui::CtlColorKind kind) {
    // Static texts get the same grey as the plain background; other controls keep their default
    // colours.
    if (kind == ui::CtlColorKind::Static) return {ui::CLR_DEFAULT, kStaticBackground};
    return {};
}

void OrderBox_DressButton(CButtonEx& button, ui::ColorRef face) {
    button.SetBkColors(face, face);
    ui::LogFont font = ui::Font_LogFont(15, u"宋体"_s);
    font.weight = ui::kFontWeightBold;
    button.SetCaptionFont(font);
}
