// Material programs that carry precompiled vs/ps programs in a "DX9S" chunk
// of their material file (docs/formats/dx9s.md): the chunk is checked whole,
// a technique is chosen by the device's shader versions and the shader
// quality, and its passes become pass entries whose programs the shader
// cache holds. Anything the checks refuse, and a technique without passes,
// leaves the object without passes, so the device builds the texture stage
// set-up instead.
//
// The chunk is downloaded data. It is copied into an aligned buffer, and
// every position is checked before it is read: offsets at both ends in
// 64-bit arithmetic, tables as count x size, names for their terminator,
// indices against their tables, tokens and constants inside the shader
// record the cache copies, state masks against the states the blocks manage.
// A refusal is a log line and the fallback, never an assertion.
#include <bit>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"

namespace {

constexpr const char *kBinarySource = "Dx9ShaderBinary";
constexpr uint32_t kTagChunk = 0x53395844;  // "DX9S"
constexpr uint32_t kTagTechnique = 0x48434554;  // "TECH"
constexpr uint32_t kTagPass = 0x53534150;  // "PASS"

// Record sizes in bytes.
constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kStateBytes = 12;
constexpr uint64_t kShaderBytes = sizeof(Dx9ShaderRecord);
constexpr uint64_t kTechniqueBytes = 28;
constexpr uint64_t kPassBytes = 52;
static_assert(sizeof(Dx9ShaderRecord) == 28, "the shader record is read in place");

constexpr uint32_t kMaxCoordStages = 7;
constexpr uint32_t kPixelConstants = kDx9PsConstants;
// Float constants of vs 2.0 and 3.0, for adapters that state no count.
constexpr uint32_t kVertexConstantLimit = 256;
constexpr uint32_t kTokenEnd = 0x0000FFFF;
constexpr uint32_t kTokenComment = 0x0000FFFE;

// The states a block may name: those with a default (Dx9Shader.cpp).
uint32_t ManagedMask(uint32_t (*defaults)(uint32_t), uint32_t half) {
    uint32_t mask = 0;
    for (uint32_t s = 0; s < 32; ++s)
        if (defaults(half * 32 + s) != kDx9Unmanaged)
            mask |= 1u << s;
    return mask;
}
uint32_t SamplerManaged() {
    static const uint32_t mask = ManagedMask(&Dx9SamplerStateDefault, 0);
    return mask;
}
uint32_t RenderManaged(uint32_t half) {
    static const uint32_t masks[2] = {ManagedMask(&Dx9RenderStateDefault, 0), ManagedMask(&Dx9RenderStateDefault, 1)};
    return masks[half];
}

// The chunk copy, read by byte positions from its first byte. Positions
// handed to the readers are checked first; the copy is 4-aligned, so an
// aligned position is an aligned address.
struct Chunk {
    const uint8_t *bytes;
    uint64_t size;  // 8 + the header's length

