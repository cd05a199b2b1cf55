#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/crash_signals.h"
#include "platform/fd_io.h"

// What a crash handler needs of the process's memory and files. Everything here is
// async-signal-safe: the memory map is read into one static buffer with open/read, no call
// allocates, and files are written with write(2).
namespace platform {

// Reads /proc/self/maps into the process's crash buffer (replacing what it held); false when it
// cannot be read. The signal handler of crash_signals refreshes it before its callback runs.
bool RefreshCrashMemoryMap();

// One mapping of the last snapshot; `path` points into the snapshot (empty for anonymous memory).
struct MemoryRegion {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t fileOffset = 0;
    bool readable = false;
    bool writable = false;
    std::string_view path;
};

// The mapping of the last snapshot that holds `address`.
bool FindMemoryRegion(std::uintptr_t address, MemoryRegion& out);

// True when every byte of [address, address + size) lies in writable mappings of the snapshot.
bool IsWritableMemory(std::uintptr_t address, std::size_t size);

// The module (mapped program or library file) that holds `address`: its path (cut to fit, always
// terminated) and the ELF section holding it (numbered as in the file, so from 1) with the
// offset inside that section. False when the address lies in no file mapping; `section` and
// `offset` stay 0 when no section of the file holds it.
bool ModuleOfAddress(std::uintptr_t address, char* path, std::size_t pathSize, unsigned& section,
                     std::uintptr_t& offset);

// Writes the compact dump of a crash to `path` (created anew): a text header with the signal,
// the fault address, process and thread ids, the registers and the stack's code addresses, then
// up to 32 KiB of raw stack bytes from the stack pointer, then the memory map. False when the
// file cannot be created.
bool WriteCrashDump(const char* path, const CrashContext& context);

// Writes all `size` bytes (retrying after partial writes and interruptions); false on an error.
bool WriteFully(int fd, const void* data, std::size_t size);

// Opens `path` for appending with every write reaching the disk (created when missing); the
// descriptor is invalid when it cannot be opened.
UniqueFd OpenForSyncAppend(const char* path);

} // namespace platform
