// The crash report's system calls on Linux x86-64. Everything here may run
// inside a signal handler: no heap, no locks, errno kept.
#include "Platform/PlatCrash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// Turns fatal signals into Win32-style fault records and offers the primitives a report writer
// needs while the process is dying. PlatCrashInstall stores the callback and routes the fatal
// signals to FaultHandler, which converts signal and registers, runs the callback, then resumes or
// dies by the signal. PlatCrashInstallCapture does the same for one real-time signal, which makes
// another thread hand over its registers. RegsOf is the common step that flattens a ucontext for
// both handlers and for PlatCrashSavedRegs. The handler pointers are process-wide and are stored
// before their signal is hooked.
PlatFaultHandler g_faultHandler = nullptr;
// Atomic because one thread may set it while another is already entering FaultHandler; null means
// faults are reported normally.
std::atomic<const char *> g_displayLostLine{nullptr};
PlatCaptureHandler g_captureHandler = nullptr;

uint16_t ReadDs() {
    uint16_t v;
    __asm__("mov %%ds, %0" : "=r"(v));
    return v;
}
uint16_t ReadEs() {
    uint16_t v;
    __asm__("mov %%es, %0" : "=r"(v));
    return v;
}

void RegsOf(const ucontext_t *uc, PlatCrashRegs *r) {
    const greg_t *g = uc->uc_mcontext.gregs;
    *r = {};
    r->rax = static_cast<uint64_t>(g[REG_RAX]);
    r->rbx = static_cast<uint64_t>(g[REG_RBX]);
    r->rcx = static_cast<uint64_t>(g[REG_RCX]);
    r->rdx = static_cast<uint64_t>(g[REG_RDX]);
    r->rsi = static_cast<uint64_t>(g[REG_RSI]);
    r->rdi = static_cast<uint64_t>(g[REG_RDI]);
    r->r8 = static_cast<uint64_t>(g[REG_R8]);
    r->r9 = static_cast<uint64_t>(g[REG_R9]);
    r->r10 = static_cast<uint64_t>(g[REG_R10]);
    r->r11 = static_cast<uint64_t>(g[REG_R11]);
    r->r12 = static_cast<uint64_t>(g[REG_R12]);
    r->r13 = static_cast<uint64_t>(g[REG_R13]);
    r->r14 = static_cast<uint64_t>(g[REG_R14]);
    r->r15 = static_cast<uint64_t>(g[REG_R15]);
    r->rip = static_cast<uint64_t>(g[REG_RIP]);
    r->rsp = static_cast<uint64_t>(g[REG_RSP]);
    r->rbp = static_cast<uint64_t>(g[REG_RBP]);
    r->efl = static_cast<uint64_t>(g[REG_EFL]);
    // cs, gs, fs and ss in 16-bit fields from the low end.
    const uint64_t seg = static_cast<uint64_t>(g[REG_CSGSFS]);
    r->cs = static_cast<uint16_t>(seg);
    r->gs = static_cast<uint16_t>(seg >> 16);
    r->fs = static_cast<uint16_t>(seg >> 32);
    r->ss = static_cast<uint16_t>(seg >> 48);
    // The saved context has no ds or es, so these two are read live from the processor while
    // RegsOf runs.
    r->ds = ReadDs();
    r->es = ReadEs();
    r->pageFaultError = static_cast<uint64_t>(g[REG_ERR]);
}

// --- signals as exceptions ---------------------------------------------------------
struct SignalRow {
    int signal;
    int code;            // si_code, or 0 for any
    uint32_t exception;  // the exception code printed
    const char *name;
};
// Rows with a specific code must stand before the catch-all row (code 0) of the same signal,
// because RowOf takes the first match. SIGFPE with FPE_INTDIV gives 0xC0000094, while a SIGFPE
// code without a row of its own falls through to 0xC0000090.
constexpr SignalRow kSignals[] = {
    {SIGSEGV, 0, kPlatAccessViolation, "SIGSEGV"}, {SIGBUS, BUS_ADRALN, 0x80000002, "SIGBUS"},
    {SIGBUS, 0, 0xC0000006, "SIGBUS"},             {SIGILL, ILL_PRVOPC, 0xC0000096, "SIGILL"},
    {SIGILL, 0, 0xC000001D, "SIGILL"},             {SIGFPE, FPE_INTDIV, 0xC0000094, "SIGFPE"},
    {SIGFPE, FPE_INTOVF, 0xC0000095, "SIGFPE"},    {SIGFPE, FPE_FLTDIV, 0xC000008E, "SIGFPE"},
    {SIGFPE, FPE_FLTOVF, 0xC0000091, "SIGFPE"},    {SIGFPE, FPE_FLTUND, 0xC0000093, "SIGFPE"},
    {SIGFPE, FPE_FLTRES, 0xC000008F, "SIGFPE"},    {SIGFPE, 0, 0xC0000090, "SIGFPE"},
    {SIGABRT, 0, 0x40000015, "SIGABRT"},           {SIGTRAP, 0, 0x80000003, "SIGTRAP"},
};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

