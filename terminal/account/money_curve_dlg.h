#pragma once

#include <functional>

#include "terminal/account/curve_view.h"
#include "terminal/controls/list_grids.h"
#include "ui/controls.h"
#include "ui/dialog.h"

// "实时资金曲线": the account panel's money curve in a large window, per trade or per day, following
// the trading data once a second while it is open. Closing it only hides it. In its other form it
// shows the points its owner gives, over the whole window, with no kind choice and no timer.
class CMoneyCurveDlg : public ui::Dialog {
public:
    enum class Form { Terminal, GivenPoints };
    static constexpr int kIdd = 8100;
    static constexpr int kIdKind = 8101;
    static constexpr int kIdCurve = 13020;
    static constexpr int kCurveTimer = 1505;

    explicit CMoneyCurveDlg(Form form = Form::Terminal);
    // The given-points form: everything the curve shows replaced by these, drawn again also when
    // they are the same.
    void SetCurveData(const std::vector<records::CurvePoint>& points);

    // Selects the curve kind (0 per trade, 1 per day), redraws when needed, starts the timer and
    // shows the window.
    void Open(int kind);
    void RefreshCurve();
    // Called when this window's timer took the shared curve flag, so the account panel's curve
    // follows the same change.
    void SetOnFlagTaken(std::function<void()> onTaken) { onFlagTaken_ = std::move(onTaken); }

    CKWCurveCtrlEx& Curve() { return curve_; }
    int Kind() const;
    const CurveView& View() const { return view_; }
    const QString& TipText() const { return tip_.Text(); }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnSize(int type, int cx, int cy) override;
    void OnCancel() override;
    bool OnClose() override;

private:
    void Hide();
    int CurveTop() const;
    void PlaceCurve();

    Form form_;
    CKWCurveCtrlEx curve_;
    CurveView view_;
    CurveHoverTip tip_;
    std::function<void()> onFlagTaken_;
    bool made_ = false; // the window was made: later requests only show it
};
