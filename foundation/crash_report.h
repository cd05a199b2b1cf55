#pragma once

#include <cstdint>
#include <string>

#include "platform/crash_signals.h"

// The plain-text crash report: one block per crash appended to the report file in UTF-16LE
// without a byte-order mark, every line ended by a line feed. Addresses and registers are those
// of a 64-bit process and print with 16 hexadecimal digits; the block starts
//   //=====================================================
//   Exception code: C0000005 ACCESS_VIOLATION
//   Fault address:  <instruction> <section>:<offset in section> <module path>
// followed by the registers and the call stack of a frame-pointer walk.
// Everything here runs inside the crash handler after the dump has been written.

// The name of an exception code ("ACCESS_VIOLATION"); for a code made from a signal without
// one the signal's description, else an empty text.
std::u16string Crash_ExceptionName(std::uint32_t code);

// The module file holding `address`, the ELF section holding it and the offset in that section
// (0 and 0 when none does); false when no module file holds it.
bool Crash_ModuleOfAddress(std::uintptr_t address, std::string& modulePath, unsigned& section,
                           std::uintptr_t& offset);

// Opens the report file `path` (created when missing, appended to, every write reaching the
// disk), writes the block for `context` and closes it; false when it cannot be opened. The
// memory map that the frame walk checks is the one the crash handler read. Nothing here
// allocates or takes a lock: a crash inside the allocator must not hang the handler.
bool Crash_AppendReport(const char* path, const platform::CrashContext& context);

// The parts of the block, written to the report file while Crash_AppendReport holds it open.
void Crash_WriteReport(const platform::CrashContext& context);
void Crash_WriteCallStack(const platform::CrashContext& context);
// Formats a text of at most 1024 characters (platform::SafeFormat's conversions) and writes it,
// two bytes a character; module paths are read as UTF-8.
void Crash_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
