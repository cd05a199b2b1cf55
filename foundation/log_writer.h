#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// The log writer every program of the suite uses. A log line is
// "%d %s <%s>:" (thread id, local time "YYYY-MM-DD hh:mm:ss", writer tag) followed by the
// message and "\r\n", in GBK, at most 4999 bytes. Each line is one append to the file, which is
// kept open (and opened again when it was removed or replaced), so nothing is lost before a
// crash and the lines of several threads or programs stay whole.

// Appends `text` to the file `fileName` (relative to the program folder); nothing when the
// name is empty or the file cannot be opened.
void File_WriteLog(const std::string& fileName, std::string_view text);

// Builds one log line: the prefix, the printf-formatted message and "\r\n", cut to 4999 bytes
// (the line end is kept and a GBK character is never split).
std::string File_FormatLogLine(const char* tag, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string File_FormatLogLineV(const char* tag, const char* format, va_list args);

// From `on`, lines are queued and appended by a thread of the writer's own, so a caller does not
// wait for the file; off (the start) writes what is queued and appends on the caller again. A
// program's end, File_FlushLog and File_CreateLogFile write every queued line first; a line
// still queued when the program is killed or crashes is lost.
void File_SetLogQueued(bool on);
// Returns once every line queued before the call is in its file.
void File_FlushLog();

// Formats one line (as File_FormatLogLine) and appends it to the program's log file.
void File_Log(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether File_Log writes anything (a log file is set): a caller whose arguments cost work of
// their own asks first.
bool File_LogOn();

// Prepares a log file at program start:
// - "system/error/formula.txt": created when missing; above 5242880 bytes it is copied to
//   ".bak" and emptied, otherwise kept and appended to;
// - "system/error/decumentary.txt", "optimize.txt", "script.txt", "eval.txt": an existing file is
//   copied to ".bak"; then the file is emptied (or created);
// - any other name: deleted and created empty.
void File_CreateLogFile(const std::string& fileName);

// The program's log file name (relative to the program folder), set once at start-up.
void File_SetLogFileName(const std::string& fileName);
std::string File_GetLogFileName();

// The program's start time in "YYYY-MM-DD hh:mm:ss", recorded by File_Init.
void File_SetSysStartTime(const std::string& text);
std::string File_GetSysStartTime();
