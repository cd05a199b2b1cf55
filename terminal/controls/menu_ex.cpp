/*
 * Builds a popup menu that paints its own items, and holds the command captions. Each append
 * method fills a MenuExItem, gives it to Add and passes the number it gets back to the base menu
 * as item data. When an item is drawn, ItemOf turns that number back into the record. Records are
 * only appended until DestroyItems clears them all, which keeps the numbers valid.
 */
#include "terminal/controls/menu_ex.h"

#include <QPainter>
#include <cstdlib>

#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/resource.h"

CMenuEx::CMenuEx() {
    const ui::LogFont gui = ui::Font_DefaultGui();
    // A LOGFONT height may be negative, so -12 becomes 12; 0, the system's default size, is
    // replaced by 12.
    fontHeight_ = gui.height != 0 ? std::abs(gui.height) : 12;
    fontFace_ = gui.faceName;
    itemHeight_ = ui::GetSystemMetrics(ui::SM_CYMENU);
}

// The type is compared as a whole, not bit by bit: MF_CHECKED combined with another flag takes the
// last branch and gets no checked icon. MF_POPUP here makes a popup item without a menu.
int CMenuEx::AppendMenuEx(unsigned type, int id, const QString& text) {
    if (type == ui::MF_SEPARATOR)
        AppendSeparator();
    else if (type == ui::MF_POPUP)
        AppendPopupItem(nullptr, text);
    else if (type == ui::MF_CHECKED)
        AppendTextItem(0, id, text, kCheckedIcon);
    else
        AppendTextItem(type, id, text);
    return 1;
}

int CMenuEx::AppendMenuEx(unsigned type, ui::Menu* popup, const QString& text) {
    // Other types drop the popup pointer and go on with command id 0.
    if (type != ui::MF_POPUP) return AppendMenuEx(type, 0, text);
    AppendPopupItem(popup, text);
    return 1;
}

std::uintptr_t CMenuEx::Add(std::unique_ptr<MenuExItem> item) {
    // Must run before the push: an empty list is how it recognises the first item.
    DemoteLastMark(*item);
    items_.push_back(std::move(item));
    return items_.size(); // the item data: position in the list plus one, 0 being none
}

MenuExItem* CMenuEx::ItemOf(std::uintptr_t data) const {
    return data == 0 || data > items_.size() ? nullptr : items_[data - 1].get();
}

// Keeps the outline marks right while the menu grows: three appends give positions 0, then 0 2,
// then 0 1 2. The first item keeps 0 even while it is also the last, which DrawItem covers by
// counting the items.
void CMenuEx::DemoteLastMark(MenuExItem& item) {
    if (items_.empty()) {
        item.position = 0;
        return;
    }
    for (const auto& existing : items_) {
        if (existing->position == 2) existing->position = 1;
    }
    item.position = 2;
}

