#pragma once

// The rows of the list panel's six lists: captions, the texts of each kind of row as the
// trading core and the strategy engine give them, column widths and the colours of the
// position-side cells. Texts are GBK, as the core keeps them; widths count their bytes.

#include <QString>
#include <string>
#include <vector>

#include "trading/books/account_view.h"
#include "trading/orders/auto_trade_model.h"
#include "trading/tradedb/trade_db.h"
#include "ui/color.h"

using NoteRow = std::vector<std::string>;

enum class NoteTab { Strategies, Orders, Conditions, Closed, Positions, Fills, None };

// The tab of a label ("策略运行", ..., "成交记录"); None for any other text.
NoteTab NoteList_TabOf(const QString& label);
QString NoteList_Label(NoteTab tab);
// The caption row of a tab (empty for None).
const NoteRow& NoteList_Captions(NoteTab tab);

// Data rows; `number` is the 1-based row number of the order-side lists' first column. An order
// row carries the order reference as a twelfth text that is not shown.
// The average prices with `decimals` (the contract's, at least two).
NoteRow NoteList_StrategyRow(int number, const trading::AutoTradeModel& model, int decimals);
NoteRow NoteList_OrderRow(int number, const EntrustRecord& order);
NoteRow NoteList_ConditionRow(int number, const OptionRowRecord& option);
NoteRow NoteList_ClosedRow(const ContractRowRecord& contract);
NoteRow NoteList_PositionRow(const PositionRowRecord& position);
NoteRow NoteList_FillRow(const TradeRecord& fill);

// In a 委托单 row: the column of the order number and the text of the order reference.
inline constexpr int kOrderNumberColumn = 9;
inline constexpr int kOrderRefText = 11;

// Width of column `col` over all rows: char width x byte length + 30, the largest.
int NoteList_ColumnWidth(const std::vector<NoteRow>& rows, int col, int charWidth);

// A position-side cell as the grid shows it: grid row r of `rows` (caption row first, the
// newest stored row at the top), its text and colours.
struct NoteCell {
    QString text;
    ui::ColorRef fg = ui::Rgb(0, 0, 0);
    ui::ColorRef bk = ui::Rgb(255, 255, 255);
};
inline constexpr ui::ColorRef kNoteBeige = 0xD9E9EC;
inline constexpr ui::ColorRef kNoteGridLine = 0x8A8AFF;
inline constexpr ui::ColorRef kNoteRed = 0x0000FF;
inline constexpr ui::ColorRef kNoteBlue = 0xFF0000;
// False when the stored row is shorter than the caption row (the cell stays empty).
bool NoteList_PositionCell(const std::vector<NoteRow>& rows, NoteTab tab, int r, int c, NoteCell& cell);
