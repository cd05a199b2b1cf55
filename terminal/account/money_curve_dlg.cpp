/*
 * Shows the money curve in a window of its own, in one of two forms fixed at construction. The
 * terminal form reads the points of the chosen kind through MoneyCurve_Points and asks once a
 * second whether the shared change flag is up; the other form draws what SetCurveData is handed.
 * Open makes the window only if that has not happened yet, and closing hides it and stops the
 * timer.
 */
#include "terminal/account/money_curve_dlg.h"

#include "terminal/account/money_curve.h"
#include "trading/orders/trade_env.h"
#include "ui/font.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

const ControlSpec kControls[] = {
    {CMoneyCurveDlg::kIdKind, ControlKind::Combo, u"", {}, QRect(10, 4, 180, 22), ui::CBS_DROPDOWNLIST},
};
const ui::DialogTemplate kTemplate{CMoneyCurveDlg::kIdd, u"实时资金曲线", QSize(860, 520), kControls};

constexpr int kCurveTop = 30; // the kind choice above the curve

} // namespace

CMoneyCurveDlg::CMoneyCurveDlg(Form form)
    : ui::Dialog(kTemplate), form_(form), view_(u"Curve", 0x0000FF, u"资金曲线") {
    MapCommand(kIdKind, ui::CBN_SELCHANGE, [this] { RefreshCurve(); });
    MapMessage(kCtlCurveHover, [this](const CurvePointValue& point) { tip_.Update(curve_, point); });
}

bool CMoneyCurveDlg::OnInitDialog() {
    made_ = true;
    if (form_ == Form::GivenPoints) {
        ShowItem(kIdKind, false);
        curve_.Create(QString::fromUtf16(u"Curve"), ui::WS_CHILD | ui::WS_VISIBLE, GetClientRect(), this, kIdCurve);
        curve_.SetColors(0xFFFFFF, ui::Rgb(150, 150, 150), 0, 0, ui::Rgb(192, 192, 192));
        curve_.SetMargins(50, 30, 30, 30);
        SetCurveData({});
        return true;
    }
    auto* kind = GetItem<ui::ComboBox>(kIdKind);
    kind->SetFont(ui::Font_Point(90, QString::fromUtf16(u"宋体")));
    kind->AddString(QString::fromUtf16(u"按笔盈亏资金曲线"));
    kind->AddString(QString::fromUtf16(u"按日盈亏资金曲线"));
    kind->SetCurSel(0);
    QRect area = GetClientRect();
    area.setTop(kCurveTop);
    curve_.Create(QString::fromUtf16(u"MoneyCurve"), ui::WS_CHILD | ui::WS_VISIBLE, area, this, kIdCurve);
    curve_.SetColors(0xFFFFFF, 0, 0, 0, 0);
    curve_.SetMargins(50, 20, 30, 30);
    RefreshCurve();
    return true;
}

void CMoneyCurveDlg::PlaceCurve() {
    // From the window's own size: a maximise reports its first resize with the size before it.
    const QRect client = GetClientRect();
    if (curve_.IsWindow()) curve_.MoveWindow(QRect(0, CurveTop(), client.width(), client.height() - CurveTop()));
}

void CMoneyCurveDlg::SetCurveData(const std::vector<records::CurvePoint>& points) {
    PlaceCurve();
    if (curve_.IsWindow())
        CurveView_Draw(curve_, QString::fromUtf16(u"Curve"), 0x0000FF, QString::fromUtf16(u"资金曲线"), points);
}

int CMoneyCurveDlg::CurveTop() const {
    return form_ == Form::Terminal ? kCurveTop : 0;
}

int CMoneyCurveDlg::Kind() const {
    const auto* kind = GetItem<ui::ComboBox>(kIdKind);
    return kind != nullptr ? kind->GetCurSel() : -1;
}

void CMoneyCurveDlg::Open(int kind) {
    // Making the window runs OnInitDialog, which fills the kind choice and makes the curve that
    // the next lines use, so it has to come first.
    if (!made_) CreateModeless();
    GetItem<ui::ComboBox>(kIdKind)->SetCurSel(kind);
    RefreshCurve();
    SetTimer(kCurveTimer, 1000);
    ShowWindow(ui::SW_SHOW);
}

void CMoneyCurveDlg::RefreshCurve() {
    const int kind = Kind();
    // A negative kind means there is no combo box or nothing is selected; the curve then keeps
    // what it shows.
    if (kind < 0 || !curve_.IsWindow()) return;
    view_.Show(curve_, MoneyCurve_Points(kind));
}

void CMoneyCurveDlg::OnTimer(int id) {
    // The id is tested first because taking the flag also clears it: a tick of another timer must
    // not use up a change.
    if (id != kCurveTimer || !Trade_TakeFlag(g_bMoneyCurveChanged)) return;
    RefreshCurve();
    if (onFlagTaken_) onFlagTaken_();
}

void CMoneyCurveDlg::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    if (type != ui::SIZE_MINIMIZED) PlaceCurve();
}

void CMoneyCurveDlg::Hide() {
    // A hidden window whose timer still ran would go on taking the shared change flag. Open starts
    // the timer again.
    KillTimer(kCurveTimer);
    ShowWindow(ui::SW_HIDE);
}

void CMoneyCurveDlg::OnCancel() {
    Hide();
}

bool CMoneyCurveDlg::OnClose() {
    Hide();
    return true;
}
