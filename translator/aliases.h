#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translator/declaration.h"

// Rewriting of script text into the English vocabulary: full-width ASCII forms to ASCII, declared
// type words to English, and the alias words (Chinese words and full-width punctuation) to their
// replacement texts. All rewriting replaces whole words, walking the GBK text by characters.

namespace translator {

// Full-width GBK forms 0xA3A1-0xA3FE become "!" to "~", the ideographic blank a blank and the
// ideographic full stop "."; everything else is copied.
std::string normaliseWidth(std::string_view text);

// Position of the first occurrence of `word` at or after `start` (a character boundary),
// ignoring the case of ASCII letters; npos when there is none.
std::size_t findNoCase(std::string_view text, std::string_view word, std::size_t start = 0);

// Replaces every whole-word occurrence of `word` (ignoring ASCII case) by `replacement`. A
// whole word stands between delimiters or the ends of the text. True when anything changed.
bool replaceWord(std::string& text, std::string_view word, std::string_view replacement);

// The replacement text of an alias word (byte for byte), else the word itself.
std::string aliasOf(std::string_view word);
// True when the word equals an alias word or a replacement text, ignoring ASCII case.
bool isAliasWord(std::string_view word);
// The alias table in the order it is applied: ascending unsigned bytes, shorter first.
const std::map<std::string, std::string>& aliasTable();

// Which alias word produced a replacement text in the last alias pass (the first one applied
// wins), so that errors can quote the script's own words.
class AliasRecord {
public:
    void clear() { m_byReplacement.clear(); }
    void add(const std::string& replacement, const std::string& alias) {
        m_byReplacement.emplace(replacement, alias);
    }
    std::optional<std::string> aliasFor(std::string_view replacement) const;

private:
    std::map<std::string, std::string, std::less<>> m_byReplacement;
};

// The alias pass of a run: the declared type words (parameters first, then variables) become
// their English form throughout the text, then the record is emptied and every alias word is
// replaced in table order, recording what it produced.
void applyAliases(std::string& text, const std::vector<Declaration>& params,
                  const std::vector<Declaration>& vars, AliasRecord& record);

} // namespace translator
