/*
 * Checks the pane geometry of a workspace page: building templates, turning panes into pixel
 * rectangles, and splitting, closing and dragging. A pane stores no pixels, just the indexes of
 * the lines it rests on, with -1 for the client border; the lines hold the pixels. The tests
 * therefore build a page, calculate its rectangles, change lines or panes, and calculate again to
 * see the result. Calculating also updates the ends of lines that reach the border, so it comes
 * before tests that read or hit lines.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "terminal/workspace/workspace_layout.h"

namespace {

// At this size halves and quarters come out whole, while a third of the width rounds down to 333.
constexpr int W = 1000;
constexpr int H = 600;

WorkSpace Page(int templateNo, int width = W, int height = H) {
    WorkSpace page;
    Layout_BuildTemplate(page, templateNo, width, height);
    return page;
}

// The page is taken by non-const reference because the calculation may move its lines. A client
// without an area gives no value, and value() would then throw, so tests of that case call
// Layout_CalcPaneRects themselves.
std::vector<PaneRect> Rects(WorkSpace& page, int width = W, int height = H) {
    return Layout_CalcPaneRects(page, width, height, false, 0).value();
}

// The order is left, right, top, bottom, as in the model, whereas PaneRect lists left, top, right,
// bottom. Mixing them up still compiles.
std::vector<int> Edges(const RectLine& p) {
    return {p.left, p.right, p.top, p.bottom};
}

bool SameLine(const LinePoint& a, const LinePoint& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

TEST(PaneRects, OnePaneFillsTheClientAndItsViewSitsThreePixelsInside) {
    WorkSpace page = Page(-1);
    const auto rects = Rects(page);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (PaneRect{0, 0, W, H}));
    EXPECT_EQ(Layout_ViewRect(rects[0]), (PaneRect{3, 3, W - 3, H - 3}));
    EXPECT_TRUE(page.panes[0].focus);
    // The last pixel inside, (999, 599), belongs to the pane.
    EXPECT_EQ(Layout_PaneAt(rects, QPoint(W - 1, H - 1)), 0);
    EXPECT_EQ(Layout_PaneAt(rects, QPoint(W, 10)), -1); // right edge exclusive
    // A client of zero width yields no rectangles at all, not a list of empty ones.
    EXPECT_FALSE(Layout_CalcPaneRects(page, 0, H, false, 0).has_value());
}

TEST(PaneRects, ZoomGivesOnePaneTheClientAndTheOthersNothing) {
    WorkSpace page = Page(0);
    const auto rects = Layout_CalcPaneRects(page, W, H, true, 1).value();
    // The hidden pane keeps its place as an empty rectangle, so indexes into the result still
    // match page.panes.
    EXPECT_EQ(rects, (std::vector<PaneRect>{{}, {0, 0, W, H}}));
}

TEST(PaneRects, AResizeMovesOnlyBorderEndsAndKeepsLinesInsideTheClient) {
    WorkSpace page = Page(0);
    Rects(page);
    auto rects = Rects(page, 800, 500);
    // The line stays at x 500 and is not scaled to 400; just its lower end follows the border from
    // 600 to 500. The right pane takes the whole loss of width.
    EXPECT_TRUE(SameLine(page.lines[0], {500, 0, 500, 500}));
    EXPECT_EQ(rects[1], (PaneRect{500, 0, 800, 500}));
    // Narrower than the interior line: the line comes to the border, no pane turns inside out.
    rects = Rects(page, 400, 500);
    EXPECT_EQ(page.lines[0].x1, 400);
    EXPECT_EQ(rects[1], (PaneRect{400, 0, 400, 500}));
}

// One split of a single full pane. The old values belong to pane 0 after the split, the new ones
// to the pane appended behind it.
struct SplitCase {
    SplitDirection side;
    LinePoint line;
    std::vector<int> oldEdges, newEdges;
    PaneRect oldRect, newRect;
};

TEST(SplitPane, HalvesThePaneWithANewLineAndAppendsTheNewHalf) {
    const SplitCase cases[] = {
        {SplitDirection::Right,
         {500, 0, 500, H},
         {-1, 0, -1, -1},
         {0, -1, -1, -1},
         {0, 0, 500, H},
         {500, 0, W, H}},
        {SplitDirection::Left,
         {500, 0, 500, H},
         {0, -1, -1, -1},
         {-1, 0, -1, -1},
         {500, 0, W, H},
         {0, 0, 500, H}},
        {SplitDirection::Above,
         {0, 300, W, 300},
         {-1, -1, 0, -1},
         {-1, -1, -1, 0},
         {0, 300, W, H},
         {0, 0, W, 300}},
        {SplitDirection::Below,
         {0, 300, W, 300},
         {-1, -1, -1, 0},
         {-1, -1, 0, -1},
         {0, 0, W, 300},
         {0, 300, W, H}},
    };
    for (const SplitCase& c : cases) {
        WorkSpace page = Page(-1);
        Layout_SplitPane(page, Rects(page), 0, c.side);
        ASSERT_EQ(page.lines.size(), 1u);
        EXPECT_TRUE(SameLine(page.lines[0], c.line));
        ASSERT_EQ(page.panes.size(), 2u);
        EXPECT_EQ(Edges(page.panes[0]), c.oldEdges);
        EXPECT_EQ(Edges(page.panes[1]), c.newEdges);
        // Focus stays with the pane that was split, whichever side the new one lands on.
        EXPECT_TRUE(page.panes[0].focus);
        EXPECT_FALSE(page.panes[1].focus);
        const auto rects = Rects(page);
        EXPECT_EQ(rects[0], c.oldRect);
        EXPECT_EQ(rects[1], c.newRect);
    }
}

TEST(SplitPane, ASplitOfAnInnerPaneUsesItsOwnEdges) {
    WorkSpace page = Page(0); // the right half spans x 500..1000
    Layout_SplitPane(page, Rects(page), 1, SplitDirection::Below);
    // The middle of 0 to 600 is y 300. The line starts at x 500, the pane's own left edge, so it
    // does not cut through the left half.
    EXPECT_TRUE(SameLine(page.lines[1], {500, 300, W, 300}));
    EXPECT_EQ(Rects(page)[2], (PaneRect{500, 300, W, H}));
}

// Expected state after closing one pane of a template. Edges are given with the line numbers valid
// after the merge, when a removed line has shifted those behind it down by one.
struct CloseCase {
    const char* name;
    int templateNo;
    int pane;
    std::vector<std::vector<int>> edges; // of the panes left, in order
    std::size_t lines;
    std::vector<PaneRect> rects;
};

TEST(ClosePane, MergesIntoTheNeighbourSharingAWholeEdgeAndRenumbersTheLines) {
    const CloseCase cases[] = {
        {"right half", 0, 1, {{-1, -1, -1, -1}}, 0, {{0, 0, W, H}}},
        {"left half", 0, 0, {{-1, -1, -1, -1}}, 0, {{0, 0, W, H}}},
        {"only pane", -1, 0, {{-1, -1, -1, -1}}, 0, {{0, 0, W, H}}},
        // The band's lower edge meets two panes: no neighbour shares it whole.
        {"band over two",
         1,
         0,
         {{-1, -1, -1, 0}, {-1, 1, 0, -1}, {1, -1, 0, -1}},
         2,
         {{0, 0, W, 200}, {0, 200, 500, H}, {500, 200, W, H}}},
        {"bottom left of the band page",
         1,
         1,
         {{-1, -1, -1, 0}, {-1, -1, 0, -1}},
         1,
         {{0, 0, W, 200}, {0, 200, W, H}}},
        // The upper left quarter merges down; line 1 goes and line 2 becomes line 1.
        {"upper left quarter",
         3,
         0,
         {{0, -1, -1, 1}, {-1, 0, -1, -1}, {0, -1, 1, -1}},
         2,
         {{500, 0, W, 300}, {0, 0, 500, H}, {500, 300, W, H}}},
        {"lower right quarter",
         3,
         3,
         {{-1, 0, -1, 1}, {0, -1, -1, -1}, {-1, 0, 1, -1}},
         2,
         {{0, 0, 500, 300}, {500, 0, W, H}, {0, 300, 500, H}}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkSpace page = Page(c.templateNo);
        const std::size_t before = page.panes.size();
        const auto closed = Layout_ClosePane(page, Rects(page), c.pane);
        // A value comes back exactly when a pane went. For the only pane, and for the band over
        // two, the page stays as it was and the result is empty.
        EXPECT_EQ(closed.has_value(), page.panes.size() < before);
        ASSERT_EQ(page.panes.size(), c.edges.size());
        for (std::size_t i = 0; i < c.edges.size(); ++i)
            EXPECT_EQ(Edges(page.panes[i]), c.edges[i]) << i;
        EXPECT_EQ(page.lines.size(), c.lines);
        EXPECT_EQ(Rects(page), c.rects);
    }
}

TEST(DragLine, TheLineUnderTheMouseAndItsBounds) {
    WorkSpace page = Page(3);
    Rects(page);
    // A line is hit up to one pixel to either side: x 501 finds the line at 500, and 502 misses
    // it.
    EXPECT_EQ(Layout_HitLine(page, QPoint(501, 100)), 0);
    EXPECT_EQ(Layout_HitLine(page, QPoint(502, 100)), -1);
    EXPECT_EQ(Layout_HitLine(page, QPoint(200, 299)), 1);
    EXPECT_EQ(Layout_HitLine(page, QPoint(800, 301)), 2);
    EXPECT_EQ(Layout_HitLine(page, QPoint(200, 200)), -1);
    // The vertical line between the columns: the panes' outer edges; the left half's horizontal
    // line between the rows: the top and bottom of the left column.
    EXPECT_EQ(Layout_LowerDragBound(page, 0, W, H), 0);
    EXPECT_EQ(Layout_UpperDragBound(page, 0, W, H), W);
    EXPECT_EQ(Layout_LowerDragBound(page, 1, W, H), 0);
    EXPECT_EQ(Layout_UpperDragBound(page, 1, W, H), H);
    // Template 2: the right column's line lies between the top and the bottom.
    WorkSpace column = Page(2);
    Rects(column);
    EXPECT_EQ(Layout_LowerDragBound(column, 0, W, H), 0);
    EXPECT_EQ(Layout_UpperDragBound(column, 0, W, H), W);
    EXPECT_EQ(Layout_LowerDragBound(column, 1, W, H), 0);
    EXPECT_EQ(Layout_UpperDragBound(column, 1, W, H), H);
    // A line no pane rests on has the open bounds.
    column.lines.push_back({10, 10, 10, 20});
    EXPECT_EQ(Layout_LowerDragBound(column, 2, W, H), 0);
    EXPECT_EQ(Layout_UpperDragBound(column, 2, W, H), kNoUpperBound);
}

TEST(DragLine, StopsFivePixelsBeforeTheBoundsAndCarriesTheTouchingEnds) {
    WorkSpace page = Page(3);
    Rects(page);
    const LinePoint v = page.lines[0];
    // The mouse at 2 is held at 0 + 5, and at 999 on the next line it is held at 1000 - 5 = 995.
    // The gap keeps the panes beside the line from shrinking to nothing.
    EXPECT_EQ(Layout_DragLine(v, QPoint(2, 50), 0, W).x1, 5);
    EXPECT_EQ(Layout_DragLine(v, QPoint(999, 50), 0, W).x2, 995);
    EXPECT_EQ(Layout_DragLine(page.lines[1], QPoint(50, 598), 0, H).y1, 595);
    EXPECT_EQ(Layout_DragLine(page.lines[1], QPoint(50, 1), 0, H).y2, 5);
    // A vertical line takes just the x of the mouse; its y of 50 is ignored. The moved line is
    // returned as a new value, so the page still holds x 500 until Layout_EndDrag stores the
    // result.
    const LinePoint moved = Layout_DragLine(v, QPoint(600, 50), 0, W);
    EXPECT_TRUE(SameLine(moved, {600, 0, 600, H}));
    Layout_EndDrag(page, 0, moved, W, H);
    EXPECT_TRUE(SameLine(page.lines[1], {0, 300, 600, 300}));
    EXPECT_TRUE(SameLine(page.lines[2], {600, 300, W, 300}));
    const auto rects = Rects(page);
    EXPECT_EQ(rects[0], (PaneRect{0, 0, 600, 300}));
    EXPECT_EQ(rects[3], (PaneRect{600, 300, W, H}));
}

TEST(DragLine, ACollinearLineAtTheSamePlaceMovesWithIt) {
    WorkSpace page = Page(9);
    Rects(page);
    // Template 9 has three rows of four panes, and the upper row border consists of four separate
    // lines, 3 to 6, at y 200. The bounds 0 and 400 are the top border and the next row border.
    Layout_EndDrag(page, 3, Layout_DragLine(page.lines[3], QPoint(100, 250), 0, 400), W, H);
    for (int k = 3; k <= 6; ++k)
        EXPECT_EQ(page.lines[static_cast<std::size_t>(k)].y1, 250) << k;
    // The lower row border is parallel but lies elsewhere, so it does not move.
    EXPECT_EQ(page.lines[7].y1, 400);
    EXPECT_EQ(Rects(page)[5], (PaneRect{250, 250, 500, 400}));
}

// The client area tiled exactly: every pixel in one pane.
void ExpectTiling(const std::vector<PaneRect>& rects, int width, int height) {
    // For rectangles inside the client, no overlap plus a sum equal to the client's area leaves no
    // gap. The cast comes before the multiplication so that the product is formed in long long.
    long long area = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_GT(rects[i].Width(), 0);
        EXPECT_GT(rects[i].Height(), 0);
        area += static_cast<long long>(rects[i].Width()) * rects[i].Height();
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const PaneRect& a = rects[i];
            const PaneRect& b = rects[j];
            // Right and bottom are exclusive, so two panes that share an edge value count as
            // apart.
            const bool apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    EXPECT_EQ(area, static_cast<long long>(width) * height);
}

TEST(Templates, EveryTemplateTilesTheClientOnBothSizes) {
    // Indexed by the template number, 0 to 9.
    const std::size_t panes[] = {2, 3, 3, 4, 5, 5, 6, 7, 8, 12};
    // The odd size does not divide evenly, so a lost or doubled pixel from rounding would break
    // the tiling.
    for (const auto& [width, height] : {std::pair{1000, 600}, std::pair{1001, 601}}) {
        for (int t = 0; t <= 9; ++t) {
            SCOPED_TRACE(t);
            WorkSpace page = Page(t, width, height);
            ASSERT_EQ(page.panes.size(), panes[t]);
            // These templates leave the focus unset, unlike template -1, which gives it to its
            // single pane.
            EXPECT_TRUE(std::none_of(page.panes.begin(), page.panes.end(),
                                     [](const RectLine& p) { return p.focus; }));
            ExpectTiling(Rects(page, width, height), width, height);
        }
    }
    // Numbers outside -1 to 9 build no panes.
    EXPECT_TRUE(Page(10).panes.empty());
    EXPECT_TRUE(Page(-2).panes.empty());
}

TEST(Templates, LinesAndPanesAtTheirFractions) {
    WorkSpace nine = Page(9);
    const std::vector<int> xs{nine.lines[0].x1, nine.lines[1].x1, nine.lines[2].x1};
    EXPECT_EQ(xs, (std::vector<int>{250, 500, 750}));
    EXPECT_EQ(nine.lines[3].y1, 200);
    EXPECT_EQ(nine.lines[7].y1, 400);
    const auto rects9 = Rects(nine);
    EXPECT_EQ(rects9[1], (PaneRect{250, 0, 500, 200})); // row by row
    EXPECT_EQ(rects9[4], (PaneRect{0, 200, 250, 400}));
    EXPECT_EQ(rects9[11], (PaneRect{750, 400, W, H}));

    WorkSpace one = Page(1, 1001, 601);
    // Positions round down: 601 / 3 gives 200 and 1001 / 2 gives 500. The remainder falls to the
    // last pane, which ends at the border itself.
    EXPECT_TRUE(SameLine(one.lines[0], {0, 200, 1001, 200}));
    EXPECT_TRUE(SameLine(one.lines[1], {500, 200, 500, 601}));

    WorkSpace two = Page(2);
    EXPECT_EQ(Rects(two), (std::vector<PaneRect>{{0, 0, 333, H}, {333, 0, W, 300}, {333, 300, W, H}}));
    WorkSpace five = Page(5);
    // Pane order is not simply left to right here: the full-height middle column comes first, then
    // the upper pair, then the lower pair. A change of order would move the index of a pane.
    EXPECT_EQ(Rects(five),
              (std::vector<PaneRect>{
                  {333, 0, 666, H}, {0, 0, 333, 300}, {666, 0, W, 300}, {0, 300, 333, H}, {666, 300, W, H}}));
    WorkSpace eight = Page(8, 1001, 601);
    const auto rects8 = Rects(eight, 1001, 601);
    EXPECT_EQ(rects8[0], (PaneRect{0, 0, 250, 300}));
    // Template 8 numbers its panes down the columns, so pane 1 lies below pane 0, whereas template
    // 9 goes row by row.
    EXPECT_EQ(rects8[1], (PaneRect{0, 300, 250, 601}));
    // Three quarters of 1001 is 750.75 and rounds down to 750, so the last column is 251 pixels
    // wide where the first has 250.
    EXPECT_EQ(rects8[7], (PaneRect{750, 300, 1001, 601}));
}

} // namespace
