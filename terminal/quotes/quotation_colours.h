#pragma once

#include <cstdint>
#include <string>

#include "ui/color.h"

// The eight colours of every quotes list, from the section "Quotation" of a colour-scheme file.
struct QuotationColours {
    ui::ColorRef m_bk = ui::Rgb(255, 255, 255);    // background of cells and grid
    ui::ColorRef m_gridRect = ui::Rgb(210, 0, 0);  // the line under the header
    ui::ColorRef m_up = ui::Rgb(210, 0, 0);        // prices on an up or unchanged day
    ui::ColorRef m_dowm = ui::Rgb(0, 210, 210);    // prices on a down day
    ui::ColorRef m_text1 = ui::Rgb(220, 220, 10);  // volumes, names, units, dates, times
    ui::ColorRef m_text2 = ui::Rgb(225, 225, 225); // pre-close; prices of no direction
    ui::ColorRef m_selRow = ui::Rgb(68, 68, 68);   // background of selected rows
    ui::ColorRef m_header = ui::Rgb(0, 220, 220);  // header texts
    bool loaded = false;
};

// The colours in use (UI thread).
const QuotationColours& Quote_Colours();
// Reads the eight keys (decimal; a missing key or a non-number reads as 0) and marks the colours
// loaded; every list re-applies its header colours at its next refresh.
void UI_LoadQuotationColours(const std::string& schemeFile);
// Counts the readings: a list that applied an older reading recolours its header.
std::uint64_t Quote_ColourGeneration();
// The built-in colours again (tests).
void Quote_ResetColoursForTesting();
