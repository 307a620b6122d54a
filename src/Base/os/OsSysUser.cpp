// The user and computer names, fresh GUIDs and free disk space.
#include "Base/os/OsApi.h"

#include <cstdlib>
#include <cstring>

#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"

namespace {

constexpr size_t kUserNameBytes = 257;      // a 256-byte name and its terminator
constexpr size_t kComputerNameChars = 15;   // a NetBIOS-sized computer name

void ToWide(uint32_t chars, char16_t *out, const char *text) {
    if (chars == 0)
        return;
    OsAnsiToWide(out, text, static_cast<int32_t>(chars > 0x7FFFFFFF ? 0x7FFFFFFF : chars));
}

}  // namespace

void OsGetUserName(uint32_t chars, char16_t *out) {
    char name[kUserNameBytes] = "";
    if (!PlatUserName(name, sizeof name)) {
        // No password entry (as in some containers): the login name the
        // session was started with.
        const char *login = PlatGetEnv("USER");
        if (!login || !*login)
            login = PlatGetEnv("LOGNAME");
        if (login && strlen(login) < sizeof name)
            strcpy(name, login);
    }
    ToWide(chars, out, name);
}

void OsGetComputerName(uint32_t chars, char16_t *out) {
    char host[256] = "";
    if (!PlatHostName(host, sizeof host))
        host[0] = '\0';
    // The computer name is the host's own label, cut to the length a
    // computer name has, rather than no name at all for a long host name.
    if (char *dot = strchr(host, '.'))
        *dot = '\0';
    host[kComputerNameChars] = '\0';
    ToWide(chars, out, host);
}

uint32_t OsCreateGuid(void *out16) {
    uint8_t *g = static_cast<uint8_t *>(out16);
    if (!PlatRandomBytes(g, 16)) {
        memset(g, 0, 16);
        return 0;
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
    uint64_t bytes = 0;
    return PlatDiskFreeBytes(native, &bytes) ? bytes : 0;
}
