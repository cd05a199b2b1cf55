/*
 * Keeps menus as plain lists of items and shows them as popups. Menus with owner-drawn items run
 * in a session of popup widgets that this code paints, places and steers itself, while other menus
 * are copied into a QMenu. In both cases the call waits until the menu closes and gives the chosen
 * item's id, or 0 if nothing was chosen. In a session, the popups pass their input to one object
 * that holds all open levels and the event loop; measuring, painting and hit testing share the
 * rectangles computed by ItemRects.
 */
#include "ui/menu.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <memory>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/message.h"
#include "ui/seam.h"
#include "ui/wnd.h"

namespace ui {

bool Menu::AppendMenu(unsigned flags, int id, const QString& text, std::uintptr_t data) {
    MenuItemInfo item;
    // MF_POPUP is dropped because this item gets no sub-menu; AppendPopup is the way to add one.
    item.flags = flags & ~MF_POPUP;
    item.id = (flags & MF_SEPARATOR) != 0 ? 0 : id;
    item.text = (flags & MF_SEPARATOR) != 0 ? QString() : text;
    item.data = data;
    items_.push_back(std::move(item));
    return true;
}

bool Menu::AppendPopup(unsigned flags, Menu* submenu, const QString& text, std::uintptr_t data) {
    MenuItemInfo item;
    item.flags = flags | MF_POPUP;
    item.id = -1;
    item.text = text;
    // The item holds the bare pointer, and painting and tracking follow it, so the sub-menu must
    // outlive its use here.
    item.submenu = submenu;
    item.data = data;
    items_.push_back(std::move(item));
    return true;
}

// Turns an id or a position into an index, or -1. A search by id passes over sub-menu items and
// separators, so looking for 0 does not stop at a separator, whose id is 0. Of several items with
// the same id the first is found, and sub-menus are not searched.
int Menu::Find(int idOrPos, unsigned flags) const {
    if ((flags & MF_BYPOSITION) != 0) return idOrPos >= 0 && idOrPos < GetMenuItemCount() ? idOrPos : -1;
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        if ((items_[i].flags & (MF_POPUP | MF_SEPARATOR)) == 0 && items_[i].id == idOrPos) return i;
    }
    return -1;
}

bool Menu::RemoveMenu(int idOrPos, unsigned flags) {
    const int at = Find(idOrPos, flags);
    if (at < 0) return false;
    // Later items move down by one position, and pointers obtained from GetItem become invalid.
    items_.erase(items_.begin() + at);
    return true;
}

void Menu::DestroyMenu() {
    items_.clear();
}

const MenuItemInfo* Menu::GetItem(int pos) const {
    return pos >= 0 && pos < GetMenuItemCount() ? &items_[pos] : nullptr;
}

int Menu::GetMenuItemID(int pos) const {
    const MenuItemInfo* item = GetItem(pos);
    // Sub-menu items and bad positions give -1, while a separator gives its stored 0.
    if (item == nullptr || (item->flags & MF_POPUP) != 0) return -1;
    return item->id;
}

QString Menu::GetMenuString(int idOrPos, unsigned flags) const {
    const int at = Find(idOrPos, flags);
    return at < 0 ? QString() : items_[at].text;
}

