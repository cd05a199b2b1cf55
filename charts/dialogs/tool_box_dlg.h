#pragma once

// The tool box ("工具箱"): thirty buttons that tell the main window which drawing tool, signal
// or delete action to arm, and the colour, width and line style of the tools drawn next (the
// process-wide current tool style). The edge bar: the strip a host shows at the pointer while a
// pane border is dragged.

#include "charts/dialogs/chart_main_window.h"
#include "charts/kline/tool_data.h"
#include "ui/controls.h"
#include "ui/dialog.h"

// The button of the current colour: its face is painted in the colour.
class ToolColorButton : public ui::Button {
public:
    void SetColor(ui::ColorRef color) {
        color_ = color;
        Invalidate();
    }

protected:
    void DrawItem(QPainter& dc, const ui::DrawItemInfo& item) override;

private:
    ui::ColorRef color_ = 0;
};

class CZEPToolBoxDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 241;
    enum : int { kIdColorCombo = 1080, kIdWidth = 1081, kIdStyle = 1082, kIdColor = 20001 };
    static constexpr int kFirstButton = 10000;
    static constexpr int kRows = 6;
    static constexpr int kColumns = 5;

    explicit CZEPToolBoxDlg(ChartMainWindow* mainWindow);
    void SetMainWindow(ChartMainWindow* mainWindow) { mainWindow_ = mainWindow; }

    // The code a button sends (-1: none) and its tool tip.
    static int CodeOf(int buttonId);
    static QString TipOf(int buttonId);

    ui::ColorRef Color() const { return color_; }
    int Width() const { return width_; }
    int LineStyle() const { return lineStyle_; }

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnCancel() override { ShowWindow(ui::SW_HIDE); }

private:
    void OnToolButton(int id);
    void OnChooseColor();
    void CopyStyle();

    ChartMainWindow* mainWindow_;
    ToolColorButton colorButton_;
    // The tools' default pen, which stands out on the dark chart (black did not).
    ui::ColorRef color_ = static_cast<ui::ColorRef>(ToolStyle{}.color);
    int width_ = 1;
    int lineStyle_ = 0;
};

// Shows the process-wide tool box without activating it (made on first use).
CZEPToolBoxDlg& ToolBox_Show(ChartMainWindow* mainWindow);

// The edge bar (dialog 7350, no caption): filled with 0xD9E9EC.
class CEdgeDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7350;
    static constexpr ui::ColorRef kColor = 0xD9E9EC;

    CEdgeDlg();
    // Shows the bar at the left edge of `pane` (screen rectangle) at screen y, as wide as the
    // pane and 2 pixels high; hides it when `show` is false.
    void ShowAt(bool show, const QRect& pane, int screenY);

protected:
    void OnPaint(QPainter& dc) override;
};
