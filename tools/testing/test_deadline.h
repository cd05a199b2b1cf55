#pragma once

#include <chrono>
#include <functional>

// Deadlines of tests that wait for another thread or process. A deadline is written as what the
// wait needs at most on a quiet machine's plain build; the wait itself ends with the event, so a
// long deadline costs time only when the event never comes.

namespace suite_testing {

// How many times longer a wait may take in this build on two cores loaded by other work: the
// sanitizer trees run several times slower. SUITE_TEST_TIME_SCALE in the environment (a number
// above 0) replaces it.
double TimeScale();

// `quiet` stretched by TimeScale().
std::chrono::milliseconds Scaled(std::chrono::milliseconds quiet);

// Asks `done` until it holds (true) or Scaled(quiet) passed (false); `step`, when given, runs
// between two asks (to move a test clock, say).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds quiet,
               const std::function<void()>& step = {});

} // namespace suite_testing
