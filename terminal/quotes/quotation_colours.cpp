/*
 * Keeps one shared set of quotes-list colours and a counter that rises with each reading or reset.
 * Lists compare the counter with the value they last applied, so a new scheme reaches them at a
 * refresh without a call to each.
 */
#include "terminal/quotes/quotation_colours.h"

#include <cstdlib>

#include "platform/profile.h"

namespace {

QuotationColours g_colours;
std::uint64_t g_generation = 0;

ui::ColorRef ReadColour(const std::string& file, const char* key) {
    const std::string text = platform::ProfileGetString(file, "Quotation", key, "NULL");
    // The default "NULL" for a missing key has no leading digits, so atoi turns it into 0.
    return static_cast<ui::ColorRef>(std::atoi(text.c_str()));
}

} // namespace

const QuotationColours& Quote_Colours() {
    return g_colours;
}

void UI_LoadQuotationColours(const std::string& schemeFile) {
    g_colours.m_bk = ReadColour(schemeFile, "m_bk");
    g_colours.m_gridRect = ReadColour(schemeFile, "m_gridRect");
    g_colours.m_up = ReadColour(schemeFile, "m_up");
    g_colours.m_dowm = ReadColour(schemeFile, "m_dowm");
    g_colours.m_text1 = ReadColour(schemeFile, "m_text1");
    g_colours.m_text2 = ReadColour(schemeFile, "m_text2");
    g_colours.m_selRow = ReadColour(schemeFile, "m_selRow");
    g_colours.m_header = ReadColour(schemeFile, "m_header");
    g_colours.loaded = true;
    ++g_generation;
}

std::uint64_t Quote_ColourGeneration() {
    return g_generation;
}

void Quote_ResetColoursForTesting() {
    g_colours = QuotationColours();
    ++g_generation;
}
