/*
 * Lists the child windows of an MDI area and lets the user activate or close the selected one.
 * Fill keeps the window pointers in the same order as the list rows, and Selected turns the
 * current row back into a pointer for the two button handlers. Activating ends the dialog, while
 * closing refills the list and leaves the dialog open.
 */
#include "editor/app/windows_dlg.h"

#include "ui/controls.h"
#include "ui/frame.h"

namespace {

const ui::ControlSpec kControls[] = {
    {CWindowsDlg::kIdList, ui::ControlKind::List, u"", ui::Place{0, 0, 3, 1}},
    {CWindowsDlg::kIdActivate, ui::ControlKind::Button, u"激活(&A)", ui::Place{0, 1}},
    {CWindowsDlg::kIdCloseWindow, ui::ControlKind::Button, u"关闭窗口(&C)", ui::Place{1, 1}},
    {ui::IDOK, ui::ControlKind::Button, u"确定", ui::Place{2, 1}},
};

const ui::DialogTemplate kTemplate{131, u"窗口", QSize(380, 220), kControls};

} // namespace

CWindowsDlg::CWindowsDlg(ui::MdiArea& mdi, ui::Wnd* parent) : Dialog(kTemplate, parent), mdi_(mdi) {
    MapCommand(kIdActivate, ui::BN_CLICKED, [this] {
        if (ui::Wnd* window = Selected()) {
            mdi_.ActivateChild(*window);
            EndDialog(ui::IDOK);
        }
    });
    MapCommand(kIdCloseWindow, ui::BN_CLICKED, [this] {
        if (ui::Wnd* window = Selected()) {
            mdi_.CloseChild(*window);
            // Rebuilds rows and pointers together, so that Selected cannot hand out the window
            // that was just closed.
            Fill();
        }
    });
}

bool CWindowsDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    Fill();
    return true;
}

void CWindowsDlg::Fill() {
    auto* list = GetItem<ui::ListBox>(kIdList);
    list->ResetContent();
    windows_ = mdi_.GetChildren();
    const ui::Wnd* active = mdi_.GetActiveChild();
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        list->AddString(mdi_.GetChildTitle(*windows_[i]));
        if (windows_[i] == active) list->SetCurSel(static_cast<int>(i));
    }
}

ui::Wnd* CWindowsDlg::Selected() const {
    const int index = GetItem<ui::ListBox>(kIdList)->GetCurSel();
    // With no row selected the index is negative; the result is then null and both buttons do
    // nothing.
    return index >= 0 && index < static_cast<int>(windows_.size()) ? windows_[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}
