// Entropy, the environment and the host's names.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

// Wraps system calls for random bytes, names, the time format and machine figures; the functions
// keep no state between calls and report failure by false, 0 or a fallback value.
bool PlatRandomBytes(void *out, size_t size) {
    const int r = PlatGetServices().entropy(out, size);
    if (r == 0)
        return true;
    // The service returns a negative errno value, so the sign is turned before it is recorded.
    PlatSetLastErrorFromErrno(-r);
    return false;
}

void PlatWipe(void *block, size_t bytes) {
    // Unlike memset, explicit_bzero is not optimised away when the block is never read again.
    explicit_bzero(block, bytes);
}

const char *PlatGetEnv(const char *name) {
    return getenv(name);
}

bool PlatUserName(char *out, size_t outBytes) {
    char buffer[4096];
    passwd entry;
    passwd *found = nullptr;
    // A name that does not fit with its terminator is refused, not cut.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name ||
        strlen(found->pw_name) >= outBytes)
        return false;
    strcpy(out, found->pw_name);
    return true;
}

bool PlatHostName(char *out, size_t outBytes) {
    if (outBytes == 0 || gethostname(out, outBytes - 1) != 0)
        return false;
    // POSIX leaves termination open when the name is truncated.
    out[outBytes - 1] = '\0';
    return true;
}

void PlatLocaleTimePattern(char *out, size_t outBytes) {
    if (outBytes == 0)
        return;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    // The format string belongs to the locale object, so it must be copied before freelocale.
    const char *fmt = loc ? nl_langinfo_l(T_FMT, loc) : "%H:%M:%S";
    strncpy(out, fmt, outBytes - 1);
    out[outBytes - 1] = 0;
    if (loc)
        freelocale(loc);
}

uint32_t PlatProcessorCount() {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    return cpus < 1 ? 1u : static_cast<uint32_t>(cpus);
}

uint32_t PlatUsableProcessorCount() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the processors this thread may run on, which can be fewer than those online.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&cpus));
    return PlatProcessorCount();
}

uint64_t PlatPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}
