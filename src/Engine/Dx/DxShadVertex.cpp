// Vertex shaders by key: the shaders the back end generates for the
// vertex-shader path, found by an 84-byte key, and the CPU-side shadow of
// the constant registers they read, copied to the hardware registers through
// each shader's constant map before a draw.
#include <cstddef>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/DxInt.h"

namespace {

// The values 0x10 and 0x40 are the normal and diffuse bits of a Direct3D 8 vertex format; the
// number of texture coordinate sets sits in bits 8 to 11 of the same word.
constexpr uint32_t kFvfNormal = 0x10;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kImplDualLight = 0x800;
constexpr uint32_t kImplFarPlane = 0x8000;
// Most registers gathered for one upload in DxShadSetVertexConstants. It also sizes the buffer
// there, so a run has to be sent before it can grow past this.
constexpr uint32_t kMaxRun = 15;

// A zero mask marks a table that is not set up yet, so repeated calls cost two tests. The tables
// link an entry through different members, which lets one entry sit in both at once.
void InitTables(DxShadDevice &s) {
    if (!s.keyTable.mask)
        HashInitialize(&s.keyTable, offsetof(DxShaderEntry, keyLink), 8);
    if (!s.programTable.mask)
        HashInitialize(&s.programTable, offsetof(DxShaderEntry, programLink), 8);
}

uint32_t DxShadKeyHash(const DxShaderKey &key) {
    return HashBytes(&key, sizeof key);
}
uint32_t ProgramHash(int32_t programId) {
    return HashBytes(&programId, sizeof programId);
}

// Undoes CreateEntry. The key is read to decide about the second table, so both removals come
// before the delete.
void FreeEntry(DxDevice *device, DxShaderEntry *e) {
    if (e->handle && device->d3dDevice)
        device->d3dDevice->DeleteVertexShader(e->handle);
    // DxShadGetVertexShader compares the cached entry's key before it looks anything up, so a
    // pointer left here would be read after the delete.
    if (device->drawState.entry == e)
        device->drawState.entry = nullptr;
    // A later shader could receive the same handle value. With the old value still cached it would
    // be taken as already set, and SetVertexShader would be skipped.
    if (e->handle && device->drawState.vertexShader == e->handle)
        device->drawState.vertexShader = 0;
    HashRemove(&device->shad.keyTable, e);
    if (e->key.vertexProgramId != -1)
        HashRemove(&device->shad.programTable, e);
    delete e;
}

// One attempt: the tokens and map of the key (with the lights it still has)
// and the device's answer.
HRESULT Generate(DxDevice *device, DxShaderEntry *e, const DxShaderKey &key, uint32_t materialPresent,
                 const CArray<uint32_t> &declaration) {
    // Retries reuse the entry, so the output of the refused attempt is dropped first; the map has
    // to match the shader behind the handle.
    ArrayTruncate(&e->tokens, 0);
    ArrayTruncate(&e->constantMap, 0);
    DxShaderGenCreate(device->record.capsFlags, &key, materialPresent, &e->tokens, &e->constantMap,
                      &e->constantFlags);
    DWORD handle = 0;
    const HRESULT hr = device->d3dDevice->CreateVertexShader(
        reinterpret_cast<const DWORD *>(declaration.data), reinterpret_cast<const DWORD *>(e->tokens.data), &handle,
        0);
    e->handle = SUCCEEDED(hr) ? handle : 0;
    return hr;
}

// When the device refuses a shader, lights are given up one at a time: point lights first, then
// directional ones down to one. With 3 directional and 1 point light the attempts are 3/1, 3/0,
// 2/0 and 1/0. A null return means nothing was stored in the tables.
DxShaderEntry *CreateEntry(DxDevice *device, const DxShaderKey &key, uint32_t hash, uint32_t materialPresent) {
    auto *e = new DxShaderEntry{};
    // The entry keeps the full key even if fewer lights end up in the shader, so the next draw
    // with that key finds it and does not repeat the refused attempts.
    e->key = key;
    CArray<uint32_t> declaration;
    DxShadBuildDeclaration(device, key.fvf, &declaration);
    DxShaderKey reduced = key;
    HRESULT hr = Generate(device, e, reduced, materialPresent, declaration);
    while (FAILED(hr)) {
        if (reduced.pointLights)
            --reduced.pointLights;
        else if (reduced.dirLights >= 2)
            --reduced.dirLights;
        else
            break;
        hr = Generate(device, e, reduced, materialPresent, declaration);
    }
    if (FAILED(hr)) {
        LogPrintf(2,
                  "Error creating shader: 0x%x fvf, %u dir lights, %u point lights, haze mode: %u, dual light: %s, "
                  "skinned: %s",
                  key.fvf, reduced.dirLights, reduced.pointLights, key.hazeMode, key.dualLight ? "on" : "off",
                  (key.fvf & 0xE) == 6 ? "true" : "false");
        // Two 32-bit values in hex with prefixes, brackets and spaces take at most 24 characters,
        // so 26 per stage is enough for seven stages and the terminator.
        char line[7 * 26 + 1];
        uint32_t used = 0;
        for (uint32_t k = 0; k < kDxShadStages; ++k)
            used += uint32_t(StrPrintfA(line + used, sizeof line - used, "[0x%x 0x%x] ", key.texCoordIndex[k],
                                        key.texTransformFlags[k]));
        LogPrintf(2, "%s", line);
        delete e;
        DxCheckResult(hr, "DxShad", 2290);
        return nullptr;
    }
    DxShadDevice &s = device->shad;
    HashInsert(&s.keyTable, e, hash);
    if (key.vertexProgramId != -1) {
        HashInsert(&s.programTable, e, ProgramHash(key.vertexProgramId));
        DxCallbacks().idCreated(device->id, 10, uint32_t(key.vertexProgramId));
    }
    return e;
}

}  // namespace

