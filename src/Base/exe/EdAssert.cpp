// Assertions and the crash report.
//
// Every failed check ends in EdAssertFail and every fatal signal in
// EdExceptionFilter; both write the same plain-text report and append it to
// "Tolvaric.log" in the report folder. An assertion then ends the process
// with exit code 1 without running exit handlers; a fatal signal lets the
// process die by that signal (so core dumps and parents see it).
//
// The failing thread may be inside malloc or hold any lock, so the report
// path allocates nothing from the heap (the report is mapped from the
// system), takes no lock it could block on (the log is read with a bounded
// try-lock), reads memory only through the kernel (an unreadable address
// gives an error, not a second fault) and formats with the project's
// formatter, which needs neither heap nor locale.
#include <atomic>
#include <cpuid.h>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsFault.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatCrash.h"
#include "Platform/PlatFile.h"
#include "Platform/PlatProcess.h"


// The start of the program image, where the linker put it; with a
// position-independent program this is its load address, which turns the
// trace's addresses into file offsets for addr2line.
extern "C" const char __executable_start[];
// The end of the program's code (the name every linker defines; some lack
// the double-underscore spelling).
extern "C" const char _etext[];

struct EdReport {
    uint32_t used;                  // bytes of text written so far
    char16_t logPath[kOsMaxPath];   // report folder + "Tolvaric.log"
    char text[kEdReportCapacity];
    char terminator;                // one zero byte after the text
};

namespace {

constexpr uint32_t kBuild = 36852;
constexpr uint32_t kProgramId = 1;
constexpr uint32_t kTraceFrames = 100;
constexpr uint32_t kStackBytes = 1024;
constexpr uint64_t kCurrentThreadHandle = 0xfffffffe;

std::atomic<EdAssertHook> g_assertHook{nullptr};

// Crash dialog texts; the start-up sequence replaces them with localised
// ones. Kept for the mail of a later version: nothing shows them here.
std::atomic<const char *> g_texts[kEdTextSlots] = {
    "&Send report to Tolvaric",
    "Don't send",
    "A serious error has occurred that prevents the program from continuing to run; however, your help can help "
    "prevent this error from occurring in the future by reporting the error to Tolvaric. Please press the send "
    "button to report this error.",
    "Your assistance in tracking this error is greatly appreciated, and your email address will not be used for any "
    "purpose other than in relation to this error report.",
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Tolvaric. Your help is appreciated!",
    "An error prevented your email from being sent to Tolvaric!",
    "Cancel send:%u",
    "Sho&w details >>",
};

// The local zone's offset, taken at installation: the conversion functions
// of the C library lock and may allocate, so the report cannot ask them.
std::atomic<int64_t> g_utcOffsetSeconds{0};

// A report that fails inside the report must not start another one.
thread_local bool t_reporting = false;

// --- registers ---------------------------------------------------------------
using Regs = PlatCrashRegs;

// --- memory the report may read ------------------------------------------------
// Copies n bytes from addr: false when any is unreadable.
bool ReadMemory(uint64_t addr, void *out, size_t n) {
    return PlatCrashReadMemory(addr, out, n);
}

// --- the report ------------------------------------------------------------------
EdReport *ReportCreate() {
    void *block = PlatCrashMapPages(sizeof(EdReport));
    if (!block)
        return nullptr;
    auto *report = static_cast<EdReport *>(block);
    report->used = 0;
    char16_t folder[kOsMaxPath];
    ExeGetReportFolder(folder, kOsMaxPath);
    if (StrPrintfW(report->logPath, kOsMaxPath, u"%s\\%s", folder, u"Tolvaric.log") >= kOsMaxPath - 1)
        report->logPath[0] = 0;  // would name another file: write none
    return report;
}

void ReportRelease(EdReport *report) {
    if (report)
        PlatCrashUnmapPages(report, sizeof(EdReport));
}

void Title(EdReport *report, const char *title) {
    EdReportPrintf(report, "*--> %s <--*\r\n", title);
}

// The product and account lines. Written by the program's thread, read by a
// report on any thread: a report that races a change may print a mix of the
// two names, never past the terminator each buffer keeps at its end.
char g_product[64];
std::atomic<uint32_t> g_productFlag{0};
char g_account[128 * 3 + 1];

void WriteHeader(EdReport *report) {
    OsDate date{};
    int64_t local = static_cast<int64_t>(PlatSystemFileTime()) + g_utcOffsetSeconds.load() * 10000000;
    OsFileTimeToDate(&date, static_cast<uint64_t>(local));
    EdReportPrintf(report, "App: %s\r\n", "Vd");
    if (g_product[0])
        EdReportPrintf(report, "Product: %s %u\r\n", static_cast<const char *>(g_product), g_productFlag.load());
    if (g_account[0])
        EdReportPrintf(report, "Account: %s\r\n", static_cast<const char *>(g_account));
    EdReportPrintf(report, "ProgramId: %u\r\nBuild: %u\r\nWhen: %d/%d/%d %02d:%02d:%02d\r\nFlags: %#x\r\n\r\n",
                   kProgramId, kBuild, date.month, date.day, date.year, date.hour, date.minute, date.second,
                   ExeGetAppFlags() != 0 ? 1u : 0u);
}

void WriteSystem(EdReport *report) {
    PlatCrashSystem system;
    PlatCrashDescribeSystem(&system);
    // The processor is asked directly: the system record's probe measures
    // the clock and is built on first use, neither of which a crash allows.
    char vendor[13] = "";
    uint32_t signature = 0;
    unsigned a, b, c, d;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        memcpy(vendor, &b, 4);
        memcpy(vendor + 4, &d, 4);
        memcpy(vendor + 8, &c, 4);
        if (__get_cpuid(1, &a, &b, &c, &d))
            signature = a;
    }
    Title(report, "System");
    EdReportPrintf(report, "Name: %s\r\nIpAddr: %s\r\nProcessors: %u [%.*s:%d:%d:%d]\r\nOSVersion: %d.%d (%s bit)\r\n\r\n",
                   system.hostName, system.addresses, system.processors, 12, vendor, (signature >> 8) & 15,
                   (signature >> 4) & 15, signature & 15, system.kernelMajor, system.kernelMinor, sizeof(void *) == 8 ? "64" : "32");
}

