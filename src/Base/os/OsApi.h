// The operating-system layer: the thinnest wrappers between the program and
// its host for locks, the high-resolution counter, calendar conversions and
// the process command line; with system information and language, paths and
// folders, keyboard and mouse input and the registry from their own headers.
#pragma once

#include "Base/os/OsClipboard.h"
#include "Base/os/OsInput.h"
#include "Base/os/OsLock.h"
#include "Base/os/OsPath.h"
#include "Base/os/OsReg.h"
#include "Base/os/OsSys.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Platform/PlatApi.h"

// ---------------------------------------------------------------------------
// Critical sections: the program's one lock primitive. Recursive, no
// time-out; a bounded try-enter serves the crash path only. The owner embeds
// the section in what it guards and calls OsCritInit before first use and
// OsCritDestroy after last use.
// ---------------------------------------------------------------------------
struct OsCritSect {
    PlatMutex mutex;
};

OsCritSect *OsCritInit(OsCritSect *section);
void OsCritDestroy(OsCritSect *section);
void OsCritEnter(OsCritSect *section);
void OsCritLeave(OsCritSect *section);
// Only for the crash path, which must never wait on a lock the failing
// thread may hold: enters when the section is free within waitMs.
bool OsCritTryEnterFor(OsCritSect *section, uint32_t waitMs);

// A section owned by an object: initialised with it, destroyed with it.
class COsCritSect {
public:
    COsCritSect() { OsCritInit(&m_section); }
    ~COsCritSect() { OsCritDestroy(&m_section); }
    COsCritSect(const COsCritSect &) = delete;
    COsCritSect &operator=(const COsCritSect &) = delete;
    OsCritSect *Get() { return &m_section; }

private:
    OsCritSect m_section;
};

// Holds a section for one scope.
class OsCritLock {
public:
    explicit OsCritLock(OsCritSect *section) : m_section(section) { OsCritEnter(section); }
    ~OsCritLock() { OsCritLeave(m_section); }
    OsCritLock(const OsCritLock &) = delete;
    OsCritLock &operator=(const OsCritLock &) = delete;

private:
    OsCritSect *m_section;
};

// ---------------------------------------------------------------------------
// High-resolution counter (frame pacing, frame-time measurement).
// ---------------------------------------------------------------------------
uint64_t OsPerfCounterGet();
uint64_t OsPerfCounterToMs(uint64_t ticks);
// Only the low 32 bits of the microsecond count are returned.
uint32_t OsPerfCounterToUs(uint64_t ticks);

// ---------------------------------------------------------------------------
// Calendar. File times count 100-ns intervals since 1601-01-01 00:00 UTC.
// ---------------------------------------------------------------------------
struct OsDate {
    uint32_t year;       // four digits
    uint32_t month;      // 1..12
    uint32_t day;        // 1..31
    uint32_t dayOfWeek;  // 0 = Sunday .. 6
    uint32_t hour;       // 0..23
    uint32_t minute;
    uint32_t second;
};
static_assert(sizeof(OsDate) == 28, "OsDate is seven 32-bit fields");

// Clock format of the user's locale: 4 = hours with a leading zero,
// 1 = 24-hour clock, 2 = AM/PM marker (never together with 1).
inline constexpr uint32_t kOsTimeLeadingZero = 4;
inline constexpr uint32_t kOsTime24Hour = 1;
inline constexpr uint32_t kOsTimeAmPm = 2;
uint32_t OsTimeFormatFlags();
// The same rule applied to a Windows-style format string ("HH:mm:ss").
uint32_t OsTimeFormatFlagsFromPattern(const char16_t *pattern);

// 0 when the date is not a valid calendar date; the day of the week is ignored.
uint64_t OsDateToFileTime(const OsDate &date);
void OsFileTimeToDate(OsDate *out, uint64_t fileTime);
void OsFileTimeToLocalDate(OsDate *out, uint64_t fileTime);
// Server dates: low 16 bits days since 1900-01-01, high 16 bits minutes of
// that day.
uint64_t OsPackedDateToFileTime(uint32_t packed);

// Every user may replace the file. On this platform that would let any local
// user swap the program's files, so it deliberately changes nothing.
void OsFileGrantAll(const char16_t *path);

// ---------------------------------------------------------------------------
// The process command line as one UTF-16 string with Windows quoting, built
// from argv once at start-up (before any thread starts) and read-only after.
// ---------------------------------------------------------------------------
struct OsCmdLine {
    uint32_t owned;  // 1 when text was allocated here and is freed at exit
    char16_t *text;
    int argc;        // the argument vector it was built from, kept so that a
    char **argv;     // secret option can be overwritten in place after parsing
};

void OsCmdLineInit(int argc, char **argv);
const char16_t *OsCmdLineGet();
const OsCmdLine &OsCmdLineRecord();
void OsCmdLineRelease();

// ---------------------------------------------------------------------------
// Text at the system boundary. The narrow system encoding is UTF-8, fixed,
// whatever the locale. Any thread may call these.
// ---------------------------------------------------------------------------
// UTF-16 to UTF-8 (a surrogate pair becomes one four-byte sequence, a lone
// surrogate U+FFFD). Text that does not fit is cut at a whole character and
// terminated. Returns the bytes written before the terminator; with outBytes
// 0 nothing is written. REQUIRES: out not null, outBytes >= 0.
uint32_t OsWideToAnsi(char *out, const char16_t *text, int32_t outBytes);
// UTF-8 to UTF-16 (malformed bytes become U+FFFD); the same rules in
// characters. REQUIRES: out not null, outChars >= 0.
uint32_t OsAnsiToWide(char16_t *out, const char *text, int32_t outChars);

