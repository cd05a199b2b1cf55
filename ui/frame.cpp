/*
 * Turns menu items, tool buttons and shortcut keys into posted WM_COMMAND messages, and arranges
 * docking panes and MDI children on Qt's main window and MDI area. Command actions and status
 * panes are marked with dynamic properties and found again by searching the frame's children, so
 * no separate list is kept. A 250 ms timer and the opening of a menu run UpdateCommandUi, which
 * asks onUpdateCommandUi for the state of the command actions. A docked pane or MDI child is
 * reached from its Wnd through the parent of its widget.
 */
#include "ui/frame.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "ui/menu.h"
#include "ui/wnd_internal.h"

namespace ui {

namespace {

// AddDockPane puts the pane's widget directly inside its dock, so the widget's parent is the dock.
// Null means that the pane has no widget or is not docked.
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

// CommandOf reads the first of these properties and StatusPanes the second. The third lets
// UpdateCommandUi tell a menu item from a tool button.
constexpr const char* kCommandProperty = "suiteCommand";
constexpr const char* kPaneProperty = "suitePane";
constexpr const char* kMenuItemProperty = "suiteMenuItem";

// Tells the frame of its activation (WM_ACTIVATE).
class ActivationWatch : public QObject {
public:
    // Not a child of the frame's widget: the frame owns it and lets it go first.
    ActivationWatch(QObject* frameWidget, FrameWnd& frame) : widget_(frameWidget), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ &&
            (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
            frame_.OnActivate(event->type() == QEvent::WindowActivate);
        // False lets the frame's widget handle the event as well.
        return false;
    }

private:
    QObject* widget_;
    FrameWnd& frame_;
};

// An action without the property, such as a separator, gives 0, and so does an item whose own id
// is 0. CommandActions leaves out both.
int CommandOf(const QAction* action) {
    const QVariant id = action->property(kCommandProperty);
    return id.isValid() ? id.toInt() : 0;
}

// The frame's command actions: those of the menu bar with its menus, and of its toolbars.
QList<QAction*> CommandActions(QMainWindow* frame) {
    QList<QAction*> actions;
    for (QAction* action : frame->findChildren<QAction*>())
        if (CommandOf(action) != 0) actions.push_back(action);
    return actions;
}

// Sorted by the number SetStatusPanes gave them, so that pane n is at list position n - 1 whatever
// order the search returns. statusBar() creates the bar when the frame has none yet.
QList<QLabel*> StatusPanes(QMainWindow* frame) {
    QList<QLabel*> panes;
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
        if (label->property(kPaneProperty).isValid()) panes.push_back(label);
    std::sort(panes.begin(), panes.end(), [](const QLabel* a, const QLabel* b) {
        return a->property(kPaneProperty).toInt() < b->property(kPaneProperty).toInt();
    });
    return panes;
}

} // namespace

QWidget* FrameWnd::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new QMainWindow(parent);
}

FrameWnd::FrameWnd() = default;

FrameWnd::~FrameWnd() = default;

void FrameWnd::OnAttached() {
    QWidget* frame = GetWidget();
    activationWatch_ = std::make_unique<ActivationWatch>(frame, *this);
    frame->installEventFilter(activationWatch_.get());
    auto* idle = new QTimer(frame);
    QObject::connect(idle, &QTimer::timeout, SignalContext(), [this] { UpdateCommandUi(); });
    idle->start(250);
}

void FrameWnd::OnActivate(bool /*active*/) {}

void FrameWnd::SetStatusPanes(int count) {
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    // Deleted at once and not later: a label still waiting for deletion would be found by
    // StatusPanes and shift the positions. A count of 0 just removes the old panes.
    for (QLabel* pane : StatusPanes(frame))
        delete pane;
    for (int index = 1; index <= count; ++index) {
        auto* pane = new QLabel(frame->statusBar());
        pane->setProperty(kPaneProperty, index);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        frame->statusBar()->addPermanentWidget(pane);
    }
}

void FrameWnd::SetPaneText(int index, const QString& text) {
    const QList<QLabel*> panes = StatusPanes(static_cast<QMainWindow*>(GetWidget()));
    if (index >= 1 && index <= panes.size()) panes[index - 1]->setText(text);
}

QString FrameWnd::GetPaneText(int index) const {
    const QList<QLabel*> panes = StatusPanes(static_cast<QMainWindow*>(GetWidget()));
    return index >= 1 && index <= panes.size() ? panes[index - 1]->text() : QString();
}

void FrameWnd::SetPaneWidth(int index, int width) {
    const QList<QLabel*> panes = StatusPanes(static_cast<QMainWindow*>(GetWidget()));
    if (index < 1 || index > panes.size()) return;
    // At least as wide as its text, as a pane of CMFCStatusBar grows with SBPS_STRETCH off.
    panes[index - 1]->setMinimumWidth(width);
}

