// The log: the program's diagnostic channel. Modules write formatted lines
// with a level; each line goes to up to four sinks. The one sink the program
// installs keeps every line in memory, where readers walk them and the crash
// report prints them. No log file is written. Included through RtlApi.h.
//
// Levels: 0 detail, 1 information, 2 warning or error; 3 is accepted.
//
// Concurrency: any thread logs. The line list, the recent reports and the
// reader count are under the log lock; the sink places are atomics read
// without it. Sinks are added and removed while no other thread logs.
//
// Setting the environment variable VD_LOG_STDERR mirrors every line to
// standard error (headless runs).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Base/rtl/Str.h"

using LogSink = void (*)(uint32_t level, const char16_t *text);
struct LogReader;

inline constexpr uint32_t kLogLineChars = 1024;
inline constexpr uint32_t kLogLevelNone = 4;  // LogReaderNext: no line

// The untyped entry points under the checked front ends. REQUIRES: format
// not null, level <= 3.
void LogPrintArgs(uint32_t level, const char *format, const StrArg *args, uint32_t count);
void LogPrintArgsW(uint32_t level, const char16_t *format, const StrArg *args, uint32_t count);
void LogReportArgs(uint32_t level, const char *file, uint32_t line, const char *format, const StrArg *args,
                   uint32_t count);

// Formats into 1,024 narrow characters, converts to UTF-16 and hands the
// line to the sinks.
template <typename... Args>
void LogPrintf(uint32_t level, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    LogPrintArgs(level, format.text, list, sizeof...(Args));
}
// The same from a wide format.
template <typename... Args>
void LogPrintfW(uint32_t level, StrFormatW<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    LogPrintArgsW(level, format.text, list, sizeof...(Args));
}
// Logs the text unless the same source position logged the same text within
// the last ten seconds (counted from when it was logged, not extended by
// repeats). file is compared by pointer: pass __FILE__.
template <typename... Args>
void LogReport(uint32_t level, const char *file, uint32_t line, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    LogReportArgs(level, file, line, format.text, list, sizeof...(Args));
}
// The debug trace hook: traces handed to it have no effect in this build.
inline void NoOp(const char *) {}
// For callers that are variadic in the C way (Windows size prefixes).
void LogVPrintf(uint32_t level, const char *format, va_list args);

// REQUIRES: sink not null. Nothing happens when all four places are taken.
void LogAddSink(LogSink sink);
void LogRemoveSink(LogSink sink);

// A reader. Flag bit 0 set: it starts at the oldest line still kept;
// clear: it reads only later lines. While a reader exists every line logged
// is kept; lines older than every reader are dropped.
LogReader *LogReaderCreate(uint32_t flags);
// The next newer line's text (valid until the reader's next call), or null
// with level kLogLevelNone when there is none.
const char16_t *LogReaderNext(LogReader *reader, uint32_t *level);
// REQUIRES: reader not null.
void LogReaderDestroy(LogReader *reader);

// For the crash report: visits every line kept, oldest first, without
// allocating. Gives up (false) when the log lock cannot be had within a
// short bound, or when the calling thread holds it (the list may be
// half-changed).
bool LogCrashWalk(void (*visit)(void *context, uint32_t level, const char16_t *text), void *context);