const SignalRow &RowOf(int signal, int code) {
    for (const SignalRow &row : kSignals) {
        if (row.signal == signal && (row.code == 0 || row.code == code))
            return row;
    }
    // Reached only for a signal without a row; the access violation row stands in, so callers get
    // a valid reference.
    return kSignals[0];
}

// Runs on the faulting thread. The lost-display check comes first, so that case ends the process
// without touching the report callback. A negative callback result resumes the interrupted code;
// with zero, a positive result or no callback, the signal's default action ends the process.
void FaultHandler(int signal, siginfo_t *info, void *context) {
    const int savedErrno = errno;
    if (const char *line = g_displayLostLine.load()) {
        // Only async-signal-safe calls from here on.
        ssize_t ignored = write(2, line, strlen(line));
        ignored = write(2, "\n", 1);
        (void)ignored;
        // _exit skips atexit handlers and static destructors, which could call back into the
        // broken libraries or wait on a lock the faulting thread holds.
        _exit(1);
    }
    const SignalRow &row = RowOf(signal, info->si_code);
    PlatFault fault{row.exception, row.name, reinterpret_cast<uint64_t>(info->si_addr), signal == SIGTRAP,
                    signal == SIGSEGV};
    PlatCrashRegs regs;
    RegsOf(static_cast<const ucontext_t *>(context), &regs);
    if (g_faultHandler && g_faultHandler(&fault, &regs) < 0) {
        // The interrupted code continues from here and may be about to read errno, so it must not
        // see values left by the callback.
        errno = savedErrno;
        return;
    }
    // Die by the signal: with the default action restored, the pending
    // signal ends the process when the handler returns (a fault would also
    // recur on the same instruction).
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending until the
    // return. It is aimed at this very thread with tgkill, and it is needed for signals such as a
    // raised SIGABRT that would not recur by themselves.
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
}

// The thread stays stopped for as long as the callback runs, since returning from here is what
// resumes it. The value sent with the signal reaches the callback unchanged.
void CaptureHandler(int, siginfo_t *info, void *context) {
    const int savedErrno = errno;
    PlatCrashRegs regs;
    RegsOf(static_cast<const ucontext_t *>(context), &regs);
    if (g_captureHandler)
        g_captureHandler(info->si_value.sival_int, &regs, static_cast<uint32_t>(syscall(SYS_gettid)));
    errno = savedErrno;
}

// Created at the first fallback in PlatCrashReadMemory and then kept open; -1 marks it as not yet
// made.
int g_probePipe[2] = {-1, -1};

}  // namespace

void PlatCrashNoteDisplayLost(const char *line) {
    g_displayLostLine.store(line);
}

void PlatCrashInstall(PlatFaultHandler handler) {
    g_faultHandler = handler;
    struct sigaction sa{};
    sa.sa_sigaction = FaultHandler;
    // SA_ONSTACK moves the handler to the stack set by PlatAltStackInstall; without it a stack
    // overflow would fault again on entry. A thread with no alternate stack runs the handler on
    // its own.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kFatalSignals)
        sigaction(sig, &sa, nullptr);
}

// getcontext returns twice in principle; kept out of line so that no caller's
// locals need protection from that.
__attribute__((noinline)) void PlatCrashSavedRegs(PlatCrashRegs *regs) {
    ucontext_t uc;
    // Register slots that getcontext leaves alone then read as 0 instead of stack leftovers.
    memset(&uc, 0, sizeof uc);
    getcontext(&uc);
    RegsOf(&uc, regs);
}

void PlatCrashInstallCapture(PlatCaptureHandler handler) {
    g_captureHandler = handler;
    struct sigaction sa{};
    sa.sa_sigaction = CaptureHandler;
    // SA_RESTART lets many interrupted system calls resume after the capture instead of failing
    // with EINTR in the stopped thread.
    sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(PlatCrashCaptureSignal(), &sa, nullptr);
}

// A function and not a constant, because the C library settles SIGRTMIN at run time.
int PlatCrashCaptureSignal() {
    return SIGRTMIN + 5;
}

