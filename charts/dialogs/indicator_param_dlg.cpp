/*
 * Lets the user edit an indicator's parameters in up to six rows, and supplies two helpers that
 * other chart code can call: one recalculates a view, the other starts the formula editor. The
 * list box selection drives everything: its index is looked up in the chart's own indicator list,
 * and the rows are filled from the entry found there. Spin steps and finished edits both end in
 * ApplyValue, which writes straight into the chart's indicator and then has it recalculated and
 * repainted. No pending copy is kept, so closing with 取消 restores nothing.
 */
#include "charts/dialogs/indicator_param_dlg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "charts/dialogs/indicator_pick_dlgs.h"
#include "foundation/edition.h"
#include "foundation/identity.h"
#include "foundation/launcher.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "strategy/history_calc.h"
#include "strategy/policy_engine.h"
#include "strategy/view_manager.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Dlg = CIndicatorParamaterModifyDlg;

// Limits the spin controls only; a larger number can still be typed into the edit and is stored as
// typed.
constexpr int kSpinMax = 10000;
constexpr int kRowTop = 56;
constexpr int kRowStep = 30;

// Row 2, for example, starts at y = 56 + 30 * 2 = 116, and the last row, 5, ends at 206 + 22 =
// 228, inside the group box that ends at 250.
constexpr QRect RowRect(int row, int left, int width) {
    return QRect(left, kRowTop + kRowStep * row, width, 22);
}
// Names are for display: the edit starts disabled, and FillRows enables only the value and the
// spin.
constexpr ControlSpec NameEdit(int i) {
    return {Dlg::kNameIds[i], ControlKind::Edit, u"", {}, RowRect(i, 186, 110), ui::WS_DISABLED};
}
constexpr ControlSpec ValueEdit(int i) {
    return {Dlg::kValueIds[i], ControlKind::Edit, u"", {}, RowRect(i, 306, 96)};
}
// The rectangle stays empty because the spin attaches to its buddy, the value edit that
// OnInitDialog assigns to it.
constexpr ControlSpec Spin(int i) {
    return {Dlg::kSpinIds[i], ControlKind::Spin, u"", {}, {}, ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT};
}

const ControlSpec kControls[] = {
    {Dlg::kIdList, ControlKind::List, u"", {}, QRect(10, 10, 160, 240), ui::WS_BORDER | ui::WS_VSCROLL},
    {ui::IDC_STATIC, ControlKind::Group, u"参数", {}, QRect(178, 4, 240, 246)},
    {ui::IDC_STATIC, ControlKind::Static, u"名称", {}, QRect(190, 30, 100, 20)},
    {ui::IDC_STATIC, ControlKind::Static, u"当前值", {}, QRect(310, 30, 90, 20)},
    NameEdit(0),
    ValueEdit(0),
    Spin(0),
    NameEdit(1),
    ValueEdit(1),
    Spin(1),
    NameEdit(2),
    ValueEdit(2),
    Spin(2),
    NameEdit(3),
    ValueEdit(3),
    Spin(3),
    NameEdit(4),
    ValueEdit(4),
    Spin(4),
    NameEdit(5),
    ValueEdit(5),
    Spin(5),
    {Dlg::kIdDescription, ControlKind::Button, u"指标说明", {}, QRect(10, 262, 80, 26)},
    {Dlg::kIdEditFormula, ControlKind::Button, u"编辑指标公式", {}, QRect(98, 262, 100, 26)},
    {ui::IDOK, ControlKind::Button, u"确定", {}, QRect(256, 262, 76, 26)},
    {ui::IDCANCEL, ControlKind::Button, u"取消", {}, QRect(342, 262, 76, 26)},
};

// IDOK and IDCANCEL have no handlers in this class, so both are left to ui::Dialog.
const ui::DialogTemplate kTemplate{Dlg::kIdd, u"指标参数修改", QSize(428, 300), kControls};

