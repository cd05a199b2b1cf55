#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "translator/compile_errors.h"
#include "translator/script_reader.h"
#include "translator/tokens.h"

// Cuts the bytes of a ScriptReader into tokens. Double-byte characters are read as pairs, so a
// trail byte that equals ASCII punctuation never ends a word. Malformed input becomes the error
// token; the only error the lexer raises itself is 10, for a point in a number not followed by a
// digit.

namespace translator {

inline constexpr std::size_t kTokenTextBytes = 1024;

// Overflow mark values: the lexer sets kOverflowed; the parser also uses 0 while it steps over
// an optional symbol and 1 otherwise.
inline constexpr int kReportQuiet = 0;
inline constexpr int kReportNormal = 1;
inline constexpr int kOverflowed = 2;

class Lexer {
public:
    Lexer(ScriptReader& reader, CompileErrors& errors) : m_reader(reader), m_errors(errors) {}

    // The next token's code; its text is left in tokenText(). With `peek` the token is read
    // ahead: text, code, positions and the reader are restored afterwards, so the next call
    // reads the same token again.
    int nextToken(bool peek = false);

    const std::string& tokenText() const { return m_text; }
    int lastToken() const { return m_code; }
    // Positions in the reader's line buffer where the last token started and ended.
    std::size_t tokenStart() const { return m_start; }
    std::size_t tokenEnd() const { return m_end; }

    int overflowMark() const { return m_overflowMark; }
    void setOverflowMark(int mark) { m_overflowMark = mark; }
    // Start of a run: the overflow mark back to kReportNormal.
    void resetRun() { m_overflowMark = kReportNormal; }

private:
    // One character as read: a single byte (or kEndOfInput), or a lead byte with its trail.
    struct Unit {
        int first = kEndOfInput;
        int second = kEndOfInput; // the trail byte of a pair, else kEndOfInput
        ScriptReader::Snapshot before;
        bool isPair() const { return second != kEndOfInput; }
        std::size_t size() const { return isPair() ? 2 : 1; }
    };

    int scan();
    int scanToken(const Unit& first);
    Unit readUnit();
    void unread(const Unit& unit);
    // Appends the unit to the token text when it fits; false when the text is full.
    bool store(const Unit& unit);
    int overflow(const Unit& unit);
    // Stores the units `belongs` accepts, calling `stored` after each; the first other unit is
    // read again as the start of the next token.
    int scanRun(const Unit& first, bool (*belongs)(int), int code, void (Lexer::*stored)(const Unit&));
    int scanWord(const Unit& first);
    int scanDoubleByteWord(const Unit& first);
    int scanNumber(const Unit& first);
    void checkPoint(const Unit& stored);
    int scanString(const Unit& first);
    // Skips a comment after its opening; false when the input ends inside it.
    bool skipLineComment();
    bool skipBlockComment();
    // The operator of `single`, or of `pair` when the next byte is `second`.
    int pairOperator(int single, char second, int pair);

    ScriptReader& m_reader;
    CompileErrors& m_errors;
    std::string m_text;
    int m_code = 0;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    int m_overflowMark = kReportNormal;
};

// One token formatted for error details ("\t;\n" for a semicolon, "EOF\n" for the end).
std::string dumpToken(int code, std::string_view text);

} // namespace translator