    uint32_t U32(uint64_t pos) const {
        uint32_t v;
        memcpy(&v, bytes + pos, 4);
        return v;
    }
    uint16_t U16(uint64_t pos) const {
        uint16_t v;
        memcpy(&v, bytes + pos, 2);
        return v;
    }
    // The target of the offset field at `field` when [target, target +
    // length) lies inside [lo, hi) and the target is a multiple of align.
    bool Target(uint64_t field, uint64_t length, uint64_t align, uint64_t lo, uint64_t hi, uint64_t *out) const {
        const int64_t target = int64_t(field) + int32_t(U32(field));
        if (target < int64_t(lo) || uint64_t(target) > hi || length > hi - uint64_t(target) ||
            uint64_t(target) % align)
            return false;
        *out = uint64_t(target);
        return true;
    }
    bool Target(uint64_t field, uint64_t length, uint64_t *out) const { return Target(field, length, 4, 0, size, out); }
    // A zero-terminated name at the target of the field, ending before hi.
    bool Name(uint64_t field, uint64_t lo, uint64_t hi, uint64_t *out) const {
        return Target(field, 1, 1, lo, hi, out) && memchr(bytes + *out, 0, hi - *out);
    }
    // Entry i of the table at `table`: the record it points to.
    bool Entry(uint64_t table, uint32_t i, uint64_t recordBytes, uint64_t *out) const {
        return Target(table + 4 * uint64_t(i), recordBytes, out);
    }
};

// What the checks need of the device.
struct Limits {
    uint32_t vertexConstants;  // registers of the vertex programs
};

// A token stream ends inside its count: the walk the device's own length
// scan does (comments skipped) meets the end token before the count runs out.
bool TokensEnd(const Chunk &c, uint64_t tokens, uint32_t count) {
    for (uint64_t i = 1; i < count; ++i) {
        const uint32_t t = c.U32(tokens + 4 * i);
        if (t & 0x80000000u)
            continue;
        if ((t & 0xFFFF) == kTokenEnd)
            return true;
        if ((t & 0xFFFF) == kTokenComment)
            i += (t >> 16) & 0x7FFF;
    }
    return false;
}

// A shader record: the cache copies its 8 + length bytes and reads tokens,
// constant words and names relative to the copy, so all of them must lie
// inside those bytes.
bool ShaderValid(const Chunk &c, uint64_t record, const Limits &limits) {
    const uint32_t length = c.U32(record + 4);
    if (length < kShaderBytes - 8 || 8 + uint64_t(length) > c.size - record)
        return false;
    const uint64_t end = record + 8 + length;
    const uint32_t tokenCount = c.U32(record + 8);
    uint64_t tokens;
    if (!tokenCount || !c.Target(record + 12, 4 * uint64_t(tokenCount), 4, record, end, &tokens))
        return false;
    const uint32_t version = c.U32(tokens) >> 16;
    if ((version != 0xFFFE && version != 0xFFFF) || !TokensEnd(c, tokens, tokenCount))
        return false;
    const uint32_t registers = version == 0xFFFF ? kPixelConstants : limits.vertexConstants;
    const uint32_t constantCount = c.U32(record + 16);
    if (!constantCount)
        return true;
    uint64_t words, names;
    if (!c.Target(record + 20, 4 * uint64_t(constantCount), 4, record, end, &words) ||
        !c.Target(record + 24, 4 * uint64_t(constantCount), 4, record, end, &names))
        return false;
    for (uint32_t i = 0; i < constantCount; ++i) {
        const uint32_t w = c.U32(words + 4 * uint64_t(i));
        uint64_t name;
        // A constant holds at least one register, all of them on the device.
        if (w < 0x10000 || (w & 0xFFFF) + (w >> 16) > registers || !c.Name(names + 4 * uint64_t(i), record, end, &name))
            return false;
    }
    return true;
}

// A mask block {mask, values[popcount]} naming only managed states.
bool SamplerBlockValid(const Chunk &c, uint64_t block, uint32_t valueCount) {
    const uint32_t mask = c.U32(block);
    return uint32_t(std::popcount(mask)) == valueCount && !(mask & ~SamplerManaged());
}

// Stage words the generator makes coordinates from: none (all bits), or a
// vector 0..12, or the bare projected depth word.
bool StageWordValid(uint32_t word) {
    if (word == kDx9StageZero)
        return true;
    const uint32_t vector = word & kDx9StageVectorMask;
    return vector < 13 || word == 13;
}

class Checker {
  public:
    Checker(const Chunk &chunk, const Limits &limits) : c(chunk), m_limits(limits) {}

