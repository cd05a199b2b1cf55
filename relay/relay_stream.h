#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace relay {

// The most output bytes one record carries.
constexpr std::size_t kRelayPieceMax = 254;

// Cuts a command's output into the pieces the relay sends, reading it in text mode: the
// carriage return of each CR LF is dropped, so a line ends in a single line feed.
class RelayPieceReader {
public:
    // Fills the buffer with the next output bytes: their count, 0 at the end, below 0 on an error.
    using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

    explicit RelayPieceReader(Source source) : source_(std::move(source)) {}

    // The next piece: one line with its line feed, or kRelayPieceMax bytes of a longer line,
    // or what is left at the end of the output. False once the output has ended.
    bool Next(std::string& piece);

private:
    int Take(); // the next byte, -1 at the end
    int Peek();
    bool Fill();

    Source source_;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

} // namespace relay