// A value as the row shows it: whole numbers without decimals, fractions as they are.
QString ValueText(double value) {
    // Twelve significant digits without trailing zeros: 5.0 gives "5" and 0.25 gives "0.25".
    return QString::number(value, 'g', 12);
}

} // namespace

void Chart_RecalcIndicatorsOnView(const CStockGraph& graph, ViewKey view) {
    const auto day = [](double time) {
        return Fun_TimeToString(static_cast<std::int64_t>(time), kTimeCompactDate);
    };
    // The no-bars marker must not reach the date formatting, so the current time stands in for it.
    const double last = graph.lastBarTime == CStockGraph::kNoBarsTime ? static_cast<double>(Fun_GetCurTime())
                                                                      : graph.lastBarTime;
    // A first bar time of zero or less falls back to the end of the range, which then covers a
    // single day.
    const double first = graph.firstBarTime > 0 ? graph.firstBarTime : last;
    Pm_UseHisCalPolicy(2, 1000, day(first), day(last), view);
}

void Chart_OpenFormulaEditor(const std::string& chName, ui::Wnd* owner) {
    const std::string editor = Fun_UnicodeToGbk(Sys_GetScribwellExeName());
    // Any result below 32 counts as a failed start; 32 itself counts as success.
    if (File_OpenProgram(editor, UserIdentity::GetUserId(), chName) < 32)
        ui::MessageBox(QString::fromUtf16(u"打开策略编辑器失败 !"), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK, owner);
}

CIndicatorParamaterModifyDlg::CIndicatorParamaterModifyDlg(CZEPStockGraphCtrl& chart, std::string select)
    : Dialog(kTemplate), chart_(chart), select_(std::move(select)) {
    MapCommand(kIdList, ui::LBN_SELCHANGE, [this] { FillRows(); });
    MapCommand(kIdDescription, ui::BN_CLICKED, [this] { OnDescription(); });
    MapCommand(kIdEditFormula, ui::BN_CLICKED, [this] { OnEditFormula(); });
    for (int row = 0; row < kRows; ++row) {
        MapNotify(kSpinIds[row], ui::kUdnDeltaPos, [this, row](const ui::SpinDelta& step) {
            const IndicatorInfo* info = Selected();
            // Rows past the indicator's parameter count have no value behind them, and this check
            // keeps the index into parameters valid.
            if (info == nullptr || row >= info->parameterCount) return 1;
            const double now = info->parameters[static_cast<std::size_t>(row)].value;
            // The upper bound grows with the present value, so a typed 20000 is not pulled down to
            // 10000: a step of +1 leaves it at 20000 and a step of -1 gives 19999.
            ApplyValue(row, std::clamp(now + step.delta, 0.0, std::max(now, double(kSpinMax))));
            return 1; // the edit was written here; the control keeps no position of its own
        });
        MapCommand(kValueIds[row], ui::EN_KILLFOCUS, [this, row] {
            const IndicatorInfo* info = Selected();
            if (info == nullptr || row >= info->parameterCount) return;
            bool ok = false;
            const double typed = GetDlgItemText(kValueIds[row]).trimmed().toDouble(&ok);
            const double now = info->parameters[static_cast<std::size_t>(row)].value;
            // Text that is not a number, an empty field included, is replaced by the stored value
            // and nothing is recalculated.
            if (!ok) {
                SetDlgItemText(kValueIds[row], ValueText(now));
                return;
            }
            // Leaving a field unchanged skips the costly recalculation. A negative entry goes
            // through even when it equals the stored value, so -5 over -5 still becomes 0.
            if (typed != now || typed < 0) ApplyValue(row, typed);
        });
    }
}

// List rows and Indicators() must stay in the same order, since the row number is the index. Null
// means no selection or an index beyond the list; the caller does not own the result.
IndicatorInfo* CIndicatorParamaterModifyDlg::Selected() const {
    const int at = GetItem<ui::ListBox>(kIdList)->GetCurSel();
    const std::vector<IndicatorInfo*>& list = chart_.Graph().Indicators();
    return at >= 0 && at < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(at)] : nullptr;
}

