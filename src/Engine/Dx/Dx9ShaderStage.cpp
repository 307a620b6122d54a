// The texture stage set-up: the program object of a material program drawn
// by fixed-function stages. The core describes each pass as a list of
// texture stages ending in a terminating stage that carries the blend; the
// description becomes stage, sampler and render-state blocks holding only
// what differs from the defaults, plus the per-stage words from which the
// generated vertex shader makes the coordinates. A pass the device cannot
// do in its stages is described again with one stage less.
#include <bit>
#include <cstring>

#include "Engine/Dx/Dx9Int.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"

namespace {

// This also sizes the per-pass arrays. Creation stops here even when the core has more passes, and
// the program then stays invalid.
constexpr uint32_t kMaxPasses = 8;
constexpr uint32_t kMaxStages = 7;  // a terminating stage included
constexpr uint32_t kHeader = 3;  // blend mode, pass flags, key flags
constexpr uint32_t kCompatNoBumpEnv = 0x400;
constexpr uint32_t kKeyVertexColour = 1;

// Direct3D takes every sampler state as a 32-bit word, so a float goes in as its bit pattern:
// -0.5f becomes 0xBF000000.
uint32_t FloatWord(float f) {
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

// Collects one block's states and appends those that differ from their
// defaults: {masks..., values in bit order}.
class BlockBuilder {
  public:
    // One mask word covers state types 0 to 31 and two cover 0 to 63. The stage is kept only for
    // the defaults function, since a default can depend on the stage.
    BlockBuilder(uint32_t masks, uint32_t (*defaults)(uint32_t stage, uint32_t type), uint32_t stage)
        : m_masks(masks), m_defaults(defaults), m_stage(stage) {}
    // A second Set of the same type replaces the first value. The type must be below 32 * masks,
    // because AppendTo looks no further.
    void Set(uint32_t type, uint32_t value) {
        m_value[type] = value;
        m_mask[type / 32] |= 1u << (type % 32);
    }
    void AppendTo(CArray<uint32_t> *data) {
        // Defaults are dropped before the masks are pushed, because readers derive the number of
        // values from the bits in those masks. With types 1 and 5 left in a one-mask block, the
        // output is 0x22, value 1, value 5.
        for (uint32_t type = 0; type < 32 * m_masks; ++type)
            if ((m_mask[type / 32] >> (type % 32) & 1) && m_value[type] == m_defaults(m_stage, type))
                m_mask[type / 32] &= ~(1u << (type % 32));
        for (uint32_t i = 0; i < m_masks; ++i)
            ArrayPush(data, m_mask[i]);
        for (uint32_t type = 0; type < 32 * m_masks; ++type)
            if (m_mask[type / 32] >> (type % 32) & 1)
                ArrayPush(data, m_value[type]);
    }

  private:
    uint32_t m_masks;
    uint32_t (*m_defaults)(uint32_t, uint32_t);
    uint32_t m_stage;
    uint32_t m_mask[2] = {0, 0};
    uint32_t m_value[64] = {};
};

uint32_t RenderDefault(uint32_t, uint32_t type) {
    return Dx9RenderStateDefault(type);
}
uint32_t SamplerDefault(uint32_t, uint32_t type) {
    return Dx9SamplerStateDefault(type);
}

// Blocks store no length of their own. Mask 0x22 has two bits set, so that one-mask block is 1 + 2
// = 3 words long, and an empty block is just its masks.
uint32_t BlockLength(const uint32_t *block, uint32_t masks) {
    uint32_t length = masks;
    for (uint32_t i = 0; i < masks; ++i)
        length += uint32_t(std::popcount(block[i]));
    return length;
}

// Each pass lies in m_data as a three-word header, then three tables of n words (coordinate words,
// texture slots, transforms), then n pairs of stage and sampler blocks, then one render-state
// block. Here n counts the terminating stage. Translate writes this order and ApplyPass walks it,
// so the two must change together.
class Dx9ShaderStage final : public Dx9MaterialProgram {
  public:
    Dx9ShaderStage(Dx9Device *owner, uint32_t programId) : Dx9MaterialProgram(owner, programId) {}
    ~Dx9ShaderStage() override {
        DX_ASSERT(id < device->programs.count && device->programs.data[id] == this, "Dx9ShaderStage", 393,
                  "a program object no longer registered at its id");
    }

    // 1 when built; *last tells whether the core called it the last.
    uint32_t BuildPass(uint32_t a, uint32_t *last);
    uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs *out) override;
    uint32_t PassCount() const override { return m_passCount; }
    void VertexShaderInputs(uint32_t pass, uint32_t *programIndex, uint32_t *keyFlags, uint32_t *stageCount,
                            const uint32_t **stageWords) const override {
        DX_ASSERT(pass < m_passCount, "Dx9ShaderStage", 1250, "vertex shader inputs of a pass not built");
        const uint32_t *p = m_data.data + m_start[pass];
        *programIndex = kDx9ShadGenerated;
        *keyFlags = p[2];
        *stageCount = m_stageCount[pass] - 1;
        *stageWords = p + kHeader;
    }
    // The pass count stays 0 until the pass the core calls last has been built, so a program that
    // failed part way reports itself invalid.
    uint32_t IsValid() const override { return m_passCount != 0; }

  private:
    uint32_t Translate(const GrStageRecord *records, uint32_t n, uint32_t materialFlags, uint32_t a);
    uint32_t StageBlock(const GrStageRecord &r, uint32_t stage, uint32_t *alphaRef);
    void SamplerBlock(const GrStageRecord &r, uint32_t filterParam);
    void RenderBlock(const GrStageRecord &end, uint32_t materialFlags, uint32_t alphaRef);

    uint32_t m_passCount = 0;
    // Counts here include the terminating stage; callers outside get one less.
    uint32_t m_stageCount[kMaxPasses] = {};
    // Offsets into m_data rather than pointers, so they stay right when the array grows and its
    // storage moves.
    uint32_t m_start[kMaxPasses] = {};
    uint32_t m_built = 0;  // passes built so far
    CArray<uint32_t> m_data{64};
};

// Passes must be built in order from 0. On failure nothing is recorded as built, and the words
// appended by the attempt are removed.
uint32_t Dx9ShaderStage::BuildPass(uint32_t a, uint32_t *last) {
    DX_ASSERT(a < kMaxPasses, "Dx9ShaderStage", 493, "pass beyond the eighth");
    DX_ASSERT(a == m_built && !m_passCount, "Dx9ShaderStage", 494, "pass built twice");
    const uint32_t deviceStages = device->adapter.textureStages;
    // The extra one is the terminating stage: a device with two texture stages asks for 3, one
    // with eight asks for 7 rather than 9.
    uint32_t count = deviceStages + 1 < kMaxStages ? deviceStages + 1 : kMaxStages;
    const uint32_t start = m_data.count;
    m_start[a] = start;
    for (;;) {
        GrStageRecord records[kMaxStages];
        uint32_t materialFlags = 0, lastPass = 0;
        // The entry carries the limit into the callback and the actual count out, so it has to be
        // set again on every turn.
        m_stageCount[a] = count;
        if (!Dx9Global().callbacks.getMaterialPass(id, a, m_stageCount, records, &materialFlags, &lastPass))
            return 0;
        const uint32_t n = m_stageCount[a];
        if (n < 2 || n > kMaxStages) {
            DX_ASSERT(n >= 2, "Dx9ShaderStage", 1112, "a pass needs a stage and its terminator");
            return 0;
        }
        // The second test covers a core that answers with more stages than it was offered; such a
        // description is dropped and retried like one that failed to translate.
        if (Translate(records, n, materialFlags, a) && deviceStages >= n - 1) {
            m_built = a + 1;
            *last = lastPass;
            if (lastPass) {
                m_passCount = a + 1;
                ArrayResize(&m_data, m_data.count, m_data.count);
            }
            return 1;
        }
        // Translate appends as it goes and may stop half way, so its words are cut off to keep
        // m_start[a] pointing at the next attempt.
        ArrayTruncate(&m_data, start);
        if (n <= 2)
            return 0;  // nothing left to take away
        // Counting down from n, not from the limit offered, makes each retry smaller: offered 7
        // and answered with 4, the next request is for 3.
        count = n - 1;
    }
}

// Returns 0 when the pass cannot be done in these stages, leaving partial output for BuildPass to
// truncate.
uint32_t Dx9ShaderStage::Translate(const GrStageRecord *records, uint32_t n, uint32_t materialFlags, uint32_t a) {
    const GrStageRecord &end = records[n - 1];
    // The range check matters beyond this method: RenderBlock and ApplyPass use this value
    // unchecked as an index into kDxBlendModes.
    if (end.programId != kDx9None || end.fallbackProgramId != kDx9None || end.colourOp >= kDxBlendModeCount)
        return 0;
    const uint32_t header = m_data.count;
    ArrayPush(&m_data, end.colourOp);
    uint32_t keyFlags = 0;
    uint32_t passFlags = (a != 0 && (materialFlags & 0x44000000)) ? uint32_t(kDx9PassDepthEqual) : 0u;
    // The mask includes 0x800000 and 0x1000000, the bits for which RenderBlock makes the stencil
    // count up or down, so those passes write no colour.
    if (materialFlags & 0x1800020)
        passFlags |= kDx9PassNoColourWrite;
    else if (materialFlags & 0x40)
        passFlags |= kDx9PassAlphaWriteOnly;
    // Pass flags and key flags are placeholders, filled in at the end because the loops below are
    // still collecting them.
    ArrayPush(&m_data, 0u);
    ArrayPush(&m_data, 0u);
    // The terminating stage describes the blend, not a texture stage: its
    // argument and transform words are no stage's, so it gets no coordinates,
    // texture or transform.
    for (uint32_t i = 0; i < n; ++i) {
        const GrStageRecord &r = records[i];
        // A word is pushed even for a stage without a texture. ApplyPass finds the tables at
        // multiples of n, so each must have exactly n entries.
        if (i + 1 == n || r.textureSlot == kDx9None) {
            ArrayPush(&m_data, kDx9None);
            continue;
        }
        // Only textured stages reach this line, so a stage without a texture cannot withdraw the
        // depth-equal flag.
        if (r.stageFlags & kGrStageDepthEqual)
            passFlags &= ~kDx9PassDepthEqual;
        const int32_t source = int32_t(r.texArray);
        uint32_t word;
        if (source >= 0) {
            word = uint32_t(source);
        } else if (source == -1) {
            word = 0x2C;  // view-space position
        } else if (source == -2) {
            word = 0x2B;  // view-space normal
        } else {
            DX_ASSERT(source == -3, "Dx9ShaderStage", 1060, "texture coordinate source out of range");
            word = 0x2028;  // view-space reflection
        }
        if (r.stageFlags & kGrStageProjected)
            word |= kDx9StageFour;
        // A transform decides the coordinate count by itself. Without one, a generated source such
        // as -2 yields 0x2B with kDx9StageThree, while a plain vertex array adds no count flag.
        if (r.transform != kDx9None)
            word |= (r.stageFlags & kGrStageGenerated) ? kDx9StageTransform3 : kDx9StageTransform2;
        else if (source < 0)
            word |= kDx9StageThree;
        ArrayPush(&m_data, word);
    }
    // The vertex colour output is wanted when a stage reads the lit colour.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if ((records[i].stageFlags & 0x60) || (records[i].colourArgs & (kGrArgLitColour | kGrArgLitAlpha)))
            keyFlags |= kKeyVertexColour;
    for (uint32_t i = 0; i < n; ++i)
        ArrayPush(&m_data, i + 1 == n ? kDx9None : records[i].textureSlot);
    for (uint32_t i = 0; i < n; ++i) {
        const GrStageRecord &r = records[i];
        if (i + 1 == n || r.transform == kDx9None) {
            ArrayPush(&m_data, kDx9None);
            continue;
        }
        passFlags |= kDx9PassTexTransforms;
        uint32_t word = r.transform;
        if (r.stageFlags & kGrStageBumpEnv) {
            word |= 0x100;
            passFlags |= kDx9PassBumpMatrices;
        }
        ArrayPush(&m_data, word);
    }
    // Read while building and baked into the sampler blocks, so a later change of the parameter
    // does not alter passes already built.
    const uint32_t filterParam = Dx9DevParamOr(device, kGrParamTexFilter, 0);
    // Shared by all stages: each one with an enabled alpha operation overwrites it, so the last of
    // them decides the alpha test reference.
    uint32_t alphaRef = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (!StageBlock(records[i], i, &alphaRef))
            return 0;
        SamplerBlock(records[i], filterParam);
    }
    // ApplyPass reads n pairs of blocks, terminator included, and an empty block is one zero mask.
    // Without these two words it would take the render-state block for stage states.
    ArrayPush(&m_data, 0u);  // the terminating stage: both blocks empty
    ArrayPush(&m_data, 0u);
    RenderBlock(end, materialFlags, alphaRef);
    m_data.data[header + 1] = passFlags;
    m_data.data[header + 2] = keyFlags;
    return 1;
}

