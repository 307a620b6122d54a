// The resolver behind the look-up thread: a hosts-format table named by an
// environment variable, dotted addresses, and getaddrinfo unless strict mode
// forbids any DNS. Tests and demos map every server name to 127.0.0.x in the
// table and turn strict mode on, so no run of theirs leaves the machine.
#include "Base/exe/ExeNet.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatSocket.h"

namespace {

constexpr const char *kHostsVariable = "VD_HOSTS";
constexpr const char *kStrictVariable = "VD_RESOLVE_STRICT";
// A table is a small configuration file; anything larger is not one.
constexpr size_t kTableMaxBytes = 1 << 20;
// A line this long or longer is no table line.
constexpr size_t kLineMaxChars = 1023;
constexpr size_t kHostMaxChars = 255;

std::atomic<ExeResolveProc> g_resolver{nullptr};

bool StrictMode() {
    const char *value = PlatGetEnv(kStrictVariable);
    return value && *value && strcmp(value, "0") != 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits the next blank-separated field off *cursor; null at the end of the
// line or at a comment.
const char *NextField(char **cursor) {
    char *p = *cursor;
    while (*p && IsBlank(*p))
        ++p;
    if (!*p || *p == '#')
        return nullptr;
    char *start = p;
    while (*p && !IsBlank(*p) && *p != '#')
        ++p;
    if (*p == '#')
        *p = '\0';  // the comment ends the line
    else if (*p)
        *p++ = '\0';
    *cursor = p;
    return start;
}

}  // namespace

uint32_t ExeResolveFromTable(const char *tablePath, const char *host, uint32_t *ips, uint32_t maxCount) {
    if (!tablePath || !*tablePath || !host || !*host)
        return 0;
    std::string table;
    if (PlatReadSmallFile(tablePath, kTableMaxBytes, &table) != kPlatReadOk)
        return 0;
    uint32_t count = 0;
    size_t at = 0;
    while (count < maxCount && at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        std::string line = table.substr(at, end - at);
        at = end + 1;
        if (line.size() >= kLineMaxChars)
            continue;
        char *cursor = line.data();
        const char *address = NextField(&cursor);
        if (!address)
            continue;
        uint32_t parsed;
        if (!PlatParseIpv4(address, &parsed))
            continue;  // IPv6 and malformed lines
        for (const char *name; (name = NextField(&cursor)) != nullptr;) {
            if (StrCompareNoCaseA(name, host) == 0) {
                ips[count++] = parsed;
                break;
            }
        }
    }
    return count;
}

uint32_t ExeResolveDefault(const char *host, uint32_t *ips, uint32_t maxCount) {
    if (!host || !*host || maxCount == 0 || strlen(host) > kHostMaxChars)
        return 0;
    uint32_t count = ExeResolveFromTable(PlatGetEnv(kHostsVariable), host, ips, maxCount);
    if (count)
        return count;
    if (PlatParseIpv4(host, &ips[0]))
        return 1;
    if (StrictMode())
        return 0;
    return PlatResolveHost(host, ips, maxCount);
}

ExeResolveProc ExeResolveSetProc(ExeResolveProc proc) {
    return g_resolver.exchange(proc);
}

// The resolver in force, for the look-up thread.
ExeResolveProc ExeResolveCurrent() {
    ExeResolveProc proc = g_resolver.load();
    return proc ? proc : ExeResolveDefault;
}
