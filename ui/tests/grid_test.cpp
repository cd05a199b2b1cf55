/*
 * Exercises GridCtrl through a parent window, since the grid reports edits and clicks to its
 * parent and lets the parent refuse an edit. Panel builds a small grid with one header row, stores
 * each notification and answers -1 to an edit that ends in "0". The tests send mouse and key input
 * to the grid's cells and then compare the cell text with the stored notifications. An edit is
 * committed from the event queue, so events must be processed between the closing key and the
 * checks.
 */
#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include "ui/grid_ctrl.h"
#include "ui/snapshot.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// A panel holding a grid, as the trading panels do, keeping the grid's notifications.
class Panel : public Wnd {
public:
    // The order counts: the panel is created before the grid that becomes its child, and rows and
    // columns exist before text is put in them, because SetItemText fails for a cell outside the
    // grid. The four rows include the header, which leaves rows 1 to 3 for data.
    Panel() {
        Create({}, WS_VISIBLE, QRect(0, 0, 400, 300), nullptr);
        grid.Create({}, WS_VISIBLE, QRect(0, 0, 400, 300), this, 11314);
        grid.SetColumnCount(3);
        grid.SetRowCount(4);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 3; ++c)
            grid.SetItemText(0, c, QString::fromUtf16(kHeadings[c]));
        grid.SetItemText(1, 0, u"rb2405"_s);
        grid.SetItemText(1, 1, u"2"_s);
        grid.SetEditable(true);
        grid.SetItemReadOnly(1, 0);
    }
    // Get returns null when the payload is of another type, so foreign notifications are passed
    // over. The cell is copied, as the tests read it after the call has ended. It is stored before
    // the verdict, so refused edits are in the list too.
    std::intptr_t OnNotify(int id, int code, const Payload& data) override {
        const auto* cell = data.Get<GridNotify>();
        if (id != 11314 || cell == nullptr) return 0;
        notes.push_back({code, *cell});
        if (code == GVN_ENDLABELEDIT && cell->text == u"0"_s) return -1; // refuses zero lots
        return 0;
    }
    static constexpr const char16_t* kHeadings[] = {u"合约", u"手数", u"价格"};
    GridCtrl grid;
    std::vector<std::pair<int, GridNotify>> notes;

    bool Saw(int code) const {
        return std::any_of(notes.begin(), notes.end(), [code](const auto& n) { return n.first == code; });
    }
};

class GridTest : public UiTest {};

QPoint CentreOf(const GridCtrl& grid, int row, int col) {
    return grid.GetCellRect(row, col).center();
}

// The in-place editor is a child widget of the grid's own widget; the result is null while none
// exists.
QLineEdit* OpenEditor(const GridCtrl& grid) {
    return grid.GetWidget()->findChild<QLineEdit*>();
}

TEST_F(GridTest, DoubleClickEditsTheCellInPlace) {
    Panel panel;
    test::DoubleClick(panel.grid, CentreOf(panel.grid, 1, 1));
    ASSERT_TRUE(panel.grid.IsEditing());
    EXPECT_TRUE(panel.Saw(GVN_BEGINLABELEDIT));
    QLineEdit* editor = OpenEditor(panel.grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"2"_s);
    // Makes the typed text replace the old "2" instead of joining it.
    editor->selectAll();
    test::TypeText(panel.grid, u"15"_s);
    test::SendKey(panel.grid, Qt::Key_Return);
    test::ProcessEvents(); // the editor commits from the event queue
    EXPECT_FALSE(panel.grid.IsEditing());
    EXPECT_EQ(panel.grid.GetItemText(1, 1), u"15"_s);
    ASSERT_FALSE(panel.notes.empty());
    // The end of the edit must be the latest notification, and it carries the new text.
    const auto& last = panel.notes.back();
    EXPECT_EQ(last.first, GVN_ENDLABELEDIT);
    EXPECT_EQ(last.second.row, 1);
    EXPECT_EQ(last.second.col, 1);
    EXPECT_EQ(last.second.text, u"15"_s);
}

TEST_F(GridTest, RefusedEditsAndReadOnlyAndFixedCellsKeepTheirText) {
    Panel panel;
    ASSERT_TRUE(panel.grid.EditCell(1, 1));
    QLineEdit* editor = OpenEditor(panel.grid);
    ASSERT_NE(editor, nullptr);
    // Fills the editor directly; Return then offers "0" to the panel, whose -1 makes the grid keep
    // the old text.
    editor->setText(u"0"_s);
    test::SendKey(panel.grid, Qt::Key_Return);
    test::ProcessEvents();
    EXPECT_EQ(panel.grid.GetItemText(1, 1), u"2"_s); // the parent answered -1

    ASSERT_TRUE(panel.grid.EditCell(1, 2));
    test::SendKey(panel.grid, Qt::Key_Escape); // cancelled: nothing changes
    test::ProcessEvents();
    EXPECT_FALSE(panel.grid.IsEditing());
    EXPECT_EQ(panel.grid.GetItemText(1, 2), u""_s);

    EXPECT_FALSE(panel.grid.EditCell(1, 0)); // read-only
    EXPECT_FALSE(panel.grid.EditCell(0, 1)); // the fixed header row
    panel.grid.SetEditable(false);
    // Cell (2, 2) is neither fixed nor read-only, so only the switch for the whole grid can refuse
    // it.
    EXPECT_FALSE(panel.grid.EditCell(2, 2));
}

