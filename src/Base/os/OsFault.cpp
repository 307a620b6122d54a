// Breakpoints and stack overflows seen by the crash path.
#include "Base/os/OsFault.h"

namespace {
constexpr uint32_t kExceptionBreakpoint = 0x80000003u;
}

int OsBreakpointFilter(const PlatFault *fault, const PlatCrashRegs *regs) {
    if (!fault->breakpoint && fault->exception != kExceptionBreakpoint)
        return 1;
    uint8_t bytes[2];
    if (regs->rip == 0 || !PlatCrashReadMemory(regs->rip - 1, bytes, sizeof bytes))
        return -1;
    if (bytes[0] == 0xCC && (bytes[1] == 0xC3 || bytes[1] == 0xCC))
        return 1;
    return -1;
}

uint32_t OsStackOverflowRecover(uint32_t exceptionCode) {
    (void)exceptionCode;
    return 0;
}
