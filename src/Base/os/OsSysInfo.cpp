// The system record and its probes: processor identification and clock,
// memory, and the sound device the sound system reported.
//
// The machine's part of the record cannot change while the program runs, so
// it is measured once (std::call_once) and copied out; the sound fields are a
// snapshot under their own lock, written once by the sound system and read by
// every record.
#include "Base/os/OsApi.h"

#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VD_HAVE_CPUID 1
#else
#define VD_HAVE_CPUID 0
#endif

#include "Platform/PlatApi.h"

namespace {

// One row per feature bit of the record: where the processor reports it.
enum CpuReg : uint8_t { kLeaf1Ecx, kLeaf1Edx };
struct CpuFeatureRow {
    CpuReg reg;
    uint8_t bit;
    uint16_t value;
};
constexpr CpuFeatureRow kCpuFeatures[] = {
    {kLeaf1Edx, 15, kOsCpuCmov}, {kLeaf1Ecx, 7, kOsCpuEst},   {kLeaf1Edx, 28, kOsCpuHtt},
    {kLeaf1Edx, 23, kOsCpuMmx},  {kLeaf1Edx, 18, kOsCpuPsn},  {kLeaf1Edx, 25, kOsCpuSse},
    {kLeaf1Edx, 26, kOsCpuSse2}, {kLeaf1Ecx, 0, kOsCpuSse3},  {kLeaf1Edx, 4, kOsCpuTsc},
};

struct CpuId {
    char vendor[12];
    uint16_t signature;
    uint16_t features;
};

CpuId ReadCpuId() {
    CpuId id{};
#if VD_HAVE_CPUID
    unsigned a, b, c, d;
    // Every x86-64 processor has the identification instruction; the EFLAGS
    // probe of older processors is not needed.
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return id;
    const unsigned maxLeaf = a;
    memcpy(id.vendor + 0, &b, 4);
    memcpy(id.vendor + 4, &d, 4);
    memcpy(id.vendor + 8, &c, 4);
    if (maxLeaf >= 1) {
        __cpuid(1, a, b, c, d);
        id.signature = static_cast<uint16_t>(a & 0xFFF);
        for (const CpuFeatureRow &row : kCpuFeatures) {
            const unsigned reg = row.reg == kLeaf1Ecx ? c : d;
            if (reg & (1u << row.bit))
                id.features |= row.value;
        }
    }
    if (memcmp(id.vendor, "AuthenticAMD", 12) == 0) {
        __cpuid(0x80000000u, a, b, c, d);
        if (a >= 0x80000001u) {
            __cpuid(0x80000001u, a, b, c, d);
            if (d & (1u << 31))
                id.features |= kOsCpu3DNow;
        }
    }
#endif
    return id;
}

#if VD_HAVE_CPUID
// A counter reading paired with a time-stamp reading taken as close together
// as the scheduler allows: of three tries, the pair with the shortest gap.
void ReadClockPair(uint64_t *tsc, uint64_t *counter) {
    uint64_t bestGap = ~0ull;
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = __rdtsc();
        const uint64_t now = PlatPerfCounter();
        const uint64_t after = __rdtsc();
        if (after - before < bestGap) {
            bestGap = after - before;
            *tsc = before + (after - before) / 2;
            *counter = now;
        }
    }
}
#endif

struct MachineInfo {
    OsSystemInfo record;  // everything but the sound fields
};

