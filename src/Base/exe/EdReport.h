// The crash report: a plain-text document appended to "Tolvaric.log" in the
// report folder when an assertion fails or a fatal signal arrives. Included
// through ExeApi.h.
//
// The report path allocates nothing from the heap and takes no lock that it
// could block on: the failing thread may have been inside malloc or may hold
// the log lock. A report lives in memory taken from the system for it.
#pragma once

#include <cstdint>

#include "Base/rtl/Str.h"
#include "Platform/PlatCrash.h"

struct EdReport;
struct ExeThread;
template <typename T>
struct CList;

inline constexpr uint32_t kEdReportCapacity = 524288;
inline constexpr uint32_t kEdTextSlots = 10;

// Installs the fatal-signal handler (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, and SIGTRAP for stray breakpoints) and an alternate signal stack
// for the calling thread; threads started by the platform layer get their
// own. Call once, first thing in main, before any thread starts.
void EdInstallExceptionFilter();

// The signal handler: writes an "Exception" report for a fatal signal, after
// which the process dies by that signal; a stray breakpoint continues after
// the int3 (the kernel has already stepped past it), while one that
// OsBreakpointFilter judges deliberate is reported like any other fault.
// Returns as EdReportException; a fault inside a report reports nothing more.
int EdExceptionFilter(const PlatFault *fault, const PlatCrashRegs *regs);
// The report itself. Returns 1 when the caller should let the signal end the
// process, -1 when execution may continue (a stray breakpoint).
int EdReportException(const PlatFault *fault, const PlatCrashRegs *regs);

// Appends formatted text to a report, bounded by the space left; every line
// feed that does not follow a carriage return becomes a blank, so that every
// line ends in carriage return and line feed.
uint32_t EdReportFormat(EdReport *report, const char *format, const StrArg *args, uint32_t count);
template <typename... Args>
void EdReportPrintf(EdReport *report, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    EdReportFormat(report, format.text, list, sizeof...(Args));
}
// Appends raw bytes as text, each byte below 32 or above 126 as ".", and
// only when they all fit.
void EdReportAppendBytes(EdReport *report, const void *bytes, uint32_t count);

// Crash dialog text slots 0..9 (a slot of 10 or more is ignored). The text
// is not copied: the caller keeps it alive. The dialog itself is
// non-interactive on this platform: the finished report is announced on
// standard error, and nothing is mailed.
void EdSetText(uint32_t slot, const char *text);
const char *EdGetText(uint32_t slot);
// The product's name with a flag, and the logged-in account (at most 128
// characters), each a line of every later report after "App:"; copied, so
// the caller keeps nothing alive. Null or empty removes the line.
void EdSetApplication(const char *product, uint32_t flag);
void EdSetAccount(const char16_t *account);

// Appends a section ("*--> title <--*", the text, a line break) that every
// later report carries. Sections are registered at start-up and device
// set-up, not while other threads may report.
void EdReportAddSection(const char *title, const char *text);

// A section that the report of a fault on the calling thread adds after the
// registered ones, while it is set (the event scheduler sets one for the
// frame it runs). The writer runs inside the fault's signal handler: it may
// only read memory it knows to be live and format into the report (no heap,
// no locks). A null writer clears it.
using EdThreadSectionWriter = void (*)(EdReport *report, const void *arg);
void EdSetThreadSection(EdThreadSectionWriter writer, const void *arg);

// Writes the state of every listed thread into the log file: each thread is
// stopped by a signal while its registers and stack are read, then let go.
// The program goes on. REQUIRES: the caller holds the list's lock and is not
// itself in the list; culprit is unused (every caller passes null).
void EdCheckDeadlock(const CList<ExeThread> *threads, const void *culprit);
