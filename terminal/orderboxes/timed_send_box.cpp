/*
 * Builds the dialog for an order that is to go out at a chosen date and time, and turns a click on
 * Buy or Sell into that order. A static template describes the controls, the constructor ties
 * button clicks to handlers, and SetUpControls fills in the starting state, including values
 * carried over from another box. Both order buttons end in Submit, which leaves the common checks
 * to the base class, joins the two pickers into one moment, refuses a past one outside history
 * playback, and then describes and submits the order. The picker locks only enable or disable
 * their pickers, so Submit reads a locked picker like an open one.
 */
#include "terminal/orderboxes/timed_send_box.h"

#include <QDateTime>
#include <ctime>
#include <vector>

#include "foundation/time_helpers.h"
#include "platform/clock.h"
#include "terminal/orderboxes/box_rows.h"
#include "trading/orders/trade_env.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using D = CPaoDestineTimeSendDlg;

// Filled by position, so the ids must stay in the field order of OrderBoxControls; a swapped pair
// would hand the shared code the wrong control.
const OrderBoxControls kIds{D::kIdContract,     D::kIdPicker,   D::kIdContractLock, D::kIdLots,
                            D::kIdLotsSpin,     D::kIdLotsLock, D::kIdCondition,    D::kIdAddPrice,
                            D::kIdAddPriceSpin, D::kIdMinimize, D::kIdFrameMiddle,  D::kIdCloseBox,
                            D::kIdMode};

// The rows every box has, then the pickers, the market mark and the hidden open/close choice.
std::vector<ControlSpec> LayOut() {
    std::vector<ControlSpec> specs;
    OrderBox_AddCommonRows(specs, kIds, u"手动", 1);
    // The reset button's rectangle, x 160 to 218 and y 204 to 226, overlaps both Buy, which ends
    // at x 184, and Sell, which starts at x 194. It does not cover them because it is created
    // hidden, like the open/close pair; showing it needs a new position.
    specs.insert(
        specs.end(),
        {
            {ui::IDC_STATIC, ControlKind::Static, u"日期", {}, BoxLabelRect(2, 0)},
            {D::kIdDate, ControlKind::DateTime, u"", {}, BoxFieldRect(2, 0, 124), ui::DTS_UPDOWN},
            {D::kIdDateLock, ControlKind::Button, u"", {}, QRect(176, BoxRowTop(2), 22, kBoxRowHeight)},
            {ui::IDC_STATIC, ControlKind::Static, u"时间", {}, BoxLabelRect(2, 1)},
            {D::kIdTime, ControlKind::DateTime, u"", {}, BoxFieldRect(2, 1, 84), ui::DTS_TIMEFORMAT},
            {D::kIdTimeLock, ControlKind::Button, u"", {}, QRect(330, BoxRowTop(2), 22, kBoxRowHeight)},
            // The mark is out of use for good; its label stays readable beside it.
            {D::kIdMarket,
             ControlKind::Check,
             u"",
             {},
             QRect(12, BoxRowTop(3), 18, kBoxRowHeight),
             ui::WS_DISABLED},
            {ui::IDC_STATIC, ControlKind::Static, u"市价", {}, QRect(32, BoxRowTop(3) + 4, 30, 16)},
            {ui::IDC_STATIC,
             ControlKind::Static,
             u"开仓",
             {},
             QRect(200, BoxRowTop(3) + 4, 30, 16),
             0,
             false},
            {D::kIdOpen, ControlKind::Button, u"", {}, QRect(232, BoxRowTop(3), 22, kBoxRowHeight), 0, false},
            {ui::IDC_STATIC,
             ControlKind::Static,
             u"平仓",
             {},
             QRect(262, BoxRowTop(3) + 4, 30, 16),
             0,
             false},
            {D::kIdClose,
             ControlKind::Button,
             u"",
             {},
             QRect(294, BoxRowTop(3), 22, kBoxRowHeight),
             0,
             false},
            {D::kIdBuy, ControlKind::Button, u"买入", {}, QRect(14, 174, 170, 50)},
            {D::kIdSell, ControlKind::Button, u"卖出", {}, QRect(194, 174, 170, 50)},
            {D::kIdReset, ControlKind::Button, u"复位", {}, QRect(160, 204, 58, 22), 0, false},
        });
    return specs;
}

// Built on the first call and shared by every later box. The specs are static too, so they live as
// long as the template made from them.
const ui::DialogTemplate& Template() {
    static const std::vector<ControlSpec> specs = LayOut();
    static const ui::DialogTemplate tpl{D::kIdd, u"ZEP期货交易", kBoxSize, specs};
    return tpl;
}

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

void SetPicture(ui::Button* button, int bitmap) {
    if (button != nullptr) button->SetIcon(ui::Resource_Pixmap(bitmap));
}

} // namespace

