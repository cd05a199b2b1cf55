/*
 * Turns script bytes into token codes plus token text. Each call of nextToken runs scan(), which
 * drops blanks and comments, notes where the token starts and lets scanToken choose a reader by
 * the first character; identifiers are then looked up as keywords. The readers work on units of
 * one or two bytes and put back the unit that ends a token, so the next scan begins exactly there.
 * Token text, positions and the overflow mark are members that the readers share.
 */
#include "translator/lexer.h"

#include "translator/gbk_text.h"
#include "translator/keywords.h"

namespace translator {

namespace {

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Bytes from 0x80 up arrive as negative values, so the sign tells them apart; the end mark is
// ruled out first because it is no byte.
bool IsHighByte(int c) {
    return c != kEndOfInput && c < 0;
}
unsigned char Byte(int c) {
    return static_cast<unsigned char>(c);
}
bool IsWordByte(int c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || IsHighByte(c);
}
bool IsNumberByte(int c) {
    return IsDigit(c) || c == '.';
}

// A result of 0 means "no one-byte operator", so no token listed here may have code 0. A slash
// gets this far only after scan() has ruled out a comment.
int SingleOperator(int c) {
    switch (c) {
    case '(':
        return kTokLeftParen;
    case ')':
        return kTokRightParen;
    case '*':
        return kTokStar;
    case '+':
        return kTokPlus;
    case ',':
        return kTokComma;
    case '-':
        return kTokMinus;
    case '.':
        return kTokDot;
    case ':':
        return kTokColon;
    case ';':
        return kTokSemicolon;
    case '[':
        return kTokLeftBracket;
    case ']':
        return kTokRightBracket;
    case '{':
        return kTokLeftBrace;
    case '}':
        return kTokRightBrace;
    case '/':
        return kTokSlash;
    default:
        return 0;
    }
}

// Operators that may take a second byte; a lone "&" or "|" is the error token.
struct PairOperator {
    char first;
    int single;
    char second;
    int pair;
};
constexpr PairOperator kPairOperators[] = {
    {'!', kTokBang, '=', kTokNotEqual},
    {'=', kTokAssign, '=', kTokEqual},
    {'>', kTokGreater, '=', kTokGreaterEqual},
    {'&', kTokError, '&', kTokAndAnd},
    {'|', kTokError, '|', kTokOr},
    {'<', kTokLess, '=', kTokLessEqual},
};

} // namespace

int Lexer::nextToken(bool peek) {
    if (!peek) {
        m_code = scan();
        return m_code;
    }
    // scan() overwrites these members and moves the reader, so all of them are saved before it
    // runs and put back after it.
    const std::string text = m_text;
    const int code = m_code;
    const std::size_t start = m_start;
    const std::size_t end = m_end;
    const ScriptReader::Snapshot reader = m_reader.snapshot();
    const int peeked = scan();
    m_text = text;
    m_code = code;
    m_start = start;
    m_end = end;
    m_reader.restore(reader);
    return peeked;
}

Lexer::Unit Lexer::readUnit() {
    Unit unit;
    unit.before = m_reader.snapshot();
    unit.first = m_reader.readChar();
    // A lead byte without a valid trail stays a unit of one byte; the byte read after it goes back
    // and starts the next unit.
    if (IsHighByte(unit.first) && Gbk_IsLeadByte(Byte(unit.first))) {
        const int trail = m_reader.readChar();
        if (trail != kEndOfInput && Gbk_IsTrailByte(Byte(trail)))
            unit.second = trail;
        else
            m_reader.ungetChar();
    }
    return unit;
}

// A pair took two reads, so the reader returns to the snapshot taken before the first one; one
// step back is enough for a single byte or the end mark.
void Lexer::unread(const Unit& unit) {
    if (unit.isPair())
        m_reader.restore(unit.before);
    else
        m_reader.ungetChar();
}

// A unit goes in whole or not at all: with 1023 bytes stored, a pair would make 1025 and is
// refused, so the text never ends in half a character.
bool Lexer::store(const Unit& unit) {
    if (m_text.size() + unit.size() > kTokenTextBytes) return false;
    m_text += static_cast<char>(unit.first);
    if (unit.isPair()) m_text += static_cast<char>(unit.second);
    return true;
}

// A word of 1030 letters gives the error token with the first 1024, and the remaining 6 are read
// as a token of their own. The mark lets the parser report a token that is too long instead of an
// unexpected one.
int Lexer::overflow(const Unit& unit) {
    // The token stops at the limit; what did not fit is read again as the next token.
    unread(unit);
    m_overflowMark = kOverflowed;
    return kTokError;
}

int Lexer::scan() {
    m_text.clear();
    for (;;) {
        const Unit unit = readUnit();
        const int c = unit.first;
        if (c == kEndOfInput) {
            m_start = m_end = m_reader.position();
            return kTokEof;
        }
        if (IsBlank(c)) continue;
        // One unit of lookahead separates a comment from a division. Anything but a second slash
        // or an asterisk goes back, so the position again stands just behind the slash when the
        // start is worked out below.
        if (c == '/') {
            const Unit next = readUnit();
            if (next.first == '/' || next.first == '*') {
                if (!(next.first == '/' ? skipLineComment() : skipBlockComment())) {
                    m_start = m_end = m_reader.position();
                    return kTokEof;
                }
                continue;
            }
            unread(next);
        }
        // The unit has already been read, so its size is taken off: a pair that leaves the
        // position at 7 started at 5.
        m_start = m_reader.position() - unit.size();
        int code = scanToken(unit);
        m_end = m_reader.position();
        // Only the code changes for a keyword; the text keeps the script's spelling, which later
        // messages and type words use.
        if (code == kTokIdentifier) {
            const int keyword = keywordCode(m_text);
            if (keyword != kTokError) code = keyword;
        }
        return code;
    }
}

int Lexer::scanToken(const Unit& first) {
    const int c = first.first;
    // The kind of the first character decides which rule ends a word: after a high byte the word
    // runs to a delimiter, after an ASCII letter it runs while IsWordByte holds.
    if (IsHighByte(c)) return scanDoubleByteWord(first);
    if (IsDigit(c)) return scanNumber(first);
    if (IsLetter(c)) return scanWord(first);
    if (c == '"') return scanString(first);
    const int single = SingleOperator(c);
    if (single != 0) {
        store(first);
        return single;
    }
    for (const PairOperator& op : kPairOperators) {
        if (c != op.first) continue;
        store(first);
        const int code = pairOperator(op.single, op.second, op.pair);
        // "<" has two partners: "<=" and "<>".
        return c == '<' && code == kTokLess ? pairOperator(kTokLess, '>', kTokNotEqual) : code;
    }
    // "#", "_", "%", control bytes and the like start a word.
    return scanWord(first);
}

int Lexer::pairOperator(int single, char second, int pair) {
    const Unit next = readUnit();
    if (next.first == second) {
        store(next);
        return pair;
    }
    unread(next);
    return single;
}

// Looks at the first byte of a unit, so a pair inside a word is accepted by its lead byte and
// stored whole. The callback runs after the unit is stored.
int Lexer::scanRun(const Unit& first, bool (*belongs)(int), int code, void (Lexer::*stored)(const Unit&)) {
    store(first);
    for (;;) {
        const Unit unit = readUnit();
        if (!belongs(unit.first)) {
            unread(unit);
            return code;
        }
        if (!store(unit)) return overflow(unit);
        if (stored != nullptr) (this->*stored)(unit);
    }
}

int Lexer::scanWord(const Unit& first) {
    return scanRun(first, IsWordByte, kTokIdentifier, nullptr);
}

int Lexer::scanDoubleByteWord(const Unit& first) {
    // Read to the word's end whatever its length; only the first bytes that fit are kept.
    bool overflowed = !store(first);
    for (;;) {
        const Unit unit = readUnit();
        // The delimiter test applies to single bytes only; a pair whose trail byte equals "["
        // stays in the word.
        if (unit.first == kEndOfInput || (!unit.isPair() && Gbk_IsDelimiter(Byte(unit.first)))) {
            unread(unit);
            break;
        }
        if (!store(unit)) overflowed = true;
    }
    if (!overflowed) return kTokIdentifier;
    m_overflowMark = kOverflowed;
    return kTokError;
}

int Lexer::scanNumber(const Unit& first) {
    return scanRun(first, IsNumberByte, kTokNumber, &Lexer::checkPoint);
}

// Checks by lookahead and puts the unit back, so the text is unaffected: "1.5" passes, while "1.;"
// raises the error with ";" as its detail. At the end of input the detail is empty.
void Lexer::checkPoint(const Unit& stored) {
    if (stored.first != '.') return;
    // The point must be followed by a digit; the number goes on either way.
    const Unit next = readUnit();
    if (!IsDigit(next.first)) {
        std::string detail;
        if (next.first != kEndOfInput) detail += static_cast<char>(next.first);
        m_errors.raise(kErrUnexpectedToken, detail, m_reader.currentLine());
    }
    unread(next);
}

int Lexer::scanString(const Unit& first) {
    store(first);
    for (;;) {
        const Unit unit = readUnit();
        const int c = unit.first;
        if (c == kEndOfInput) {
            unread(unit);
            return kTokError;
        }
        // Both quotes are stored, so a finished string has at least two bytes. A line break is
        // stored too and ends the string as an error token.
        if (!store(unit)) return overflow(unit);
        if (c == '"') return kTokString;
        if (c == '\n' || c == '\r') return kTokError;
    }
}

bool Lexer::skipLineComment() {
    for (;;) {
        const int c = m_reader.readChar();
        if (c == kEndOfInput) return false;
        if (c == '\n') return true;
    }
}

bool Lexer::skipBlockComment() {
    for (;;) {
        int c = m_reader.readChar();
        // A run of asterisks followed by a slash closes the comment.
        while (c == '*') {
            c = m_reader.readChar();
            if (c == '/') return true;
        }
        if (c == kEndOfInput) return false;
    }
}

// Operators are printed from their code, not from the text, so a caller can format a token that
// was expected but not read. Keywords return their text without the tab and line break.
std::string dumpToken(int code, std::string_view text) {
    auto line = [](std::string_view body) { return std::string("\t").append(body) + "\n"; };
    switch (code) {
    case kTokEof:
        return "EOF\n";
    case kTokError:
        return "ERROR: " + std::string(text) + "\n";
    case kTokIdentifier:
    case kTokNumber:
    case kTokString:
    case 4:
        return line(text);
    case kTokPlus:
        return line("+");
    case kTokMinus:
        return line("-");
    case kTokStar:
        return line("*");
    case kTokSlash:
        return line("/");
    case kTokPercent:
        return line("%");
    case kTokCaret:
        return line("^");
    case kTokAssign:
        return line("=");
    case kTokAndAnd:
        return line("&&");
    case kTokOrOr:
        return line("||");
    case kTokBang:
        return line("!");
    case kTokGreater:
        return line(">");
    case kTokGreaterEqual:
        return line(">=");
    case kTokLess:
        return line("<");
    case kTokLessEqual:
        return line("<=");
    case kTokEqual:
        return line("==");
    case kTokNotEqual:
        return line("!=");
    case kTokLeftParen:
        return line("(");
    case kTokRightParen:
        return line(")");
    case kTokLeftBrace:
        return line("{");
    case kTokRightBrace:
        return line("}");
    case kTokLeftBracket:
        return line("[");
    case kTokRightBracket:
        return line("]");
    case kTokSemicolon:
        return line(";");
    case kTokComma:
        return line(",");
    case kTokDot:
        return line(".");
    default:
        break;
    }
    if ((code >= kTokReturn && code <= kTokFalse && code != 4) ||
        (code >= kTokBool && code <= kTokStringSeries) || code == kTokAnd || code == kTokOr ||
        code == kTokNot)
        return std::string(text);
    return "Unknown token: " + std::to_string(code) + "\n";
}

} // namespace translator
