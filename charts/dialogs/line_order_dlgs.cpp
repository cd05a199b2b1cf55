/*
 * Builds three dialogs from static control tables and holds the rules that turn a draw-line order
 * kind into text or into a more specific kind. The draw-order box turns a button press into a
 * LineOrder or a delete command and hands it to the main window. LineOrder_SettleKind narrows a
 * close or reverse by the position volumes and asks its callback when both sides are held, which
 * is where the choice box fits in. The properties box edits its own copy of an order, so callers
 * read Order() after IDOK.
 */
#include "charts/dialogs/line_order_dlgs.h"

#include "charts/dialogs/process_box.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/seam.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

// Shared by the spin's range and the correction in OnLotsChanged, so stepping and typing stop at
// the same number.
constexpr int kLotsMax = 1000;
constexpr int kBitmapDeleteOne = 319;
constexpr int kBitmapDeleteAll = 320;

// ---- 235 ----

const ControlSpec kDrawOrderControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"手数：", {}, QRect(10, 14, 44, 20)},
    {CDrawOrderDlg::kIdLots, ControlKind::Edit, u"", {}, QRect(56, 12, 70, 22), ui::ES_NUMBER},
    {CDrawOrderDlg::kIdSpin,
     ControlKind::Spin,
     u"",
     {},
     {},
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT},
    {CDrawOrderDlg::kIdBuy, ControlKind::Button, u"买", {}, QRect(10, 44, 56, 26)},
    {CDrawOrderDlg::kIdSell, ControlKind::Button, u"卖", {}, QRect(72, 44, 56, 26)},
    {CDrawOrderDlg::kIdClose, ControlKind::Button, u"平", {}, QRect(134, 44, 56, 26)},
    {CDrawOrderDlg::kIdReverse, ControlKind::Button, u"反", {}, QRect(10, 76, 56, 26)},
    {CDrawOrderDlg::kIdAlert, ControlKind::Button, u"警", {}, QRect(72, 76, 56, 26)},
    {CDrawOrderDlg::kIdDeleteOne, ControlKind::Button, u"", {}, QRect(136, 78, 24, 24)},
    {CDrawOrderDlg::kIdDeleteAll, ControlKind::Button, u"", {}, QRect(166, 78, 24, 24)},
};
// The spin stands right after the lots edit because UDS_AUTOBUDDY takes the preceding control as
// its buddy; a control put between them would be taken instead.
const ui::DialogTemplate kDrawOrderTemplate{CDrawOrderDlg::kIdd, u"画线下单", QSize(200, 112),
                                            kDrawOrderControls};

// ---- 331 ----

const ControlSpec kSelectControls[] = {
    {CDrawOrderSelectDlg::kIdFirst, ControlKind::Button, u"", {}, QRect(14, 14, 110, 48)},
    {CDrawOrderSelectDlg::kIdSecond, ControlKind::Button, u"", {}, QRect(136, 14, 110, 48)},
};
const ui::DialogTemplate kSelectTemplate{CDrawOrderSelectDlg::kIdd, u"请选择", QSize(260, 76),
                                         kSelectControls};

// ---- 332 ----

const ControlSpec kPropertyControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"方向", {}, QRect(14, 16, 40, 20)},
    {CModifyDrawOrderLineParDlg::kIdDirection,
     ControlKind::Edit,
     u"",
     {},
     QRect(60, 14, 110, 22),
     ui::WS_DISABLED},
    {ui::IDC_STATIC, ControlKind::Static, u"价格", {}, QRect(14, 48, 40, 20)},
    {CModifyDrawOrderLineParDlg::kIdPrice, ControlKind::Edit, u"", {}, QRect(60, 46, 110, 22)},
    {CModifyDrawOrderLineParDlg::kIdPriceSpin,
     ControlKind::Spin,
     u"",
     {},
     {},
     ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT},
    {ui::IDC_STATIC, ControlKind::Static, u"手数", {}, QRect(14, 80, 40, 20)},
    {CModifyDrawOrderLineParDlg::kIdLots, ControlKind::Edit, u"", {}, QRect(60, 78, 110, 22)},
    {CModifyDrawOrderLineParDlg::kIdLotsSpin,
     ControlKind::Spin,
     u"",
     {},
     {},
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT},
    {ui::IDC_STATIC, ControlKind::Static, u"追价", {}, QRect(14, 112, 40, 20)},
    {CModifyDrawOrderLineParDlg::kIdTicks, ControlKind::Edit, u"", {}, QRect(60, 110, 110, 22)},
    {CModifyDrawOrderLineParDlg::kIdTicksSpin,
     ControlKind::Spin,
     u"",
     {},
     {},
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT},
    {ui::IDC_STATIC, ControlKind::Static, u"跳", {}, QRect(178, 112, 20, 20)},
    {ui::IDOK, ControlKind::Button, u"确定", {}, QRect(30, 148, 70, 26)},
    {ui::IDCANCEL, ControlKind::Button, u"取消", {}, QRect(116, 148, 70, 26)},
};
// The price spin lacks UDS_SETBUDDYINT, unlike the other two: its position is not a price and
// would overwrite the decimal text.
const ui::DialogTemplate kPropertyTemplate{CModifyDrawOrderLineParDlg::kIdd, u"参数设置", QSize(214, 188),
                                           kPropertyControls};

} // namespace

