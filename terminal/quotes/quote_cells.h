#pragma once

#include <QString>
#include <array>

#include "terminal/quotes/quotation_colours.h"
#include "terminal/quotes/quote_rows.h"

inline constexpr int kQuoteColumnCount = 22;

// One cell of a data row as the list shows it.
struct QuoteCell {
    QString text;
    ui::ColorRef colour = 0;
    bool operator==(const QuoteCell&) const = default;
};
using QuoteCells = std::array<QuoteCell, kQuoteColumnCount>;

// The header texts and pixel widths of the 22 columns.
const std::array<const char16_t*, kQuoteColumnCount>& Quote_HeaderTexts();
const std::array<int, kQuoteColumnCount>& Quote_ColumnWidths();

// The cells of a row from its catalogue texts and `tick`: prices coloured by the day's direction
// against the pre-settlement price, texts longer than 20 characters cut to their first 15.
QuoteCells Quote_FormatRow(const QuoteListRow& row, const TickRecord& tick, const QuotationColours& colours);
