/*
 * Fills the two list pages of the script chooser from the catalogue and turns a confirmed row into
 * a result. OnOK, reached from the button or from a double click on a page, copies the selected
 * row's texts into selection_; GetSelectedName and IsSelectedCompiled read that copy, so they
 * still answer after the dialog has ended. In import mode the same path also checks the row and
 * hands it to the import page before closing. Deleting starts from the same selection and then
 * refills both pages.
 */
#include "editor/tools/open_dlg.h"

#include <QWidget>

#include "editor/store/element_tables.h"
#include "editor/store/import_block.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_store.h"
#include "editor/tools/import_info_dlg.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "ui/list_ctrl.h"
#include "ui/seam.h"
#include "ui/tab_ctrl.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kUserSubTypeHidden = 4;
// Both shown in the list and compared in IsSelectedCompiled, so the two uses must share one text.
const QString kCompiledMark = u"√"_s;

const ui::ControlSpec kPageControls[] = {
    {ChildListDlg::kIdList, ui::ControlKind::ListCtrl, u"", {}, QRect(0, 0, 360, 300)},
};
const ui::DialogTemplate kPageTemplate{ChildListDlg::kIdd, u"", QSize(360, 300), kPageControls};

const ui::ControlSpec kControls[] = {
    {OpenDlg::kIdTab, ui::ControlKind::Tab, u"", {}, QRect(10, 10, 380, 340)},
    {OpenDlg::kIdOpenChinese, ui::ControlKind::Button, u"打开中文", {}, QRect(10, 360, 84, 28)},
    {OpenDlg::kIdDelete, ui::ControlKind::Button, u"删除", {}, QRect(122, 360, 84, 28)},
    {ui::IDOK, ui::ControlKind::Button, u"打开", {}, QRect(214, 360, 84, 28)},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(306, 360, 84, 28)},
};
const ui::DialogTemplate kTemplate{OpenDlg::kIdd, u"打开指标", QSize(400, 400), kControls};

// System rows pass 0 as `fourth`, so type 3 reads 系统公式 there; the same type with the user sub type
// is looked up as 2 and reads 用户公式.
QString TypeCaption(int type, int fourth) {
    // A formula row of the user's own reads as a user formula.
    return QString::fromStdWString(Script_TypeName(type == 3 && fourth == kUserScriptSubType ? 2 : type));
}

void Tell(const QString& text, ui::Wnd* owner) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

std::string Gbk(const QString& text) {
    return Fun_UnicodeToGbk(text.toStdWString());
}

} // namespace

ChildListDlg::ChildListDlg(ui::Wnd* parent) : Dialog(kPageTemplate, parent) {
    MapNotify(kIdList, ui::kListDblClk, [this](const ui::ListItemActivate& hit) {
        // A negative item is ignored, and a page without a handler does nothing.
        if (hit.item >= 0 && onDoubleClick) onDoubleClick();
    });
}

ui::ListCtrl& ChildListDlg::List() const {
    return *GetItem<ui::ListCtrl>(kIdList);
}

bool ChildListDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::ListCtrl& list = List();
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, u"名称"_s, ui::LVCFMT_LEFT, 180);
    list.InsertColumn(1, u"类型"_s, ui::LVCFMT_LEFT, 70);
    list.InsertColumn(2, u"已编译"_s, ui::LVCFMT_LEFT, 100);
    return true;
}

void ChildListDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    if (ui::Wnd* list = GetDlgItem(kIdList)) list->MoveWindow(0, 0, cx, cy);
}

void ChildListDlg::AddRow(const QString& name, int type, int compiled, int fourth) {
    ui::ListCtrl& list = List();
    // Inserting at index 0 reverses the order of the calls: A, B, C added in turn are shown as C,
    // B, A. The other columns must go to the index returned here.
    const int item = list.InsertItem(0, name);
    list.SetItemText(item, 1, TypeCaption(type, fourth));
    list.SetItemText(item, 2, compiled != 0 ? kCompiledMark : u"×"_s);
}

int ChildListDlg::GetSelectedRow(QStringList& texts) const {
    const ui::ListCtrl& list = List();
    const int item = list.GetSelectedItem();
    if (item < 0) return 0;
    // Index 0 becomes the name, 1 the type and 2 the compiled mark. The texts are appended, so the
    // caller clears the list first, as FillSelection does.
    for (int col = 0; col < list.GetColumnCount(); ++col)
        texts << list.GetItemText(item, col);
    return list.GetColumnCount();
}

// `importTarget` is not owned and must live through the dialog's run, because OnOK calls it.
OpenDlg::OpenDlg(ui::Wnd* parent, int mode, CDlgImportInfo* importTarget)
    : Dialog(kTemplate, parent), mode_(mode), importTarget_(importTarget) {
    MapCommand(kIdDelete, ui::BN_CLICKED, [this] { OnDelete(); });
    MapNotify(kIdTab, ui::kTcnSelChange, [this] { ShowTab(GetItem<ui::TabCtrl>(kIdTab)->GetCurSel()); });
}

OpenDlg::~OpenDlg() = default;

