#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-level helpers for the GBK text of scripts. A lead byte 0x81-0xFE followed by a trail byte
// 0x40-0xFE (not 0x7F) is one character; trail bytes may equal ASCII punctuation such as "[" or
// "\\", so text is always walked character by character, never byte by byte.

namespace translator {

inline bool Gbk_IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
inline bool Gbk_IsTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Length (1 or 2) of the character that starts at `index` of `text`; a lead byte without a
// valid trail byte after it counts as a character of its own.
inline std::size_t Gbk_CharLength(std::string_view text, std::size_t index) {
    return index + 1 < text.size() && Gbk_IsLeadByte(static_cast<unsigned char>(text[index])) &&
                   Gbk_IsTrailByte(static_cast<unsigned char>(text[index + 1]))
               ? 2
               : 1;
}

// The bytes that end words: white space, ASCII punctuation and 0xFF. Letters, digits, "_", "`",
// other control bytes and the bytes of double-byte characters belong to words.
inline bool Gbk_IsDelimiter(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte <= 0x2F) ||
           (byte >= 0x3A && byte <= 0x40) || (byte >= 0x5B && byte <= 0x5E) ||
           (byte >= 0x7B && byte <= 0x7E) || byte == 0xFF;
}

// An ASCII letter lowered; every other byte as it is.
inline unsigned char Gbk_LowerAscii(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Whole-text comparison that ignores the letter case of single-byte ASCII letters only; the two
// bytes of a double-byte character must match exactly.
bool Gbk_EqualNoCase(std::string_view a, std::string_view b);

// Length of the match when `word` stands at `index` of `text` (ignoring ASCII letter case as
// Gbk_EqualNoCase does, character by character), else 0. An empty word never matches.
std::size_t Gbk_MatchNoCaseAt(std::string_view text, std::size_t index, std::string_view word);

// The text with the single-byte ASCII letters lowered; double-byte characters stay as they are.
std::string Gbk_ToLower(std::string_view text);

} // namespace translator