TEST_F(GridTest, CellsAreFoundByPointHeaderIncluded) {
    Panel panel;
    EXPECT_TRUE(panel.grid.IsCellFixed(0, 1));
    // The first pair names its type and the bare braces after it take theirs from it. Each cell's
    // centre is turned back into a cell, which must be the one it came from.
    for (const auto& [row, col] : {std::pair{0, 0}, {0, 2}, {1, 1}, {3, 2}}) {
        const CellID cell = panel.grid.GetCellFromPt(CentreOf(panel.grid, row, col));
        EXPECT_EQ(cell, (CellID{row, col})) << row << "," << col;
    }
    // The point is inside the 400 by 300 window but beyond the last row and column.
    EXPECT_FALSE(panel.grid.GetCellFromPt(QPoint(395, 295)).IsValid());
    test::RightClick(panel.grid, CentreOf(panel.grid, 2, 1));
    ASSERT_TRUE(panel.Saw(NM_RCLICK));
    EXPECT_EQ(panel.notes.back().second.row, 2);
}

// The corner where the fixed row and column meet shows cell (0, 0): its colour and its text.
TEST_F(GridTest, TheCornerCellIsDrawn) {
    Panel panel;
    // Only with a fixed column as well as the fixed row does (0, 0) become a corner.
    panel.grid.SetFixedColumnCount(1);
    panel.grid.SetItemText(0, 0, u"序号"_s);
    panel.grid.SetItemBkColour(0, 0, Rgb(217, 233, 236));
    panel.grid.SetItemFgColour(0, 0, Rgb(0, 0, 0));
    const QRect corner = panel.grid.GetCellRect(0, 0);
    // The samples below lie one pixel inside the cell, so the cell must be large enough to have an
    // inside.
    ASSERT_TRUE(corner.width() > 4 && corner.height() > 4);
    const QImage image = Window_Grab(panel.grid);
    EXPECT_EQ(image.pixelColor(corner.left() + 1, corner.top() + 1), QColor(217, 233, 236));
    // The background is far lighter than the limit of 100, so only text is counted. The loops stop
    // short of the right and bottom edges, where a line is not text.
    int dark = 0;
    for (int y = corner.top(); y < corner.bottom(); ++y)
        for (int x = corner.left(); x < corner.right() - 1; ++x)
            if (image.pixelColor(x, y).lightness() < 100) ++dark;
    EXPECT_GT(dark, 5) << "the text of the corner";
}

TEST_F(GridTest, RowsColoursAndVirtualMode) {
    Panel panel;
    GridCtrl& grid = panel.grid;
    // The new row goes in at 1 and pushes "rb2405" down to row 2.
    EXPECT_EQ(grid.InsertRow(u"cu2405"_s, 1), 1);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetItemText(2, 0), u"rb2405"_s);
    EXPECT_EQ(grid.InsertRow(u"x"_s, 0), -1); // the header stays first
    EXPECT_TRUE(grid.DeleteRow(1));
    EXPECT_FALSE(grid.DeleteRow(0));
    EXPECT_FALSE(grid.SetItemText(9, 0, u"x"_s));

    grid.SetItemBkColour(1, 1, Rgb(255, 0, 0));
    EXPECT_EQ(grid.GetItemBkColour(1, 1), Rgb(255, 0, 0));
    // Setting the background alone leaves the text colour at its default.
    EXPECT_EQ(grid.GetItemFgColour(1, 1), CLR_DEFAULT);

    grid.SetVirtualMode(true);
    int asked = 0;
    grid.SetCallbackFunc([&](int row, int col) {
        ++asked;
        return u"%1:%2"_s.arg(row).arg(col);
    });
    // The text now comes from the callback and not from the stored cells.
    EXPECT_EQ(grid.GetItemText(2, 1), u"2:1"_s);
    // Painting may ask for cells too, so the number of calls is not fixed.
    EXPECT_GT(asked, 0);
    grid.DeleteNonFixedRows();
    // The header is the one row left.
    EXPECT_EQ(grid.GetRowCount(), 1);
}

} // namespace
