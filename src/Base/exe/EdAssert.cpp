// The assertion entry point. A failed check writes its report and ends the
// program with exit code 1, without running exit handlers.
#include "Base/exe/ExeApi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
std::atomic<EdAssertHook> g_assertHook{nullptr};

const char *BaseName(const char *path) {
    if (!path)
        return "EdError";
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}
}  // namespace

EdAssertHook EdSetAssertHook(EdAssertHook hook) {
    return g_assertHook.exchange(hook);
}

void EdAssertFail(const char *expression, const char *file, int line) {
    const char *name = BaseName(file);
    if (EdAssertHook hook = g_assertHook.load())
        hook(expression ? expression : "", name, line);
    char text[512];
    int n = snprintf(text, sizeof text, "Assertion: %s\r\n%s(%d)\r\n", expression ? expression : "", name, line);
    if (n > 0)
        (void)!write(2, text, static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
    MemDisableLeakReport();
    _exit(1);
}