// Six 16-byte rows around a register's value, as 32-bit words.
void RegisterRows(EdReport *report, const char *name, uint64_t value) {
    uint64_t base = value & ~uint64_t{3};
    for (int offset = -32; offset <= 48; offset += 16) {
        uint64_t at = base + static_cast<uint64_t>(static_cast<int64_t>(offset));
        uint32_t w[4];
        if (!ReadMemory(at, w, sizeof w))
            continue;
        EdReportPrintf(report, "%s%+ 3d %p  %08x %08x %08x %08x \r\n", name, offset, reinterpret_cast<void *>(at),
                       w[0], w[1], w[2], w[3]);
    }
}

void CodeRows(EdReport *report, uint64_t rip) {
    for (int row = 0; row < 6; ++row) {
        uint64_t at = rip - 32 + static_cast<uint64_t>(row) * 16;
        uint8_t b[16];
        if (!ReadMemory(at, b, sizeof b))
            continue;
        EdReportPrintf(report,
                       "%p  %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x %02x%02x%02x%02x ",
                       reinterpret_cast<void *>(at), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
                       b[11], b[12], b[13], b[14], b[15]);
        EdReportAppendBytes(report, b, sizeof b);
        EdReportPrintf(report, "\r\n");
    }
}

// The frame-pointer chain (the program is built with frame pointers):
// [fp] is the caller's frame, [fp + 8] the return address, and the words
// above are printed as the first arguments. Code of the C library keeps no
// frame pointer: when the thread stopped there (a wait, a copy), the walk
// picks the chain up again on the stack, at the first return address into
// the program and the first frame above it that links on.
bool InProgramCode(uint64_t address) {
    return address >= reinterpret_cast<uint64_t>(__executable_start) && address < reinterpret_cast<uint64_t>(_etext);
}

bool PlausibleFrame(uint64_t fp, uint64_t sp) {
    return (fp & 7) == 0 && fp >= sp && fp - sp < (8u << 20);
}

void FrameRow(EdReport *report, uint64_t pc, uint64_t fp, const uint64_t *frame) {
    EdReportPrintf(report, "Pc:%016llx Fr:%016llx Rt:%016llx Arg:%016llx %016llx %016llx %016llx \r\n",
                   static_cast<unsigned long long>(pc), static_cast<unsigned long long>(fp),
                   static_cast<unsigned long long>(frame[1]), static_cast<unsigned long long>(frame[2]),
                   static_cast<unsigned long long>(frame[3]), static_cast<unsigned long long>(frame[4]),
                   static_cast<unsigned long long>(frame[5]));
}

