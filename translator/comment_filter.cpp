/*
 * Strips comments in one pass with a three-state machine that copies characters only in the Normal
 * state. A block comment that is never closed therefore swallows the rest of the text.
 */
#include "translator/comment_filter.h"

namespace translator {

void filterComment(std::string_view text, std::string& result) {
    text = text.substr(0, text.find('\0'));
    enum class State { Normal, LineComment, BlockComment };
    State state = State::Normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case State::Normal:
            if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
                state = text[i + 1] == '/' ? State::LineComment : State::BlockComment;
                ++i;
            } else {
                result += c;
            }
            break;
        case State::LineComment:
            if (c == '\n')
                state = State::Normal;
            else if (static_cast<unsigned char>(c) == 0xFF)
                return;
            break;
        case State::BlockComment:
            if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                state = State::Normal;
                ++i;
            }
            break;
        }
    }
}

} // namespace translator
