/*
 * Runs a command line in a child shell and lets the caller read its output, holding the child's
 * pid and the pipe's read end in one move-only object. A pid of -1 marks an object with nothing to
 * wait for, which is how moving and closing make sure each child is waited for once.
 */
#include "platform/shell_command.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/pipe.h"
#include "platform/process.h"

namespace platform {

std::optional<ShellCommand> ShellCommand::Start(const std::string& commandLine) {
    std::optional<Pipe> output = Pipe::Create();
    if (!output) return std::nullopt;
    pid_t pid = StartProgramWithOutput("/bin/sh", {"-c", commandLine}, output->WriteFd());
    if (pid < 0) return std::nullopt;
    // Only the command holds the write end now, so its end is the end of the output.
    output->CloseWrite();
    return ShellCommand(pid, output->ReleaseRead());
}

ShellCommand::ShellCommand(ShellCommand&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_(std::move(other.output_)) {}

ShellCommand& ShellCommand::operator=(ShellCommand&& other) noexcept {
    if (this != &other) {
        // Reaps the child held so far before its pid is overwritten.
        Close();
        pid_ = std::exchange(other.pid_, -1);
        output_ = std::move(other.output_);
    }
    return *this;
}

ShellCommand::~ShellCommand() {
    Close();
}

std::ptrdiff_t ShellCommand::Read(char* buffer, std::size_t size) {
    if (!output_.Valid()) return -1;
    ssize_t got;
    do {
        got = read(output_.Get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

int ShellCommand::Close() {
    // Closed before the wait: a command blocked on a full pipe would otherwise never end.
    output_.Reset();
    if (pid_ < 0) return -1;
    return WaitProgram(std::exchange(pid_, -1));
}

std::string ShellQuote(std::string_view word) {
    std::string quoted = "'";
    for (char c : word) {
        // A single quote cannot be escaped inside single quotes, so it is closed, escaped and
        // reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

} // namespace platform
