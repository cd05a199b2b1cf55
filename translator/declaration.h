#pragma once

#include <string>

namespace translator {

// One declared parameter or variable as the registry keeps it.
struct Declaration {
    std::string m_strType;          // the type word in English
    std::string m_strTypeAsWritten; // the type word as the script wrote it
    std::string m_strEmitName;      // the member name of the generated code
    std::string m_strName;          // the declared name
    std::string m_strInit;          // the initial value text, or the type's default
};

} // namespace translator
