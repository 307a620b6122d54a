// The verdicts of the crash path on signals that need not end the program.
// Both are safe inside a signal handler.
#pragma once

#include <cstdint>

#include "Platform/PlatCrash.h"

// The verdict on a fault: 1 to report it (and end), -1 to go on. Only a
// breakpoint may go on: one whose instruction is followed by a return or
// another breakpoint (the bytes CC C3 or CC CC, a deliberate stop) asks for
// the report; any other breakpoint, also one whose bytes cannot be read, goes
// on. The instruction pointer is already past the breakpoint, so nothing
// needs stepping.
int OsBreakpointFilter(const PlatFault *fault, const PlatCrashRegs *regs);
// Re-arms the stack guard after a stack overflow: 1 when it did. The kernel
// keeps the guard gap below every stack itself and the crash path reports an
// overflow on the alternate signal stack, so there is never anything to
// re-arm: always 0.
uint32_t OsStackOverflowRecover(uint32_t exceptionCode);
