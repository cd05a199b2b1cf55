/*
 * Stretches a wait written for a quiet machine by a factor fixed once per process, then polls a
 * condition every 5 ms until it holds or the stretched deadline passes.
 */
#include "tools/testing/test_deadline.h"

#include <cstdlib>
#include <thread>

namespace suite_testing {
namespace {

// Two cores shared with a second build: up to three times slower than a quiet machine.
constexpr double kLoadedCores = 3;
#if defined(__SANITIZE_THREAD__)
constexpr double kSanitizer = 5;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizer = 3;
#else
constexpr double kSanitizer = 1;
#endif

double ScaleFromEnvironment() {
    if (const char* text = std::getenv("SUITE_TEST_TIME_SCALE")) {
        char* end = nullptr;
        const double scale = std::strtod(text, &end);
        // The whole text must be a number above 0: "2x" or "0" falls through to the built-in
        // factor, 3 * 3 = 9 under the address sanitizer.
        if (end != text && *end == '\0' && scale > 0) return scale;
    }
    return kLoadedCores * kSanitizer;
}

} // namespace

double TimeScale() {
    static const double scale = ScaleFromEnvironment();
    return scale;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet) {
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(quiet.count() * TimeScale()));
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds quiet,
               const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + Scaled(quiet);
    while (!done()) {
        // Tested only after done() said no, so a condition that already holds succeeds even with a
        // deadline of 0.
        if (std::chrono::steady_clock::now() > end) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace suite_testing