// The platform's bounded formatter: characters written, or a negative value
// when the text was cut (the output is terminated all the same).
int OsVsnprintfA(char *out, uint32_t outChars, const char *format, va_list args);
int OsVsnprintfW(char16_t *out, uint32_t outChars, const char16_t *format, va_list args);

// The system's message for an error number of PlatGetLastError, on one line
// (carriage returns and line feeds become blanks). Returns its characters;
// 0 and an empty text for a number the system has no message for.
// REQUIRES: outChars > 0.
uint32_t OsErrorGetText(uint32_t error, uint32_t outChars, char16_t *out);

// ---------------------------------------------------------------------------
// Files and folders. Inside the program "\" is the path separator; these
// wrappers translate it to "/" on the way out and back on the way in, and
// nowhere else. A path that would have to be cut to fit a buffer fails
// instead of naming another file. Results and last errors (PlatGetLastError)
// are those of the Win32 calls they stand for.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kOsMaxPath = 260;

// Program path <-> system path. False when the result does not fit.
bool OsPathToNative(const char16_t *path, char *out, size_t outBytes);
bool OsPathFromNative(const char *native, char16_t *out, uint32_t outChars, uint32_t *length);

// module must be null (the program itself). Returns the characters written;
// outChars when the path was cut (last error 122).
uint32_t OsModuleGetFileName(const void *module, char16_t *out, uint32_t outChars);
// The absolute, normalised form of path ("." and ".." resolved without
// following links). Returns its length, or the size needed (terminator
// included) when out is too small, out then untouched. filePart, when given,
// points at the last component in out (null when the path ends in "\").
uint32_t OsPathGetFullName(const char16_t *path, uint32_t outChars, char16_t *out, char16_t **filePart);
// The temporary folder ($TMPDIR or /tmp) with a trailing "\"; the same
// results as OsPathGetFullName.
uint32_t OsDirGetTemp(uint32_t outChars, char16_t *out);
// The documents folder ($XDG_DOCUMENTS_DIR or ~/Documents), created when
// missing. out holds kOsMaxPath characters.
bool OsDirGetPersonal(uint32_t outChars, char16_t *out);
uint32_t OsDirGetCurrent(uint32_t outChars, char16_t *out);
bool OsDirSetCurrent(const char16_t *path);
// REQUIRES for both: the security argument is null (no such thing here).
bool OsDirCreate(const char16_t *path, const void *security);
bool OsDirRemove(const char16_t *path);

inline constexpr uint32_t kOsAttrReadOnly = 0x01;
inline constexpr uint32_t kOsAttrHidden = 0x02;
inline constexpr uint32_t kOsAttrDirectory = 0x10;
inline constexpr uint32_t kOsAttrArchive = 0x20;
inline constexpr uint32_t kOsAttrNormal = 0x80;
inline constexpr uint32_t kOsInvalidAttributes = 0xFFFFFFFFu;
// Directory, read-only (no write permission) or normal.
uint32_t OsFileGetAttributes(const char16_t *path);
// Only the read-only bit has a meaning: it takes or gives write permission.
bool OsFileSetAttributes(const char16_t *path, uint32_t attributes);

// Find data of one directory entry; times are FILETIMEs (UTC).
struct OsFindData {
    uint32_t attributes;
    uint64_t creationTime;  // the birth time where the file system keeps one, else the last write
    uint64_t lastAccessTime;
    uint64_t lastWriteTime;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t reserved0;
    uint32_t reserved1;
    char16_t name[kOsMaxPath];
    char16_t shortName[14];  // no short names here: always empty
};
struct OsFind;
// pattern: a folder, "\" and a name pattern with * and ? ("*.*" matches every
// name); names compare case-sensitively. Entries whose names do not fit
// kOsMaxPath are skipped. Null when nothing matches (last error 2) or the
// folder is missing (3). OsFindNext returns false at the end (last error 18).
OsFind *OsFindFirst(const char16_t *pattern, OsFindData *data);
bool OsFindNext(OsFind *find, OsFindData *data);
void OsFindClose(OsFind *find);

// Access, share, disposition and flag values of the Win32 file calls.
inline constexpr uint32_t kOsGenericRead = 0x80000000u;
inline constexpr uint32_t kOsGenericWrite = 0x40000000u;
inline constexpr uint32_t kOsShareRead = 1;
inline constexpr uint32_t kOsShareWrite = 2;
inline constexpr uint32_t kOsShareDelete = 4;
inline constexpr uint32_t kOsCreateNew = 1;
inline constexpr uint32_t kOsCreateAlways = 2;
inline constexpr uint32_t kOsOpenExisting = 3;
inline constexpr uint32_t kOsOpenAlways = 4;
inline constexpr uint32_t kOsTruncateExisting = 5;
inline constexpr uint32_t kOsFlagWriteThrough = 0x80000000u;

using OsFileHandle = int;
inline constexpr OsFileHandle kOsInvalidFile = -1;
// Share modes hold between every opener of the file, in this process and in
// others: an open whose access another opener denies, or which denies an
// access another opener has, fails with a sharing violation (32). Creation
// with kOsAttrReadOnly in flags makes a read-only file. Opening a folder
// fails with access denied. On success the last error is 183 when an
// always-disposition found the file, else 0.
// REQUIRES: security and templateFile null.
OsFileHandle OsFileCreate(const char16_t *path, uint32_t access, uint32_t share, const void *security,
                          uint32_t disposition, uint32_t flags, const void *templateFile);
bool OsFileClose(OsFileHandle file);
bool OsFileDelete(const char16_t *path);
// Fails when to exists (183), as MoveFile does; also across file systems.
bool OsFileMove(const char16_t *from, const char16_t *to);
