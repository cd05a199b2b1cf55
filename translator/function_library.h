#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translator/compile_records.h"

// What the translator knows of the suite's function library (built-in series functions,
// indicators and the user's own functions), asked through one small interface so that the parser
// can be tested against a fake. Texts are GBK.

namespace translator {

// One row of the library's table Function.
struct FunctionEntry {
    std::string m_strName; // funcname
    int32_t m_nType = 0;   // 1 marks functions called as plain library functions
    std::string m_strFileName;
    int32_t m_nCompiled = 0;
    std::vector<ParamInfo> m_vecParams; // para_type paired with para_name, one per type code
    int32_t m_nReturnType = 0;
    std::string m_strCallPrefix;                // put before the name in a call; may be empty
    std::vector<std::string> m_vecLeadingArgs;  // fixed arguments before the script's own
    std::vector<std::string> m_vecTrailingArgs; // fixed arguments after them
};

// findLibraryName's answers.
enum LibraryName : int {
    kLibraryNoDatabase = -1,
    kLibraryUnknown = 0,
    kLibraryFunction = 1,
    kLibraryConstant = 2,
};

class FunctionLibrary {
public:
    virtual ~FunctionLibrary() = default;
    // True when a function's name equals `name` without regard to ASCII case; false also when
    // the library cannot be read.
    virtual bool isLibraryFunction(std::string_view name) = 0;
    // Fills `entry` from the first function whose name equals `name` without regard to case,
    // else from the first whose display name equals it exactly; false when neither exists.
    virtual bool findLibraryFunction(std::string_view name, FunctionEntry& entry) = 0;
    // kLibraryFunction when a function has exactly this name; else kLibraryConstant when a
    // constant of that name and type exists (its text copied into `text`); else kLibraryUnknown;
    // kLibraryNoDatabase when the library cannot be read.
    virtual int findLibraryName(std::string_view name, int type, std::string& text) = 0;
};

// The library in formula.db, opened afresh for every lookup (the script editor may rewrite it
// between two compiles) and closed before the lookup returns. Every name and type is bound to
// the query as a parameter.
class FormulaDbLibrary : public FunctionLibrary {
public:
    // `relativePath` is below the program folder.
    explicit FormulaDbLibrary(std::wstring relativePath = L"system/formula/lib/formula.db")
        : m_path(std::move(relativePath)) {}

    bool isLibraryFunction(std::string_view name) override;
    bool findLibraryFunction(std::string_view name, FunctionEntry& entry) override;
    int findLibraryName(std::string_view name, int type, std::string& text) override;

private:
    std::wstring m_path;
};

// The answers of another library kept for the length of one translation: a script asks about
// the same few names again and again, and each answer of formula.db costs an open of the file.
// clear() at the start of every run, so a library the editor rewrote between runs is read again.
class CachedLibrary : public FunctionLibrary {
public:
    explicit CachedLibrary(std::unique_ptr<FunctionLibrary> library) : m_library(std::move(library)) {}
    void clear();

    bool isLibraryFunction(std::string_view name) override;
    bool findLibraryFunction(std::string_view name, FunctionEntry& entry) override;
    int findLibraryName(std::string_view name, int type, std::string& text) override;

private:
    struct NameAnswer {
        int result = 0;
        std::string text;
    };
    std::unique_ptr<FunctionLibrary> m_library;
    std::map<std::string, bool, std::less<>> m_isFunction;
    std::map<std::string, std::optional<FunctionEntry>, std::less<>> m_functions;
    std::map<std::pair<std::string, int>, NameAnswer> m_names;
};

} // namespace translator
