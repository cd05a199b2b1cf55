#pragma once

// The full path of the program's log file, kept as a plain text by File_SetLogFileName for the
// crash handler, which may not allocate or lock; empty before a name is set.
const char* File_LogPathForCrash();
