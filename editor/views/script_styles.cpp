/*
 * Prepares a Scintilla control for script text with one series of messages. The order counts: the
 * default style is completed and copied to the other styles before single colours are set.
 * Keywords take two ways, ASCII ones through the lexer's lists and Chinese ones through identifier
 * sub-styles.
 */
#include "editor/views/script_styles.h"

#include "ui/qsci_base.h"

#include <algorithm>

#include "foundation/text_helpers.h"

using Sci = QsciScintillaBase;

namespace {

constexpr long kDefaultStyle = 32;
constexpr long kLineNumberStyle = 33;
constexpr int kIdentifierStyle = 11; // SCE_C_IDENTIFIER
// Scintilla reads colours as 0xBBGGRR, so these are blue and dark red.
constexpr int kKeywordColours[2] = {0xFF0000, 0x00007D};

// The words of a keyword text that begin with a non-ASCII byte (the Chinese keywords).
std::string NonAsciiWords(const std::string& words) {
    std::string out;
    std::size_t start = 0;
    while ((start = words.find_first_not_of(' ', start)) != std::string::npos) {
        // min turns npos into the text's end for the last word. " if 如果 for" comes out as "如果 ".
        const std::size_t end = std::min(words.find(' ', start), words.size());
        if (static_cast<unsigned char>(words[start]) >= 0x80) out += words.substr(start, end - start) + " ";
        start = end;
    }
    return out;
}

} // namespace

std::string Editor_ToControlText(const std::wstring& text) {
    return Fun_GbkToUtf8(Fun_UnicodeToGbk(text));
}

void Editor_ApplyScriptStyles(ui::ScintillaCtrl& control, const std::vector<std::wstring>& keywordSets) {
    control.SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    control.SendScintilla(Sci::SCI_SETLEXER, Sci::SCLEX_CPP);
    // Limited to two, the number of colours above and of sub-styles requested below.
    const std::size_t sets = std::min<std::size_t>(keywordSets.size(), 2);
    for (std::size_t set = 0; set < sets; ++set)
        control.SendScintilla(Sci::SCI_SETKEYWORDS, set, Editor_ToControlText(keywordSets[set]).c_str());

    control.SendScintilla(Sci::SCI_STYLESETFORE, kDefaultStyle, std::intptr_t{0x000000});
    control.SendScintilla(Sci::SCI_STYLESETBACK, kDefaultStyle, 0xFFFFFF);
    control.SendScintilla(Sci::SCI_STYLESETSIZE, kDefaultStyle, 11);
    control.SendScintilla(Sci::SCI_STYLESETFONT, kDefaultStyle, "Verdana");
    // Copies the default style to all others, so any colour set before this call would be lost.
    control.SendScintilla(Sci::SCI_STYLECLEARALL);
    control.SendScintilla(Sci::SCI_SETINDENT, 4);
    const std::pair<int, int> colours[] = {{0, 0x000000},  {1, 0x009600}, {2, 0x009600}, {3, 0x009600},
                                           {15, 0x009600}, {4, 0x0000A0}, {5, 0xFF0000}, {16, 0x00007D},
                                           {6, 0x8B8B00},  {9, 0x000096}, {10, 0xC000C0}};
    for (const auto& [style, colour] : colours)
        control.SendScintilla(Sci::SCI_STYLESETFORE, style, colour);
    // The lexer's keyword lists miss words that begin with a non-ASCII byte: the Chinese
    // keywords are identifier sub-styles in the keyword sets' colours.
    const std::intptr_t substyles = control.SendScintilla(Sci::SCI_ALLOCATESUBSTYLES, kIdentifierStyle, 2);
    for (std::size_t set = 0; set < sets && substyles >= 0; ++set) {
        const std::uintptr_t style = static_cast<std::uintptr_t>(substyles) + set;
        control.SendScintilla(Sci::SCI_SETIDENTIFIERS, style,
                              NonAsciiWords(Editor_ToControlText(keywordSets[set])).c_str());
        control.SendScintilla(Sci::SCI_STYLESETFORE, style, kKeywordColours[set]);
    }
    control.SendScintilla(Sci::SCI_AUTOCSETIGNORECASE, 1);
    // Must match the "\n" that Editor_CompletionText writes after each word.
    control.SendScintilla(Sci::SCI_AUTOCSETSEPARATOR, '\n');
    control.SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, 500);
    control.SendScintilla(Sci::SCI_STYLESETBACK, kLineNumberStyle, 0x646464);
    control.SendScintilla(Sci::SCI_STYLESETFORE, kLineNumberStyle, 0xFFFFFF);
}
