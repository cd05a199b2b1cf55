/*
 * Computes the geometry of a page whose panes name their edges by index into a shared list of
 * lines. Layout_CalcPaneRects turns the lines into one rectangle per pane, in pane order;
 * splitting, closing and pane lookup take those rectangles, so it has to run again after lines,
 * panes or the client size change. Because panes hold indices, removing a line means renumbering
 * the panes, while a split only appends. A drag goes from Layout_HitLine through the two bounds
 * and Layout_DragLine, which leaves the page alone, to Layout_EndDrag, which changes it.
 */
#include "terminal/workspace/workspace_layout.h"

#include <algorithm>
#include <cstdlib>

// The vertical test comes first, so a line shrunk to a point gives 0, not -1. The -1 of a slanted
// line never equals the side of a pane, which keeps Layout_ClosePane from removing such a line.
int LinePoint::Length() const {
    if (IsVertical()) return std::abs(y2 - y1);
    if (IsHorizontal()) return std::abs(x2 - x1);
    return -1;
}

namespace {

// The end of `line` with the smaller (or larger) x moved to `x`.
void MoveXEnd(LinePoint& line, bool smaller, int x) {
    // The ends may be stored in either order. With x1 = 10 and x2 = 50 the smaller end is x1; with
    // x1 = 50 and x2 = 10 the comparison is false, differs from smaller, and x2 is chosen.
    int& end = (line.x1 < line.x2) == smaller ? line.x1 : line.x2;
    end = x;
}
void MoveYEnd(LinePoint& line, bool smaller, int y) {
    int& end = (line.y1 < line.y2) == smaller ? line.y1 : line.y2;
    end = y;
}

// Null stands for the client border. Both -1 and an index past the list give it, so callers need a
// single test.
LinePoint* LineAt(WorkSpace& page, int index) {
    return index >= 0 && index < static_cast<int>(page.lines.size())
               ? &page.lines[static_cast<std::size_t>(index)]
               : nullptr;
}
// The cast only reuses the lookup above; the pointer becomes const again, so nothing is written
// through it.
const LinePoint* LineAt(const WorkSpace& page, int index) {
    return LineAt(const_cast<WorkSpace&>(page), index);
}

// Reading x1 alone is enough, since a side edge is a vertical line and has x1 == x2. The three
// functions below work the same way, with the far border taken from the client size.
int LeftEdge(const WorkSpace& page, const RectLine& pane) {
    const LinePoint* line = LineAt(page, pane.left);
    return line != nullptr ? line->x1 : 0;
}
int RightEdge(const WorkSpace& page, const RectLine& pane, int width) {
    const LinePoint* line = LineAt(page, pane.right);
    return line != nullptr ? line->x1 : width;
}
int TopEdge(const WorkSpace& page, const RectLine& pane) {
    const LinePoint* line = LineAt(page, pane.top);
    return line != nullptr ? line->y1 : 0;
}
int BottomEdge(const WorkSpace& page, const RectLine& pane, int height) {
    const LinePoint* line = LineAt(page, pane.bottom);
    return line != nullptr ? line->y1 : height;
}

// The length of one edge line; an edge on the border is as long as the pane's side.
int EdgeLineLength(const WorkSpace& page, int index, int side) {
    const LinePoint* line = LineAt(page, index);
    return line != nullptr ? line->Length() : side;
}

} // namespace

