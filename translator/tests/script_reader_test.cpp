/*
 * Checks how the script reader hands out a text byte by byte while it fetches it in line buffers.
 * The tests wrap a text, read it with readChar or ReadAll and compare the bytes, the line numbers
 * and the end state. The line count goes up with a fetch rather than with a newline, so the order
 * of reads decides the expected numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "translator/script_reader.h"

using namespace translator;

namespace {

// Stops at the first kEndOfInput, which a 0xFF byte also yields, so it suits texts without that
// byte.
std::string ReadAll(ScriptReader& reader) {
    std::string bytes;
    for (int c = reader.readChar(); c != kEndOfInput; c = reader.readChar())
        bytes += static_cast<char>(c);
    return bytes;
}

TEST(TranslatorReader, CountsOneLinePerBufferAndHandsOutHighBytesNegative) {
    ScriptReader reader("ab\n\xB0\xA1");
    EXPECT_EQ(reader.readChar(), 'a');
    EXPECT_EQ(reader.currentLine(), 1);
    reader.readChar();
    EXPECT_EQ(reader.readChar(), '\n');
    // As a signed byte 0xB0 is 176 - 256 = -80.
    EXPECT_EQ(reader.readChar(), static_cast<signed char>(0xB0));
    EXPECT_EQ(reader.currentLine(), 2);
    EXPECT_EQ(reader.previousLine(), 1);
    EXPECT_EQ(reader.lineBuffer(), "\xB0\xA1");
}

TEST(TranslatorReader, SplitsALongLineIntoBuffersOfAtMost3070Bytes) {
    const std::string line(7000, 'x');
    ScriptReader reader(line + "\nend");
    EXPECT_EQ(ReadAll(reader), line + "\nend");
    // 3070 + 3070 + 861 bytes of the long line, then "end", then the failed fetch.
    EXPECT_EQ(reader.currentLine(), 5);
    EXPECT_TRUE(reader.atEnd());
}

TEST(TranslatorReader, EveryFetchAtTheEndCountsALine) {
    ScriptReader reader("x");
    reader.readChar();
    EXPECT_EQ(reader.readChar(), kEndOfInput);
    EXPECT_EQ(reader.currentLine(), 2);
    EXPECT_EQ(reader.readChar(), kEndOfInput);
    EXPECT_EQ(reader.currentLine(), 3);
}

TEST(TranslatorReader, ZeroByteEndsTheLineBuffer) {
    ScriptReader reader(std::string("ab\0cd\nef", 8));
    // The zero cuts off "cd" and the newline too; the next fetch starts at "ef".
    EXPECT_EQ(ReadAll(reader), "abef");
}

TEST(TranslatorReader, ByteFFReadsAsEndOfInputButReadingGoesOn) {
    // The literal is split because "\xFFb" would be read as one hex escape.
    ScriptReader reader("a\xFF"
                        "b");
    EXPECT_EQ(reader.readChar(), 'a');
    EXPECT_EQ(reader.readChar(), kEndOfInput);
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.readChar(), 'b');
}

TEST(TranslatorReader, PushBackStaysInTheBufferAndStopsAtTheEnd) {
    ScriptReader reader("ab\ncd");
    reader.ungetChar(); // nothing read yet
    EXPECT_EQ(reader.readChar(), 'a');
    reader.ungetChar();
    EXPECT_EQ(reader.readChar(), 'a');
    ReadAll(reader);
    reader.ungetChar(); // at the end: nothing to step back to
    EXPECT_EQ(reader.readChar(), kEndOfInput);
}

TEST(TranslatorReader, ResetStartsOver) {
    ScriptReader reader("ab\ncd");
    ReadAll(reader);
    reader.resetReader();
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.currentLine(), 0);
    EXPECT_EQ(ReadAll(reader), "ab\ncd");
}

} // namespace
