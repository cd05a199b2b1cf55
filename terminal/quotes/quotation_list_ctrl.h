#pragma once

#include <json/json.h>

#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/quotes/quote_cells.h"
#include "terminal/quotes/quote_rows.h"
#include "ui/grid_ctrl.h"

// The terminal's quotes list: a grid of one contract per row (an arrow column and 21 columns of
// its latest tick and catalogue data), one pane of the sub-window container. Ticks reach its rows
// through the quotes-list tick intake on the refresh thread; the list repaints the changed cells
// of its visible rows every 200 ms on the UI thread. What it cannot do itself it asks of its
// parent with text commands.
class CZEPQuotationListCtrl : public ui::GridCtrl {
public:
    static constexpr int kRefreshTimer = 1;
    static constexpr int kRefreshMs = 200;
    // Room a cell keeps beside its text (the grid's margins on both sides).
    static constexpr int kCellPadding = 10;

    CZEPQuotationListCtrl();
    ~CZEPQuotationListCtrl() override;

    // The visible child at `rect` of `parent`; 1, or 0 when it cannot be created.
    int Create(const QRect& rect, ui::Wnd* parent, int id);
    void InitHeader();

    // Appends the rows of a page's "arryContract"; 1.
    int LoadContracts(const Json::Value& page);
    // Appends one "arryContract" entry per row (nothing without rows); 1.
    int SaveContracts(Json::Value& page) const;
    // Appends the contracts of a market page; a name that is not one leaves the list unchanged.
    void FillByMarket(const QString& marketName);
    // Refresh thread: the tick copied into the rows of its code.
    void UpdateTick(const TickRecord& tick) { rows_.UpdateTick(tick); }
    std::string GetDraggedCode() const;
    bool IsUserSelPage() const { return userSelPage_; }
    const QuoteRowTable& Rows() const { return rows_; }

    // The menu's contract commands.
    void SelectContracts();
    void AddToUserSel();
    void DeleteContracts();

    // Timer 1: the visible data rows rewritten where they changed.
    void RefreshVisibleRows();
    int RefreshAllRows();
    // How many cells the refreshes have rewritten (each rewrite repaints only that cell).
    std::uint64_t CellsWritten() const { return cellsWritten_; }

    bool OnCommand(int id, int code) override;

protected:
    int OnCreate() override;
    void OnTimer(int id) override;
    void OnDestroy() override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    bool OnLButtonDblClk(const ui::MouseEvent& e) override;
    bool OnContextMenu(const QPoint& screenPoint) override;

private:
    struct ShownRow {
        std::string code;
        std::uint64_t version = 0;
        std::uint64_t colours = 0;
        bool valid = false;
        QuoteCells cells;
    };

    // What a refresh pass of the visible rows saw: the table's changes, the colours, the first
    // visible grid row and the client's bottom.
    struct ShownPass {
        std::uint64_t changes = 0;
        std::uint64_t colours = 0;
        int top = -1;
        int bottom = -1;
        bool operator==(const ShownPass&) const = default;
    };

    void RefreshRow(int index);
    void SetCell(int gridRow, int col, const QuoteCell& cell);
    // The width a column needs to show the text whole.
    int TextWidth(const QString& text) const;
    bool FitsUnmeasured(const QString& text, int col) const;
    void RecolourHeader();
    void RebuildDone();
    bool RemoveRow(const std::string& code);
    std::pair<int, int> SelectedGridRows() const;
    template <class M> void PostText(M message, const QString& wText, const QString& lText);
    void PostPoint(const QPoint& point);

    QuoteRowTable rows_;
    std::vector<ShownRow> shown_;
    ShownPass lastPass_;
    QPoint pressPoint_;
    QPoint releasePoint_;
    bool dragArmed_ = false;
    int draggedRow_ = -1;
    bool userSelPage_ = false;
    std::uint64_t headerColours_ = 0;
    std::uint64_t cellsWritten_ = 0;
    int figureWidth_ = 0; // the widest figure character of the list's font
};
