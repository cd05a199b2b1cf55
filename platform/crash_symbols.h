#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The function holding a code address, for a crash handler: read with open and pread from the
// symbol table of the module file that the last memory-map snapshot (RefreshCrashMemoryMap) names
// for it, without allocating. The name is demangled as far as plain and nested names go, without
// the parameter list ("ns::Class::Method"); other mangled names stay as they are. Cut to fit
// `size` and terminated; false when no symbol holds the address.
bool CrashFunctionName(std::uintptr_t address, char* name, std::size_t size);

// The demangling of CrashFunctionName: `mangled` in `out` (cut to fit, terminated).
void CrashDemangle(const char* mangled, char* out, std::size_t size);

} // namespace platform
