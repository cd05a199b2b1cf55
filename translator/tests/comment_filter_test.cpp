/*
 * Checks which bytes filterComment drops from a script and that it adds to its result string.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/comment_filter.h"

using namespace translator;

namespace {

struct FilterCase {
    std::string text;
    std::string expected;
};

TEST(TranslatorCommentFilter, DropsComments) {
    const FilterCase cases[] = {
        {"a//x\nb", "ab"},
        {"a///x\nb", "ab"},
        {"a/*c*/b", "ab"},
        {"a/* c **/b", "ab"},
        {"a/*/b*/c", "ac"},
        {"a/b", "a/b"},
        {"a/", "a/"},
        {"a/*open", "a"},
        {"a//x\xFFy\nb", "a"},
        {std::string("a\0b", 3), "a"},
        {"均线//说明\n收盘价", "均线收盘价"},
    };
    for (const FilterCase& entry : cases) {
        std::string result;
        filterComment(entry.text, result);
        EXPECT_EQ(result, entry.expected) << entry.text;
    }
}

TEST(TranslatorCommentFilter, AppendsToTheResult) {
    std::string result = "kept ";
    filterComment("x/*y*/", result);
    EXPECT_EQ(result, "kept x");
}

} // namespace
