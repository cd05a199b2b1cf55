#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Hands out the bytes of a script one at a time, a line buffer at a time. A line buffer ends
// after a line feed or after 3,070 bytes (a longer line arrives in several buffers, each counted
// as a line); a zero byte ends the buffer early. The reader keeps its own copy of the text, so
// nothing it hands out can point past the end.

namespace translator {

inline constexpr std::size_t kLineBufferBytes = 3070;
inline constexpr int kEndOfInput = -1;

class ScriptReader {
public:
    // Everything that decides which byte comes next; the lexer saves and restores it to read a
    // token ahead exactly, also across line buffers.
    struct Snapshot {
        std::size_t bufferStart = 0; // offset of the current line buffer in the text
        std::size_t bufferNext = 0;  // offset where the next line buffer starts
        std::size_t length = 0;      // bytes of the buffer up to its first zero byte
        std::size_t position = 0;    // index of the next byte to hand out
        int currentLine = 0;
        int previousLine = 0;
        bool atEnd = false;
    };

    ScriptReader() = default;
    explicit ScriptReader(std::string text) : m_text(std::move(text)) {}

    // Replaces the text and resets the reader to its start.
    void setText(std::string text);

    // The next byte as a signed value (bytes from 0x80 come back negative); kEndOfInput at the
    // end of the text and for a 0xFF byte.
    int readChar();
    // One step back in the current line buffer; nothing at the end of input or at the buffer's
    // first byte.
    void ungetChar();
    // Back to the start: end flag, position, length and both line counters cleared.
    void resetReader();

    int currentLine() const { return m_state.currentLine; }
    // The current line before the last fetch, for errors that belong to the end of that line.
    int previousLine() const { return m_state.previousLine; }
    bool atEnd() const { return m_state.atEnd; }
    std::size_t position() const { return m_state.position; }
    // The current line buffer as read (up to its first zero byte).
    std::string_view lineBuffer() const;

    Snapshot snapshot() const { return m_state; }
    void restore(const Snapshot& state) { m_state = state; }

private:
    bool fetchLine();

    std::string m_text;
    Snapshot m_state;
};

} // namespace translator
