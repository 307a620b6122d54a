// What the crash report needs of the system, all of it safe inside a signal
// handler (no heap, no locks): the fatal-signal handler and the fault it
// reports, the registers of a faulting or stopped thread, stopping other
// threads to read their registers, reading memory that may be unmapped,
// pages of its own, the append-only log file and the system's figures.
#pragma once

#include <cstddef>
#include <cstdint>

// The registers of a thread, as the report prints them.
struct PlatCrashRegs {
    uint64_t rax, rbx, rcx, rdx, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip, rsp, rbp, efl;
    uint16_t cs, ss, ds, es, fs, gs;
    uint64_t pageFaultError;  // the page fault's error code (bit 1: a write)
};

// A fatal signal as the Win32 exception it stands for.
struct PlatFault {
    uint32_t exception;  // the exception code (0xC0000005 for an access violation...)
    const char *name;    // the signal's name ("SIGSEGV")
    uint64_t address;    // the faulting address
    bool breakpoint;     // a stray breakpoint: execution may continue
    bool accessFault;    // a segmentation fault, which may be the stack running out
};
inline constexpr uint32_t kPlatAccessViolation = 0xC0000005;

// Runs inside the handler on the faulting thread's alternate stack. Returns
// a negative value to go on (a breakpoint only), else the process then dies
// by the signal.
using PlatFaultHandler = int (*)(const PlatFault *fault, const PlatCrashRegs *regs);
// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP. Call once,
// before any thread starts.
void PlatCrashInstall(PlatFaultHandler handler);

// Once the window system's connection has broken, its libraries may go on
// using the dead connection from a call already under way and fault there.
// Such a fault is no fault of the program's: after this call any fatal fault
// writes line (with a newline) to standard error and ends the process with
// exit code 1, no crash report. line must stay valid. Any thread.
void PlatCrashNoteDisplayLost(const char *line);

// The registers a call preserves, of the caller's caller (the others 0).
void PlatCrashSavedRegs(PlatCrashRegs *regs);

// Stopping another thread: its handler runs on the stopped thread, is handed
// its registers, id and the value the thread was signalled with
// (PlatThreadSignal with PlatCrashCaptureSignal()), and holds it as long as
// it likes.
using PlatCaptureHandler = void (*)(int value, const PlatCrashRegs *regs, uint32_t tid);
void PlatCrashInstallCapture(PlatCaptureHandler handler);
int PlatCrashCaptureSignal();

// Copies n bytes from address: false when any is unreadable.
bool PlatCrashReadMemory(uint64_t address, void *out, size_t n);
// Pages of the report's own, zero-filled; null when refused.
void *PlatCrashMapPages(size_t bytes);
void PlatCrashUnmapPages(void *pages, size_t bytes);
// Appends bytes to a file (created when missing): true when all were
// written.
bool PlatCrashAppendFile(const char *path, const void *data, size_t size);

// The system's figures for the report.
struct PlatCrashSystem {
    char hostName[129];   // "*unknown*" when the system has none
    char addresses[257];  // the IPv4 interface addresses, loopback left out, blank-separated
    uint32_t processors;  // those this process may run on
    uint32_t kernelMajor, kernelMinor;
};
void PlatCrashDescribeSystem(PlatCrashSystem *system);
