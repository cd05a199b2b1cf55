#pragma once

// Formatted text for a developer watching the program (the debugger output); never the log.
// Texts longer than 999 characters are cut. Both answer true.
bool Sys_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Sys_DebugPrintW(const wchar_t* format, ...);
