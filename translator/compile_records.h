#pragma once

#include <cstdint>
#include <string>

// Records that the translator hands back to its callers (with the output record of a run).

namespace translator {

// One translation error: message number, its text (with a quoted detail), and the script line
// it refers to (0 for errors of the begin/end check).
struct CompileError {
    int32_t m_nCode = 0;
    std::string m_strText;
    int32_t m_nLine = 0;
};

// One declared parameter: type code, name as declared, default value text.
struct ParamInfo {
    int32_t m_nType = 0;
    std::string m_strName;
    std::string m_strDefault;
};

} // namespace translator