// A frame base: 8-aligned, above the given floor, linking on to a higher
// frame, with a return address into the program.
bool LinksOn(uint64_t base, uint64_t floor) {
    uint64_t pair[2];
    return (base & 7) == 0 && base > floor && base - floor < (1u << 20) && ReadMemory(base, pair, sizeof pair) &&
           pair[0] > base && pair[0] - base < (8u << 20) && InProgramCode(pair[1]);
}

// Finds the program's innermost frame on the stack of a thread stopped
// outside the program's code: *pc becomes the return address into it, *fp
// its frame. The frame pointer of that function was saved by the library
// code it called, just below the return address; failing that, the first
// frame above the return address that links on is taken. False when nothing
// is found within the scanned range.
bool Resynchronise(uint64_t sp, uint64_t *pc, uint64_t *fp) {
    constexpr uint64_t kScan = 16384;
    uint64_t at = sp & ~uint64_t{7};
    uint64_t word = 0;
    for (; at < sp + kScan; at += 8) {
        if (!ReadMemory(at, &word, sizeof word))
            return false;
        if (InProgramCode(word))
            break;
    }
    if (at >= sp + kScan)
        return false;
    *pc = word;
    for (uint64_t slot = at; slot >= sp + 8 && slot + 512 > at; slot -= 8) {
        uint64_t saved;
        if (ReadMemory(slot - 8, &saved, sizeof saved) && LinksOn(saved, at)) {
            *fp = saved;
            return true;
        }
    }
    for (uint64_t base = at + 8; base < at + kScan; base += 8) {
        if (LinksOn(base, at)) {
            *fp = base;
            return true;
        }
    }
    return false;
}

void TraceRows(EdReport *report, uint64_t pc, uint64_t fp, uint64_t sp) {
    EdReportPrintf(report, "Module: %p\r\n", static_cast<const void *>(__executable_start));
    uint32_t i = 0;
    if (!PlausibleFrame(fp, sp) && !InProgramCode(pc)) {
        const uint64_t none[6] = {};
        FrameRow(report, pc, fp, none);
        ++i;
        if (!Resynchronise(sp, &pc, &fp))
            return;
    }
    for (; i < kTraceFrames; ++i) {
        uint64_t frame[6] = {};
        bool readable = (fp & 7) == 0 && ReadMemory(fp, frame, sizeof frame);
        if (!readable && i > 0)
            break;
        FrameRow(report, pc, fp, frame);
        if (!readable || frame[1] == 0 || frame[0] <= fp)
            break;  // the chain ends or runs backwards
        pc = frame[1];
        fp = frame[0];
    }
}

// From the stack pointer up. When the stack ran out the pointer lies below
// the mapped stack: the dump then starts at the first readable row above it.
void StackRows(EdReport *report, uint64_t rsp) {
    uint32_t w[4];
    uint64_t start = rsp;
    for (uint32_t skipped = 0; skipped < 65536 && !ReadMemory(start, w, sizeof w); skipped += 16)
        start += 16;
    for (uint32_t off = 0; off < kStackBytes; off += 16) {
        uint64_t at = start + off;
        if (!ReadMemory(at, w, sizeof w))
            break;
        EdReportPrintf(report, "%p  %08x %08x %08x %08x ", reinterpret_cast<void *>(at), w[0], w[1], w[2], w[3]);
        EdReportAppendBytes(report, w, sizeof w);
        EdReportPrintf(report, "\r\n");
    }
}

void WriteThread(EdReport *report, const char16_t *name, uint64_t handle, const Regs &r, bool registerMemory) {
    using ull = unsigned long long;
    EdReportPrintf(report,
                   "*--> %SThread %#x <--*\r\n"
                   "rax=%016llx rbx=%016llx rcx=%016llx rdx=%016llx rsi=%016llx rdi=%016llx\r\n"
                   "r8=%016llx r9=%016llx r10=%016llx r11=%016llx r12=%016llx r13=%016llx r14=%016llx r15=%016llx\r\n"
                   "rip=%016llx rsp=%016llx rbp=%016llx\r\n"
                   "cs=%04x ss=%04x ds=%04x es=%04x fs=%04x gs=%04x efl=%08llx\r\n\r\n",
                   name, static_cast<uint32_t>(handle), ull{r.rax}, ull{r.rbx}, ull{r.rcx}, ull{r.rdx}, ull{r.rsi},
                   ull{r.rdi}, ull{r.r8}, ull{r.r9}, ull{r.r10}, ull{r.r11}, ull{r.r12}, ull{r.r13}, ull{r.r14},
                   ull{r.r15}, ull{r.rip}, ull{r.rsp}, ull{r.rbp}, r.cs, r.ss, r.ds, r.es, r.fs, r.gs, ull{r.efl});
    if (registerMemory) {
        const struct {
            const char *name;
            uint64_t value;
        } rows[] = {{"rax", r.rax}, {"rbx", r.rbx}, {"rcx", r.rcx}, {"rdx", r.rdx}, {"rsi", r.rsi}, {"rdi", r.rdi}};
        for (const auto &row : rows)
            RegisterRows(report, row.name, row.value);
    }
    EdReportPrintf(report, "\r\n");
    Title(report, "Code");
    CodeRows(report, r.rip);
    EdReportPrintf(report, "\r\n");
    Title(report, "Trace");
    TraceRows(report, r.rip, r.rbp, r.rsp);
    EdReportPrintf(report, "\r\n");
    Title(report, "Stack");
    StackRows(report, r.rsp);
    EdReportPrintf(report, "\r\n");
}

