/*
 * Makes script bytes fit to stand in generated C++: literal content is escaped byte by byte, a
 * full literal is that content between quotes, and names are tested rather than changed. The
 * functions keep no state, and escaped text is printable ASCII only.
 */
#include "translator/cpp_text.h"

#include <algorithm>

namespace translator {

std::string CppText_EscapeContent(std::string_view text) {
    static constexpr char kOctal[] = "01234567";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        // Unescaped, two question marks and a following character could form a trigraph.
        case '?':
            out += "\\?";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte >= 0x7F) {
            // Three octal digits always end the escape, whatever follows.
            out += '\\';
            // The top two bits, then two groups of three: byte 0xC4 gives 3, 0 and 4, written as
            // \304.
            out += kOctal[(byte >> 6) & 7];
            out += kOctal[(byte >> 3) & 7];
            out += kOctal[byte & 7];
        } else {
            out += c;
        }
    }
    return out;
}

std::string CppText_Literal(std::string_view text) {
    return '"' + CppText_EscapeContent(text) + '"';
}

bool CppText_IsIdentifier(std::string_view text) {
    // all_of is true for an empty range, so empty text has to be refused here.
    if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string CppText_TabsToBlanks(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

} // namespace translator