const MachineInfo &Machine() {
    static MachineInfo info;
    static std::once_flag once;
    std::call_once(once, [] {
        OsSystemInfo &r = info.record;
        memset(&r, 0, sizeof r);
        r.version = kOsSystemInfoVersion;
        r.size = sizeof(OsSystemInfo);

        const uint32_t cpus = PlatProcessorCount();
        r.processorCount = static_cast<uint8_t>(cpus > 255 ? 255 : cpus);

        const CpuId id = ReadCpuId();
        memcpy(r.cpuVendor, id.vendor, sizeof r.cpuVendor);
        r.cpuSignature = id.signature;
        r.cpuFeatures = id.features;
        if (id.features & kOsCpuTsc) {
            const uint32_t mhz = OsCpuMeasureMhz();
            r.cpuMhz = static_cast<uint16_t>(mhz > 0xFFFF ? 0xFFFF : mhz);
        }

        // No Windows version exists here: the "not found" value 0.
        r.osMajor = 0;
        r.osMinor = 0;

        if (const uint64_t bytes = PlatPhysicalMemoryBytes()) {
            const uint64_t mb = (bytes + 524288) >> 20;
            // The field is 16 bits wide: a larger machine reports the most it
            // can rather than a wrapped small number.
            r.physicalMemoryMb = static_cast<uint16_t>(mb > 0xFFFF ? 0xFFFF : mb);
        }

        // The connection-state, disc-drive, display-adapter, video-memory and
        // DirectX probes ask Windows components that do not exist here: their
        // fields stay 0 and the flags say that nothing was examined.
        r.flags = kOsSysFlagNoConnState | kOsSysFlagNoDrives;
    });
    return info;
}

struct SoundInfo {
    OsCritSect lock;
    char name[24] = {};
    char text[16] = {};
    uint32_t numbers = 0;
};

SoundInfo &Sound() {
    static SoundInfo *sound = [] {
        auto *s = new SoundInfo;  // never destroyed: any thread may build a record at exit
        OsCritInit(&s->lock);
        return s;
    }();
    return *sound;
}

void CopyBounded(char *dst, size_t dstBytes, const char *src) {
    size_t n = 0;
    if (src) {
        for (; n + 1 < dstBytes && src[n]; ++n)
            dst[n] = src[n];
    }
    memset(dst + n, 0, dstBytes - n);
}

}  // namespace

void OsCpuIdentify(char vendor[12], uint16_t *signature) {
    const OsSystemInfo &r = Machine().record;
    memcpy(vendor, r.cpuVendor, sizeof r.cpuVendor);
    *signature = r.cpuSignature;
}

uint32_t OsCpuMeasureMhz() {
#if VD_HAVE_CPUID
    if (!(ReadCpuId().features & kOsCpuTsc))
        return 0;
    // The time-stamp counter runs at a constant rate on every processor this
    // program supports, so the thread may sleep in between and needs no
    // raised priority: only the two readings must be close to their clock.
    uint64_t tsc0 = 0, tsc1 = 0, counter0 = 0, counter1 = 0;
    ReadClockPair(&tsc0, &counter0);
    do {
        PlatSleepMs(100);
        ReadClockPair(&tsc1, &counter1);
    } while (counter1 - counter0 < kPlatPerfFrequency / 10);
    // MHz = cycles per microsecond, truncated after adding 0.1 MHz; the
    // elapsed time e is in 100-ns units, so cycles/us = 10 x cycles / e.
    const uint64_t e = counter1 - counter0;
    const uint64_t cycles = tsc1 - tsc0;
    return static_cast<uint32_t>((cycles * 10 + e / 10) / e);
#else
    return 0;
#endif
}

void OsSystemInfoGet(OsSystemInfo *out) {
    *out = Machine().record;
    SoundInfo &s = Sound();
    OsCritLock lock(&s.lock);
    memcpy(out->soundName, s.name, sizeof out->soundName);
    memcpy(out->soundText, s.text, sizeof out->soundText);
    out->soundNumbers = s.numbers;
}

void OsSystemInfoSetSound(const char *name, const char *text, uint32_t first, uint32_t second, uint32_t third) {
    SoundInfo &s = Sound();
    OsCritLock lock(&s.lock);
    CopyBounded(s.name, sizeof s.name, name);
    CopyBounded(s.text, sizeof s.text, text);
    s.numbers = (second << 16) | (first << 4) | third;
}
