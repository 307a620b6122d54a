// Animated materials: part colours sampled from the colour tracks their
// materials name, and the shader material constants from the tracks of the
// kind their bits choose, written into the graphics model's parts each full
// update.
//
// Thread rules: the game's event context's thread only.
#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Material flags byte: the track follows the sequence time instead of
// looping on the clock.
constexpr uint8_t kMaterialSequenceTime = 0x4;
// A cloud's or lightning's material whose track its effect object plays.
constexpr uint8_t kMaterialEffectColours = 0x1;
// Constant kind bits.
constexpr uint32_t kConstSequenceTime = 0x1;
constexpr uint32_t kConstScalar = 0x2;
constexpr uint32_t kConstBytes = 0x4;

uint32_t Pack(const uint8_t *bgra) {
    return uint32_t(bgra[0]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[3]) << 24;
}

const MdlSkelRecord *CurrentSet(const MdlInstance *I) {
    return MdlAnimationSet(I->skeleton, I->current.sequence ? I->current.sequence->animationSet : 0);
}

}  // namespace

MdlTrack MdlKeyedTrack(const uint8_t *tracks, uint32_t count, uint32_t valueBytes, uint32_t row) {
    if (!row || row > count || !tracks)
        return MdlTrack{};
    const uint8_t *t = tracks;
    for (uint32_t r = 1; r < row; ++r)
        t += 8 + uint64_t(LeU32(t + 4)) * (4 + valueBytes);
    const uint8_t *end;
    return MdlTrackAt(t + 8, LeU32(t + 4), valueBytes, &end);
}

int32_t MdlLoopTime(const MdlTrack &track, uint64_t clock) {
    if (!track.count)
        return 0;
    const int64_t first = int32_t(LeU32(track.times));
    const int64_t last = int32_t(LeU32(track.times + 4 * uint64_t(track.count - 1)));
    if (last <= first)
        return 0;
    return int32_t(clock % uint64_t(last - first));
}

void MdlUpdatePartColours(MdlInstance *I) {
    const uint64_t clock = ModelGetTime();
    if (!(I->flags & (kMdlInstColourTracks | kMdlInstRecolour)))
        return;
    const uint32_t alpha = I->alpha & 0xFF;
    const float factor = float(alpha) / 255.0f;
    const uint8_t baseBytes[4] = {uint8_t(I->constants[3][2] * 255.0f), uint8_t(I->constants[3][1] * 255.0f),
                                  uint8_t(I->constants[3][0] * 255.0f), uint8_t(alpha)};
    const uint32_t base = Pack(baseBytes);
    const bool refresh = (I->flags & kMdlInstRecolour) != 0;
    I->flags &= ~kMdlInstRecolour;
    if ((I->flags & kMdlInstPartColouring) || !I->model)
        return;
    const MdlMeshRecord *m = I->mesh;
    const MdlSkelRecord *set = CurrentSet(I);
    const uint32_t firstCloud = MdlFirstCloudPart(I), firstCloth = MdlFirstClothPart(I);
    const uint32_t firstLightning = MdlFirstLightningPart(I), end = MdlFirstStreakPart(I);
    for (uint32_t part = 0; part < end && part < I->partMaterial.size(); ++part) {
        const uint32_t index = I->partMaterial[part];
        uint32_t row = 0;
        uint8_t flags = 0;
        if (index < m->materials.size()) {
            row = index < m->materialColourRow.size() ? m->materialColourRow[index] : 0;
            flags = m->materials[index].flags;
        } else if (index - m->materials.size() < m->shaderMaterials.size()) {
            const size_t shader = index - m->materials.size();
            row = shader < m->shaderColourRow.size() ? m->shaderColourRow[shader] : 0;
            flags = m->shaderMaterials[shader].byte6;
        }
        // A cloud or lightning plays its material's track itself.
        const bool effect = (part >= firstCloud && part < firstCloth) || part >= firstLightning;
        if (effect && (flags & kMaterialEffectColours))
            row = 0;
        if (row) {
            const MdlTrack track = MdlKeyedTrack(set->colourTracks, set->colourTrackCount, 4, row);
            uint32_t colour = 0x00FFFFFFu | uint32_t(uint8_t(factor * 255.0f)) << 24;
            if (track.count) {
                const int32_t t = (flags & kMaterialSequenceTime) ? I->current.time : MdlLoopTime(track, clock);
                uint8_t bytes[4];
                MdlTrackSampleBytes(track, 4, t, factor, bytes);
                colour = Pack(bytes);
            }
            GrModelSetPartColor(I->model, part, &colour);
        } else if (refresh) {
            GrModelSetPartColor(I->model, part, &base);
        }
    }
}

void MdlUpdateShaderConstants(MdlInstance *I) {
    const uint64_t clock = ModelGetTime();
    if (!(I->flags & kMdlInstShaderMaterials) || !I->model)
        return;
    const MdlMeshRecord *m = I->mesh;
    const MdlSkelRecord *s = I->skeleton;
    const size_t count = m->shaderConsts.size();
    std::vector<float> values(4 * count, 0.0f);
    for (size_t c = 0; c < count && c < m->constRow.size(); ++c) {
        const uint32_t kind = m->shaderConsts[c].kind, row = m->constRow[c];
        if (!row)
            continue;
        float *v = &values[4 * c];
        MdlTrack track;
        if (kind & kConstScalar)
            track = (kind & kConstBytes) ? MdlKeyedTrack(s->byteTracks, s->byteCount, 1, row)
                                         : MdlKeyedTrack(s->scalarTracks, s->scalarCount, 4, row);
        else
            track = (kind & kConstBytes) ? MdlKeyedTrack(s->colourTracks, s->colourTrackCount, 4, row)
                                         : MdlKeyedTrack(s->vectorTracks, s->vectorCount, 16, row);
        if (!track.count)
            continue;
        const int32_t t = (kind & kConstSequenceTime) ? I->current.time : MdlLoopTime(track, clock);
        if (kind & kConstScalar) {
            float x;
            if (kind & kConstBytes) {
                uint8_t b;
                MdlTrackSampleBytes(track, 1, t, -1.0f, &b);
                x = float(b) / 255.0f;
            } else {
                MdlTrackSampleFloats(track, 1, t, &x);
            }
            v[0] = v[1] = v[2] = v[3] = x;
        } else if (kind & kConstBytes) {
            uint8_t b[4];
            MdlTrackSampleBytes(track, 4, t, -1.0f, b);
            v[0] = float(b[2]) / 255.0f;
            v[1] = float(b[1]) / 255.0f;
            v[2] = float(b[0]) / 255.0f;
            v[3] = float(b[3]) / 255.0f;
        } else {
            MdlTrackSampleFloats(track, 4, t, v);
        }
    }
    // Every part of a shader material receives the constants that material
    // uses, in part order (the geoset parts, then the effects').
    const size_t plain = m->materials.size();
    for (uint32_t part = 0; part < I->partMaterial.size(); ++part) {
        const uint32_t index = I->partMaterial[part];
        if (index < plain || index - plain >= m->shaderMaterials.size())
            continue;
        const size_t shader = index - plain;
        const uint32_t first = m->shaderConstFirst[shader];
        for (uint32_t k = first; k < first + m->shaderMaterials[shader].constCount && k < count; ++k) {
            const float(*value)[4] = reinterpret_cast<const float(*)[4]>(&values[4 * size_t(k)]);
            GrModelSetPartConstant(I->model, part, m->shaderConsts[k].id, value);
        }
    }
}
