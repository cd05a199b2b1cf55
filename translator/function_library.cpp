/*
 * Answers name lookups from the tables Function and Constant, with a cache that can stand in
 * front. FormulaDbLibrary uses a new SQLite object in each lookup, binds the name, and turns the
 * columns of a matching row into GBK text and numbers. CachedLibrary keeps the answers, negative
 * ones included, and asks the wrapped library only for a key it has not seen since clear().
 */
#include "translator/function_library.h"

#include "foundation/formula_db.h"
#include "foundation/sqlite_db.h"
#include "foundation/text_helpers.h"
#include "translator/gbk_text.h"

namespace translator {

namespace {

// Columns of Function by position, as the script editor keeps them.
enum FunctionColumn : int {
    kColName = 0,
    kColType = 1,
    kColFileName = 2,
    kColCompiled = 3,
    kColParaType = 4,
    kColParaName = 5,
    kColReturn = 6,
    // Position 7 is not read. The values must follow the table's column order because ReadEntry
    // works on rows of a select *.
    kColCallPrefix = 8,
    kColLeadingArgs = 9,
    kColTrailingArgs = 10,
};

std::string TextColumn(SQLite& db, int column) {
    std::wstring wide;
    db.GetFieldStringW(column, wide);
    return Fun_UnicodeToGbk(wide);
}

int IntColumn(SQLite& db, int column) {
    int value = 0;
    db.GetFieldValue(column, value);
    return value;
}

// The items of a comma-separated list, empty items dropped.
std::vector<std::string> ListColumn(SQLite& db, int column) {
    std::vector<std::string> pieces;
    Fun_SplitString(TextColumn(db, column), ",", pieces);
    // A text such as a,,b gives a and b, and an empty column gives an empty list.
    std::erase(pieces, std::string());
    return pieces;
}

void ReadEntry(SQLite& db, FunctionEntry& entry) {
    // Drops what the caller's entry held, since the parameters below are appended.
    entry = FunctionEntry{};
    entry.m_strName = TextColumn(db, kColName);
    entry.m_nType = IntColumn(db, kColType);
    entry.m_strFileName = TextColumn(db, kColFileName);
    entry.m_nCompiled = IntColumn(db, kColCompiled);
    std::wstring paraType, paraName;
    db.GetFieldStringW(kColParaType, paraType);
    db.GetFieldStringW(kColParaName, paraName);
    // Types and names are parsed together as wide text, then each name is converted; the default
    // text stays empty.
    for (const ScriptFuncParam& param : Script_ParseParams(paraType, paraName))
        entry.m_vecParams.push_back(ParamInfo{param.type, Fun_UnicodeToGbk(param.name), {}});
    entry.m_nReturnType = IntColumn(db, kColReturn);
    entry.m_strCallPrefix = TextColumn(db, kColCallPrefix);
    entry.m_vecLeadingArgs = ListColumn(db, kColLeadingArgs);
    entry.m_vecTrailingArgs = ListColumn(db, kColTrailingArgs);
}

} // namespace

bool FormulaDbLibrary::isLibraryFunction(std::string_view name) {
    SQLite db;
    if (!db.Open(m_path)) return false;
    // SQLite's upper() folds ASCII letters only, as the comparison below does.
    if (!db.ExcuteQuery("select funcname from Function where upper(funcname)=upper(?)",
                        {foundation::SqlValue::FromGbk(name)}))
        return false;
    for (; db.HasRow(); db.NextRecord()) {
        if (Gbk_EqualNoCase(TextColumn(db, 0), name)) return true;
    }
    return false;
}

bool FormulaDbLibrary::findLibraryFunction(std::string_view name, FunctionEntry& entry) {
    SQLite db;
    if (!db.Open(m_path)) return false;
    const SqlParams params = {foundation::SqlValue::FromGbk(name)};
    // The display name is tried only when the first query fails or has no row, so a function name
    // wins over an equal display name.
    for (const char* sql : {"select * from Function where upper(funcname)=upper(?)",
                            "select * from Function where displayname=?"}) {
        if (db.ExcuteQuery(sql, params) && db.HasRow()) {
            ReadEntry(db, entry);
            return true;
        }
    }
    return false;
}

int FormulaDbLibrary::findLibraryName(std::string_view name, int type, std::string& text) {
    SQLite db;
    if (!db.Open(m_path)) return kLibraryNoDatabase;
    // The name is compared without upper() here, and a function hides a constant of the same name.
    if (db.ExcuteQuery("select funcname from Function where funcname=?",
                       {foundation::SqlValue::FromGbk(name)}) &&
        db.HasRow())
        return kLibraryFunction;
    if (db.ExcuteQuery("select * from Constant where cn_name=? and type=?",
                       {foundation::SqlValue::FromGbk(name), foundation::SqlValue(type)}) &&
        db.HasRow()) {
        // The text is the first column of Constant; on other outcomes the caller's text is left
        // alone.
        text = TextColumn(db, 0);
        return kLibraryConstant;
    }
    // A failed query ends here too, so only a failed open gives kLibraryNoDatabase.
    return kLibraryUnknown;
}

void CachedLibrary::clear() {
    m_isFunction.clear();
    m_functions.clear();
    m_names.clear();
}

bool CachedLibrary::isLibraryFunction(std::string_view name) {
    // Names that differ only in case get separate entries, and false is kept as well, even when it
    // came from an unreadable library.
    const auto found = m_isFunction.find(name);
    if (found != m_isFunction.end()) return found->second;
    const bool answer = m_library->isLibraryFunction(name);
    m_isFunction.emplace(std::string(name), answer);
    return answer;
}

bool CachedLibrary::findLibraryFunction(std::string_view name, FunctionEntry& entry) {
    auto found = m_functions.find(name);
    if (found == m_functions.end()) {
        FunctionEntry read;
        // An empty optional records that the name was not found, so a miss is not looked up again.
        std::optional<FunctionEntry> answer;
        if (m_library->findLibraryFunction(name, read)) answer = std::move(read);
        found = m_functions.emplace(std::string(name), std::move(answer)).first;
    }
    if (!found->second) return false;
    entry = *found->second;
    return true;
}

int CachedLibrary::findLibraryName(std::string_view name, int type, std::string& text) {
    // The type is part of the key because a constant is matched by name and type together.
    auto key = std::make_pair(std::string(name), type);
    auto found = m_names.find(key);
    if (found == m_names.end()) {
        NameAnswer answer;
        answer.result = m_library->findLibraryName(name, type, answer.text);
        found = m_names.emplace(std::move(key), std::move(answer)).first;
    }
    if (found->second.result == kLibraryConstant) text = found->second.text;
    return found->second.result;
}

} // namespace translator
