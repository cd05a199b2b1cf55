#pragma once

#include <cstdint>

namespace platform {

// What a fatal signal left behind: filled inside the signal handler from the signal information
// and the registers of the interrupted thread.
struct CrashContext {
    int signal = 0;
    int signalCode = 0;              // si_code, e.g. SEGV_MAPERR or FPE_INTDIV
    std::uintptr_t faultAddress = 0; // si_addr: the address accessed (or the faulting instruction)
    // Registers of the interrupted thread (x86-64; zero on other machines but the three pointers).
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
    std::uint64_t rbp = 0, rsp = 0, rip = 0, flags = 0;
    std::uint16_t cs = 0, ss = 0, ds = 0, es = 0, fs = 0, gs = 0;
    // Code addresses of the interrupted thread's stack, innermost first: the interrupted
    // instruction, then the return addresses of its callers (glibc backtrace).
    static constexpr int kMaxFrames = 64;
    std::uintptr_t frames[kMaxFrames] = {};
    int frameCount = 0;
};

// The exception code of the Windows numbering that a crash context corresponds to: 0xC0000005
// for an access violation, 0xC00000FD for a segmentation fault at the stack pointer (a stack
// overflow), 0x80000002 / 0xC0000006 for bus errors, the 0xC000008x / 0xC000009x codes of the
// arithmetic faults, 0xC000001D / 0xC0000096 for illegal and privileged instructions. A signal
// without such a code (SIGABRT) gets kSignalExceptionBase + its number.
inline constexpr std::uint32_t kSignalExceptionBase = 0xE0000000;
std::uint32_t ExceptionCodeOf(const CrashContext& context);

// The system's description of a signal ("Aborted"); empty for an unknown number.
const char* SignalDescription(int signal);

// Called by the signal handler with the context. Until it has written what must survive it may
// only use async-signal-safe calls: no allocation, no stdio, no locks.
using CrashCallback = void (*)(const CrashContext& context);

// Installs one handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that runs on an
// alternate stack of the calling thread (so a stack overflow can still be reported), keeps the
// actions that were in place and preloads what backtrace needs. When the callback returns, the
// signal's default action is restored and the signal raised again, so the process ends by it.
// Only the first crashing thread runs the callback; another thread that crashes meanwhile waits
// for the process to end. Call again to change the callback.
bool InstallCrashSignals(CrashCallback callback);

// Puts the handler back for every one of the five signals whose action was replaced since (a
// library loaded later may install its own); true when one had to be put back.
bool ReassertCrashSignals();

// The actions that were in place before InstallCrashSignals, back again.
void UninstallCrashSignals();

} // namespace platform
