#pragma once

#include <string_view>

// The keyword table: English and Chinese keywords and type words with their token codes.
// Words compare without regard to the case of ASCII letters; Chinese words byte for byte.

namespace translator {

// The keyword's token code, or kTokError (2) when the word is no keyword.
int keywordCode(std::string_view word);
bool isKeyword(std::string_view word);
// The English word of a keyword or type-word code ("Numeric" for 25); empty for other codes.
std::string_view keywordEnglishWord(int code);

} // namespace translator
