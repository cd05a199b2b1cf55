/*
 * Shows the account's downloaded and own strategies as a two-level tree and deletes the chosen
 * one. Opening loads the catalogue and turns two of its groups into roots with their strategies as
 * children. The display name is the link between tree and catalogue: it is converted from GBK for
 * showing and back to GBK for the deletion, after which the catalogue is read again.
 */
#include "terminal/trading/policy_manager_dlg.h"

#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

// These are catalogue group indexes; groups with other indexes are left out of both the tree and
// the check after a deletion.
constexpr int kDownloadedGroup = 4;
constexpr int kOwnGroup = 5;

const ui::ControlSpec kControls[] = {
    {CPolicyManager2Dlg::kIdTree,
     ui::ControlKind::Tree,
     u"",
     {},
     QRect(10, 10, 300, 360),
     ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT},
    {CPolicyManager2Dlg::kIdDelete, ui::ControlKind::Button, u"删除", {}, QRect(320, 10, 80, 26)},
    {CPolicyManager2Dlg::kIdOk, ui::ControlKind::Button, u"确定", {}, QRect(320, 300, 80, 26), 0, false},
    {CPolicyManager2Dlg::kIdCancel, ui::ControlKind::Button, u"取消", {}, QRect(320, 340, 80, 26), 0, false},
};
const ui::DialogTemplate kTemplate{CPolicyManager2Dlg::kTemplateId, u"指标", QSize(410, 380), kControls};

} // namespace

CPolicyManager2Dlg::CPolicyManager2Dlg(ui::Wnd* parent) : ui::Dialog(kTemplate, parent) {
    MapCommand(kIdDelete, ui::BN_CLICKED, [this] { OnDelete(); });
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { EndDialog(ui::IDOK); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
}

bool CPolicyManager2Dlg::OnInitDialog() {
    SubclassDlgItem(kIdTree, tree_);
    File_LoadFormulaList(groups_, UserIdentity::GetUserId());
    const char16_t* labels[] = {u"下载的策略", u"自编的策略"};
    // Counts the roots made so far and picks the label by arrival, not by index, so group 4 has to
    // come before group 5 in the catalogue for the headings to fit. The bound also keeps a third
    // matching group from reading past the two labels.
    std::size_t next = 0;
    for (const FormulaCategory& group : groups_) {
        if ((group.index != kDownloadedGroup && group.index != kOwnGroup) || next == std::size(labels))
            continue;
        ui::HTREEITEM root = tree_.InsertItem(QString::fromUtf16(labels[next++]));
        for (const FormulaInfo& formula : group.list)
            tree_.InsertItem(ui::Text_FromGbk(formula.displayName), root);
        tree_.SelectItem(root);
        tree_.Expand(root);
    }
    return true;
}

// Loads into a local list, so `groups_` keeps what the dialog read at opening.
bool CPolicyManager2Dlg::Listed(const std::string& displayName) const {
    std::vector<FormulaCategory> groups;
    File_LoadFormulaList(groups, UserIdentity::GetUserId());
    for (const FormulaCategory& group : groups)
        for (const FormulaInfo& formula : group.list)
            if ((group.index == kDownloadedGroup || group.index == kOwnGroup) &&
                formula.displayName == displayName)
                return true;
    return false;
}

void CPolicyManager2Dlg::OnDelete() {
    ui::HTREEITEM item = tree_.GetSelectedItem();
    // A heading has no parent, so "删除" on a heading or on no selection does nothing.
    if (!item || !tree_.GetParentItem(item)) return;
    const std::string name = ui::Text_ToGbk(tree_.GetItemText(item));
    // The item goes, and success is told, only when the strategy is gone from the catalogue.
    if (!Fun_DelFormula(Fun_GbkToUnicode(name), UserIdentity::GetUserId()) || Listed(name)) return;
    tree_.DeleteItem(item);
    ui::MessageBox(QString::fromUtf16(u"删除成功！"), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK,
                   this);
}
