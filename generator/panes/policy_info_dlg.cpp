/*
 * Builds the strategy information pane and moves values between its controls and the callers. The
 * constructor creates the window, OnInitDialog connects the spins to their number fields, and the
 * fill functions load the three combo boxes. Settings pass through as display texts, never as
 * codes. The password button changes nothing here; it only sends a command to the target window.
 */
#include "generator/panes/policy_info_dlg.h"

#include "generator/app/generator_command.h"
#include "generator/app/policy_controls.h"

using namespace ui;

namespace {

using I = CDlgPolicyInfo;
// The user can pick an item but not type one. CBS_SORT lets the box choose each item's position,
// so an index need not match the order in which items were added.
constexpr unsigned kCombo = CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP;
constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"策略名称：", {}, {12, 16, 96, 20}},
    {I::kIdName, ControlKind::Edit, u"", {}, {112, 12, 120, 24}, WS_TABSTOP},
    {IDC_STATIC, ControlKind::Static, u"开仓手数：", {}, {12, 50, 96, 20}},
    {I::kIdLots, ControlKind::Edit, u"", {}, {112, 46, 92, 24}, WS_TABSTOP},
    {I::kIdLotsSpin, ControlKind::Spin, u"", {}, {204, 46, 16, 24}, UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT},
    {IDC_STATIC, ControlKind::Static, u"手", {}, {224, 50, 20, 20}},
    {IDC_STATIC, ControlKind::Static, u"追价（滑点）：", {}, {12, 84, 100, 20}},
    {I::kIdSlippage, ControlKind::Edit, u"", {}, {112, 80, 92, 24}, WS_TABSTOP},
    {I::kIdSlippageSpin, ControlKind::Spin, u"", {}, {204, 80, 16, 24}, UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_ALIGNRIGHT},
    {IDC_STATIC, ControlKind::Static, u"跳", {}, {224, 84, 20, 20}},
    {IDC_STATIC, ControlKind::Static, u"价格类型：", {}, {12, 118, 96, 20}},
    {I::kIdPriceType, ControlKind::Combo, u"", {}, {112, 114, 140, 24}, kCombo},
    {IDC_STATIC, ControlKind::Static, u"提示类型：", {}, {12, 152, 96, 20}},
    {I::kIdPromptType, ControlKind::Combo, u"", {}, {112, 148, 140, 24}, kCombo},
    {IDC_STATIC, ControlKind::Static, u"开仓判断方法：", {}, {12, 186, 100, 20}},
    {I::kIdOpenJudgement, ControlKind::Combo, u"", {}, {112, 182, 140, 24}, kCombo},
    {IDC_STATIC, ControlKind::Static, u"描述：", {}, {12, 220, 96, 20}},
    {I::kIdContent, ControlKind::Edit, u"", {}, {12, 244, 240, 200}, ES_MULTILINE | WS_VSCROLL | WS_TABSTOP},
    {I::kIdPassword, ControlKind::Button, u"密码设置", {}, {12, 456, 96, 28}},
    {IDC_STATIC, ControlKind::Static, u"密码：", {}, {12, 500, 60, 20}, 0, false},
    {I::kIdPasswordText, ControlKind::Edit, u"", {}, {72, 496, 120, 24}, ES_PASSWORD, false},
};
constexpr DialogTemplate kTemplate{CDlgPolicyInfo::kIdd, u"", {260, 760}, kControls};

} // namespace

// `target` is kept as a plain pointer and not owned, so it must stay valid while the pane can
// receive clicks. With a null target the button does nothing. The handler is mapped before the
// window is created.
CDlgPolicyInfo::CDlgPolicyInfo(Wnd* parent, Wnd* target) : Dialog(kTemplate, parent), target_(target) {
    MapCommand(kIdPassword, BN_CLICKED, [this] {
        if (target_ != nullptr) SendMessage(target_, kGeneratorCommand, kCmdPassword, QString());
    });
    Generator_CreatePane(*this);
}

// The window is destroyed here, while this class's members still exist, and skipped if it has
// already gone.
CDlgPolicyInfo::~CDlgPolicyInfo() {
    if (IsWindow()) DestroyWindow();
}

bool CDlgPolicyInfo::OnInitDialog() {
    // Lots run 1 to 10000 (an order of 0 lots is none) and slippage 0 to 10000.
    const std::pair<int, int> ranges[] = {{kIdLotsSpin, 1}, {kIdSlippageSpin, 0}};
    // Both spins share the upper limit and differ only in the lower one. The range is set on the
    // spin alone: SetLots and GetLots go straight to the edit field and do not consult it.
    for (const auto& [spinId, lower] : ranges) {
        auto* spin = GetItem<SpinButton>(spinId);
        // Any id other than kIdLotsSpin is paired with the slippage field, so a third spin would
        // need its own case here.
        spin->SetBuddy(GetDlgItem(spinId == kIdLotsSpin ? kIdLots : kIdSlippage));
        spin->SetRange(lower, 10000);
    }
    return true;
}

// The box is not cleared first, so filling twice with the same items lists them twice. With no
// items, `select` is ignored too.
void CDlgPolicyInfo::Fill(int id, const QStringList& items, const QString& select) {
    if (items.isEmpty()) return;
    auto* box = GetItem<ComboBox>(id);
    for (const QString& item : items)
        box->AddString(item);
    // Selecting comes last because the wanted text may be among the items just added, and a sorted
    // insert can shift positions.
    Select(id, select);
}

void CDlgPolicyInfo::FillPriceTypes(const QStringList& items, const QString& select) {
    Fill(kIdPriceType, items, select);
}
void CDlgPolicyInfo::FillPromptTypes(const QStringList& items, const QString& select) {
    Fill(kIdPromptType, items, select);
}
void CDlgPolicyInfo::FillOpenJudgements(const QStringList& items, const QString& select) {
    Fill(kIdOpenJudgement, items, select);
}

// A negative index means nothing is selected and gives an empty string, which Select in turn
// ignores, so a saved "none" does not clear a later selection.
QString CDlgPolicyInfo::Selected(int id) const {
    const auto* box = GetItem<ComboBox>(id);
    const int selection = box->GetCurSel();
    return selection < 0 ? QString() : box->GetLBText(selection);
}

void CDlgPolicyInfo::Select(int id, const QString& text) {
    // Every string starts with the empty one, so without this return an empty text would select
    // item 0.
    if (text.isEmpty()) return;
    auto* box = GetItem<ComboBox>(id);
    // Searches from the top, unlike Trade_SelectItem, which begins at the second item: with "ab"
    // and "Abc" listed, "AB" selects index 0 here. When nothing matches, the loop ends without
    // touching the selection.
    for (int i = 0; i < box->GetCount(); ++i) {
        if (box->GetLBText(i).startsWith(text, Qt::CaseInsensitive)) {
            box->SetCurSel(i);
            return;
        }
    }
}
