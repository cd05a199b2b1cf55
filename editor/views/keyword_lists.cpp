/*
 * Turns the catalogue's rows into the word tables of the editor and answers the questions that
 * come up while typing or hovering. Script_FillKeywordTables runs the chain: sources are read,
 * word lists built from them, rows appended, tips derived from the rows. The tables hold no lock,
 * so filling has to be finished before a view copies them. The Editor_ functions and CallTipWalker
 * use only their arguments and own state, with positions counted in UTF-8 bytes.
 */
#include "editor/views/keyword_lists.h"

#include <algorithm>
#include <chrono>

#include "foundation/debug_print.h"
#include "foundation/text_helpers.h"

namespace {

constexpr int kMaxIndent = 1023;
constexpr int kColonIndent = 4;

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so Chinese names count as words
// without being decoded.
bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c >= 0x80;
}

std::wstring Utf8ToWide(std::string_view utf8) {
    return Fun_GbkToUnicode(Fun_Utf8ToGbk(utf8));
}

// The start of the UTF-8 character whose last byte is at `end - 1`.
std::size_t CharStart(std::string_view utf8, std::size_t end) {
    // `end` must be at least 1. Continuation bytes (10xxxxxx) are stepped over: for a three-byte
    // character ending at 6 the result is 3.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

void AddToText(std::wstring& text, std::wstring word) {
    if (!word.empty() && !Script_KeywordTextHas(word, text, L" ")) text += L" " + word;
}

void AddToList(std::vector<std::wstring>& list, std::wstring word) {
    // The line break goes before the duplicate test, so "if\n" and "if" make one entry; it is also
    // the separator of the completion text and would split an entry there.
    if (!word.empty() && word.back() == L'\n') word.pop_back();
    if (!word.empty() && !Script_KeywordListHas(list, word, L"")) list.push_back(std::move(word));
}

} // namespace

void Script_LoadKeywordSources(ScriptDB& db, KeywordSources& sources) {
    // The order decides the colour set: Script_BuildKeywordLists puts the first two slots into set
    // 0 and the last, type 0, into set 1.
    const int types[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i)
        db.GetAllConstantInfo(sources.constants[i], types[i]);
    db.GetKeyWordList(sources.keywords);
    db.GetAllFuncInfo(sources.functions);
}

void Script_BuildKeywordLists(const KeywordSources& sources, std::vector<std::wstring>& completion,
                              std::vector<std::wstring>& keywordSets) {
    // With only one of the two filled the build runs again: completion words are added if new, and
    // the keyword sets are replaced.
    if (!completion.empty() && !keywordSets.empty()) return;
    const auto started = std::chrono::steady_clock::now();
    std::wstring sets[2];
    for (int i = 0; i < 3; ++i) {
        std::wstring& set = sets[i < 2 ? 0 : 1];
        for (const ScriptConstant& constant : sources.constants[i])
            for (const std::wstring& name : {constant.name, constant.cnName}) {
                AddToText(set, name);
                AddToList(completion, name);
            }
    }
    for (const ScriptKeyword& row : sources.keywords) {
        std::wstring& set = sets[row.kind == 1 ? 0 : 1];
        // The keywords themselves are offered first: of a section keyword the further texts
        // are descriptions ("参数声明段的开始"), which must never stand for the word typed.
        AddToText(set, row.name);
        AddToList(completion, row.name);
        AddToList(completion, row.text1);
        AddToText(set, row.enName);
        AddToList(completion, row.enName);
        AddToList(completion, row.text2);
    }
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Sys_DebugPrint("%ld ms\r\n", static_cast<long>(spent.count()));
    for (const ScriptFuncInfo& function : sources.functions)
        for (const std::wstring& name : {function.funcname, function.displayname}) {
            AddToList(completion, name);
            std::wstring word = name;
            // AddToText takes a word as it stands, unlike AddToList, so the line break is cut
            // here.
            if (!word.empty() && word.back() == L'\n') word.pop_back();
            AddToText(sets[1], word);
        }
    keywordSets = {sets[0], sets[1]};
}

KeywordTables& Script_KeywordTables() {
    // Made at the first call and kept until the process ends; each caller gets the same object.
    static KeywordTables tables;
    return tables;
}

void Script_FillKeywordTables(KeywordTables& tables) {
    ScriptDB db;
    KeywordSources sources;
    // When the database does not open, the steps below still run on empty sources. Meant for one
    // call: a second would append the rows again, while the filled word lists stay as they are.
    if (db.OpenSystemDb()) Script_LoadKeywordSources(db, sources);
    Script_BuildKeywordLists(sources, tables.completion, tables.keywordSets);
    Script_LoadKeywordTips(sources, tables.rows);
    tables.tips = Script_BuildKeywordTips(tables.rows);
}

bool Script_LoadKeywordTips(const KeywordSources& sources, std::vector<KeywordRow>& rows) {
    rows.insert(rows.end(), sources.keywords.begin(), sources.keywords.end());
    return true;
}

std::vector<KeywordTip> Script_BuildKeywordTips(const std::vector<KeywordRow>& rows) {
    std::vector<KeywordTip> tips;
    for (const KeywordRow& row : rows) {
        // A row gives up to two tips: its name leads to text1, and its enName leads back to the
        // name.
        if (!row.name.empty()) tips.push_back({row.name, row.text1});
        if (!row.enName.empty()) tips.push_back({row.enName, row.name});
    }
    return tips;
}

