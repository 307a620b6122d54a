// The executive's test seams: for its own source files and its tests, never
// for the modules above it.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The log's rate-limited positions (LogRateLimited): forgotten, so that a
// test's capture sees the first line of each again.
void LogRateLimitedResetForTest();
// The work queue: sets the last sequence id handed out.
void ExeWorkSetLastSequenceIdForTest(uint32_t id);
// The timers: a barrier that returns once the timer thread has run a full
// pass after the call (false when it did not within 5 s, or no thread runs).
bool ExeTimerSyncForTest();
// The archive copy: its write limit (0 restores kExeFileCopyWriteLimit).
void ExeFileSetCopyWriteLimitForTest(uint64_t bytes);
#endif
