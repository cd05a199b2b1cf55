#pragma once

#include <string>
#include <vector>

#include "platform/crash_signals.h"

// The process-wide crash handler. On a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// it writes, below the program folder:
// - system/error/<tag>_<crash time YYYYMMDDhhmmss>.dmp, the compact dump (written first, with
//   async-signal-safe calls only);
// - the faulting call stack into the program log (Formula_ApplicationCrashHandler lines);
// - a block of system/error/<tag>_<install time>.RPT, UTF-16LE (see crash_report.h);
// - the account followed by ";" appended to system/error/crash.txt, when an account is set;
// then the process ends by the signal.
//
// Module tags: "ZEPMAIN" (Zephdesk), "SCRIPTEDITOR" (Scribwell), "EVALUATION" (Assaydesk),
// "STRATSMITH" (Stratsmith), "optimize" (Tunesmith), "NOTEHUB" (Notehub).

// Installs the handler for the program with module tag `tag` (at most 63 bytes) and fixes the
// report's name; the handler's exit step (restoring the signal actions that were there before)
// runs at exit. Each program calls it once, first thing in main, right after constructing its
// application object. Never from a static initialiser: the program folder it reads is itself a
// global that may not be built yet then.
void Crash_InstallHandler(const char* tag);

// The current account (the terminal sets the logged-in user id right after the login); empty
// at start, and a crash then leaves crash.txt untouched. At most 255 bytes are kept.
void Crash_SetAccount(const std::string& account);

// Puts the handler back where a library installed its own signal handlers. Every loader calls it
// after loading a library (a plug-in or the market data adapter); true when one was replaced.
bool Crash_ReassertHandler();

// The steps of a crash, in the order the handler runs them.
void Crash_TopLevelFilter(const platform::CrashContext& context);
// Writes the dump, then logs the call stack (also when the dump could not be created); true.
bool Crash_WriteMiniDump(const platform::CrashContext& context);
// Writes "ErrorCode: ", "Address: " and "Flags: " lines to standard output and the call stack,
// outermost frame first, to the program log; 1.
int Formula_ApplicationCrashHandler(const platform::CrashContext& context);

namespace foundation {

// One frame of a call stack: texts of at most 1023 bytes, "N/A" where nothing is known.
struct StackFrameRecord {
    std::string module;   // short name of the module file
    std::string function; // demangled name of the function
    std::string file;     // source file
    std::string line;     // source line, decimal
};

} // namespace foundation

// The frames of the crashed thread, innermost first.
std::vector<foundation::StackFrameRecord> Fun_GetCallStack(const platform::CrashContext& context);
