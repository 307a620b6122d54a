// The sound system's settings, start and end.
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"

#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"

namespace {

// Read by the scripts; cleared at every start.
constexpr uint32_t kVarStarted = 0x30001F5E;

struct GlobalVar {
    uint32_t id;
    int32_t value;
};

struct SoundState {
    uint32_t deviceType = kSndDeviceAuto;
    uint32_t focused = 0;
    std::vector<GlobalVar> globals;
};
SoundState &State() {
    static SoundState *state = new SoundState;  // never destroyed: read at exit
    return *state;
}

// Reads a file whole to see that it is there; false when it cannot be read.
bool ReadableFile(const char16_t *fileName) {
    uint32_t error = 0;
    HFile file = FileOpen(fileName, kFileRead, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return true;
}

}  // namespace

void SndSetDeviceType(uint32_t type) {
    State().deviceType = type;
}

void SndInit(uint32_t) {
    SndSetGlobalVar(kVarStarted, 0);
    if (State().deviceType == kSndDeviceOff)
        return;  // sound off: the null device, by request
    // The sound kit, DirectSound and silent devices come with the sound
    // module; until then every device choice fails to start.
    LogPrintf(2, "Sound failed to init");
    SndShutdown();
}

void SndShutdown() {
    State().globals.clear();
}

uint32_t SndIsOff() {
    return 1;
}

void SndLoadCategories(const char16_t *fileName) {
    ASSERT(fileName);
    // Sound switched off by the user has no categories to set: a missing file
    // is nothing to report then.
    if (!fileName[0] || State().deviceType == kSndDeviceOff)
        return;
    // The keys of a readable table are applied by the category module of
    // the sound module.
    if (ReadableFile(fileName))
        return;
    // A pseudo name is two code units of an archive id, not text: name the id.
    char16_t shown[16];
    if (const uint32_t id = FileIdFromName(fileName)) {
        StrPrintfW(shown, 16, u"#%u", id);
        fileName = shown;
    }
    LogPrintf(2, "Sound: Failed to load category init file %S", fileName);
}

void SndLoadEnvironments(const char16_t *fileName) {
    ASSERT(fileName);
    if (fileName[0] && State().deviceType != kSndDeviceOff)
        ReadableFile(fileName);
}

void SndSetFocus(uint32_t focused) {
    State().focused = focused;
}

uint32_t SndGetFocus() {
    return State().focused;
}

void SndSetGlobalVar(uint32_t id, int32_t value) {
    for (GlobalVar &var : State().globals) {
        if (var.id == id) {
            var.value = value;
            return;
        }
    }
    State().globals.push_back({id, value});
}

int32_t SndGetGlobalVar(uint32_t id) {
    for (const GlobalVar &var : State().globals) {
        if (var.id == id)
            return var.value;
    }
    return 0;
}

uint32_t SndGlobalVarCount() {
    return static_cast<uint32_t>(State().globals.size());
}

#if VD_TEST_BUILD
void SndResetForTest() {
    State() = SoundState{};
    SndObjectsResetForTest();
}
#endif
