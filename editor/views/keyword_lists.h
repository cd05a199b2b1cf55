#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formula_db.h"

// The names of the script language as the editing view uses them: two keyword texts for
// colouring, the completion word list, the Keyword rows and the hover tip table, all built once
// from formula.db before the first view opens. Texts are UTF-16; the control's text is UTF-8.

using KeywordRow = ScriptKeyword;

struct KeywordTip {
    std::wstring key;
    std::wstring tip;
};

// Everything the catalogue gives, in the order the lists are built from.
struct KeywordSources {
    std::vector<ScriptConstant> constants[3]; // of types 1, 2 and 0
    std::vector<ScriptKeyword> keywords;
    std::vector<ScriptFuncInfo> functions;
};

// Reads the sources from the catalogue connection; empty lists when it is closed.
void Script_LoadKeywordSources(ScriptDB& db, KeywordSources& sources);
// Fills the completion list and the keyword-set list (" word word ..." for sets 0 and 1) from
// the sources; nothing when both are filled already.
void Script_BuildKeywordLists(const KeywordSources& sources, std::vector<std::wstring>& completion,
                              std::vector<std::wstring>& keywordSets);
// Appends every Keyword row; true.
bool Script_LoadKeywordTips(const KeywordSources& sources, std::vector<KeywordRow>& rows);
// The hover tips of the rows: (name, column-1 text) and (en_name, name), row by row.
std::vector<KeywordTip> Script_BuildKeywordTips(const std::vector<KeywordRow>& rows);

// The process-wide tables every view copies at its initial update.
struct KeywordTables {
    std::vector<std::wstring> keywordSets; // " word word ..." of sets 0 and 1
    std::vector<std::wstring> completion;
    std::vector<KeywordRow> rows;
    std::vector<KeywordTip> tips;
};
KeywordTables& Script_KeywordTables();
// Builds the tables from the installed formula.db through a connection of its own (the frame's
// data worker does this once); an unreadable catalogue leaves them empty.
void Script_FillKeywordTables(KeywordTables& tables);

// An entry equal to the word, or with a separator: to separator+word, word+separator or
// separator+word+separator.
bool Script_KeywordListHas(const std::vector<std::wstring>& list, const std::wstring& word,
                           const std::wstring& separator);
// The text holds separator+word+separator (the word itself for an empty separator).
bool Script_KeywordTextHas(const std::wstring& word, const std::wstring& text, const std::wstring& separator);

// The first n characters agree, ASCII letters without regard to case; false for n <= 0 or a
// text shorter than n.
bool Editor_PrefixMatchNoCase(const std::wstring& a, const std::wstring& b, int n);
// The UTF-8 length of a GBK text: the length the control counts for it.
int Editor_Utf8LengthOfGbk(std::string_view gbk);

// The word that ends just before `position` of the UTF-8 text: letters, digits, "_" and
// non-ASCII characters, walking back to a blank or any other character.
std::wstring Editor_TypingWord(std::string_view utf8, std::size_t position);
// The word around `position` of a line (UTF-8): the same characters to both sides; empty when
// the character at the position is none of them.
std::wstring Editor_WordAt(std::string_view utf8Line, std::size_t position);
// The auto-completion list for the typed word (UTF-8, each match followed by "\n", in list
// order); empty when nothing matches, the word is empty or it is a whole word of the list
// (letters in any case).
std::string Editor_CompletionText(const std::vector<std::wstring>& list, const std::wstring& typingWord);
// The indentation of a new line: 4 after a line whose last non-blank character is ":",
// otherwise that of the line before (at most 1023 columns).
int Editor_IndentAfterBreak(std::string_view previousLine, int previousIndent);

// The hover tip of a word: with a tip entry of that key, the declaration of the system
// function of that name, or else the entry's tip + "\n" + key; without one, the declaration
// alone. Empty when there is nothing to show.
std::wstring Script_HoverTip(const std::vector<KeywordTip>& tips, const std::wstring& word,
                             const std::wstring& declaration);

// The call tip shown after "(": the declaration text (UTF-8) and the parameter being typed,
// highlighted as a byte range of it; "," moves to the next parameter, ")" ends the tip.
class CallTipWalker {
public:
    // Starts a tip; false (no tip) for an empty declaration or one without "(".
    bool Start(const std::string& declarationUtf8);
    // The next parameter's range; false, and the tip ended, when there is none.
    bool NextParameter();
    void End();
    bool Active() const { return !text_.empty(); }
    const std::string& Text() const { return text_; }
    std::size_t HighlightStart() const { return highlightStart_; }
    std::size_t HighlightEnd() const { return highlightEnd_; }

private:
    bool HighlightFrom(std::size_t start);
    std::string text_;
    std::size_t highlightStart_ = 0;
    std::size_t highlightEnd_ = 0;
    std::size_t next_ = 0;
};
