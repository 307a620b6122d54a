// Render, sampler and texture-stage states kept as sparse differences from
// fixed defaults: a block names the states a pass wants; applying it costs
// one call per state that changes and one per state the previous block set
// that goes back to its default. Also the built-in shader constants, the
// program objects of material programs, the vertex shader of a draw and the
// resets that start all of this over.
#include <bit>
#include <cstring>

#include "Engine/Dx/Dx9Int.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Engine/Gr/GrApi.h"

namespace {

constexpr uint32_t kAllStages = 8;  // stages the reset puts back on the device

// A block is its masks and one value per set bit.
void CheckBlockLength(uint32_t length, const uint32_t *block, uint32_t masks) {
    // Counts the values a block must carry. A render block has two mask words, so one naming three
    // states is 5 words long.
    uint32_t bits = 0;
    for (uint32_t i = 0; i < masks; ++i)
        bits += uint32_t(std::popcount(block[i]));
    DX_ASSERT(length == masks + bits, "Dx9Shader", 260, "block length does not match its masks");
}

// One kind of state of one stage (or the render states): the device call,
// the defaults and the tracking words.
struct StateKind {
    // A short-lived view: mask and value point into device->states, so a change made through it is
    // a change of the tracked state. SetDefaults uses neither, and the reset passes null for both.
    Dx9Device *device;
    uint32_t kind;  // 0 render, 1 sampler, 2 texture stage
    uint32_t stage;
    uint32_t *mask;   // masks of 32 states each
    uint32_t *value;  // last values
    // The managed states of 32 types from half x 32.
    uint32_t Managed(uint32_t half) const {
        // Built once on first use from the default functions. Only render states reach beyond type
        // 31, so the other two kinds have an empty second half.
        static const uint32_t masks[3][2] = {{ManagedMask(0, 0), ManagedMask(0, 1)},
                                             {ManagedMask(1, 0), 0},
                                             {ManagedMask(2, 0), 0}};
        return masks[kind][half];
    }
    // Sets bit s when type half * 32 + s has a default. For texture stages, stage 1 stands for all
    // of them: only whether a default exists matters here, not its value.
    static uint32_t ManagedMask(uint32_t kind, uint32_t half) {
        uint32_t mask = 0;
        for (uint32_t s = 0; s < 32; ++s) {
            const uint32_t type = half * 32 + s;
            const uint32_t def = kind == 0 ? Dx9RenderStateDefault(type)
                                 : kind == 1 ? Dx9SamplerStateDefault(type)
                                             : Dx9StageStateDefault(1, type);
            if (def != kDx9Unmanaged)
                mask |= 1u << s;
        }
        return mask;
    }
    uint32_t Default(uint32_t type) const {
        return kind == 0 ? Dx9RenderStateDefault(type)
               : kind == 1 ? Dx9SamplerStateDefault(type)
                           : Dx9StageStateDefault(stage, type);
    }
    // Sends the state without comparing or recording it. Callers that track keep mask and value in
    // step themselves.
    void Set(uint32_t type, uint32_t v) const {
        IDirect3DDevice9 *d = device->d3dDevice;
        if (kind == 0)
            Dx9CheckResult(d->SetRenderState(D3DRENDERSTATETYPE(type), v), "Dx9Shader", 300);
        else if (kind == 1)
            Dx9CheckResult(d->SetSamplerState(stage, D3DSAMPLERSTATETYPE(type), v), "Dx9Shader", 340);
        else
            Dx9CheckResult(d->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(type), v), "Dx9Shader", 380);
    }
};

