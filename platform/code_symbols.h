#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What the dynamic loader knows of a code address: the file name of the module holding it and
// the qualified name of the exported function it lies in (demangled, without its parameter
// list). Either stays empty when unknown
// (functions of a program are only known when it exports its symbols). Allocates: not for use
// before a crash handler has written its dump.
struct CodeSymbol {
    std::string modulePath;
    std::string function;
};
bool LookUpCodeSymbol(std::uintptr_t address, CodeSymbol& out);

} // namespace platform
