// Text at the system boundary: conversions between the program's UTF-16 and
// the system's narrow encoding (UTF-8 here), the platform formatter and the
// system's error messages.
#include <cerrno>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/RtlUtf.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

uint32_t OsWideToAnsi(char *out, const char16_t *text, int32_t outBytes) {
    ASSERT(out != nullptr);
    ASSERT(outBytes >= 0);
    if (outBytes == 0)
        return 0;
    uint32_t n = text ? UtfConvert(out, static_cast<uint32_t>(outBytes) - 1, text) : 0;
    out[n] = 0;
    return n;
}

uint32_t OsAnsiToWide(char16_t *out, const char *text, int32_t outChars) {
    ASSERT(out != nullptr);
    ASSERT(outChars >= 0);
    if (outChars == 0)
        return 0;
    uint32_t n = text ? UtfConvert(out, static_cast<uint32_t>(outChars) - 1, text) : 0;
    out[n] = 0;
    return n;
}

int OsVsnprintfA(char *out, uint32_t outChars, const char *format, va_list args) {
    return StrVsnprintfA(out, outChars, format, args);
}

int OsVsnprintfW(char16_t *out, uint32_t outChars, const char16_t *format, va_list args) {
    return StrVsnprintfW(out, outChars, format, args);
}

namespace {

// The errno behind each error number the platform layer produces; numbers
// with the platform's "unmapped errno" bit carry the errno themselves.
struct ErrnoRow {
    uint32_t win32;
    int err;
};
constexpr ErrnoRow kErrnoRows[] = {
    {2, ENOENT},    {3, ENOTDIR},       {4, EMFILE},         {5, EACCES},     {6, EBADF},     {8, ENOMEM},
    {18, ENOENT},   {32, EBUSY},        {80, EEXIST},        {87, EINVAL},    {112, ENOSPC},  {122, ERANGE},
    {145, ENOTEMPTY}, {183, EEXIST},    {206, ENAMETOOLONG}, {1117, EIO},     {1231, ENETUNREACH},
    {1232, EHOSTUNREACH},
};
constexpr uint32_t kUnmappedErrnoBit = 0x20000000u;

}  // namespace

uint32_t OsErrorGetText(uint32_t error, uint32_t outChars, char16_t *out) {
    ASSERT(outChars != 0);
    int err = -1;
    if (error & kUnmappedErrnoBit) {
        err = static_cast<int>(error & ~kUnmappedErrnoBit);
    } else {
        for (const ErrnoRow &row : kErrnoRows) {
            if (row.win32 == error) {
                err = row.err;
                break;
            }
        }
    }
    if (err < 0) {
        out[0] = 0;
        return 0;
    }
    char text[256];
    // The GNU form returns the message, which may or may not be in text.
    const char *message = strerror_r(err, text, sizeof text);
    char line[256];
    StrCopyA(line, message, sizeof line);
    for (char *p = line; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    }
    return OsAnsiToWide(out, line, static_cast<int32_t>(outChars < 0x7FFFFFFF ? outChars : 0x7FFFFFFF));
}
