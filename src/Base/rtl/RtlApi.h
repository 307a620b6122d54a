// The runtime library: the in-memory log and the per-context module slots.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Base/rtl/Str.h"

// ---------------------------------------------------------------------------
// Log: (level, text) lines. Levels 0 detail, 1 information, 2 warning or
// error.
// ---------------------------------------------------------------------------
void LogPrintf(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void LogVPrintf(uint32_t level, const char *format, va_list args);

// ---------------------------------------------------------------------------
// Per-context module slots: every game module keeps its state in a numbered
// slot of the calling thread's current context.
// ---------------------------------------------------------------------------
inline constexpr unsigned kPropSlots = 24;

struct CPropContext {
    void *slots[kPropSlots];
    uint32_t flags;  // 0 interactive, 1 otherwise
};

CPropContext *PropGetContext();
void PropSetContext(CPropContext *context);

#include "Base/rtl/File.h"
