#include "ui/frame.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "ui/wnd_internal.h"

namespace ui {

namespace {

QDockWidget* DockOf(const Wnd& pane) {
    QWidget* widget = pane.GetWidget();
    return widget != nullptr ? qobject_cast<QDockWidget*>(widget->parentWidget()) : nullptr;
}

Qt::DockWidgetArea AreaOf(DockSide side) {
    switch (side) {
    case DockSide::Left:
        return Qt::LeftDockWidgetArea;
    case DockSide::Right:
        return Qt::RightDockWidgetArea;
    case DockSide::Top:
        return Qt::TopDockWidgetArea;
    default:
        return Qt::BottomDockWidgetArea;
    }
}

} // namespace

QWidget* FrameWnd::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new QMainWindow(parent);
}

bool FrameWnd::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QMainWindow*>(widget) != nullptr;
}

void FrameWnd::SetCentralWnd(Wnd& wnd) {
    if (wnd.GetWidget() != nullptr) static_cast<QMainWindow*>(GetWidget())->setCentralWidget(wnd.GetWidget());
}

bool FrameWnd::AddDockPane(Wnd& pane, const QString& title, DockSide side, bool fixed) {
    if (pane.GetWidget() == nullptr) return false;
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    auto* dock = new QDockWidget(title, frame);
    if (fixed) dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(pane.GetWidget());
    frame->addDockWidget(AreaOf(side), dock);
    return true;
}

void FrameWnd::ShowPane(Wnd& pane, bool show) {
    if (QDockWidget* dock = DockOf(pane)) dock->setVisible(show);
}

void FrameWnd::SetPaneSize(Wnd& pane, int size) {
    QDockWidget* dock = DockOf(pane);
    if (dock == nullptr) return;
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    const Qt::DockWidgetArea area = frame->dockWidgetArea(dock);
    const Qt::Orientation orientation =
        area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? Qt::Vertical : Qt::Horizontal;
    frame->resizeDocks({dock}, {size}, orientation);
}

bool FrameWnd::IsPaneVisible(const Wnd& pane) const {
    const QDockWidget* dock = DockOf(pane);
    return dock != nullptr && !dock->isHidden();
}

void FrameWnd::SetStatusText(const QString& text) {
    static_cast<QMainWindow*>(GetWidget())->statusBar()->showMessage(text);
}

QString FrameWnd::GetStatusText() const {
    return static_cast<QMainWindow*>(GetWidget())->statusBar()->currentMessage();
}

QWidget* MdiArea::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new QMdiArea(parent);
}

bool MdiArea::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QMdiArea*>(widget) != nullptr;
}

void MdiArea::SetTabbed(bool tabbed) {
    auto* area = static_cast<QMdiArea*>(GetWidget());
    area->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    area->setTabsClosable(tabbed);
    area->setTabsMovable(tabbed);
}

bool MdiArea::AddChild(Wnd& child, const QString& title) {
    if (child.GetWidget() == nullptr) return false;
    QMdiSubWindow* frame = static_cast<QMdiArea*>(GetWidget())->addSubWindow(child.GetWidget());
    frame->setAttribute(Qt::WA_DeleteOnClose); // closing an MDI child destroys it
    frame->setWindowTitle(title);
    frame->show();
    return true;
}

namespace {

QMdiSubWindow* FrameOf(const Wnd& child) {
    QWidget* widget = child.GetWidget();
    return widget != nullptr ? qobject_cast<QMdiSubWindow*>(widget->parentWidget()) : nullptr;
}

} // namespace

bool MdiArea::ActivateChild(Wnd& child) {
    QMdiSubWindow* frame = FrameOf(child);
    if (frame == nullptr) return false;
    static_cast<QMdiArea*>(GetWidget())->setActiveSubWindow(frame);
    return true;
}

void MdiArea::CloseChild(Wnd& child) {
    // The frame closes and deletes itself with the child, as an MDI child is destroyed.
    if (QMdiSubWindow* frame = FrameOf(child)) frame->close();
}

Wnd* MdiArea::GetActiveChild() const {
    const QMdiSubWindow* frame = static_cast<QMdiArea*>(GetWidget())->activeSubWindow();
    return frame != nullptr ? Wnd_FromWidget(frame->widget()) : nullptr;
}

std::vector<Wnd*> MdiArea::GetChildren() const {
    std::vector<Wnd*> children;
    for (const QMdiSubWindow* frame : static_cast<QMdiArea*>(GetWidget())->subWindowList()) {
        if (Wnd* child = Wnd_FromWidget(frame->widget())) children.push_back(child);
    }
    return children;
}

} // namespace ui