// The in-memory log, a line equal to one of the four printed last skipped.
struct LogPrintState {
    EdReport *report;
    const char16_t *last[4];
    uint32_t next;
};

void PrintLogLine(void *context, uint32_t level, const char16_t *text) {
    auto *s = static_cast<LogPrintState *>(context);
    for (const char16_t *seen : s->last) {
        if (StrCompareW(seen, text) == 0)
            return;
    }
    EdReportPrintf(s->report, "(%u) %S\r\n", level, text);
    s->last[s->next] = text;
    s->next = (s->next + 1) % 4;
}

void WriteErrorLogs(EdReport *report) {
    Title(report, "Error Logs");
    LogPrintState state{report, {u"", u"", u"", u""}, 0};
    if (!LogCrashWalk(PrintLogLine, &state))
        EdReportPrintf(report, "(log busy)\r\n");
    EdReportPrintf(report, "\r\n");
}

// Appends the report to the log file and announces it. No dialog, no dump:
// core dumps serve in their place.
void Finish(EdReport *report, const char *kind, const char *file, int line) {
    char path[kPlatMaxPath];
    bool written = false;
    if (report->logPath[0] && OsPathToNative(report->logPath, path, sizeof path)) {
        report->text[report->used] = 0;
        written = PlatCrashAppendFile(path, report->text, report->used);
    }
    char note[kPlatMaxPath + 128];
    uint32_t n = written ? StrPrintfA(note, sizeof note, "%s at %s(%d): crash report appended to %s\n", kind, file,
                                      line, path)
                         : StrPrintfA(note, sizeof note, "%s at %s(%d): no crash report could be written\n", kind,
                                      file, line);
    PlatWriteStderr(note, n);
}

// --- registered sections -----------------------------------------------------------
CArray<char> *g_sections = nullptr;  // grow hint 256; released at exit

void ReleaseSections() {
    if (g_sections)
        ArrayDestroy(g_sections);
}

// Copied as far as the report has room. Read through the kernel: a section
// being registered on another thread at this moment cannot fault the copy.
void WriteSections(EdReport *report) {
    CArray<char> *sections = g_sections;
    if (!sections)
        return;
    uint32_t count = sections->count;
    const char *data = sections->data;
    if (!data || count <= 1)
        return;
    uint32_t bytes = count - 1;  // without the terminator
    uint32_t room = kEdReportCapacity - 1 - report->used;
    if (bytes > room)
        bytes = room;
    if (ReadMemory(reinterpret_cast<uint64_t>(data), report->text + report->used, bytes)) {
        report->used += bytes;
        report->text[report->used] = 0;
    }
}

// The calling thread's own section (see EdSetThreadSection).
thread_local EdThreadSectionWriter t_sectionWriter = nullptr;
thread_local const void *t_sectionArg = nullptr;

void WriteThreadSection(EdReport *report) {
    if (t_sectionWriter)
        t_sectionWriter(report, t_sectionArg);
}

// --- stopping other threads for the deadlock report -------------------------------
constexpr uint32_t kMaxCaptured = 128;
constexpr uint32_t kCaptureWaitMs = 1000;
constexpr uint32_t kHoldLimitMs = 30000;

struct CapturedThread {
    std::atomic<uint32_t> generation{0};  // the request this slot answers
    std::atomic<uint32_t> captured{0};    // generation whose registers are here
    Regs regs;
    uint32_t tid;
};

CapturedThread g_captured[kMaxCaptured];
std::atomic<uint32_t> g_captureGeneration{0};
std::atomic<uint32_t> g_releasedGeneration{0};

