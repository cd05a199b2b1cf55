#pragma once

// The layout model of a workspace page: splitter lines in container client pixels and panes
// bounded by indices into the line list (-1 is the client edge). Pure geometry: the container
// owns the views and calls these on the UI thread.

#include <json/json.h>

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {
class Wnd;
}

// One splitter line; vertical (x1 == x2) or horizontal (y1 == y2).
struct LinePoint {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool IsVertical() const { return x1 == x2; }
    bool IsHorizontal() const { return y1 == y2; }
    // The extent along the line, -1 for a line of neither kind.
    int Length() const;
};

enum PaneKind : std::int32_t { kPaneEmpty = 0, kPaneChart = 1, kPaneList = 2 };

// The content of a view that was replaced in its pane, for "back".
struct PaneHistoryEntry {
    Json::Value layout;
    PaneKind kind = kPaneEmpty;
};

struct RectLine {
    std::int32_t left = -1, right = -1, top = -1, bottom = -1;
    ui::Wnd* view = nullptr; // owned by the container that created it
    PaneKind kind = kPaneEmpty;
    bool focus = false;
    std::vector<PaneHistoryEntry> history;
};

struct WorkSpace {
    std::vector<LinePoint> lines;
    std::vector<RectLine> panes;
    QString name;
    int serial = 0;
    bool marketPage = false; // a market's quotes, never saved
};

// A pane's rectangle as the container client keeps it: left and top inclusive, right and
// bottom exclusive.
struct PaneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PaneRect&) const = default;
};

inline constexpr int kMaxPanes = 16;
inline constexpr int kViewInset = 3;
inline constexpr int kDragMargin = 5;
inline constexpr int kNoUpperBound = 9999999;

// The pane rectangles of the page in a client area of `width` x `height` (origin 0,0); the ends
// of lines on the border follow the client size and lines are kept inside it. In zoom mode
// every pane but `zoomPane` gets the empty rectangle. Nothing for a client of width 0.
std::optional<std::vector<PaneRect>> Layout_CalcPaneRects(WorkSpace& page, int width, int height, bool zoomed,
                                                          int zoomPane);
// The first pane whose rectangle contains the point, or -1.
int Layout_PaneAt(const std::vector<PaneRect>& rects, QPoint point);

enum class SplitDirection { Above, Below, Left, Right };
// Halves the pane: a new line through its middle and a new empty pane, appended last, on the
// requested side. The caller checks the pane limit.
void Layout_SplitPane(WorkSpace& page, const std::vector<PaneRect>& rects, int pane, SplitDirection side);
// Merges the pane into the neighbour that shares a whole edge with it and removes that edge's
// line; the removed pane (with its view, for the caller to destroy), or nothing when no
// neighbour matches.
std::optional<RectLine> Layout_ClosePane(WorkSpace& page, const std::vector<PaneRect>& rects, int pane);

// The first line within one pixel of the point, between its ends; -1 when none.
int Layout_HitLine(const WorkSpace& page, QPoint point);
// How far line `k` may be dragged: the nearest pane edges on either side.
int Layout_LowerDragBound(const WorkSpace& page, int k, int width, int height);
int Layout_UpperDragBound(const WorkSpace& page, int k, int width, int height);
// The dragged line at the mouse position, kept kDragMargin inside the bounds.
LinePoint Layout_DragLine(const LinePoint& line, QPoint mouse, int lower, int upper);
// Puts line `k` where the drag ended; the ends of other lines that touched it follow.
void Layout_EndDrag(WorkSpace& page, int k, const LinePoint& dragged, int width, int height);

// A view's rectangle inside its pane.
PaneRect Layout_ViewRect(const PaneRect& pane);

// The lines and panes of template -1..9 in a client of `width` x `height`; other numbers build
// nothing. Only template -1 focuses its pane.
void Layout_BuildTemplate(WorkSpace& page, int templateNo, int width, int height);
