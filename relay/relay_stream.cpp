#include "relay/relay_stream.h"

namespace relay {

bool RelayPieceReader::Fill() {
    if (begin_ < end_) return true;
    if (ended_) return false;
    std::ptrdiff_t got = source_(buffer_, sizeof buffer_);
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
}

int RelayPieceReader::Peek() {
    return Fill() ? static_cast<unsigned char>(buffer_[begin_]) : -1;
}

int RelayPieceReader::Take() {
    int c = Peek();
    if (c < 0) return c;
    ++begin_;
    // The CR LF may be split between two reads, so the LF is looked for across them.
    if (c == '\r' && Peek() == '\n') {
        ++begin_;
        return '\n';
    }
    return c;
}

bool RelayPieceReader::Next(std::string& piece) {
    piece.clear();
    while (piece.size() < kRelayPieceMax) {
        int c = Take();
        if (c < 0) break;
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !piece.empty();
}

} // namespace relay