namespace {

// Copies one level of the source menu and calls itself for sub-menus. A popup item without a
// submenu ends in the last branch and becomes an ordinary item. Only that branch calls bind, which
// gives the action its id and click handling.
void FillMenu(QMenu* target, const Menu& source, const std::function<void(QAction*, int)>& bind) {
    for (int pos = 0; pos < source.GetMenuItemCount(); ++pos) {
        const MenuItemInfo* item = source.GetItem(pos);
        if ((item->flags & MF_SEPARATOR) != 0) {
            target->addSeparator();
        } else if ((item->flags & MF_POPUP) != 0 && item->submenu != nullptr) {
            FillMenu(target->addMenu(item->text), *item->submenu, bind);
        } else {
            bind(target->addAction(item->text), item->id);
        }
    }
}

} // namespace

// The frame takes ownership of the new bar and drops the one it had. Top-level items that are not
// popups are passed over. aboutToShow is connected for the top-level menus alone, because
// UpdateCommandUi reaches the actions of sub-menus too.
bool FrameWnd::SetMenuBar(const Menu& bar) {
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    auto* menuBar = new QMenuBar(frame);
    const auto bind = [this](QAction* action, int id) {
        action->setProperty(kCommandProperty, id);
        action->setProperty(kMenuItemProperty, true);
        QObject::connect(action, &QAction::triggered, SignalContext(), [this, id] { ChooseCommand(id); });
    };
    for (int pos = 0; pos < bar.GetMenuItemCount(); ++pos) {
        const MenuItemInfo* item = bar.GetItem(pos);
        if ((item->flags & MF_POPUP) == 0 || item->submenu == nullptr) continue;
        QMenu* menu = menuBar->addMenu(item->text);
        FillMenu(menu, *item->submenu, bind);
        // Every menu asks for its items' state as it opens, as WM_INITMENUPOPUP does.
        QObject::connect(menu, &QMenu::aboutToShow, SignalContext(), [this] { UpdateCommandUi(); });
    }
    frame->setMenuBar(menuBar);
    return true;
}

bool FrameWnd::AddToolBar(const QString& title, const std::vector<ToolButton>& buttons, const QImage& strip,
                          const QSize& button) {
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    auto* bar = new QToolBar(title, frame);
    bar->setMovable(false);
    bar->setIconSize(button);
    // Counts pictures, not entries, as separators have none. With 16-pixel-wide buttons and the
    // entries command, separator, command, the second command takes its picture from x = 16.
    int picture = 0;
    for (const ToolButton& entry : buttons) {
        if (entry.id == 0) {
            bar->addSeparator();
            continue;
        }
        const QRect source(picture * button.width(), 0, button.width(), button.height());
        ++picture;
        QAction* action = bar->addAction(entry.tip);
        // A picture that would reach past the edge of the strip is not used, so a strip that is
        // too short leaves the remaining buttons with text.
        if (!strip.isNull() && strip.rect().contains(source))
            action->setIcon(QIcon(QPixmap::fromImage(strip.copy(source))));
        action->setToolTip(entry.tip);
        action->setProperty(kCommandProperty, entry.id);
        const int id = entry.id;
        QObject::connect(action, &QAction::triggered, SignalContext(), [this, id] { ChooseCommand(id); });
    }
    frame->addToolBar(Qt::TopToolBarArea, bar);
    return true;
}

// Posts without looking for an action that carries the id, unlike ChooseCommand, so a key may
// stand for a command that has no menu item or button.
void FrameWnd::AddAccelerator(const QKeySequence& keys, int id) {
    auto* shortcut = new QShortcut(keys, GetWidget());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, SignalContext(),
                     [this, id] { PostMessage(GetSafeHwnd(), kWmCommand, MakeWParam(id, 0)); });
}

// Asks once per action, so a command with both a menu item and a tool button is asked about twice
// in a pass. The callback runs several times a second and should be quick.
void FrameWnd::UpdateCommandUi() {
    if (GetWidget() == nullptr) return;
    for (QAction* action : CommandActions(static_cast<QMainWindow*>(GetWidget()))) {
        const CommandUi state = onUpdateCommandUi ? onUpdateCommandUi(CommandOf(action)) : CommandUi{};
        action->setEnabled(state.enabled);
        // A menu item carries the check mark (and no empty box while unchecked); a tool button
        // shows no check state.
        if (action->property(kMenuItemProperty).isValid()) {
            // Checkable comes first, because an action that is not checkable shows no mark. Qt
            // flips a checkable action when it is clicked; the next pass sets it back to what the
            // callback reports.
            action->setCheckable(state.checked);
            action->setChecked(state.checked);
        }
    }
}

CommandUi FrameWnd::GetCommandUi(int id) const {
    for (QAction* action : CommandActions(static_cast<QMainWindow*>(GetWidget())))
        if (CommandOf(action) == id) return {action->isEnabled(), action->isChecked()};
    return {false, false};
}

// The enabled state is not looked at, so a call from code posts a disabled command too. Id 0 is
// refused, as CommandActions returns no action with it.
bool FrameWnd::ChooseCommand(int id) {
    bool carried = false;
    for (const QAction* action : CommandActions(static_cast<QMainWindow*>(GetWidget())))
        carried = carried || CommandOf(action) == id;
    return carried && PostMessage(GetSafeHwnd(), kWmCommand, MakeWParam(id, 0));
}

