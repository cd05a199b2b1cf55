/*
 * Turns clicks on the indicator tree and the condition lists into kGeneratorCommand messages for
 * the target window. The tree suppresses repeated clicks through one process-wide text, which a
 * refusal clears. A list keeps its rows and a set of their texts in step, changes itself first and
 * then tells the target, so the model follows the display. Without a target the controls still
 * work but send nothing.
 */
#include "generator/app/policy_controls.h"

#include "foundation/debug_log.h"
#include "foundation/file_helpers.h"
#include "generator/app/generator_command.h"
#include "ui/menu.h"

#include <QWidget>
#include "ui/text.h"

namespace {

constexpr const char* kDebugFile = "system/error/test_stratsmith.log";

QString& LastClicked() {
    static QString text; // one for every tree, for the life of the process
    return text;
}

} // namespace

void Generator_DebugText(const QString& text) {
    DebugLog log;
    log.Open(File_GetFullPath(kDebugFile));
    log.WriteLine(ui::Text_ToGbk(text));
}

void Generator_DebugTimedLine(const char* text) {
    DebugLog log;
    log.Open(File_GetFullPath(kDebugFile));
    log.WriteTimedLine(text);
}

void Generator_CreatePane(ui::Dialog& pane) {
    // As a plain Qt widget the pane is embedded in its parent instead of floating as a top-level
    // window; the flag is set before the pane is created.
    pane.GetWidget()->setWindowFlags(Qt::Widget);
    pane.CreateModeless();
}

// ---- CTreeCtrlSysPolicy ----

void CTreeCtrlSysPolicy::ForgetLastClick() {
    LastClicked().clear();
}

void CTreeCtrlSysPolicy::OnClickItem(ui::HTREEITEM item) {
    // An item with children is a group, not an indicator.
    if (item == nullptr || ItemHasChildren(item)) return;
    const QString text = GetItemText(item);
    // The comparison covers the leaf text without its group, so an indicator listed under two
    // groups counts as the same one.
    if (text == LastClicked()) return;
    // Stored before sending, so a further click on this item while the window is still answering
    // is ignored.
    LastClicked() = text;
    const QString parent = GetItemText(GetParentItem(item));
    if (target_ == nullptr) return;
    const std::intptr_t answer =
        ui::SendMessage(target_, kGeneratorCommand, kCmdChooseIndicator, parent + u'|' + text);
    if (answer == kCommandRefused) LastClicked().clear(); // the same item may be clicked again
}

ui::HTREEITEM CTreeCtrlSysPolicy::InsertChild(ui::HTREEITEM parent, const QString& text) {
    return InsertItem(text, parent);
}

void CTreeCtrlSysPolicy::DeleteChildren(ui::HTREEITEM item) {
    // The first child is fetched anew each round, since a deleted item's handle cannot lead to its
    // sibling.
    while (ui::HTREEITEM child = GetChildItem(item))
        DeleteItem(child);
}

// ---- CListCtrlPopupMenu ----

bool CListCtrlPopupMenu::AddEntry(const QString& text) {
    // The set decides on duplicates, so a text already present adds no row.
    if (!entries_.insert(text).second) return false;
    const int row = InsertItem(GetItemCount(), QString());
    Generator_DebugText(QStringLiteral("add item str:") + text);
    SetItemText(row, 1, text);
    Renumber();
    return true;
}

QStringList CListCtrlPopupMenu::Entries() const {
    QStringList texts;
    for (int i = 0; i < GetItemCount(); ++i)
        texts << GetItemText(i, 1);
    return texts;
}

void CListCtrlPopupMenu::Renumber() {
    for (int i = 0; i < GetItemCount(); ++i)
        SetItemText(i, 0, QString::number(i + 1));
}

void CListCtrlPopupMenu::OnRightClick(int row, const QPoint& screenPoint) {
    if (readOnly_ || row < 0 || row >= GetItemCount()) return;
    // The row and its text are remembered before the menu opens, because DeleteRemembered takes no
    // arguments and works from these two.
    rememberedRow_ = row;
    rememberedText_ = GetItemText(row, 1);
    ui::Menu menu;
    menu.AppendMenu(ui::MF_STRING, kMenuDelete, QStringLiteral("删除"));
    menu.AppendMenu(ui::MF_STRING, kMenuDeleteAll, QStringLiteral("删除所有"));
    // The chosen command comes back as the result; a dismissed menu matches neither branch.
    const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, screenPoint, this);
    if (command == kMenuDelete)
        DeleteRemembered();
    else if (command == kMenuDeleteAll)
        DeleteAll();
}

void CListCtrlPopupMenu::DeleteRemembered() {
    if (rememberedRow_ < 0 || rememberedRow_ >= GetItemCount()) return;
    entries_.erase(rememberedText_);
    Generator_DebugText(QStringLiteral("delete item str:") + rememberedText_);
    DeleteItem(rememberedRow_);
    // Forgetting the row makes a second DeleteRemembered do nothing until the next right click.
    // The text stays, as the message below still needs it.
    rememberedRow_ = -1;
    Renumber();
    if (target_ != nullptr)
        ui::SendMessage(target_, kGeneratorCommand, kCmdDeleteEntry, rememberedText_ + u'|' + kind_);
}

void CListCtrlPopupMenu::DeleteAll() {
    DeleteAllItems();
    entries_.clear();
    Generator_DebugTimedLine("clear str set");
    if (target_ != nullptr) ui::SendMessage(target_, kGeneratorCommand, kCmdClearList, kind_);
}