    bool Valid() {
        if (c.size < kHeaderBytes || c.U32(0) != kTagChunk)
            return false;
        m_stateCount = c.U32(8);
        m_shaderCount = c.U32(16);
        const uint32_t techniqueCount = c.U32(24);
        if ((m_stateCount && !c.Target(12, 4 * uint64_t(m_stateCount), &m_states)) ||
            (m_shaderCount && !c.Target(20, 4 * uint64_t(m_shaderCount), &m_shaders)))
            return false;
        for (uint32_t i = 0; i < m_stateCount; ++i) {
            uint64_t record, block;
            if (!c.Entry(m_states, i, kStateBytes, &record))
                return false;
            const uint32_t valueCount = c.U32(record + 4);
            if (!c.Target(record + 8, 4 * (1 + uint64_t(valueCount)), &block) ||
                !SamplerBlockValid(c, block, valueCount))
                return false;
        }
        for (uint32_t i = 0; i < m_shaderCount; ++i) {
            uint64_t record;
            if (!c.Entry(m_shaders, i, kShaderBytes, &record) || !ShaderValid(c, record, m_limits))
                return false;
        }
        uint64_t techniques = 0;
        if (techniqueCount && !c.Target(28, 4 * uint64_t(techniqueCount), &techniques))
            return false;
        for (uint32_t i = 0; i < techniqueCount; ++i) {
            uint64_t technique;
            if (!c.Entry(techniques, i, kTechniqueBytes, &technique) || !TechniqueValid(technique))
                return false;
        }
        return true;
    }

  private:
    bool TechniqueValid(uint64_t t) {
        uint64_t name, passes = 0;
        const uint32_t passCount = c.U32(t + 16);
        if (c.U32(t) != kTagTechnique || !c.Name(t + 8, 0, c.size, &name) ||
            (passCount && !c.Target(t + 20, 4 * uint64_t(passCount), &passes)))
            return false;
        for (uint32_t i = 0; i < passCount; ++i) {
            uint64_t pass;
            if (!c.Entry(passes, i, kPassBytes, &pass) || !PassValid(pass))
                return false;
        }
        return true;
    }

    bool PassValid(uint64_t p) {
        if (c.U32(p) != kTagPass)
            return false;
        const uint32_t renderWords = c.U32(p + 8);
        if (renderWords) {
            uint64_t block;
            if (renderWords < 2 || !c.Target(p + 12, 4 * uint64_t(renderWords), &block))
                return false;
            const uint32_t m0 = c.U32(block), m1 = c.U32(block + 4);
            if (renderWords != 2 + uint32_t(std::popcount(m0) + std::popcount(m1)) || (m0 & ~RenderManaged(0)) ||
                (m1 & ~RenderManaged(1)))
                return false;
        }
        // The stages are tracked up to kDx9StateStages; a pass cannot name more.
        const uint32_t stageCount = c.U32(p + 16);
        if (stageCount > kDx9StateStages)
            return false;
        if (stageCount) {
            uint64_t indices;
            if (!c.Target(p + 20, 4 * uint64_t(stageCount), &indices))
                return false;
            for (uint32_t k = 0; k < stageCount; ++k)
                if (c.U32(indices + 4 * uint64_t(k)) >= m_stateCount)
                    return false;
        }
        const uint32_t pixel = c.U32(p + 24), vertex = c.U32(p + 28);
        if (pixel >= m_shaderCount || Version(pixel) != 0xFFFF || (vertex < m_shaderCount && Version(vertex) != 0xFFFE))
            return false;
        const uint32_t coordStages = c.U32(p + 32);
        if (coordStages > kMaxCoordStages)
            return false;
        if (coordStages) {
            uint64_t words, bindings;
            if (!c.Target(p + 36, 4 * uint64_t(coordStages), &words) ||
                !c.Target(p + 40, 4 * uint64_t(coordStages), &bindings))
                return false;
            for (uint32_t k = 0; k < coordStages; ++k)
                if (!StageWordValid(c.U32(words + 4 * uint64_t(k))))
                    return false;
        }
        return true;
    }