// The block rule for one kind: marked states the block leaves out go back
// to their defaults first (lowest type first), then the block's states in
// its order, each unless marked already with that value.
void ApplyBlock(const StateKind &k, uint32_t masks, uint32_t length, const uint32_t *block) {
    // Example: the device has A = 5 and B = 7 marked, and the block names B = 7 and C = 1. A goes
    // back to its default, B costs nothing, C is set, and afterwards exactly B and C are marked.
    // The block must hold its values in ascending type order, because they are matched to the mask
    // bits from the lowest up.
    CheckBlockLength(length, block, masks);
    for (uint32_t half = 0; half < masks; ++half) {
        // A state without a default could not be put back when a later block leaves it out, so a
        // block may not name one.
        DX_ASSERT(!(block[half] & ~k.Managed(half)), "Dx9Shader", 270, "block names a state without a default");
        // Takes the marked states missing from the block. Each round handles the lowest set bit
        // and then clears it: 0b1010 yields types 1 and 3.
        for (uint32_t dropped = k.mask[half] & ~block[half]; dropped; dropped &= dropped - 1) {
            const uint32_t type = half * 32 + uint32_t(std::countr_zero(dropped));
            k.Set(type, k.Default(type));
            k.value[type] = k.Default(type);
        }
    }
    // One pointer runs through both halves: the values for types 32 to 63 follow directly after
    // those for 0 to 31.
    const uint32_t *v = block + masks;
    for (uint32_t half = 0; half < masks; ++half) {
        const uint32_t marked = k.mask[half];
        for (uint32_t named = block[half]; named; named &= named - 1) {
            const uint32_t s = uint32_t(std::countr_zero(named)), type = half * 32 + s, value = *v++;
            // The mark is tested first because the stored value means something only for a marked
            // state. An unmarked state is sent even when the value equals its default.
            if (!(marked & (1u << s)) || k.value[type] != value) {
                k.Set(type, value);
                k.value[type] = value;
            }
        }
        // Each named state ends up marked, including one whose value is its default; leaving it
        // out later then costs one call that changes nothing.
        k.mask[half] = block[half];
    }
}

// Sends the default of each managed type below the limit unconditionally and leaves the tracking
// alone, so the caller has to clear the marks itself.
void SetDefaults(const StateKind &k, uint32_t types) {
    for (uint32_t type = 0; type < types; ++type)
        if (k.Default(type) != kDx9Unmanaged)
            k.Set(type, k.Default(type));
}

StateKind RenderKind(Dx9Device *device) {
    return StateKind{device, 0, 0, device->states.renderMask, device->states.renderValue};
}
// A sampler or texture stage has a single mask word, whose address serves as an array of one. The
// assertion keeps the stage inside the tracking arrays.
StateKind StageKind(Dx9Device *device, uint32_t kind, uint32_t stage) {
    DX_ASSERT(stage < kDx9StateStages, "Dx9Shader", 330, "stage beyond the tracked stages");
    Dx9StateTrack &t = device->states;
    return kind == 1 ? StateKind{device, 1, stage, &t.samplerMask[stage], t.samplerValue[stage]}
                     : StateKind{device, 2, stage, &t.stageMask[stage], t.stageValue[stage]};
}

