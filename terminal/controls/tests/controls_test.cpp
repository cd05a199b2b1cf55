/*
 * Drives the terminal's custom controls as live windows with synthetic mouse input and checks what
 * they report, where they end up and which pixels they paint. Most cases hang the control under a
 * recording parent window, send it input and then read the messages, notifications or sizes that
 * parent stored. The parent is declared ahead of its controls, so C++ destroys the controls first.
 * Painting is checked by grabbing a window or rendering a menu into an image, then sampling single
 * pixels or measuring the box of dark ones. Edge drags share a helper that takes screen points,
 * because the edge moves under the pointer.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <optional>

#include "platform/program_dir.h"
#include "terminal/controls/buttons.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/menu_ex.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;
using ui::Rgb;

namespace {

// A panel that keeps the 15001 reports of its controls, their commands and notifications.
class Panel : public ui::Wnd {
public:
    // The payload has to be read back with the type the message carries: QPoint for the grid
    // clicks, int for the tab command, an optional CurvePointValue for the curve's double click.
    struct Report {
        std::intptr_t code;
        ui::Payload data;
    };
    // The class name matters to edges, whose permitted band depends on the panel they live in; the
    // note list edge case passes one and the others leave it empty. Frameless makes the client
    // area fill the window, so that heights given in the rectangle can be used directly as client
    // heights.
    explicit Panel(const QString& className = {}, QRect rect = QRect(0, 0, 600, 400),
                   bool frameless = false) {
        Create({}, 0, rect, nullptr);
        SetFrameless(frameless);
        ShowWindow(ui::SW_SHOW);
        SetWindowClassName(className);
        // A generic lambda, because the messages carry different data types. The handler copies
        // the message, since this parameter is gone by the time a report arrives, and it holds a
        // bare pointer to the panel, which must therefore outlive the delivery of reports.
        const auto keep = [this](auto message) {
            MapMessage(message, [this, message](const auto& data) {
                // Runs while the control is still inside its send, before the report is stored, so
                // a test can look at the control's state at that very moment.
                if (beforeReport) beforeReport();
                reports.push_back({message.code, ui::Payload(data)});
            });
        };
        // Only the messages registered here are counted in the reports. The hover message is among
        // them so that the tab control case would notice if it were wrongly passed on.
        keep(kCtlCurveHover);
        keep(kCtlCurveDblClk);
        keep(kCtlTabCommand);
        keep(kCtlGridDblClk);
        keep(kCtlGridRButtonDown);
        keep(kCtlGridLButtonDown);
    }
    std::intptr_t OnNotify(int id, int code, const ui::Payload& data) override {
        // Noted first and then handed to the base class, so recording a notification does not
        // replace its normal handling.
        notifies.push_back({id, code});
        return Wnd::OnNotify(id, code, data);
    }
    // Sizes pile up from creation onwards, so a test interested in one particular resize clears
    // the list just before causing it.
    void OnSize(int, int cx, int cy) override { sizes.push_back({cx, cy}); }
    std::vector<Report> reports;
    std::vector<std::pair<int, int>> notifies;
    std::vector<QSize> sizes;
    std::function<void()> beforeReport;
};

class ControlsTest : public ::testing::Test {
protected:
    // Runs once before the first case: the application object has to exist before a window is
    // created, and the program directory is pointed at the suite's output directory.
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        platform::SetProgramDirForTesting(SUITE_OUT_DIR);
    }
};

// ---- list grids ----

TEST_F(ControlsTest, NoteListReportsClicksToItsParentFirst) {
    Panel panel;
    CNoteListEx grid;
    ASSERT_TRUE(grid.Create({}, ui::WS_VISIBLE, QRect(0, 0, 400, 200), &panel, 11001));
    grid.SetColumnCount(3);
    grid.SetRowCount(5);
    // With row 0 fixed, the cell in row 3, column 1 used below is an ordinary data cell.
    grid.SetFixedRowCount(1);
    const QPoint cell = grid.GetCellRect(3, 1).center();
    // The parent sees the right press before the grid moves its focus to the pressed cell.
    std::optional<ui::CellID> focusWhenReported;
    panel.beforeReport = [&] {
        // Keeps the value of the first report only. The hook stays installed for the double click
        // further down, where the focus is already on the cell and would overwrite the answer.
        if (!focusWhenReported) focusWhenReported = grid.GetFocusCell();
    };
    ui::test::RightClick(grid, cell);
    ASSERT_EQ(panel.reports.size(), 1u);
    EXPECT_EQ(panel.reports[0].code, kCtlGridRButtonDown.code);
    EXPECT_EQ(*panel.reports[0].data.Get<QPoint>(), cell);
    // An invalid focus cell at report time, followed by {3, 1} after the click, proves the order:
    // the parent is told first and the grid moves its focus afterwards.
    EXPECT_FALSE(focusWhenReported->IsValid());
    EXPECT_EQ(grid.GetFocusCell(), (ui::CellID{3, 1}));

    panel.reports.clear();
    ui::test::DoubleClick(grid, cell);
    std::vector<std::intptr_t> codes;
    for (const auto& report : panel.reports)
        codes.push_back(report.code);
    // A double click begins with an ordinary left press, so the parent receives code 10 and then
    // code 8. A handler of the press must expect to run before the one of the double click.
    EXPECT_EQ(codes, (std::vector<std::intptr_t>{kCtlGridLButtonDown.code, kCtlGridDblClk.code}));
}

TEST_F(ControlsTest, TabControlPassesOnItsCommandsAndGridClicksOnly) {
    Panel panel;
    CMFCTabCtrlEx tabs;
    ASSERT_TRUE(tabs.Create({}, ui::WS_VISIBLE, QRect(0, 0, 500, 300), &panel, 1001));
    CNoteListEx grid;
    grid.Create({}, ui::WS_VISIBLE, QRect(0, 0, 400, 200), &tabs, 11001);
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    tabs.AddTab(grid, u"持仓"_s);
    ui::Button command;
    // Id 12 lies inside the range of commands the tab control forwards, 1 to 30, while the second
    // button's id 31 is the first one past its upper end.
    command.Create(u"平仓"_s, ui::WS_VISIBLE, QRect(420, 2, 60, 20), &tabs, 12);
    ui::Button outside;
    outside.Create(u"其它"_s, ui::WS_VISIBLE, QRect(360, 2, 50, 20), &tabs, 31);

    command.Click();
    outside.Click();
    ASSERT_EQ(panel.reports.size(), 1u);
    EXPECT_EQ(panel.reports[0].code, kCtlTabCommand.code);
    EXPECT_EQ(*panel.reports[0].data.Get<int>(), 12);

    panel.reports.clear();
    const QPoint point(5, 6);
    // Sent straight to the tab control, without a grid, so this checks the forwarding alone. The
    // reports are read right after the sends, with no wait in between.
    ui::SendMessage(&tabs, kCtlGridDblClk, point);
    ui::SendMessage(&tabs, kCtlGridRButtonDown, point);
    ui::SendMessage(&tabs, kCtlGridLButtonDown, point);
    ui::SendMessage(&tabs, kCtlCurveHover, CurvePointValue{}); // not one of the grid reports
    ASSERT_EQ(panel.reports.size(), 3u);
    // The codes arrive unchanged and in the order sent, 8, 9 and 10; the hover message leaves no
    // fourth report.
    EXPECT_EQ(panel.reports[0].code, 8);
    EXPECT_EQ(panel.reports[2].code, 10);
    EXPECT_EQ(*panel.reports[1].data.Get<QPoint>(), point);

    // The grid on a page reports to the tab control, which passes it on.
    panel.reports.clear();
    // This goes the whole way: the grid was created with the tab control as its parent, so the
    // press climbs from grid to tab control to panel and arrives there once.
    ui::test::Click(grid, grid.GetCellRect(1, 1).center());
    ASSERT_EQ(panel.reports.size(), 1u);
    EXPECT_EQ(panel.reports[0].code, kCtlGridLButtonDown.code);
}

TEST_F(ControlsTest, MoneyCurveReportsADoubleClickBeforeThePoint) {
    Panel panel;
    CKWCurveCtrlEx curve;
    ASSERT_TRUE(
        curve.Create(u"Curve"_s, ui::WS_VISIBLE | ui::WS_CHILD, QRect(0, 0, 500, 300), &panel, 10010));
    curve.AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false);
    for (int i = 0; i < 6; ++i)
        curve.AddData(u"Curve"_s, 1000 + 50 * i, 1704096000 + i, i == 5);
    // Grabbing paints the curve before the point's pixel position is read, as the double click
    // below is aimed at exactly that position.
    ui::Window_Grab(curve);
    const CurvePoint& p = curve.GetCurve(u"Curve"_s)->points[3];
    ui::test::DoubleClick(curve, QPoint(p.x, p.y));
    ASSERT_EQ(panel.reports.size(), 2u);
    EXPECT_EQ(panel.reports[0].code, kCtlCurveDblClk.code);
    // Two levels are read here: Get yields a pointer to the stored optional, and that optional is
    // empty in the first report. The second report has the same code and differs only in carrying
    // the point, so a receiver has to tell them apart by the optional.
    EXPECT_FALSE(panel.reports[0].data.Get<std::optional<CurvePointValue>>()->has_value());
    EXPECT_EQ(panel.reports[1].code, kCtlCurveDblClk.code);
    const auto& point = *panel.reports[1].data.Get<std::optional<CurvePointValue>>();
    ASSERT_TRUE(point.has_value());
    // Point 3 was added with value 1000 + 50 * 3 = 1150 and time 1704096000 + 3.
    EXPECT_DOUBLE_EQ(point->value, 1150);
    EXPECT_DOUBLE_EQ(point->time, 1704096003);

    panel.reports.clear();
    ui::test::DoubleClick(curve, QPoint(5, 5)); // away from the curve: only the first report
    EXPECT_EQ(panel.reports.size(), 1u);
}

TEST_F(ControlsTest, CommonListShowsRowsReversedAndRemembersTheClickedRow) {
    Panel panel;
    CCommonOperList list;
    ASSERT_TRUE(list.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 200), &panel, 7301));
    EXPECT_FALSE(list.IsHeaderVisible());
    EXPECT_EQ(list.GetClickedRow(), -1);

    list.ColumnWidths() = {100, 100};
    // Three captions do not match the two widths set above, nor the single cell of the row. The
    // call answers -1 and the list is left with neither columns nor items.
    EXPECT_EQ(list.SetColumns({u"服务器"_s, u"延时"_s, u"负载"_s}, {{u"A"_s}}), -1);
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);

    list.ColumnWidths() = {100, 100, 90};
    ASSERT_EQ(
        list.SetColumns({u"服务器"_s, u"延时"_s, u"负载"_s},
                        {{u"A"_s, u"1"_s, u"10%"_s}, {u"B"_s, u"2"_s, u"20%"_s}, {u"C"_s, u"3"_s, u"30%"_s}}),
        0);
    ASSERT_EQ(list.GetItemCount(), 3);
    // The rows went in as A, B, C and come out as C, B, A, so row 2 holds A's texts and its third
    // column reads 10%.
    EXPECT_EQ(list.GetItemText(0, 0), u"C"_s);
    EXPECT_EQ(list.GetItemText(1, 0), u"B"_s);
    EXPECT_EQ(list.GetItemText(2, 2), u"10%"_s);
    EXPECT_EQ(list.GetColumnWidth(2), 90);

    // Five pixels from the top already hits the first item, because the list has no visible
    // header.
    ui::test::Click(list, QPoint(20, 5));
    EXPECT_EQ(list.GetClickedRow(), 0);
    EXPECT_EQ(list.GetClickedKey(), u"C"_s);
    EXPECT_EQ(list.GetClickedTexts(), (std::vector<QString>{u"C"_s, u"3"_s, u"30%"_s}));
    ui::test::Click(list, QPoint(20, 150)); // below the last item
    EXPECT_EQ(list.GetClickedRow(), -1);
    EXPECT_EQ(list.GetClickedKey(), QString());
    // A click on no item clears the remembered row, yet the texts still come back with one empty
    // entry for each of the three columns.
    EXPECT_EQ(list.GetClickedTexts(), (std::vector<QString>{{}, {}, {}}));
    // The list answers its own click notification; the parent hears nothing of it.
    EXPECT_TRUE(std::none_of(panel.notifies.begin(), panel.notifies.end(),
                             [](const auto& n) { return n.second == ui::NM_CLICK; }));
}

// ---- buttons ----

// The rectangle covered by pixels darker than `limit` within `area`; empty when none.
QRect InkBox(const QImage& image, const QRect& area, int limit = 90) {
    // Starts as a null rectangle, which united() ignores, so the box is exactly the dark pixels
    // found and stays empty when there are none.
    QRect box;
    // QRect's bottom() and right() are the last row and column inside it, hence the <=. An area at
    // y 3 with height 27 is scanned from row 3 to row 29.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < limit) box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

TEST_F(ControlsTest, CaptionButtonSplitsItsCaptionAtABlank) {
    Panel panel;
    CButtonEx button;
    ASSERT_TRUE(button.Create(u"买入 开仓"_s, ui::WS_VISIBLE, QRect(0, 0, 100, 60), &panel, 1));
    ASSERT_TRUE(button.IsOwnerDraw());
    // Hover and normal colours are the same, so the pointer's position cannot change the face this
    // case samples.
    button.SetBkColors(Rgb(250, 250, 250), Rgb(250, 250, 250));
    QImage image = ui::Window_Grab(button);
    EXPECT_EQ(image.pixelColor(50, 4), QColor(250, 250, 250)); // the face
    EXPECT_EQ(qGray(image.pixel(1, 30)), 0);                   // the frame, one pixel inside
    // Leaves out three pixels on each side, which keeps the black frame out of the ink
    // measurements.
    const QRect inner(3, 3, 94, 54);
    // The upper area covers rows 3 to 29 and the lower one rows 31 to 56, splitting the 60 pixel
    // high button around its middle so that each holds one piece of the caption.
    const QRect upper = InkBox(image, QRect(3, 3, 94, 27));
    const QRect lower = InkBox(image, QRect(3, 31, 94, 26));
    ASSERT_FALSE(upper.isEmpty());
    ASSERT_FALSE(lower.isEmpty());
    // Equal words: the lower one sits 5 pixels left of the upper one.
    EXPECT_NEAR(lower.center().x() - upper.center().x(), -5, 1);
    EXPECT_NEAR(upper.center().x(), 50, 2);

    button.SetWindowText(u"撤单"_s);
    image = ui::Window_Grab(button);
    const QRect single = InkBox(image, inner);
    // Without a blank the caption is one piece, centred both ways: about (50, 30) in a button of
    // 100 by 60.
    EXPECT_NEAR(single.center().x(), 50, 2);
    EXPECT_NEAR(single.center().y(), 30, 3);

    button.SetWindowText(u"平仓  全部"_s); // two blanks: the lower piece is empty
    image = ui::Window_Grab(button);
    EXPECT_FALSE(InkBox(image, QRect(3, 3, 94, 27)).isEmpty());
    EXPECT_TRUE(InkBox(image, QRect(3, 31, 94, 26)).isEmpty());

    button.SetWindowText({});
    EXPECT_TRUE(InkBox(ui::Window_Grab(button), inner).isEmpty());
}

TEST_F(ControlsTest, CaptionButtonUsesItsHoverBrushWhileHovered) {
    Panel panel;
    CButtonEx button;
    button.Create(u"卖出"_s, ui::WS_VISIBLE, QRect(0, 0, 80, 40), &panel, 2);
    // The first colour is the hover brush and the second the normal one, as the two grabs below
    // show: blue at rest, red while hovered.
    button.SetBkColors(Rgb(200, 0, 0), Rgb(0, 0, 200));
    EXPECT_EQ(ui::Window_Grab(button).pixelColor(40, 4), QColor(0, 0, 200));
    ui::test::SendMouse(button, ui::test::Mouse::Move, QPoint(10, 10));
    // The hover state is waited for rather than read straight after the move; leaving, in
    // contrast, is checked at once.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return button.IsHover(); }, 3000));
    EXPECT_EQ(ui::Window_Grab(button).pixelColor(40, 4), QColor(200, 0, 0));
    ui::test::Leave(button);
    EXPECT_FALSE(button.IsHover());
}

TEST_F(ControlsTest, XpButtonLatchesItsActiveLook) {
    Panel panel;
    const ui::ColorRef face = Rgb(201, 201, 201);
    const ui::ColorRef active = Rgb(255, 204, 153);
    // A new button for each mode, so a look latched in the first pass cannot leak into the second.
    for (const bool latch : {true, false}) {
        CXPButton button;
        button.Create(u"日线"_s, ui::WS_VISIBLE | ui::BS_OWNERDRAW, QRect(0, 0, 70, 24), &panel, 3021);
        button.SetFaceColor(face);
        button.SetActiveFaceColor(active);
        button.SetLatch(latch);
        EXPECT_EQ(ui::Window_Grab(button).pixelColor(35, 3), ui::Color_FromRef(face));
        ui::test::SendMouse(button, ui::test::Mouse::LeftDown, QPoint(30, 12));
        EXPECT_EQ(ui::Window_Grab(button).pixelColor(35, 3), ui::Color_FromRef(active));
        ui::test::SendMouse(button, ui::test::Mouse::LeftUp, QPoint(30, 12));
        // Both modes look active while the button is held down. They part at the release: a
        // latching button keeps the active colour and the other falls back to its face colour.
        EXPECT_EQ(ui::Window_Grab(button).pixelColor(35, 3), ui::Color_FromRef(latch ? active : face))
            << latch;
        EXPECT_EQ(button.IsActive(), latch);
        if (latch) {
            button.SetActive(false); // the owner clears it
            EXPECT_EQ(ui::Window_Grab(button).pixelColor(35, 3), ui::Color_FromRef(face));
        }
    }
}

TEST_F(ControlsTest, XpButtonWithEdgeColoursKeepsItsFace) {
    Panel panel;
    CXPButton button;
    button.Create(u"系统设置"_s, ui::WS_VISIBLE | ui::BS_OWNERDRAW, QRect(0, 0, 80, 24), &panel, 3042);
    button.SetFaceColor(Rgb(201, 201, 201));
    button.SetActiveFaceColor(Rgb(255, 204, 153));
    // The first, second and fourth colours belong to the left, top and bottom edges, as the pixels
    // below show.
    button.SetBorderColors(Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0));
    button.SetActive(true);
    const QImage image = ui::Window_Grab(button);
    // The button is active and has an active colour, yet once edge colours are set the face stays
    // as it was.
    EXPECT_EQ(image.pixelColor(40, 3), QColor(201, 201, 201));
    EXPECT_EQ(image.pixelColor(0, 12), QColor(255, 0, 0));    // left edge
    EXPECT_EQ(image.pixelColor(40, 0), QColor(0, 255, 0));    // top edge
    EXPECT_EQ(image.pixelColor(40, 23), QColor(255, 255, 0)); // bottom edge
}

TEST_F(ControlsTest, XpButtonFontsAndFitting) {
    Panel panel;
    CXPButton button;
    button.Create(u"行情监测系统"_s, ui::WS_VISIBLE | ui::BS_OWNERDRAW, QRect(10, 5, 30, 24), &panel, 3035);
    button.SetFontByPointSize(90, u"宋体"_s, true);
    EXPECT_TRUE(button.HasOwnFont());
    button.SetFontByPointSize(90, {}, true);
    // An empty face name not only fails to set a font, it also drops the one set just before.
    EXPECT_FALSE(button.HasOwnFont());
    button.SetFontByPointSize(90, QString(40, u'x'), true); // longer than a LOGFONT face
    EXPECT_FALSE(button.HasOwnFont());
    ui::LogFont lf;
    lf.height = 120;
    lf.faceName = u"黑体"_s;
    button.SetFontIndirect(lf, true);
    EXPECT_TRUE(button.HasOwnFont());
    EXPECT_EQ(button.GetRectInParent().width(), 30); // neither fits nor repaints

    // From here on a font change also resizes the button: its width becomes the text width plus
    // 20, while its top left corner and height stay. Before this call the width of 30 survived the
    // font changes.
    button.SetFitToText();
    button.SetFontByPointSize(90, u"宋体"_s, true);
    const QRect fitted = button.GetRectInParent();
    EXPECT_EQ(fitted.width(), button.GetTextSize().width() + 20);
    EXPECT_EQ(fitted.topLeft(), QPoint(10, 5));
    EXPECT_EQ(fitted.height(), 24);
}

// ---- menu ----

TEST_F(ControlsTest, MenuMarksItsFirstAndLastItems) {
    CMenuEx menu;
    menu.AppendMenuEx(ui::MF_STRING, 10501, u"切换合约"_s);
    ASSERT_EQ(menu.Items().size(), 1u);
    // Position is 0 for the first item, 1 for one in the middle and 2 for the last. A sole item
    // counts as first, and appending re-marks the previous last item, as the separator shows by
    // going from 2 to 1.
    EXPECT_EQ(menu.Items()[0]->position, 0);
    menu.AppendMenuEx(ui::MF_SEPARATOR, 0, {});
    EXPECT_EQ(menu.Items()[0]->position, 0);
    EXPECT_EQ(menu.Items()[1]->position, 2);
    EXPECT_EQ(menu.Items()[1]->kind, 1);
    menu.AppendMenuEx(ui::MF_GRAYED, 10503, u"画线下单"_s);
    EXPECT_EQ(menu.Items()[1]->position, 1);
    EXPECT_EQ(menu.Items()[2]->position, 2);
    // Owner drawing is added to the flags the caller gave, so the greyed state is kept.
    EXPECT_EQ(menu.Items()[2]->flags, ui::MF_GRAYED | ui::MF_OWNERDRAW);
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    // Text items are 20 pixels high and separators 7. The three items thus fill rows 0 to 19, 20
    // to 26 and 27 to 46, which is where the outline samples below come from.
    EXPECT_EQ(menu.PopupSize(), QSize(180, 20 + 7 + 20));

    // Outline: top edge on the first item only, bottom edge on the last only.
    const QImage three = menu.Render();
    const QColor outline(150, 150, 150);
    EXPECT_EQ(three.pixelColor(90, 0), outline);
    EXPECT_EQ(three.pixelColor(90, 46), outline);
    EXPECT_NE(three.pixelColor(90, 19), outline); // no bottom edge under the first item
    EXPECT_EQ(three.pixelColor(0, 25), outline);
    EXPECT_EQ(three.pixelColor(179, 25), outline);

    CMenuEx one;
    one.AppendMenuEx(ui::MF_STRING, 1, u"刷新"_s);
    const QImage single = one.Render();
    EXPECT_EQ(single.pixelColor(90, 0), outline);
    // A sole item has position 0 like any first item, but it has to draw the bottom edge as well,
    // at row 19.
    EXPECT_EQ(single.pixelColor(90, 19), outline);

    menu.DestroyItems();
    EXPECT_EQ(menu.GetMenuItemCount(), 0);
    EXPECT_TRUE(menu.Items().empty());
}

TEST_F(ControlsTest, CheckedItemsShowTheSquareAndMoveEveryText) {
    CMenuEx menu;
    menu.AppendMenuEx(ui::MF_STRING, 1, u"刷新"_s);
    EXPECT_FALSE(menu.HasIcons());
    // The area leaves out the one pixel outline, so the box measures the text alone.
    const QRect plainText = InkBox(menu.Render(), QRect(1, 1, 178, 18));
    EXPECT_NEAR(plainText.left(), 10, 2);

    menu.AppendMenuEx(ui::MF_CHECKED, 2, u"显示信号"_s);
    ASSERT_TRUE(menu.HasIcons());
    EXPECT_EQ(menu.Items()[1]->flags, ui::MF_OWNERDRAW); // no system check mark
    // The argument is the index of the item under the pointer, here the first.
    const QImage image = menu.Render(0);
    // The first item is not checked itself; the checked second item alone moves its text from
    // about 10 to about 30, which keeps the texts of the menu aligned.
    EXPECT_NEAR(InkBox(image, QRect(1, 1, 178, 18)).left(), 30, 2);
    // The filled square of icon 309 in the icon column of the second item.
    EXPECT_LT(qGray(image.pixel(15, 30)), 60);
    // The item under the pointer has the darker bar.
    EXPECT_EQ(image.pixelColor(150, 3), QColor(210, 210, 210));
    EXPECT_EQ(image.pixelColor(150, 23), QColor(240, 240, 240));
}

TEST_F(ControlsTest, CommandCaptionTable) {
    const auto& captions = Ui_InitCommandCaptionMap();
    EXPECT_EQ(captions.size(), 42u);
    EXPECT_EQ(captions.at(3001), u"返回"_s);
    EXPECT_EQ(captions.at(3026), u"自定义周期"_s);
    EXPECT_EQ(captions.at(3038), u"雀弓快捷组合策略生成器"_s);
    EXPECT_EQ(captions.at(3042), u"系统设置"_s);
    // Both calls return the same object, so a reference to the table can be kept instead of being
    // copied.
    EXPECT_EQ(&captions, &Ui_InitCommandCaptionMap());
}

// ---- tab strip ----

TEST_F(ControlsTest, FlatTabStripPaintsItsCurrentTabLight) {
    Panel panel;
    CReTabCtrl strip;
    ASSERT_TRUE(strip.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 26), &panel, 1));
    strip.InsertItem(0, u"自选"_s);
    strip.InsertItem(1, u"K线图"_s);
    strip.SetCurSel(1);
    const QImage image = ui::Window_Grab(strip);
    const QRect current = strip.GetItemRect(1);
    const QRect other = strip.GetItemRect(0);
    EXPECT_EQ(image.pixelColor(current.left() - 1, 1), QColor(255, 255, 255)); // widened 2 to the left
    // No colours were set on the strip, so this is its default background, and the white of the
    // current tab is its default fill.
    EXPECT_EQ(image.pixelColor(other.left() + 2, 1), QColor(77, 77, 77));
    EXPECT_EQ(image.pixelColor(other.left() + other.width(), other.top() + 5),
              QColor(255, 255, 255)); // separator
}

// ---- edges ----

// Moves the pointer to a screen point over an edge that may have moved.
void PointerTo(ui::Wnd& edge, const QPoint& screen, ui::test::Mouse action = ui::test::Mouse::Move) {
    // Converted anew for each event, since the edge's own coordinates shift with it. After an edge
    // has followed the pointer down by 10, the screen point 10 lower maps to the same client point
    // as the press did.
    ui::test::SendMouse(edge, action, edge.ScreenToClient(screen));
}

TEST_F(ControlsTest, PlainEdgeResizesTheWindowsOnItsSides) {
    Panel panel;
    ui::Wnd above;
    ui::Wnd below;
    above.Create({}, ui::WS_VISIBLE, QRect(0, 0, 600, 200), &panel);
    below.Create({}, ui::WS_VISIBLE, QRect(0, 205, 600, 195), &panel);
    CAdjustEdgeCtrl edge;
    ASSERT_TRUE(edge.Create(u"PanelEdge"_s, ui::WS_VISIBLE, QRect(0, 200, 600, 5), &panel));
    edge.AddFirstSideWindows({&above});
    edge.AddSecondSideWindows({&below});
    const QPoint start = edge.ClientToScreen(QPoint(100, 2));
    PointerTo(edge, start, ui::test::Mouse::LeftDown);
    ASSERT_TRUE(edge.IsDragging());
    PointerTo(edge, start + QPoint(0, 4));
    // Positions count from the press but the edge works in steps: 4 first, then 6, for 10 in
    // total.
    PointerTo(edge, start + QPoint(0, 10));
    PointerTo(edge, start + QPoint(0, 10), ui::test::Mouse::LeftUp);
    EXPECT_FALSE(edge.IsDragging());
    EXPECT_EQ(above.GetRectInParent(), QRect(0, 0, 600, 210));
    // The second side gives up at its near end what the first side gains: its top goes from 205 to
    // 215 and its height from 195 to 185, so its bottom stays at 400.
    EXPECT_EQ(below.GetRectInParent(), QRect(0, 215, 600, 185));
    EXPECT_EQ(edge.GetRectInParent(), QRect(0, 210, 600, 5));
    EXPECT_TRUE(edge.IsEdgeShown());

    // A vertical edge moves the right side of the first windows and the left of the second.
    CAdjustEdgeCtrl vertical;
    vertical.Create({}, ui::WS_VISIBLE, QRect(300, 0, 5, 200), &panel);
    vertical.SetOrientation(1);
    ui::Wnd left;
    ui::Wnd right;
    left.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 200), &panel);
    right.Create({}, ui::WS_VISIBLE, QRect(305, 0, 295, 200), &panel);
    vertical.AddFirstSideWindows({&left});
    vertical.AddSecondSideWindows({&right});
    const QPoint from = vertical.ClientToScreen(QPoint(2, 50));
    PointerTo(vertical, from, ui::test::Mouse::LeftDown);
    PointerTo(vertical, from + QPoint(-20, 0));
    PointerTo(vertical, from + QPoint(-20, 0), ui::test::Mouse::LeftUp);
    EXPECT_EQ(left.GetRectInParent().width(), 280);
    EXPECT_EQ(right.GetRectInParent().left(), 285);
}

TEST_F(ControlsTest, ADeskLaidOutWindowsResizeKeepsItsLowerPanelsInBounds) {
    // The first four fields are the input of one resize, the last three the expected answer,
    // minimised flag and lower height. At a client height of 350 a lower height of 200 would leave
    // only 150 above it, so it is cut to 350 - 200 = 150.
    struct Case {
        int type, clientHeight;
        bool laidOut;
        int lowerHeight;
        bool laysOut, minimised;
        int lowerAfter;
    };
    // The lower panels keep at least 120 pixels and leave at least 200 above them.
    for (const Case& c : {Case{ui::SIZE_RESTORED, 700, true, 200, true, false, 200},
                          Case{ui::SIZE_MAXIMIZED, 350, true, 200, true, false, 150},
                          Case{ui::SIZE_RESTORED, 700, true, 50, true, false, 120},
                          Case{ui::SIZE_RESTORED, 700, false, 50, false, false, 50},
                          Case{ui::SIZE_MINIMIZED, 0, true, 200, false, true, 200}}) {
        ui::Wnd notice;
        notice.Create({}, 0, QRect(0, 0, 50, 20), nullptr);
        notice.ShowWindow(ui::SW_SHOW);
        // Starts as the opposite of the expected value, so the check fails if the function does
        // not write the flag.
        bool minimised = !c.minimised;
        int lowerHeight = c.lowerHeight;
        EXPECT_EQ(EdgeLayout_Resize(c.type, c.clientHeight, &notice, c.laidOut, minimised, lowerHeight), c.laysOut)
            << c.type << " " << c.clientHeight;
        EXPECT_EQ(minimised, c.minimised);
        EXPECT_EQ(lowerHeight, c.lowerAfter) << c.type << " " << c.clientHeight;
        // Only a minimised window hides its notice.
        EXPECT_EQ(notice.IsWindowVisible(), !c.minimised);
    }
    bool minimised = false;
    int lowerHeight = 200;
    // The notice is optional: null is accepted even on the minimise path, which would otherwise
    // hide it.
    EXPECT_FALSE(EdgeLayout_Resize(ui::SIZE_MINIMIZED, 0, nullptr, true, minimised, lowerHeight));
    EXPECT_TRUE(minimised);
}

// The main window's side of a "ClientEdge" drag.
class MainWindowHost : public EdgeDragHost {
public:
    void ShowEdgeDragLine(bool show, const QPoint& point) override {
        lineShown = show;
        // The point is kept when the line is hidden, so it still tells where the line was last
        // shown.
        if (show) linePoint = point;
    }
    // A downward step is positive and makes the lower panel smaller, an upward one makes it
    // larger.
    void SubtractSplitHeight(int step) override { lowerPanelHeight -= step; }
    bool lineShown = false;
    QPoint linePoint;
    int lowerPanelHeight = 300;
};

TEST_F(ControlsTest, ClientEdgeStaysInItsBandAndHandsTheDragToTheMainWindow) {
    Panel main({}, QRect(0, 0, 1000, 800), true); // the terminal's main window has no frame
    MainWindowHost host;
    CAdjustEdgeCtrl edge;
    ASSERT_TRUE(edge.Create(u"ClientEdge"_s, ui::WS_VISIBLE, QRect(0, 500, 1000, 4), &main));
    edge.SetDragHost(&host);
    const QPoint origin = main.ClientToScreen(QPoint(0, 0));
    PointerTo(edge, origin + QPoint(200, 502), ui::test::Mouse::LeftDown);
    EXPECT_FALSE(edge.IsEdgeShown()); // the edge hides and the main window's line follows
    PointerTo(edge, origin + QPoint(200, 600));
    // The press was at 502, so this step is 98 and the height falls from 300 to 202. The next one,
    // to 630, takes off 30 more and leaves 172.
    EXPECT_EQ(host.lowerPanelHeight, 202);
    EXPECT_TRUE(host.lineShown);
    EXPECT_EQ(host.linePoint, QPoint(200, 600));
    PointerTo(edge, origin + QPoint(200, 630)); // 170 above the bottom: the band's end
    EXPECT_EQ(host.lowerPanelHeight, 172);
    PointerTo(edge, origin + QPoint(200, 640)); // beyond: the edge no longer follows
    EXPECT_EQ(host.lowerPanelHeight, 172);
    // The press was 2 pixels below the edge's top, so the last accepted pointer position, 630,
    // puts the top at 628.
    EXPECT_EQ(edge.GetRectInParent().top(), 628);
    // Drops the sizes recorded so far, so that only a resize caused by the release can satisfy the
    // wait below.
    main.sizes.clear();
    PointerTo(edge, origin + QPoint(200, 640), ui::test::Mouse::LeftUp);
    EXPECT_TRUE(edge.IsEdgeShown());
    EXPECT_FALSE(host.lineShown);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return !main.sizes.empty(); })); // relayout by WM_SIZE
}

TEST_F(ControlsTest, NoteListEdgeKeepsTwentyPixelsFromThePanelSides) {
    Panel notes(u"CWndNoteList"_s, QRect(0, 0, 600, 300));
    ui::Wnd left;
    left.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 300), &notes);
    CAdjustEdgeCtrl edge;
    edge.Create({}, ui::WS_VISIBLE, QRect(300, 0, 4, 300), &notes);
    edge.SetOrientation(1);
    edge.AddFirstSideWindows({&left});
    const QPoint origin = notes.ClientToScreen(QPoint(0, 0));
    PointerTo(edge, origin + QPoint(302, 100), ui::test::Mouse::LeftDown);
    PointerTo(edge, origin + QPoint(30, 100));
    // From 302 to 30 is a step of -272, which takes the left window from 300 to 28.
    EXPECT_EQ(left.GetRectInParent().width(), 28);
    PointerTo(edge, origin + QPoint(15, 100)); // inside the 20-pixel margin: ignored
    EXPECT_EQ(left.GetRectInParent().width(), 28);
    PointerTo(edge, origin + QPoint(15, 100), ui::test::Mouse::LeftUp);
}

TEST_F(ControlsTest, EditorEdgeStopsAtAChartWithoutHeight) {
    Panel preview;
    ui::Wnd chart;
    ui::Wnd records;
    chart.Create({}, ui::WS_VISIBLE, QRect(0, 0, 600, 10), &preview);
    records.Create({}, ui::WS_VISIBLE, QRect(0, 15, 600, 300), &preview);
    CAdjustEdgeCtrl edge(CAdjustEdgeCtrl::Form::Editor);
    edge.Create(u"UpDownEdge"_s, ui::WS_VISIBLE, QRect(0, 10, 600, 5), &preview);
    edge.AddFirstSideWindows({&chart});
    edge.AddSecondSideWindows({&records});
    const QPoint start = edge.ClientToScreen(QPoint(50, 2));
    PointerTo(edge, start, ui::test::Mouse::LeftDown);
    PointerTo(edge, start + QPoint(0, -10)); // the chart had 10 pixels: now none
    EXPECT_EQ(chart.GetRectInParent().height(), 0);
    // Whether a direction is blocked is judged by the size before the step. This step began with
    // 10 pixels, so it goes through and marks nothing.
    EXPECT_FALSE(edge.IsBlocked(0));
    PointerTo(edge, start + QPoint(0, -12)); // began with the chart at 0: marks the way up
    EXPECT_TRUE(edge.IsBlocked(0));
    EXPECT_TRUE(edge.IsDragging());
    // The blocked move still advanced the last pointer position. The step is therefore counted
    // from -12 to -8, and the chart grows by 4, not by the 2 between -10 and -8.
    PointerTo(edge, start + QPoint(0, -8)); // downward steps still move
    EXPECT_TRUE(edge.IsDragging());
    EXPECT_EQ(chart.GetRectInParent().height(), 4);
    EXPECT_TRUE(edge.IsBlocked(0));         // that step, too, began with the chart at 0
    PointerTo(edge, start + QPoint(0, -9)); // the first step up after it ends the drag
    EXPECT_FALSE(edge.IsDragging());
    // The step that ends the drag is not applied, so the chart keeps its 4 pixels.
    EXPECT_EQ(chart.GetRectInParent().height(), 4);
}

TEST_F(ControlsTest, OptimiserEdgeResizesItsSidesOnceAtTheRelease) {
    Panel page;
    ui::Wnd left, right;
    left.Create({}, ui::WS_VISIBLE, QRect(0, 0, 200, 100), &page);
    right.Create({}, ui::WS_VISIBLE, QRect(204, 0, 200, 100), &page);
    CAdjustEdgeCtrl edge(CAdjustEdgeCtrl::Form::Optimiser);
    edge.Create(u"Split"_s, ui::WS_VISIBLE, QRect(200, 0, 4, 100), &page);
    edge.SetOrientation(1);
    edge.AddFirstSideWindows({&left});
    edge.AddSecondSideWindows({&right});
    const QPoint start = edge.ClientToScreen(QPoint(2, 50));
    PointerTo(edge, start + QPoint(0, 5)); // no press: nothing moves
    EXPECT_EQ(edge.GetRectInParent().left(), 200);
    PointerTo(edge, start, ui::test::Mouse::LeftDown);
    // The distance from press to release is zero here, so the resize at the release must leave
    // both sides as they were.
    PointerTo(edge, start, ui::test::Mouse::LeftUp); // a press without a drag resizes nothing
    EXPECT_EQ(left.GetRectInParent(), QRect(0, 0, 200, 100));
    EXPECT_EQ(right.GetRectInParent(), QRect(204, 0, 200, 100));

    PointerTo(edge, start, ui::test::Mouse::LeftDown);
    PointerTo(edge, start + QPoint(10, 0));
    PointerTo(edge, start + QPoint(30, 7)); // the bar follows along its axis only
    EXPECT_EQ(edge.GetRectInParent(), QRect(230, 0, 4, 100));
    EXPECT_EQ(left.GetRectInParent().width(), 200) << "the sides wait for the release";
    PointerTo(edge, start + QPoint(30, 7), ui::test::Mouse::LeftUp);
    EXPECT_EQ(left.GetRectInParent(), QRect(0, 0, 230, 100));
    // The right window's left side moves by 30 to 234 and its width shrinks to 170, so its right
    // end stays at 404.
    EXPECT_EQ(right.GetRectInParent(), QRect(234, 0, 170, 100));
    // After the release the step is the whole distance from the press, not the last move of 20.
    EXPECT_EQ(edge.GetStep().x(), 30);
}

// ---- logo ----

TEST_F(ControlsTest, LogoOpensTheProductPageOncePerPress) {
    // Set up ahead of the clicks, so that the page requests they cause land in its records, where
    // the test reads them.
    ui::RecordingSeam seam;
    Panel panel;
    CLogoStatic logo;
    ASSERT_TRUE(logo.Create({}, ui::WS_VISIBLE, QRect(10, 10, 120, 36), &panel, 2005));
    ASSERT_TRUE(logo.SetBitmap(162));
    logo.SetPageUrl(u"https://example.com/product"_s);
    ui::test::Click(logo, QPoint(20, 10));
    ui::test::Click(logo, QPoint(30, 12));
    const auto urls = seam.RecordsOf(ui::SeamRecord::Kind::Url);
    // Two clicks give exactly two requests, so the release that completes each click does not open
    // the page a second time.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].text, u"https://example.com/product"_s);
}

} // namespace
