// The in-memory log: up to four sinks, the line list that readers walk, and
// the report filter that suppresses repeats.
//
// Line list invariants (under the log lock):
//   - records are lines or readers (level kLogLevelNone), newest at the front;
//   - the oldest record is never a line while a reader exists behind it: a
//     line older than every reader is freed at once (trim);
//   - a reader whose flag is set sits directly behind the line it returned
//     last, so that line stays valid until the reader moves on;
//   - the line sink is installed exactly while the reader count is not 0.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/PlatApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/exe/ExePriv.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"

struct LogRecord {
    CListLink link;    // on the line list, at offset 0
    uint32_t level;    // kLogLevelNone marks a reader
    uint16_t flag;     // reader: the line just in front is the one returned last
    char16_t text[1];  // line: the text and its terminator; reader: empty
};

struct LogReader {
    LogRecord record;
};

namespace {

struct RecentReport {
    CListLink link;  // on the recent reports, at offset 0
    const char *file;
    uint32_t line;
    uint32_t time;
    char16_t text[1];
};

// A source position of LogRateLimited: when it last logged and how many of
// its lines were held back since.
struct RatedSite {
    const char *file;
    uint32_t line;
    uint32_t time;
    uint32_t held;
};
constexpr uint32_t kRatedSites = 256;  // more than the positions that log a server's data
constexpr uint32_t kRatedIntervalMs = 10000;

struct LogState {
    RatedSite rated[kRatedSites] = {};
    OsCritSect lock;
    std::atomic<uint32_t> owner{0};  // thread id holding the lock, for the crash path
    CList<LogRecord> lines{offsetof(LogRecord, link)};        // newest first
    uint32_t readers = 0;
    CList<RecentReport> recent{offsetof(RecentReport, link)};  // newest first
};

constexpr uint32_t kSinkPlaces = 4;
std::atomic<LogSink> g_sinks[kSinkPlaces];
std::atomic<LogState *> g_state{nullptr};

LogState &LogStateOf() {
    static LogState *state = [] {
        auto *s = new LogState;
        OsCritInit(&s->lock);
        g_state.store(s, std::memory_order_release);
        return s;
    }();
    return *state;
}

// Asked of the kernel once per thread: the lock records its holder on every
// line.
uint32_t CurrentThreadId() {
    thread_local uint32_t tid = PlatThreadCurrentId();
    return tid;
}

// The log lock, with its holder recorded for the crash path.
class LogLock {
public:
    explicit LogLock(LogState &s) : m_s(s) {
        OsCritEnter(&s.lock);
        s.owner.store(CurrentThreadId(), std::memory_order_relaxed);
    }
    ~LogLock() {
        m_s.owner.store(0, std::memory_order_relaxed);
        OsCritLeave(&m_s.lock);
    }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

private:
    LogState &m_s;
};

// --- the line list ---------------------------------------------------------
void Trim(LogState &s) {
    while (LogRecord *oldest = ListLast(&s.lines)) {
        if (oldest->level == kLogLevelNone)
            break;
        ListUnlink(&s.lines, oldest);
        MemFree(oldest);
    }
}

void LineSink(uint32_t level, const char16_t *text) {
    uint32_t bytes = StrSizeW(text);
    auto *line = static_cast<LogRecord *>(MemAlloc(offsetof(LogRecord, text) + bytes, 0, "Log", 104));
    ListLinkInit(&line->link);
    line->level = level;
    line->flag = 0;
    memcpy(line->text, text, bytes);
    LogState &s = LogStateOf();
    LogLock lock(s);
    ListPushFront(&s.lines, line);
}

// --- dispatch ----------------------------------------------------------------
bool MirrorToStderr() {
    static const bool mirror = [] {
        const char *v = PlatGetEnv("VD_LOG_STDERR");
        return v && v[0] && v[0] != '0';
    }();
    return mirror;
}

void Dispatch(uint32_t level, const char16_t *text) {
    for (auto &place : g_sinks) {
        if (LogSink sink = place.load(std::memory_order_acquire))
            sink(level, text);
    }
    if (MirrorToStderr()) {
        char out[kLogLineChars * 3 + 16];
        uint32_t n = StrPrintfA(out, sizeof out, "(%u) %S\n", level, text);
        PlatWriteStderr(out, n);
    }
}

void CheckWrite(uint32_t level, const void *format) {
    ASSERT(format != nullptr);
    ASSERT(level <= 3);
}

// True when the report is new and was recorded.
bool FilterReport(const char *file, uint32_t line, const char16_t *text) {
    LogState &s = LogStateOf();
    LogLock lock(s);
    uint32_t now = ExeTimeGetMs();
    while (RecentReport *old = ListLast(&s.recent)) {
        if (now - old->time <= 9999)
            break;
        ListUnlink(&s.recent, old);
        MemFree(old);
    }
    for (RecentReport *r = ListFirst(&s.recent); r; r = ListNext(&s.recent, r)) {
        if (r->file == file && r->line == line && StrCompareW(r->text, text) == 0)
            return false;
    }
    uint32_t bytes = StrSizeW(text);
    auto *r = static_cast<RecentReport *>(MemAlloc(offsetof(RecentReport, text) + bytes, 0, "Log", 177));
    r->file = file;
    r->line = line;
    r->time = now;
    memcpy(r->text, text, bytes);
    ListLinkInit(&r->link);
    ListPushFront(&s.recent, r);
    return true;
}

// Whether a line of the position passes now; *held gets the lines held back
// since the last one that passed. A table full of positions gives up the one
// that logged longest ago.
bool PassRated(const char *file, uint32_t line, uint32_t *held) {
    LogState &s = LogStateOf();
    LogLock lock(s);
    const uint32_t now = ExeTimeGetMs();
    RatedSite *found = nullptr, *victim = &s.rated[0];
    for (RatedSite &r : s.rated) {
        if (r.file == file && r.line == line) {
            found = &r;
            break;
        }
        if (!r.file) {
            if (victim->file)
                victim = &r;
        } else if (victim->file && now - r.time > now - victim->time) {
            victim = &r;
        }
    }
    RatedSite *slot = found ? found : victim;
    if (found) {
        if (now - slot->time < kRatedIntervalMs) {
            ++slot->held;
            return false;
        }
        *held = slot->held;
    } else {
        *held = 0;
        slot->file = file;
        slot->line = line;
    }
    slot->time = now;
    slot->held = 0;
    return true;
}

}  // namespace

