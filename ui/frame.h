#pragma once

#include <QString>
#include <vector>

#include "ui/wnd.h"

class QMainWindow;
class QMdiArea;

namespace ui {

enum class DockSide { Left, Right, Top, Bottom };

// A frame window (CFrameWndEx): a central window with docking panes (CDockablePane) round it
// and a status line.
class FrameWnd : public Wnd {
public:
    void SetCentralWnd(Wnd& wnd);
    // `fixed` panes can be resized only (no moving, floating or closing).
    bool AddDockPane(Wnd& pane, const QString& title, DockSide side, bool fixed = true);
    void ShowPane(Wnd& pane, bool show);
    // The width of a pane docked at the left or right (its height at the top or bottom).
    void SetPaneSize(Wnd& pane, int size);
    bool IsPaneVisible(const Wnd& pane) const;
    void SetStatusText(const QString& text);
    QString GetStatusText() const;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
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

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
};

} // namespace ui