// The built-in names, sorted by ordinal comparison for the binary search.
struct ConstantName {
    const char *name;
    uint32_t id;
};
// The order is by name, not by id, so a new entry belongs at its ordinal place. A name that is the
// start of another comes first, as grWorldView before grWorldViewProj.
constexpr ConstantName kConstantNames[kDx9ConstBuiltInCount] = {
    {"grBones", 53},           {"grCameraPosition", 47},   {"grHazeColor", 50},        {"grHazeHeight", 51},
    {"grHazeParams", 52},      {"grLightAmbient", 6},      {"grLightDirDiffuse0", 7},  {"grLightDirDiffuse1", 8},
    {"grLightDirDiffuse2", 9}, {"grLightDirDiffuse3", 10}, {"grLightDirDiffuse4", 11}, {"grLightDirDiffuse5", 12},
    {"grLightDirDiffuse6", 13}, {"grLightDirDiffuse7", 14}, {"grLightDirDir0", 15},    {"grLightDirDir1", 16},
    {"grLightDirDir2", 17},    {"grLightDirDir3", 18},     {"grLightDirDir4", 19},     {"grLightDirDir5", 20},
    {"grLightDirDir6", 21},    {"grLightDirDir7", 22},     {"grLightPtDiffuse0", 23},  {"grLightPtDiffuse1", 24},
    {"grLightPtDiffuse2", 25}, {"grLightPtDiffuse3", 26},  {"grLightPtDiffuse4", 27},  {"grLightPtDiffuse5", 28},
    {"grLightPtDiffuse6", 29}, {"grLightPtDiffuse7", 30},  {"grLightPtPos0", 31},      {"grLightPtPos1", 32},
    {"grLightPtPos2", 33},     {"grLightPtPos3", 34},      {"grLightPtPos4", 35},      {"grLightPtPos5", 36},
    {"grLightPtPos6", 37},     {"grLightPtPos7", 38},      {"grModelColor", 48},       {"grProjection", 0},
    {"grTexTrans0", 39},       {"grTexTrans1", 40},        {"grTexTrans2", 41},        {"grTexTrans3", 42},
    {"grTexTrans4", 43},       {"grTexTrans5", 44},        {"grTexTrans6", 45},        {"grTexTrans7", 46},
    {"grTime", 49},            {"grView", 1},              {"grViewProj", 2},          {"grWorld", 3},
    {"grWorldView", 4},        {"grWorldViewProj", 5},
};
// A compile-time replacement for strcmp, which the static assertion below cannot call. Bytes are
// compared as unsigned, as strcmp does, so the order checked here is the one the search at run
// time relies on.
constexpr int Compare(const char *a, const char *b) {
    for (;; ++a, ++b) {
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        if (!*a)
            return 0;
    }
}
// Equal neighbours fail as well as reversed ones, so a name entered twice stops the build.
constexpr bool Sorted() {
    for (uint32_t i = 1; i < kDx9ConstBuiltInCount; ++i)
        if (Compare(kConstantNames[i - 1].name, kConstantNames[i].name) >= 0)
            return false;
    return true;
}
static_assert(Sorted(), "the binary search needs the names in ordinal order");

// A vertex-shader constant, skipped when the device's copy holds it.
void SetVsConstant(Dx9Device *device, uint32_t reg, const float value[4]) {
    // Registers past the end of the copy are sent each time, as there is nothing to compare them
    // with. The skip holds only while vsConstants matches the device, so code that sets these
    // registers by another way must update the copy too. A NaN never compares equal and is sent
    // again each time.
    if (reg < kDx9VsConstants) {
        float *copy = device->vsConstants[reg];
        if (copy[0] == value[0] && copy[1] == value[1] && copy[2] == value[2] && copy[3] == value[3])
            return;
        memcpy(copy, value, 16);
    }
    Dx9CheckResult(device->d3dDevice->SetVertexShaderConstantF(reg, value, 1), "Dx9Shader", 560);
}

}  // namespace

// The fog colour gets its default here, ahead of the shared table. Dx9ResetStates relies on this 0
// when it sets fogColourSet to 0.
uint32_t Dx9RenderStateDefault(uint32_t type) {
    return type == D3DRS_FOGCOLOR ? 0 : DxRenderStateDefault(type, kDx9Unmanaged);
}

// Types not listed, such as the third address mode or the border colour, are unmanaged: the reset
// skips them and no block may name them. The bias of 0 is also the bit pattern of 0.0f, the form
// the device reads it in.
uint32_t Dx9SamplerStateDefault(uint32_t type) {
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
        return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER:
        return D3DTEXF_NONE;
    case D3DSAMP_MIPMAPLODBIAS:
        return 0;
    case D3DSAMP_MAXANISOTROPY:
        return 1;
    default:
        return kDx9Unmanaged;
    }
}

// The bump matrix entries are floats passed as bits, and 0 is 0.0f. The stage plays no part in the
// cases listed here; it is passed on to the shared table for the remaining types.
uint32_t Dx9StageStateDefault(uint32_t stage, uint32_t type) {
    switch (type) {
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
        return 0;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        return D3DTTFF_DISABLE;
    default:
        return DxStageStateDefault(stage, type, kDx9Unmanaged);
    }
}

