// Every fuzz program's failed assertion ends in abort(): libFuzzer keeps
// the input of a crash (and the replay reports it), whereas the program's
// own stop writes its report and leaves with exit code 1, which libFuzzer
// takes for a plain exit and keeps nothing. The hook is installed before
// any target runs.
#include <cstdio>
#include <cstdlib>

#include "Base/rtl/ExeBase.h"

namespace {

void AbortOnAssert(const char *expression, const char *file, int line) {
    fprintf(stderr, "Assertion: %s\n%s(%d)\n", expression, file, line);
    fflush(stderr);
    abort();
}

const bool g_installed = (EdSetAssertHook(AbortOnAssert), true);

}  // namespace

// The replay's self-check (vd_fuzz_replay --assert): an assertion must end
// in abort.
void FuzzAssertProbe() {
    ASSERTMSG(g_installed && false, "the fuzz programs' assertion hook");
}
