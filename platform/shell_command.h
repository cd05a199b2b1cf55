#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fd_io.h"

namespace platform {

// A command line run by the command processor (/bin/sh -c) with its standard output read
// through a pipe, as the C library's popen(command, "r") does.
class ShellCommand {
public:
    // Empty when the command processor cannot be started (errno kept).
    static std::optional<ShellCommand> Start(const std::string& commandLine);

    ShellCommand(ShellCommand&& other) noexcept;
    ShellCommand& operator=(ShellCommand&& other) noexcept;
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;
    ~ShellCommand(); // closes the pipe and reaps the command processor

    // The next bytes of the output: their count, 0 at the end, -1 on a read error.
    std::ptrdiff_t Read(char* buffer, std::size_t size);

    // Closes the output pipe and waits for the command processor: its exit code,
    // 128+signal when a signal ended it, -1 when the status cannot be had.
    int Close();

private:
    ShellCommand(pid_t pid, int outputFd) : pid_(pid), output_(outputFd) {}
    pid_t pid_ = -1;
    UniqueFd output_;
};

// `word` quoted for the command processor so that it stays one word whatever it holds
// (blanks, quotes, "$", ";"): nothing in it is expanded or run.
std::string ShellQuote(std::string_view word);

} // namespace platform
