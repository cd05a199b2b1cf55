/*
 * Lets the user manage the container's pages and pick a template for a new one. The page dialog
 * fills its two lists from the container's manager; after that the container changes the stored
 * pages and the handler repeats the change in the list boxes. Delete and rename act on the list
 * that has a selection, the full list first. The container writes its page list when the dialog
 * window is destroyed. The template dialog draws each template with the page layout functions and
 * adds the chosen page.
 */
#include "terminal/workspace/page_dialogs.h"

#include <QPainter>
#include <algorithm>

#include "terminal/workspace/zep_wnd.h"
#include "ui/controls.h"
#include "ui/seam.h"

namespace {

using Dlg = CSaveAlterPageDlg;

const ui::ControlSpec kPageControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"页面名称：", ui::Place{0, 0}},
    {Dlg::kIdName, ui::ControlKind::Edit, u"", ui::Place{0, 1, 1, 3}, {}, ui::WS_DISABLED},
    {Dlg::kIdAllHeading, ui::ControlKind::Edit, u"", ui::Place{1, 0, 1, 2}, {}, ui::WS_DISABLED},
    {Dlg::kIdShownHeading, ui::ControlKind::Edit, u"", ui::Place{1, 3, 1, 1}, {}, ui::WS_DISABLED},
    {Dlg::kIdAll, ui::ControlKind::List, u"", ui::Place{2, 0, 6, 2}},
    {Dlg::kIdAdd, ui::ControlKind::Button, u"选入>>", ui::Place{2, 2}},
    {Dlg::kIdRemove, ui::ControlKind::Button, u"<<选出", ui::Place{3, 2}},
    {Dlg::kIdUp, ui::ControlKind::Button, u"上移", ui::Place{4, 2}},
    {Dlg::kIdDown, ui::ControlKind::Button, u"下移", ui::Place{5, 2}},
    {Dlg::kIdRename, ui::ControlKind::Button, u"改名", ui::Place{6, 2}},
    {Dlg::kIdDelete, ui::ControlKind::Button, u"删除", ui::Place{7, 2}},
    {Dlg::kIdShown, ui::ControlKind::List, u"", ui::Place{2, 3, 6, 1}},
    {Dlg::kIdSaveName, ui::ControlKind::Button, u"保存修改名称", ui::Place{8, 1}},
    {Dlg::kIdQuit, ui::ControlKind::Button, u"退出", ui::Place{8, 3}},
};
const ui::DialogTemplate kPageTemplate{Dlg::kIdd, u"保存/修改页面", QSize(460, 400), kPageControls};

const ui::DialogTemplate kTemplateTemplate{CTemplateDlg::kIdd, u"多屏模板", QSize(170, 290), {}};

QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The index after removing entry s of a list that had `count` entries.
int SelectionAfterRemoval(int s, int count) {
    // Removing the last of four entries (s = 3, count = 4) selects 2, while removing entry 1 keeps
    // 1, where the next entry has moved up. With a single entry the index stays 0.
    return s == count - 1 && count > 1 ? s - 1 : s;
}

} // namespace

CSaveAlterPageDlg::CSaveAlterPageDlg(CZEPWnd& container, ui::Wnd* parent)
    : Dialog(kPageTemplate, parent), container_(container) {
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] { AddShown(); });
    MapCommand(kIdRemove, ui::BN_CLICKED, [this] { RemoveShown(); });
    // Move(+1) goes towards the front of the list and Move(-1) towards the end, the same sign the
    // container's MoveShown takes.
    MapCommand(kIdUp, ui::BN_CLICKED, [this] { Move(+1); });
    MapCommand(kIdDown, ui::BN_CLICKED, [this] { Move(-1); });
    MapCommand(kIdRename, ui::BN_CLICKED, [this] { StartRename(); });
    MapCommand(kIdDelete, ui::BN_CLICKED, [this] { Delete(); });
    MapCommand(kIdSaveName, ui::BN_CLICKED, [this] { SaveName(); });
    MapCommand(kIdQuit, ui::BN_CLICKED, [this] { EndDialog(ui::IDOK); });
    // Selecting in one list clears the other and names the page in the edit.
    const auto selected = [this](ui::ListBox* (CSaveAlterPageDlg::*self)() const,
                                 ui::ListBox* (CSaveAlterPageDlg::*other)() const) {
        ui::ListBox* list = (this->*self)();
        (this->*other)()->SetCurSel(-1);
        if (list->GetCurSel() >= 0) SetDlgItemText(kIdName, list->GetText(list->GetCurSel()));
    };
    // Capturing by copy keeps the helper alive in the handler after the constructor has returned.
    MapCommand(kIdAll, ui::LBN_SELCHANGE,
               [=] { selected(&CSaveAlterPageDlg::All, &CSaveAlterPageDlg::Shown); });
    MapCommand(kIdShown, ui::LBN_SELCHANGE,
               [=] { selected(&CSaveAlterPageDlg::Shown, &CSaveAlterPageDlg::All); });
}

