#pragma once

#include <QImage>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/wnd.h"

class QMainWindow;
class QMdiArea;

namespace ui {

class Menu;

enum class DockSide { Left, Right, Top, Bottom };

// What a command's menu item and tool button show (the ON_UPDATE_COMMAND_UI answer).
struct CommandUi {
    bool enabled = true;
    bool checked = false;
};

// One button of a toolbar: its command (0: a separator) and its tooltip.
struct ToolButton {
    int id = 0;
    QString tip;
};

// A frame window (CFrameWndEx): a central window with docking panes (CDockablePane) round it
// and a status line.
class FrameWnd : public Wnd {
public:
    FrameWnd();
    ~FrameWnd() override;
    void SetCentralWnd(Wnd& wnd);
    // `fixed` panes can be resized only (no moving, floating or closing).
    bool AddDockPane(Wnd& pane, const QString& title, DockSide side, bool fixed = true);
    void ShowPane(Wnd& pane, bool show);
    // The width of a pane docked at the left or right (its height at the top or bottom).
    void SetPaneSize(Wnd& pane, int size);
    bool IsPaneVisible(const Wnd& pane) const;
    void SetStatusText(const QString& text);
    QString GetStatusText() const;

    // Status panes after the message pane (CMFCStatusBar indicators), counted from 1.
    void SetStatusPanes(int count);
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    void SetPaneWidth(int index, int width);

    // The menu bar: every popup item of `bar` becomes a menu of the bar, with its items and
    // sub-menus. Choosing an item posts WM_COMMAND (id, 0) to the frame.
    bool SetMenuBar(const Menu& bar);
    // A toolbar at the top: one button per command, its picture taken from `strip` (the
    // buttons' pictures side by side, `button` each, separators taking none); a button without
    // a picture shows its tooltip's text. A click posts WM_COMMAND (id, 0) to the frame.
    bool AddToolBar(const QString& title, const std::vector<ToolButton>& buttons, const QImage& strip,
                    const QSize& button);
    // A key that posts WM_COMMAND (id, 0) to the frame while the frame or a window in it is
    // active.
    void AddAccelerator(const QKeySequence& keys, int id);

    // Asked for each command before a menu opens and, for the toolbar, whenever
    // UpdateCommandUi runs (the frame runs it on a 250 ms timer, as MFC does when idle). Not set:
    // every command is enabled.
    std::function<CommandUi(int id)> onUpdateCommandUi;
    void UpdateCommandUi();
    // The state the menu bar and toolbar show for a command (after UpdateCommandUi).
    CommandUi GetCommandUi(int id) const;
    // Posts the command as a menu choice does; false when no menu item or button carries it.
    bool ChooseCommand(int id);

    // WM_ACTIVATE: the frame became the active window (true) or stopped being it.
    virtual void OnActivate(bool active);

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    // Tells OnActivate; goes before the frame does.
    std::unique_ptr<QObject> activationWatch_;
};

// The client of an MDI frame (CMDIFrameWndEx): child windows in frames of their own, or as tabs.
class MdiArea : public Wnd {
public:
    void SetTabbed(bool tabbed);
    bool AddChild(Wnd& child, const QString& title);
    bool ActivateChild(Wnd& child);
    void CloseChild(Wnd& child);
    Wnd* GetActiveChild() const;
    std::vector<Wnd*> GetChildren() const;
    QString GetChildTitle(const Wnd& child) const;

    // WM_MDIACTIVATE: a child became the active one (null: none is).
    std::function<void(Wnd* child)> onChildActivated;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnShowWindow(bool show) override;

private:
    void ApplyTabbed(bool tabbed);

    // Tabs asked for before the area was first shown: Qt's tabbed area never activates a lone
    // tab added while it is hidden, so the area takes tabs when it is shown.
    bool tabbedWhenShown_ = false;
};

} // namespace ui