unsigned Menu::CheckMenuItem(int idOrPos, unsigned flags) {
    const int at = Find(idOrPos, flags);
    // All bits set means that no item was found; otherwise the result is the earlier check bit, or
    // 0 if it was clear.
    if (at < 0) return 0xFFFFFFFFu;
    const unsigned previous = items_[at].flags & MF_CHECKED;
    items_[at].flags = (items_[at].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

unsigned Menu::EnableMenuItem(int idOrPos, unsigned flags) {
    const int at = Find(idOrPos, flags);
    if (at < 0) return 0xFFFFFFFFu;
    const unsigned previous = items_[at].flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enable the item, and changing
    // from grayed to disabled leaves no gray bit behind.
    items_[at].flags = (items_[at].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int Menu::TrackPopupMenu(unsigned flags, const QPoint& screenPoint, Wnd* owner) {
    const int command = Seam_Current().TrackPopupMenu(*this, screenPoint, owner);
    // The caller gets the id itself here and nothing is posted. Without this flag the id goes to
    // the owner as a kWmCommand message and the result is just 1 or 0.
    if ((flags & TPM_RETURNCMD) != 0) return command;
    if (command != 0 && owner != nullptr) PostMessage(owner->GetSafeHwnd(), kWmCommand, command);
    return command != 0 ? 1 : 0;
}

// Looks at this menu's own items, not at those of its sub-menus. ExecPopup uses the answer for the
// root menu to choose how the whole tree is shown.
bool Menu::HasOwnerDraw() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const MenuItemInfo& i) { return (i.flags & MF_OWNERDRAW) != 0; });
}

QSize Menu::DefaultSize(const MenuItemInfo& item) const {
    if ((item.flags & MF_SEPARATOR) != 0) return {60, 7};
    // The extra 40 pixels cover the margins DefaultDraw leaves, 20 on the left and 16 on the
    // right, with 4 to spare. A text 50 wide gives an item 90 wide, of which 54 are open to the
    // text.
    return {Gdi_TextExtent(Font_FromLogFont(Font_DefaultGui()), item.text).width() + 40, 22};
}

QSize Menu::MeasureItem(const MenuItemInfo& item) {
    return DefaultSize(item);
}

void Menu::DefaultDraw(QPainter& dc, const MenuDrawInfo& info) const {
    const MenuItemInfo& item = *info.item;
    const bool selected = (info.state & ODS_SELECTED) != 0;
    dc.fillRect(info.rect, Color_FromRef(selected ? kColorHighlight : kColorButtonFace));
    if ((item.flags & MF_SEPARATOR) != 0) {
        dc.setPen(Color_FromRef(Rgb(160, 160, 160)));
        const int y = info.rect.center().y();
        dc.drawLine(info.rect.left() + 2, y, info.rect.right() - 2, y);
        return;
    }
    const bool grey = (info.state & (ODS_GRAYED | ODS_DISABLED)) != 0;
    // Gray is tested first, so an unavailable item keeps its gray text even on the highlight
    // colour.
    dc.setPen(Color_FromRef(grey ? kColorGrayText : selected ? kColorHighlightText : kColorWindowText));
    dc.setFont(Font_FromLogFont(Font_DefaultGui()));
    // The mark sits in the 20-pixel left margin, so checking an item does not move its text.
    if ((info.state & ODS_CHECKED) != 0)
        Gdi_DrawText(dc, info.rect.adjusted(4, 0, 0, 0), QStringLiteral("\u2713"),
                     DT_VCENTER | DT_SINGLELINE);
    Gdi_DrawText(dc, info.rect.adjusted(20, 0, -16, 0), item.text, DT_VCENTER | DT_SINGLELINE);
}

namespace {

// The arrow of an item that opens a sub-menu, drawn by the menu itself as Windows does, after
// the item (owner-drawn or not) has painted its face.
void DrawSubmenuArrow(QPainter& dc, const QRect& rect, const QColor& color) {
    // The arrow stays inside the 16-pixel right margin of DefaultDraw. For an item 100 wide
    // starting at 0, right() is 99, so the base is at 90 and the tip at 93.
    const int x = rect.right() - 9;
    const int y = rect.center().y();
    const QPoint tip[] = {{x, y - 3}, {x + 3, y}, {x, y + 3}};
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(color);
    dc.setBrush(color);
    dc.drawPolygon(tip, 3);
}

} // namespace

QColor Menu::SubmenuArrowColor(const MenuDrawInfo& info) {
    if ((info.state & (ODS_GRAYED | ODS_DISABLED)) != 0) return Color_FromRef(kColorGrayText);
    return Color_FromRef((info.state & ODS_SELECTED) != 0 ? kColorHighlightText : kColorWindowText);
}

void Menu::DrawItem(QPainter& dc, const MenuDrawInfo& info) {
    DefaultDraw(dc, info);
}

// Measures all items first, as each row takes the width of the widest, and then stacks them from
// the top. Sizes of 90x22, 60x7 and 120x22 become three rows 120 wide with tops at 0, 22 and 29.
// Only owner-drawn items go through MeasureItem.
std::vector<QRect> Menu::ItemRects() {
    std::vector<QSize> sizes;
    int width = 0;
    for (const MenuItemInfo& item : items_) {
        sizes.push_back((item.flags & MF_OWNERDRAW) != 0 ? MeasureItem(item) : DefaultSize(item));
        width = std::max(width, sizes.back().width());
    }
    std::vector<QRect> rects;
    int y = 0;
    for (const QSize& size : sizes) {
        rects.emplace_back(0, y, width, size.height());
        y += size.height();
    }
    return rects;
}

QSize Menu::PopupSize() {
    const std::vector<QRect> rects = ItemRects();
    if (rects.empty()) return {0, 0};
    // QRect::bottom() is the last row inside the rectangle, hence the 1. A last item at 29 with
    // height 22 has its bottom at 50, and the popup is 51 high.
    return {rects.back().width(), rects.back().bottom() + 1};
}

void Menu::Paint(QPainter& dc, int selected) {
    const std::vector<QRect> rects = ItemRects();
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const MenuItemInfo& item = items_[i];
        MenuDrawInfo info;
        info.rect = rects[i];
        info.index = i;
        info.item = &item;
        // A separator is not shown as selected even if its index is passed in.
        if (i == selected && (item.flags & MF_SEPARATOR) == 0) info.state |= ODS_SELECTED;
        if ((item.flags & MF_GRAYED) != 0) info.state |= ODS_GRAYED;
        if ((item.flags & MF_DISABLED) != 0) info.state |= ODS_DISABLED;
        if ((item.flags & MF_CHECKED) != 0) info.state |= ODS_CHECKED;
        // Saving and restoring keeps pens, fonts or clipping set by one item's drawing from
        // reaching the arrow or the next item.
        dc.save();
        if ((item.flags & MF_OWNERDRAW) != 0)
            DrawItem(dc, info);
        else
            DefaultDraw(dc, info);
        dc.restore();
        if (item.submenu != nullptr) {
            dc.save();
            DrawSubmenuArrow(dc, info.rect, SubmenuArrowColor(info));
            dc.restore();
        }
    }
}