    // The program kind of shader record i (0xFFFE vertex, 0xFFFF pixel).
    uint32_t Version(uint32_t i) const {
        uint64_t record = 0, tokens = 0;
        c.Entry(m_shaders, i, kShaderBytes, &record);
        c.Target(record + 12, 4, 4, 0, c.size, &tokens);
        return c.U32(tokens) >> 16;
    }

    const Chunk &c;
    Limits m_limits;
    uint32_t m_stateCount = 0;
    uint32_t m_shaderCount = 0;
    uint64_t m_states = 0;
    uint64_t m_shaders = 0;
};

// One pass of the chosen technique; its arrays live in the program's data
// array from the given positions.
struct PassEntry {
    uint32_t cull;      // D3DCULL
    uint32_t pixel;     // pixel program index
    uint32_t vertex;    // vertex program index, or kDx9ShadGenerated
    uint32_t keyFlags;
    uint32_t passFlags;
    uint32_t stageCount;   // state records, one per sampler stage
    uint32_t coordStages;  // texture coordinate stages
    uint32_t stateWords;   // stageCount first words of the state records
    uint32_t bindings;     // coordStages texture bindings
    uint32_t stageWords;   // coordStages stage words
    uint32_t samplers;     // {stage count, start per stage, mask blocks}
    uint32_t render;       // render-state block
    uint32_t pixelPairs;   // {constant id, register} per pixel constant
    uint32_t pixelPairCount;
};

// The mask block of one sampler stage as states.
struct SamplerStates {
    uint32_t mask = 0;
    uint32_t value[32] = {};

    void Read(const uint32_t *block) {
        mask = block[0];
        const uint32_t *v = block + 1;
        for (uint32_t bits = mask; bits; bits &= bits - 1)
            value[std::countr_zero(bits)] = *v++;
    }
    bool Sets(uint32_t type, uint32_t v) const { return (mask >> type & 1) && value[type] == v; }
    void Set(uint32_t type, uint32_t v) {
        mask |= 1u << type;
        value[type] = v;
    }
    void Append(CArray<uint32_t> *out) const {
        ArrayPush(out, mask);
        for (uint32_t bits = mask; bits; bits &= bits - 1)
            ArrayPush(out, value[std::countr_zero(bits)]);
    }
};

class Dx9ShaderBinary final : public Dx9MaterialProgram {
  public:
    Dx9ShaderBinary(Dx9Device *owner, uint32_t programId) : Dx9MaterialProgram(owner, programId) {}
    ~Dx9ShaderBinary() override;

    void SelectTechnique();
    uint32_t ApplyPass(uint32_t pass, Dx9PassOutputs *out) override;
    uint32_t PassCount() const override { return m_passes.count; }
    void VertexShaderInputs(uint32_t pass, uint32_t *programIndex, uint32_t *keyFlags, uint32_t *stageCount,
                            const uint32_t **stageWords) const override;
    uint32_t IsValid() const override { return m_passes.count != 0; }

  private:
    uint32_t ReadTechnique(const Chunk &c, uint64_t technique, uint32_t materialFlags, uint32_t textureCount,
                           const uint32_t *textureIds);
    uint32_t MaxAnisotropy() const;
    void ReleasePasses();