void LogRateLimitedArgs(uint32_t level, const char *file, uint32_t line, const char *format, const StrArg *args,
                        uint32_t count) {
    CheckWrite(level, format);
    uint32_t held = 0;
    if (!PassRated(file, line, &held))
        return;
    char narrow[kLogLineChars];
    uint32_t n = StrFormatArgsA(narrow, kLogLineChars, format, args, count);
    if (held && n < kLogLineChars)
        StrPrintfA(narrow + n, kLogLineChars - n, " (%u more since)", held);
    char16_t wide[kLogLineChars];
    OsAnsiToWide(wide, narrow, kLogLineChars);
    Dispatch(level, wide);
}

#if VD_TEST_BUILD
void LogRateLimitedResetForTest() {
    LogState &s = LogStateOf();
    LogLock lock(s);
    for (RatedSite &r : s.rated)
        r = RatedSite{};
}
#endif

void LogPrintArgs(uint32_t level, const char *format, const StrArg *args, uint32_t count) {
    CheckWrite(level, format);
    char narrow[kLogLineChars];
    StrFormatArgsA(narrow, kLogLineChars, format, args, count);
    char16_t wide[kLogLineChars];
    OsAnsiToWide(wide, narrow, kLogLineChars);
    Dispatch(level, wide);
}

void LogPrintArgsW(uint32_t level, const char16_t *format, const StrArg *args, uint32_t count) {
    CheckWrite(level, format);
    char16_t wide[kLogLineChars];
    StrFormatArgsW(wide, kLogLineChars, format, args, count);
    Dispatch(level, wide);
}

