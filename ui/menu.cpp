#include "ui/menu.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <map>
#include <memory>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/message.h"
#include "ui/seam.h"
#include "ui/wnd.h"

namespace ui {

bool Menu::AppendMenu(unsigned flags, int id, const QString& text, std::uintptr_t data) {
    MenuItemInfo item;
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
    item.submenu = submenu;
    item.data = data;
    items_.push_back(std::move(item));
    return true;
}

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
    if (item == nullptr || (item->flags & MF_POPUP) != 0) return -1;
    return item->id;
}

QString Menu::GetMenuString(int idOrPos, unsigned flags) const {
    const int at = Find(idOrPos, flags);
    return at < 0 ? QString() : items_[at].text;
}

unsigned Menu::CheckMenuItem(int idOrPos, unsigned flags) {
    const int at = Find(idOrPos, flags);
    if (at < 0) return 0xFFFFFFFFu;
    const unsigned previous = items_[at].flags & MF_CHECKED;
    items_[at].flags = (items_[at].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

unsigned Menu::EnableMenuItem(int idOrPos, unsigned flags) {
    const int at = Find(idOrPos, flags);
    if (at < 0) return 0xFFFFFFFFu;
    const unsigned previous = items_[at].flags & (MF_GRAYED | MF_DISABLED);
    items_[at].flags = (items_[at].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int Menu::TrackPopupMenu(unsigned flags, const QPoint& screenPoint, Wnd* owner) {
    const int command = Seam_Current().TrackPopupMenu(*this, screenPoint, owner);
    if ((flags & TPM_RETURNCMD) != 0) return command;
    if (command != 0 && owner != nullptr) PostMessage(owner->GetSafeHwnd(), WM_COMMAND, command);
    return command != 0 ? 1 : 0;
}

bool Menu::HasOwnerDraw() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const MenuItemInfo& i) { return (i.flags & MF_OWNERDRAW) != 0; });
}

QSize Menu::DefaultSize(const MenuItemInfo& item) const {
    if ((item.flags & MF_SEPARATOR) != 0) return {60, 7};
    const QFontMetrics metrics(Font_FromLogFont(Font_DefaultGui()));
    return {metrics.horizontalAdvance(item.text) + 40, 22};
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
    dc.setPen(Color_FromRef(grey ? kColorGrayText : selected ? kColorHighlightText : kColorWindowText));
    dc.setFont(Font_FromLogFont(Font_DefaultGui()));
    if ((info.state & ODS_CHECKED) != 0)
        dc.drawText(info.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("\u2713"));
    dc.drawText(info.rect.adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, item.text);
    if (item.submenu != nullptr)
        dc.drawText(info.rect.adjusted(0, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                    QStringLiteral("\u25B8"));
}

void Menu::DrawItem(QPainter& dc, const MenuDrawInfo& info) {
    DefaultDraw(dc, info);
}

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
        if (i == selected && (item.flags & MF_SEPARATOR) == 0) info.state |= ODS_SELECTED;
        if ((item.flags & MF_GRAYED) != 0) info.state |= ODS_GRAYED;
        if ((item.flags & MF_DISABLED) != 0) info.state |= ODS_DISABLED;
        if ((item.flags & MF_CHECKED) != 0) info.state |= ODS_CHECKED;
        dc.save();
        if ((item.flags & MF_OWNERDRAW) != 0)
            DrawItem(dc, info);
        else
            DefaultDraw(dc, info);
        dc.restore();
    }
}

QImage Menu::Render(int selected) {
    const QSize size = PopupSize();
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    Paint(dc, selected);
    return image;
}

namespace {

bool Selectable(const MenuItemInfo* item) {
    return item != nullptr && (item->flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0;
}

// The owner-drawn popup on the screen.
class MenuPopup : public QWidget {
public:
    MenuPopup(Menu& menu, const QPoint& at)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), menu_(menu) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(menu_.PopupSize());
        move(at);
    }

    int Run() {
        show();
        loop_.exec();
        return result_;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        menu_.Paint(dc, selected_);
    }
    void mouseMoveEvent(QMouseEvent* e) override { Select(ItemAt(e->position().toPoint())); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!rect().contains(e->position().toPoint())) {
            Finish(0);
            return;
        }
        Choose(ItemAt(e->position().toPoint()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Escape:
            Finish(0);
            break;
        case Qt::Key_Up:
            Step(-1);
            break;
        case Qt::Key_Down:
            Step(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Choose(selected_);
            break;
        default:
            break;
        }
    }
    void hideEvent(QHideEvent*) override { loop_.quit(); }

private:
    int ItemAt(const QPoint& point) {
        const std::vector<QRect> rects = menu_.ItemRects();
        for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
            if (rects[i].contains(point)) return i;
        }
        return -1;
    }
    void Select(int index) {
        const int next = Selectable(menu_.GetItem(index)) ? index : -1;
        if (next == selected_) return;
        selected_ = next;
        update();
    }
    void Step(int step) {
        for (int i = 1; i <= menu_.GetMenuItemCount(); ++i) {
            const int index = ((selected_ < 0 ? (step > 0 ? -1 : 0) : selected_) + step * i +
                               menu_.GetMenuItemCount() * 2) %
                              menu_.GetMenuItemCount();
            if (Selectable(menu_.GetItem(index))) {
                Select(index);
                return;
            }
        }
    }
    void Choose(int index) {
        const MenuItemInfo* item = menu_.GetItem(index);
        if (!Selectable(item)) return;
        if (item->submenu != nullptr) {
            const QRect rect = menu_.ItemRects()[index];
            const int command = item->submenu->ExecPopup(mapToGlobal(rect.topRight()));
            if (command != 0) Finish(command);
            return;
        }
        Finish(item->id);
    }
    void Finish(int command) {
        result_ = command;
        hide();
    }

    Menu& menu_;
    QEventLoop loop_;
    int selected_ = -1;
    int result_ = 0;
};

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
        action->setCheckable((item.flags & MF_CHECKED) != 0);
        action->setChecked((item.flags & MF_CHECKED) != 0);
        commands[action] = item.id;
    }
}

} // namespace

int Menu::ExecPopup(const QPoint& screenPoint) {
    if (items_.empty()) return 0;
    if (HasOwnerDraw()) {
        MenuPopup popup(*this, screenPoint);
        return popup.Run();
    }
    QMenu menu;
    std::map<QAction*, int> commands;
    FillQMenu(menu, *this, commands);
    QAction* chosen = menu.exec(screenPoint);
    const auto found = commands.find(chosen);
    return found == commands.end() ? 0 : found->second;
}

} // namespace ui
