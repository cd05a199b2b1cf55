/*
 * Checks the pieces that make crash text: the formatter against snprintf given the same arguments,
 * the demangler against a table, and the function lookup against an address in this program. The
 * lookup expects the enclosing anonymous namespace in the name, so moving or renaming that
 * function changes the expected text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/crash_dump.h"
#include "platform/crash_symbols.h"
#include "platform/safe_format.h"

namespace {

TEST(SafeFormat, WritesWhatSnprintfWritesForTheConversionsItKnows) {
    char out[128];
    const auto format = [&out](auto... args) {
        platform::SafeFormat(out, sizeof out, args...);
        return std::string(out);
    };
    char expected[128];
    const auto reference = [&expected](auto... args) {
        std::snprintf(expected, sizeof expected, args...);
        return std::string(expected);
    };
    EXPECT_EQ(format("%08X|%016llX|%02X", 0xC0000005u, 0xFEDCBA9876543210ull, 5u),
              reference("%08X|%016llX|%02X", 0xC0000005u, 0xFEDCBA9876543210ull, 5u));
    // The lowest long long is written as a subtraction because its magnitude does not fit a long
    // long literal.
    EXPECT_EQ(format("%d %d %i %ld %lld", 0, -42, 7, -1234567890123L, -9223372036854775807LL - 1),
              reference("%d %d %i %ld %lld", 0, -42, 7, -1234567890123L, -9223372036854775807LL - 1));
    // Both should give "[   -3][12   ][-0003][ff][9]": the zeros go between the sign and the
    // digit.
    EXPECT_EQ(format("[%5d][%-5d][%05d][%x][%zu]", -3, 12, -3, 255u, static_cast<std::size_t>(9)),
              reference("[%5d][%-5d][%05d][%x][%zu]", -3, 12, -3, 255u, static_cast<std::size_t>(9)));
    EXPECT_EQ(format("%s:%c%%%s", "tag", 'x', ""), reference("%s:%c%%%s", "tag", 'x', ""));
    // Cut to fit, always terminated.
    char small[6];
    // The answer is the 5 characters stored; snprintf would answer 8, the length of the uncut
    // text, so this case has no reference call.
    EXPECT_EQ(platform::SafeFormat(small, sizeof small, "%s", "abcdefgh"), 5u);
    EXPECT_EQ(std::string(small), "abcde");
}

TEST(CrashDemangle, PlainAndNestedNamesWithoutTheirParameters) {
    struct Case {
        const char* mangled;
        const char* name;
    };
    // Each number in a mangled name is the length of the part after it: 2 for "ns", 5 for "Class".
    // C2 and D1 stand for constructor and destructor and repeat the class name, while the K of a
    // const method is dropped. The 99 in the last case runs past the end of the string, so that
    // name must come back unchanged.
    for (const Case& c : {Case{"main", "main"}, Case{"_Z18CrashByNullPointerv", "CrashByNullPointer"},
                          Case{"_ZN2ns5Class6MethodEi", "ns::Class::Method"},
                          Case{"_ZNK2ns5Class4SizeEv", "ns::Class::Size"},
                          Case{"_ZN5ClassC2Ev", "Class::Class"}, Case{"_ZN5ClassD1Ev", "Class::~Class"},
                          Case{"_ZN12_GLOBAL__N_14StepEv", "(anonymous namespace)::Step"},
                          Case{"_ZL6Helperv", "Helper"},
                          Case{"_ZN2ns3MapIiE4FindEv", "_ZN2ns3MapIiE4FindEv"}, // a template: left mangled
                          Case{"_Z99short", "_Z99short"}}) {
        char out[64];
        platform::CrashDemangle(c.mangled, out, sizeof out);
        EXPECT_STREQ(out, c.name) << c.mangled;
    }
}

// Named by the test program's own symbol table.
__attribute__((noinline)) int FunctionNamedForTheCrashTest(int x) {
    return x * 3;
}

TEST(CrashFunctionName, NamesAFunctionOfThisProgram) {
    char name[256];
    const auto code = reinterpret_cast<std::uintptr_t>(&FunctionNamedForTheCrashTest);
    ASSERT_TRUE(platform::RefreshCrashMemoryMap());
    // One byte past the start, so the lookup has to find the function that contains an address,
    // not just one that begins there.
    ASSERT_TRUE(platform::CrashFunctionName(code + 1, name, sizeof name));
    EXPECT_STREQ(name, "(anonymous namespace)::FunctionNamedForTheCrashTest");
    // No function of the program lies this low, so the lookup must fail rather than name the
    // nearest one.
    EXPECT_FALSE(platform::CrashFunctionName(0x10, name, sizeof name));
}

} // namespace
