/*
 * Drives pop-up menus with simulated mouse and key events and checks which command comes back,
 * where the popup lies and what it paints. TrackPopupMenu returns only after the menu has closed,
 * so a test hands its script to WhenPopupOpens first, then opens the menu, and the script has to
 * close it. The tests share one menu of four rows whose last row opens a second menu.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// Owner-drawn items on white, as the chart's menu paints them.
class ChartMenu : public Menu {
protected:
    // ItemCentre repeats these sizes as plain numbers, so the two must change together. The main
    // menu's rows add up to 24 + 24 + 5 + 24 = 77 pixels.
    QSize MeasureItem(const MenuItemInfo& item) override {
        return {140, (item.flags & MF_SEPARATOR) != 0 ? 5 : 24};
    }
    // The whole rectangle is filled in either state, so a row that loses the selection turns white
    // again. No arrow is painted here.
    void DrawItem(QPainter& dc, const MenuDrawInfo& info) override {
        dc.fillRect(info.rect, (info.state & ODS_SELECTED) != 0 ? QColor(200, 220, 255) : QColor(Qt::white));
        dc.setPen(Qt::black);
        Gdi_DrawText(dc, info.rect.adjusted(8, 0, 0, 0), info.item->text, DT_VCENTER | DT_SINGLELINE);
    }
};

// A window that opens its menu on the right press, as X11 delivers the context-menu request.
class MenuOwner : public Wnd {
public:
    explicit MenuOwner(Menu& menu) : menu_(menu) {
        Create({}, WS_VISIBLE, QRect(100, 100, 300, 200), nullptr);
    }
    bool OnRButtonDown(const MouseEvent& e) override {
        chosen = menu_.TrackPopupMenu(TPM_RETURNCMD, e.screenPoint, this);
        return true;
    }
    // Starts at -1, so a 0 shows that the menu did open and was dismissed.
    int chosen = -1;

private:
    Menu& menu_;
};

class MenuTest : public UiTest {
protected:
    MenuTest() {
        insert.AppendMenu(MF_OWNERDRAW, 10201, u"在上方"_s);
        insert.AppendMenu(MF_OWNERDRAW, 10202, u"在下方"_s);
        menu.AppendMenu(MF_OWNERDRAW, 10105, u"交易此合约"_s);
        menu.AppendMenu(MF_OWNERDRAW, 10502, u"加入自选"_s);
        menu.AppendMenu(MF_OWNERDRAW | MF_SEPARATOR, 0, {});
        menu.AppendPopup(MF_OWNERDRAW, &insert, u"插入窗口"_s);
    }
    // Needs an open popup, and measures in the active one. Rows below the separator at index 2 sit
    // 24 - 5 = 19 pixels higher than full rows would: row 3 gives 72 + 12 - 19 = 65, the middle of
    // 53 to 77. The submenu has only rows 0 and 1, so the correction never applies there.
    static QPoint ItemCentre(int index) {
        QWidget* popup = test::ActivePopup();
        return popup->mapToGlobal(QPoint(70, 24 * index + 12 - (index > 2 ? 19 : 0)));
    }
    ChartMenu menu;
    ChartMenu insert;
};

TEST_F(MenuTest, TheReleaseOfTheOpeningClickChoosesNothing) {
    MenuOwner owner(menu);
    bool openAfterRelease = false;
    const QPoint click(20, 20);
    test::WhenPopupOpens([&] {
        test::SendScreenMouse(test::Mouse::RightUp, owner.ClientToScreen(click)); // same point
        // Has to be read before Escape, which closes the menu anyway.
        openAfterRelease = test::ActivePopup() != nullptr;
        test::SendPopupKey(Qt::Key_Escape);
    });
    test::SendMouse(owner, test::Mouse::RightDown, click);
    EXPECT_TRUE(openAfterRelease);
    EXPECT_EQ(owner.chosen, 0);

    // A click on an item chooses it.
    test::WhenPopupOpens([&] {
        test::SendScreenMouse(test::Mouse::RightUp, owner.ClientToScreen(click));
        test::SendScreenMouse(test::Mouse::Move, ItemCentre(1));
        test::SendScreenMouse(test::Mouse::LeftDown, ItemCentre(1));
        test::SendScreenMouse(test::Mouse::LeftUp, ItemCentre(1));
    });
    test::SendMouse(owner, test::Mouse::RightDown, click);
    EXPECT_EQ(owner.chosen, 10502);
    EXPECT_EQ(test::OpenPopupCount(), 0);
}

TEST_F(MenuTest, APopupNearTheScreenEdgeStaysWhole) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Each point is 5 pixels from two screen edges, too near for a popup 140 wide. The first must
    // be moved both ways, the second only up, the third only left.
    for (const QPoint at :
         {screen.bottomRight() - QPoint(5, 5), QPoint(screen.left() + 5, screen.bottom() - 5),
          QPoint(screen.right() - 5, screen.top() + 5)}) {
        QRect shown;
        test::WhenPopupOpens([&] {
            shown = test::ActivePopup()->geometry();
            test::SendPopupKey(Qt::Key_Escape);
        });
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, at, nullptr), 0);
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
        // An unchanged size shows that the popup was moved rather than cut down to fit.
        EXPECT_EQ(shown.size(), menu.PopupSize());
        // Where there is room the corner stays at the point.
        if (at.x() < screen.center().x()) {
            EXPECT_EQ(shown.left(), at.x());
        }
        if (at.y() < screen.center().y()) {
            EXPECT_EQ(shown.top(), at.y());
        }
    }
}

TEST_F(MenuTest, SubMenusOpenOnHoverAndWithTheArrowKeys) {
    MenuOwner owner(menu);
    bool subOpened = false;
    QRect parent;
    QRect sub;
    test::WhenPopupOpens([&] {
        parent = test::ActivePopup()->geometry();
        test::SendScreenMouse(test::Mouse::Move, ItemCentre(3));
        subOpened = test::WaitUntil([] { return test::OpenPopupCount() == 2; });
        // Without this Escape the menu would stay open and the press below would not return, so
        // the failed wait could not be reported.
        if (!subOpened) return test::SendPopupKey(Qt::Key_Escape);
        sub = test::ActivePopup()->geometry();
        // The submenu is the active popup now, so row 1 means its second item, 10202, and not
        // 10502.
        test::SendScreenMouse(test::Mouse::Move, ItemCentre(1));
        test::SendScreenMouse(test::Mouse::LeftDown, ItemCentre(1));
        test::SendScreenMouse(test::Mouse::LeftUp, ItemCentre(1));
    });
    test::SendMouse(owner, test::Mouse::RightDown, QPoint(10, 10));
    ASSERT_TRUE(subOpened);
    // QRect::right() is the last column inside the rectangle, so the next free column is one
    // further.
    EXPECT_EQ(sub.left(), parent.right() + 1); // beside its item, to the right
    EXPECT_EQ(owner.chosen, 10202);

    // Keys: Down to the sub-menu item, Right opens it on its first item, Left closes it again,
    // Right and Enter choose.
    std::vector<int> counts;
    test::WhenPopupOpens([&] {
        // Three presses must end on row 3 of the main menu, because Right opens a second popup
        // from there.
        for (int i = 0; i < 3; ++i)
            test::SendPopupKey(Qt::Key_Down);
        test::SendPopupKey(Qt::Key_Right);
        counts.push_back(test::OpenPopupCount());
        test::SendPopupKey(Qt::Key_Left);
        counts.push_back(test::OpenPopupCount());
        test::SendPopupKey(Qt::Key_Right);
        test::SendPopupKey(Qt::Key_Return);
    });
    test::SendMouse(owner, test::Mouse::RightDown, QPoint(10, 10));
    EXPECT_EQ(counts, (std::vector<int>{2, 1}));
    EXPECT_EQ(owner.chosen, 10201);
}

TEST_F(MenuTest, ItemsThatOpenASubMenuShowTheArrow) {
    const QImage image = menu.Render();
    const std::vector<QRect> rects = menu.ItemRects();
    // Counts dark pixels in a 7 by 7 square near the right end of a row, level with its middle.
    // DrawItem puts only text there, starting at the left, so row 1 serves as the empty
    // comparison.
    const auto darkIn = [&](const QRect& item) {
        int dark = 0;
        for (int x = item.right() - 10; x <= item.right() - 4; ++x) {
            for (int y = item.center().y() - 3; y <= item.center().y() + 3; ++y)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GE(darkIn(rects[3]), 8); // a filled triangle
    EXPECT_EQ(darkIn(rects[1]), 0);
}

} // namespace
