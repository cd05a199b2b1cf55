/*
 * Builds and splits the "name, four blanks, code" texts and offers the ASCII-only case and search
 * helpers used with them. The functions hold no state and return new strings, so results do not
 * depend on the life of the argument.
 */
#include "terminal/quotes/contract_text.h"

#include <algorithm>
#include <array>

std::string ContractText_Name(std::string_view text) {
    // A name with blanks of its own ("CL 2024-12") ends at the four blanks before the code.
    const auto gap = text.rfind("    ");
    // The last run of four blanks counts, so "CL 2024-12    CL2412" gives "CL 2024-12". A gap at
    // position 0 would mean an empty name and falls through to the first-blank rule.
    if (gap != std::string_view::npos && gap > 0) return std::string(text.substr(0, gap));
    return std::string(text.substr(0, text.find(' ')));
}

std::string ContractText_Code(std::string_view text) {
    const auto blank = text.rfind(' ');
    return std::string(blank == std::string_view::npos ? text : text.substr(blank + 1));
}

std::string ContractText_Make(const std::string& name, const std::string& code) {
    return name + "    " + code;
}

std::string Text_UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Text_LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
    const std::string t = Text_UpperAscii(text);
    const std::string p = Text_UpperAscii(pattern);
    const std::size_t m = p.size();
    if (m == 0) return true;
    if (m > t.size()) return false;
    // The byte after the window picks the shift: its last place in the pattern, else past it.
    std::array<std::size_t, 256> shift;
    shift.fill(m + 1);
    // Going left to right lets a repeated byte keep its last place, the smallest shift, so no
    // match is jumped over. For "RB", R shifts by 2, B by 1 and other bytes by 3.
    for (std::size_t j = 0; j < m; ++j)
        shift[static_cast<unsigned char>(p[j])] = m - j;
    for (std::size_t at = 0; at + m <= t.size();) {
        if (t.compare(at, m, p) == 0) return true;
        // The window touches the end of the text, so there is no following byte to read. In "CURB"
        // the first window "CU" fails, the following R shifts by 2, and "RB" matches.
        if (at + m >= t.size()) break;
        at += shift[static_cast<unsigned char>(t[at + m])];
    }
    return false;
}

bool List_Holds(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}