void Dx9SetRenderState(Dx9Device *device, uint32_t type, uint32_t value) {
    // The tracking has two mask words, so 63 is the highest type it can hold.
    DX_ASSERT(type < 64, "Dx9Shader", 220, "render state beyond 63");
    const uint32_t def = Dx9RenderStateDefault(type);
    if (def == kDx9Unmanaged) {
        char text[32];
        StrPrintfA(text, sizeof text, "index %u", type);
        DxAssertFail(text, "Dx9Shader", 222);
    }
    Dx9StateTrack &t = device->states;
    const uint32_t bit = 1u << (type % 32);
    uint32_t &mask = t.renderMask[type / 32];
    // An unmarked state is taken to be at its default on the device. With a default of 0, setting
    // 1 makes a call and marks the state, setting 1 again does nothing, and setting 0 makes a call
    // and removes the mark. The next block then has no need to put it back.
    const uint32_t tracked = (mask & bit) ? t.renderValue[type] : def;
    if (value == tracked)
        return;
    Dx9CheckResult(device->d3dDevice->SetRenderState(D3DRENDERSTATETYPE(type), value), "Dx9Shader", 230);
    t.renderValue[type] = value;
    if (value == def)
        mask &= ~bit;
    else
        mask |= bit;
}

// Render states need two mask words at the head of the block; the sampler and stage versions below
// take one.
void Dx9ApplyRenderStates(Dx9Device *device, uint32_t length, const uint32_t *block) {
    ApplyBlock(RenderKind(device), 2, length, block);
}

void Dx9ApplySamplerStates(Dx9Device *device, uint32_t stage, uint32_t length, const uint32_t *block) {
    ApplyBlock(StageKind(device, 1, stage), 1, length, block);
}

void Dx9ApplyStageStates(Dx9Device *device, uint32_t stage, uint32_t length, const uint32_t *block) {
    ApplyBlock(StageKind(device, 2, stage), 1, length, block);
}

// The result for an unknown name is the number of built-in ids, which no entry uses. The prefix
// test turns away other names without a search, and an empty name ends at its first character.
uint32_t Dx9ConstantId(const char *name) {
    if (name[0] != 'g' || name[1] != 'r')
        return kDx9ConstBuiltInCount;
    // The search keeps the candidates in lo up to but not including hi. For grTime it looks at
    // entries 27, 41 and 48 and returns id 49 from the last.
    uint32_t lo = 0, hi = kDx9ConstBuiltInCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int c = strcmp(kConstantNames[mid].name, name);
        if (c == 0)
            return kConstantNames[mid].id;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return kDx9ConstBuiltInCount;
}

// The table is sorted by name, so finding an id means walking through it.
const char *Dx9ConstantName(uint32_t id) {
    for (const ConstantName &c : kConstantNames)
        if (c.id == id)
            return c.name;
    DX_ASSERT(false, "Dx9Shader", 480, "not a built-in constant id");
    return "";
}

void Dx9ResetStates(Dx9Device *device) {
    Dx9StateTrack &t = device->states;
    // Clearing the masks claims that each state is at its default; the calls below make that true
    // on the device. Leaving out either half would let later blocks skip changes that are needed.
    memset(&t, 0, sizeof t);
    // After Dx9ReleaseShaderState there is no cache, and Dx9SelectVertexShader needs one, so the
    // reset makes it.
    if (!device->shaderCache)
        device->shaderCache = Dx9ShaderCacheCreate(device);
    SetDefaults(RenderKind(device), 64);
    for (uint32_t stage = 0; stage < kAllStages; ++stage) {
        // The null tracking pointers are fine here because SetDefaults only sends states. It also
        // lets the loop avoid StageKind, whose assertion is about the tracked stages.
        SetDefaults(StateKind{device, 1, stage, nullptr, nullptr}, 32);
        SetDefaults(StateKind{device, 2, stage, nullptr, nullptr}, 32);
    }
    IDirect3DDevice9 *d = device->d3dDevice;
    // Sends the kept copies in full, so that they match the device again. SetVsConstant skips
    // equal values and would otherwise leave stale registers behind.
    Dx9CheckResult(d->SetPixelShaderConstantF(0, &device->psConstants[0][0], kDx9PsConstants), "Dx9Shader", 700);
    Dx9CheckResult(d->SetVertexShaderConstantF(0, &device->vsConstants[0][0], kDx9VsConstants), "Dx9Shader", 702);
    // The fog colour went back to its default with the render states.
    device->fogColourSet = 0;
    device->fogColourValid = 1;
    Dx9DrawResetState(device);
}

