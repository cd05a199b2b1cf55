/*
 * Builds two panes around tab controls: the build and find lists in one, two dialog pages in the
 * other. Rows enter the build list through AddBuildError, and a double click reads the script and
 * line back out of the row's cells, so those two methods must agree on the column order. Opening a
 * script and hiding the pane go through callbacks set from outside, and either may be unset.
 */
#include "editor/app/output_wnd.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <vector>

#include "editor/store/script_store.h"
#include "foundation/text_helpers.h"
#include "ui/menu.h"

using namespace Qt::StringLiterals;

namespace {

// Columns are numbered in the order given, and other methods address cells by these numbers.
// Moving a caption in the call means changing those indexes too.
void AddColumns(ui::ListCtrl& list, std::initializer_list<std::pair<const char16_t*, int>> columns) {
    list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    int col = 0;
    for (const auto& [caption, width] : columns)
        list.InsertColumn(col++, QString::fromUtf16(caption), ui::LVCFMT_LEFT, width);
}

QString KindText(int type) {
    std::vector<std::wstring> kinds;
    Script_GetKindTexts(kinds);
    // Only indicators (3) and strategies (4) have a kind text of their own.
    if (type == 3 && !kinds.empty()) return QString::fromStdWString(kinds[0]);
    if (type == 4 && kinds.size() > 1) return QString::fromStdWString(kinds[1]);
    return {};
}

} // namespace

// Returns -1 as soon as a child window cannot be created. The tab control comes first because it
// is the parent of both lists.
int COutputWnd::OnCreate() {
    if (!tabs_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this, kIdTabs)) return -1;
    if (!buildList_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), &tabs_, kIdBuildList)) return -1;
    if (!findList_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), &tabs_, kIdFindList)) return -1;
    UpdateFonts();
    tabs_.AddTab(buildList_, u"生成"_s);
    tabs_.AddTab(findList_, u"查找"_s);
    AddColumns(buildList_, {{u"描述", 400}, {u"行号", 50}, {u"名称", 80}, {u"类型", 80}});
    AddColumns(findList_, {{u"名称", 350}, {u"类型", 100}, {u"行号", 50}, {u"脚本", 80}});
    // The lists report to the tab control that holds them.
    tabs_.MapNotify(kIdBuildList, ui::kListDblClk, [this](const ui::ListItemActivate& hit) {
        if (hit.item >= 0) OnBuildListDoubleClick(hit.item);
    });
    tabs_.MapNotify(kIdBuildList, ui::kListRClick,
                    [this](const ui::ListItemActivate&) { OnListContextMenu(buildList_); });
    tabs_.MapNotify(kIdFindList, ui::kListRClick,
                    [this](const ui::ListItemActivate&) { OnListContextMenu(findList_); });
    const QRect client = GetClientRect();
    // Sizes the tabs explicitly, since a size message that came before they existed was skipped by
    // the check in OnSize.
    OnSize(0, client.width(), client.height());
    return 0;
}

void COutputWnd::OnSize(int type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    if (tabs_.IsWindow()) tabs_.MoveWindow(0, 0, cx, cy);
}

void COutputWnd::UpdateFonts() {
    const QFont font = QGuiApplication::font();
    buildList_.SetFont(font);
    findList_.SetFont(font);
}

void COutputWnd::AddBuildError(BuildErrorRow row) {
    // Row 0 puts the new entry on top. The returned index is used for the other cells, so they
    // land in the same row.
    const int item = buildList_.InsertItem(0, row.description);
    buildList_.SetItemText(item, 1, QString::number(row.line));
    buildList_.SetItemText(item, 2, row.scriptName);
    buildList_.SetItemText(item, 3, KindText(row.scriptType));
}

void COutputWnd::ClearBuildList() {
    buildList_.DeleteAllItems();
}

// Column 2 holds the script name and column 1 the line. A row without a line shows "0", which
// toInt turns back into 0, the value for no line. The name goes back to GBK, the form the callback
// expects.
void COutputWnd::OnBuildListDoubleClick(int item) {
    if (item < 0 || item >= buildList_.GetItemCount() || !onGoToLine) return;
    const QString name = buildList_.GetItemText(item, 2);
    onGoToLine(Fun_UnicodeToGbk(name.toStdWString()), buildList_.GetItemText(item, 1).toInt());
}

// Takes every row, not just the selected one, without the captions. Cells are separated by tabs
// and each row ends in a newline, so an empty list gives an empty string.
QString COutputWnd::ListText(const ui::ListCtrl& list) const {
    QString text;
    for (int item = 0; item < list.GetItemCount(); ++item) {
        QStringList cells;
        for (int col = 0; col < list.GetColumnCount(); ++col)
            cells << list.GetItemText(item, col);
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void COutputWnd::OnListContextMenu(ui::ListCtrl& list) {
    ui::Menu menu;
    menu.AppendMenu(ui::MF_STRING, kCmdCopy, u"复制(&C)"_s);
    menu.AppendMenu(ui::MF_STRING, kCmdClear, u"清除(&C)"_s);
    menu.AppendMenu(ui::MF_SEPARATOR, 0, {});
    menu.AppendMenu(ui::MF_STRING, kCmdHide, u"隐藏(&H)"_s);
    // With TPM_RETURNCMD the call hands back the chosen id, so the choice is handled right here
    // for the list that was clicked.
    const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, QCursor::pos(), this);
    if (command == kCmdCopy) {
        QGuiApplication::clipboard()->setText(ListText(list));
    } else if (command == kCmdClear) {
        list.DeleteAllItems();
    } else if (command == kCmdHide && onHide) {
        onHide();
    }
    list.SetFocus();
}

int CPolicyPropertiesWnd::OnCreate() {
    if (!tabs_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 300, 800), this, kIdTabs)) return -1;
    for (ui::Dialog* page : {static_cast<ui::Dialog*>(&info_), static_cast<ui::Dialog*>(&imports_)}) {
        // Qt::Widget drops the dialog's top-level window flags, so the page can sit inside a tab
        // instead of floating as its own window.
        page->GetWidget()->setWindowFlags(Qt::Widget);
        page->CreateModeless();
        page->MoveWindow(0, 0, 150, 800);
    }
    tabs_.AddTab(info_, u"策略信息"_s);
    tabs_.AddTab(imports_, u"多周期指标"_s);
    tabs_.SetActiveTab(0);
    const QRect client = GetClientRect();
    OnSize(0, client.width(), client.height());
    return 0;
}

void CPolicyPropertiesWnd::OnSize(int type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    if (tabs_.IsWindow()) tabs_.MoveWindow(0, 0, cx, cy);
}