void LogReportArgs(uint32_t level, const char *file, uint32_t line, const char *format, const StrArg *args,
                   uint32_t count) {
    CheckWrite(level, format);
    char narrow[kLogLineChars];
    StrFormatArgsA(narrow, kLogLineChars, format, args, count);
    char16_t wide[kLogLineChars];
    OsAnsiToWide(wide, narrow, kLogLineChars);
    if (FilterReport(file, line, wide))
        Dispatch(level, wide);
}

void LogVPrintf(uint32_t level, const char *format, va_list args) {
    CheckWrite(level, format);
    char narrow[kLogLineChars];
    StrVPrintfA(narrow, kLogLineChars, format, args);
    char16_t wide[kLogLineChars];
    OsAnsiToWide(wide, narrow, kLogLineChars);
    Dispatch(level, wide);
}

void LogAddSink(LogSink sink) {
    ASSERT(sink != nullptr);
    for (auto &place : g_sinks) {
        LogSink empty = nullptr;
        if (place.compare_exchange_strong(empty, sink))
            return;
    }
}

void LogRemoveSink(LogSink sink) {
    for (auto &place : g_sinks) {
        LogSink held = sink;
        if (place.compare_exchange_strong(held, nullptr))
            return;
    }
}

LogReader *LogReaderCreate(uint32_t flags) {
    auto *reader = static_cast<LogReader *>(MEM_ALLOC(sizeof(LogReader), kMemZero));
    reader->record.level = kLogLevelNone;
    LogState &s = LogStateOf();
    bool first;
    {
        LogLock lock(s);
        ListLinkInit(&reader->record.link);
        if (flags & 1)
            ListPushBack(&s.lines, &reader->record);
        else
            ListPushFront(&s.lines, &reader->record);
        first = s.readers++ == 0;
    }
    if (first)
        LogAddSink(LineSink);
    return reader;
}

const char16_t *LogReaderNext(LogReader *reader, uint32_t *level) {
    ASSERT(reader != nullptr);
    LogState &s = LogStateOf();
    LogLock lock(s);
    LogRecord *self = &reader->record;
    bool skip = self->flag != 0;
    LogRecord *found = nullptr;
    for (LogRecord *r = ListPrev(&s.lines, self); r; r = ListPrev(&s.lines, r)) {
        if (r->level == kLogLevelNone)
            continue;
        if (skip) {
            skip = false;
            continue;
        }
        found = r;
        break;
    }
    if (found)
        ListInsert(&s.lines, self, kListAfter, found);  // directly behind it
    else
        ListPushFront(&s.lines, self);
    Trim(s);
    if (!found) {
        self->flag = 0;
        if (level)
            *level = kLogLevelNone;
        return nullptr;
    }
    self->flag = 1;
    if (level)
        *level = found->level;
    return found->text;
}

void LogReaderDestroy(LogReader *reader) {
    ASSERT(reader != nullptr);
    LogState &s = LogStateOf();
    bool last;
    {
        LogLock lock(s);
        ListUnlink(&s.lines, &reader->record);
        Trim(s);
        last = --s.readers == 0;
    }
    MemFree(reader);
    if (last)
        LogRemoveSink(LineSink);
}

bool LogCrashWalk(void (*visit)(void *context, uint32_t level, const char16_t *text), void *context) {
    LogState *s = g_state.load(std::memory_order_acquire);
    if (!s)
        return true;  // nothing was ever logged
    if (s->owner.load(std::memory_order_relaxed) == CurrentThreadId())
        return false;
    if (!OsCritTryEnterFor(&s->lock, 200))
        return false;
    for (LogRecord *r = ListLast(&s->lines); r; r = ListPrev(&s->lines, r)) {
        if (r->level != kLogLevelNone)
            visit(context, r->level, r->text);
    }
    OsCritLeave(&s->lock);
    return true;
}

