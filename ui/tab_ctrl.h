#pragma once

#include <QRect>
#include <QString>

#include "ui/wnd.h"

class QTabBar;
class QTabWidget;

namespace ui {

inline constexpr unsigned TCIS_BUTTONPRESSED = 0x1;

// CTabCtrl: a strip of tabs without pages (the owner shows the page of the current tab).
inline constexpr Notification<TCN_SELCHANGE> kTcnSelChange;

// The current tab reports TCIS_BUTTONPRESSED. Reports TCN_SELCHANGE when a person changes tabs.
// SetCurSel(-1) leaves no tab selected (two rows of which at most one shows a selection) until a
// tab is selected again, by a click or SetCurSel.
class TabCtrl : public Wnd {
public:
    int InsertItem(int index, const QString& text);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index); // the previous tab, or -1; -1 selects none
    QString GetItemText(int index) const;
    bool SetItemText(int index, const QString& text);
    QRect GetItemRect(int index) const; // client coordinates
    unsigned GetItemState(int index) const;
    int HitTest(const QPoint& point) const;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    void SetNoSelection(bool none);

    QTabBar* bar_ = nullptr;
    bool settingSel_ = false;
    bool noSelection_ = false;
};

// CMFCTabCtrl: tabs with a window on each page. The pages become children of the tab control,
// so their reports (WM_COMMAND, WM_NOTIFY, messages sent to the parent) reach it first.
// Reports TCN_SELCHANGE when the active tab changes.
class TabPages : public Wnd {
public:
    int AddTab(Wnd& page, const QString& label);
    bool RemoveTab(int index);
    void RemoveAllTabs();
    int GetTabsNum() const;
    int GetActiveTab() const;
    bool SetActiveTab(int index);
    Wnd* GetTabWnd(int index) const;
    QString GetTabLabel(int index) const;
    bool SetTabLabel(int index, const QString& label);

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QTabWidget* tabs_ = nullptr;
};

} // namespace ui
