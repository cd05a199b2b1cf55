#pragma once

#include <QPoint>
#include <QString>
#include <set>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

// The small controls that carry clicks of the generator's panes to the main window: the indicator
// tree, the four condition lists and the parameter pane's spins. They send kGeneratorCommand to
// the window given as their target and read its answer.

// The tree of indicators by group. A click on a leaf sends 2030 with "group|indicator"; a second
// click on the indicator last sent is ignored (one text for every tree of the process) until the
// window refuses one.
class CTreeCtrlSysPolicy : public ui::TreeCtrl {
public:
    void SetTarget(ui::Wnd* target) { target_ = target; }
    // The reflected click: the item under the pointer (nullptr none).
    void OnClickItem(ui::HTREEITEM item);
    // Inserts a text as the last child of an item; deletes every child of an item.
    ui::HTREEITEM InsertChild(ui::HTREEITEM parent, const QString& text);
    void DeleteChildren(ui::HTREEITEM item);
    // The process-wide text of the last indicator sent (tests start from a clean one).
    static void ForgetLastClick();

private:
    ui::Wnd* target_ = nullptr;
};

// One condition list: rows of the row number and the entry text, each text once. Its menu
// deletes one entry (2026 "entry|kind") or all (2025 "kind"); a read-only list has no menu.
class CListCtrlPopupMenu : public ui::ListCtrl {
public:
    static constexpr int kMenuDelete = 32773;
    static constexpr int kMenuDeleteAll = 32774;

    void SetTarget(ui::Wnd* target) { target_ = target; }
    void SetKind(const QString& kind) { kind_ = kind; }
    const QString& Kind() const { return kind_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsReadOnly() const { return readOnly_; }

    // Appends the text as the last row unless the list holds it; false when it did.
    bool AddEntry(const QString& text);
    bool HasEntry(const QString& text) const { return entries_.count(text) != 0; }
    QStringList Entries() const; // column 1, top to bottom
    // The right click on `row` (-1 none) at a screen point: the menu and its command.
    void OnRightClick(int row, const QPoint& screenPoint);
    void DeleteRemembered();
    // Empties the list and tells the window (2025 with the kind), also when it was empty.
    void DeleteAll();
    void Renumber();

private:
    ui::Wnd* target_ = nullptr;
    bool readOnly_ = false;
    QString rememberedText_;
    int rememberedRow_ = -1;
    QString kind_;
    std::set<QString> entries_;
};

// The parameter pane's spin buttons: the plain spin.
using CMySpinButtonCtrl = ui::SpinButton;

// Shows a pane of the main window: a child window of its parent, not a window of its own.
void Generator_CreatePane(ui::Dialog& pane);

// The generator's debug lines: system/error/test_stratsmith.log below the program folder, one
// line per write; a file that cannot be opened loses the line.
void Generator_DebugText(const QString& text);
void Generator_DebugTimedLine(const char* text);