void SleepMs(uint32_t ms) {
    PlatSleepMs(ms);
}

// Runs on the stopped thread: takes its registers and waits, on its own
// stack, until the report has been written (or a bound has passed).
void CaptureHandler(int value, const Regs *regs, uint32_t tid) {
    const uint32_t slot = static_cast<uint32_t>(value);
    if (slot < kMaxCaptured) {
        CapturedThread &c = g_captured[slot];
        const uint32_t generation = c.generation.load();
        c.regs = *regs;
        c.tid = tid;
        c.captured.store(generation);
        for (uint32_t waited = 0; waited < kHoldLimitMs && g_releasedGeneration.load() < generation; ++waited)
            SleepMs(1);
    }
}

const char *BaseName(const char *path) {
    if (!path)
        return "EdError";
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

constexpr uint32_t kStackOverflow = 0xC00000FD;

// A fault close below the stack pointer is the stack running out.
bool IsStackOverflow(const PlatFault &info, const Regs &r) {
    if (!info.accessFault)
        return false;
    const uint64_t fault = info.address;
    return fault + 65536 >= r.rsp && fault <= r.rsp + 65536;
}

}  // namespace

// --- interfaces ------------------------------------------------------------------
EdAssertHook EdSetAssertHook(EdAssertHook hook) {
    return g_assertHook.exchange(hook);
}

uint32_t EdReportFormat(EdReport *report, const char *format, const StrArg *args, uint32_t count) {
    if (!report || report->used >= kEdReportCapacity - 1)
        return 0;
    char *piece = report->text + report->used;
    uint32_t n = StrFormatArgsA(piece, kEdReportCapacity - report->used, format, args, count);
    for (uint32_t i = 0; i < n; ++i) {
        bool afterCr = i > 0 ? piece[i - 1] == '\r' : (report->used > 0 && piece[-1] == '\r');
        if (piece[i] == '\n' && !afterCr)
            piece[i] = ' ';
    }
    report->used += n;
    return n;
}

void EdReportAppendBytes(EdReport *report, const void *bytes, uint32_t count) {
    if (!report || report->used + count >= kEdReportCapacity)
        return;
    const auto *b = static_cast<const uint8_t *>(bytes);
    for (uint32_t i = 0; i < count; ++i)
        report->text[report->used + i] = (b[i] < 32 || b[i] > 126) ? '.' : static_cast<char>(b[i]);
    report->used += count;
    report->text[report->used] = 0;
}

void EdSetText(uint32_t slot, const char *text) {
    if (slot < kEdTextSlots)
        g_texts[slot].store(text);
}

void EdSetApplication(const char *product, uint32_t flag) {
    StrCopyA(g_product, product ? product : "", sizeof g_product);
    g_productFlag.store(flag);
}

void EdSetAccount(const char16_t *account) {
    char16_t bounded[129];
    StrCopyW(bounded, account ? account : u"", 129);
    StrToUtf8(g_account, bounded, sizeof g_account);
}

const char *EdGetText(uint32_t slot) {
    return slot < kEdTextSlots ? g_texts[slot].load() : nullptr;
}

void EdReportAddSection(const char *title, const char *text) {
    if (!g_sections) {
        g_sections = new CArray<char>(256);
        atexit(ReleaseSections);
    }
    StrAppendFormatA(g_sections, "*--> %s <--*\r\n%s\r\n", title, text);
}

void EdSetThreadSection(EdThreadSectionWriter writer, const void *arg) {
    t_sectionWriter = writer;
    t_sectionArg = writer ? arg : nullptr;
}

void EdCheckDeadlock(const CList<ExeThread> *threads, const void *culprit) {
    (void)culprit;
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
        PlatCrashInstallCapture(CaptureHandler);
    EdReport *report = ReportCreate();
    if (!report)
        return;
    Title(report, "Crash");
    EdReportPrintf(report, "%s\r\n", "Check Deadlock");
    WriteHeader(report);
    WriteSystem(report);

    // Stop every listed thread first, so that the dump is one moment.
    uint32_t generation = g_captureGeneration.fetch_add(1) + 1;
    const ExeThread *listed[kMaxCaptured];
    uint32_t count = 0;
    for (const ExeThread *t = ListFirst(threads); t && count < kMaxCaptured; t = ListNext(threads, t)) {
        g_captured[count].generation.store(generation);
        listed[count] = t;
        PlatThreadSignal(t->handle, PlatCrashCaptureSignal(), static_cast<int>(count));
        ++count;
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t waited = 0; waited < kCaptureWaitMs && g_captured[i].captured.load() != generation; ++waited)
            SleepMs(1);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (g_captured[i].captured.load() == generation) {
            WriteThread(report, listed[i]->name, g_captured[i].tid, g_captured[i].regs, true);
        } else {
            EdReportPrintf(report, "*--> %SThread <--*\r\n(did not stop)\r\n\r\n", listed[i]->name);
        }
    }
    g_releasedGeneration.store(generation);
    Finish(report, "Check Deadlock", "EdError", __LINE__);
    ReportRelease(report);
}

