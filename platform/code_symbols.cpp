/*
 * Turns a code address into a module path and a readable function name by asking the dynamic
 * loader, demangling its symbol and cutting the parameter list off.
 */
#include "platform/code_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform {
namespace {

// "ns::Fun(int, char const*) const" -> "ns::Fun": the name as a debugger lists it.
std::string WithoutParameters(std::string name) {
    // Trailing qualifiers go first, because the scan below expects the name to end in the
    // parameter list's ')'.
    for (const char* qualifier : {" const", " volatile", " &&", " &"}) {
        const std::size_t length = std::char_traits<char>::length(qualifier);
        if (name.size() > length && name.compare(name.size() - length, length, qualifier) == 0)
            name.resize(name.size() - length);
    }
    if (name.empty() || name.back() != ')') return name;
    // Counting from the back finds the '(' that matches the last ')', so "f(void (*)(int))"
    // becomes "f" despite the inner parentheses.
    int depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == ')')
            ++depth;
        else if (name[i] == '(' && --depth == 0)
            return i > 0 ? name.substr(0, i) : name;
    }
    return name;
}

} // namespace

bool LookUpCodeSymbol(std::uintptr_t address, CodeSymbol& out) {
    out = CodeSymbol();
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0) return false;
    if (info.dli_fname != nullptr) out.modulePath = info.dli_fname;
    if (info.dli_sname != nullptr) {
        int status = 0;
        // __cxa_demangle returns malloc'ed memory, hence std::free as the deleter.
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        // Names that do not demangle, such as those of C functions, are kept as the loader gives
        // them.
        out.function = status == 0 && demangled ? WithoutParameters(demangled.get()) : info.dli_sname;
    }
    return true;
}

} // namespace platform