// A return of 0 means an operation the device or the table cannot provide, which leads BuildPass
// to ask for one stage less.
uint32_t Dx9ShaderStage::StageBlock(const GrStageRecord &r, uint32_t stage, uint32_t *alphaRef) {
    const bool bump = r.colourOp == kGrOpBumpEnv || r.alphaOp == kGrOpBumpEnv;
    if (bump && (device->adapter.compatFlags & kCompatNoBumpEnv))
        return 0;
    const DxStageOp *colour = DxFindStageOp(r.colourOp);
    if (!colour)
        return 0;
    BlockBuilder block(1, &Dx9StageStateDefault, stage);
    uint32_t arg1, arg2;
    const uint32_t current = DxStageArguments(r.colourArgs, *colour, &arg1, &arg2);
    DX_ASSERT(stage != 0 || !current, "Dx9ShaderStage", 1180, "stage 0 reads the current colour");
    block.Set(D3DTSS_COLOROP, colour->op);
    block.Set(D3DTSS_COLORARG1, arg1);
    block.Set(D3DTSS_COLORARG2, arg2);
    // Direct3D does not allow alpha alone to be disabled while the colour operation runs.
    // Selecting argument 2, whose Direct3D default is the current value, passes the earlier alpha
    // through instead.
    if (r.alphaOp == kGrOpDisabled) {
        block.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    } else {
        const DxStageOp *alpha = DxFindStageOp(r.alphaOp);
        if (!alpha)
            return 0;
        // Each alpha argument bit sits one above its colour counterpart, so the shift lets the
        // same decoder serve both.
        const uint32_t currentAlpha = DxStageArguments(r.colourArgs >> 1, *alpha, &arg1, &arg2);
        DX_ASSERT(stage != 0 || !currentAlpha, "Dx9ShaderStage", 1196, "stage 0 reads the current alpha");
        block.Set(D3DTSS_ALPHAOP, alpha->op);
        block.Set(D3DTSS_ALPHAARG1, arg1);
        block.Set(D3DTSS_ALPHAARG2, arg2);
        *alphaRef = (r.stageFlags & kGrStageOpaqueLayer) != 0;
    }
    // The division uses the last coordinate, which is why Translate requests four coordinates for
    // a projected stage.
    if ((r.stageFlags & kGrStageProjected) && r.textureSlot != kDx9None)
        block.Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED);
    block.AppendTo(&m_data);
    return 1;
}

