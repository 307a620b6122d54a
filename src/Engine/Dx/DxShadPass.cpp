// Material passes: each pass of a material implementation is encoded once
// into a header, per-stage arrays and a masked stream of the texture-stage
// and render states that differ from the defaults; applying it sets only
// what differs from the device's cache and puts back to the default what
// the previous pass set and this one leaves out. A pass the driver cannot
// draw in one go is described again by the core with one stage fewer.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrMat.h"

namespace {

// Word 0 of the header is the pass end's colour op, whose low four bits pick the blend mode. Word
// 1 is the pixel program id, word 2 the id handed out as the vertex program, and word 3 the flags.
// Five arrays of n entries follow, so for n = 3 the masked stream starts at word 4 + 5 * 3 = 19.
constexpr uint32_t kHeaderWords = 4;
constexpr uint32_t kArrays = 5;  // index values, transform flags, slots, stage flags, transform ids
// The same all-ones value also stands for "no program" in header words 1 and 2 and for "no
// transform" in a stage record.
constexpr uint32_t kNoDefault = 0xFFFFFFFFu;
constexpr uint32_t kCompatNoBumpEnv = 0x400;
constexpr uint32_t kCompatBumpValidation = 0x800000;
constexpr uint32_t kCapsAnisotropy = kDxCapsAniso4;  // 0x2: anisotropic minification
constexpr uint32_t kImplProgram = 0x10000000;

// State bits that may not appear in an encoded mask. DxShadApplyState turns down a stream that has
// one of them before it reads the values behind that mask.
constexpr uint32_t kTssInvalid = kDxShadTssInvalid;
constexpr uint32_t kRs0Invalid = kDxShadRs0Invalid;
constexpr uint32_t kRs1Invalid = kDxShadRs1Invalid;

// Defaults of the texture-stage states a pass may set.
uint32_t StageDefault(uint32_t stage, uint32_t state) {
    // Encoding drops a value equal to this default and applying restores it, so both sides must
    // get their answer here. If they disagreed, a state left out of the stream would come back
    // with another value.
    switch (state) {
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
        return D3DTADDRESS_WRAP;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
        return D3DTEXF_POINT;
    case D3DTSS_MAXANISOTROPY:
        return 1;
    default:  // bump matrices, mip filter and bias, transform flags: 0
        return DxStageStateDefault(stage, state, 0);
    }
}

// Render-state defaults by state number; kNoDefault: the state has none.
uint32_t RenderDefault(uint32_t state) {
    // Depth bias is the one state added to the shared table. Wireframe passes set it, so it needs
    // a default that can be restored once such a pass is over.
    return state == D3DRS_ZBIAS ? 0 : DxRenderStateDefault(state, kNoDefault);
}

// Copies the bits rather than converting the number, since the float-valued states are passed to
// Direct3D as a DWORD: -0.5f becomes 0xBF000000.
uint32_t FloatWord(float f) {
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// Appends a state mask and its values, highest bit first, leaving out the
// states equal to their defaults.
void AppendMasked(CArray<uint32_t> *data, const uint32_t *values, uint32_t mask, uint32_t first,
                  uint32_t (*isDefault)(uint32_t, uint32_t, uint32_t), uint32_t stage) {
    // Defaults go out of the mask before it is written, because the reader takes one value for
    // each bit it finds set.
    for (uint32_t s = 0; s < 32; ++s)
        if ((mask & (1u << s)) && isDefault(stage, first + s, values[s]))
            mask &= ~(1u << s);
    ArrayPush(data, mask);
    // The order is part of the format: for mask 0x12 the value of state 4 comes first, then that
    // of state 1. DxShadApplyState walks the bits the same way down.
    for (uint32_t s = 32; s-- > 0;)
        if (mask & (1u << s))
            ArrayPush(data, values[s]);
}
uint32_t IsStageDefault(uint32_t stage, uint32_t state, uint32_t value) {
    return StageDefault(stage, state) == value;
}

// Lookup that leaves the table as it is; null for an id beyond the table or one that has no record
// yet.
DxProgramRecord *FindRecord(DxDevice *device, uint32_t id) {
    CArray<DxProgramRecord *> &records = device->shad.records;
    return id < records.count ? records.data[id] : nullptr;
}
// Grows the table to reach the id and makes an empty record on first use, so the result is never
// null. An empty record has passCount 0, which means that its last pass has not been built.
DxProgramRecord *GetRecord(DxDevice *device, uint32_t id) {
    CArray<DxProgramRecord *> &records = device->shad.records;
    if (id >= records.count)
        ArraySetCount(&records, id + 1, 1);
    if (!records.data[id])
        records.data[id] = new DxProgramRecord{};
    return records.data[id];
}

uint32_t HasTexture(const GrStageRecord &r) {
    return r.textureSlot != kGrNoSlot;
}

}  // namespace

// Indexed by the low four bits of the pass end's colour op. Where a mode forces fog, the colour is
// chosen to suit the blend: black adds nothing in mode 3 (one, one), and white keeps the
// destination in mode 13. Mode 14 yields 2 * source * destination, so 0x7F per channel gives 2 *
// 127 / 255, about 1, and again leaves the destination nearly as it was.
const DxBlendMode kDxBlendModes[kDxBlendModeCount] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 1, 0},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, 1, 0},
    {D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 0, 1, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 0, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, 0, 0},
    {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0, 1, 0},
    {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, 0, 1, 0xFFFFFFFFu},
    {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 1, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 1, 1, 0},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, 1, 0xFFFFFFFFu},
    {D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, 1, 0xFF7F7F7Fu},
    {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0, 1, 0},
    {D3DBLEND_ZERO, D3DBLEND_ONE, 0, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 1, 0},
    {D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, 1, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 0, 0},
    {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, 0, 0},
    {D3DBLEND_ZERO, D3DBLEND_ZERO, 0, 0, 0},
};