void Dx9ReleaseShaderState(Dx9Device *device) {
    // Each deletion takes the first node off the list, which is what ends the loop. The programs
    // go while the shader cache still exists.
    while (Dx9ProgramNode *node = ListFirst(&device->programList))
        delete node->program;  // unlinks itself and empties its entry
    // The Direct3D device may be missing; the programs, pointers and cache are cleared all the
    // same.
    if (device->d3dDevice) {
        // Nothing the device holds may outlive the cache's objects.
        if (device->vertexShader)
            device->d3dDevice->SetVertexShader(nullptr);
        if (device->pixelShader)
            device->d3dDevice->SetPixelShader(nullptr);
    }
    // The remembered pointers must go with the objects: a new shader could be created at an old
    // address, and the comparison in Dx9SelectVertexShader would then skip binding it.
    device->vertexShader = nullptr;
    device->pixelShader = nullptr;
    if (device->shaderCache) {
        Dx9ShaderCacheDestroy(device->shaderCache);
        device->shaderCache = nullptr;
    }
}

// Constructing a program registers it under its id and links it into the device's list, so callers
// need not store the pointer. The table grows to id + 1 entries when needed: id 9 with a count of
// 4 makes 10.
Dx9MaterialProgram::Dx9MaterialProgram(Dx9Device *owner, uint32_t programId)
    : device(owner), id(programId), node{{}, this} {
    if (device->programs.count <= id)
        ArraySetCount(&device->programs, id + 1, 1);
    DX_ASSERT(!device->programs.data[id], "Dx9Shader", 760, "a second program object for one id");
    device->programs.data[id] = this;
    ListPushFront(&device->programList, &node);
}

Dx9MaterialProgram::~Dx9MaterialProgram() {
    // Only an entry that still points to this object is emptied, so a different program under the
    // same id would be left in place.
    if (id < device->programs.count && device->programs.data[id] == this)
        device->programs.data[id] = nullptr;
    ListUnlink(&device->programList, &node);
}

// Finds the program of an id or makes it on first use. A file-based material is tried first; if it
// has no passes it is deleted, which empties its entry, and the stage set-up takes over. The
// device's list keeps the object, so callers must not delete it or hold it past
// Dx9ReleaseShaderState.
Dx9MaterialProgram *Dx9GetProgram(Dx9Device *device, uint32_t programId) {
    if (device->programs.count <= programId)
        ArraySetCount(&device->programs, programId + 1, 1);
    if (!device->programs.data[programId] && Dx9Global().callbacks.isMaterialFileBased(programId)) {
        Dx9MaterialProgram *binary = Dx9ShaderBinaryCreate(device, programId);
        if (!binary->PassCount()) {
            delete binary;
            DX_ASSERT(!device->programs.data[programId], "Dx9Shader", 785, "a program object left its entry");
        }
    }
    if (!device->programs.data[programId]) {
        Dx9ShaderStageCreate(device, programId);
        DX_ASSERT(device->programs.data[programId], "Dx9Shader", 790, "the stage set-up did not register itself");
    }
    return device->programs.data[programId];
}