    CArray<PassEntry> m_passes{4};
    CArray<uint32_t> m_data{64};
    int32_t m_technique = -1;
    uint32_t m_refused = 0;  // the device refused a program of the technique
};

Dx9ShaderBinary::~Dx9ShaderBinary() {
    DX_ASSERT(id < device->programs.count && device->programs.data[id] == this, kBinarySource, 188,
              "a program object no longer registered at its id");
    ReleasePasses();
}

void Dx9ShaderBinary::ReleasePasses() {
    for (uint32_t i = 0; i < m_passes.count; ++i) {
        const PassEntry &p = m_passes.data[i];
        Dx9ShaderProgramRelease(device->shaderCache, p.pixel);
        if (p.vertex != kDx9ShadGenerated)
            Dx9ShaderProgramRelease(device->shaderCache, p.vertex);
    }
    ArrayTruncate(&m_passes, 0);
    ArrayTruncate(&m_data, 0);
}

uint32_t Dx9ShaderBinary::MaxAnisotropy() const {
    if (Dx9DevParamOr(device, kGrParamTexFilter, 0) != 1)
        return 0;
    const uint32_t caps = Dx9DevParamOr(device, kGrParamCaps, 0);
    return (caps & kDxCapsAniso16) ? 16 : (caps & kDxCapsAniso8) ? 8 : (caps & kDxCapsAniso4) ? 4 : 0;
}

void Dx9ShaderBinary::SelectTechnique() {
    uint32_t materialFlags = 0, textureCount = 0;
    const uint32_t *textureIds = nullptr;
    const auto *header = static_cast<const uint8_t *>(
        Dx9Global().callbacks.findMaterialChunk(id, kTagChunk, &materialFlags, &textureCount, &textureIds));
    // Programs live in the shader cache, which the state reset makes with the
    // Direct3D device; without it nothing can be registered.
    if (!header || !device->shaderCache)
        return;
    uint32_t length;
    memcpy(&length, header + 4, 4);
    const uint64_t size = 8 + uint64_t(length);
    CArray<uint32_t> copy{0};
    ArraySetCount(&copy, uint32_t((size + 3) / 4), 1);
    memcpy(copy.data, header, size);
    const Chunk c{reinterpret_cast<const uint8_t *>(copy.data), size};
    const uint32_t vertexConstants =
        device->adapter.vertexShaderConstants ? device->adapter.vertexShaderConstants : kVertexConstantLimit;
    if (!Checker(c, Limits{vertexConstants}).Valid()) {
        LogPrintf(2, "Invalid shader data for %u.", id);
        return;
    }
    const uint32_t quality = device->shaderQuality;
    if (!quality)
        return;
    const uint32_t psVersion = device->adapter.pixelShaderVersion & 0xFFFF;
    const uint32_t vsVersion = device->adapter.vertexShaderVersion & 0xFFFF;
    const uint32_t techniqueCount = c.U32(24);
    int32_t chosen = -1, candidate = -1;
    uint64_t techniques = 0, chosenAt = 0, candidateAt = 0;
    if (techniqueCount)
        c.Target(28, 4 * uint64_t(techniqueCount), &techniques);
    for (uint32_t i = 0; i < techniqueCount && chosen < 0; ++i) {
        uint64_t t = 0, name = 0;
        c.Entry(techniques, i, kTechniqueBytes, &t);
        if (psVersion < c.U16(t + 24) || vsVersion < c.U16(t + 26))
            continue;
        candidate = int32_t(i);
        candidateAt = t;
        c.Name(t + 8, 0, c.size, &name);
        switch (c.bytes[name]) {
        case 'h':
            if (quality > 2)
                chosen = candidate;
            break;
        case 'm':
            if (quality > 1)
                chosen = candidate;
            break;
        case 'l':
            chosen = candidate;  // quality is above 0 here
            break;
        default:
            LogPrintf(2, "Invalid shader technique name for %u.", id);
            chosen = candidate;
            break;
        }
        if (chosen >= 0)
            chosenAt = t;
    }
    if (chosen < 0) {
        chosen = candidate;
        chosenAt = candidateAt;
    }
    if (chosen < 0)
        return;
    if (!ReadTechnique(c, chosenAt, materialFlags, textureCount, textureIds)) {
        if (m_refused)
            LogPrintf(2, "Invalid shader data for %u.", id);
        ReleasePasses();
        return;
    }
    m_technique = chosen;
    Dx9Global().callbacks.idCreated(device->deviceId, 8, id);
}

uint32_t Dx9ShaderBinary::ReadTechnique(const Chunk &c, uint64_t technique, uint32_t materialFlags,
                                        uint32_t textureCount, const uint32_t *textureIds) {
    DX_ASSERT(c.U32(technique) == kTagTechnique, kBinarySource, 420, "not a technique record");
    const uint32_t passCount = c.U32(technique + 16);
    uint64_t passes = 0, states = 0, shaders = 0;
    if (passCount)
        c.Target(technique + 20, 4 * uint64_t(passCount), &passes);
    if (c.U32(8))
        c.Target(12, 4 * uint64_t(c.U32(8)), &states);
    if (c.U32(16))
        c.Target(20, 4 * uint64_t(c.U32(16)), &shaders);
    const uint32_t shaderCount = c.U32(16);
    const uint32_t maxAnisotropy = MaxAnisotropy();
    auto shaderAt = [&](uint32_t index) {
        uint64_t record = 0;
        c.Entry(shaders, index, kShaderBytes, &record);
        return reinterpret_cast<const Dx9ShaderRecord *>(c.bytes + record);
    };
    ArrayGrow(&m_passes, passCount, 0);
    for (uint32_t i = 0; i < passCount; ++i) {
        uint64_t p = 0;
        c.Entry(passes, i, kPassBytes, &p);
        DX_ASSERT(c.U32(p) == kTagPass, kBinarySource, 460, "not a pass record");
        PassEntry e{};
        const uint32_t passFlags = c.U32(p + 48);
        // The material's own cull flags win over the pass's.
        e.cull = (materialFlags & kGrImplCullCcw)    ? D3DCULL_CCW
                 : (materialFlags & kGrImplCullCw)   ? D3DCULL_CW
                 : (materialFlags & kGrImplCullNone) ? D3DCULL_NONE
                 : (passFlags & 1)                   ? D3DCULL_CCW
                 : (passFlags & 2)                   ? D3DCULL_CW
                                                     : D3DCULL_NONE;
        e.passFlags = passFlags;
        e.keyFlags = c.U32(p + 44) | ((materialFlags & 0x1000) ? 0x10u : 0u);
        e.stageCount = c.U32(p + 16);
        e.coordStages = c.U32(p + 32);

        // A vertex program the device refuses would fail at the first draw,
        // where nothing can fall back any more: try it here.
        const uint32_t vertex = c.U32(p + 28);
        if (vertex < shaderCount) {
            IDirect3DVertexShader9 *probe = nullptr;
            if (FAILED(device->d3dDevice->CreateVertexShader(
                    reinterpret_cast<const DWORD *>(Dx9ShaderRecordTokens(shaderAt(vertex))), &probe))) {
                m_refused = 1;
                return 0;
            }
            ComRelease(probe);
        }

        uint64_t indices = 0, words = 0, bindings = 0;
        if (e.stageCount)
            c.Target(p + 20, 4 * uint64_t(e.stageCount), &indices);
        if (e.coordStages) {
            c.Target(p + 36, 4 * uint64_t(e.coordStages), &words);
            c.Target(p + 40, 4 * uint64_t(e.coordStages), &bindings);
        }
        auto stateAt = [&](uint32_t k) {
            uint64_t record = 0;
            c.Entry(states, c.U32(indices + 4 * uint64_t(k)), kStateBytes, &record);
            return record;
        };

        e.stateWords = m_data.count;
        for (uint32_t k = 0; k < e.stageCount; ++k)
            ArrayPush(&m_data, c.U32(stateAt(k)));
        // A binding names a texture slot of the material (low 8 bits) and
        // carries the bump bit; slots the material does not have bind none.
        e.bindings = m_data.count;
        for (uint32_t k = 0; k < e.coordStages; ++k) {
            const uint32_t w = c.U32(bindings + 4 * uint64_t(k));
            const uint32_t slot = w & 0xFF;
            ArrayPush(&m_data, w == kDx9None || slot >= textureCount ? kDx9None : textureIds[slot] | (w & 0x100));
        }
        e.stageWords = m_data.count;
        for (uint32_t k = 0; k < e.coordStages; ++k)
            ArrayPush(&m_data, c.U32(words + 4 * uint64_t(k)));

        // Sampler blocks, upgraded to anisotropic filtering from the first
        // stage until one asks for point filtering or more anisotropy.
        e.samplers = m_data.count;
        ArrayPush(&m_data, e.stageCount);
        const uint32_t starts = m_data.count;
        for (uint32_t k = 0; k < e.stageCount; ++k)
            ArrayPush(&m_data, 0u);
        bool upgrading = maxAnisotropy != 0;
        for (uint32_t k = 0; k < e.stageCount; ++k) {
            uint64_t block = 0;
            const uint64_t record = stateAt(k);
            c.Target(record + 8, 4 * (1 + uint64_t(c.U32(record + 4))), &block);
            SamplerStates s;
            s.Read(reinterpret_cast<const uint32_t *>(c.bytes + block));
            const bool moreAnisotropy =
                (s.mask >> D3DSAMP_MAXANISOTROPY & 1) && s.value[D3DSAMP_MAXANISOTROPY] > maxAnisotropy;
            if (upgrading && (s.Sets(D3DSAMP_MINFILTER, D3DTEXF_POINT) || s.Sets(D3DSAMP_MIPFILTER, D3DTEXF_POINT) ||
                              s.Sets(D3DSAMP_MIPFILTER, D3DTEXF_NONE) || moreAnisotropy))
                upgrading = false;
            if (upgrading) {
                s.Set(D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
                s.Set(D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
                s.Set(D3DSAMP_MAXANISOTROPY, maxAnisotropy);
            }
            m_data.data[starts + k] = m_data.count - e.samplers;
            s.Append(&m_data);
        }

        // The render-state block. The fog colour is the pass flags' business
        // and tracked apart from the blocks (apply pass), so a block never
        // carries it.
        e.render = m_data.count;
        const uint32_t renderWords = c.U32(p + 8);
        uint32_t masks[2] = {0, 0};
        const uint32_t *values = nullptr;
        if (renderWords) {
            uint64_t block = 0;
            c.Target(p + 12, 4 * uint64_t(renderWords), &block);
            const auto *b = reinterpret_cast<const uint32_t *>(c.bytes + block);
            masks[0] = b[0];
            masks[1] = b[1];
            values = b + 2;
        }
        static_assert(D3DRS_FOGCOLOR >= 32 && D3DRS_FOGCOLOR < 64, "the fog colour sits in the second mask");
        const uint32_t fogBit = 1u << (D3DRS_FOGCOLOR - 32);
        ArrayPush(&m_data, masks[0]);
        ArrayPush(&m_data, masks[1] & ~fogBit);
        for (uint32_t half = 0; half < 2; ++half)
            for (uint32_t bits = masks[half]; bits; bits &= bits - 1) {
                const uint32_t value = *values++;
                if (half != 1 || (1u << std::countr_zero(bits)) != fogBit)
                    ArrayPush(&m_data, value);
            }

        // Programs last: from here on the entry owns its program indices.
        e.pixel = Dx9ShaderProgramAdd(device->shaderCache, shaderAt(c.U32(p + 24)));
        e.vertex = vertex < shaderCount ? Dx9ShaderProgramAdd(device->shaderCache, shaderAt(vertex))
                                        : kDx9ShadGenerated;
        ArrayPush(&m_passes, e);

        // The draw fills one register per pixel constant: the map's pairs
        // with the register alone (the checks kept every one below 8).
        const Dx9ConstantMap *map = nullptr;
        Dx9ShaderProgramGetPixel(device->shaderCache, &map, e.pixel);
        PassEntry &added = m_passes.data[m_passes.count - 1];
        added.pixelPairs = m_data.count;
        added.pixelPairCount = map->count / 2;
        for (uint32_t k = 0; k + 1 < map->count; k += 2) {
            ArrayPush(&m_data, map->data[k]);
            ArrayPush(&m_data, map->data[k + 1] & 0xFFFF);
        }
    }
    return m_passes.count;
}

uint32_t Dx9ShaderBinary::ApplyPass(uint32_t pass, Dx9PassOutputs *out) {
    if (pass >= m_passes.count)
        return 0;
    const PassEntry &e = m_passes.data[pass];
    const uint32_t *render = m_data.data + e.render;
    Dx9ApplyRenderStates(device, 2 + uint32_t(std::popcount(render[0]) + std::popcount(render[1])), render);
    Dx9SetRenderState(device, D3DRS_CULLMODE, e.cull);
    const uint32_t *words = m_data.data + e.stageWords;
    for (uint32_t k = 0; k < e.stageCount; ++k) {
        // Projected coordinates need the divide of the texture stage.
        static const uint32_t kProjected[] = {1u << D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED};
        static const uint32_t kEmpty[] = {0};
        if (k < e.coordStages && (words[k] & kDx9StageFour))
            Dx9ApplyStageStates(device, k, 2, kProjected);
        else
            Dx9ApplyStageStates(device, k, 1, kEmpty);
    }
    const uint32_t *samplers = m_data.data + e.samplers;
    for (uint32_t k = 0; k < e.stageCount; ++k) {
        const uint32_t *block = samplers + samplers[1 + k];
        Dx9ApplySamplerStates(device, k, 1 + uint32_t(std::popcount(block[0])), block);
    }
    const Dx9ConstantMap *map = nullptr;  // the pass keeps the pairs the draw wants
    IDirect3DPixelShader9 *shader = Dx9ShaderProgramGetPixel(device->shaderCache, &map, e.pixel);
    if (shader != device->pixelShader) {
        Dx9CheckResult(device->d3dDevice->SetPixelShader(shader), kBinarySource, 560);
        device->pixelShader = shader;
    }
    if (device->fogEnabled) {
        const uint32_t fog = e.passFlags & 0x380;
        const uint32_t colour = !fog             ? device->fogColourArgb
                                : (fog & 0x80)   ? 0u
                                : (fog & 0x100)  ? 0xFF7F7F7Fu
                                                 : 0xFFFFFFFFu;
        if (!device->fogColourValid || device->fogColourSet != colour) {
            Dx9CheckResult(device->d3dDevice->SetRenderState(D3DRS_FOGCOLOR, colour), kBinarySource, 580);
            device->fogColourSet = colour;
            device->fogColourValid = 1;
        }
    }
    out->pixelConstants = e.pixelPairCount ? m_data.data + e.pixelPairs : nullptr;
    out->pixelConstantCount = e.pixelPairCount;
    out->stageCount = e.stageCount;
    out->textureIds = m_data.data + e.stateWords;
    out->coordStageCount = e.coordStages;
    out->stageWords = words;
    out->transformWords = m_data.data + e.bindings;
    out->passFlags = e.passFlags;
    return 1;
}

void Dx9ShaderBinary::VertexShaderInputs(uint32_t pass, uint32_t *programIndex, uint32_t *keyFlags,
                                         uint32_t *stageCount, const uint32_t **stageWords) const {
    DX_ASSERT(m_technique >= 0 && pass < m_passes.count, kBinarySource, 620, "vertex shader inputs of a pass not read");
    const PassEntry &e = m_passes.data[pass];
    *programIndex = e.vertex;
    *keyFlags = e.keyFlags;
    *stageCount = e.coordStages;
    *stageWords = m_data.data + e.stageWords;
}

}  // namespace

Dx9MaterialProgram *Dx9ShaderBinaryCreate(Dx9Device *device, uint32_t programId) {
    auto *program = new Dx9ShaderBinary(device, programId);
    program->SelectTechnique();
    return program;
}
