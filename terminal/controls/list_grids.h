#pragma once

#include <QString>
#include <vector>

#include "charts/curve/curve_ctrl.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"

// The terminal's codes of the control message (the curve's are beside the curve control).
inline constexpr ui::Message<WM_CONTROL_EVENT, int, 6> kCtlTabCommand;          // the command id 1-30
inline constexpr ui::Message<WM_CONTROL_EVENT, QPoint, 8> kCtlGridDblClk;       // grid client point
inline constexpr ui::Message<WM_CONTROL_EVENT, QPoint, 9> kCtlGridRButtonDown;  // grid client point
inline constexpr ui::Message<WM_CONTROL_EVENT, QPoint, 10> kCtlGridLButtonDown; // grid client point

// The list grid of the trading panels and the editor's result windows: a grid that reports
// left double clicks (15001 code 8), right presses (9) and left presses (10) to its parent with
// the click point in grid client coordinates, before the grid itself handles them.
class CNoteListEx : public ui::GridCtrl {
protected:
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;
    bool OnRButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
};

// The money curve of the trading panels: a double click is reported to the parent (15001 code 4
// without data) before the curve control's own handling, which reports the point under the
// pointer when there is one.
class CKWCurveCtrlEx : public CKWCurveCtrl {
public:
    CKWCurveCtrlEx() : CKWCurveCtrl(Build::Terminal) {}

protected:
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;
};

// A report list without a column header that shows rows of texts under fixed, centred columns
// and remembers the texts of the row last clicked. Rows go in at the top, so the list shows them
// in reverse order of the input: with n rows, item k shows input row n - 1 - k.
class CCommonOperList : public ui::ListCtrl {
public:
    using Row = std::vector<QString>;

    // The owner fills the widths, one per caption, before SetColumns.
    std::vector<int>& ColumnWidths() { return widths_; }
    // 0, or -1 (nothing inserted) when the number of widths differs from the number of captions.
    int SetColumns(const std::vector<QString>& captions, const std::vector<Row>& rows);
    int FillRows(const std::vector<Row>& rows);
    // One new row at the top, the others moving down: texts beyond the columns are dropped, an
    // empty row adds nothing.
    void InsertTopRow(const Row& row);

    int GetClickedRow() const { return clickedRow_; }
    const QString& GetClickedKey() const { return clickedKey_; }
    const std::vector<QString>& GetClickedTexts() const { return clickedTexts_; }

protected:
    int OnCreate() override;
    bool OnReflect(int code, const ui::Payload& data) override;

private:
    void OnClick(int item);

    int columnFormat_ = ui::LVCFMT_CENTER;
    std::vector<QString> captions_;
    std::vector<int> widths_;
    std::vector<QString> clickedTexts_;
    QString clickedKey_;
    int clickedRow_ = -1;
};
