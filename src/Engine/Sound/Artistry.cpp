// The binding of the optional adaptive-music library: found through the
// registry, loaded through the platform's loader, eight entry points bound
// by name, and a playback interface of tokens so that a stream that outlived
// its playback reads nothing.
#include <atomic>

#include "Base/os/OsApi.h"
#include "Base/os/OsReg.h"
#include "Base/os/Path.h"
#include "Engine/Sound/SndInt.h"
#include "Platform/Audio/PlatArtistry.h"

namespace {

constexpr uint32_t kArtistryPathChars = 512;

using InitializeProc = int32_t (*)();
using DestroyProc = void (*)();
using StartProc = int32_t (*)(const uint32_t *block);
using StopProc = void (*)();
using GetFormatProc = int32_t (*)(void *format);
using GetDataProc = uint32_t (*)(void *buffer, uint32_t bytes);
using GetVolumeProc = int32_t (*)();

// The entry points in the order they are bound.
constexpr const char *kArtistryExports[8] = {"ArtistryInitialize", "ArtistryDestroy",   "ArtistrySetLogging",
                                             "ArtistryStart",      "ArtistryStop",      "ArtistryGetFormat",
                                             "ArtistryGetData",    "ArtistryGetVolume"};
enum { kInitialize, kDestroy, kSetLogging, kStart, kStop, kGetFormat, kGetData, kGetVolume };

// The state and tokens are read by the sound thread and written by the
// decode thread, hence atomic; the entry points are bound before the decode
// thread lets any stream open and forgotten after the streams are gone.
struct ArtistryBinding {
    PlatArtistryModule *module = nullptr;
    void *entry[8] = {};
    std::atomic<uint32_t> state{kArtistryNone};
    std::atomic<uint32_t> tokens{0};
    std::atomic<uint32_t> current{0};
    ArtistryStartBlock block{{1, 0, 0, 0, 0, 0}};
};

ArtistryBinding &TheArtistry() {
    static ArtistryBinding *binding = new ArtistryBinding;  // never destroyed: the decode thread may outlive statics
    return *binding;
}

template <class Proc>
Proc ArtistryEntry(int which) {
    return reinterpret_cast<Proc>(TheArtistry().entry[which]);
}

bool ArtistryBind() {
    ArtistryBinding &b = TheArtistry();
    for (int i = 0; i < 8; ++i) {
        b.entry[i] = PlatArtistryGetProcAddress(b.module, kArtistryExports[i]);
        if (!b.entry[i])
            return false;
    }
    return true;
}

// The library file in the folder that the music product wrote into the
// registry, in the ANSI code page; false when no folder is named or the
// name does not fit.
bool ArtistryReadPath(char *out, uint32_t outBytes) {
    char16_t folder[kArtistryPathChars];
    OsRegReadSoftwareString(u"DirectSong", u"MusicPath", folder, kArtistryPathChars);
    if (!folder[0])
        return false;
    char16_t path[kArtistryPathChars];
    if (!PathCombine(path, folder, u"ds_Vendral.dll", kArtistryPathChars))
        return true;  // named, but no file can be found there: a failed load
    OsWideToAnsi(out, path, static_cast<int32_t>(outBytes));
    return true;
}

}  // namespace

ArtistryStartBlock &ArtistryGetStartBlock() {
    return TheArtistry().block;
}

bool ArtistryLoad() {
    ArtistryBinding &b = TheArtistry();
    b.state = kArtistryNone;
    char path[kArtistryPathChars] = {};
    if (!ArtistryReadPath(path, sizeof path)) {
        ArtistryUnload();
        return false;
    }
    b.state = kArtistryFailed;
    b.module = path[0] ? PlatArtistryLoadLibrary(path) : nullptr;
    if (b.module && ArtistryBind() && ArtistryEntry<InitializeProc>(kInitialize)() != 0) {
        b.state = kArtistryReady;
        return true;
    }
    ArtistryUnload();
    return false;
}

void ArtistryUnload() {
    ArtistryBinding &b = TheArtistry();
    if (DestroyProc destroy = ArtistryEntry<DestroyProc>(kDestroy))
        destroy();
    for (void *&entry : b.entry)
        entry = nullptr;
    b.current = 0;
    if (b.module) {
        PlatArtistryFreeLibrary(b.module);
        b.module = nullptr;
    }
    if (b.state != kArtistryFailed)
        b.state = kArtistryNone;
}

uint32_t ArtistryOpen(const ArtistryStartBlock &block) {
    ArtistryBinding &b = TheArtistry();
    StartProc start = ArtistryEntry<StartProc>(kStart);
    if (!start || start(block.word) == 0)
        return 0;
    const uint32_t token = b.tokens.fetch_add(1) + 1;
    b.current = token;
    b.state = kArtistryPlaying;
    return token;
}

void ArtistryClose(uint32_t token) {
    ArtistryBinding &b = TheArtistry();
    if (token == 0 || token != b.current)
        return;
    ASSERT(ArtistryEntry<StopProc>(kStop));
    ArtistryEntry<StopProc>(kStop)();
    b.current = 0;
    b.state = kArtistryReady;
}

bool ArtistryReadFormat(uint32_t token, SndWaveFormat *format) {
    if (token == 0 || token != TheArtistry().current)
        return false;
    ASSERT(ArtistryEntry<GetFormatProc>(kGetFormat) && format);
    return ArtistryEntry<GetFormatProc>(kGetFormat)(format) != 0;
}

uint32_t ArtistryRead(uint32_t token, void *buffer, uint32_t size) {
    if (token == 0 || token != TheArtistry().current)
        return 0;
    GetDataProc getData = ArtistryEntry<GetDataProc>(kGetData);
    ASSERT(getData);
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    uint32_t done = 0;
    while (done < size) {
        const uint32_t got = getData(bytes + done, size - done);
        if (got == 0)
            break;
        // A library that claims more than it was offered would make the
        // next call write past the buffer.
        done += got < size - done ? got : size - done;
    }
    return done;
}

int32_t ArtistryReadVolume(uint32_t token) {
    if (token == 0 || token != TheArtistry().current)
        return 0;
    ASSERT(ArtistryEntry<GetVolumeProc>(kGetVolume));
    return ArtistryEntry<GetVolumeProc>(kGetVolume)();
}

uint32_t ArtistryGetStatus() {
    return TheArtistry().state;
}
