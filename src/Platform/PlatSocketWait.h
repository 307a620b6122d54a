// Waiting on one socket, for callers that talk to a peer with blocking
// calls on a thread of their own (the crash-report mailer).
#pragma once

#include <cstdint>

// Waits until fd is readable (forWrite false) or writable, or has an error
// or a hang-up; timeoutMs < 0 waits without limit. True when ready; false on
// time-out or a failed wait.
bool PlatSocketWaitReady(int fd, bool forWrite, int32_t timeoutMs);