// Changes the lines of the page as well as returning rectangles, except in zoom mode. Width and
// height must not be negative, because std::clamp needs its lower limit to be no greater than its
// upper one.
std::optional<std::vector<PaneRect>> Layout_CalcPaneRects(WorkSpace& page, int width, int height, bool zoomed,
                                                          int zoomPane) {
    // Leaving before the clamp matters: with width 0 every x would collapse to 0 and the layout
    // would be lost.
    if (width == 0) return std::nullopt;
    std::vector<PaneRect> rects;
    rects.reserve(page.panes.size());
    if (zoomed) {
        // The result still has one entry per pane, so indices keep matching. The lines stay
        // untouched and the layout is unchanged when zoom ends.
        for (std::size_t i = 0; i < page.panes.size(); ++i)
            rects.push_back(static_cast<int>(i) == zoomPane ? PaneRect{0, 0, width, height} : PaneRect{});
        return rects;
    }
    // Lines left outside a client that shrank come back to its border.
    for (LinePoint& line : page.lines) {
        line.x1 = std::clamp(line.x1, 0, width);
        line.x2 = std::clamp(line.x2, 0, width);
        line.y1 = std::clamp(line.y1, 0, height);
        line.y2 = std::clamp(line.y2, 0, height);
    }
    // Each pane contributes its own border edges. The calls below move only the x ends of its top
    // and bottom lines and the y ends of its side lines, never the coordinate that a rectangle is
    // read from, so rectangles already computed stay right.
    for (const RectLine& pane : page.panes) {
        LinePoint* left = LineAt(page, pane.left);
        LinePoint* right = LineAt(page, pane.right);
        LinePoint* top = LineAt(page, pane.top);
        LinePoint* bottom = LineAt(page, pane.bottom);
        // An edge without its line is the client border, and the lines across it reach that border.
        const auto edge = [](const LinePoint* line, int LinePoint::*position, int border, bool smaller,
                             void (*reach)(LinePoint&, bool, int), LinePoint* acrossA, LinePoint* acrossB) {
            // A real line gives its own position. Only a border edge stretches the lines across
            // it: when the client grows from 800 to 1000, a horizontal line from 400 to 800 under
            // a pane with right == -1 gets its larger end moved to 1000.
            if (line != nullptr) return line->*position;
            for (LinePoint* across : {acrossA, acrossB})
                if (across != nullptr) reach(*across, smaller, border);
            return border;
        };
        PaneRect r;
        r.left = edge(left, &LinePoint::x1, 0, true, MoveXEnd, top, bottom);
        r.right = edge(right, &LinePoint::x1, width, false, MoveXEnd, top, bottom);
        r.top = edge(top, &LinePoint::y1, 0, true, MoveYEnd, left, right);
        r.bottom = edge(bottom, &LinePoint::y1, height, false, MoveYEnd, left, right);
        rects.push_back(r);
    }
    return rects;
}

// Rectangles exclude their right and bottom, so a point on a shared edge belongs to the pane to
// the right or below: with panes 0..100 and 100..200, x = 100 finds the second. The empty
// rectangles of zoom mode contain nothing.
int Layout_PaneAt(const std::vector<PaneRect>& rects, QPoint point) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(point)) return static_cast<int>(i);
    return -1;
}

// The rectangles must be current and not zoomed, since the new line takes its position and ends
// from them. Pane must be a valid index.
void Layout_SplitPane(WorkSpace& page, const std::vector<PaneRect>& rects, int pane, SplitDirection side) {
    const PaneRect& r = rects[static_cast<std::size_t>(pane)];
    const bool vertical = side == SplitDirection::Left || side == SplitDirection::Right;
    if (vertical) {
        const int c = (r.left + r.right) / 2;
        page.lines.push_back({c, r.top, c, r.bottom});
    } else {
        const int c = (r.top + r.bottom) / 2;
        page.lines.push_back({r.left, c, r.right, c});
    }
    // The line is appended, so the indices held by other panes stay valid.
    const int line = static_cast<int>(page.lines.size()) - 1;
    RectLine& old = page.panes[static_cast<std::size_t>(pane)];
    // Only the edges are copied. View, kind, focus and history keep their defaults, so the old
    // pane retains its content and focus.
    RectLine added;
    added.left = old.left;
    added.right = old.right;
    added.top = old.top;
    added.bottom = old.bottom;
    // The added pane takes the requested side and both panes share the new line. Splitting a pane
    // 0..200 to the Left puts the line at 100, gives 0..100 to the added pane and leaves 100..200
    // to the old one.
    switch (side) {
    case SplitDirection::Above:
        added.bottom = line;
        old.top = line;
        break;
    case SplitDirection::Below:
        added.top = line;
        old.bottom = line;
        break;
    case SplitDirection::Left:
        added.right = line;
        old.left = line;
        break;
    case SplitDirection::Right:
        added.left = line;
        old.right = line;
        break;
    }
    // Must come last, because growing the vector may invalidate the reference old.
    page.panes.push_back(std::move(added));
}

