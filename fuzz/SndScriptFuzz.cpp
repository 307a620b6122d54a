// The sound-script loader and interpreter over any bytes: a chunk file is
// loaded as a script file; any other input is the byte code of a script with
// a few strings. Sound is off, so every play gets an empty handle. Each run
// returns a wait in 1..300000, 500 (waiting for sounds), 100 or 0, and the
// first byte also picks the owner's flags and the random seed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

// "s0", "sub/s1" and an empty string, as UTF-16LE.
constexpr uint8_t kStrings[] = {'s', 0, '0', 0, 0, 0, 's', 0, 'u', 0, 'b', 0, '/', 0, 's', 0, '1', 0, 0, 0, 0, 0};

void Put32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    std::vector<uint8_t> file;
    if (size && RiffGetType(static_cast<uint32_t>(size), data) != 0) {
        file.assign(data, data + size);
    } else {
        file = {'f', 'f', 'v', 'r', 8};
        Put32(&file, 1);
        Put32(&file, sizeof kStrings);
        file.insert(file.end(), kStrings, kStrings + sizeof kStrings);
        Put32(&file, 2);
        Put32(&file, static_cast<uint32_t>(size));
        file.insert(file.end(), data, data + size);
    }
    // An exactly sized copy, so a read past the data is caught.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(file.size(), 0));
    memcpy(bytes, file.data(), file.size());
    HRiff riff = RiffOpen(kRiffInPlace, static_cast<uint32_t>(file.size()), bytes);
    if (riff) {
        char16_t name[3];
        FileIdToName(7, name);
        HSndScriptCode code = SndScriptCodeLoad(name, riff);
        HandleClose(HandleOf(riff));
        const uint8_t pick = size ? data[0] : 0;
        const uint32_t owners[4] = {0, kSndNoHandle, kSndRaisedPriority | kSndLevelMeter,
                                    kSndNoHandle | kSndMusicPlayToEnd | kSndLoop};
        SndScriptSeed(pick * 2654435761u);
        HSndScriptContext context = SndScriptContextCreate(code, Vec3{1, 2, 3}, 0.0f, owners[pick & 3]);
        for (int run = 0; run < 8; ++run) {
            const uint32_t wait = SndScriptRun(context);
            Check(wait <= 300000 || wait == 0);
            SndScriptSetVar(context, pick, run);
            (void)SndScriptTakeEnvChanged(context);
        }
        if (pick & 4)
            SndScriptStop(context, 10);
        else
            SndScriptRestart(context);
        Check(SndScriptRun(context) <= 300000);
        HandleClose(HandleOf(context));
        HandleClose(HandleOf(code));
    }
    MemFree(bytes);
    // Frees the variables the scripts made.
    SndShutdown();
    return 0;
}