QPixmap CMenuEx::LoadIcon(int iconResource) {
    if (iconResource == 0) return {};
    const QPixmap icon = ui::Resource_Pixmap(iconResource);
    if (icon.isNull()) return {};
    // One icon that loads moves the texts of all items to the wider indent; a missing one changes
    // nothing.
    hasIcons_ = true;
    return icon.scaled(iconWidth_, iconHeight_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CMenuEx::AppendSeparator() {
    auto item = std::make_unique<MenuExItem>();
    item->flags = ui::MF_SEPARATOR | ui::MF_OWNERDRAW;
    item->kind = 1;
    // Copied beforehand because C++ does not fix the order in which arguments are evaluated: the
    // move into Add could empty the pointer before its flags were read.
    const unsigned flags = item->flags;
    AppendMenu(flags, 0, QString(), Add(std::move(item)));
}

void CMenuEx::AppendPopupItem(ui::Menu* popup, const QString& text, int iconResource) {
    auto item = std::make_unique<MenuExItem>();
    item->flags = ui::MF_POPUP | ui::MF_OWNERDRAW;
    item->icon = LoadIcon(iconResource);
    item->text = text;
    item->kind = 2;
    AppendPopup(ui::MF_OWNERDRAW | ui::MF_POPUP, popup, text, Add(std::move(item)));
}

void CMenuEx::AppendTextItem(unsigned flags, int id, const QString& text, int iconResource) {
    auto item = std::make_unique<MenuExItem>();
    item->flags = flags | ui::MF_OWNERDRAW;
    item->command = id;
    item->icon = LoadIcon(iconResource);
    item->text = text;
    item->kind = 0;
    const unsigned itemFlags = item->flags;
    AppendMenu(itemFlags, id, text, Add(std::move(item)));
}

void CMenuEx::DestroyItems() {
    // From here on ItemOf answers null for the old item data.
    items_.clear();
    DestroyMenu();
}

QSize CMenuEx::MeasureItem(const ui::MenuItemInfo& item) {
    const bool separator = (item.flags & ui::MF_SEPARATOR) != 0;
    return {itemWidth_, separator ? separatorHeight_ : itemHeight_};
}

void CMenuEx::DrawItem(QPainter& dc, const ui::MenuDrawInfo& info) {
    const MenuExItem* item = ItemOf(info.item->data);
    if (item == nullptr) return;
    const QRect& r = info.rect;
    const int left = r.left();
    const int top = r.top();
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();

    if (item->kind == 1) {
        dc.fillRect(r, ui::Color_FromRef(background_));
        dc.setPen(ui::Color_FromRef(separator_));
        const int y = top + r.height() / 2;
        // Qt draws the end point too, so right - 6 leaves five free pixels, the same as on the
        // left.
        dc.drawLine(left + 5, y, right - 6, y);
    } else {
        const bool grey = (info.state & ui::ODS_GRAYED) != 0;
        // A greyed item never gets the selection bar.
        const bool selected = !grey && (info.state & ui::ODS_SELECTED) != 0;
        dc.fillRect(r, ui::Color_FromRef(selected ? selectedBackground_ : background_));
        // Centred in the icon column: (30 - 16) / 2 = 7 pixels from the left.
        if (!item->icon.isNull())
            dc.drawPixmap(left + (textIndentWithIcons_ - iconWidth_) / 2,
                          top + (r.height() - iconHeight_) / 2, iconWidth_, iconHeight_, item->icon);
        dc.setFont(ui::Font_FromLogFont(ui::Font_LogFont(fontHeight_, fontFace_)));
        dc.setPen(ui::Color_FromRef(grey ? disabledText_ : text_));
        const int x = left + (hasIcons_ ? textIndentWithIcons_ : 10);
        const int y = top + (itemHeight_ - fontHeight_) / 2;
        ui::Gdi_DrawText(dc, QRect(x, y, right - x, r.height()), item->text, ui::DT_LEFT | ui::DT_SINGLELINE);
    }

    // Each item draws its own stretch of the two side lines; the top line belongs to the first
    // item and the bottom line to the last. A lone item draws both.
    dc.setPen(ui::Color_FromRef(outline_));
    dc.drawLine(left, top, left, bottom - 1);
    dc.drawLine(right - 1, top, right - 1, bottom - 1);
    const bool single = items_.size() == 1;
    if (single || item->position == 0) dc.drawLine(left, top, right - 1, top);
    if (single || item->position == 2) dc.drawLine(left, bottom - 1, right - 1, bottom - 1);
}

const std::map<int, QString>& Ui_InitCommandCaptionMap() {
    static const std::map<int, QString> captions = [] {
        const char16_t* const texts[] = {
            u"返回",         u"实盘登录",
            u"窗口风格",     u"页面管理",
            u"保存",         u"下单窗口",
            u"刷新",         u"闪电图",
            u"分时图",       u"蜡烛图",
            u"秒周图",       u"1分钟",
            u"3分钟",        u"5分钟",
            u"10分钟",       u"15分钟",
            u"30分钟",       u"1小时",
            u"2小时",        u"3小时",
            u"日线",         u"周线",
            u"月线",         u"季线",
            u"年线",         u"自定义周期",
            u"画线工具",     u"信号",
            u"声音",         u"带单设置",
            u"跟单设置",     u"画线下单",
            u"模型商城",     u"策略管理",
            u"行情监测系统", u"行情回放",
            u"回测评估",     u"雀弓快捷组合策略生成器",
            u"策略编辑",     u"评测记录",
            u"历史记录",     u"系统设置",
        };
        std::map<int, QString> map;
        // Ids follow the order of the table: the first text gets 3001 and the twelfth, "1分钟", gets
        // 3012. A text inserted in the middle would shift the ids of all those after it.
        int id = 3001;
        for (const char16_t* text : texts)
            map.emplace(id++, QString::fromUtf16(text));
        return map;
    }();
    return captions;
}
