#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// The log writer every program of the suite uses. A log line is
// "%d %s <%s>:" (thread id, local time "YYYY-MM-DD hh:mm:ss", writer tag) followed by the
// message and "\r\n", in GBK, at most 4999 bytes. Each line opens, appends and closes the file,
// so nothing is lost before a crash and no lock is needed between threads or programs.

// Appends `text` to the file `fileName` (relative to the program folder); nothing when the
// name is empty or the file cannot be opened.
void File_WriteLog(const std::string& fileName, std::string_view text);

// Builds one log line: the prefix, the printf-formatted message and "\r\n", cut to 4999 bytes
// (the line end is kept and a GBK character is never split).
std::string File_FormatLogLine(const char* tag, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string File_FormatLogLineV(const char* tag, const char* format, va_list args);

// Formats one line (as File_FormatLogLine) and appends it to the program's log file.
void File_Log(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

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
