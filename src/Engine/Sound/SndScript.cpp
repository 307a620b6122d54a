// Script code: a sound file that is a script container. The script machine
// comes with the script module; until then the code is kept by name and a
// script ends at its first run.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndInt.h"

struct SndScriptCode {
    char16_t name[261];
    uint32_t size;
};

struct SndScriptContext {
    SndScriptCode *code;
    Vec3 position;
    float distance;
    uint32_t flags;
};

namespace {

uint32_t g_seed = 0;

}  // namespace

SndScriptCode *SndScriptCodeCreate(uint32_t size, const void *, const char16_t *name) {
    SndScriptCode *code = new SndScriptCode{};
    StrCopyW(code->name, name, 261);
    code->size = size;
    return code;
}

void SndScriptCodeClose(SndScriptCode *code) {
    delete code;
}

SndScriptContext *SndScriptContextCreate(SndScriptCode *code, const Vec3 &position, float distance, uint32_t flags) {
    ASSERT(code);
    return new SndScriptContext{code, position, distance, flags};
}

void SndScriptContextClose(SndScriptContext *context, uint32_t) {
    delete context;
}

uint32_t SndScriptRun(SndScriptContext *) {
    return 0;
}

void SndScriptSetVar(SndScriptContext *, uint32_t, int32_t) {}

void SndScriptSetPosition(SndScriptContext *context, const Vec3 &position) {
    context->position = position;
}

void SndScriptVolumeChanged(SndScriptContext *) {}

float SndScriptLevel(const SndScriptContext *) {
    return 0.0f;
}

void SndScriptReset(SndScriptContext *) {}

void SndScriptSeed(uint32_t seed) {
    g_seed = seed;
}

bool SndScriptTakeEnvChanged(SndScriptContext *) {
    return false;
}

int32_t SndScriptGetEnvPreset(const SndScriptContext *) {
    return -1;
}