// Direct3D derives each element's offset from the order of the tokens, so they must follow the
// vertex layout. Format 0x152 gives position at byte 0, normal at 12, diffuse at 24 and one
// coordinate set at 28, 36 bytes in total.
void DxShadBuildDeclaration(DxDevice *device, uint32_t fvf, CArray<uint32_t> *tokens) {
    ArrayTruncate(tokens, 0);
    ArrayPush(tokens, D3DVSD_STREAM(0));
    const uint32_t position = fvf & 0xE;
    DX_ASSERT(position == 2 || position == 6, "DxShad", 2330, "vertex format without a plain or one-blend position");
    ArrayPush(tokens, D3DVSD_REG(0, D3DVSDT_FLOAT3));
    // The single blend value of this format holds four packed bytes. Devices without UBYTE4 read
    // them as a colour, scaled to 0..1; DxShadReset stores a matching factor in register 74.
    if (position == 6)
        ArrayPush(tokens, D3DVSD_REG(2, (device->record.capsFlags & kDxCapsUbyte4) ? D3DVSDT_UBYTE4
                                                                                     : D3DVSDT_D3DCOLOR));
    if (fvf & kFvfNormal)
        ArrayPush(tokens, D3DVSD_REG(3, D3DVSDT_FLOAT3));
    if (fvf & kFvfDiffuse)
        ArrayPush(tokens, D3DVSD_REG(5, D3DVSDT_D3DCOLOR));
    const uint32_t sets = (fvf >> 8) & 0xF;
    for (uint32_t i = 0; i < sets; ++i)
        ArrayPush(tokens, D3DVSD_REG(7 + i, D3DVSDT_FLOAT2));
    ArrayPush(tokens, D3DVSD_END);
}