CSaveAlterPageDlg::~CSaveAlterPageDlg() {
    // The window is destroyed here, while this class still exists, so that OnDestroy reaches this
    // override and container_ can be used. In the base destructor the virtual call would no longer
    // come here.
    if (IsWindow()) DestroyWindow();
}

ui::ListBox* CSaveAlterPageDlg::All() const {
    return GetItem<ui::ListBox>(kIdAll);
}
ui::ListBox* CSaveAlterPageDlg::Shown() const {
    return GetItem<ui::ListBox>(kIdShown);
}

void CSaveAlterPageDlg::Warn(const char16_t* text) {
    ui::MessageBox(Text(text), Text(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING, this);
}

bool CSaveAlterPageDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const _CWorkSpaceManager& m = container_.Manager();
    if (!m.m_arryWorkSpaceShow.empty()) SetDlgItemText(kIdName, m.m_arryWorkSpaceShow.front());
    SetDlgItemText(kIdAllHeading, Text(u"所有页面"));
    SetDlgItemText(kIdShownHeading, Text(u"书签页面"));
    for (const QString& name : m.m_arryWorkSpace)
        All()->AddString(name);
    for (const QString& name : m.m_arryWorkSpaceShow)
        Shown()->AddString(name);
    GetDlgItem(kIdRename)->SetToolTip(Text(u"请在页面名称修改"));
    return true;
}

void CSaveAlterPageDlg::OnDestroy() {
    container_.SaveWorkSpaceList();
    Dialog::OnDestroy();
}

void CSaveAlterPageDlg::AddShown() {
    const int s = All()->GetCurSel();
    if (s < 0) return;
    const QString name = All()->GetText(s);
    // A duplicate is checked before the limit, so a page that is already bookmarked gets that
    // message even when the list is full.
    auto& m = container_.Manager();
    if (std::find(m.m_arryWorkSpaceShow.begin(), m.m_arryWorkSpaceShow.end(), name) !=
        m.m_arryWorkSpaceShow.end()) {
        Warn(u"页面已存在");
        return;
    }
    if (Shown()->GetCount() >= kMaxShownPages) {
        Warn(u"最多选入20个页面，请先删除或选出一些页面再操作");
        return;
    }
    if (std::find(m.m_arryWorkSpace.begin(), m.m_arryWorkSpace.end(), name) != m.m_arryWorkSpace.end())
        m.m_arryWorkSpaceShow.push_back(name);
    Shown()->AddString(name);
}

void CSaveAlterPageDlg::RemoveShown() {
    const int s = Shown()->GetCurSel();
    if (s < 0) return;
    const int count = Shown()->GetCount();
    const QString name = Shown()->GetText(s);
    // The only bookmark keeps its row, since the container refuses to remove it and tells the
    // user.
    if (count > 1) Shown()->DeleteString(s);
    container_.RemoveShown(name);
    Shown()->SetCurSel(SelectionAfterRemoval(s, count));
}

void CSaveAlterPageDlg::Move(int step) {
    const int s = Shown()->GetCurSel();
    // With step +1 entry 2 goes to 1. Entry 0 would go to -1, and that is refused, as is a move
    // past the end.
    const int to = s - step;
    if (s < 0 || to < 0 || to >= Shown()->GetCount()) return;
    const QString name = Shown()->GetText(s);
    container_.MoveShown(name, step);
    Shown()->DeleteString(s);
    // After the deletion the target index counts in the shortened list, which is what puts the
    // entry at its new place in both directions.
    Shown()->InsertString(to, name);
    Shown()->SetCurSel(to);
}

