/*
 * Compares and lowers GBK text one character at a time, taking the length of each step from
 * Gbk_CharLength, so that case folding touches single-byte characters only.
 */
#include "translator/gbk_text.h"

namespace translator {

namespace {

unsigned char Byte(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

} // namespace

// Returns the number of bytes matched at index; 0 means no match and is also the answer for an
// empty word.
std::size_t Gbk_MatchNoCaseAt(std::string_view text, std::size_t index, std::string_view word) {
    if (word.empty()) return 0;
    std::size_t t = index;
    std::size_t w = 0;
    while (w < word.size()) {
        if (t >= text.size()) return 0;
        const std::size_t textLength = Gbk_CharLength(text, t);
        const std::size_t wordLength = Gbk_CharLength(word, w);
        if (textLength != wordLength) return 0;
        if (textLength == 1) {
            if (Gbk_LowerAscii(Byte(text, t)) != Gbk_LowerAscii(Byte(word, w))) return 0;
        } else if (text.substr(t, 2) != word.substr(w, 2)) {
            return 0;
        }
        t += textLength;
        w += wordLength;
    }
    return t - index;
}

bool Gbk_EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.empty() || Gbk_MatchNoCaseAt(a, 0, b) == a.size();
}

std::string Gbk_ToLower(std::string_view text) {
    std::string lowered(text);
    for (std::size_t i = 0; i < lowered.size();) {
        const std::size_t length = Gbk_CharLength(lowered, i);
        // The second byte of a GBK character can equal an ASCII capital; turning 0x41 into 0x61
        // there would give another character.
        if (length == 1) lowered[i] = static_cast<char>(Gbk_LowerAscii(Byte(lowered, i)));
        i += length;
    }
    return lowered;
}

} // namespace translator