// Selects and sets the shader for a draw and returns the constant flags of its entry. If no shader
// can be made it returns 0 and leaves the entry and handle in state as they were.
uint32_t DxShadGetVertexShader(DxDevice *device, DxDrawState *state, uint32_t fvf, uint32_t implementationFlags,
                               uint32_t materialPresent, int32_t vertexProgramId) {
    DxShaderKey key;
    // Keys are hashed and compared as raw bytes, so any padding has to be zero as well.
    memset(&key, 0, sizeof key);
    key.dualLight = (implementationFlags & kImplDualLight) ? 1 : 0;
    key.fvf = fvf;
    // Fog switched off wins over haze: 2 is no fog, 1 is fog with haze, 0 is fog alone.
    key.hazeMode = !device->fogEnabled ? 2 : device->hazeEnabled ? 1 : 0;
    key.dirLights = state->dirLightCount;
    key.pointLights = state->pointLightCount;
    key.farPlane = (implementationFlags & kImplFarPlane) ? 1 : 0;
    // One less than the stage count is taken from the state: a count of 3 copies stages 0 and 1,
    // and the rest get their own index and no transform. A larger count is cut to kDxShadStages,
    // and a missing array means nothing is copied.
    uint32_t copied = state->stageCount ? state->stageCount - 1 : 0;
    if (copied > kDxShadStages || !state->texCoordIndex || !state->texTransformFlags)
        copied = state->texCoordIndex && state->texTransformFlags ? kDxShadStages : 0;
    for (uint32_t k = 0; k < kDxShadStages; ++k) {
        key.texCoordIndex[k] = k < copied ? state->texCoordIndex[k] : k;
        key.texTransformFlags[k] = k < copied ? state->texTransformFlags[k] : 0;
    }
    key.vertexProgramId = vertexProgramId;
    // Without a normal there is nothing to light. Clearing the light fields lets draws that differ
    // only in lights share one shader.
    if (!(fvf & kFvfNormal))
        key.dualLight = key.dirLights = key.pointLights = 0;

    // Consecutive draws often repeat a key, and this comparison then saves the hash and the table
    // search.
    DxShaderEntry *e = state->entry;
    if (!e || memcmp(&e->key, &key, sizeof key) != 0) {
        DxShadDevice &s = device->shad;
        InitTables(s);
        const uint32_t hash = DxShadKeyHash(key);
        e = HashFind(&s.keyTable, hash, [&](const DxShaderEntry *x) { return !memcmp(&x->key, &key, sizeof key); });
        if (!e)
            e = CreateEntry(device, key, hash, materialPresent);
        if (!e)
            return 0;
        state->entry = e;
    }
    if (e->handle != state->vertexShader) {
        DxCheckResult(device->d3dDevice->SetVertexShader(e->handle), "DxShad", 2410);
        state->vertexShader = e->handle;
    }
    return e->constantFlags;
}

// Writes the CPU copy only; hardware registers change in DxShadSetVertexConstants. The array grows
// to at least kDxShadShadowRegisters, or to reg + 1 if that is more.
void DxShadSetConstant(DxDevice *device, uint32_t reg, const float value[4]) {
    CArray<DdiVec4> &shadow = device->shaderShadow;
    if (shadow.count < kDxShadShadowRegisters || reg >= shadow.count)
        ArraySetCount(&shadow, reg + 1 > kDxShadShadowRegisters ? reg + 1 : kDxShadShadowRegisters, 1);
    memcpy(shadow.data[reg].v, value, 16);
}

void DxShadSetConstants(DxDevice *device, uint32_t reg, uint32_t count, const float *values) {
    for (uint32_t i = 0; i < count; ++i)
        DxShadSetConstant(device, reg + i, values + 4 * i);
}

void DxShadReset(DxDevice *device) {
    DxShadDevice &s = device->shad;
    // What the device holds is unknown here (a reset device has the
    // defaults, a kept one what the last pass left): every state a pass may
    // set counts as set to an unknown value, so the next pass sets its own
    // and puts the others back to their defaults.
    for (uint32_t k = 0; k < kDxShadStages; ++k) {
        s.stageMask[k] = ~kDxShadTssInvalid;
        for (uint32_t &v : s.stageValue[k])
            v = kDxShadUnknown;
    }
    s.rsMask[0] = ~kDxShadRs0Invalid;
    s.rsMask[1] = ~kDxShadRs1Invalid;
    for (uint32_t &v : s.rsValue)
        v = kDxShadUnknown;
    s.fogColorValid = 0;
    memset(device->pixelConstants, 0, sizeof device->pixelConstants);
    // The hardware vertex registers are unknown too: a pattern no upload
    // matches, so the next upload of every register is sent.
    memset(device->vertexConstants, 0xFF, sizeof device->vertexConstants);
    if (!s.records.count && s.records.capacity < 512)
        ArrayGrow(&s.records, 512, 0);
    if (device->shaderShadow.count < kDxShadShadowRegisters)
        ArraySetCount(&device->shaderShadow, kDxShadShadowRegisters, 1);
    // Byte index 5 arrives as 5.0 from UBYTE4 and as 5/255 from a colour. Times 3 and 768 these
    // become 15 and about 15.06, the same whole number.
    const float skin = (device->record.capsFlags & kDxCapsUbyte4) ? 3.0f : 768.0f;
    const float fixed[4][4] = {{0.0f, 0.5f, 1.0f, 2.0f}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, {skin, skin, skin, skin}};
    DxShadSetConstants(device, 71, 4, &fixed[0][0]);
    const float factor[4] = {1, 1, 1, 1};
    DxShadSetConstant(device, 70, factor);
}

