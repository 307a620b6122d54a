// Alternate signal stacks: a thread whose own stack is exhausted can still
// run the fatal-signal handler, which writes the crash report.
#include "Platform/PlatApi.h"

#include <csignal>
#include <sys/mman.h>

namespace {

constexpr size_t kGuard = 4096;
// The report formats on this stack; sanitizer builds need the extra room.
constexpr size_t kAltStackSize = 256 * 1024;

struct AltStack {
    void *block = nullptr;
    stack_t previous{};
    bool hadPrevious = false;
};
thread_local AltStack t_alt;

}  // namespace

void PlatAltStackInstall() {
    if (t_alt.block)
        return;
    void *block = mmap(nullptr, kAltStackSize + kGuard, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (block == MAP_FAILED)
        return;
    // A guard page below, so that overrunning this stack faults too.
    mprotect(block, kGuard, PROT_NONE);
    stack_t alt{};
    alt.ss_sp = static_cast<char *>(block) + kGuard;
    alt.ss_size = kAltStackSize;
    stack_t previous{};
    if (sigaltstack(&alt, &previous) != 0) {
        munmap(block, kAltStackSize + kGuard);
        return;
    }
    t_alt.block = block;
    t_alt.previous = previous;
    t_alt.hadPrevious = !(previous.ss_flags & SS_DISABLE);
}

void PlatAltStackRelease() {
    if (!t_alt.block)
        return;
    // Give back the stack a runtime library may have set before ours, so
    // that it can release its own.
    stack_t restore{};
    if (t_alt.hadPrevious) {
        restore = t_alt.previous;
        restore.ss_flags = 0;
    } else {
        restore.ss_flags = SS_DISABLE;
    }
    sigaltstack(&restore, nullptr);
    munmap(t_alt.block, kAltStackSize + kGuard);
    t_alt.block = nullptr;
}