// Returns 0 without touching out when the program has no passes. Otherwise out->last is set before
// ApplyPass runs: with two passes it is false for pass 0 and true for pass 1.
uint32_t Dx9SetupPass(Dx9Device *device, uint32_t programId, uint32_t pass, Dx9PassOutputs *out) {
    Dx9MaterialProgram *program = Dx9GetProgram(device, programId);
    const uint32_t count = program->PassCount();
    if (!count)
        return 0;
    out->last = pass == count - 1;
    program->ApplyPass(pass, out);
    return 1;
}

// Looking the program up also builds it, so a successful call spares the first draw that work.
DdiResult Dx9PrepareProgram(Dx9Device *device, const DdiCmdPrepareProgram *cmd) {
    return Dx9GetProgram(device, cmd->implementationId)->IsValid() ? kDdiOk : kDdiUnavailable;
}

// Because blocks are applied, each managed state they leave out returns to its default, and
// whatever render states the last material set are undone. Sampler and stage states change for
// stage 0 only.
void Dx9OverlayStates(Dx9Device *device) {
    if (device->pixelShader) {
        Dx9CheckResult(device->d3dDevice->SetPixelShader(nullptr), "Dx9Shader", 900);
        device->pixelShader = nullptr;
    }
    // Two mask words, then the values in ascending type order: source blend, destination blend,
    // blending on. All three types are below 32, so the second mask is 0.
    static const uint32_t kRender[] = {(1u << D3DRS_SRCBLEND) | (1u << D3DRS_DESTBLEND) |
                                           (1u << D3DRS_ALPHABLENDENABLE),
                                       0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1};
    static const uint32_t kSampler[] = {(1u << D3DSAMP_MAGFILTER) | (1u << D3DSAMP_MINFILTER), D3DTEXF_POINT,
                                        D3DTEXF_POINT};
    // Colour is texture times vertex colour, and alpha is modulated starting from the texture's
    // alpha.
    static const uint32_t kStage[] = {(1u << D3DTSS_COLOROP) | (1u << D3DTSS_COLORARG1) | (1u << D3DTSS_COLORARG2) |
                                          (1u << D3DTSS_ALPHAOP) | (1u << D3DTSS_ALPHAARG1),
                                      D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE};
    Dx9ApplyRenderStates(device, uint32_t(std::size(kRender)), kRender);
    Dx9ApplySamplerStates(device, 0, uint32_t(std::size(kSampler)), kSampler);
    Dx9ApplyStageStates(device, 0, uint32_t(std::size(kStage)), kStage);
}

// Trilinear filtering needs both the parameter and the adapter's capability. Programs are dropped
// so that the next use builds them under the new setting. The release has to come before the
// reset: the reset makes the new shader cache, which the release would destroy again.
void Dx9UpdateFiltering(Dx9Device *device) {
    device->trilinear =
        Dx9DevParamOr(device, kGrParamFilterSwitch, 0) != 0 && (device->adapter.capsFlags & kDxCapsTrilinear) != 0;
    Dx9ReleaseShaderState(device);
    Dx9ResetStates(device);
}

uint32_t Dx9FeatureKey(const Dx9Device *device, uint32_t drawFlags, uint32_t keyFlags, uint32_t dirCount,
                       uint32_t pointCount) {
    // An eighth light would wrap its count to 0 and leave the draw unlit.
    DX_ASSERT(dirCount <= kDx9LightsPerKind && pointCount <= kDx9LightsPerKind, "Dx9Shader", 1010,
              "more lights of one kind than the key holds");
    // Draw flag 0x100 turns fog off for one draw. Haze counts only while fog is on, since the
    // first test wins.
    const uint32_t fog = (!device->fogEnabled || (drawFlags & 0x100)) ? uint32_t(kDx9KeyFogNone)
                         : device->hazeEnabled                        ? 1u
                                                                      : 0u;
    // Bit 8 of keyFlags becomes 0x800 after the shift below, which is kDx9KeyWrap.
    if (drawFlags & 0x800)
        keyFlags |= 8;
    // Two directional lights, one point light, depth fog and keyFlags 1 give 0x2 | 0x8 | 0x0 |
    // 0x100 = 0x10A; the same draw without fog has 2 << 6 = 0x80 added and gives 0x18A.
    return dirCount | pointCount << kDx9KeyPointShift | fog << kDx9KeyFogShift | keyFlags << 8;
}

