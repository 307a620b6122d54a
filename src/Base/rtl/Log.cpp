// The log. Lines go to standard error until the in-memory log with its
// readers and sinks takes over.
#include "Base/rtl/RtlApi.h"

#include <cstdio>
#include <unistd.h>

void LogVPrintf(uint32_t level, const char *format, va_list args) {
    char text[1024];
    int n = snprintf(text, sizeof text, "(%u) ", level);
    int m = vsnprintf(text + n, sizeof text - static_cast<size_t>(n) - 1, format, args);
    size_t len = static_cast<size_t>(n) + (m < 0 ? 0 : static_cast<size_t>(m));
    if (len > sizeof text - 2)
        len = sizeof text - 2;
    text[len++] = '\n';
    if (level >= 2)
        (void)!write(2, text, len);
}

void LogPrintf(uint32_t level, const char *format, ...) {
    va_list args;
    va_start(args, format);
    LogVPrintf(level, format, args);
    va_end(args);
}
