#include "platform/crash_signals.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/crash_dump.h"

namespace platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

// The spare stack of the installing thread; the handler's work after the dump (report and log
// lines) runs on it too.
constexpr std::size_t kAltStackBytes = 131072;
alignas(64) unsigned char g_altStack[kAltStackBytes];

struct sigaction g_previous[kSignalCount];
std::atomic<bool> g_installed{false};
std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<int> g_crashingThread{0};
// Filled in the handler; static so a stack overflow has nothing of it on the spare stack.
CrashContext g_context;

int ThreadId() {
    return static_cast<int>(syscall(SYS_gettid));
}

void FillRegisters(const void* machineContext, CrashContext& c) {
    const auto* uc = static_cast<const ucontext_t*>(machineContext);
    if (uc == nullptr) return;
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    c.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    c.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    c.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    c.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    c.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    c.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    c.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    c.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    c.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    c.flags = static_cast<std::uint64_t>(g[REG_EFL]);
    // cs, gs, fs and (on current kernels) ss, 16 bits each from the low end.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    c.cs = static_cast<std::uint16_t>(segments);
    c.gs = static_cast<std::uint16_t>(segments >> 16);
    c.fs = static_cast<std::uint16_t>(segments >> 32);
    c.ss = static_cast<std::uint16_t>(segments >> 48);
    // ds and es are not saved by the kernel; in user space they do not change.
    std::uint16_t ds = 0, es = 0;
    asm volatile("mov %%ds, %0" : "=r"(ds));
    asm volatile("mov %%es, %0" : "=r"(es));
    c.ds = ds;
    c.es = es;
#elif defined(__aarch64__)
    c.rip = uc->uc_mcontext.pc;
    c.rsp = uc->uc_mcontext.sp;
    c.rbp = uc->uc_mcontext.regs[29];
#endif
}

// The interrupted thread's code addresses. backtrace walks from the handler through the
// signal frame; the handler's own frames come before the interrupted instruction.
void CaptureFrames(CrashContext& c) {
    void* raw[CrashContext::kMaxFrames + 16];
    const int count = backtrace(raw, static_cast<int>(sizeof raw / sizeof raw[0]));
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<std::uintptr_t>(raw[i]) == c.rip) {
            first = i;
            break;
        }
    }
    c.frameCount = 0;
    if (first < 0) {
        // The walk did not pass the signal frame: only the interrupted instruction is known.
        if (c.rip != 0) c.frames[c.frameCount++] = c.rip;
        return;
    }
    for (int i = first; i < count && c.frameCount < CrashContext::kMaxFrames; ++i)
        c.frames[c.frameCount++] = reinterpret_cast<std::uintptr_t>(raw[i]);
}

// The default action back, and the signal sent again to this thread. It stays blocked while
// the handler runs and arrives as the handler returns, so the process ends by it whether the
// signal came from a fault (which would simply repeat) or from raise or kill.
void RaiseWithDefaultAction(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    syscall(SYS_tgkill, getpid(), ThreadId(), signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void* machineContext) {
    const int savedErrno = errno;
    const int self = ThreadId();
    int reporter = 0;
    if (!g_crashingThread.compare_exchange_strong(reporter, self)) {
        // A second crash signal on the reporting thread itself (abort() unblocks SIGABRT):
        // end now. Any other thread waits while the first report is written; the first
        // thread's signal ends the process.
        if (reporter == self) {
            RaiseWithDefaultAction(signal);
            errno = savedErrno;
            return;
        }
        for (;;)
            pause();
    }
    CrashContext& c = g_context;
    c.signal = signal;
    c.signalCode = info != nullptr ? info->si_code : 0;
    c.faultAddress = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    FillRegisters(machineContext, c);
    CaptureFrames(c);
    RefreshCrashMemoryMap();
    if (CrashCallback callback = g_callback.load()) callback(c);
    RaiseWithDefaultAction(signal);
    errno = savedErrno;
}

struct sigaction HandlerAction() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A crash inside the handler then ends the process by the kernel's default action.
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    return action;
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnCrashSignal;
}

} // namespace

std::uint32_t ExceptionCodeOf(const CrashContext& c) {
    switch (c.signal) {
    case SIGSEGV: {
        // A fault this close to the stack pointer is the stack running out.
        constexpr std::uint64_t kNearStack = 65536;
        const std::uint64_t distance =
            c.faultAddress > c.rsp ? c.faultAddress - c.rsp : c.rsp - c.faultAddress;
        return c.faultAddress != 0 && c.rsp != 0 && distance < kNearStack ? 0xC00000FD : 0xC0000005;
    }
    case SIGBUS:
        return c.signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return c.signalCode == ILL_PRVOPC || c.signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (c.signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return kSignalExceptionBase + static_cast<std::uint32_t>(c.signal);
}

const char* SignalDescription(int signal) {
    const char* text = sigdescr_np(signal);
    return text != nullptr ? text : "";
}

bool InstallCrashSignals(CrashCallback callback) {
    g_callback.store(callback);
    // backtrace loads its unwinder on first use, which allocates: never let that happen first
    // inside the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    if (sigaltstack(&stack, nullptr) != 0) return false;

    const struct sigaction action = HandlerAction();
    const bool first = !g_installed.exchange(true);
    bool ok = true;
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kCrashSignals[i], &action, first ? &g_previous[i] : nullptr) != 0) ok = false;
    }
    return ok;
}

bool ReassertCrashSignals() {
    if (!g_installed.load()) return false;
    const struct sigaction action = HandlerAction();
    bool replaced = false;
    for (int signal : kCrashSignals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0 || IsOurs(current)) continue;
        sigaction(signal, &action, nullptr);
        replaced = true;
    }
    return replaced;
}

void UninstallCrashSignals() {
    if (!g_installed.exchange(false)) return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kCrashSignals[i], &g_previous[i], nullptr);
}

} // namespace platform
