// The user and computer names, fresh GUIDs and free disk space.
#include "Base/os/OsApi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>


namespace {

constexpr size_t kUserNameBytes = 257;      // as the design's name buffer
constexpr size_t kComputerNameChars = 15;   // a NetBIOS-sized computer name

void ToWide(uint32_t chars, char16_t *out, const char *text) {
    if (chars == 0)
        return;
    OsAnsiToWide(out, text, static_cast<int32_t>(chars > 0x7FFFFFFF ? 0x7FFFFFFF : chars));
}

}  // namespace

void OsGetUserName(uint32_t chars, char16_t *out) {
    char name[kUserNameBytes] = "";
    char buffer[4096];
    passwd entry;
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        strlen(found->pw_name) < sizeof name) {
        strcpy(name, found->pw_name);
    } else {
        // No password entry (as in some containers): the login name the
        // session was started with.
        const char *login = getenv("USER");
        if (!login || !*login)
            login = getenv("LOGNAME");
        if (login && strlen(login) < sizeof name)
            strcpy(name, login);
    }
    ToWide(chars, out, name);
}

void OsGetComputerName(uint32_t chars, char16_t *out) {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    host[sizeof host - 1] = '\0';
    // The computer name is the host's own label, cut to the length a
    // computer name has, rather than no name at all for a long host name.
    if (char *dot = strchr(host, '.'))
        *dot = '\0';
    host[kComputerNameChars] = '\0';
    ToWide(chars, out, host);
}

uint32_t OsCreateGuid(void *out16) {
    uint8_t *g = static_cast<uint8_t *>(out16);
    size_t got = 0;
    while (got < 16) {
        const ssize_t n = getrandom(g + got, 16 - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            memset(g, 0, 16);
            return 0;
        }
        got += static_cast<size_t>(n);
    }
    // The GUID's third field (bytes 6-7, little-endian) carries version 4
    // in its top nibble; byte 8 the variant bits 10.
    g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);
    g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);
    return 1;
}

uint64_t OsDiskFreeSpace(const char16_t *path) {
    // The path names a folder: a trailing separator is added when missing,
    // so "" is examined as the root and "C:" as "C:\".
    char16_t folder[kOsMaxPath];
    const char16_t *p = path ? path : u"";
    size_t n = 0;
    for (; p[n]; ++n) {
        if (n + 2 >= kOsMaxPath)
            return 0;  // too long for the buffer: never examine a cut path
        folder[n] = p[n];
    }
    if (n == 0 || (folder[n - 1] != u'\\' && folder[n - 1] != u'/'))
        folder[n++] = u'\\';
    folder[n] = 0;
    char native[kOsMaxPath * 3 + 1];
    if (!OsPathToNative(folder, native, sizeof native))
        return 0;
    struct statvfs st;
    if (statvfs(native, &st) != 0)
        return 0;
    // Bytes available to this caller (bavail) are never more than the total
    // free bytes (bfree): the smaller of the two, as designed.
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}
