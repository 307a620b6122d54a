// The resolver behind the look-up thread: a hosts-format table named by an
// environment variable, dotted addresses, and getaddrinfo unless strict mode
// forbids any DNS. Tests and demos map every server name to 127.0.0.x in the
// table and turn strict mode on, so no run of theirs leaves the machine.
#include "Base/exe/ExeNet.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

namespace {

constexpr const char *kHostsVariable = "VD_HOSTS";
constexpr const char *kStrictVariable = "VD_RESOLVE_STRICT";
// A table is a small configuration file; anything larger is not one.
constexpr long kTableMaxBytes = 1 << 20;
constexpr size_t kHostMaxChars = 255;

std::atomic<ExeResolveProc> g_resolver{nullptr};

bool StrictMode() {
    const char *value = getenv(kStrictVariable);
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
    FILE *file = fopen(tablePath, "re");
    if (!file)
        return 0;
    uint32_t count = 0;
    long bytes = 0;
    char line[1024];
    while (count < maxCount && fgets(line, sizeof line, file)) {
        const size_t length = strlen(line);
        bytes += static_cast<long>(length);
        if (bytes > kTableMaxBytes)
            break;
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            // An overlong line is no table line: skip the rest of it.
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n')
                ++bytes;
            continue;
        }
        char *cursor = line;
        const char *address = NextField(&cursor);
        if (!address)
            continue;
        in_addr parsed;
        if (inet_pton(AF_INET, address, &parsed) != 1)
            continue;  // IPv6 and malformed lines
        for (const char *name; (name = NextField(&cursor)) != nullptr;) {
            if (strcasecmp(name, host) == 0) {
                ips[count++] = parsed.s_addr;
                break;
            }
        }
    }
    fclose(file);
    return count;
}

uint32_t ExeResolveDefault(const char *host, uint32_t *ips, uint32_t maxCount) {
    if (!host || !*host || maxCount == 0 || strlen(host) > kHostMaxChars)
        return 0;
    uint32_t count = ExeResolveFromTable(getenv(kHostsVariable), host, ips, maxCount);
    if (count)
        return count;
    in_addr parsed;
    if (inet_pton(AF_INET, host, &parsed) == 1) {
        ips[0] = parsed.s_addr;
        return 1;
    }
    if (StrictMode())
        return 0;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        return 0;
    for (const addrinfo *ai = list; ai && count < maxCount; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ai->ai_addr);
        ips[count++] = sin->sin_addr.s_addr;
    }
    freeaddrinfo(list);
    return count;
}

ExeResolveProc ExeResolveSetProc(ExeResolveProc proc) {
    return g_resolver.exchange(proc);
}

// The resolver in force, for the look-up thread.
ExeResolveProc ExeResolveCurrent() {
    ExeResolveProc proc = g_resolver.load();
    return proc ? proc : ExeResolveDefault;
}
