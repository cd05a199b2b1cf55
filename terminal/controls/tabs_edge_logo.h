#pragma once

#include <QPoint>
#include <QString>
#include <vector>

#include "terminal/controls/list_grids.h"
#include "ui/color.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/tab_ctrl.h"

// The tab control of the order and position list panel: commands 1-30 of its children go to the
// parent as 15001 code 6 with the command id, and the click reports of its list grids (15001
// codes 8, 9 and 10) are passed on unchanged; other 15001 codes are dropped.
class CMFCTabCtrlEx : public ui::TabPages {
public:
    CMFCTabCtrlEx();
    bool OnCommand(int id, int code) override;
};

// The main window's flat, self-painted tab strip.
class CReTabCtrl : public ui::TabCtrl {
public:
    CReTabCtrl();
    void SetStripBackground(ui::ColorRef color) { stripBackground_ = color; }
    void SetCurrentFill(ui::ColorRef color) { currentFill_ = color; }
    void SetTextColor(ui::ColorRef color) { tabText_ = color; }
    void SetCurrentTextColor(ui::ColorRef color) { currentText_ = color; }
    void SetSeparatorColor(ui::ColorRef color) { separator_ = color; }
    void SetLeadingSeparator(bool on) { leadingSeparator_ = on; }

protected:
    void PreSubclassWindow() override;
    void OnPaint(QPainter& dc) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;

private:
    ui::LogFont tabFont_;
    ui::ColorRef stripBackground_ = ui::Rgb(77, 77, 77);
    ui::ColorRef currentFill_ = ui::Rgb(255, 255, 255);
    ui::ColorRef tabText_ = ui::Rgb(255, 255, 255);
    ui::ColorRef currentText_ = ui::Rgb(77, 77, 77);
    ui::ColorRef separator_ = ui::Rgb(255, 255, 255);
    bool leadingSeparator_ = false;
};

// What the parents of the named edges ("ClientEdge" in the main window, "ModelRun" in the
// model-run window) do while their edge is dragged.
class EdgeDragHost {
public:
    virtual ~EdgeDragHost() = default;
    // Shows the parent's drag line at a point of its client area, or hides it.
    virtual void ShowEdgeDragLine(bool show, const QPoint& clientPoint) = 0;
    // Takes a drag step off the lower panel's height (the model-run window's split height).
    virtual void SubtractSplitHeight(int step) = 0;
};

// The lower panels' height of a window laid out as the evaluation desk, after a resize to a
// client height: never more than the client height less 200, else never below 120.
inline int EdgeLayout_LowerHeight(int clientHeight, int lowerHeight) {
    return clientHeight < lowerHeight + 200 ? clientHeight - 200 : (lowerHeight < 120 ? 120 : lowerHeight);
}

// A resize (`type` as OnSize gives it) of a window laid out as the evaluation desk: notes whether
// it is minimised and hides its busy notice (none when null) while it is; otherwise, once the
// window was laid out, bounds its lower panels' height to the client height. True when the
// window lays out anew.
bool EdgeLayout_Resize(int type, int clientHeight, ui::Wnd* notice, bool laidOut, bool& minimised,
                       int& lowerHeight);

// A thin draggable edge between panels: dragging it resizes the windows on its two sides,
// within a band that depends on the panel it lives in. The script editor's form keeps no names
// and no band, and ends a drag that would shrink a side window below nothing. The optimiser's
// form moves only the bar while it is dragged and resizes the side windows once, at the release,
// by the distance from the press. The evaluation desk's form moves like the editor's; its
// horizontal edge also shows the host's drag line and hands the host each step, and the host lays
// out anew after the drag.
class CAdjustEdgeCtrl : public ui::Wnd {
public:
    enum class Form { Terminal, Editor, Optimiser, Desk };

    explicit CAdjustEdgeCtrl(Form form = Form::Terminal);
    void AddFirstSideWindows(const std::vector<ui::Wnd*>& windows);
    void AddSecondSideWindows(const std::vector<ui::Wnd*>& windows);
    void SetFillColor(ui::ColorRef color);
    void SetOrientation(int orientation) { orientation_ = orientation; } // 0 horizontal, 1 vertical
    void SetDragHost(EdgeDragHost* host) { host_ = host; }
    bool IsDragging() const { return dragging_; }
    // False while a named edge is being dragged (it hides itself and the parent shows its line).
    bool IsEdgeShown() const { return !hiddenForDrag_; }
    QPoint GetStep() const { return {stepX_, stepY_}; }
    bool IsBlocked(int direction) const { return blocks_[direction]; } // 0 up, 1 down, 2 left, 3 right

protected:
    void OnPaint(QPainter& dc) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;

private:
    bool IsNamedEdge() const;
    bool InPermittedBand(const QPoint& screenPoint) const;
    void MoveEdge(int dx, int dy);
    void TerminalMove(const QPoint& screenPoint);
    void EditorMove(const QPoint& screenPoint);
    void OptimiserRelease(const QPoint& screenPoint);
    void DeskMove(const QPoint& screenPoint);

    Form form_;
    std::vector<ui::Wnd*> firstSide_;
    std::vector<ui::Wnd*> secondSide_;
    bool dragging_ = false;
    QPoint lastPoint_;
    QPoint pressPoint_;
    int stepY_ = 0;
    int stepX_ = 0;
    ui::ColorRef fill_;
    int orientation_ = 0;
    EdgeDragHost* host_ = nullptr;
    bool hiddenForDrag_ = false;
    int minSideSize_ = 0;
    bool blocks_[4] = {false, false, false, false};
};

// The logo: a hand cursor, the tooltip "进入产品官网" after half a second, and a click opens the
// product web page (a setting of the owner) in the desktop's browser.
class CLogoStatic : public ui::Picture {
public:
    void SetPageUrl(const QString& url) { pageUrl_ = url; }

protected:
    int OnCreate() override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;

private:
    QString pageUrl_;
};
