#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/win_constants.h"

class QPainter;

namespace ui {

class Menu;
class Wnd;

struct MenuItemInfo {
    unsigned flags = MF_STRING; // MF_* the item was appended with
    int id = 0;                 // command id of a text item
    QString text;
    Menu* submenu = nullptr; // of an MF_POPUP item, not owned
    std::uintptr_t data = 0; // item data (of owner-drawn items)
};

// What an owner-drawn item paints: its rectangle in the popup, ODS_* state and the item.
struct MenuDrawInfo {
    QRect rect;
    unsigned state = 0;
    int index = 0;
    const MenuItemInfo* item = nullptr;
};

// A popup menu (CMenu): items with command ids, separators and submenus. TrackPopupMenu shows
// it through the dialog seam. Items appended with MF_OWNERDRAW are measured and painted by the
// menu's MeasureItem and DrawItem, which a derived menu overrides; such a menu shows in the
// suite's own popup, stacked in one column without a frame. Popups stay whole on the screen
// (opening to the left of or above the point near an edge); sub-menus open when the pointer
// rests on their item or with Right and Enter, Left and Escape close them; the menu draws the
// sub-menu arrow on such items. The release of the click that opened the menu chooses nothing.
class Menu {
public:
    Menu() = default;
    virtual ~Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool AppendMenu(unsigned flags, int id, const QString& text, std::uintptr_t data = 0);
    bool AppendPopup(unsigned flags, Menu* submenu, const QString& text, std::uintptr_t data = 0);
    bool RemoveMenu(int idOrPos, unsigned flags); // MF_BYCOMMAND or MF_BYPOSITION
    void DestroyMenu();                           // removes every item
    int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
    const MenuItemInfo* GetItem(int pos) const;
    int GetMenuItemID(int pos) const; // 0 for a separator, -1 for a submenu or no item
    QString GetMenuString(int idOrPos, unsigned flags) const;
    // The previous MF_CHECKED / MF_GRAYED state, or 0xFFFFFFFF when there is no such item.
    unsigned CheckMenuItem(int idOrPos, unsigned flags);
    unsigned EnableMenuItem(int idOrPos, unsigned flags);

    // Shows the menu at a screen point and waits for the choice. With TPM_RETURNCMD the result is
    // the chosen command (0: none); otherwise the command goes to `owner` as a posted WM_COMMAND
    // and the result is non-zero when one was chosen.
    int TrackPopupMenu(unsigned flags, const QPoint& screenPoint, Wnd* owner);

    // The popup's layout and painting: item rectangles in one column, and every item painted
    // with `selected` the item under the pointer (-1 none).
    std::vector<QRect> ItemRects();
    QSize PopupSize();
    void Paint(QPainter& dc, int selected);
    QImage Render(int selected = -1);

    // Shows the popup on the screen and waits (the screen seam's part of TrackPopupMenu).
    int ExecPopup(const QPoint& screenPoint);

protected:
    virtual QSize MeasureItem(const MenuItemInfo& item);
    virtual void DrawItem(QPainter& dc, const MenuDrawInfo& info);
    // The colour of the sub-menu arrow the menu draws over an item that opens one.
    virtual QColor SubmenuArrowColor(const MenuDrawInfo& info);

private:
    bool HasOwnerDraw() const;
    int Find(int idOrPos, unsigned flags) const;
    QSize DefaultSize(const MenuItemInfo& item) const;
    void DefaultDraw(QPainter& dc, const MenuDrawInfo& info) const;
    std::vector<MenuItemInfo> items_;
};

} // namespace ui
