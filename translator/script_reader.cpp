/*
 * Serves the text through windows that m_state describes by offsets alone, so no text moves while
 * reading. readChar drains the current window and calls fetchLine once it is used up; ungetChar
 * only moves back inside that window.
 */
#include "translator/script_reader.h"

#include <algorithm>

namespace translator {

void ScriptReader::setText(std::string text) {
    m_text = std::move(text);
    resetReader();
}

void ScriptReader::resetReader() {
    m_state = Snapshot{};
}

std::string_view ScriptReader::lineBuffer() const {
    return std::string_view(m_text).substr(m_state.bufferStart, m_state.length);
}

bool ScriptReader::fetchLine() {
    // Every attempt counts as a line, also the one that finds the end.
    m_state.previousLine = m_state.currentLine;
    ++m_state.currentLine;
    m_state.position = 0;
    m_state.length = 0;
    m_state.bufferStart = m_state.bufferNext;
    if (m_state.bufferStart >= m_text.size()) {
        m_state.atEnd = true;
        return false;
    }
    const std::string_view rest = std::string_view(m_text).substr(m_state.bufferStart);
    const std::string_view chunk = rest.substr(0, std::min(rest.size(), kLineBufferBytes));
    const std::size_t lineFeed = chunk.find('\n');
    // The line feed belongs to its own buffer: "ab\ncd" gives raw 3, then 2.
    const std::size_t raw = lineFeed == std::string_view::npos ? chunk.size() : lineFeed + 1;
    m_state.bufferNext = m_state.bufferStart + raw;
    // bufferNext already covers all raw bytes, so what follows a zero byte is skipped: "a\0b\n"
    // has length 1, and the next buffer starts 4 bytes on.
    m_state.length = std::min(raw, chunk.substr(0, raw).find('\0'));
    return true;
}

int ScriptReader::readChar() {
    // A buffer that starts with a zero byte holds nothing to hand out: fetch on.
    while (m_state.position >= m_state.length) {
        if (!fetchLine()) return kEndOfInput;
    }
    const auto byte = static_cast<unsigned char>(m_text[m_state.bufferStart + m_state.position++]);
    // The byte is consumed and atEnd stays false, so a further call reads on behind it.
    if (byte == 0xFF) return kEndOfInput;
    return static_cast<signed char>(byte);
}

void ScriptReader::ungetChar() {
    if (!m_state.atEnd && m_state.position > 0) --m_state.position;
}

} // namespace translator
