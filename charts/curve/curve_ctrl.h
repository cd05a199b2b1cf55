#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <cfloat>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "charts/chart_rect.h"
#include "ui/color.h"
#include "ui/wnd.h"

// One point of a curve: its value and time, its client position (-1 until mapped) and its place
// on the index axis.
struct CurvePoint {
    double value = 0;
    double time = 0; // seconds since 1970
    int x = -1;
    int y = -1;
    int index = 0;
};

// A horizontal reference line of bar curves.
struct CurveLabel {
    double value = 0;
    ui::ColorRef color = 0;
    QString name;
    bool visible = false;
};

// The data of message 15001 codes 3 (pointer on a point) and 4 (point double-clicked).
struct CurvePointValue {
    double value = 0;
    double time = 0;
};

// The control message of the suite's own controls (wParam a code, lParam its data). The curve
// reports with codes 3 and 4; the programs' controls add their own codes.
inline constexpr unsigned WM_CONTROL_EVENT = 15001;
inline constexpr ui::Message<WM_CONTROL_EVENT, CurvePointValue, 3> kCtlCurveHover;
// A double click: the point under the pointer, or none.
inline constexpr ui::Message<WM_CONTROL_EVENT, std::optional<CurvePointValue>, 4> kCtlCurveDblClk;

// A named series of a curve control: a polyline (kind 0) or squares (kind 1).
class CCurve {
public:
    static constexpr double kNoEndValue = DBL_MAX;

    // What a hit test found: the curve itself, and which point (-1 none).
    struct Hit {
        bool onCurve = false;
        int point = -1;
    };
    Hit HitTest(int x, int y) const;
    bool HasEndValue() const { return endMark && endValue != kNoEndValue; }

    int selected = 0; // non-zero: one pixel wider, hit squares one pixel larger
    QString name;
    ui::ColorRef color = 0xFF0000;
    int width = 1;
    int kind = 0;
    QString legend;
    std::vector<CurvePoint> points;
    double endValue = kNoEndValue;
    bool endMark = false;
};

// The curve control (CKWCurveCtrl): value series over an index axis with a grid, value labels,
// legends and reference lines. It tells its parent which point the pointer rests on (15001 code
// 3) or was double-clicked (code 4), with the point's value and time.
//
// Two builds: the terminal's, whose SetColors keeps the grid and caption colours of its own and
// whose AddCurve always makes line curves of width 1; and the side programs', which take all
// five colours, the kind and width, and keep reference lines for bar curves.
class CKWCurveCtrl : public ui::Wnd {
public:
    enum class Build { Terminal, Tools };

    explicit CKWCurveCtrl(Build build = Build::Terminal);
    ~CKWCurveCtrl() override;

    // Terminal build: background, (ignored), third, label, (ignored), and the grid colour becomes
    // 0x969696 and the caption colour 0xC0C0C0. Tools build: all five in that order.
    void SetColors(ui::ColorRef background, ui::ColorRef grid, ui::ColorRef third, ui::ColorRef label,
                   ui::ColorRef caption);
    void SetMargins(int left, int top, int right, int bottom);
    void SetAxisCaptions(const QString& xCaption, const QString& yCaption);
    // The index of the new curve, or -1 for an empty or existing name.
    int AddCurve(const QString& name, ui::ColorRef color, int kind, int width, const QString& legend,
                 bool start);
    // False for an empty name, a value that is not finite, or a name no curve has.
    bool AddData(const QString& name, double value, double time, bool repaint);
    bool SetLabelValue(double value, const QString& labelName, bool visible);
    int AddLabel(const QString& name, ui::ColorRef color, double value); // -1 for an empty or existing name
    bool EnableLastValueMark(const QString& name);                       // on, and repaints
    bool EnableLastValueMark(const QString& name, bool on, bool repaint);
    void RemoveAllCurves();
    // Only curves of the display kind are drawn: 0 line curves, 1 bar curves.
    void SetDisplayKind(int kind);
    int GetDisplayKind() const { return displayKind_; }

    // The client position of an index and value; false (and (-1, -1)) outside the shown ranges,
    // except that a value above the maximum maps above the plot.
    bool MapPointToClient(double index, double value, QPoint& point) const;
    // The shown minimum and maximum for data between `low` and `high`.
    static std::pair<double, double> CalcAxisRange(double low, double high);
    // The index lines of the grid for an index maximum: every one but index 0 has a line, and
    // the labelled ones a number below the plot.
    struct IndexTick {
        long long index = 0;
        bool line = false;
        bool labelled = false;
    };
    static std::vector<IndexTick> IndexTicks(double indexMax);
    // The value lines of the grid over a plot `plotHeight` pixels high, each `above` pixels over
    // its bottom; every k-th is labelled, k the fewest lines that leave `textHeight` between labels.
    struct ValueTick {
        double value = 0;
        int above = 0;
        bool labelled = false;
    };
    static std::vector<ValueTick> ValueTicks(double valueMin, double valueMax, int plotHeight,
                                             int textHeight);

    CCurve* GetCurve(const QString& name);
    const std::vector<std::unique_ptr<CCurve>>& GetCurves() const { return curves_; }
    const std::vector<CurveLabel>& GetLabels() const { return labels_; }
    std::pair<double, double> GetIndexRange() const { return {indexMin_, indexMax_}; }
    std::pair<double, double> GetValueRange() const { return {valueMin_, valueMax_}; }
    int GetLeftMargin() const { return marginLeft_; }
    Build GetBuild() const { return build_; }

protected:
    int OnCreate() override;
    void OnPaint(QPainter& dc) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    void OnMouseHover(const ui::MouseEvent& e) override;
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;

private:
    void UpdatePlotRect();
    void DrawGrid(QPainter& dc);
    void UpdateClientPoints();
    void DrawCurves(QPainter& dc);
    void DrawLineCurve(QPainter& dc, const CCurve& curve);
    void DrawBarCurve(QPainter& dc, const CCurve& curve);
    void DrawReferenceLines(QPainter& dc);
    void DrawLegend(QPainter& dc, const CCurve& curve, const QPoint& at);
    void Square(QPainter& dc, const QPoint& centre, int side, ui::ColorRef color);
    bool PointAt(const QPoint& point, CurvePointValue& found) const;
    void ResetRanges();
    CurveLabel* FindLabel(const QString& name);

    Build build_;
    std::vector<std::unique_ptr<CCurve>> curves_;
    std::vector<CurveLabel> labels_;
    ui::ColorRef background_ = 0xFFFFFF;
    ui::ColorRef grid_ = 0xC0C0C0;
    ui::ColorRef third_ = 0;
    ui::ColorRef label_ = 0xFF0000;
    ui::ColorRef caption_ = 0x00FF00;
    QString xCaption_;
    QString yCaption_;
    int marginLeft_ = 80;
    int marginTop_ = 50;
    int marginRight_ = 70;
    int marginBottom_ = 40;
    ChartRect plot_; // the plot, right and bottom one past the last pixel
    double indexMin_ = 0;
    double indexMax_ = 8;
    double valueMin_ = 0;
    double valueMax_ = 10;
    double lineMaxIndex_ = 8;
    double lineMaxValue_ = 10;
    double lineMinValue_ = 0;
    double barMaxIndex_ = 8;
    double barMaxValue_ = 10;
    double barMinValue_ = 0;
    int displayKind_ = 0;
    double zeroLine_ = 0;
    double aboveSum_ = 0;
    int aboveCount_ = 0;
    double belowSum_ = 0;
    int belowCount_ = 0;
    bool firstValueSeen_ = false;
    bool rangeChanged_ = false;
    QFont font_;
};