void CSaveAlterPageDlg::StartRename() {
    if (All()->GetCurSel() < 0 && Shown()->GetCurSel() < 0) {
        Warn(u"请先选择要改名的页面");
        return;
    }
    GetDlgItem(kIdName)->EnableWindow(true);
    // The edit also shows the selected page's name, so SaveName acts only after this flag has been
    // set.
    renaming_ = true;
}

void CSaveAlterPageDlg::Delete() {
    ui::ListBox* list = All()->GetCurSel() >= 0 ? All() : Shown();
    ui::ListBox* other = list == All() ? Shown() : All();
    const int s = list->GetCurSel();
    if (s < 0) {
        Warn(u"请先选择要删除的页面");
        return;
    }
    const int count = list->GetCount();
    const QString name = list->GetText(s);
    if (container_.DeleteWorkSpace(name)) {
        list->DeleteString(s);
        // Running from the end keeps the indices still to be visited unchanged when a row goes.
        for (int i = other->GetCount() - 1; i >= 0; --i)
            if (other->GetText(i) == name) other->DeleteString(i);
    }
    list->SetCurSel(SelectionAfterRemoval(s, count));
}

void CSaveAlterPageDlg::SaveName() {
    if (!renaming_) return;
    const QString newName = GetDlgItemText(kIdName);
    ui::ListBox* list = All()->GetCurSel() >= 0 ? All() : Shown();
    ui::ListBox* other = list == All() ? Shown() : All();
    const int s = list->GetCurSel();
    if (s < 0) {
        renaming_ = false;
        return;
    }
    if (newName.isEmpty()) {
        // The rename stays pending after a refused name, so the user can correct it and save
        // again.
        Warn(u"页面名称不能为空");
        return;
    }
    if (!Page_IsValidName(newName)) {
        Warn(u"页面名称不能包含符号");
        return;
    }
    const QString oldName = list->GetText(s);
    if (container_.RenameWorkSpace(oldName, newName) != 0) {
        for (int i = 0; i < other->GetCount(); ++i)
            if (other->GetText(i) == oldName) {
                // Delete and insert at the same index replace the row in place, so the order of
                // the list is kept.
                other->DeleteString(i);
                other->InsertString(i, newName);
            }
        list->DeleteString(s);
        list->InsertString(s, newName);
        list->SetCurSel(s);
        GetDlgItem(kIdName)->EnableWindow(false);
    }
    renaming_ = false;
}

CTemplateDlg::CTemplateDlg(CZEPWnd& container, ui::Wnd* parent)
    : Dialog(kTemplateTemplate, parent), container_(container) {}

QPixmap CTemplateDlg::TemplatePicture(int templateNo) {
    constexpr int kW = 57;
    constexpr int kH = 40;
    WorkSpace page;
    // drawRect with a one-pixel pen covers one pixel more than the given width and height, so a
    // layout of 56 x 39 fills the 57 x 40 picture with its outer borders visible.
    Layout_BuildTemplate(page, templateNo, kW - 1, kH - 1);
    const auto rects = Layout_CalcPaneRects(page, kW - 1, kH - 1, false, 0).value_or(std::vector<PaneRect>{});
    QPixmap picture(kW, kH);
    picture.fill(Qt::black);
    QPainter dc(&picture);
    dc.setPen(QPen(Qt::white, 1));
    for (const PaneRect& r : rects)
        dc.drawRect(r.left, r.top, r.Width(), r.Height());
    return picture;
}

bool CTemplateDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (int i = 0; i < 10; ++i) {
        auto* button = new ui::Button;
        const int left = i % 2 == 0 ? 20 : 90;
        // Two columns of five rows: button 7 gets left 90 and top 3 * 50 + 20 = 170.
        const int top = (i / 2 % 5) * 50 + 20;
        button->Create({}, ui::WS_VISIBLE, QRect(left, top, 57, 40), this, kFirstButton + i);
        button->SetIcon(TemplatePicture(i));
        buttons_.emplace_back(button);
        // The click does not end the dialog, so several pages can be added in one go.
        MapCommand(kFirstButton + i, ui::BN_CLICKED, [this, i] { container_.AddNewPage(i); });
    }
    return true;
}