// Binds the vertex shader and vertex format for one pass, sets the material's named constants and
// reports in constantMap which built-in constants the caller has to fill. The array must hold
// kDx9ConstBuiltInCount words. When false is returned, it has not been written and nothing was
// bound.
bool Dx9SelectVertexShader(Dx9Device *device, uint32_t programId, uint32_t drawFlags, uint32_t pass, uint32_t fvfCode,
                           uint32_t dirCount, uint32_t pointCount, const DdiShaderConstEntry *constants,
                           uint32_t constantCount, uint32_t *constantMap) {
    DX_ASSERT(programId < device->programs.count && device->programs.data[programId], "Dx9Shader", 1000,
              "vertex shader of a program that does not exist");
    const Dx9MaterialProgram *program = device->programs.data[programId];
    uint32_t programIndex = kDx9ShadGenerated, keyFlags = 0, stageCount = 0;
    const uint32_t *stageWords = nullptr;
    program->VertexShaderInputs(pass, &programIndex, &keyFlags, &stageCount, &stageWords);
    const uint32_t key = Dx9FeatureKey(device, drawFlags, keyFlags, dirCount, pointCount);
    const Dx9ConstantMap *map = nullptr;
    IDirect3DVertexShader9 *shader = Dx9ShaderCacheGet(device->shaderCache, &map, programIndex, key, fvfCode,
                                                       stageCount, stageWords, device->maxBones);
    // The program's stages come from a material file: one whose stages make
    // no vertex shader draws nothing.
    if (!shader) {
        LogRateLimited(2, __FILE__, __LINE__, "Dx9: material program %u pass %u has no vertex shader; not drawn",
                       programId, pass);
        return false;
    }
    if (shader != device->vertexShader) {
        Dx9CheckResult(device->d3dDevice->SetVertexShader(shader), "Dx9Shader", 1034);
        device->vertexShader = shader;
    }
    // The last format code is kept with the buffer bindings, so code that changes the format
    // elsewhere has to reset it there, or this test skips a needed change.
    if (fvfCode != device->bufferBinding.fvfCode) {
        Dx9FvfSet(device, fvfCode);
        device->bufferBinding.fvfCode = fvfCode;
    }
    // All bits set marks a built-in constant the shader does not use.
    for (uint32_t i = 0; i < kDx9ConstBuiltInCount; ++i)
        constantMap[i] = 0xFFFFFFFFu;
    uint32_t deviceCount = 0;
    const DdiVec4 *deviceTable = nullptr;
    bool deviceRead = false;
    // The map holds pairs, and the bound of i + 1 keeps the second word of each inside the array.
    for (uint32_t i = 0; i + 1 < map->count; i += 2) {
        const uint32_t id = map->data[i], word = map->data[i + 1];
        if (id < kDx9ConstBuiltInCount) {
            // The word is passed on as it is: 0x00040008 means four registers starting at register
            // 8.
            constantMap[id] = word;
            continue;
        }
        // Ids from 54 up are the material's own constants, so id 56 is named constant 2. A value
        // given with the draw takes precedence over the device's table, and one register is set
        // for it.
        const uint32_t named = id - kDx9ConstBuiltInCount;
        if (const DdiShaderConstEntry *own = DxFindShaderConstant(constants, constantCount, named)) {
            SetVsConstant(device, word & 0xFFFF, own->value);
            continue;
        }
        // The device's table is asked for at most once a call, and not at all when the draw
        // supplies each named constant itself.
        if (!deviceRead) {
            Dx9Global().callbacks.deviceGetShaderConstants(device->deviceId, &deviceCount, &deviceTable);
            deviceRead = true;
        }
        // A constant that neither source has keeps the value its register already holds.
        if (named < deviceCount)
            SetVsConstant(device, word & 0xFFFF, deviceTable[named].v);
    }
    return true;
}