// A neighbour Q qualifies when it lies across one of P's lines, has the same extent along it, and
// the line is just as long as that side. A longer line also bounds other panes and cannot go.
// Rectangles must match the current page. Focus is not handed on, so the caller has to look at it
// in the returned pane.
std::optional<RectLine> Layout_ClosePane(WorkSpace& page, const std::vector<PaneRect>& rects, int p) {
    RectLine& P = page.panes[static_cast<std::size_t>(p)];
    const PaneRect& pr = rects[static_cast<std::size_t>(p)];
    int removed = -1;
    // Runs from the back, so panes appended by later splits are tried first, and stops at the
    // first match.
    for (int q = static_cast<int>(page.panes.size()) - 1; q >= 0 && removed < 0; --q) {
        if (q == p) continue;
        RectLine& Q = page.panes[static_cast<std::size_t>(q)];
        const PaneRect& qr = rects[static_cast<std::size_t>(q)];
        const bool sameRows = qr.top == pr.top && qr.bottom == pr.bottom;
        const bool sameColumns = qr.left == pr.left && qr.right == pr.right;
        if (P.left == Q.right && P.left != -1 && EdgeLineLength(page, P.left, pr.Height()) == pr.Height() &&
            sameRows) {
            // Q takes over P's far edge and thereby covers P's area; the line between them is left
            // without a user. The other three cases mirror this one.
            Q.right = P.right;
            removed = P.left;
        } else if (P.right == Q.left && P.right != -1 &&
                   EdgeLineLength(page, P.right, pr.Height()) == pr.Height() && sameRows) {
            Q.left = P.left;
            removed = P.right;
        } else if (P.top == Q.bottom && P.top != -1 &&
                   EdgeLineLength(page, P.top, pr.Width()) == pr.Width() && sameColumns) {
            Q.bottom = P.bottom;
            removed = P.top;
        } else if (P.bottom == Q.top && P.bottom != -1 &&
                   EdgeLineLength(page, P.bottom, pr.Width()) == pr.Width() && sameColumns) {
            Q.top = P.top;
            removed = P.bottom;
        }
    }
    // Nothing has been changed up to here when no neighbour matched, which includes a page with a
    // single pane.
    if (removed < 0) return std::nullopt;
    for (RectLine& pane : page.panes)
        for (std::int32_t* index : {&pane.left, &pane.right, &pane.top, &pane.bottom})
            if (*index > removed) --*index;
    page.lines.erase(page.lines.begin() + removed);
    // P refers into the vector, so the pane is moved out before the erase. Later panes move down
    // one place, and rectangles computed earlier no longer match.
    RectLine closed = std::move(page.panes[static_cast<std::size_t>(p)]);
    page.panes.erase(page.panes.begin() + p);
    return closed;
}

