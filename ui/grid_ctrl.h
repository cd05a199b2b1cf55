#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/color.h"
#include "ui/item_view.h"

class QObject;
class QPainter;
class QTableView;

namespace ui {

namespace detail {
class GridModel;
class GridDelegate;
} // namespace detail

struct CellID {
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CellID&) const = default;
};

// Data of the grid's notifications (GVN_*, NM_CLICK, NM_DBLCLK, NM_RCLICK); `text` is the
// edited text of GVN_ENDLABELEDIT (in virtual mode the owner keeps it).
struct GridNotify {
    int row = -1;
    int col = -1;
    QString text;
};

inline constexpr Notification<NM_CLICK, GridNotify> kGridClick;
inline constexpr Notification<NM_DBLCLK, GridNotify> kGridDblClk;
inline constexpr Notification<NM_RCLICK, GridNotify> kGridRClick;
inline constexpr Notification<GVN_SELCHANGED, GridNotify> kGvnSelChanged;
inline constexpr Notification<GVN_BEGINLABELEDIT, GridNotify> kGvnBeginLabelEdit; // -1 keeps it closed
inline constexpr Notification<GVN_ENDLABELEDIT, GridNotify> kGvnEndLabelEdit;     // -1 puts the old text back

// A data cell of its own kind (the grid kit's run-time cell types): it draws the cell and hears
// the presses on it; the grid never opens an editor on it.
class GridCellType {
public:
    // What the grid knows of the cell when it is drawn.
    struct Look {
        QString text;
        ColorRef fg = CLR_DEFAULT;
        ColorRef bk = CLR_DEFAULT;
        unsigned format = 0;
    };
    virtual ~GridCellType() = default;
    virtual void Draw(QPainter& dc, const QRect& rect, const Look& look) = 0;
    // The left button pressed in the cell and released (anywhere) after it.
    virtual void OnClickDown() {}
    virtual void OnClick() {}
};

// The grid control on QTableView: rows and columns of cells, the first fixed row and column
// shown as headers that stay in place, further fixed rows and columns shaded. Cell (0, 0) is the
// top-left cell whether fixed or not, as in the grid kit.
//
// Editing happens in place: a double click, a typed character or F2 on an editable cell opens
// the in-place editor; Enter or leaving the cell ends it, Escape cancels it. The parent gets
// GVN_BEGINLABELEDIT (an answer of -1 keeps the editor closed) and, after the new text is in the
// cell, GVN_ENDLABELEDIT (an answer of -1 puts the old text back). Also reported: GVN_SELCHANGED,
// NM_CLICK, NM_DBLCLK, NM_RCLICK.
//
// In virtual mode the texts come from the callback, asked for the shown cells only.
class GridCtrl : public ItemViewCtrl {
public:
    GridCtrl();
    ~GridCtrl() override;

    bool SetRowCount(int rows);
    int GetRowCount() const;
    bool SetColumnCount(int cols);
    int GetColumnCount() const;
    bool SetFixedRowCount(int rows);
    int GetFixedRowCount() const;
    bool SetFixedColumnCount(int cols);
    int GetFixedColumnCount() const;
    int InsertRow(const QString& heading, int row = -1); // the new row; `heading` in column 0
    bool DeleteRow(int row);
    void DeleteNonFixedRows();
    void DeleteAllItems();

    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    bool SetItemData(int row, int col, std::intptr_t data);
    std::intptr_t GetItemData(int row, int col) const;
    bool SetItemBkColour(int row, int col, ColorRef color = CLR_DEFAULT);
    ColorRef GetItemBkColour(int row, int col) const;
    bool SetItemFgColour(int row, int col, ColorRef color = CLR_DEFAULT);
    ColorRef GetItemFgColour(int row, int col) const;
    bool SetItemFormat(int row, int col, unsigned format); // DT_*
    // Text, colours and format together; the cell is drawn again once, and only when one changed.
    bool SetItem(int row, int col, const QString& text, ColorRef fg, ColorRef bk, unsigned format);
    unsigned GetItemFormat(int row, int col) const;
    bool SetItemReadOnly(int row, int col, bool readOnly = true);
    // A data cell drawn by `type` (nullptr: a text cell again); false for a fixed cell or none.
    bool SetCellType(int row, int col, std::shared_ptr<GridCellType> type);
    GridCellType* GetCellType(int row, int col) const;
    bool IsCellEditable(int row, int col) const;
    bool IsCellFixed(int row, int col) const;

    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    void SetDefCellHeight(int height);
    void AutoSizeColumns();
    void SetGridLines(bool show);
    // Scroll bars shown when the cells need them (the default), or never.
    void ShowScrollBars(bool vertical, bool horizontal);
    void SetGridLineColor(ColorRef color);
    void SetBkColor(ColorRef color) override;
    void SetTextColor(ColorRef color) override;
    void SetFixedBkColor(ColorRef color);
    void SetFixedTextColor(ColorRef color);
    // The terminal's grid: a settable fill for selected cells, and a selected-text colour that is
    // off (CLR_DEFAULT: cells keep their own text colour) until set.
    void SetSelectedBkColour(ColorRef color);
    void SetSelectedTextColour(ColorRef color);

    void SetEditable(bool editable = true);
    bool IsEditable() const;
    void SetListMode(bool fullRowSelection = true);
    void SetSingleRowSelection(bool single = true);
    void EnableSelection(bool enable = true);

    CellID GetFocusCell() const;
    void SetFocusCell(int row, int col);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
    void ClearSelection();
    bool IsCellSelected(int row, int col) const;
    std::vector<int> GetSelectedRows() const;
    CellID GetCellFromPt(const QPoint& point) const; // grid client coordinates; invalid outside cells
    QRect GetCellRect(int row, int col) const;       // grid client coordinates
    void EnsureVisible(int row, int col);
    bool EditCell(int row, int col); // opens the in-place editor on the cell
    bool IsEditing() const;

    void SetVirtualMode(bool on);
    void SetCallbackFunc(std::function<QString(int row, int col)> callback);
    // Virtual mode's look of a cell, asked with its text: colours (CLR_DEFAULT leaves the cell's
    // own) and its DT_* format.
    struct CellStyle {
        ColorRef fg = CLR_DEFAULT;
        ColorRef bk = CLR_DEFAULT;
        unsigned format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    };
    void SetStyleCallback(std::function<CellStyle(int row, int col)> callback);
    void Refresh(); // shows changed texts (virtual mode) and colours

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    Payload HitData(const QPoint& point) const override;
    bool OnLButtonDown(const MouseEvent& e) override;
    bool OnLButtonUp(const MouseEvent& e) override;

private:
    friend class detail::GridDelegate;
    friend class detail::GridModel;
    bool BeginEdit(int row, int col);
    void EndEdit(int row, int col, const QString& text);

    std::unique_ptr<detail::GridModel> model_;
    QTableView* view_ = nullptr;
    CellID pressedTypeCell_; // the typed cell the left button went down in
    bool editable_ = false;
    bool editing_ = false;
    bool selectionEnabled_ = true;
    bool listMode_ = false;
    bool singleRow_ = false;
    int defaultHeight_ = 0;
    ColorRef gridLineColor_ = 0xC0C0C0;
    QObject* cornerPainter_ = nullptr; // owned by the view's corner
};

} // namespace ui
