#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "translator/compile_records.h"

// The numbered errors of a translation run and the list they are collected in. Nothing throws
// and nothing is de-duplicated: every raise appends one record.

namespace translator {

enum ErrorCode : int {
    kErrMissingBody = 0,           // "缺少函数体"
    kErrDuplicateDefinition = 1,   // "重复定义"
    kErrFunctionName = 2,          // "和函数重名"
    kErrKeywordName = 3,           // "和关键字重名"
    kErrDuplicateParam = 4,        // "参数重复定义"
    kErrDuplicateVar = 5,          // "变量重复定义"
    kErrCallArguments = 6,         // "函数调用参数出错"
    kErrNoFunction = 7,            // "找不到函数"
    kErrReturnValue = 8,           // "函数返回值出错"
    kErrMissingToken = 9,          // "缺少标识符"
    kErrUnexpectedToken = 10,      // "意外标识符"
    kErrOperandTypes = 11,         // "运算符左右数据类型不匹配 "
    kErrUnknownName = 12,          // "未知标识符"
    kErrBrackets = 13,             // "括号不匹配"
    kErrIllegalType = 14,          // "非法数据类型"
    kErrIllegalValue = 15,         // "非法数据值"
    kErrIllegalDataSource = 16,    // "非法数据源"
    kErrTooManyLogical = 17,       // "逻辑表达式判断太多"
    kErrNoStatement = 18,          // "缺少执行语句"
    kErrNoExpression = 19,         // "缺少表达式"
    kErrIncompleteExpression = 20, // "表达式不完整"
    kErrTokenTooLong = 21,         // "参数太长"
};

// The text of an error number; empty for a number without one.
std::string_view CompileError_Text(int code);

class CompileErrors {
public:
    // Turns a detail into the script's own words before it is quoted (declared names, replaced
    // aliases); without one the detail is quoted as it is.
    using DetailMapper = std::function<std::string(std::string_view detail)>;

    void reset() { m_errors.clear(); }
    void setDetailMapper(DetailMapper mapper) { m_mapper = std::move(mapper); }

    // Records the error's text followed, for a non-empty detail, by the mapped detail in double
    // quotes.
    void raise(int code, std::string_view detail, int line);
    // Records exactly `text` under the number.
    void raiseText(int code, std::string text, int line);

    bool empty() const { return m_errors.empty(); }
    const std::vector<CompileError>& list() const { return m_errors; }

private:
    std::vector<CompileError> m_errors;
    DetailMapper m_mapper;
};

} // namespace translator
