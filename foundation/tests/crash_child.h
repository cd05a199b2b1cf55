#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text_codec.h"

// Runs the crashing test program (crash_child_main.cpp) and reads what it leaves.
namespace crash_test {

// An environment variable set for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The sanitizers would take the crash signals themselves; the child must see them. What the
// handler does after the dump is written may allocate, which the thread sanitizer would report.
inline constexpr const char* kSanitizerOptions =
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
    "allow_user_segv_handler=1:detect_leaks=0:report_signal_unsafe=0";

// Runs the child in `programFolder` with `how` (null, overflow, divide, abort, replaced) and an
// account when given; its exit value (128 + signal when one ended it), -1 when it did not start.
inline int RunCrashChild(const std::string& programFolder, const std::string& how,
                         const std::string& account = {}) {
    const ScopedEnv dir("CRASH_CHILD_DIR", programFolder);
    const ScopedEnv asan("ASAN_OPTIONS", kSanitizerOptions);
    const ScopedEnv tsan("TSAN_OPTIONS", kSanitizerOptions);
    std::vector<std::string> args{how};
    if (!account.empty()) args.push_back(account);
    const pid_t pid = platform::StartProgram(FOUNDATION_CRASH_CHILD, args);
    return pid < 0 ? -1 : platform::WaitProgram(pid);
}

// UTF-16LE bytes as UTF-8 text.
inline std::string Utf16LeToUtf8(const std::string& bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return platform::WideToUtf8(platform::Utf16ToWide(units));
}

} // namespace crash_test
