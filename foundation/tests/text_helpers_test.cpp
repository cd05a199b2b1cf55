/*
 * Pins down the edge cases of the text helpers: tolerant comparison, replacing and splitting, URL
 * encoding, conversion between GBK, UTF-8 and wide text, number printing, bounded formatting and
 * GUIDs. Most tests feed fixed inputs and compare whole results, while the number test takes
 * snprintf as its reference and the GUID tests check form and uniqueness. Several helpers write
 * through an argument as well as returning a value, so both are checked where they differ in
 * meaning.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "foundation/str_convert.h"
#include "install_tree.h"

namespace {

// The cases place the tolerance between 0.000005 and 0.00002. A difference of 0.000005 still
// counts as equal, so Greater and Less refuse it while GreaterEqual and LessEqual accept it, even
// when the plain comparison says otherwise.
TEST(CompareDouble, AppliesTheToleranceStrictly) {
    struct Case {
        int op;
        double a, b;
        bool expected;
    };
    // The last two rows use operators outside the known ones: the answer is false even for 5.0
    // against 1.0 or for two equal values.
    const Case cases[] = {
        {kCompareEqual, 1.000001, 1.0, true},
        {kCompareGreater, 1.00002, 1.0, true},
        {kCompareGreater, 1.000005, 1.0, false},
        {kCompareLess, 1.0, 1.00002, true},
        {kCompareLess, 1.0, 1.000005, false},
        {kCompareGreaterEqual, 0.999995, 1.0, true},
        {kCompareGreaterEqual, 0.99998, 1.0, false},
        {kCompareLessEqual, 1.000005, 1.0, true},
        {kCompareLessEqual, 1.00002, 1.0, false},
        {kCompareNotEqual, 1.00002, 1.0, true},
        {kCompareNotEqual, 1.000001, 1.0, false},
        {6, 5.0, 1.0, false},
        {-1, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fun_CompareDouble(c.op, c.a, c.b), c.expected)
            << "op " << c.op << " a " << c.a << " b " << c.b;
    }
}

// The search goes on after the inserted text. With "a" replaced by "aa", "aaa" ends at six
// letters; scanning the replacement again would never finish. An empty search text changes
// nothing.
TEST(ReplaceAll, ContinuesBehindTheReplacement) {
    std::string text = "a a";
    EXPECT_EQ(Fun_ReplaceAll(text, " ", "&&&"), "a&&&a");
    EXPECT_EQ(Fun_ReplaceAllCopy("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(Fun_ReplaceAllCopy("abc", "", "x"), "abc");
    EXPECT_EQ(Fun_ReplaceAllCopy("x&&&y&&&", "&&&", " "), "x y ");
}

// Each separator found adds one piece, so "a,,b" gives three and an empty text gives one empty
// piece. An empty separator gives none. A longer separator matches as a whole: "u||1883" has two
// pieces.
TEST(SplitString, KeepsEmptyPiecesAndAppends) {
    struct Case {
        std::string text, separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},    {"a,", ",", {"a", ""}}, {"", ",", {""}}, {"a|b", "", {}},
        {"u||1883", "||", {"u", "1883"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pieces;
        Fun_SplitString(c.text, c.separator, pieces);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
    // Pieces are added behind what the vector already holds, so a caller who reuses one has to
    // clear it first.
    std::vector<std::string> list = {"kept"};
    Fun_SplitString("x|y", "|", list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "x", "y"}));
}

// With duplicates the first match wins: "rb" stands at 0 and 2 and gives 0. A miss sets the
// position to end(), which must not be dereferenced, and case matters.
TEST(FindString, GivesIndexAndPosition) {
    const std::vector<std::string> list = {"rb", "cu", "rb"};
    std::vector<std::string>::const_iterator pos;
    EXPECT_EQ(Fun_FindString(list, "rb", pos), 0);
    EXPECT_EQ(pos, list.begin());
    EXPECT_EQ(Fun_FindString(list, "cu", pos), 1);
    EXPECT_EQ(*pos, "cu");
    EXPECT_EQ(Fun_FindString(list, "RB", pos), -1);
    EXPECT_EQ(pos, list.end());
}

TEST(UrlEncode, EncodesUtf8BytesAndKeepsPrintables) {
    // Empty input returns 0 and leaves the output as it was, so an old value in it survives the
    // call.
    std::string out = "untouched";
    EXPECT_EQ(Fun_UrlEncode("", out), 0);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(Fun_UrlEncode("a b", out), 3);
    EXPECT_EQ(out, "a+b");
    // The result counts the UTF-8 bytes encoded, not the characters written: this one character
    // has 3 bytes but fills 9 places, and the next text returns 10 for an output of 12.
    EXPECT_EQ(Fun_UrlEncode(kGbkZhong, out), 3);
    EXPECT_EQ(out, "%E4%B8%AD");
    EXPECT_EQ(Fun_UrlEncode("a&b=c/d%+\n", out), 10);
    EXPECT_EQ(out, "a&b=c/d%+%0A");
}

// Stricter than Fun_UrlEncode: the input is already UTF-8, a blank becomes %20 instead of +, and
// separators such as & = / are escaped too.
TEST(UrlEscape, LeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(Fun_UrlEscapeUtf8("Ab9-._~"), "Ab9-._~");
    EXPECT_EQ(Fun_UrlEscapeUtf8("a|b&c=d e/"), "a%7Cb%26c%3Dd%20e%2F");
    EXPECT_EQ(Fun_UrlEscapeUtf8("\xE4\xB8\xAD"), "%E4%B8%AD");
}

TEST(Encodings, RoundTripGbkThroughWideAndUtf8) {
    EXPECT_EQ(Fun_GbkToUtf8(kGbkZhong), "\xE4\xB8\xAD");
    // A text that is ASCII but for its last character is converted whole.
    EXPECT_EQ(Fun_GbkToUtf8(std::string("rb2405|") + kGbkZhong), "rb2405|\xE4\xB8\xAD");
    // The last texts converted are kept: six in turn, twice over, each converts as itself.
    const std::pair<std::string, std::string> turns[] = {
        {"\xD6\xD0", "\xE4\xB8\xAD"}, {"\xB9\xFA", "\xE5\x9B\xBD"}, {"\xC8\xCB", "\xE4\xBA\xBA"},
        {"\xB4\xF3", "\xE5\xA4\xA7"}, {"\xD0\xA1", "\xE5\xB0\x8F"}, {"\xC9\xCF", "\xE4\xB8\x8A"}};
    // The six texts are equally long, three bytes each, so a kept result found by length alone
    // would come back for the wrong text.
    for (int round = 0; round < 2; ++round)
        for (const auto& [gbk, utf8] : turns)
            EXPECT_EQ(Fun_GbkToUtf8("a" + gbk), "a" + utf8) << round;
    EXPECT_EQ(Fun_Utf8ToGbk("\xE4\xB8\xAD"), kGbkZhong);
    EXPECT_EQ(Fun_GbkToUnicode(kGbkZhong), L"\u4E2D");
    EXPECT_EQ(Fun_UnicodeToGbk(L"\u4E2D"), kGbkZhong);
    EXPECT_EQ(Str_MakeString(Str_MakeCString(kGbkStartTime)), kGbkStartTime);
    EXPECT_EQ(Fun_ConvertCodePage(kGbkZhong, kCodePageGbk, kCodePageUtf8), "\xE4\xB8\xAD");
    // The ANSI code page gives GBK bytes here. Code page 1252 in the next check is refused with an
    // empty result, although "abc" is plain ASCII.
    EXPECT_EQ(Fun_ConvertCodePage("\xE4\xB8\xAD", kCodePageUtf8, kCodePageAnsi), kGbkZhong);
    EXPECT_EQ(Fun_ConvertCodePage("abc", 1252, kCodePageUtf8), "");
}

// The blank has to be put in before the text becomes GBK: replacing the bytes C2 A0 afterwards
// would destroy the second character. The letter after \xA0 is z because a hex digit there would
// be read as part of the escape.
TEST(Encodings, NoBreakSpaceBecomesABlankButTheGbkPairC2A0Survives) {
    // U+00A0 between two letters; and U+807D whose GBK form is the pair C2 A0.
    EXPECT_EQ(Fun_Utf8ToGbk("a\xC2\xA0z"), "a z");
    EXPECT_EQ(Fun_Utf8ToGbk("\xE8\x81\xBD"), "\xC2\xA0");
}

TEST(Numbers, PrintAndReadInTheCLocale) {
    EXPECT_EQ(Fun_DoubleToString(2, 3.14159), "3.14");
    // An exact half goes to the even digit, so 2.5 prints as 2.
    EXPECT_EQ(Fun_DoubleToString(0, 2.5), "2");
    // 1e300 has 301 digits before the point; the point and 6 decimals make 308.
    EXPECT_EQ(Fun_DoubleToString(6, 1e300).size(), 308u);
    // printf's "%.*f" is the reference: halves of the binary value, signs, long and odd values.
    const double values[] = {0.125,
                             0.375,
                             2.675,
                             -2.5,
                             -0.0,
                             1e-7,
                             123456789.0000005,
                             1e300,
                             -1e22,
                             std::numeric_limits<double>::infinity(),
                             std::nan("")};
    // Rounding follows the stored binary value: 0.125 is an exact half and gives 0.12 with two
    // decimals, while 2.675 is stored slightly lower and gives 2.67. A precision of -1 counts as
    // not given, which means 6 decimals.
    for (const double v : values)
        for (const int decimals : {0, 2, 3, 7, -1}) {
            // The longest text, -1 or 7 decimals of 1e300, needs at most 309 characters and the
            // closing null.
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
            EXPECT_EQ(Fun_DoubleToString(decimals, v), expected) << v << " " << decimals;
        }
    // Reading stops at the first character that does not fit the number. Text without a number
    // gives 0.0, the same as a real zero.
    EXPECT_DOUBLE_EQ(Fun_StringToDouble("12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(Fun_StringToDouble("abc"), 0.0);
    EXPECT_EQ(Fun_IntToString(-7), "-7");
    // The smallest int is written as a subtraction because 2147483648 itself does not fit a 32-bit
    // int.
    EXPECT_EQ(Str_IntToString(-2147483647 - 1), "-2147483648");
}

TEST(BoundedFormat, NeverOverrunsTheBuffer) {
    char small[32];
    // As with snprintf, the result is the full length the text needed. A value of 32 or more
    // therefore means it was cut to 31 characters and the closing null.
    EXPECT_EQ(Fun_Format32(small, "%s", std::string(40, 'x').c_str()), 40);
    EXPECT_EQ(std::string(small), std::string(31, 'x'));
    char big[128];
    Fun_Format128(big, "%d|%s", 5, "ok");
    EXPECT_STREQ(big, "5|ok");
}

// Each thread draws from a generator of its own, seeded apart: no two GUIDs repeat, and each
// carries the random version (4) and variant (8 to B).
TEST(Guid, GuidsOfManyThreadsAreAllDifferent) {
    constexpr int kThreads = 4, kEach = 2000;
    // Sized before the threads start, so each thread appends only to its own inner vector and no
    // lock is needed.
    std::vector<std::vector<std::string>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i)
                Fun_NewGuidString(drawn[t].emplace_back());
        });
    // The vectors may be read only after all threads have been joined.
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& guids : drawn)
        for (const std::string& g : guids) {
            // A fatal check, since the indexes 12 and 16 below rely on the length.
            ASSERT_EQ(g.size(), 32u);
            EXPECT_EQ(g[12], '4') << g;
            EXPECT_NE(std::string("89AB").find(g[16]), std::string::npos) << g;
            all.insert(g);
        }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(Guid, Has32HexDigitsWithTheThirdGroupInLowerCase) {
    std::string a, b;
    ASSERT_TRUE(Fun_NewGuidString(a));
    ASSERT_TRUE(Fun_NewGuidString(b));
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 32u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The character tests of <cctype> need a value in the range of unsigned char; a negative
        // char would be undefined behaviour.
        const auto c = static_cast<unsigned char>(a[i]);
        ASSERT_TRUE(std::isxdigit(c)) << a;
        // Without dashes the groups of 8, 4, 4, 4 and 12 digits put the third one at indexes 12 to
        // 15. Decimal digits are neither upper nor lower case, so the checks only rule out the
        // wrong case.
        if (i >= 12 && i < 16) {
            EXPECT_FALSE(std::isupper(c)) << a; // the third group is lower case
        } else {
            EXPECT_FALSE(std::islower(c)) << a;
        }
    }
    EXPECT_EQ(a[12], '4') << a; // a random GUID
    EXPECT_NE(std::string("89AB").find(a[16]), std::string::npos) << a;
}

} // namespace