// A block is appended even for a stage without a texture, since ApplyPass expects one after every
// stage block.
void Dx9ShaderStage::SamplerBlock(const GrStageRecord &r, uint32_t filterParam) {
    const uint32_t caps = device->adapter.capsFlags;
    const bool bump = r.colourOp == kGrOpBumpEnv || r.alphaOp == kGrOpBumpEnv;
    BlockBuilder block(1, &SamplerDefault, 0);
    block.Set(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Anisotropy needs a request from the stage or the parameter, plus the device capability, and
    // is not used for bump stages. The highest level reported wins: 16, then 8, else 4.
    if (((r.stageFlags & 0x2000) || filterParam == 1) && (caps & kDxCapsAniso4) && !bump) {
        block.Set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        block.Set(D3DSAMP_MAXANISOTROPY, (caps & kDxCapsAniso16) ? 16 : (caps & kDxCapsAniso8) ? 8 : 4);
    } else {
        block.Set(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // Bit 0x10000 forces point mip filtering whatever else is set. Otherwise a device with
    // trilinear off still gets linear when the stage has 0x20000 or the parameter is 1.
    const bool pointMip =
        (r.stageFlags & 0x10000) || (!device->trilinear && !(r.stageFlags & 0x20000) && filterParam != 1);
    block.Set(D3DSAMP_MIPFILTER, pointMip ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    // A negative bias picks larger, sharper mip levels and a positive one smaller, softer levels.
    // With both bits set, the sharper one wins.
    if (r.stageFlags & 0x8000)
        block.Set(D3DSAMP_MIPMAPLODBIAS, FloatWord(-0.5f));
    else if (r.stageFlags & 0x4000)
        block.Set(D3DSAMP_MIPMAPLODBIAS, FloatWord(0.5f));
    if (r.textureSlot != kDx9None) {
        if (r.stageFlags & kGrStageClampU)
            block.Set(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        if (r.stageFlags & kGrStageClampV)
            block.Set(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    block.AppendTo(&m_data);
}

void Dx9ShaderStage::RenderBlock(const GrStageRecord &end, uint32_t materialFlags, uint32_t alphaRef) {
    // Two masks are needed because the stencil states have numbers above 31; D3DRS_STENCILPASS is
    // 55.
    BlockBuilder block(2, &RenderDefault, 0);
    const uint32_t mode = end.colourOp;
    const DxBlendMode &b = kDxBlendModes[mode];
    if (mode != 0) {
        block.Set(D3DRS_SRCBLEND, b.source);
        block.Set(D3DRS_DESTBLEND, b.destination);
        block.Set(D3DRS_ALPHABLENDENABLE, 1);
        if (b.alphaTest) {
            block.Set(D3DRS_ALPHATESTENABLE, 1);
            // The order of the tests matters: mode 5 gets 0 even with an opaque layer, which
            // otherwise raises the reference to 192. Without it, modes 1 and 2 use 128 and the
            // rest 1.
            const uint32_t ref = mode == 5 ? 0 : alphaRef ? 192 : (mode == 1 || mode == 2) ? 128 : 1;
            // These two modes test the other way round, so the reference is mirrored: mode 2
            // passes alpha up to 255 - 128 = 127, or up to 63 with an opaque layer.
            if (mode == 2 || mode == 8) {
                block.Set(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
                block.Set(D3DRS_ALPHAREF, 255 - ref);
            } else {
                block.Set(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                block.Set(D3DRS_ALPHAREF, ref);
            }
        }
    }
    block.Set(D3DRS_CULLMODE, (materialFlags & kGrImplCullCcw)  ? D3DCULL_CCW
                              : (materialFlags & kGrImplCullCw) ? D3DCULL_CW
                                                                : D3DCULL_NONE);
    // The first matching bit wins. The 0x2000000 case changes only the comparison and leaves the
    // pass operation at its default.
    if (materialFlags & 0x800000)
        block.Set(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    else if (materialFlags & 0x1000000)
        block.Set(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
    else if (materialFlags & 0x2000000)
        block.Set(D3DRS_STENCILFUNC, D3DCMP_LESS);
    else
        block.Set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    if (end.stageFlags & kGrStageWireframe)
        block.Set(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    block.AppendTo(&m_data);
}

uint32_t Dx9ShaderStage::ApplyPass(uint32_t pass, Dx9PassOutputs *out) {
    DX_ASSERT(pass < m_passCount, "Dx9ShaderStage", 1300, "pass beyond the program's passes");
    const uint32_t n = m_stageCount[pass];
    const uint32_t *p = m_data.data + m_start[pass];
    // Fog colour depends on device state at draw time, so it cannot be baked into the blocks. A
    // blend mode that forces its own colour overrides the device's, and the cached value avoids
    // repeating the call.
    if (device->fogEnabled) {
        const DxBlendMode &b = kDxBlendModes[p[0]];
        const uint32_t colour = b.forcesFog ? b.fogColour : device->fogColourArgb;
        if (!device->fogColourValid || device->fogColourSet != colour) {
            Dx9CheckResult(device->d3dDevice->SetRenderState(D3DRS_FOGCOLOR, colour), "Dx9ShaderStage", 1310);
            device->fogColourSet = colour;
            device->fogColourValid = 1;
        }
    }
    // Skips the header and the three tables: with n = 3 the blocks begin at word 3 + 9 = 12.
    const uint32_t *block = p + kHeader + 3 * n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t stageLength = BlockLength(block, 1);
        Dx9ApplyStageStates(device, i, stageLength, block);
        block += stageLength;
        const uint32_t samplerLength = BlockLength(block, 1);
        Dx9ApplySamplerStates(device, i, samplerLength, block);
        block += samplerLength;
    }
    Dx9ApplyRenderStates(device, BlockLength(block, 2), block);
    // Direct3D runs the fixed-function texture stages only while no pixel shader is bound, so one
    // left by an earlier program must be removed.
    if (device->pixelShader) {
        Dx9CheckResult(device->d3dDevice->SetPixelShader(nullptr), "Dx9ShaderStage", 1330);
        device->pixelShader = nullptr;
    }
    // The pointers handed out below lead into m_data, so they are valid only while this program
    // exists. Counts leave out the terminating stage, though the tables have an entry for it.
    out->pixelConstants = nullptr;
    out->pixelConstantCount = 0;
    out->stageCount = n - 1;
    out->textureIds = p + kHeader + n;
    out->coordStageCount = n - 1;
    out->stageWords = p + kHeader;
    out->transformWords = p + kHeader + 2 * n;
    out->passFlags = p[1];
    return 1;
}

}  // namespace

// The program is returned, and its id announced, even when a pass fails; callers have to ask
// IsValid before drawing with it.
Dx9MaterialProgram *Dx9ShaderStageCreate(Dx9Device *device, uint32_t programId) {
    auto *program = new Dx9ShaderStage(device, programId);
    uint32_t last = 0;
    for (uint32_t a = 0; a < kMaxPasses && !last; ++a)
        if (!program->BuildPass(a, &last))
            break;
    Dx9Global().callbacks.idCreated(device->deviceId, 8, programId);
    return program;
}