// The band is three pixels wide: a vertical line at 400 is hit from x = 399 to 401. The min and
// max allow for ends stored in either order, and where lines meet the lower index wins.
int Layout_HitLine(const WorkSpace& page, QPoint point) {
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const LinePoint& l = page.lines[i];
        if (l.IsVertical()) {
            if (std::abs(point.x() - l.x1) <= 1 && point.y() >= std::min(l.y1, l.y2) &&
                point.y() <= std::max(l.y1, l.y2))
                return static_cast<int>(i);
        } else if (l.IsHorizontal()) {
            if (std::abs(point.y() - l.y1) <= 1 && point.x() >= std::min(l.x1, l.x2) &&
                point.x() <= std::max(l.x1, l.x2))
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes the largest left (or top) edge among the panes that end at line k, so that none of them is
// dragged past its own start. With left edges at 0 and 200 the bound is 200. The client size is
// unused because this border is 0.
int Layout_LowerDragBound(const WorkSpace& page, int k, int, int) {
    const LinePoint* line = LineAt(page, k);
    if (line == nullptr) return 0;
    int bound = -1;
    for (const RectLine& pane : page.panes) {
        if (line->IsVertical() && pane.right == k) bound = std::max(bound, LeftEdge(page, pane));
        if (!line->IsVertical() && pane.bottom == k) bound = std::max(bound, TopEdge(page, pane));
    }
    return bound < 0 ? 0 : bound;
}

// Mirrors the lower bound with the smallest far edge of the panes that start at line k. Here the
// client size counts, as a pane on the border ends at width or height.
int Layout_UpperDragBound(const WorkSpace& page, int k, int width, int height) {
    const LinePoint* line = LineAt(page, k);
    if (line == nullptr) return kNoUpperBound;
    int bound = kNoUpperBound;
    for (const RectLine& pane : page.panes) {
        if (line->IsVertical() && pane.left == k) bound = std::min(bound, RightEdge(page, pane, width));
        if (!line->IsVertical() && pane.top == k) bound = std::min(bound, BottomEdge(page, pane, height));
    }
    return bound;
}

// Works on a copy, so it can run for each mouse move without changing the page. With bounds 200
// and 600, a mouse at 100 gives 205, at 400 gives 400 and at 700 gives 595.
LinePoint Layout_DragLine(const LinePoint& line, QPoint mouse, int lower, int upper) {
    int pos = line.IsVertical() ? mouse.x() : mouse.y();
    if (pos < lower + kDragMargin)
        pos = lower + kDragMargin;
    else if (pos > upper - kDragMargin)
        pos = upper - kDragMargin;
    LinePoint moved = line;
    if (line.IsVertical())
        moved.x1 = moved.x2 = pos;
    else
        moved.y1 = moved.y2 = pos;
    return moved;
}

void Layout_EndDrag(WorkSpace& page, int k, const LinePoint& dragged, int width, int height) {
    LinePoint* line = LineAt(page, k);
    if (line == nullptr) return;
    const bool vertical = line->IsVertical();
    // The old position is read before the line is overwritten at the end, since the other lines
    // are compared with it.
    const int from = vertical ? line->x1 : line->y1;
    const int delta = (vertical ? dragged.x1 : dragged.y1) - from;
    const int border = vertical ? width : height;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        if (static_cast<int>(i) == k) continue;
        LinePoint& other = page.lines[i];
        // Only the coordinate that the drag changes is considered. When a vertical line goes from
        // 400 to 450 in a client 800 wide, a horizontal line from 400 to 800 becomes 450 to 800.
        // Ends on the far border are left there.
        std::int32_t* const ends[] = {vertical ? &other.x1 : &other.y1, vertical ? &other.x2 : &other.y2};
        for (std::int32_t* end : ends)
            if (*end == from && *end != border) *end += delta;
    }
    *line = dragged;
}

// Leaves a gap of six pixels between the views of adjacent panes. The empty rectangle of zoom mode
// comes out as {3, 3, -3, -3}, with a width of -6.
PaneRect Layout_ViewRect(const PaneRect& pane) {
    return {pane.left + kViewInset, pane.top + kViewInset, pane.right - kViewInset, pane.bottom - kViewInset};
}

namespace {

// Positions are fractions, so a template fits a client of any size. {true, 1, 2, 1, 3, 1, 1} in a
// client of 900 x 600 is a vertical line at x = 450 from y = 200 to y = 600.
struct TemplateLine {
    bool vertical;
    int at, atOf;     // position k / n of the width (vertical) or height (horizontal)
    int from, fromOf; // extent along the line, as fractions of the other side
    int to, toOf;
};
// Indices into the lines of the same template, -1 for the border. The order differs from the page
// file, which puts top before right.
struct TemplatePane {
    int left, right, top, bottom;
};
struct Template {
    std::vector<TemplateLine> lines;
    std::vector<TemplatePane> panes;
};

// Built once, on the first call. The place in the vector is the template number, so a new template
// belongs at the end. Lines that meet must use the same fraction, so that integer division gives
// both the same pixel and Layout_EndDrag finds the ends equal.
const std::vector<Template>& Templates() {
    constexpr TemplateLine V12{true, 1, 2, 0, 1, 1, 1};
    constexpr TemplateLine V13{true, 1, 3, 0, 1, 1, 1};
    constexpr TemplateLine V23{true, 2, 3, 0, 1, 1, 1};
    constexpr TemplateLine V14{true, 1, 4, 0, 1, 1, 1};
    constexpr TemplateLine V24{true, 2, 4, 0, 1, 1, 1};
    constexpr TemplateLine V34{true, 3, 4, 0, 1, 1, 1};
    static const std::vector<Template> templates{
        // 0: two side by side
        {{V12}, {{-1, 0, -1, -1}, {0, -1, -1, -1}}},
        // 1: a band above two panes
        {{{false, 1, 3, 0, 1, 1, 1}, {true, 1, 2, 1, 3, 1, 1}},
         {{-1, -1, -1, 0}, {-1, 1, 0, -1}, {1, -1, 0, -1}}},
        // 2: a left column and two panes on the right
        {{V13, {false, 1, 2, 1, 3, 1, 1}}, {{-1, 0, -1, -1}, {0, -1, -1, 1}, {0, -1, 1, -1}}},
        // 3: two by two
        {{V12, {false, 1, 2, 0, 1, 1, 2}, {false, 1, 2, 1, 2, 1, 1}},
         {{-1, 0, -1, 1}, {0, -1, -1, 2}, {-1, 0, 1, -1}, {0, -1, 2, -1}}},
        // 4: a left column, then two columns of two
        {{V13, V23, {false, 1, 2, 1, 3, 2, 3}, {false, 1, 2, 2, 3, 1, 1}},
         {{-1, 0, -1, -1}, {0, 1, -1, 2}, {1, -1, -1, 3}, {0, 1, 2, -1}, {1, -1, 3, -1}}},
        // 5: a middle column between two columns of two
        {{V13, V23, {false, 1, 2, 0, 1, 1, 3}, {false, 1, 2, 2, 3, 1, 1}},
         {{0, 1, -1, -1}, {-1, 0, -1, 2}, {1, -1, -1, 3}, {-1, 0, 2, -1}, {1, -1, 3, -1}}},
        // 6: three columns of two
        {{V13, V23, {false, 1, 2, 1, 3, 2, 3}, {false, 1, 2, 2, 3, 1, 1}, {false, 1, 2, 0, 1, 1, 3}},
         {{-1, 0, -1, 4}, {-1, 0, 4, -1}, {0, 1, -1, 2}, {1, -1, -1, 3}, {0, 1, 2, -1}, {1, -1, 3, -1}}},
        // 7: a first column, then three columns of two
        {{V14, V24, V34, {false, 1, 2, 1, 4, 2, 4}, {false, 1, 2, 2, 4, 3, 4}, {false, 1, 2, 3, 4, 1, 1}},
         {{-1, 0, -1, -1},
          {0, 1, -1, 3},
          {1, 2, -1, 4},
          {2, -1, -1, 5},
          {0, 1, 3, -1},
          {1, 2, 4, -1},
          {2, -1, 5, -1}}},
        // 8: four columns of two
        {{V14,
          V24,
          V34,
          {false, 1, 2, 1, 4, 2, 4},
          {false, 1, 2, 2, 4, 3, 4},
          {false, 1, 2, 3, 4, 1, 1},
          {false, 1, 2, 0, 1, 1, 4}},
         {{-1, 0, -1, 6},
          {-1, 0, 6, -1},
          {0, 1, -1, 3},
          {1, 2, -1, 4},
          {2, -1, -1, 5},
          {0, 1, 3, -1},
          {1, 2, 4, -1},
          {2, -1, 5, -1}}},
        // 9: four by three
        {{V14,
          V24,
          V34,
          {false, 1, 3, 0, 1, 1, 4},
          {false, 1, 3, 1, 4, 2, 4},
          {false, 1, 3, 2, 4, 3, 4},
          {false, 1, 3, 3, 4, 1, 1},
          {false, 2, 3, 0, 1, 1, 4},
          {false, 2, 3, 1, 4, 2, 4},
          {false, 2, 3, 2, 4, 3, 4},
          {false, 2, 3, 3, 4, 1, 1}},
         {{-1, 0, -1, 3},
          {0, 1, -1, 4},
          {1, 2, -1, 5},
          {2, -1, -1, 6},
          {-1, 0, 3, 7},
          {0, 1, 4, 8},
          {1, 2, 5, 9},
          {2, -1, 6, 10},
          {-1, 0, 7, -1},
          {0, 1, 8, -1},
          {1, 2, 9, -1},
          {2, -1, 10, -1}}},
    };
    return templates;
}

} // namespace

// Appends to the page, whose lines must be empty because the template's indices count from 0. For
// templates 0 and up the caller has to choose the focused pane.
void Layout_BuildTemplate(WorkSpace& page, int templateNo, int width, int height) {
    // The single pane keeps -1 for its four edges and so fills the client without any line.
    if (templateNo == -1) {
        RectLine pane;
        pane.focus = true;
        page.panes.push_back(std::move(pane));
        return;
    }
    if (templateNo < 0 || templateNo >= static_cast<int>(Templates().size())) return;
    const Template& t = Templates()[static_cast<std::size_t>(templateNo)];
    for (const TemplateLine& l : t.lines) {
        if (l.vertical) {
            // Multiplying first keeps the fraction: 1000 * 2 / 3 is 666, whereas 2 / 3 in integers
            // would already be 0.
            const int x = width * l.at / l.atOf;
            page.lines.push_back({x, height * l.from / l.fromOf, x, height * l.to / l.toOf});
        } else {
            const int y = height * l.at / l.atOf;
            page.lines.push_back({width * l.from / l.fromOf, y, width * l.to / l.toOf, y});
        }
    }
    for (const TemplatePane& p : t.panes) {
        RectLine pane;
        pane.left = p.left;
        pane.right = p.right;
        pane.top = p.top;
        pane.bottom = p.bottom;
        page.panes.push_back(std::move(pane));
    }
}