bool PlatCrashReadMemory(uint64_t addr, void *out, size_t n) {
    // The second test refuses ranges that wrap: address 0xFFFFFFFFFFFFFFF0 with n 0x20 sums to
    // 0x10, which is below the address.
    if (addr == 0 || addr + n < addr)
        return false;
    iovec local{out, n};
    iovec remote{reinterpret_cast<void *>(addr), n};
    // The kernel does the copy, so an unmapped address comes back as an error or a short count
    // instead of raising a fault inside the handler.
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got == static_cast<ssize_t>(n))
        return true;
    // Only a refusal of the call itself leads to the pipe; a short count or another error such as
    // EFAULT already means unreadable.
    if (got >= 0 || (errno != EPERM && errno != ENOSYS))
        return false;
    // Where the system forbids reading oneself that way, a write into a pipe
    // tells readable from unreadable just as well.
    if (g_probePipe[0] < 0 && pipe2(g_probePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (write(g_probePipe[1], reinterpret_cast<const void *>(addr), n) != static_cast<ssize_t>(n))
        return false;
    return read(g_probePipe[0], out, n) == static_cast<ssize_t>(n);
}

void *PlatCrashMapPages(size_t bytes) {
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void PlatCrashUnmapPages(void *pages, size_t bytes) {
    if (pages)
        munmap(pages, bytes);
}

// O_APPEND puts each write at the file's current end. Short writes continue from done, and an
// interrupted write is tried again. With size 0 the file is still created and the result is true.
bool PlatCrashAppendFile(const char *path, const void *data, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, bytes + done, size - done);
        if (w <= 0 && errno != EINTR)
            break;
        if (w > 0)
            done += static_cast<size_t>(w);
    }
    close(fd);
    return done == size;
}

namespace {

// The computer's IPv4 addresses from its interfaces, loopback left out.
void InterfaceAddresses(char *out, size_t outChars) {
    out[0] = 0;
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    ifreq reqs[32];
    ifconf conf{};
    conf.ifc_len = sizeof reqs;
    conf.ifc_req = reqs;
    const int r = ioctl(s, SIOCGIFCONF, &conf);
    close(s);
    if (r != 0)
        return;
    size_t n = 0;
    // The ioctl sets ifc_len to the bytes it filled in, so this counts the entries returned, at
    // most the 32 that reqs can hold.
    for (size_t i = 0; i < conf.ifc_len / sizeof(ifreq); ++i) {
        if (reqs[i].ifr_addr.sa_family != AF_INET)
            continue;
        sockaddr_in sin;
        memcpy(&sin, &reqs[i].ifr_addr, sizeof sin);
        // s_addr is in network byte order, so b[0] is the first number of the dotted address and
        // 127 there means loopback.
        const auto *b = reinterpret_cast<const uint8_t *>(&sin.sin_addr.s_addr);
        if (b[0] == 127)
            continue;
        // Formatted by hand: snprintf is not safe in a signal handler.
        char one[20];
        size_t len = 0;
        if (n)
            one[len++] = ' ';
        for (int k = 0; k < 4; ++k) {
            if (k)
                one[len++] = '.';
            const unsigned v = b[k];
            // Leading zeros are dropped but inner ones kept: 105 gives 1, then 10 % 10 = 0, then
            // 5, while 7 skips both tests and gives one digit.
            if (v >= 100)
                one[len++] = static_cast<char>('0' + v / 100);
            if (v >= 10)
                one[len++] = static_cast<char>('0' + v / 10 % 10);
            one[len++] = static_cast<char>('0' + v % 10);
        }
        one[len] = 0;
        // Only whole addresses are added, with room for the terminator, so a full buffer ends
        // after the last one that fitted.
        if (n + len + 1 > outChars)
            break;
        memcpy(out + n, one, len + 1);
        n += len;
    }
}

uint32_t ParseUint(const char *p, const char **end) {
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + static_cast<uint32_t>(*p++ - '0');
    *end = p;
    return v;
}

}  // namespace

void PlatCrashDescribeSystem(PlatCrashSystem *system) {
    if (gethostname(system->hostName, sizeof system->hostName) != 0)
        memcpy(system->hostName, "*unknown*", sizeof "*unknown*");
    // gethostname may leave a name that was cut short without a terminator.
    system->hostName[sizeof system->hostName - 1] = 0;
    InterfaceAddresses(system->addresses, sizeof system->addresses);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the processors in the calling thread's affinity mask; 0 means the mask could not be
    // read.
    system->processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? static_cast<uint32_t>(CPU_COUNT(&cpus)) : 0;
    system->kernelMajor = system->kernelMinor = 0;
    utsname uts{};
    if (uname(&uts) == 0) {
        const char *end;
        // A release of "6.8.0-generic" stops the first parse at the dot, giving 6, and the second
        // starts just after it, giving 8.
        system->kernelMajor = ParseUint(uts.release, &end);
        if (*end == '.')
            system->kernelMinor = ParseUint(end + 1, &end);
    }
}