// The kind is the index into the table, so the order of the 16 entries matters: 4 gives 买_止盈, 9 an
// empty text, and 16 or more a null QString.
QString LineOrder_KindText(std::uint32_t kind) {
    static const char16_t* const kTexts[] = {
        u"",     u"", u"买",   u"卖",   u"买_止盈", u"买_止损", u"卖_止盈",  u"卖_止损",
        u"警告", u"", u"平仓", u"平多", u"平空",    u"反手",    u"平多做空", u"平空做多"};
    return kind < std::size(kTexts) ? QString::fromUtf16(kTexts[kind]) : QString();
}

std::uint32_t LineOrder_SettleKind(std::uint32_t kind, int longVolume, int shortVolume,
                                   const std::function<int(int mode)>& choose) {
    // Kinds that are already specific pass through without asking, even with positions on both
    // sides.
    if (kind != 10 && kind != 13) return kind;
    // The first kind closes the long side and the second the short side, in the order of the
    // choice box's two buttons.
    const std::uint32_t first = kind == 10 ? 11 : 14;  // 平多 / 平多做空
    const std::uint32_t second = kind == 10 ? 12 : 15; // 平空 / 平空做多
    const bool hasLong = longVolume > 0;
    const bool hasShort = shortVolume > 0;
    if (hasLong && hasShort) {
        // An empty callback counts as no choice. The kind then comes back as 10 or 13, which tells
        // the caller that nothing was settled.
        const int choice = choose ? choose(kind == 10 ? 1 : 2) : 0;
        return choice == 1 ? first : choice == 2 ? second : kind;
    }
    if (hasLong) return first;
    if (hasShort) return second;
    return kind;
}

// ---- CDrawOrderDlg ----

CDrawOrderDlg::CDrawOrderDlg(ChartMainWindow* mainWindow)
    : Dialog(kDrawOrderTemplate), mainWindow_(mainWindow) {
    MapCommand(kIdBuy, ui::BN_CLICKED, [this] { Request(2, true); });
    MapCommand(kIdSell, ui::BN_CLICKED, [this] { Request(3, true); });
    MapCommand(kIdClose, ui::BN_CLICKED, [this] { Request(10, true); });
    MapCommand(kIdReverse, ui::BN_CLICKED, [this] { Request(13, true); });
    MapCommand(kIdAlert, ui::BN_CLICKED, [this] { Request(8, false); });
    // Delete commands carry no order, so the receiver gets a null pointer with these names.
    MapCommand(kIdDeleteOne, ui::BN_CLICKED, [this] {
        if (mainWindow_ != nullptr)
            mainWindow_->OnDrawOrderCommand(QString::fromUtf16(u"LINE_ORDER_DELETE"), nullptr);
    });
    MapCommand(kIdDeleteAll, ui::BN_CLICKED, [this] {
        if (mainWindow_ != nullptr)
            mainWindow_->OnDrawOrderCommand(QString::fromUtf16(u"LINE_ORDER_DELETEALL"), nullptr);
    });
    MapCommand(kIdLots, ui::EN_CHANGE, [this] { OnLotsChanged(); });
}

bool CDrawOrderDlg::OnInitDialog() {
    GetItem<ui::Button>(kIdDeleteOne)->SetIcon(ui::Resource_Pixmap(kBitmapDeleteOne));
    GetItem<ui::Button>(kIdDeleteAll)->SetIcon(ui::Resource_Pixmap(kBitmapDeleteAll));
    GetDlgItem(kIdDeleteOne)->SetToolTip(QString::fromUtf16(u"删除画线"));
    GetDlgItem(kIdDeleteAll)->SetToolTip(QString::fromUtf16(u"全部删除"));
    SetDlgItemText(kIdLots, QString::fromUtf16(u"1"));
    auto* spin = GetItem<ui::SpinButton>(kIdSpin);
    spin->EnableWindow(true);
    spin->SetRange(1, kLotsMax);
    spin->SetPos(1);
    return true;
}

// Puts the text back into 1 to kLotsMax at each change: 2000 becomes 1000, while 0 or an empty
// field becomes 1. Setting the text raises EN_CHANGE again, but the corrected number passes the
// check, so the nested call returns at once.
void CDrawOrderDlg::OnLotsChanged() {
    bool ok = false;
    const long long lots = GetDlgItemText(kIdLots).toLongLong(&ok);
    if (ok && lots >= 1 && lots <= kLotsMax) return;
    SetDlgItemText(kIdLots, QString::number(ok && lots > kLotsMax ? kLotsMax : 1));
}