// Sources below kDxShadNamedBase index the shadow directly. Above it the remainder is an id,
// looked up in the caller's list first, then in the device table; an id in neither reads as zeros.
void DxShadLookupConstant(uint32_t source, const float (*shadow)[4], const DdiShaderConstEntry *list, uint32_t count,
                          uint32_t deviceCount, const DdiVec4 *deviceTable, float out[4]) {
    if (source < kDxShadNamedBase) {
        memcpy(out, shadow[source], 16);
        return;
    }
    const uint32_t id = source - kDxShadNamedBase;
    if (const DdiShaderConstEntry *own = DxFindShaderConstant(list, count, id))
        memcpy(out, own->value, 16);
    else if (id < deviceCount)
        memcpy(out, deviceTable[id].v, 16);
    else
        memset(out, 0, 16);
}

// Walks the source/register pairs of the current shader and joins neighbouring registers into one
// upload. Registers 0, 1, 2, 5, 6 go out as 0..2 and 5..6; twenty in a row go out as 15 and 5.
// Call it after DxShadGetVertexShader, which sets the entry.
void DxShadSetVertexConstants(DxDevice *device, const DxDrawState *state, const DdiShaderConstEntry *list,
                              uint32_t count) {
    const DxShaderEntry *e = state->entry;
    if (!e)
        return;
    if (device->shaderShadow.count < kDxShadShadowRegisters)
        ArraySetCount(&device->shaderShadow, kDxShadShadowRegisters, 1);
    uint32_t deviceCount = 0;
    const DdiVec4 *deviceTable = nullptr;
    DxCallbacks().deviceGetShaderConstants(device->id, &deviceCount, &deviceTable);
    // Taken after the array has its full size, since growing it could move the data.
    const auto *shadow = reinterpret_cast<const float(*)[4]>(device->shaderShadow.data);
    const uint32_t pairs = e->constantMap.count / 2;
    float run[kMaxRun][4];
    uint32_t first = 0, length = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t source = e->constantMap.data[2 * i], reg = e->constantMap.data[2 * i + 1];
        DX_ASSERT(reg < kDxShadShadowRegisters, "DxShad", 2520, "constant register above 95");
        if (length && (reg != first + length || length == kMaxRun)) {
            DxDevSetVertexConstants(device, first, length, &run[0][0]);
            length = 0;
        }
        if (!length)
            first = reg;
        DxShadLookupConstant(source, shadow, list, count, deviceCount, deviceTable, run[length++]);
    }
    if (length)
        DxDevSetVertexConstants(device, first, length, &run[0][0]);
}

// Several shaders can share a program id and differ in the rest of the key, so the search repeats
// until none is left. Each FreeEntry removes the match, which ends the loop.
void DxShadReleaseProgramShaders(DxDevice *device, uint32_t programId) {
    DxShadDevice &s = device->shad;
    if (!s.programTable.mask)
        return;
    const int32_t id = int32_t(programId);
    const uint32_t hash = ProgramHash(id);
    while (DxShaderEntry *e =
               HashFind(&s.programTable, hash, [&](const DxShaderEntry *x) { return x->key.vertexProgramId == id; }))
        FreeEntry(device, e);
}

// Needs the Direct3D device still in place, because FreeEntry deletes a handle only while
// d3dDevice is set. Later draws build their shaders anew.
void DxShadReleaseAll(DxDevice *device) {
    DxShadDevice &s = device->shad;
    while (DxShaderEntry *e = ListFirst(&s.keyTable.all))
        FreeEntry(device, e);
    for (uint32_t i = 0; i < s.pixelShaders.count; ++i)
        DxShadReleasePixelShader(device, i);
    ArrayDestroy(&s.pixelShaders);
    device->drawState.entry = nullptr;
    device->drawState.vertexShader = 0;
}

// Frees the CPU objects and makes no DeleteVertexShader call; handles on a live device are given
// back by DxShadReleaseAll.
DxShadDevice::~DxShadDevice() {
    while (DxShaderEntry *e = ListFirst(&keyTable.all)) {
        HashRemove(&keyTable, e);
        HashRemove(&programTable, e);
        delete e;
    }
    for (DxPixelShader *ps : pixelShaders)
        delete ps;
    for (DxProgramRecord *r : records)
        delete r;
}