// The other methods cast the widget to QMainWindow without a check, so no other kind may be
// accepted here.
bool FrameWnd::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QMainWindow*>(widget) != nullptr;
}

// The main window takes ownership of the widget and deletes the one it replaces.
void FrameWnd::SetCentralWnd(Wnd& wnd) {
    if (wnd.GetWidget() != nullptr) static_cast<QMainWindow*>(GetWidget())->setCentralWidget(wnd.GetWidget());
}

bool FrameWnd::AddDockPane(Wnd& pane, const QString& title, DockSide side, bool fixed) {
    if (pane.GetWidget() == nullptr) return false;
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    auto* dock = new QDockWidget(title, frame);
    if (fixed) dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // This changes the widget's parent to the dock, which is the link DockOf follows.
    dock->setWidget(pane.GetWidget());
    frame->addDockWidget(AreaOf(side), dock);
    return true;
}

// Acts on the dock and not on the pane's own widget, so the title bar goes with it and the frame
// can use the room.
void FrameWnd::ShowPane(Wnd& pane, bool show) {
    if (QDockWidget* dock = DockOf(pane)) dock->setVisible(show);
}

void FrameWnd::SetPaneSize(Wnd& pane, int size) {
    QDockWidget* dock = DockOf(pane);
    if (dock == nullptr) return;
    auto* frame = static_cast<QMainWindow*>(GetWidget());
    const Qt::DockWidgetArea area = frame->dockWidgetArea(dock);
    // A pane at the top or bottom takes size as its height, one at the left or right as its width.
    // The widgets' own size limits still apply, so the result can differ from size.
    const Qt::Orientation orientation =
        area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? Qt::Vertical : Qt::Horizontal;
    frame->resizeDocks({dock}, {size}, orientation);
}

bool FrameWnd::IsPaneVisible(const Wnd& pane) const {
    const QDockWidget* dock = DockOf(pane);
    // isHidden looks at the dock alone, so hiding the frame around a shown pane does not make the
    // pane count as hidden.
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

void MdiArea::OnAttached() {
    QObject::connect(static_cast<QMdiArea*>(GetWidget()), &QMdiArea::subWindowActivated, SignalContext(),
                     [this](QMdiSubWindow* frame) {
                         if (onChildActivated)
                             onChildActivated(frame != nullptr ? Wnd_FromWidget(frame->widget()) : nullptr);
                     });
}

// Asking for tabs while the area is hidden only sets the flag, and OnShowWindow applies them
// later. Other calls take effect at once, and turning tabs off also cancels a request that is
// still waiting.
void MdiArea::SetTabbed(bool tabbed) {
    tabbedWhenShown_ = tabbed && !GetWidget()->isVisible();
    if (!tabbedWhenShown_) ApplyTabbed(tabbed);
}

void MdiArea::ApplyTabbed(bool tabbed) {
    auto* area = static_cast<QMdiArea*>(GetWidget());
    area->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    area->setTabsClosable(tabbed);
    area->setTabsMovable(tabbed);
}

void MdiArea::OnShowWindow(bool show) {
    if (!show || !tabbedWhenShown_) return;
    tabbedWhenShown_ = false;
    ApplyTabbed(true);
}

bool MdiArea::AddChild(Wnd& child, const QString& title) {
    if (child.GetWidget() == nullptr) return false;
    auto* area = static_cast<QMdiArea*>(GetWidget());
    // addSubWindow wraps the widget in a new frame and makes that frame its parent, which is how
    // FrameOf finds it.
    QMdiSubWindow* frame = area->addSubWindow(child.GetWidget());
    frame->setAttribute(Qt::WA_DeleteOnClose); // closing an MDI child destroys it
    frame->setWindowTitle(title);
    // A tab fills the area also when it was added before the area was first shown.
    if (area->viewMode() == QMdiArea::TabbedView || tabbedWhenShown_)
        frame->showMaximized();
    else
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
    // The current child, also while the frame itself is not the active window (MDIGetActive).
    const QMdiSubWindow* frame = static_cast<QMdiArea*>(GetWidget())->currentSubWindow();
    return frame != nullptr ? Wnd_FromWidget(frame->widget()) : nullptr;
}

QString MdiArea::GetChildTitle(const Wnd& child) const {
    const QMdiSubWindow* frame = FrameOf(child);
    return frame != nullptr ? frame->windowTitle() : QString();
}

// Children come in the order they were added. A frame whose widget has no Wnd is left out, so the
// result holds no null pointers.
std::vector<Wnd*> MdiArea::GetChildren() const {
    std::vector<Wnd*> children;
    for (const QMdiSubWindow* frame : static_cast<QMdiArea*>(GetWidget())->subWindowList()) {
        if (Wnd* child = Wnd_FromWidget(frame->widget())) children.push_back(child);
    }
    return children;
}

} // namespace ui
