/*
 * Runs the lexer over short scripts and compares token codes, texts, line numbers, errors and the
 * overflow mark with values written out by hand. Scanner ties a reader, a lexer and an error list
 * together, so each test starts from fresh state. The table cases read a whole script at once,
 * while the single tests step token by token where the state between two reads matters. A peek has
 * to foretell the next read and leave alone what the last read left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translator/lexer.h"

using namespace translator;

namespace {

// The defaulted comparison covers code and text, so whole vectors of tokens can be compared in one
// EXPECT_EQ.
struct Lexed {
    int code;
    std::string text;
    bool operator==(const Lexed&) const = default;
};

// GoogleTest finds this function by the argument's type and prints a token as (19, "a") instead of
// its raw bytes.
void PrintTo(const Lexed& token, std::ostream* out) {
    *out << "(" << token.code << ", \"" << token.text << "\")";
}

// Members are built in the order they are declared: errors, reader, then the lexer, which is given
// the other two. Declaring the lexer first would hand it objects that do not exist yet.
struct Scanner {
    explicit Scanner(std::string text) : reader(std::move(text)), lexer(reader, errors) {}
    // After a peek tokenText() still belongs to the last token read, so a peeked token is returned
    // without text.
    Lexed next(bool peek = false) {
        const int code = lexer.nextToken(peek);
        return {code, peek ? std::string() : lexer.tokenText()};
    }
    // Every token up to the end of input, the end included.
    std::vector<Lexed> all() {
        // The limit of 100 tokens keeps a lexer that does not reach the end of input from hanging
        // the test.
        std::vector<Lexed> tokens;
        do
            tokens.push_back(next());
        while (tokens.back().code != kTokEof && tokens.size() < 100);
        return tokens;
    }
    CompileErrors errors;
    ScriptReader reader;
    Lexer lexer;
};

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct StreamCase {
    const char* name;
    std::string script;
    std::vector<Lexed> tokens;
};

void PrintTo(const StreamCase& entry, std::ostream* out) {
    *out << entry.name;
}

class TranslatorLexerStream : public testing::TestWithParam<StreamCase> {};

TEST_P(TranslatorLexerStream, GivesTheTokens) {
    Scanner scanner(GetParam().script);
    EXPECT_EQ(scanner.all(), GetParam().tokens);
    // An error token alone adds nothing to the error list: the lone "&" comes back with code 2 and
    // the list stays empty.
    EXPECT_TRUE(scanner.errors.empty());
    EXPECT_EQ(scanner.lexer.overflowMark(), kReportNormal);
}

// The number of blanks puts the buffer boundary inside the word. With another count, or another
// buffer size, the tests using this text would no longer cover that case.
const std::string kLongLine = std::string(3068, ' ') + "abcd"; // "abcd" straddles two line buffers

// The codes are plain numbers: 1 is the end of input, 2 an error, 19 an identifier, 20 a number
// and 21 a string. Blanks matter between operator signs: "<>" is the single token 51, but "< >"
// gives 48 and 46.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslatorLexerStream,
    testing::Values(
        StreamCase{"NotEqualPair", "a<>b", {{19, "a"}, {51, "<>"}, {19, "b"}, {1, ""}}},
        StreamCase{"LessBlankGreater", "a< >b", {{19, "a"}, {48, "<"}, {46, ">"}, {19, "b"}, {1, ""}}},
        StreamCase{"Operators",
                   "<= >= == != ! = && || ^",
                   {{49, "<="},
                    {47, ">="},
                    {50, "=="},
                    {51, "!="},
                    {45, "!"},
                    {39, "="},
                    {41, "&&"},
                    {42, "||"},
                    {19, "^"},
                    {1, ""}}},
        StreamCase{"LoneAmpersandAndBar",
                   "a & b | c",
                   {{19, "a"}, {2, "&"}, {19, "b"}, {2, "|"}, {19, "c"}, {1, ""}}},
        StreamCase{"Punctuation",
                   "(){}[];,.:+-*/",
                   {{52, "("},
                    {53, ")"},
                    {54, "{"},
                    {55, "}"},
                    {56, "["},
                    {57, "]"},
                    {58, ";"},
                    {59, ","},
                    {60, "."},
                    {61, ":"},
                    {33, "+"},
                    {34, "-"},
                    {35, "*"},
                    {36, "/"},
                    {1, ""}}},
        StreamCase{"Number", "1.5 12", {{20, "1.5"}, {20, "12"}, {1, ""}}},
        StreamCase{"LineComment", "x//c\ny", {{19, "x"}, {19, "y"}, {1, ""}}},
        StreamCase{"BlockCommentClosedByStars", "a/* b **/c", {{19, "a"}, {19, "c"}, {1, ""}}},
        StreamCase{"UnterminatedBlockComment", "a /* never closed\n b", {{19, "a"}, {1, ""}}},
        StreamCase{"UnterminatedStringLine", "\"abc\nx", {{2, "\"abc\n"}, {19, "x"}, {1, ""}}},
        StreamCase{"UnterminatedStringAtEnd", "\"abc", {{2, "\"abc"}, {1, ""}}},
        StreamCase{"String", "\"a b\"", {{21, "\"a b\""}, {1, ""}}},
        StreamCase{"OddWordStarts", "_a # %x", {{19, "_a"}, {19, "#"}, {19, "%x"}, {1, ""}}},
        StreamCase{
            "KeywordsAnyCase",
            "IF if If Downto Beginning Integer",
            {{7, "IF"}, {7, "if"}, {7, "If"}, {13, "Downto"}, {19, "Beginning"}, {19, "Integer"}, {1, ""}}},
        StreamCase{"ChineseKeywords",
                   "编写开始 参数声明 数值类型 结束",
                   {{9, "编写开始"}, {5, "参数声明"}, {25, "数值类型"}, {10, "结束"}, {1, ""}}},
        StreamCase{"DoubleByteWordBeforeBracket", "均线(", {{19, "均线"}, {52, "("}, {1, ""}}},
        StreamCase{"DoubleByteWordThroughLetter", "均线a(", {{19, "均线a"}, {52, "("}, {1, ""}}},
        // Trail bytes 0x5C, 0x5B, 0x40 and 0x7C equal "\\", "[", "@" and "|": none ends a word.
        StreamCase{
            "TrailBytesNeverSplit", "砛瞇癅磡[ a瞇b", {{19, "砛瞇癅磡"}, {56, "["}, {19, "a瞇b"}, {1, ""}}},
        StreamCase{"FFActsAsEnd", "a\xFF b", {{19, "a"}, {1, ""}}},
        StreamCase{"TokenAcrossLineBuffers", kLongLine, {{19, "abcd"}, {1, ""}}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(TranslatorLexer, PointWithoutDigitRaisesError10AndKeepsTheNumber) {
    Scanner scanner("1. x");
    EXPECT_EQ(scanner.all(), (std::vector<Lexed>{{20, "1."}, {19, "x"}, {1, ""}}));
    ASSERT_EQ(scanner.errors.list().size(), 1u);
    EXPECT_EQ(scanner.errors.list()[0].m_nCode, 10);
    // The detail quotes the byte found where a digit was needed, here the blank.
    EXPECT_EQ(scanner.errors.list()[0].m_strText, "意外标识符\" \"");
    EXPECT_EQ(scanner.errors.list()[0].m_nLine, 1);
}

TEST(TranslatorLexer, PointAtTheEndRaisesError10WithoutDetail) {
    Scanner scanner("\n7.");
    EXPECT_EQ(scanner.next(), (Lexed{20, "7."}));
    ASSERT_EQ(scanner.errors.list().size(), 1u);
    // Nothing follows the point, so there is no byte to quote and the message stands alone.
    EXPECT_EQ(scanner.errors.list()[0].m_strText, "意外标识符");
}

TEST(TranslatorLexer, TokenOnTheSecondLineCountsLineTwo) {
    Scanner scanner("x//c\ny;");
    scanner.next();
    EXPECT_EQ(scanner.next(), (Lexed{19, "y"}));
    EXPECT_EQ(scanner.reader.currentLine(), 2);
    EXPECT_EQ(scanner.reader.previousLine(), 1);
}

TEST(TranslatorLexer, TokenPastTheLimitIsAnErrorAndSetsTheOverflowMark) {
    // 1025 letters are one more than a token holds: 1024 come back as an error and the last one as
    // an identifier of its own.
    Scanner scanner(std::string(1025, 'a') + " b");
    EXPECT_EQ(scanner.next(), (Lexed{2, std::string(1024, 'a')}));
    EXPECT_EQ(scanner.lexer.overflowMark(), kOverflowed);
    // The byte that did not fit is read next; nothing past the text is touched.
    EXPECT_EQ(scanner.next(), (Lexed{19, "a"}));
    EXPECT_EQ(scanner.next(), (Lexed{19, "b"}));
    EXPECT_EQ(scanner.next().code, kTokEof);
}

TEST(TranslatorLexer, TokenAtTheLimitIsWhole) {
    // Exactly 1024 bytes still fit. Together with the test above this fixes the limit from both
    // sides.
    Scanner scanner(std::string(1024, '7'));
    EXPECT_EQ(scanner.next(), (Lexed{20, std::string(1024, '7')}));
    EXPECT_EQ(scanner.lexer.overflowMark(), kReportNormal);
}

TEST(TranslatorLexer, LongDoubleByteWordIsReadToItsEndAndCutAtACharacter) {
    std::string word;
    // 600 characters of two bytes make 1200 bytes. The cut at 1024 falls after 512 whole
    // characters, and the rest is swallowed, not returned as a second token as with the letters
    // above.
    for (int i = 0; i < 600; ++i)
        word += "均";
    Scanner scanner(word + "(");
    const Lexed token = scanner.next();
    EXPECT_EQ(token.code, kTokError);
    EXPECT_EQ(token.text, word.substr(0, 1024));
    EXPECT_EQ(scanner.lexer.overflowMark(), kOverflowed);
    EXPECT_EQ(scanner.next(), (Lexed{52, "("}));
}

TEST(TranslatorLexer, LongStringStopsAtTheLimit) {
    Scanner scanner("\"" + std::string(2000, 's') + "\"");
    const Lexed token = scanner.next();
    EXPECT_EQ(token.code, kTokError);
    // The text is filled right up to the limit, with the opening quote counted in it.
    EXPECT_EQ(token.text.size(), kTokenTextBytes);
    EXPECT_EQ(scanner.lexer.overflowMark(), kOverflowed);
}

TEST(TranslatorLexer, PeekThenReadGivesTheSameToken) {
    // The peek has to get past a blank, then past line ends and a comment, then past a buffer
    // boundary. Dropping two blanks makes room for "x ", so "abcd" stays at its place across the
    // boundary.
    for (const std::string& script :
         std::vector<std::string>{"x = 1", "x\n   // note\n  =", "x " + kLongLine.substr(2)}) {
        Scanner scanner(script);
        const Lexed first = scanner.next();
        const int peeked = scanner.lexer.nextToken(true);
        // The peek leaves the last token's text and code in place.
        EXPECT_EQ(scanner.lexer.tokenText(), first.text);
        EXPECT_EQ(scanner.lexer.lastToken(), first.code);
        const Lexed read = scanner.next();
        EXPECT_EQ(read.code, peeked) << script;
        // In the last two scripts this second peek is already at the end of input, which has to be
        // repeatable as well.
        const int peekedAgain = scanner.lexer.nextToken(true);
        EXPECT_EQ(scanner.lexer.nextToken(false), peekedAgain);
    }
}

TEST(TranslatorLexer, PeekAcrossLineBuffersRestoresTheLineCounter) {
    const std::string script = "x " + kLongLine.substr(2) + "\n;";
    Scanner scanner(script);
    scanner.next();
    scanner.lexer.nextToken(true);
    // The peek had to read on into the next buffer, yet the line counter has to stand where it was
    // before.
    EXPECT_EQ(scanner.reader.currentLine(), 1);
    EXPECT_EQ(scanner.next(), (Lexed{19, "abcd"}));
    // The same lines as a read without the peek.
    Scanner plain(script);
    plain.next();
    plain.next();
    EXPECT_EQ(scanner.reader.currentLine(), plain.reader.currentLine());
    EXPECT_EQ(scanner.reader.currentLine(), 2);
}

TEST(TranslatorLexer, RecordsTokenPositionsInTheLineBuffer) {
    Scanner scanner("  abc + d");
    scanner.next();
    // Positions count from 0 and the end is one past the last byte: behind two blanks "abc" fills
    // 2 to 4, so the end is 5.
    EXPECT_EQ(scanner.lexer.tokenStart(), 2u);
    EXPECT_EQ(scanner.lexer.tokenEnd(), 5u);
}

TEST(TranslatorLexer, ResetRunRestoresTheOverflowMark) {
    // 1100 letters pass the limit of 1024, so the mark is set before its reset is tried.
    Scanner scanner(std::string(1100, 'q'));
    scanner.next();
    ASSERT_EQ(scanner.lexer.overflowMark(), kOverflowed);
    scanner.lexer.resetRun();
    EXPECT_EQ(scanner.lexer.overflowMark(), kReportNormal);
}

TEST(TranslatorLexer, DumpsTokens) {
    // The code decides the layout: signs and identifiers get a tab and a line end, keywords appear
    // as bare text, and some codes are reported as unknown.
    EXPECT_EQ(dumpToken(kTokSemicolon, ";"), "\t;\n");
    EXPECT_EQ(dumpToken(kTokFunction, "Function"), "Unknown token: 62\n");
    EXPECT_EQ(dumpToken(kTokColon, ":"), "Unknown token: 61\n");
    EXPECT_EQ(dumpToken(kTokIndicator, "Indicator"), "Unknown token: 31\n");
    EXPECT_EQ(dumpToken(kTokEof, ""), "EOF\n");
    EXPECT_EQ(dumpToken(kTokError, "&"), "ERROR: &\n");
    EXPECT_EQ(dumpToken(kTokIdentifier, "Len"), "\tLen\n");
    EXPECT_EQ(dumpToken(kTokBegin, "编写开始"), "编写开始");
    EXPECT_EQ(dumpToken(kTokOr, "Or"), "Or");
    // For operators the printed sign comes from the code and not from the text: empty text still
    // gives "||", and "<>" is printed as "!=".
    EXPECT_EQ(dumpToken(kTokOrOr, ""), "\t||\n");
    EXPECT_EQ(dumpToken(kTokNotEqual, "<>"), "\t!=\n");
}

} // namespace
