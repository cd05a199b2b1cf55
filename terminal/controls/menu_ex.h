#pragma once

#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "ui/color.h"
#include "ui/menu.h"

// The item data of one owner-drawn item of a CMenuEx.
struct MenuExItem {
    unsigned flags = 0; // the flags the item was appended with, MF_OWNERDRAW included
    int command = 0;
    QPixmap icon; // 16 x 16, or none
    QString text;
    QString secondText; // always empty
    int kind = 0;       // 0 text item, 1 separator, 2 popup
    int position = 0;   // 0 first item, 1 middle item, 2 last item
};

// The terminal's flat owner-drawn popup menu: light grey items of fixed width with an optional
// 16 x 16 icon column, a darker bar under the item the pointer is on, thin separators and a
// one-pixel outline round the column.
class CMenuEx : public ui::Menu {
public:
    static constexpr int kCheckedIcon = 309; // the filled square that marks a checked item

    CMenuEx();

    // The one entry point: MF_SEPARATOR, MF_POPUP (with the popup menu), MF_CHECKED (a text item
    // with the checked icon), or any other type as the text item's flags. Returns 1.
    int AppendMenuEx(unsigned type, int id, const QString& text);
    int AppendMenuEx(unsigned type, ui::Menu* popup, const QString& text);
    void AppendSeparator();
    void AppendPopupItem(ui::Menu* popup, const QString& text, int iconResource = 0);
    void AppendTextItem(unsigned flags, int id, const QString& text, int iconResource = 0);
    void DestroyItems();

    const std::vector<std::unique_ptr<MenuExItem>>& Items() const { return items_; }
    bool HasIcons() const { return hasIcons_; }

protected:
    QSize MeasureItem(const ui::MenuItemInfo& item) override;
    void DrawItem(QPainter& dc, const ui::MenuDrawInfo& info) override;

private:
    void DemoteLastMark(MenuExItem& item);
    QPixmap LoadIcon(int iconResource);
    MenuExItem* ItemOf(std::uintptr_t data) const;
    std::uintptr_t Add(std::unique_ptr<MenuExItem> item);

    int fontHeight_ = 12;
    int itemHeight_ = 20;
    QString fontFace_;
    int textIndentWithIcons_ = 30;
    int iconWidth_ = 16;
    int iconHeight_ = 16;
    int itemWidth_ = 180;
    int separatorHeight_ = 7;
    bool hasIcons_ = false;
    ui::ColorRef background_ = ui::Rgb(240, 240, 240);
    ui::ColorRef selectedBackground_ = ui::Rgb(210, 210, 210);
    ui::ColorRef text_ = ui::Rgb(0, 0, 0);
    ui::ColorRef disabledText_ = ui::Rgb(150, 150, 150);
    ui::ColorRef separator_ = ui::Rgb(210, 210, 210);
    ui::ColorRef outline_ = ui::Rgb(150, 150, 150);
    std::vector<std::unique_ptr<MenuExItem>> items_;
};

// The captions of the main window's commands 3001-3042, from which the toolbar takes its
// button texts; built on first use and kept for the life of the process.
const std::map<int, QString>& Ui_InitCommandCaptionMap();
