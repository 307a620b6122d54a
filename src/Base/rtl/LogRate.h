// Lines about outside data (a server's message, a downloaded file): at most
// one line from a source position every ten seconds, whatever values it
// formats, so that a flood of bad input cannot flood the log (LogReport
// suppresses repeats of the same text only). The lines held back are counted
// in the next one that passes: "(N more since)". Implemented in
// Base/exe/Log.cpp beside the log.
//
// Concurrency: any thread; the positions are kept under the log lock.
#pragma once

#include <cstdint>

#include "Base/rtl/Log.h"

// REQUIRES: format not null, level <= 3; file is compared by pointer: pass
// __FILE__.
void LogRateLimitedArgs(uint32_t level, const char *file, uint32_t line, const char *format, const StrArg *args,
                        uint32_t count);

template <typename... Args>
void LogRateLimited(uint32_t level, const char *file, uint32_t line, StrFormatA<Args...> format, const Args &...args) {
    const StrArg list[] = {StrArg(args)..., StrArg()};
    LogRateLimitedArgs(level, file, line, format.text, list, sizeof...(Args));
}
