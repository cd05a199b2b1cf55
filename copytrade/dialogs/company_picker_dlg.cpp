/*
 * Lets the user pick one company name from a two-level tree built from the engine's company index.
 * The button, a double click, Enter and OnOK all lead to Accept, which checks the selection and
 * closes the dialog. The caller reads the name through GetCompany after IDOK.
 */
#include "copytrade/dialogs/company_picker_dlg.h"

#include <map>
#include <vector>

#include "copytrade/copy_engine.h"
#include "copytrade/dialogs/copy_texts.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"

namespace {

using Dlg = CAddDlg;
using ui::ControlKind;

const ui::ControlSpec kControls[] = {
    {Dlg::kIdTree,
     ControlKind::Tree,
     u"",
     {},
     QRect(10, 10, 220, 300),
     ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::WS_BORDER},
    {Dlg::kIdAdd, ControlKind::Button, u"添加", {}, QRect(80, 320, 80, 26)},
};

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"添加", QSize(240, 356), kControls};

} // namespace

CAddDlg::CAddDlg(ui::Wnd* parent) : ui::Dialog(kTemplate, parent) {
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] { Accept(); });
    // The item passed in is ignored because Accept reads the tree's current selection; a double
    // click on a group header therefore gets the same warning as the button.
    MapNotify(kIdTree, ui::kTreeDblClk, [this](ui::HTREEITEM) { Accept(); });
}

bool CAddDlg::OnInitDialog() {
    EnableKeyPreview(true);
    std::map<std::string, std::vector<std::string>> index;
    Qry_GetCompanyIndex(index);
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    tree->DeleteAllItems();
    ui::HTREEITEM first = nullptr;
    // The map yields its keys in sorted byte order, which sets the order of the groups.
    for (const auto& [key, names] : index) {
        ui::HTREEITEM group = tree->InsertItem(ui::Text_FromGbk(key));
        if (!first) first = group;
        for (const std::string& name : names)
            tree->InsertItem(ui::Text_FromGbk(name), group);
    }
    // The first group is the product's own account kind.
    if (first) tree->Expand(first);
    return true;
}

void CAddDlg::Accept() {
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    const ui::HTREEITEM item = tree->GetSelectedItem();
    // Stored before the check below, so company_ counts as a choice only after IDOK.
    company_ = item ? ui::Text_ToGbk(tree->GetItemText(item)) : std::string();
    // A group header names no company: only a name below one is taken.
    if (!item || tree->GetParentItem(item) == nullptr) {
        Copy_Warn(u"请选择期货公司", this);
        return;
    }
    EndDialog(ui::IDOK);
}

bool CAddDlg::PreTranslateKey(const ui::KeyEvent& e) {
    if (e.virtualKey == ui::VK_RETURN) {
        Accept();
        return true;
    }
    return e.virtualKey == ui::VK_ESCAPE;
}
