// System information and language: the facts about the machine and its user
// that other modules report or decide by. Included through OsApi.h.
//
// Every probe tolerates a missing service: it leaves its field 0 or sets the
// flag bit that says it could not look. No function reports an error.
// All functions may be called from any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// The language index every module stores and compares.
// ---------------------------------------------------------------------------
enum Language : uint32_t {
    kLangEnglish = 0,
    kLangKorean = 1,
    kLangFrench = 2,
    kLangGerman = 3,
    kLangItalian = 4,
    kLangSpanish = 5,
    kLangChineseTraditional = 6,
    kLangChineseSimplified = 7,
    kLangJapanese = 8,
    kLangPolish = 9,
    kLangRussian = 10,
    kLangCount = 11,
};

// Class of the narrow code page the user's locale would use for its texts.
// Classes 2..5 are the ones whose text is wrapped without looking for spaces.
enum : uint32_t {
    kOsCodePageOther = 0,
    kOsCodePageWestern = 1,       // 1252
    kOsCodePageKorean = 2,        // 949
    kOsCodePageChineseTrad = 3,   // 950
    kOsCodePageChineseSimp = 4,   // 936
    kOsCodePageJapanese = 5,      // 932
    kOsCodePageCentralEur = 6,    // 1250
    kOsCodePageCyrillic = 7,      // 1251
};

// ---------------------------------------------------------------------------
// The system record: 92 bytes, little-endian, version 3. The auth connection
// sends it whole on every connect, so every byte is fixed; see
// docs/formats/sysinfo.md.
// ---------------------------------------------------------------------------
inline constexpr uint8_t kOsSystemInfoVersion = 3;
inline constexpr uint32_t kOsSysFlagModem = 1;          // the connection is a modem
inline constexpr uint32_t kOsSysFlagNoConnState = 2;    // the connection state was not read
inline constexpr uint32_t kOsSysFlagDvd = 4;            // a DVD drive was found
inline constexpr uint32_t kOsSysFlagNoDrives = 8;       // the disc drives were not examined

// Processor feature bits of the record.
inline constexpr uint16_t kOsCpu3DNow = 0x0001;
inline constexpr uint16_t kOsCpuCmov = 0x0002;
inline constexpr uint16_t kOsCpuEst = 0x0004;
inline constexpr uint16_t kOsCpuHtt = 0x0008;
inline constexpr uint16_t kOsCpuMmx = 0x0010;
inline constexpr uint16_t kOsCpuPsn = 0x0020;
inline constexpr uint16_t kOsCpuSse = 0x0040;
inline constexpr uint16_t kOsCpuSse2 = 0x0080;
inline constexpr uint16_t kOsCpuSse3 = 0x0100;
inline constexpr uint16_t kOsCpuTsc = 0x0200;

struct OsSystemInfo {
    uint8_t version;            // 3
    uint8_t reserved1;
    uint16_t size;              // 92
    uint8_t processorCount;
    uint8_t reserved5;
    uint16_t cpuFeatures;       // kOsCpu* bits
    uint16_t cpuMhz;            // 0 without a time-stamp counter
    uint16_t cpuSignature;      // stepping 0-3, model 4-7, family 8-11
    char cpuVendor[12];         // not terminated
    uint8_t osMajor;
    uint8_t osMinor;
    uint16_t physicalMemoryMb;
    uint32_t flags;             // kOsSysFlag* bits
    uint32_t adapterDeviceId;
    uint32_t driverBuild;
    uint32_t adapterVendorId;
    uint16_t videoMemoryMb;
    uint16_t directXVersion;
    char soundName[24];         // terminated
    char soundText[16];         // terminated
    uint32_t soundNumbers;      // (second << 16) | (first << 4) | third
};
static_assert(std::endian::native == std::endian::little, "the system record is sent as laid out in memory");
static_assert(sizeof(OsSystemInfo) == 92, "the system record is 92 bytes");
static_assert(offsetof(OsSystemInfo, processorCount) == 4);
static_assert(offsetof(OsSystemInfo, cpuFeatures) == 6);
static_assert(offsetof(OsSystemInfo, cpuMhz) == 8);
static_assert(offsetof(OsSystemInfo, cpuSignature) == 10);
static_assert(offsetof(OsSystemInfo, cpuVendor) == 12);
static_assert(offsetof(OsSystemInfo, osMajor) == 24);
static_assert(offsetof(OsSystemInfo, osMinor) == 25);
static_assert(offsetof(OsSystemInfo, physicalMemoryMb) == 26);
static_assert(offsetof(OsSystemInfo, flags) == 28);
static_assert(offsetof(OsSystemInfo, adapterDeviceId) == 32);
static_assert(offsetof(OsSystemInfo, driverBuild) == 36);
static_assert(offsetof(OsSystemInfo, adapterVendorId) == 40);
static_assert(offsetof(OsSystemInfo, videoMemoryMb) == 44);
static_assert(offsetof(OsSystemInfo, directXVersion) == 46);
static_assert(offsetof(OsSystemInfo, soundName) == 48);
static_assert(offsetof(OsSystemInfo, soundText) == 72);
static_assert(offsetof(OsSystemInfo, soundNumbers) == 88);

// Builds the record. The machine's part is measured once per process (the
// clock probe takes about 100 ms when the processor has a time-stamp
// counter); the sound fields are those stored last by OsSystemInfoSetSound.
void OsSystemInfoGet(OsSystemInfo *out);
// Called by the sound system after it opened its device. The name keeps at
// most 23 characters, the second text 15.
void OsSystemInfoSetSound(const char *name, const char *text, uint32_t first, uint32_t second, uint32_t third);

// The vendor string (12 characters, not terminated) and the 12-bit signature
// of the processor, zero when it cannot be identified.
void OsCpuIdentify(char vendor[12], uint16_t *signature);
// The processor clock in MHz from the time-stamp counter over at least
// 100 ms; the calling thread's priority is left alone. 0 without a counter.
uint32_t OsCpuMeasureMhz();

// Bytes free for the caller on the volume of path ("\" or "/" separators);
// 0 on failure.
uint64_t OsDiskFreeSpace(const char16_t *path);

// ---------------------------------------------------------------------------
// Locale answers, from the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty ("C" and "POSIX" stand for United States English).
// ---------------------------------------------------------------------------
Language OsGetUserLanguage();
uint32_t OsGetCodePageClass();
// 0 for country codes 1 and 2 (North America), 1 for 82 (Korea), else -1.
int32_t OsGetUserRegion();

// The same answers for an explicit locale name ("ko_KR.UTF-8"), for tests
// and for the diagnostic.
Language OsLanguageFromLocale(const char *locale);
uint32_t OsCodePageClassFromLocale(const char *locale);
int32_t OsRegionFromLocale(const char *locale);
// The rule over a Windows locale id: primary language in the low 10 bits,
// sublanguage in bits 10-15.
Language OsLanguageFromLcid(uint32_t lcid);

// ---------------------------------------------------------------------------
// Names and identities.
// ---------------------------------------------------------------------------
// The login name of the user, empty on failure; at most chars - 1 characters
// and a terminator.
void OsGetUserName(uint32_t chars, char16_t *out);
// The first label of the host name, at most 15 characters.
void OsGetComputerName(uint32_t chars, char16_t *out);
// 1 with a fresh random GUID (version 4, variant 10), or 0 with 16 zero
// bytes when the system has no randomness to give.
uint32_t OsCreateGuid(void *out16);