bool Script_KeywordListHas(const std::vector<std::wstring>& list, const std::wstring& word,
                           const std::wstring& separator) {
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& entry) {
        if (entry == word) return true;
        if (separator.empty()) return false;
        return entry == separator + word || entry == word + separator ||
               entry == separator + word + separator;
    });
}

bool Script_KeywordTextHas(const std::wstring& word, const std::wstring& text,
                           const std::wstring& separator) {
    return text.find(separator + word + separator) != std::wstring::npos;
}

bool Editor_PrefixMatchNoCase(const std::wstring& a, const std::wstring& b, int n) {
    if (n <= 0 || a.size() < static_cast<std::size_t>(n) || b.size() < static_cast<std::size_t>(n))
        return false;
    for (int i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        // Only ASCII pairs are folded, as tolower is defined just for values of an unsigned char;
        // other characters must be equal.
        if (x < 0x80 && y < 0x80) {
            x = static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(x)));
            y = static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(y)));
        }
        if (x != y) return false;
    }
    return true;
}

int Editor_Utf8LengthOfGbk(std::string_view gbk) {
    return static_cast<int>(Fun_GbkToUtf8(gbk).size());
}

std::wstring Editor_TypingWord(std::string_view utf8, std::size_t position) {
    std::size_t start = std::min(position, utf8.size());
    // Steps back by whole characters, so the cut never splits one. In "a=foo" at position 5 the
    // start goes 4, 3, 2 and stops at "=", which gives "foo".
    while (start > 0) {
        const std::size_t charStart = CharStart(utf8, start);
        if (!IsWordByte(static_cast<unsigned char>(utf8[charStart]))) break;
        start = charStart;
    }
    return Utf8ToWide(utf8.substr(start, std::min(position, utf8.size()) - start));
}

std::wstring Editor_WordAt(std::string_view utf8Line, std::size_t position) {
    // The position should be the first byte of a character, since both halves are converted
    // separately: in "foo bar" position 5 gives "b" and "ar".
    if (position >= utf8Line.size() || !IsWordByte(static_cast<unsigned char>(utf8Line[position]))) return {};
    std::size_t end = position;
    while (end < utf8Line.size() && IsWordByte(static_cast<unsigned char>(utf8Line[end])))
        ++end;
    return Editor_TypingWord(utf8Line, position) + Utf8ToWide(utf8Line.substr(position, end - position));
}

std::string Editor_CompletionText(const std::vector<std::wstring>& list, const std::wstring& typingWord) {
    std::string text;
    if (typingWord.empty()) return text;
    // A word typed whole is left as it is: the Enter that ends its line must not replace it.
    const int length = static_cast<int>(typingWord.size());
    // The whole list is searched for a full match first, because longer words with the same
    // beginning may stand before it.
    for (const std::wstring& word : list)
        if (word.size() == typingWord.size() && Editor_PrefixMatchNoCase(word, typingWord, length))
            return text;
    for (const std::wstring& word : list)
        if (!word.empty() && Editor_PrefixMatchNoCase(word, typingWord, static_cast<int>(typingWord.size())))
            text += Fun_GbkToUtf8(Fun_UnicodeToGbk(word)) + "\n";
    return text;
}

int Editor_IndentAfterBreak(std::string_view previousLine, int previousIndent) {
    const std::size_t last = previousLine.find_last_not_of(" \t\r\n");
    // The 4 is absolute, not added to the old indentation: after a line indented by 8 that ends in
    // ":" the next one gets 4. A blank line has no last character and passes its indentation on.
    if (last != std::string_view::npos && previousLine[last] == ':') return kColonIndent;
    return std::clamp(previousIndent, 0, kMaxIndent);
}

std::wstring Script_HoverTip(const std::vector<KeywordTip>& tips, const std::wstring& word,
                             const std::wstring& declaration) {
    const auto entry =
        std::find_if(tips.begin(), tips.end(), [&](const KeywordTip& tip) { return tip.key == word; });
    // A declaration wins in either case; the entry matters only when there is none.
    if (entry != tips.end()) return declaration.empty() ? entry->tip + L"\n" + entry->key : declaration;
    return declaration;
}

bool CallTipWalker::Start(const std::string& declarationUtf8) {
    // Clearing first means that a failed start leaves no earlier tip active.
    End();
    const std::size_t open = declarationUtf8.find('(');
    if (open == std::string::npos) return false;
    text_ = declarationUtf8;
    return HighlightFrom(open + 1);
}

bool CallTipWalker::NextParameter() {
    if (!Active()) return false;
    return HighlightFrom(next_);
}

void CallTipWalker::End() {
    // The empty text is what makes Active() false.
    text_.clear();
    highlightStart_ = highlightEnd_ = next_ = 0;
}

bool CallTipWalker::HighlightFrom(std::size_t start) {
    // A comma is looked for first, and ")" ends the range only when no comma is left. In "f(a, b)"
    // the ranges are 2..3 and then 4..6, with the space included; the search from 7 finds neither
    // mark and ends the tip.
    std::size_t mark = text_.find(',', start);
    if (mark == std::string::npos) mark = text_.find(')', start);
    if (mark == std::string::npos) {
        End();
        return false;
    }
    highlightStart_ = start;
    highlightEnd_ = mark;
    next_ = mark + 1;
    return true;
}