bool CIndicatorParamaterModifyDlg::OnInitDialog() {
    auto* list = GetItem<ui::ListBox>(kIdList);
    const std::vector<IndicatorInfo*>& indicators = chart_.Graph().Indicators();
    for (std::size_t i = 0; i < indicators.size(); ++i) {
        list->AddString(ui::Text_FromGbk(indicators[i]->chName));
        if (select_ == indicators[i]->chName) list->SetCurSel(static_cast<int>(i));
    }
    for (int row = 0; row < kRows; ++row) {
        auto* spin = GetItem<ui::SpinButton>(kSpinIds[row]);
        spin->SetBuddy(GetDlgItem(kValueIds[row]));
        spin->SetRange(0, kSpinMax);
    }
    // FillRows returns early without a selection, so the rows are cleared here first; otherwise
    // they would stay enabled when select_ matches no indicator.
    ClearRows();
    FillRows();
    return true;
}

void CIndicatorParamaterModifyDlg::ClearRows() {
    for (int row = 0; row < kRows; ++row) {
        for (int id : {kNameIds[row], kValueIds[row]}) {
            SetDlgItemText(id, {});
            EnableItem(id, false);
        }
        EnableItem(kSpinIds[row], false);
    }
}

void CIndicatorParamaterModifyDlg::FillRows() {
    const IndicatorInfo* info = Selected();
    if (info == nullptr) return;
    // Clearing first blanks the leftovers: going from six parameters to two leaves rows 2 to 5
    // empty and disabled.
    ClearRows();
    // Parameters beyond the sixth are not shown.
    for (int row = 0; row < std::min(kRows, info->parameterCount); ++row) {
        const auto& p = info->parameters[static_cast<std::size_t>(row)];
        EnableItem(kValueIds[row], true);
        EnableItem(kSpinIds[row], true);
        // The spin holds a whole number within its range, so 2.5 becomes position 2 while the edit
        // shows the full value.
        GetItem<ui::SpinButton>(kSpinIds[row])
            ->SetPos(static_cast<int>(std::clamp(p.value, 0.0, double(kSpinMax))));
        SetDlgItemText(kValueIds[row], ValueText(p.value));
        SetDlgItemText(kNameIds[row], ui::Text_FromGbk(p.name));
    }
}

// Callers check row against parameterCount beforehand; only the selection is checked again here.
void CIndicatorParamaterModifyDlg::ApplyValue(int row, double value) {
    IndicatorInfo* info = Selected();
    if (info == nullptr) return;
    value = std::max(value, 0.0);
    {
        // The lock covers just the store and is released before the controls are updated and the
        // recalculation starts.
        const PmLockGuard lock(L"CIndicatorParamaterModifyDlg::ApplyValue");
        info->parameters[static_cast<std::size_t>(row)].value = value;
    }
    SetDlgItemText(kValueIds[row], ValueText(value));
    GetItem<ui::SpinButton>(kSpinIds[row])->SetPos(static_cast<int>(std::min(value, double(kSpinMax))));
    const CStockGraph& g = chart_.Graph();
    // These steps rely on the value stored above, and the repaint comes last so that it follows
    // the recalculation.
    Pm_SetVar(info->view, info->index);
    Pm_ModifyIndicator(info->view, info->index, g.BarPeriod(), 3, 100000000, g.contractCode);
    Chart_RecalcIndicatorsOnView(g, info->view);
    chart_.Invalidate();
}

void CIndicatorParamaterModifyDlg::OnDescription() {
    const IndicatorInfo* info = Selected();
    if (info == nullptr) return;
    // A formula without a description still opens the box, with empty text.
    CFormulaDescriptionDlg description(Chart_FormulaDescription(info->chName));
    description.DoModal();
}

void CIndicatorParamaterModifyDlg::OnEditFormula() {
    if (const IndicatorInfo* info = Selected()) Chart_OpenFormulaEditor(info->chName, this);
}
