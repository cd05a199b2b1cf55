/*
 * Wraps Qt's tab widgets behind Windows-style calls and turns their signals into kTcnSelChange
 * reports to the parent. TabCtrl reports only changes made by a person: its own calls raise
 * settingSel_ around whatever moves the current tab. It also keeps a "none selected" state beside
 * QTabBar, which cannot drop its current tab while it has tabs. TabPages has no such guard, so
 * changes made by code are reported too.
 */
#include "ui/tab_ctrl.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include "ui/wnd_internal.h"

namespace ui {

// ---- TabCtrl ----

QWidget* TabCtrl::CreateWidget(QWidget* parent, unsigned /*style*/) {
    auto* bar = new QTabBar(parent);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    return bar;
}

bool TabCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTabBar*>(widget) != nullptr;
}

void TabCtrl::OnAttached() {
    bar_ = qobject_cast<QTabBar*>(GetWidget());
    QObject::connect(bar_, &QTabBar::currentChanged, SignalContext(), [this] {
        if (settingSel_) return;
        SetNoSelection(false);
        NotifyParent(kTcnSelChange);
    });
    // A click on the tab that stays current while none is selected selects it again.
    QObject::connect(bar_, &QTabBar::tabBarClicked, SignalContext(), [this](int index) {
        // QTabBar sends no currentChanged for a click on its current tab, so that case is caught
        // here. For another tab the handler above reports; the index test keeps one click from
        // being reported twice.
        if (!noSelection_ || index != bar_->currentIndex()) return;
        SetNoSelection(false);
        NotifyParent(kTcnSelChange);
    });
}

void TabCtrl::SetNoSelection(bool none) {
    if (noSelection_ == none) return;
    noSelection_ = none;
    // The current tab drawn like the others.
    bar_->setStyleSheet(none ? QStringLiteral("QTabBar::tab:selected { background: palette(button); }")
                             : QString());
}

int TabCtrl::InsertItem(int index, const QString& text) {
    settingSel_ = true;
    // QTabBar makes the first tab inserted current and signals it, hence the guard. A negative
    // index appends.
    const int at = bar_->insertTab(index < 0 ? bar_->count() : index, text);
    settingSel_ = false;
    return at;
}

bool TabCtrl::DeleteItem(int index) {
    if (index < 0 || index >= bar_->count()) return false;
    settingSel_ = true;
    bar_->removeTab(index);
    settingSel_ = false;
    return true;
}

void TabCtrl::DeleteAllItems() {
    // Removes from the end through DeleteItem, so that settingSel_ covers every change of the
    // current tab on the way.
    while (bar_->count() > 0)
        DeleteItem(bar_->count() - 1);
}

int TabCtrl::GetItemCount() const {
    return bar_->count();
}

int TabCtrl::GetCurSel() const {
    return noSelection_ ? -1 : bar_->currentIndex();
}

int TabCtrl::SetCurSel(int index) {
    const int previous = GetCurSel();
    if (index == -1) {
        // Only the flag and the look change; the bar keeps its current tab. With tab 1 current,
        // GetCurSel now gives -1 while bar_->currentIndex() is still 1.
        SetNoSelection(true);
        return previous;
    }
    if (index < 0 || index >= bar_->count()) return -1;
    settingSel_ = true;
    bar_->setCurrentIndex(index);
    settingSel_ = false;
    // Needed explicitly: choosing the tab that is already current in the bar sends no signal that
    // would clear the flag.
    SetNoSelection(false);
    return previous;
}

QString TabCtrl::GetItemText(int index) const {
    return bar_->tabText(index);
}

bool TabCtrl::SetItemText(int index, const QString& text) {
    if (index < 0 || index >= bar_->count()) return false;
    bar_->setTabText(index, text);
    return true;
}

QRect TabCtrl::GetItemRect(int index) const {
    return bar_->tabRect(index);
}

unsigned TabCtrl::GetItemState(int index) const {
    return index == GetCurSel() ? TCIS_BUTTONPRESSED : 0;
}

int TabCtrl::HitTest(const QPoint& point) const {
    return bar_->tabAt(point);
}

// ---- TabPages ----

QWidget* TabPages::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new QTabWidget(parent);
}

bool TabPages::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTabWidget*>(widget) != nullptr;
}

void TabPages::OnAttached() {
    tabs_ = qobject_cast<QTabWidget*>(GetWidget());
    QObject::connect(tabs_, &QTabWidget::currentChanged, SignalContext(),
                     [this] { NotifyParent(kTcnSelChange); });
}

int TabPages::AddTab(Wnd& page, const QString& label) {
    // The page's window must be created before it is added, since its widget is what goes into the
    // tab.
    if (page.GetWidget() == nullptr) return -1;
    return tabs_->addTab(page.GetWidget(), label);
}

bool TabPages::RemoveTab(int index) {
    if (index < 0 || index >= tabs_->count()) return false;
    // Qt takes the page out without deleting its widget; the page's Wnd stays with its owner.
    tabs_->removeTab(index);
    return true;
}

void TabPages::RemoveAllTabs() {
    tabs_->clear();
}

int TabPages::GetTabsNum() const {
    return tabs_->count();
}

int TabPages::GetActiveTab() const {
    return tabs_->currentIndex();
}

bool TabPages::SetActiveTab(int index) {
    if (index < 0 || index >= tabs_->count()) return false;
    tabs_->setCurrentIndex(index);
    return true;
}

Wnd* TabPages::GetTabWnd(int index) const {
    return Wnd_FromWidget(tabs_->widget(index));
}

QString TabPages::GetTabLabel(int index) const {
    return tabs_->tabText(index);
}

bool TabPages::SetTabLabel(int index, const QString& label) {
    if (index < 0 || index >= tabs_->count()) return false;
    tabs_->setTabText(index, label);
    return true;
}

} // namespace ui