// The material op is the index into the table. A row whose Direct3D op is 0 marks an op with no
// single-stage equivalent here; it gives null just like an op of 24 or more, and DxShadEncodeStage
// then refuses the stage. The flags beside the op steer DxStageArguments.
const DxStageOp *DxFindStageOp(uint32_t op) {
    static constexpr DxStageOp kOps[24] = {
        {D3DTOP_SELECTARG1, 0, 0},
        {0, 0, 0},
        {0, 0, 0},
        {D3DTOP_ADD, 0, 0},
        {0, 0, 0},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, 0, 0},
        {D3DTOP_ADDSMOOTH, 0, 0},
        {D3DTOP_BLENDTEXTUREALPHA, 0, 0},
        {0, 0, 0},
        {0, 0, 0},
        {0, 0, 0},
        {D3DTOP_BLENDTEXTUREALPHAPM, 0, 0},
        {0, 0, 0},
        {D3DTOP_MODULATE, 0, 0},
        {D3DTOP_MODULATE2X, 0, 0},
        {D3DTOP_MODULATE, 1, 0},
        {D3DTOP_SELECTARG2, 0, 0},
        {0, 0, 0},
        {0, 0, 0},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, 0, 1},
        {0, 0, 0},
        {D3DTOP_BLENDCURRENTALPHA, 0, 0},
        {D3DTOP_BLENDCURRENTALPHA, 0, 1},
        {D3DTOP_BUMPENVMAP, 0, 0},
    };
    return op < 24 && kOps[op].op ? &kOps[op] : nullptr;
}

// Turns the argument bits into the two Direct3D arguments. Several source bits may be set at once;
// texture wins over lit colour, and that over draw colour, with the current colour as the
// fallback. The result tells whether the first source is the current colour, which stage 0 must
// not read as it has no stage before it.
uint32_t DxStageArguments(uint32_t a, const DxStageOp &op, uint32_t *arg1, uint32_t *arg2) {
    uint32_t first = (a & kGrArgTexColour) ? D3DTA_TEXTURE
                     : (a & kGrArgLitColour) ? D3DTA_DIFFUSE
                     : (a & kGrArgDrawColour) ? D3DTA_TFACTOR
                                              : D3DTA_CURRENT;
    // Taken before the complement bit is merged in, as the comparison would fail afterwards.
    const uint32_t current = first == D3DTA_CURRENT;
    // The record's bit and the op's own complement cancel out when both are set. With just one of
    // them a texture argument becomes D3DTA_TEXTURE | D3DTA_COMPLEMENT.
    if (((a & 0x40) != 0) != (op.complemented != 0))
        first |= D3DTA_COMPLEMENT;
    uint32_t second = (a & kGrArg2LitColour) ? D3DTA_DIFFUSE : (a & kGrArg2DrawColour) ? D3DTA_TFACTOR : D3DTA_CURRENT;
    if (a & 0x1000)
        second |= D3DTA_COMPLEMENT;
    // Swapping comes last, so the complement bits travel with their sources.
    if (op.swapped)
        std::swap(first, second);
    *arg1 = first;
    *arg2 = second;
    return current;
}