__attribute__((noinline)) void EdAssertFail(const char *expression, const char *file, int line) {
    const char *name = BaseName(file);
    if (EdAssertHook hook = g_assertHook.load())
        hook(expression ? expression : "", name, line);
    if (t_reporting)
        PlatExitNow(1);  // an assertion inside the report: the report cannot finish
    t_reporting = true;
    // This function's own position, in place of where the context was read.
    // getcontext keeps the registers a call preserves; the flags and the
    // segment registers are read here, the scratch registers stay 0.
    Regs regs;
    PlatCrashSavedRegs(&regs);
    uint64_t rip, rsp, flags;
    uint16_t cs, ss, fs, gs;
    __asm__ volatile("lea 0(%%rip), %0" : "=r"(rip));
    __asm__ volatile("mov %%rsp, %0" : "=r"(rsp));
    __asm__ volatile("pushfq\n\tpopq %0" : "=r"(flags));
    __asm__ volatile("mov %%cs, %0\n\tmov %%ss, %1\n\tmov %%fs, %2\n\tmov %%gs, %3"
                     : "=r"(cs), "=r"(ss), "=r"(fs), "=r"(gs));
    regs.rip = rip;
    regs.rsp = rsp;
    regs.rbp = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    regs.efl = flags;
    regs.cs = cs;
    regs.ss = ss;
    regs.fs = fs;
    regs.gs = gs;

    char reason[512];
    uint32_t n = StrPrintfA(reason, sizeof reason, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression ? expression : "",
                            name, line);
    PlatWriteStderr(reason, n);
    if (EdReport *report = ReportCreate()) {
        Title(report, "Crash");
        EdReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression ? expression : "", name, line);
        WriteHeader(report);
        WriteSystem(report);
        WriteThread(report, u"", kCurrentThreadHandle, regs, true);
        WriteErrorLogs(report);
        WriteSections(report);
        Finish(report, "Assertion", name, line);
        ReportRelease(report);
    }
    MemDisableLeakReport();
    PlatExitNow(1);
}

int EdReportException(const PlatFault *info, const PlatCrashRegs *regs) {
    // A stray breakpoint goes on (the kernel has already stepped past it); a
    // deliberate one is reported.
    if (info->breakpoint && OsBreakpointFilter(info, regs) < 0)
        return -1;
    const Regs &r = *regs;
    const bool overflow = IsStackOverflow(*info, r);
    if (EdReport *report = ReportCreate()) {
        Title(report, "Crash");
        EdReportPrintf(report, "%s: %08x %s\r\n", "Exception", overflow ? kStackOverflow : info->exception,
                       info->name);
        if (info->exception == kPlatAccessViolation && !overflow) {
            // The page-fault error code says whether the access was a write.
            const bool write = (r.pageFaultError & 2) != 0;
            EdReportPrintf(report, "Memory at address %p could not be %s\r\n",
                           reinterpret_cast<const void *>(info->address),
                           write ? "written" : "read");
        }
        WriteHeader(report);
        WriteSystem(report);
        WriteThread(report, u"", kCurrentThreadHandle, r, !overflow);
        WriteErrorLogs(report);
        WriteSections(report);
        WriteThreadSection(report);
        Finish(report, "Exception", "EdError", __LINE__);
        ReportRelease(report);
    }
    MemDisableLeakReport();
    return 1;
}

int EdExceptionFilter(const PlatFault *fault, const PlatCrashRegs *regs) {
    if (fault->breakpoint && OsBreakpointFilter(fault, regs) < 0)
        return -1;
    if (!t_reporting) {
        t_reporting = true;
        EdReportException(fault, regs);
    }
    return 1;
}

void EdInstallExceptionFilter() {
    g_utcOffsetSeconds.store(PlatLocalOffsetSeconds(PlatSystemFileTime()));
    PlatAltStackInstall();
    PlatCrashInstall(EdExceptionFilter);
}