bool OpenDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto& tab = *GetItem<ui::TabCtrl>(kIdTab);
    tab.InsertItem(0, u"自编的策略"_s);
    tab.InsertItem(1, u"系统指标"_s);
    // The pages are children of the dialog and not of the tab, so the inner area (5 from the sides
    // and bottom, 25 from the top) is shifted by the tab's position.
    const QRect area = tab.GetClientRect();
    const QRect place =
        QRect(5, 25, area.width() - 10, area.height() - 30).translated(tab.GetWidget()->pos());
    for (auto& page : pages_) {
        page = std::make_unique<ChildListDlg>(this);
        // Embeds the page instead of giving it a window of its own. Qt hides a widget whose flags
        // change, so this comes before the page is created and shown.
        page->GetWidget()->setWindowFlags(Qt::Widget);
        page->CreateModeless();
        page->MoveWindow(place);
        page->onDoubleClick = [this] { OnOK(); };
    }
    pages_[0]->ShowWindow(ui::SW_SHOW);
    pages_[1]->ShowWindow(ui::SW_HIDE);
    EnableItem(kIdOpenChinese, false);
    ShowItem(kIdOpenChinese, false);
    // Needs both entries of pages_, so it has to follow the loop.
    UpdateDisplay();
    SetWindowText(u"打开指标"_s);
    if (mode_ == kModeImport) {
        ShowItem(kIdDelete, false);
        tab.SetCurSel(1);
        // Called directly, so the page switch does not depend on SetCurSel sending a change
        // notification.
        ShowTab(1);
    }
    return true;
}

// An index other than 0 or 1 hides both pages.
void OpenDlg::ShowTab(int index) {
    for (int i = 0; i < 2; ++i)
        pages_[i]->ShowWindow(i == index ? ui::SW_SHOW : ui::SW_HIDE);
}

void OpenDlg::UpdateDisplay() {
    for (auto& page : pages_)
        page->List().DeleteAllItems();
    std::vector<ScriptFuncInfo> rows;
    Script_GetUserIndicators(rows);
    for (const ScriptFuncInfo& row : rows) {
        if (row.subType == kUserSubTypeHidden) continue;
        File_Log("OpenDlg::UpdateDisplay", "策略名称=%s", Fun_UnicodeToGbk(row.displayname).c_str());
        pages_[0]->AddRow(QString::fromStdWString(row.displayname), row.type, row.compiled, row.subType);
    }
    // Keeps the user's rows off the system page, whether the next call appends or replaces.
    rows.clear();
    Script_GetSystemIndicators(rows);
    for (const ScriptFuncInfo& row : rows)
        pages_[1]->AddRow(QString::fromStdWString(row.displayname), row.type, row.compiled, 0);
    // Built here and not read from the catalogue. Added last, it ends up on top, and its compiled
    // value of 1 lets it pass the import check.
    pages_[1]->AddRow(u"K线"_s, 3, 1, 0);
}

QString OpenDlg::GetSelectedName() const {
    return selection_.isEmpty() ? QString() : selection_.front();
}

// Before a row has been taken selection_ is empty, and the size check makes the answer false.
bool OpenDlg::IsSelectedCompiled() const {
    return selection_.size() > 2 && selection_[2] == kCompiledMark;
}

bool OpenDlg::FillSelection() {
    selection_.clear();
    // Without a current tab the index is negative, and the first page is used.
    const int tab = std::max(0, GetItem<ui::TabCtrl>(kIdTab)->GetCurSel());
    return pages_[tab]->GetSelectedRow(selection_) > 0;
}

void OpenDlg::OnOK() {
    // Each refusal below returns without EndDialog, so the dialog stays open for another choice.
    if (!FillSelection()) {
        Tell(u"尚未选择任何项, 请先选择列表框中某一项后再操作."_s, this);
        return;
    }
    if (mode_ == kModeImport) {
        if (!IsSelectedCompiled()) {
            Tell(u"没有编译，不能选择！"_s, this);
            return;
        }
        if (importTarget_ != nullptr) {
            // Asked before AddIndicator, whose false is reported as a duplicate; a full page would
            // otherwise get the wrong message.
            if (importTarget_->IsFull()) {
                Tell(u"导入数不允许超过5个。"_s, this);
                return;
            }
            ImportInfoRow row;
            row.name = Gbk(GetSelectedName());
            Script_GetImportIndicatorUsage(row.name, "", row.inputParams, row.furtherText);
            // Works on the inputParams filled by the call above and replaces them, so the order of
            // the two calls matters.
            row.inputParams = Script_GetImportIndicatorCall(row.name, row.inputParams);
            if (!importTarget_->AddIndicator(row)) {
                Tell(u"不能重复插入。"_s, this);
                return;
            }
        }
    }
    EndDialog(ui::IDOK);
}

void OpenDlg::OnDelete() {
    if (!FillSelection()) return;
    if (GetSelectedName().isEmpty()) {
        Tell(u"请先选择"_s, this);
        return;
    }
    if (ui::MessageBox(u"确定删除？"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OKCANCEL, this) !=
        ui::IDOK)
        return;
    // The lists are refilled only on success. selection_ keeps the deleted row's texts until the
    // next FillSelection.
    if (Script_DeleteIndicator(GetSelectedName().toStdWString()) == 1) UpdateDisplay();
}