// Takes the lots from the spin, which follows its buddy edit: after 7 is typed the request carries
// 7. An alert skips the lots check but still sends the number.
void CDrawOrderDlg::Request(std::uint32_t kind, bool checkLots) {
    const int lots = GetItem<ui::SpinButton>(kIdSpin)->GetPos();
    if (checkLots && lots <= 0) {
        ui::MessageBox(QString::fromUtf16(u"手数不能为0"), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK,
                       this);
        return;
    }
    LineOrder request;
    request.kind = kind;
    request.volume = lots;
    request.active = 0;
    // The request lives on this stack frame, so the receiver must copy whatever it keeps after the
    // call.
    if (mainWindow_ != nullptr) mainWindow_->OnDrawOrderCommand(QString::fromUtf16(u"DRAWORDER"), &request);
}

// Closing the box just hides it, so the lots entered last are still there at the next showing. A
// null window on a later call keeps the one set before.
CDrawOrderDlg& DrawOrderBox_Show(ChartMainWindow* mainWindow) {
    return ProcessBox_Show<CDrawOrderDlg>(mainWindow);
}

// ---- CDrawOrderSelectDlg ----

CDrawOrderSelectDlg::CDrawOrderSelectDlg(int mode) : Dialog(kSelectTemplate), mode_(mode) {
    // Both buttons end with IDOK, so the choice is told apart by Result(), not by the dialog's
    // return value.
    MapCommand(kIdFirst, ui::BN_CLICKED, [this] {
        result_ = 1;
        EndDialog(ui::IDOK);
    });
    MapCommand(kIdSecond, ui::BN_CLICKED, [this] {
        result_ = 2;
        EndDialog(ui::IDOK);
    });
}

bool CDrawOrderSelectDlg::OnInitDialog() {
    if (mode_ == 1) {
        SetDlgItemText(kIdFirst, QString::fromUtf16(u"平多"));
        SetDlgItemText(kIdSecond, QString::fromUtf16(u"平空"));
    } else if (mode_ == 2) {
        SetDlgItemText(kIdFirst, QString::fromUtf16(u"平多做空"));
        SetDlgItemText(kIdSecond, QString::fromUtf16(u"平空做多"));
    }
    return true;
}

// ---- CModifyDrawOrderLineParDlg ----

CModifyDrawOrderLineParDlg::CModifyDrawOrderLineParDlg(const LineOrder& order, double priceStep, int decimals)
    : Dialog(kPropertyTemplate), order_(order), priceStep_(priceStep), decimals_(decimals) {
    // Steps from the price in the edit, so a typed price is the starting point. With a step of
    // 0.5, one decimal and a delta of -1, 3500.0 becomes 3499.5.
    MapNotify(kIdPriceSpin, ui::kUdnDeltaPos, [this](const ui::SpinDelta& step) {
        const double price = GetDlgItemText(kIdPrice).toDouble();
        SetDlgItemText(kIdPrice, PriceText(step.delta * priceStep_ + price));
        return 0;
    });
}

// Formats twice: with two decimals the inner call yields "%0.2f", which then prints 3500 as
// 3500.00.
QString CModifyDrawOrderLineParDlg::PriceText(double price) const {
    return QString::asprintf(QString::asprintf("%%0.%df", decimals_).toLatin1().constData(), price);
}

bool CModifyDrawOrderLineParDlg::OnInitDialog() {
    SetDlgItemText(kIdPrice, PriceText(order_.price));
    SetDlgItemText(kIdLots, QString::asprintf("%d", order_.volume));
    SetDlgItemText(kIdTicks, QString::asprintf("%d", order_.addPriceTicks));
    SetDlgItemText(kIdDirection, LineOrder_KindText(order_.kind));
    auto* price = GetItem<ui::SpinButton>(kIdPriceSpin);
    price->SetRange(0, 10000);
    // The middle of the range leaves 5000 steps either way; the position itself stands for no
    // price.
    price->SetPos(5000);
    auto* lots = GetItem<ui::SpinButton>(kIdLotsSpin);
    lots->SetRange(0, 10000);
    lots->SetPos(order_.volume);
    auto* ticks = GetItem<ui::SpinButton>(kIdTicksSpin);
    ticks->SetRange(0, 10000);
    ticks->SetPos(order_.addPriceTicks);
    return true;
}

// The kind is not read back, as its field is disabled. Leaving by Cancel skips this method and
// keeps the order as it was passed in.
void CModifyDrawOrderLineParDlg::OnOK() {
    order_.price = GetDlgItemText(kIdPrice).toDouble();
    order_.volume = static_cast<int>(GetDlgItemInt(kIdLots));
    order_.addPriceTicks = static_cast<int>(GetDlgItemInt(kIdTicks));
    EndDialog(ui::IDOK);
}
