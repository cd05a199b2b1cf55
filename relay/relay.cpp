#include "relay/relay.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/fd_io.h"
#include "platform/shell_command.h"
#include "relay/relay_stream.h"

namespace relay {
namespace {

bool IsHandleOption(const std::string& arg) {
    return arg == "-h" || arg == "-H";
}

// Leading digits as the C library's atoi reads them, 0 when there are none; kept in int range.
int HandleValue(const std::string& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// One record: the length as 4 bytes little-endian, then the bytes. A starter that stopped
// reading makes the writes fail; that is ignored and the command runs on to its end.
void WriteRecord(int handle, const std::string& piece) {
    const auto length = static_cast<std::uint32_t>(piece.size());
    const unsigned char header[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    platform::FdWrite(handle, header, sizeof header);
    if (!piece.empty()) platform::FdWrite(handle, piece.data(), piece.size());
}

} // namespace

RelayRequest Relay_ParseArguments(const std::vector<std::string>& args) {
    RelayRequest request;
    if (args.empty()) return request;
    std::vector<std::string>::const_iterator words = args.begin();
    if (IsHandleOption(args[0])) {
        if (args.size() < 3) return request;
        request.handle = HandleValue(args[1]);
        words += 2;
    }
    request.run = true;
    request.command = Relay_CommandText(std::vector<std::string>(words, args.end()));
    return request;
}

std::string Relay_CommandText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += platform::ShellQuote(word) + " ";
    return text;
}

int Relay_Run(const RelayRequest& request) {
    if (!request.run) return 0;
    platform::IgnoreBrokenPipe();
    // The command and whatever it starts must not hold the starter's pipe open: the starter
    // sees the end of the stream when the relay ends. Standard descriptors stay as they are.
    if (request.handle > 2) platform::FdSetCloseOnExec(request.handle, true);

    std::optional<platform::ShellCommand> command = platform::ShellCommand::Start(request.command);
    if (!command) return 1;

    RelayPieceReader reader(
        [&command](char* buffer, std::size_t size) { return command->Read(buffer, size); });
    std::string piece;
    while (reader.Next(piece)) {
        // A zero byte cuts the piece; a piece cut to nothing is not sent, since a zero length
        // would tell the starter that the stream has ended.
        piece.resize(std::strlen(piece.c_str()));
        if (!piece.empty() && request.handle != 0) WriteRecord(request.handle, piece);
    }
    if (request.handle != 0) WriteRecord(request.handle, {});
    return command->Close();
}

} // namespace relay