CPaoDestineTimeSendDlg::CPaoDestineTimeSendDlg(const OrderBoxRequest& request, const OrderBoxParams* params,
                                               ui::Wnd* mainWindow)
    : COrderBaseDlg(Template(), kBoxTimedSend, kIds, request, params, mainWindow) {
    MapCommand(kIdDateLock, ui::BN_CLICKED, [this] { ToggleLock(dateLocked_, kIdDateLock, kIdDate); });
    MapCommand(kIdTimeLock, ui::BN_CLICKED, [this] { ToggleLock(timeLocked_, kIdTimeLock, kIdTime); });
    // Open and Close run the same toggle with the same arguments, so a click on either one has the
    // same effect.
    MapCommand(kIdOpen, ui::BN_CLICKED, [this] { ToggleOpenClose(kIdOpen, kIdClose); });
    MapCommand(kIdClose, ui::BN_CLICKED, [this] { ToggleOpenClose(kIdOpen, kIdClose); });
    MapCommand(kIdBuy, ui::BN_CLICKED, [this] { Submit(1); });
    MapCommand(kIdSell, ui::BN_CLICKED, [this] { Submit(2); });
}

void CPaoDestineTimeSendDlg::SetUpControls() {
    // The three buttons are attached to their members first, because the dressing below works on
    // those members.
    SubclassDlgItem(kIdBuy, buy_);
    SubclassDlgItem(kIdSell, sell_);
    SubclassDlgItem(kIdReset, reset_);
    SetUpCommonControls();
    OrderBox_DressButton(buy_, kBoxBuyColour);
    OrderBox_DressButton(sell_, kBoxSellColour);
    OrderBox_DressButton(reset_, kBoxResetColour);
    SetPicture(GetItem<ui::Button>(kIdDateLock), kBmpBoxUnlocked);
    SetPicture(GetItem<ui::Button>(kIdTimeLock), kBmpBoxUnlocked);
    SetPicture(GetItem<ui::Button>(kIdOpen), kBmpBoxChosen);
    SetPicture(GetItem<ui::Button>(kIdClose), kBmpBoxNotChosen);
    // The pickers start at the current date and time.
    const std::time_t now = platform::NowSeconds();
    GetItem<ui::DateTimeCtrl>(kIdDate)->SetTime(now);
    GetItem<ui::DateTimeCtrl>(kIdTime)->SetTime(now);
    // The mark is checked here and disabled in the template, so the user cannot clear it; Submit
    // does not read it.
    CheckDlgButton(kIdMarket, ui::BST_CHECKED);
    const OrderBoxParams& carried = CarriedParams();
    // Without carried values the box keeps the defaults set so far, and everything below is
    // skipped.
    if (!carried.valid) return;
    InitFromParams();
    // These calls flip the locks rather than set them, so they count on both still being in their
    // starting state; a second pass would undo the first.
    ToggleLotsLock();
    ToggleContractLock();
    SetDlgItemText(kIdContract, ui::Text_FromGbk(contractCode_));
    SetDlgItemInt(kIdLots, carried.lots);
    LoadContractFormat(kIdAddPrice, contractCode_, carried.addPrice.c_str());
}

std::vector<std::pair<int, int>> CPaoDestineTimeSendDlg::FramedControls() const {
    return {{kIdContract, 1},  {kIdLots, 17}, {kIdAddPrice, 17},
            {kIdCondition, 1}, {kIdDate, 1},  {kIdTime, 1}};
}

// The flag comes in by reference so that one method serves both pickers. It is flipped first, and
// the picture and the enabled state follow the new value: from false, a click gives true, the
// locked picture and a disabled picker.
void CPaoDestineTimeSendDlg::ToggleLock(bool& locked, int lockId, int pickerId) {
    locked = !locked;
    SetPicture(GetItem<ui::Button>(lockId), locked ? kBmpBoxLocked : kBmpBoxUnlocked);
    EnableItem(pickerId, !locked);
}

void CPaoDestineTimeSendDlg::Submit(int side) {
    TradeVar order;
    std::string addPriceText;
    // A failed check ends here, before anything is described or submitted.
    if (!ValidateOrder(order, addPriceText)) return;
    const OrderBoxSide direction = OrderBox_SideOf(openChosen_, side == 1);
    order.tradeDirection = direction.direction;
    // The box has no price field of its own, so the order takes the last price; the add-price text
    // is used below only for the description.
    order.price = LastPrice();
    // Each picker holds a full date and time, but only one half of each counts: a date picker at 4
    // March 10:15 and a time picker at 1 January 14:30 give 4 March 14:30, in local time.
    const QDateTime moment(GetItem<ui::DateTimeCtrl>(kIdDate)->GetDateTime().date(),
                           GetItem<ui::DateTimeCtrl>(kIdTime)->GetDateTime().time());
    const std::int64_t seconds = moment.toSecsSinceEpoch();
    // The moment is stored twice, as epoch seconds and as text, both from the same value so they
    // cannot disagree. A double holds whole seconds of this size exactly.
    order.dVar1 = static_cast<double>(seconds);
    order.strVar1 = Fun_TimeToString(seconds, kTimeDateTime);
    // History playback runs on the played bars' time, not the clock's.
    if (g_tradeEnv.load() != ENV_HIS_SIM && seconds < platform::NowSeconds())
        return Tell(U(u"预定时间已过！"));
    // The order must be complete by now, since the description is added to the same object that is
    // then submitted.
    DescribeOrder(order, kBoxTimedSend,
                  {ui::Text_FromGbk(order.strVar1), ui::Text_FromGbk(addPriceText), U(direction.text)});
    SubmitOrder(order);
}