// Binary search for the first entry whose id is not below the one sought; the list must be sorted
// by ascending constantId. With ids 2, 5, 5, 9 a search for 5 ends at index 1, the first of the
// duplicates. An empty list or a missing id gives null.
const DdiShaderConstEntry *DxFindShaderConstant(const DdiShaderConstEntry *list, uint32_t count, uint32_t id) {
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (list[mid].constantId < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && list[lo].constantId == id ? &list[lo] : nullptr;
}

// Texture-coordinate source of a record as a TEXCOORDINDEX value.
uint32_t DxShadTexCoordIndex(uint32_t texArray) {
    // Values 0 to 7 name a vertex coordinate set and pass through unchanged. Negative ones stand
    // for coordinates that the fixed pipeline generates in camera space, so the word has to be
    // read as signed.
    const int32_t a = int32_t(texArray);
    if (a >= 0 && a <= 7)
        return uint32_t(a);
    if (a == -1)
        return D3DTSS_TCI_CAMERASPACEPOSITION;
    if (a == -2)
        return D3DTSS_TCI_CAMERASPACENORMAL;
    if (a == -3)
        return D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
    DX_ASSERT(false, "DxShad", 1210, "texture coordinate source out of range");
    return 0;
}

// Projection takes precedence over the record's transform: three coordinates are produced and the
// last divides the others. Otherwise a transform means two coordinates, and no transform id means
// that the transform is switched off.
uint32_t DxShadTexTransformFlags(const GrStageRecord &r) {
    if (r.stageFlags & kGrStageProjected) {
        DX_ASSERT((r.stageFlags & kGrStageGenerated) && int32_t(r.texArray) < 0, "DxShad", 1221,
                  "projected coordinates need a generated source");
        return D3DTTFF_COUNT3 | D3DTTFF_PROJECTED;
    }
    return r.transform != kNoDefault ? D3DTTFF_COUNT2 : 0;
}

// Encodes stage k; *alpha192 follows the stage flag 0x40000 of the last
// stage whose alpha op is not 16. 0 when the stage cannot be drawn here.
uint32_t DxShadEncodeStage(DxDevice *device, const GrStageRecord &r, uint32_t k, CArray<uint32_t> *data,
                           uint32_t *alpha192) {
    // Refusals come before anything is appended, so a stage that cannot be encoded adds no words
    // of its own. The words DxShadEncodePass wrote earlier for the pass do remain.
    const uint32_t compat = device->record.compatFlags, caps = device->record.capsFlags;
    const bool bump = r.colourOp == kGrOpBumpEnv || r.alphaOp == kGrOpBumpEnv;
    if (bump && (compat & kCompatNoBumpEnv))
        return 0;
    const DxStageOp *colour = DxFindStageOp(r.colourOp), *alpha = DxFindStageOp(r.alphaOp);
    if (!colour || !alpha)
        return 0;
    uint32_t v[32];
    for (uint32_t s = 0; s < 32; ++s)
        v[s] = StageDefault(k, s);
    uint32_t mask = 0;
    // Each state set here goes in the mask even if its value is the default; AppendMasked sorts
    // those out at the end. State numbers must stay below 32 to fit the single mask word.
    auto set = [&](uint32_t state, uint32_t value) {
        v[state] = value;
        mask |= 1u << state;
    };
    // Colour.
    uint32_t arg1, arg2;
    // The colour arguments are stored as soon as they are decoded, because the alpha half reuses
    // arg1 and arg2.
    const uint32_t current = DxStageArguments(r.colourArgs, *colour, &arg1, &arg2);
    DX_ASSERT(k != 0 || !current, "DxShad", 1262, "stage 0 reads the current colour");
    set(D3DTSS_COLOROP, colour->op);
    set(D3DTSS_COLORARG1, arg1);
    set(D3DTSS_COLORARG2, arg2);
    // Alpha.
    if (r.alphaOp == kGrOpDisabled) {
        set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    } else {
        // Each alpha argument bit lies one above its colour counterpart, so a shift lets the same
        // decoder serve both. The alpha complement of the first argument, for instance, is bit
        // 0x80 of colourArgs, which arrives as 0x40.
        const uint32_t currentAlpha = DxStageArguments(r.colourArgs >> 1, *alpha, &arg1, &arg2);
        DX_ASSERT(k != 0 || !currentAlpha, "DxShad", 1281, "stage 0 reads the current alpha");
        set(D3DTSS_ALPHAOP, alpha->op);
        set(D3DTSS_ALPHAARG1, arg1);
        set(D3DTSS_ALPHAARG2, arg2);
        *alpha192 = (r.stageFlags & kGrStageOpaqueLayer) != 0;
    }
    // Filters.
    set(D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    // Anisotropic minification needs both the record's flag and the device capability, and bump
    // stages keep linear filtering. The degree is the highest one the device reports: 16, else 8,
    // else 4.
    if ((r.stageFlags & 0x2000) && (caps & kCapsAnisotropy) && !bump) {
        set(D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        set(D3DTSS_MAXANISOTROPY, (caps & kDxCapsAniso16) ? 16 : (caps & kDxCapsAniso8) ? 8 : 4);
    } else {
        set(D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    }
    // Flag 0x10000 forces point sampling between mip levels whatever the other settings. Flag
    // 0x20000 asks for linear even where the device's filter setting is off, but loses to 0x10000
    // if both are set.
    const bool pointMip = (!device->filter && !(r.stageFlags & 0x20000)) || (r.stageFlags & 0x10000);
    set(D3DTSS_MIPFILTER, pointMip ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    // Flag 0x8000, the sharper bias, wins if 0x4000 is set too. With neither flag the state stays
    // out of the mask and so at its default of 0.
    if (r.stageFlags & 0x8000)
        set(D3DTSS_MIPMAPLODBIAS, FloatWord(-0.5f));
    else if (r.stageFlags & 0x4000)
        set(D3DTSS_MIPMAPLODBIAS, FloatWord(0.5f));
    // Coordinate and addressing states matter only to a stage that samples a texture. For others
    // they stay out of the mask, and applying the pass restores what an earlier one had set.
    if (HasTexture(r)) {
        set(D3DTSS_TEXTURETRANSFORMFLAGS, DxShadTexTransformFlags(r));
        set(D3DTSS_TEXCOORDINDEX, DxShadTexCoordIndex(r.texArray));
        if (r.stageFlags & kGrStageClampU)
            set(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        if (r.stageFlags & kGrStageClampV)
            set(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    AppendMasked(data, v, mask, 0, IsStageDefault, k);
    return 1;
}

// Writes the tail of the stream: the empty mask of the pass end, two render-state masks and their
// values. It needs alpha192 as the stages left it, so it has to run after all of them are encoded.
void DxShadEncodeRenderStates(const GrStageRecord &end, uint32_t implFlags, uint32_t pass, uint32_t alpha192,
                              CArray<uint32_t> *data) {
    uint32_t v[64];
    for (uint32_t s = 0; s < 64; ++s)
        v[s] = RenderDefault(s);
    uint32_t mask[2] = {0, 0};
    // States 0 to 31 go in the first mask word and 32 to 63 in the second; D3DRS_STENCILPASS,
    // which is 55, becomes bit 23 of mask[1].
    auto set = [&](uint32_t state, uint32_t value) {
        v[state] = value;
        mask[state / 32] |= 1u << (state % 32);
    };
    const uint32_t op = end.colourOp & 15;
    const DxBlendMode &b = kDxBlendModes[op];
    // Mode 12 tests alpha here only through the implementation flag.
    const uint32_t tableTest = b.alphaTest && op != 12;
    if (op != 0) {
        set(D3DRS_ALPHABLENDENABLE, 1);
        set(D3DRS_SRCBLEND, b.source);
        set(D3DRS_DESTBLEND, b.destination);
    }
    if (tableTest || (implFlags & kGrImplAlphaTest)) {
        set(D3DRS_ALPHATESTENABLE, 1);
        // d is the smallest alpha that passes. Mode 7 without the layer flag keeps alpha >= 1 and
        // so drops only fully transparent pixels; with the flag it needs 192. Modes 1 and 2 cut at
        // 128, and mode 5 at 0, which lets every pixel through.
        const uint32_t d = op == 5 ? 0 : alpha192 ? 192 : (op == 1 || op == 2) ? 128 : 1;
        // These modes read alpha the other way round, so the test is mirrored. Mode 8 with d = 1
        // keeps alpha <= 254, and mode 2 with d = 128 keeps alpha <= 127.
        if (op == 2 || op == 8 || op == 12) {
            set(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
            set(D3DRS_ALPHAREF, 255 - d);
        } else {
            set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
            set(D3DRS_ALPHAREF, d);
        }
    }
    set(D3DRS_CULLMODE, (implFlags & kGrImplCullCcw) ? D3DCULL_CCW : (implFlags & kGrImplCullCw) ? D3DCULL_CW
                                                                                                 : D3DCULL_NONE);
    // The flags are tried in order, increment before decrement. Without either the pass writes the
    // stencil reference, unless 0x2000000 is set: then the operation stays at its default, which
    // keeps the stored value, and the comparison becomes "less".
    if (implFlags & 0x800000)
        set(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    else if (implFlags & 0x1000000)
        set(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    else if (!(implFlags & 0x2000000))
        set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    if (implFlags & 0x2000000)
        set(D3DRS_STENCILFUNC, D3DCMP_LESS);
    // Each wireframe pass gets its own number as depth bias. For pass 0 that equals the default,
    // so the state drops out of the mask again.
    if (end.stageFlags & kGrStageWireframe) {
        set(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        set(D3DRS_ZBIAS, pass);
    }
    ArrayPush(data, 0u);  // the pass-end entry: its stage keeps the defaults
    // Must follow the last set() and come before the masks are written. Culling shows the effect:
    // counter-clockwise is the default, so only the other two modes take a word in the stream.
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t s = 0; s < 32; ++s)
            if ((mask[half] & (1u << s)) && v[half * 32 + s] == RenderDefault(half * 32 + s))
                mask[half] &= ~(1u << s);
    ArrayPush(data, mask[0]);
    ArrayPush(data, mask[1]);
    // Both masks stand before the first value, and the low half's values come before the high
    // half's, each from the highest bit down. DxShadApplyState relies on this order.
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t s = 32; s-- > 0;)
            if (mask[half] & (1u << s))
                ArrayPush(data, v[half * 32 + s]);
}

// Appends one pass to data. The last record is the pass end: it carries the blend op, the program
// ids and the wireframe flag, not a texture stage, which is why at least two records are needed.
// On failure the words already appended stay, and the callers of DxShadBuildPass drop the whole
// program with DxShadClearProgram.
uint32_t DxShadEncodePass(DxDevice *device, const GrStageRecord *records, uint32_t n, uint32_t implFlags,
                          uint32_t pass, CArray<uint32_t> *data) {
    DX_ASSERT(n >= 2, "DxShad", 1160, "a pass needs a stage and its end");
    if (n < 2)
        return 0;
    const GrStageRecord &end = records[n - 1];
    // Kept as an index and not a pointer, since the pushes that follow can move the array before
    // the flag word is filled in.
    const uint32_t headerAt = data->count;
    ArrayPush(data, end.colourOp);
    ArrayPush(data, end.programId);
    ArrayPush(data, end.fallbackProgramId);
    ArrayPush(data, 0u);
    uint32_t textured = 0;
    // All five arrays have n entries, pass end included, so that each can be found at a multiple
    // of n. A record without a texture gets its own position as coordinate index.
    for (uint32_t k = 0; k < n; ++k)
        ArrayPush(data, HasTexture(records[k]) ? DxShadTexCoordIndex(records[k].texArray) : k);
    for (uint32_t k = 0; k < n; ++k) {
        ArrayPush(data, HasTexture(records[k]) ? DxShadTexTransformFlags(records[k]) : 0u);
        textured |= HasTexture(records[k]);
    }
    for (uint32_t k = 0; k < n; ++k)
        ArrayPush(data, records[k].textureSlot);
    for (uint32_t k = 0; k < n; ++k)
        ArrayPush(data, records[k].stageFlags);
    for (uint32_t k = 0; k < n; ++k)
        ArrayPush(data, records[k].transform);
    if (textured)
        data->data[headerAt + 3] |= kDxPassTextured;
    uint32_t alpha192 = 0;
    // The stages run in order and share alpha192, so the last one with an active alpha op decides
    // it for the whole pass.
    for (uint32_t k = 0; k + 1 < n; ++k)
        if (!DxShadEncodeStage(device, records[k], k, data, &alpha192))
            return 0;
    DxShadEncodeRenderStates(end, implFlags, pass, alpha192, data);
    return 1;
}

namespace {

// Device and cache are written together here. DxShadApplyState skips calls by comparing with the
// cache, so a stage state set past this function without updating stageValue could be left wrong.
void SetStage(DxDevice *device, uint32_t stage, uint32_t state, uint32_t value) {
    DxCheckResult(device->d3dDevice->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(state), value), "DxShad",
                  1410);
    device->shad.stageValue[stage][state] = value;
}
void SetRender(DxDevice *device, uint32_t state, uint32_t value) {
    DxCheckResult(device->d3dDevice->SetRenderState(D3DRENDERSTATETYPE(state), value), "DxShad", 1460);
    device->shad.rsValue[state] = value;
}

// With create set only the table grows; the entry itself may still be null and is filled by
// DxShadApplyPixelShader. Without it an id beyond the table gives null.
DxPixelShader *PixelShaderOf(DxDevice *device, uint32_t programId, bool create) {
    CArray<DxPixelShader *> &table = device->shad.pixelShaders;
    if (programId >= table.count) {
        if (!create)
            return nullptr;
        ArraySetCount(&table, programId + 1, 1);
    }
    return table.data[programId];
}

// Binds the pixel shader of a program and builds it on first use. kNoDefault selects handle 0, the
// fixed pipeline. The result is 0 if the device has no pixel shaders or creation fails, which
// makes the whole pass fail.
uint32_t DxShadApplyPixelShader(DxDevice *device, uint32_t programId) {
    uint32_t handle = 0;
    if (programId != kNoDefault) {
        if (!(device->record.capsFlags & kDxCapsPixelShaders))
            return 0;
        PixelShaderOf(device, programId, true);
        DxPixelShader *&ps = device->shad.pixelShaders.data[programId];
        if (!ps) {
            uint32_t size = 0, nameCount = 0;
            const uint8_t *data = nullptr;
            const char *const *names = nullptr;
            DxCallbacks().getMaterialProgram9(programId, &size, &data, &nameCount, &names);
            CArray<uint32_t> program, tokens;
            ArraySetCount(&program, size / 4, 0);
            if (program.count)
                memcpy(program.data, data, size_t(program.count) * 4);
            auto *made = new DxPixelShader{};
            // Relinking gives the tokens for the device and also fills constantMap, the source and
            // register pairs that DxShadSetPixelConstants later walks.
            DxShadAsmRelinkPixel(program.count * 4, program.data, nameCount, names, &tokens, &made->constantMap);
            DWORD h = 0;
            // The table entry is set only after success, so a failed program leaves it null and
            // the next use tries again.
            if (FAILED(device->d3dDevice->CreatePixelShader(reinterpret_cast<const DWORD *>(tokens.data), &h)) ||
                !h) {
                delete made;
                return 0;
            }
            made->handle = h;
            ps = made;
            DxCallbacks().idCreated(device->id, 9, programId);
        }
        handle = ps->handle;
    }
    if (handle != device->shad.pixelShader) {
        DxCheckResult(device->d3dDevice->SetPixelShader(handle), "DxShad", 1530);
        device->shad.pixelShader = handle;
    }
    return 1;
}

}  // namespace

// Replays one encoded pass. It returns 0 for a stream that ends early, holds forbidden bits or has
// an unusable pixel shader. States set up to that point stay on the device, but the cache knows
// them, so a later pass can still work out its differences.
uint32_t DxShadApplyState(DxDevice *device, const uint32_t *passData, uint32_t n, uint32_t words,
                          uint32_t vertexShaderPath) {
    DxShadDevice &c = device->shad;
    // The header and the arrays are not state data; the first stage mask stands right behind them.
    // Each later read goes through next(), which stops at the end of the pass.
    uint32_t at = kHeaderWords + kArrays * n;
    auto next = [&](uint32_t *out) {
        if (at >= words)
            return false;
        *out = passData[at++];
        return true;
    };
    constexpr uint32_t kTci = 1u << D3DTSS_TEXCOORDINDEX, kTtf = D3DTSS_TEXTURETRANSFORMFLAGS;
    // Covers the pass end too. Its mask is 0, so what an earlier pass had set on that stage goes
    // back to the defaults.
    for (uint32_t k = 0; k < n && k < kDxShadStages; ++k) {
        uint32_t mask;
        if (!next(&mask))
            return 0;
        if (mask & kTssInvalid) {
            LogPrintf(2, "Invalid bits 0x%08x in TSS mask 0x%08x", mask & kTssInvalid, mask);
            return 0;
        }
        // All values of the stage are read before the first device call, so a stream cut short in
        // the middle leaves this stage as it was.
        uint32_t values[32];
        for (uint32_t s = 32; s-- > 0;)
            if ((mask & (1u << s)) && !next(&values[s]))
                return 0;
        const uint32_t old = c.stageMask[k];
        // Only states in the old mask can differ because of an earlier pass, so only those are
        // looked at. The new mask overrules: a state present in both goes straight to its new
        // value without passing through the default.
        for (uint32_t s = 0; s < 32; ++s)
            if ((old & (1u << s)) && !(mask & (1u << s)) && c.stageValue[k][s] != StageDefault(k, s))
                SetStage(device, k, s, StageDefault(k, s));
        // With a vertex shader stage k takes coordinate set k, as the shader already did the
        // routing and generation. The index in the stream is skipped below for the same reason.
        if (vertexShaderPath && c.stageValue[k][D3DTSS_TEXCOORDINDEX] != k)
            SetStage(device, k, D3DTSS_TEXCOORDINDEX, k);
        for (uint32_t s = 32; s-- > 0;) {
            if (!(mask & (1u << s)))
                continue;
            uint32_t value = values[s];
            if (vertexShaderPath && s == D3DTSS_TEXCOORDINDEX)
                continue;
            // The vertex shader has already transformed the coordinates, so the count goes and
            // only the divide stays: D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 259, becomes 256, while
            // D3DTTFF_COUNT2 becomes 0.
            if (vertexShaderPath && s == kTtf)
                value &= D3DTTFF_PROJECTED;
            // A state that the old mask did not hold is sent even when the cached value matches.
            if (c.stageValue[k][s] != value || !(old & (1u << s)))
                SetStage(device, k, s, value);
        }
        // The index from the stream was not applied on this path, so it must not count as set. The
        // next fixed-pipeline pass that encodes an index will then send it in any case.
        c.stageMask[k] = vertexShaderPath ? mask & ~kTci : mask;
    }
    if (vertexShaderPath) {
        // Stages beyond the pass may still carry a generated source or a coordinate count from a
        // fixed-pipeline pass, so they are brought into line too. A value the cache does not know
        // is set to 0 outright.
        for (uint32_t k = n; k < kDxShadStages; ++k) {
            if (c.stageValue[k][D3DTSS_TEXCOORDINDEX] != k)
                SetStage(device, k, D3DTSS_TEXCOORDINDEX, k);
            const uint32_t ttf = c.stageValue[k][kTtf];
            if (ttf == kDxShadUnknown)
                SetStage(device, k, kTtf, 0);
            else if (ttf & ~D3DTTFF_PROJECTED)
                SetStage(device, k, kTtf, ttf & D3DTTFF_PROJECTED);
        }
    }
    uint32_t rs[2];
    if (!next(&rs[0]) || !next(&rs[1]))
        return 0;
    if (rs[0] & kRs0Invalid) {
        LogPrintf(2, "Invalid bits 0x%08x in RS0 mask 0x%08x", rs[0] & kRs0Invalid, rs[0]);
        return 0;
    }
    if (rs[1] & kRs1Invalid) {
        LogPrintf(2, "Invalid bits 0x%08x in RS1 mask 0x%08x", rs[1] & kRs1Invalid, rs[1]);
        return 0;
    }
    // As with the stages, both halves are read in full before a render state changes.
    uint32_t values[64];
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t s = 32; s-- > 0;)
            if ((rs[half] & (1u << s)) && !next(&values[half * 32 + s]))
                return 0;
    for (uint32_t half = 0; half < 2; ++half) {
        // Set by the previous pass and absent from this one; these states return to their
        // defaults. A state can get in the mask only if it has a default, which the assertion
        // checks.
        const uint32_t dropped = c.rsMask[half] & ~rs[half];
        for (uint32_t s = 0; s < 32; ++s) {
            if (!(dropped & (1u << s)))
                continue;
            const uint32_t state = half * 32 + s, def = RenderDefault(state);
            DX_ASSERT(def != kNoDefault, "DxShad", 1488, "render state without a default");
            if (def != kNoDefault && c.rsValue[state] != def)
                SetRender(device, state, def);
        }
    }
    for (uint32_t half = 0; half < 2; ++half)
        for (uint32_t s = 32; s-- > 0;) {
            const uint32_t state = half * 32 + s;
            if ((rs[half] & (1u << s)) && (c.rsValue[state] != values[state] || !(c.rsMask[half] & (1u << s))))
                SetRender(device, state, values[state]);
        }
    c.rsMask[0] = rs[0];
    c.rsMask[1] = rs[1];
    // Blend modes that force fog use their own colour in place of the scene's. The colour depends
    // on the device as well as on the pass, so it is kept outside the encoded stream and has a
    // small cache of its own.
    if (device->fogEnabled) {
        const DxBlendMode &b = kDxBlendModes[passData[0] & 15];
        const uint32_t colour = b.forcesFog ? b.fogColour : device->fogColor;
        if (!c.fogColorValid || c.fogColorSet != colour) {
            DxCheckResult(device->d3dDevice->SetRenderState(D3DRS_FOGCOLOR, colour), "DxShad", 1502);
            c.fogColorSet = colour;
            c.fogColorValid = 1;
        }
    }
    return DxShadApplyPixelShader(device, passData[1]);
}

// Forgets the passes but keeps the record in the table, so the next request starts again at pass
// 0. Pointers that DxShadGetPass gave out lead into this data and are invalid afterwards.
void DxShadClearProgram(DxDevice *device, uint32_t implementationId) {
    DxProgramRecord *r = FindRecord(device, implementationId);
    if (!r)
        return;
    r->passCount = r->builtCount = 0;
    memset(r->stageCount, 0, sizeof r->stageCount);
    memset(r->offset, 0, sizeof r->offset);
    ArrayDestroy(&r->data);
}

// Fetches a pass from the core, encodes it, applies it and asks the driver whether it can be drawn
// at once. Passes must be built in order, because their words lie one after another in a single
// array. The device is left with the state of the new pass.
uint32_t DxShadBuildPass(DxDevice *device, uint32_t implementationId, uint32_t pass) {
    DX_ASSERT(pass < kDxShadMaxPasses, "DxShad", 1590, "pass beyond the eighth");
    if (pass >= kDxShadMaxPasses)
        return 0;
    DxProgramRecord *r = GetRecord(device, implementationId);
    DX_ASSERT(pass == 0 || r->offset[pass] == 0, "DxShad", 1594, "pass built twice");
    // One more than the texture stages, for the pass end, and never more than the local record
    // array holds: a device with two stages starts at n = 3.
    uint32_t n = device->record.textureStages + 1;
    if (n > kDxShadStages)
        n = kDxShadStages;
    const uint32_t offset = r->data.count;
    r->offset[pass] = offset;
    IDirect3DDevice8 *d = device->d3dDevice;
    GrStageRecord records[kDxShadStages];
    uint32_t implFlags = 0, lastPass = 0;
    for (;;) {
        // The count goes both ways: it offers the core the most records it may fill and comes back
        // as the number it used.
        r->stageCount[pass] = n;
        if (!DxCallbacks().getMaterialPass(implementationId, pass, r->stageCount, records, &implFlags, &lastPass))
            return 0;
        n = r->stageCount[pass];
        if (n < 2 || n > kDxShadStages)
            return 0;
        if (!DxShadEncodePass(device, records, n, implFlags, pass, &r->data))
            return 0;
        if (!DxShadApplyState(device, r->data.data + offset, n, r->data.count - offset, 0))
            return 0;
        // A single stage and its end cannot be split further, so the driver is not asked.
        if (n < 3)
            break;
        IDirect3DTexture8 *validation[kDxShadStages] = {};
        // On devices with this flag, bump stages are validated with a real signed bump texture
        // bound. Size and content do not matter; the texture is released right after the check.
        if (device->record.compatFlags & kCompatBumpValidation) {
            for (uint32_t k = 0; k + 1 < n; ++k) {
                if (records[k].colourOp != kGrOpBumpEnv && records[k].alphaOp != kGrOpBumpEnv)
                    continue;
                if (SUCCEEDED(d->CreateTexture(4, 4, 3, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &validation[k])))
                    d->SetTexture(k, validation[k]);
            }
        }
        DWORD passes = 0;
        const HRESULT hr = d->ValidateDevice(&passes);
        // Clears the slots, then marks them in the binding cache as unknown with -1, so that the
        // next draw binds its textures again instead of trusting old entries. The loop comes
        // before the release of the validation textures.
        for (uint32_t k = 0; k < n; ++k) {
            d->SetTexture(k, nullptr);
            if (k < device->boundStageCount)
                device->boundStages[k] = -1;
        }
        for (IDirect3DTexture8 *&t : validation)
            DxRelease(t);
        if (hr == D3DERR_DEVICELOST)
            return 0;
        // Success alone is not enough: the driver may accept the state but report that it needs
        // two or more passes of its own.
        if (SUCCEEDED(hr) && passes < 2)
            break;
        // Drops the rejected encoding and asks the core for the same pass with one record fewer.
        // With n = 4 refused, the next try offers two stages and an end; at n = 2 the result is
        // taken without validation.
        --n;
        DX_ASSERT(r->data.count >= offset, "DxShad", 1650, "pass data shorter than its start");
        ArrayTruncate(&r->data, offset);
    }
    // Counts only passes that were encoded and accepted. passCount stays 0 until the core reports
    // the last pass, and that is how other functions see that a program is still incomplete.
    r->builtCount = pass + 1;
    if (lastPass) {
        r->passCount = pass + 1;
        ArrayResize(&r->data, r->data.count, r->data.count);
        DxCallbacks().idCreated(device->id, 8, implementationId);
    }
    return 1;
}

namespace {

// A pass ends where the next one begins, or at the end of the data if it is the newest. With
// offsets 0 and 40 and 75 words in all, pass 0 has 40 words and pass 1 has 35.
const uint32_t *PassData(const DxProgramRecord *r, uint32_t pass, uint32_t *words) {
    const uint32_t end = (pass + 1 < r->builtCount) ? r->offset[pass + 1] : r->data.count;
    *words = end - r->offset[pass];
    return r->data.data + r->offset[pass];
}

}  // namespace

// Applies a pass and describes it for the draw, building it first if needed. The pointers in out
// lead into the program's data, so they last only until another pass is appended or the program is
// cleared.
uint32_t DxShadGetPass(DxDevice *device, uint32_t implementationId, uint32_t pass, uint32_t vertexShaderPath,
                       DxPassInfo *out) {
    DxProgramRecord *r = GetRecord(device, implementationId);
    if (r->passCount == 0 && pass >= r->builtCount) {
        // Only the very next pass can be built, as the offsets assume that order. A gap or a
        // failed build discards the earlier passes as well.
        if (pass != r->builtCount || !DxShadBuildPass(device, implementationId, pass)) {
            DxShadClearProgram(device, implementationId);
            return 0;
        }
    }
    if (r->passCount && pass >= r->passCount)
        return 0;
    const uint32_t n = r->stageCount[pass];
    uint32_t words;
    const uint32_t *data = PassData(r, pass, &words);
    // Read as signed, so the all-ones "no program" shows up as -1. Any other id puts the pass on
    // the vertex shader path even if the caller did not ask for it.
    const int32_t vertexProgram = int32_t(data[2]);
    if (!DxShadApplyState(device, data, n, words, vertexShaderPath || vertexProgram != -1)) {
        DxShadClearProgram(device, implementationId);
        return 0;
    }
    // Looked up again after applying, since that step can call back into the core when it creates
    // a pixel shader.
    data = PassData(r, pass, &words);
    out->stageCount = n;
    // The slots, stage flags and transform ids are arrays three to five, hence 2n, 3n and 4n. For
    // n = 3 they start at words 10, 13 and 16.
    out->textureSlots = data + kHeaderWords + 2 * n;
    out->stageFlags = data + kHeaderWords + 3 * n;
    out->transformIds = data + kHeaderWords + 4 * n;
    out->textured = (data[3] & kDxPassTextured) != 0;
    out->vertexProgramId = vertexProgram;
    // False while passCount is still 0; the caller goes on to the next pass, which is then built
    // on demand.
    out->lastPass = r->passCount == pass + 1;
    return 1;
}

// Gives the stage flags of the pass end, the last entry of the fourth array: word 4 + 9 + 2 = 15
// for n = 3. It builds nothing, and a pass not yet built gives 0.
uint32_t DxShadGetPassLastStageFlags(DxDevice *device, uint32_t implementationId, uint32_t pass) {
    const DxProgramRecord *r = FindRecord(device, implementationId);
    if (!r || pass >= r->builtCount)
        return 0;
    const uint32_t n = r->stageCount[pass];
    uint32_t words;
    return PassData(r, pass, &words)[kHeaderWords + 3 * n + n - 1];
}

// Hands out the first two arrays of a pass already built. stageCount must be the count that
// DxShadGetPass reported, as it gives the distance to the second array. Both pointers are null if
// the pass does not exist, and otherwise live as long as the program's data.
void DxShadGetPassTexCoords(DxDevice *device, uint32_t implementationId, uint32_t pass, uint32_t stageCount,
                            const uint32_t **texCoordIndex, const uint32_t **texTransformFlags) {
    const DxProgramRecord *r = FindRecord(device, implementationId);
    DX_ASSERT(r && pass < r->builtCount && r->stageCount[pass] == stageCount, "DxShad", 1720,
              "texture coordinates of another pass");
    if (!r || pass >= r->builtCount) {
        *texCoordIndex = *texTransformFlags = nullptr;
        return;
    }
    uint32_t words;
    const uint32_t *data = PassData(r, pass, &words);
    *texCoordIndex = data + kHeaderWords;
    *texTransformFlags = data + kHeaderWords + stageCount;
}

// Builds all remaining passes ahead of the first draw, going on from those already there. Each
// build also applies its state to the device, so whatever state was set before is changed.
DdiResult DxShadPrepareProgram(DxDevice *device, const DdiCmdPrepareProgram *cmd) {
    if (!device->d3dDevice)
        return kDdiNoDevice;
    if (device->lost)
        return kDdiDeviceLost;
    DxProgramRecord *r = GetRecord(device, cmd->implementationId);
    while (!r->passCount) {
        if (r->builtCount >= kDxShadMaxPasses || !DxShadBuildPass(device, cmd->implementationId, r->builtCount)) {
            DxShadClearProgram(device, cmd->implementationId);
            return kDdiUnavailable;
        }
    }
    return kDdiOk;
}

void DxShadApplyDefaultState(DxDevice *device) {
    // Stage 0: texture x diffuse, alpha texture x current; blended by
    // source alpha.
    static const uint32_t kDefault[] = {
        0, kNoDefault, kNoDefault, 0,                                      // header: op 0, no programs
        0, 1, 0, 0, kNoDefault, kNoDefault, 0, 0, kNoDefault, kNoDefault,  // arrays of two entries
        (1u << D3DTSS_ALPHAOP) | (1u << D3DTSS_COLORARG2), D3DTOP_MODULATE, D3DTA_DIFFUSE,
        0,  // the pass end
        (1u << D3DRS_ALPHABLENDENABLE) | (1u << D3DRS_DESTBLEND) | (1u << D3DRS_SRCBLEND), 0, 1,
        D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA,
    };
    // The table is written by hand in the encoder's format, values from the highest bit down, so
    // it must be changed along with the format. Going through the normal path keeps the cache
    // right and clears what the last pass had set.
    DxShadApplyState(device, kDefault, 2, uint32_t(std::size(kDefault)), 0);
}

// Uploads the constants of the pass's pixel shader. The pass must have been applied before, since
// that is what creates the shader and its map; without a shader nothing happens.
void DxShadSetPixelConstants(DxDevice *device, uint32_t implementationId, uint32_t implementationFlags,
                             uint32_t pass, const DdiShaderConstEntry *list, uint32_t count) {
    if (!(implementationFlags & kImplProgram))
        return;
    const DxProgramRecord *r = FindRecord(device, implementationId);
    if (!r || pass >= r->builtCount)
        return;
    uint32_t words;
    const uint32_t programId = PassData(r, pass, &words)[1];
    const DxPixelShader *ps = programId == kNoDefault ? nullptr : PixelShaderOf(device, programId, false);
    if (!ps)
        return;
    uint32_t deviceCount = 0;
    const DdiVec4 *deviceTable = nullptr;
    DxCallbacks().deviceGetShaderConstants(device->id, &deviceCount, &deviceTable);
    const auto *shadow = reinterpret_cast<const float(*)[4]>(device->shaderShadow.data);
    // The map is a flat list of pairs, source first and register second; the bound i + 1 keeps an
    // odd last word from being read as a pair.
    for (uint32_t i = 0; i + 1 < ps->constantMap.count; i += 2) {
        const uint32_t source = ps->constantMap.data[i], reg = ps->constantMap.data[i + 1];
        DX_ASSERT(reg <= 7, "DxShad", 1790, "pixel constant beyond register 7");
        float value[4];
        DxShadLookupConstant(source, shadow, list, count, deviceCount, deviceTable, value);
        DxDevSetPixelConstant(device, reg, value);
    }
}

// The shader is unbound before it is deleted if it is the one in use, and the cache follows, so a
// later shader that gets the same handle value is not mistaken for the bound one. Without a device
// only the memory is freed. An id without a shader is ignored.
void DxShadReleasePixelShader(DxDevice *device, uint32_t programId) {
    CArray<DxPixelShader *> &table = device->shad.pixelShaders;
    if (programId >= table.count || !table.data[programId])
        return;
    DxPixelShader *ps = table.data[programId];
    if (device->d3dDevice) {
        if (device->shad.pixelShader == ps->handle) {
            device->d3dDevice->SetPixelShader(0);
            device->shad.pixelShader = 0;
        }
        device->d3dDevice->DeletePixelShader(ps->handle);
    }
    delete ps;
    table.data[programId] = nullptr;
}

// The caller chooses the value that means "no default here", so it should be one that no listed
// state uses. RenderDefault passes all ones.
uint32_t DxRenderStateDefault(uint32_t state, uint32_t none) {
    switch (state) {
    case D3DRS_FILLMODE:
        return D3DFILL_SOLID;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHABLENDENABLE:
        return 0;
    case D3DRS_SRCBLEND:
        return D3DBLEND_ONE;
    case D3DRS_DESTBLEND:
        return D3DBLEND_ZERO;
    case D3DRS_CULLMODE:
        return D3DCULL_CCW;
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC:
        return D3DCMP_ALWAYS;
    case D3DRS_STENCILPASS:
        return D3DSTENCILOP_KEEP;
    default:
        return none;
    }
}
