#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// "温馨提示" in code page 936 and in UTF-8, spelled as bytes so the test does not lean on the
// compiler's own conversion.
const std::string kGbk = "\xCE\xC2\xDC\xB0\xCC\xE1\xCA\xBE";
const std::string kUtf8 = "\xE6\xB8\xA9\xE9\xA6\xA8\xE6\x8F\x90\xE7\xA4\xBA";
const std::wstring kWide = L"\u6E29\u99A8\u63D0\u793A";

TEST(TextCodec, ConvertsChineseTextBetweenEveryForm) {
    EXPECT_EQ(GbkToUtf8(kGbk), kUtf8);
    EXPECT_EQ(Utf8ToGbk(kUtf8), kGbk);
    EXPECT_EQ(GbkToWide(kGbk), kWide);
    EXPECT_EQ(WideToGbk(kWide), kGbk);
    EXPECT_EQ(Utf8ToWide(kUtf8), kWide);
    EXPECT_EQ(WideToUtf8(kWide), kUtf8);
    EXPECT_EQ(WideToUtf16(kWide), u"\u6E29\u99A8\u63D0\u793A");
    EXPECT_EQ(Utf16ToWide(u"\u6E29\u99A8\u63D0\u793A"), kWide);
}

TEST(TextCodec, NarrowLiteralsAreGbk) {
    EXPECT_EQ(std::string("温馨提示"), kGbk);
}

TEST(TextCodec, KeepsAsciiAndEmptyText) {
    EXPECT_EQ(GbkToUtf8("IF2406 a=1"), "IF2406 a=1");
    EXPECT_EQ(Utf8ToGbk(""), "");
    EXPECT_EQ(WideToUtf16(L""), u"");
}

TEST(TextCodec, UnmappableCharacterBecomesQuestionMark) {
    // U+1F600 has no GBK form; it is one character, so one "?".
    EXPECT_EQ(WideToGbk(L"a\U0001F600b"), "a?b");
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");
    EXPECT_EQ(Utf8ToGbk(kUtf8 + "\xF0\x9F\x98\x80"), kGbk + "?");
}

TEST(TextCodec, CharactersOutsideTheBasicPlaneSurviveUtf16) {
    EXPECT_EQ(WideToUtf16(L"\U0001F600"), u"\U0001F600");
    EXPECT_EQ(Utf16ToWide(u"x\U0001F600"), L"x\U0001F600");
}

TEST(TextCodec, BrokenInputBecomesQuestionMarks) {
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              L"a?b");
    // A lead byte cut off at the end.
    EXPECT_EQ(GbkToWide("a\xCE"), L"a?");
    EXPECT_EQ(Utf16ToWide(std::u16string(u"a") + char16_t(0xD800)), L"a?");
}

} // namespace
} // namespace platform