QImage Menu::Render(int selected) {
    const QSize size = PopupSize();
    // An empty menu yields a single transparent pixel, because QPainter cannot paint on an image
    // of size zero.
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    Paint(dc, selected);
    return image;
}

namespace {

// Accepts null, so the result of GetItem can be passed straight in, even for index -1.
bool Selectable(const MenuItemInfo* item) {
    return item != nullptr && (item->flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

// A popup of `size` at `at` kept whole on the screen: past the right or bottom edge it opens to
// the left of or above the point, and it never starts off the screen.
QRect PlaceAtPoint(const QPoint& at, const QSize& size, const QRect& screen) {
    int x = at.x();
    int y = at.y();
    // right() is the last column inside the screen. On a screen of columns 0 to 1023, a popup 100
    // wide at 1000 would end at 1100, past 1024, so it opens at 900.
    if (x + size.width() > screen.right() + 1) x = at.x() - size.width();
    if (y + size.height() > screen.bottom() + 1) y = at.y() - size.height();
    // std::clamp needs its upper bound to be no less than the lower. The inner max ensures that
    // for a popup wider than the screen, which then starts at the left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

// A sub-menu beside its item (screen rectangle of the item, and of the popup holding it): to the
// right, or to the left of the parent popup where the right has no room; moved up to stay whole.
QRect PlaceBesideItem(const QRect& item, const QRect& parent, const QSize& size, const QRect& screen) {
    int x = parent.right() + 1;
    if (x + size.width() > screen.right() + 1) x = parent.left() - size.width();
    int y = item.top();
    if (y + size.height() > screen.bottom() + 1) y = screen.bottom() + 1 - size.height();
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    // The bottom edge is already dealt with, so only the top needs a limit; a popup taller than
    // the screen begins at its top.
    y = std::max(y, screen.top());
    return {QPoint(x, y), size};
}

QRect ScreenOf(const QPoint& point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    // A point in no screen, such as one in a gap between monitors, uses the primary screen, and
    // without any screen a fixed rectangle stands in.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Wait before a hovered item opens its sub-menu. Each further move over the item starts it again.
constexpr int kSubmenuDelayMs = 250;

class MenuSession;

// One level of an owner-drawn menu on the screen. Its input goes to the session, which knows
// every level: the open popup holds the pointer, so moves over a parent level arrive here too.
class MenuPopup : public QWidget {
public:
    MenuPopup(MenuSession& session, Menu& menu, int level)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), session_(session), menu_(menu),
          level_(level), rects_(menu.ItemRects()) {
        // Without tracking, Qt reports moves only while a button is down, and hovering would
        // select nothing.
        setMouseTracking(true);
        // Qt no longer clears the background before a paint, so the items have to cover the whole
        // popup.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(menu_.PopupSize());
    }
    Menu& GetMenu() const { return menu_; }
    int Level() const { return level_; }
    int Selected() const { return selected_; }
    int ItemAtGlobal(const QPoint& global) const {
        const QPoint local = mapFromGlobal(global);
        for (int i = 0; i < static_cast<int>(rects_.size()); ++i) {
            if (rects_[i].contains(local)) return i;
        }
        return -1;
    }
    QRect ItemScreenRect(int index) const {
        return {mapToGlobal(rects_[index].topLeft()), rects_[index].size()};
    }
    void Select(int index) {
        // Separators, unavailable items and index -1 all clear the selection.
        const int next = Selectable(menu_.GetItem(index)) ? index : -1;
        if (next == selected_) return;
        selected_ = next;
        update();
    }
    void Step(int step) {
        const int count = menu_.GetMenuItemCount();
        for (int i = 1; i <= count; ++i) {
            const int index =
                ((selected_ < 0 ? (step > 0 ? -1 : 0) : selected_) + step * i + count * 2) % count;
            if (Selectable(menu_.GetItem(index))) {
                Select(index);
                return;
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        menu_.Paint(dc, selected_);
    }
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent*) override;

private:
    MenuSession& session_;
    Menu& menu_;
    int level_;
    // Measured once, when the popup is built, and used for hit tests and for placing sub-menus.
    std::vector<QRect> rects_;
    int selected_ = -1;
};

// A tracked owner-drawn menu: its levels, the pointer and keys, and the one wait of the call.
// A release chooses only after a press inside the menu or a move away from where it opened, so
// the release of the click that opened it (X11 opens context menus on the press) chooses nothing.
class MenuSession {
public:
    MenuSession(Menu& root, const QPoint& at) : root_(root), openedAt_(at) {
        hover_.setSingleShot(true);
        QObject::connect(&hover_, &QTimer::timeout, [this] { HoverElapsed(); });
    }

    // Shows the root level and waits in a nested event loop until Finish ends it. The levels are
    // destroyed only after the loop has returned, and result_ stays 0 unless an item was chosen.
    int Run() {
        auto popup = std::make_unique<MenuPopup>(*this, root_, 0);
        popup->setGeometry(PlaceAtPoint(openedAt_, popup->size(), ScreenOf(openedAt_)));
        levels_.push_back(std::move(popup));
        levels_.back()->show();
        loop_.exec();
        closing_ = true;
        levels_.clear();
        return result_;
    }

    // Works in screen coordinates, because the popup that receives an event need not be the one
    // under the pointer.
    void Mouse(QEvent::Type type, const QPoint& global) {
        MenuPopup* over = PopupAt(global);
        switch (type) {
        case QEvent::MouseMove:
            // With a drag distance of 10, a menu opened at (100, 100) is armed by a move to (106,
            // 108), a length of 14, but not by one to (103, 104), a length of 7.
            if ((global - openedAt_).manhattanLength() > QApplication::startDragDistance()) armed_ = true;
            if (over != nullptr) Hover(*over, over->ItemAtGlobal(global));
            break;
        case QEvent::MouseButtonPress:
            if (over == nullptr) return Finish(0);
            armed_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (!armed_) return;
            if (over == nullptr) return Finish(0);
            // A release on a separator or an unavailable item chooses nothing and leaves the menu
            // open.
            Choose(*over, over->ItemAtGlobal(global), false);
            break;
        default:
            break;
        }
    }

    void Key(int key) {
        // Keys act on the deepest open level. The root level is not removed while the loop runs,
        // so there is one to take.
        MenuPopup& top = *levels_.back();
        switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Left:
            // Both keys go back one level from a sub-menu. At the root, Escape ends the menu and
            // Left does nothing.
            if (top.Level() > 0) return CloseAbove(top.Level() - 1);
            if (key == Qt::Key_Escape) Finish(0);
            return;
        case Qt::Key_Up:
            return top.Step(-1);
        case Qt::Key_Down:
            return top.Step(1);
        case Qt::Key_Right: {
            const MenuItemInfo* item = top.GetMenu().GetItem(top.Selected());
            if (Selectable(item) && item->submenu != nullptr) OpenSubmenu(top, top.Selected(), true);
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return Choose(top, top.Selected(), true);
        default:
            return;
        }
    }

    // A level hidden by the system (a click elsewhere) ends the menu.
    void Hidden() {
        if (!closing_) Finish(0);
    }

private:
    MenuPopup* PopupAt(const QPoint& global) const {
        // Searched from the deepest level, which was shown last and lies on top where popups
        // overlap.
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
            if ((*it)->geometry().contains(global)) return it->get();
        }
        return nullptr;
    }

    void Hover(MenuPopup& popup, int index) {
        popup.Select(index);
        const MenuItemInfo* item = popup.GetMenu().GetItem(popup.Selected());
        const bool opensSubmenu = item != nullptr && item->submenu != nullptr;
        // The sub-menu already open for this item stays; any other deeper level closes.
        const bool ownOpen = opensSubmenu && popup.Level() + 1 < static_cast<int>(levels_.size()) &&
                             &levels_[popup.Level() + 1]->GetMenu() == item->submenu;
        if (ownOpen) {
            // Closes what lies beyond the item's own sub-menu. With levels 0, 1 and 2 open and the
            // pointer back on the level 0 item that opened level 1, only level 2 goes.
            CloseAbove(popup.Level() + 1);
            hover_.stop();
            return;
        }
        if (popup.Selected() >= 0 || popup.Level() + 1 < static_cast<int>(levels_.size()))
            CloseAbove(popup.Level());
        // Recorded for HoverElapsed, which compares them with the state when the timer fires.
        hoverLevel_ = popup.Level();
        hoverIndex_ = popup.Selected();
        if (opensSubmenu)
            hover_.start(kSubmenuDelayMs);
        else
            hover_.stop();
    }

    void HoverElapsed() {
        // By now the level may have closed or its selection may have changed through the keys; in
        // either case nothing opens.
        if (hoverLevel_ >= static_cast<int>(levels_.size())) return;
        MenuPopup& popup = *levels_[hoverLevel_];
        if (popup.Selected() == hoverIndex_ && hoverIndex_ >= 0) OpenSubmenu(popup, hoverIndex_, false);
    }

    void Choose(MenuPopup& popup, int index, bool byKey) {
        const MenuItemInfo* item = popup.GetMenu().GetItem(index);
        if (!Selectable(item)) return;
        // An item with a sub-menu opens it instead of ending the menu. Only a choice by key also
        // selects the first available item there.
        if (item->submenu != nullptr) return OpenSubmenu(popup, index, byKey);
        Finish(item->id);
    }

    void OpenSubmenu(MenuPopup& parent, int index, bool selectFirst) {
        Menu* submenu = parent.GetMenu().GetItem(index)->submenu;
        // A popup's level number is also its index in levels_, so deeper levels must go before the
        // new one is added. The parent reference stays valid, because the vector holds pointers
        // and growth does not move the popups.
        CloseAbove(parent.Level());
        parent.Select(index);
        if (submenu->GetMenuItemCount() == 0) return;
        auto popup = std::make_unique<MenuPopup>(*this, *submenu, parent.Level() + 1);
        const QRect item = parent.ItemScreenRect(index);
        popup->setGeometry(PlaceBesideItem(item, parent.geometry(), popup->size(), ScreenOf(item.center())));
        levels_.push_back(std::move(popup));
        levels_.back()->show();
        if (selectFirst) levels_.back()->Step(1);
    }

    // Closes the levels deeper than `level`.
    void CloseAbove(int level) {
        // While this is set, Hidden ignores popups leaving the screen, so closing a sub-menu does
        // not end the whole menu.
        closing_ = true;
        // With four levels open, a level of 1 removes 3 and then 2, and leaves 0 and 1.
        while (static_cast<int>(levels_.size()) > level + 1)
            levels_.pop_back();
        closing_ = false;
    }

    void Finish(int command) {
        // The first result stands. Hiding the levels below calls back into Hidden, which must not
        // replace a chosen id with 0.
        if (finished_) return;
        finished_ = true;
        closing_ = true;
        result_ = command;
        hover_.stop();
        // The levels are only hidden here, as the call may come from an event handler of one of
        // them; Run destroys them after the loop.
        for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
            (*it)->hide();
        loop_.quit();
    }

    Menu& root_;
    QPoint openedAt_;
    std::vector<std::unique_ptr<MenuPopup>> levels_;
    QEventLoop loop_;
    QTimer hover_;
    int hoverLevel_ = 0;
    int hoverIndex_ = -1;
    // Set once a button release may choose an item.
    bool armed_ = false;
    bool closing_ = false;
    bool finished_ = false;
    int result_ = 0;
};

void MenuPopup::mouseMoveEvent(QMouseEvent* e) {
    session_.Mouse(e->type(), e->globalPosition().toPoint());
}
void MenuPopup::mousePressEvent(QMouseEvent* e) {
    session_.Mouse(e->type(), e->globalPosition().toPoint());
}
void MenuPopup::mouseReleaseEvent(QMouseEvent* e) {
    session_.Mouse(e->type(), e->globalPosition().toPoint());
}
void MenuPopup::keyPressEvent(QKeyEvent* e) {
    session_.Key(e->key());
}
void MenuPopup::hideEvent(QHideEvent*) {
    session_.Hidden();
}

// Copies a menu into a QMenu, calling itself for sub-menus. The one map is shared by all depths,
// so an item chosen in a nested menu is found as well. Separators and items that open sub-menus
// get no entry, since they carry no command.
void FillQMenu(QMenu& target, const Menu& menu, std::map<QAction*, int>& commands) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const MenuItemInfo& item = *menu.GetItem(i);
        if ((item.flags & MF_SEPARATOR) != 0) {
            target.addSeparator();
            continue;
        }
        if (item.submenu != nullptr) {
            QMenu* sub = target.addMenu(item.text);
            FillQMenu(*sub, *item.submenu, commands);
            sub->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
            continue;
        }
        QAction* action = target.addAction(item.text);
        action->setEnabled((item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
        // Only checked items are made checkable, so the others show no empty check box.
        action->setCheckable((item.flags & MF_CHECKED) != 0);
        action->setChecked((item.flags & MF_CHECKED) != 0);
        commands[action] = item.id;
    }
}

} // namespace

int Menu::ExecPopup(const QPoint& screenPoint) {
    if (items_.empty()) return 0;
    if (HasOwnerDraw()) {
        MenuSession session(*this, screenPoint);
        return session.Run();
    }
    QMenu menu;
    std::map<QAction*, int> commands;
    FillQMenu(menu, *this, commands);
    QAction* chosen = menu.exec(screenPoint);
    const auto found = commands.find(chosen);
    // Closing the menu without a choice makes exec return null, which is not in the map and so
    // gives 0.
    return found == commands.end() ? 0 : found->second;
}

} // namespace ui
