// What a model carries besides its geometry: lights and their tracks, placed
// and sequence sounds with the instance's sound variables, particle clouds
// with their emitters, cloth, lightning, streaks and visibility toggles.
// The build makes the effect objects as parts of the graphics model; the
// full update drives them from the placement, the bones, the sequence time
// and the program-wide wind.
//
// Effect records are downloaded data: every value the graphics core would
// refuse by assertion is checked first, and a mesh whose effects cannot be
// made is not built (as with geometry the core cannot draw).
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Model times are whole numbers of 1e-5 s; multiplying by this gives the seconds the graphics core
// takes, so 50000 units become 0.5 s.
constexpr float kUnitSeconds = 0.00001f;
// Clouds advance in batches of at least this many units.
constexpr int32_t kCloudBatch = 500;
constexpr uint32_t kPlacedSoundFlags = 0x811;
constexpr uint32_t kSequenceSoundFlags = 0x801;
constexpr uint32_t kSoundOwnGroup = 0x2000;
constexpr uint32_t kCreateSequenceSoundGroup = 0x8;
// Device capability: cloth may run in its full form.
constexpr uint32_t kDeviceCapabilities = 19;
constexpr uint32_t kCapFullCloth = 0x100;
// An instance flag: while it is set, ApplyToggleList repeats part visibility on the secondary
// graphics model too.
constexpr uint32_t kUpdateSecondaryMirrors = 0x400;
// Effect objects name transform slots; a slot far past any skeleton would
// only make the graphics model allocate for nothing.
constexpr uint32_t kMaxEffectBone = 1024;
// The transform slot of effects without a bone of their own: EffectBone falls back to it, and
// lightning is created on it.
constexpr uint32_t kStaticBone = 0;
constexpr uint32_t kClothDoubleSided = 0x1;
// The target keeps its link location's x and y but takes its z from constant 2. When
// kLightningConstants is set as well, that flag wins and the whole point comes from the constant.
constexpr uint32_t kLightningTargetZ = 0x1;
constexpr uint32_t kLightningConstants = 0x2;
constexpr uint32_t kLightningCoreFlag = 0x4;
// UpdateLightning reports visible targets as bits of one 32-bit word, so a target number must stay
// below 32 for its shift to be defined.
constexpr uint32_t kMaxLightningTargets = 32;
// Set on a streak link, its colour track is sampled at the current sequence time; otherwise the
// track loops on the model clock.
constexpr uint32_t kStreakSequenceTime = 0x8;
constexpr uint8_t kMaterialEffectColours = 0x1;

// Shared by all instances: ModelSetWind writes it, and UpdateClouds and UpdateCloth read it while
// they run, so a change is felt from the next update on. It is zero until first set.
Vec3 g_wind{};
#if VD_TEST_BUILD
// When set, it sees each variable just before the sound does; the sound still receives the value.
void (*g_soundVarHook)(HSound, uint32_t, int32_t);
#endif

// Hands one variable to one sound of the instance.
void SendSoundVar(HSound sound, uint32_t id, int32_t value) {
#if VD_TEST_BUILD
    if (g_soundVarHook)
        g_soundVarHook(sound, id, value);
#endif
    SndSetVar(sound, id, value);
}

// out must have room for count floats; the values lie one after another from p.
void ReadFloats(const uint8_t *p, uint32_t count, float *out) {
    for (uint32_t i = 0; i < count; ++i)
        out[i] = LeF32(p + 4 * i);
}

// A {minimum, maximum} pair the core accepts.
bool Range(const uint8_t *p) {
    // Equal bounds pass and reversed ones fail: {2, 2} is accepted, {3, 2} is not. A NaN on either
    // side makes the comparison false, so it is refused as well.
    return LeF32(p) <= LeF32(p + 4);
}

// The file writes 0xFFFFFFFF for "no bone". CloudFits and StreaksFit let that value past their
// slot limit because it is replaced here before the core sees it.
uint32_t EffectBone(uint32_t bone) {
    return bone == UINT32_MAX ? kStaticBone : bone;
}

// File shapes of emitters and lightning end points as the core numbers them.
uint32_t EmitterShape(uint32_t file) {
    // The position in this table is the file's number: 0 ring, 1 line, 2 model, 3 ball, 4
    // rectangle. Any number from 5 up becomes a ball, so a bad shape byte does not fail the build.
    static const uint32_t kShapes[] = {GR_CLOUD_RING, GR_CLOUD_LINE, GR_CLOUD_MODEL, GR_CLOUD_BALL, GR_CLOUD_RECTANGLE};
    return file < 5 ? kShapes[file] : GR_CLOUD_BALL;
}
// Shapes 0 to 2 have the same number in the file and in the core; a larger one falls back to 0.
uint32_t EndShape(uint32_t file) {
    return file <= 2 ? file : 0;
}

// ---------------------------------------------------------------------------
// Cloth records: the expanded layout read with its checks.
// ---------------------------------------------------------------------------
struct ClothView {
    // Locked vertices come first in the vertex order, and the rest are the free ones that weights
    // count. The reduced counts describe the simpler second form and mean something only while
    // kMdlClothNoReduced is clear.
    uint32_t flags, sets, vertices, indexCount, locked, weightCount, edges, reducedEdges, reduced, reducedIndexCount;
    std::vector<uint32_t> blendCounts, transforms, words;
    const uint8_t *vertexBytes;
    std::vector<uint16_t> indices, edgePairs, reducedPairs, reducedIndices, mapping;
    std::vector<float> weights, lengths, reducedLengths, bindings;
    float mass;
    uint32_t iterations, material;
};

// The count is 64 bits wide so that products such as 2 * edges or 3 * bindings are formed without
// wrapping.
std::vector<uint16_t> U16s(const uint8_t *p, uint64_t count) {
    std::vector<uint16_t> v(count);
    for (uint64_t i = 0; i < count; ++i)
        v[i] = LeU16(p + 2 * i);
    return v;
}
std::vector<float> F32s(const uint8_t *p, uint64_t count) {
    std::vector<float> v(count);
    for (uint64_t i = 0; i < count; ++i)
        v[i] = LeF32(p + 4 * i);
    return v;
}
// An empty list passes, so optional arrays need no test of their own before this one.
bool Below(const std::vector<uint16_t> &v, uint32_t limit) {
    return std::all_of(v.begin(), v.end(), [limit](uint16_t x) { return x < limit; });
}

// The record's arrays (the loader checked that they lie in the chunk) and
// whether the core can take them.
bool ReadCloth(const uint8_t *r, ClothView *c) {
    // The record is packed: a fixed head of 46 bytes with fields at odd places (a 4-byte index
    // count at offset 22), then the arrays back to back. Nothing stores the array offsets, so p
    // must step over each array in exactly this order, even one whose contents are not kept.
    const uint32_t a0 = LeU32(r), a1 = LeU32(r + 4);
    c->flags = r[12];
    c->sets = r[19];
    c->vertices = LeU16(r + 20);
    c->indexCount = LeU32(r + 22);
    c->locked = LeU32(r + 26);
    const uint32_t colliders = LeU32(r + 30);
    c->weightCount = LeU16(r + 34);
    c->edges = LeU16(r + 36);
    c->reducedEdges = LeU16(r + 38);
    c->reduced = LeU16(r + 40);
    c->reducedIndexCount = LeU32(r + 42);
    c->mass = LeF32(r + kMdlClothMass);
    c->material = LeU32(r + kMdlClothMaterial);
    c->iterations = r[kMdlClothIterations];
    // This test has to come before the binding count is formed. With 10 vertices and 12 reduced
    // ones, the unsigned difference would wrap to 4294967294 bindings and the reads below would
    // run far past the record.
    const bool hasReduced = !(c->flags & kMdlClothNoReduced);
    if (c->locked > c->vertices || (hasReduced && (c->reduced > c->vertices || c->reduced < c->locked)))
        return false;
    // A vertex takes 12 bytes plus 8 for each coordinate set, so one with 2 sets takes 28 bytes.
    const uint64_t stride = 12 + 8 * uint64_t(c->sets);
    // There is one transform word for each vertex when the flag asks for it, otherwise just for
    // the locked vertices. MakeCloth passes the same flag on as GR_CLOTH_BLEND, so the core and
    // this reader agree on the length.
    const uint64_t wordCount = (c->flags & kMdlClothEveryVertexWord) ? c->vertices : c->locked;
    // Each vertex beyond the reduced ones is bound to the reduced form by three floats and three
    // vertex numbers; 100 vertices with 40 reduced give 60 bindings, or 180 entries in either
    // array.
    const uint64_t bindings = hasReduced ? c->vertices - c->reduced : 0;
    const uint8_t *p = r + 46;
    for (uint32_t i = 0; i < a0; ++i)
        c->blendCounts.push_back(LeU32(p + 4 * uint64_t(i)));
    p += 4 * uint64_t(a0);
    for (uint32_t i = 0; i < a1; ++i)
        c->transforms.push_back(LeU32(p + 4 * uint64_t(i)));
    p += 4 * uint64_t(a1);
    for (uint64_t i = 0; i < wordCount; ++i)
        c->words.push_back(LeU32(p + 4 * i));
    p += 4 * wordCount;
    // The vertices are not copied: this points into the mesh record, which must stay alive until
    // MakeCloth has used the view. The other arrays are copies.
    c->vertexBytes = p;
    p += uint64_t(c->vertices) * stride;
    c->indices = U16s(p, c->indexCount);
    // The collider records, 36 bytes each, are stepped over and not kept.
    p += 2 * uint64_t(c->indexCount) + 36 * uint64_t(colliders);
    c->weights = F32s(p, c->weightCount);
    p += 4 * uint64_t(c->weightCount);
    c->edgePairs = U16s(p, 2 * uint64_t(c->edges));
    p += 4 * uint64_t(c->edges);
    c->lengths = F32s(p, c->edges);
    p += 4 * uint64_t(c->edges);
    c->reducedPairs = U16s(p, 2 * uint64_t(c->reducedEdges));
    p += 4 * uint64_t(c->reducedEdges);
    c->reducedLengths = F32s(p, c->reducedEdges);
    p += 4 * uint64_t(c->reducedEdges);
    c->reducedIndices = U16s(p, c->reducedIndexCount);
    p += 2 * uint64_t(c->reducedIndexCount);
    c->bindings = F32s(p, 3 * bindings);
    p += 12 * bindings;
    c->mapping = U16s(p, 3 * bindings);
    // The core's own limits: one to four coordinate sets, nonzero blend
    // counts, vertex transforms inside the part's list, indices inside
    // their vertices, one weight per free vertex.
    const uint32_t listed = std::max<uint32_t>(std::max<uint32_t>(a0, a1), 1);
    // The indices form triangles, so their count must be a nonzero multiple of three.
    if (c->sets < 1 || c->sets > 4 || !c->indexCount || c->indexCount % 3)
        return false;
    if (std::any_of(c->blendCounts.begin(), c->blendCounts.end(), [](uint32_t b) { return b == 0; }) ||
        std::any_of(c->transforms.begin(), c->transforms.end(), [](uint32_t t) { return t >= kMaxEffectBone; }) ||
        std::any_of(c->words.begin(), c->words.end(), [listed](uint32_t w) { return w >= listed; }))
        return false;
    if (!Below(c->indices, c->vertices) || !Below(c->edgePairs, c->vertices))
        return false;
    // A count of 0 means the cloth brings no weights, and MakeCloth then sets none. Otherwise 50
    // vertices with 8 locked need exactly 42.
    if (c->weightCount && c->weightCount != c->vertices - c->locked)
        return false;
    // The condition matches the one under which MakeCloth adds the reduced form, so these arrays
    // are checked whenever they will be used. If one changes, the other must follow.
    if (hasReduced && c->reduced &&
        (!Below(c->reducedIndices, c->reduced) || !Below(c->reducedPairs, c->reduced) ||
         !Below(c->mapping, c->reduced)))
        return false;
    return true;
}

// State 0 is the full cloth and state 1 the reduced one, each with its own edges and rest lengths.
// *reduced becomes true only when state 1 was both present and selected; the caller records that
// in the instance state. When the cloth cannot be created the result is null and *reduced is left
// as it was.
HGrCloth MakeCloth(const ClothView &c, bool reducedForm, bool *reduced) {
    // The file's flag bits are translated one by one, so other bits of the record do not reach the
    // core.
    const uint32_t flags = ((c.flags & kClothDoubleSided) ? uint32_t(GR_CLOTH_DOUBLE_SIDED) : 0u) |
                           ((c.flags & kMdlClothEveryVertexWord) ? uint32_t(GR_CLOTH_BLEND) : 0u);
    HGrCloth cloth =
        GrClothCreate(c.sets, c.vertices, c.vertexBytes, c.indexCount, c.indices.data(), c.locked,
                      c.words.empty() ? nullptr : c.words.data(), uint32_t(c.blendCounts.size()),
                      c.blendCounts.empty() ? nullptr : c.blendCounts.data(), uint32_t(c.transforms.size()),
                      c.transforms.empty() ? nullptr : c.transforms.data(), flags);
    if (!cloth)
        return nullptr;
    GrClothSetConstraints(cloth, 0, c.edges, c.edgePairs.data(), c.lengths.data());
    *reduced = false;
    if (!(c.flags & kMdlClothNoReduced) && c.reduced) {
        GrClothAddState(cloth, c.reduced, c.reducedIndexCount, c.reducedIndices.data(), c.bindings.data(),
                        c.mapping.data());
        // State 1 exists once GrClothAddState has run, so its constraints and its selection must
        // come after that call.
        GrClothSetConstraints(cloth, 1, c.reducedEdges, c.reducedPairs.data(), c.reducedLengths.data());
        if (reducedForm) {
            GrClothSelectState(cloth, 1);
            *reduced = true;
        }
    }
    if (c.weightCount)
        GrClothSetVertexWeights(cloth, c.weightCount, c.weights.data());
    return cloth;
}

// ---------------------------------------------------------------------------
// Checks of the cloud, lightning and streak records.
// ---------------------------------------------------------------------------
bool CloudFits(const uint8_t *rec) {
    // The lifetime test is written as !(x > 0) so that a NaN fails too. Together with Range it
    // makes both ends of the lifetime positive.
    const uint32_t bone = LeU32(rec + kMdlCloudBone);
    if ((bone != UINT32_MAX && bone >= kMaxEffectBone) || !(LeF32(rec + kMdlCloudLifetime) > 0.0f) ||
        !Range(rec + kMdlCloudLifetime))
        return false;
    const uint8_t *frames = rec + kMdlCloudFrames;
    // A first word of 0 means no texture frames, and MakeCloud then leaves them unset. Otherwise
    // the second and fourth words must be nonzero as well.
    return !LeU32(frames) || (LeU32(frames + 4) && LeU32(frames + 12));
}

bool EmitterFits(const uint8_t *e) {
    // The smaller mass is tested against zero and Range orders the pair, so the larger mass is
    // positive too. The interval must be positive and not NaN.
    return LeF32(e + kMdlEmitterInterval) > 0.0f && LeF32(e + kMdlEmitterMass) > 0.0f && Range(e + kMdlEmitterRadius) &&
           Range(e + kMdlEmitterInherit) && Range(e + kMdlEmitterRadial) && Range(e + kMdlEmitterRandom) &&
           Range(e + kMdlEmitterMass);
}

bool LightningFits(const MdlMeshRecord *m) {
    // One block holds three tables: 48-byte lightning records, then 24-byte sources, then 16-byte
    // targets. With 2 records and 3 sources, the sources start at byte 96 and the targets at byte
    // 168.
    const uint8_t *source = m->lightning + 48 * uint64_t(m->lightningCount);
    const uint8_t *target = source + 24 * uint64_t(m->lightningSourceCount);
    for (uint32_t l = 0; l < m->lightningCount; ++l) {
        const uint8_t *rec = m->lightning + 48 * uint64_t(l);
        if (!Range(rec) || LeU32(rec + kMdlLightningSegments) < 1 ||
            LeU32(rec + kMdlLightningTargets) > kMaxLightningTargets)
            return false;
    }
    // All sources and targets are checked in one sweep, without regard to which lightning they
    // belong to; the pair tested is the radius range that the core receives later.
    for (uint32_t s = 0; s < m->lightningSourceCount; ++s) {
        if (!Range(source + 24 * uint64_t(s) + 12))
            return false;
    }
    for (uint32_t t = 0; t < m->lightningTargetCount; ++t) {
        if (!Range(target + 16 * uint64_t(t) + 8))
            return false;
    }
    return true;
}

bool StreaksFit(const MdlMeshRecord *m) {
    for (uint32_t s = 0; s < m->streakCount; ++s) {
        const uint32_t bone = LeU32(m->streaks + 16 * uint64_t(s) + kMdlStreakBone);
        if (bone != UINT32_MAX && bone >= kMaxEffectBone)
            return false;
    }
    // MakeStreaks and UpdateStreaks index the streaks with this number without testing it again,
    // so a link to a missing streak has to be refused here. The first two trail arguments must be
    // positive and not NaN.
    for (uint32_t k = 0; k < m->streakLinkCount; ++k) {
        const uint8_t *rec = MdlStreakLinkRecord(m, k);
        if (LeU32(rec + kMdlStreakLinkStreak) >= m->streakCount || !(LeF32(rec + kMdlStreakLinkArgs) > 0.0f) ||
            !(LeF32(rec + kMdlStreakLinkArgs + 4) > 0.0f))
            return false;
    }
    return true;
}

bool MaterialFits(const MdlMeshRecord *m, uint32_t index) {
    // Material numbers run through both lists, the plain materials first. With 3 plain and 2
    // shader materials, 0 to 2 are plain, 3 and 4 are shader materials, and 5 is refused.
    return index < m->materials.size() + m->shaderMaterials.size();
}

// The material's colour track for an effect object that plays it itself:
// its times in seconds and its colours.
bool EffectColours(const MdlInstance *I, uint32_t material, std::vector<float> *seconds,
                   std::vector<uint32_t> *colours) {
    // Returns false with both vectors untouched when the material has no colour flag, no track row
    // or no keys; the callers then leave the object's colours alone. On success both vectors grow
    // by the same number of entries.
    const MdlMeshRecord *m = I->mesh;
    uint32_t row = 0;
    uint8_t flags = 0;
    if (material < m->materials.size()) {
        flags = m->materials[material].flags;
        row = material < m->materialColourRow.size() ? m->materialColourRow[material] : 0;
    } else if (material - m->materials.size() < m->shaderMaterials.size()) {
        const size_t shader = material - m->materials.size();
        flags = m->shaderMaterials[shader].byte6;
        row = shader < m->shaderColourRow.size() ? m->shaderColourRow[shader] : 0;
    }
    // Row 0 stands for "no track", which is also what a material number past the row table yields.
    if (!(flags & kMaterialEffectColours) || !row)
        return false;
    const MdlTrack track = MdlKeyedTrack(I->skeleton->colourTracks, I->skeleton->colourTrackCount, 4, row);
    if (!track.count)
        return false;
    for (uint32_t k = 0; k < track.count; ++k) {
        // Times are signed in the file, so the word is converted to int32_t first; converting it
        // to float directly would turn a small negative time into a huge positive one.
        seconds->push_back(float(int32_t(LeU32(track.times + 4 * uint64_t(k)))) * kUnitSeconds);
        colours->push_back(LeU32(track.values + 4 * uint64_t(k)));
    }
    return true;
}

// The record must have passed CloudFits. A cloud the core does not create comes back null, and its
// slot in the instance is kept so that the later clouds keep their numbers.
HGrCloud MakeCloud(MdlInstance *I, uint32_t index) {
    const MdlMeshRecord *m = I->mesh;
    const uint8_t *rec = m->clouds + 88 * uint64_t(index);
    float force[3], acceleration[3], lifetime[2];
    ReadFloats(rec + kMdlCloudForce, 3, force);
    ReadFloats(rec + kMdlCloudAcceleration, 3, acceleration);
    ReadFloats(rec + kMdlCloudLifetime, 2, lifetime);
    // Puffs are made at the emitters only: without a geometry object of its
    // own a cloud takes no creation fraction.
    HGrCloud cloud = GrCloudCreate(EffectBone(LeU32(rec + kMdlCloudBone)), force, LeF32(rec + kMdlCloudPuffSize),
                                   acceleration, LeF32(rec + kMdlCloudDrag), lifetime, 0.0f, nullptr,
                                   LeU32(rec + kMdlCloudFlags) & (GR_CLOUD_QUADS | GR_CLOUD_FLAT));
    if (!cloud)
        return nullptr;
    const uint32_t scaleId = LeU32(rec + kMdlCloudScaleTrack);
    // Id 0 means a constant puff size. An id whose track is missing is just logged, and the cloud
    // goes on with the size it was created with.
    if (scaleId) {
        const MdlSkelRecord *s = I->skeleton;
        const MdlTrack scale = MdlKeyedTrack(s->cloudScaleTracks, s->cloudScaleCount, 4,
                                             MdlTrackRow(s->cloudScaleTracks, s->cloudScaleCount, 4, scaleId));
        if (scale.count) {
            // Sizes and times go to the core as two parallel arrays, the times turned from clock
            // units into seconds.
            std::vector<float> seconds(scale.count), sizes(scale.count);
            for (uint32_t k = 0; k < scale.count; ++k) {
                seconds[k] = float(int32_t(LeU32(scale.times + 4 * uint64_t(k)))) * kUnitSeconds;
                sizes[k] = LeF32(scale.values + 4 * uint64_t(k));
            }
            GrCloudSetSizes(cloud, scale.count, seconds.data(), sizes.data());
        } else {
            LogPrintf(2, "%S: missing cloud scale anim", MdlDisplayName(m->name.c_str()).c_str());
        }
    }
    const uint8_t *frames = rec + kMdlCloudFrames;
    if (LeU32(frames))
        GrCloudSetTextureFrames(cloud, LeU32(frames), LeU32(frames + 4), LeU32(frames + 8), LeU32(frames + 12),
                                LeF32(frames + 16));
    std::vector<float> seconds;
    std::vector<uint32_t> colours;
    if (EffectColours(I, LeU32(rec + kMdlCloudMaterial), &seconds, &colours))
        GrCloudSetColours(cloud, uint32_t(colours.size()), seconds.data(), colours.data());
    return cloud;
}

// Needs I->clouds complete, since emitterCloud names the cloud by its number. The emitters go in
// by record order, and UpdateClouds later switches them by their number within the cloud.
void AddEmitters(MdlInstance *I) {
    const MdlMeshRecord *m = I->mesh;
    for (size_t e = 0; e < m->emitterCloud.size(); ++e) {
        const uint8_t *rec = &m->emitters[80 * e];
        float radius[2], velocity[3], inherit[2], radial[2], random[2], mass[2];
        ReadFloats(rec + kMdlEmitterRadius, 2, radius);
        ReadFloats(rec + kMdlEmitterVelocity, 3, velocity);
        ReadFloats(rec + kMdlEmitterInherit, 2, inherit);
        ReadFloats(rec + kMdlEmitterRadial, 2, radial);
        ReadFloats(rec + kMdlEmitterRandom, 2, random);
        ReadFloats(rec + kMdlEmitterMass, 2, mass);
        GrCloudAddEmitter(I->clouds[m->emitterCloud[e]].cloud, EmitterShape(rec[kMdlEmitterShape]),
                          LeF32(rec + kMdlEmitterInterval), radius, velocity, inherit, radial, random, mass);
    }
}

void MakeLightning(MdlInstance *I) {
    const MdlMeshRecord *m = I->mesh;
    // Sources and targets are not indexed by lightning: the two cursors run on through the whole
    // loop, and each lightning takes the next few. If lightning 0 has 2 sources, the first source
    // of lightning 1 is the third entry. UpdateLightning walks the tables the same way.
    const uint8_t *source = m->lightning + 48 * uint64_t(m->lightningCount);
    const uint8_t *target = source + 24 * uint64_t(m->lightningSourceCount);
    for (uint32_t l = 0; l < m->lightningCount; ++l) {
        const uint8_t *rec = m->lightning + 48 * uint64_t(l);
        float lifetime[2];
        ReadFloats(rec, 2, lifetime);
        const uint32_t flags = LeU32(rec + kMdlLightningFlags);
        HGrLightning lightning = GrLightningCreate(kStaticBone, lifetime, (flags & kLightningCoreFlag) ? 1 : 0,
                                                   LeF32(rec + 12), LeU32(rec + kMdlLightningSegments), LeF32(rec + 20),
                                                   LeF32(rec + 24), LeF32(rec + 28), LeF32(rec + 32));
        I->lightning.push_back(lightning);
        // Starting ends 200 units apart on the x axis. UpdateLightning replaces them on its first
        // run and falls back to the same two points when a link location gives no usable position.
        const float sourceOffset[3] = {-100.0f, 0.0f, 0.0f}, targetOffset[3] = {100.0f, 0.0f, 0.0f};
        for (uint32_t s = 0; s < LeU32(rec + kMdlLightningSources); ++s, source += 24) {
            float radius[2];
            ReadFloats(source + 12, 2, radius);
            GrLightningAddSource(lightning, EndShape(LeU32(source)), LeF32(source + 8), radius, sourceOffset,
                                 LeU32(source + 20));
        }
        for (uint32_t t = 0; t < LeU32(rec + kMdlLightningTargets); ++t, target += 16) {
            float radius[2];
            ReadFloats(target + 8, 2, radius);
            GrLightningAddTarget(lightning, EndShape(LeU32(target)), radius, targetOffset);
        }
        std::vector<float> seconds;
        std::vector<uint32_t> colours;
        if (EffectColours(I, LeU32(rec + kMdlLightningMaterial), &seconds, &colours))
            GrLightningSetColours(lightning, uint32_t(colours.size()), seconds.data(), colours.data());
    }
}

void MakeStreaks(MdlInstance *I) {
    const MdlMeshRecord *m = I->mesh;
    for (uint32_t s = 0; s < m->streakCount; ++s)
        I->streaks.push_back(GrStreakCreate(EffectBone(LeU32(m->streaks + 16 * uint64_t(s) + kMdlStreakBone))));
    const MdlSkelRecord *sk = I->skeleton;
    for (uint32_t k = 0; k < m->streakLinkCount; ++k) {
        const uint8_t *rec = MdlStreakLinkRecord(m, k);
        // The trail number is kept as returned, even when it is 0xFFFFFFFF; UpdateStreaks skips
        // such a link. Pushing one trail and one state per link keeps both lists in step with the
        // record number k.
        const uint32_t trail = GrStreakAddTrail(
            I->streaks[LeU32(rec + kMdlStreakLinkStreak)], LeU32(rec + kMdlStreakLinkType) & 7,
            LeF32(rec + kMdlStreakLinkArgs), LeF32(rec + kMdlStreakLinkArgs + 4), LeF32(rec + kMdlStreakLinkArgs + 8));
        I->streakTrails.push_back(trail);
        MdlStreakLinkState state{};
        const uint32_t id = LeU32(rec + kMdlStreakLinkColourTrack);
        // The track id is resolved to its row once here, so the update does not search for it
        // every frame. Row 0, from an id of 0 or a track that is not there, leaves the trail's
        // colour alone.
        state.colourRow = id ? MdlTrackRow(sk->colourTracks, sk->colourTrackCount, 4, id) : 0;
        ReadFloats(rec + kMdlStreakLinkEnds, 6, state.ends);
        I->streakLinks.push_back(state);
    }
}

// The world position of a model-space point under the placement, its
// orientation always applied.
Vec3 PlacePoint(MdlInstance *I, const Vec3 &p) {
    // The orientation flag is raised just for this call and the whole flag word is put back
    // afterwards, so whatever ModelUpdateTransforms changes in it is undone too. The push and pop
    // leave the model transform stack as it was.
    const uint32_t flags = I->flags;
    I->flags |= kMdlInstOriented;
    GrTransPush(GR_TRANS_MODEL);
    ModelUpdateTransforms(I, false);
    I->flags = flags;
    Vec3 out = p;
    GrTransTransformPoints(GR_TRANS_MODEL, 0, 1, &out);
    GrTransPop(GR_TRANS_MODEL, 1);
    return out;
}

// A sound event's name: a relative path joins the folder of a model loaded
// from a path.
std::u16string SoundName(const MdlSkelRecord *s, uint32_t nameIndex) {
    // For a model loaded as art/props/tree.mdl, the sound wind.wav becomes art/props/wind.wav.
    // Names stay as they are when the model comes from the archive, when the sound name is an
    // archive name or starts with a slash, or when the model's last slash is its first character.
    const std::u16string &model = s->name;
    const size_t slash = FileIdFromName(model.c_str()) ? std::u16string::npos : model.find_last_of(u"/\\");
    std::u16string name = s->names.names[nameIndex];
    const bool relative = !name.empty() && name[0] != u'/' && name[0] != u'\\' && !FileIdFromName(name.c_str());
    if (slash != std::u16string::npos && slash > 0 && relative)
        name = model.substr(0, slash + 1) + name;
    return name;
}

Vec3 SoundPosition(const uint8_t *rec) {
    // The position is three signed 16-bit whole numbers, so a sound can sit from -32768 to 32767
    // units from the model's origin on each axis.
    return Vec3{float(int16_t(LeU16(rec + 12))), float(int16_t(LeU16(rec + 14))), float(int16_t(LeU16(rec + 16)))};
}

// A sound started after ModelSetSoundVar would otherwise miss the values set before it existed.
void ApplySoundVars(const MdlInstance *I, HSound sound) {
    for (const MdlSoundVariable &v : I->soundVariables)
        SendSoundVar(sound, v.id, v.value);
}

// Starts the sound event's sound and keeps it in sounds.
void StartSound(MdlInstance *I, uint32_t event, uint32_t flags, std::vector<MdlPlacedSound> *sounds) {
    const MdlSkelRecord *s = I->skeleton;
    // The block starts with one 4-byte sequence number per event, followed by the 18-byte event
    // records. With 3 events, record 1 begins at byte 12 + 18 = 30.
    const uint8_t *rec = s->sounds + 4 * uint64_t(s->soundCount) + 18 * uint64_t(event);
    const uint32_t nameIndex = LeU32(rec + 4);
    if (nameIndex >= s->names.names.size())
        return;  // the loader refuses such files; a clone keeps its source's checks
    const Vec3 local = SoundPosition(rec);
    HSound sound = SndPlayAt(SoundName(s, nameIndex).c_str(), flags, PlacePoint(I, local), float(LeU32(rec + 8)));
    if (!sound)
        return;
    ApplySoundVars(I, sound);
    // The local position is kept beside the handle so that MdlKeepSoundsPlaced can work out the
    // world position again after the instance has moved.
    sounds->push_back(MdlPlacedSound{sound, local});
    I->flags |= kMdlInstSounds;
}

// Toggle list i switched on or off.
void ApplyToggleList(MdlInstance *I, uint32_t list, bool on) {
    const MdlMeshRecord *m = I->mesh;
    if (list >= m->toggleLists.size())
        return;
    const std::vector<uint32_t> &entries = m->toggleLists[list];
    // The list holds pairs of kind and index. Testing e + 1 drops an odd last word instead of
    // reading past the end.
    for (size_t e = 0; e + 1 < entries.size(); e += 2) {
        const uint32_t kind = entries[e], index = entries[e + 1];
        switch (kind) {
        case 0:
        case 5:
        case 4: {
            // Kinds 0 and 5 number the geosets directly, while kind 4 counts from the first cloth
            // part. With 3 geosets, 2 clouds and 1 cloth, kind 4 index 0 is part 5, and index 1
            // meets the limit of 6 and is ignored.
            const uint32_t part = kind == 4 ? MdlFirstClothPart(I) + index : index;
            const uint32_t end = kind == 4 ? MdlFirstLightningPart(I) : uint32_t(m->geosets.size());
            if (part >= end)
                break;
            if (I->model)
                GrModelSetPartVisible(I->model, part, on);
            if (I->secondary && (I->flags & kUpdateSecondaryMirrors))
                GrModelSetPartVisible(I->secondary, part, on);
            break;
        }
        case 1:
            // A light's slot can be empty, so the handle is tested as well as the index.
            if (index < I->lights.size() && I->lights[index]) {
                if (on)
                    GrLightEnable(I->lights[index]);
                else
                    GrLightDisable(I->lights[index]);
            }
            break;
        case 2:
            // This sets a switch that UpdateClouds reads when it next advances the clouds; it does
            // nothing to the puffs already in flight.
            if (index < I->clouds.size())
                I->clouds[index].emitting = on;
            break;
        case 3:
            // A link location's visibility also gates the emitters and lightning ends placed
            // there.
            if (index < I->links.size())
                I->links[index].visible = on;
            break;
        default:
            break;  // the loader refuses other kinds
        }
    }
}

void UpdateToggles(MdlInstance *I) {
    if (!I->skeleton->toggleTrackCount)
        return;
    // The tracks belong to the animation set of the sequence being played, or to set 0 when none
    // plays, so the same list number can follow another track after a sequence change.
    const MdlSkelRecord *set =
        MdlAnimationSet(I->skeleton, I->current.sequence ? I->current.sequence->animationSet : 0);
    const uint8_t *track = set->toggleTracks;
    // One bit of I->toggles per list is all there is room for, hence the limit of 32.
    for (uint32_t i = 0; i < set->toggleTrackCount && i < 32; ++i) {
        const uint32_t b = 1u << i;
        const uint32_t rest = LeU32(track + 8);
        const int32_t state = MdlToggleState(track, I->toggles, I->current.time);
        // A list is on while its track is active and its state differs from the rest state. The
        // bit remembers what was applied last, so the entries are touched on a change and not
        // every frame.
        if (state >= 0 && uint32_t(state) != rest) {
            if (!(I->toggles & b)) {
                I->toggles |= b;
                ApplyToggleList(I, i, true);
            }
        } else if (I->toggles & b) {
            I->toggles &= ~b;
            ApplyToggleList(I, i, false);
        }
        // Tracks vary in length, so the pointer has to move on whatever happened above. A track
        // with 3 switch times takes 12 + 12 = 24 bytes.
        track += 12 + 4 * uint64_t(LeU32(track + 4));
    }
}

void UpdateClouds(MdlInstance *I, int32_t units) {
    if (I->clouds.empty())
        return;
    // Short frames are saved up, not lost. With frames of 200 units the clock reads 200, then 400,
    // and at 600 the clouds advance by 0.006 s at once and the clock returns to 0.
    I->cloudClock += units;
    if (I->cloudClock < kCloudBatch) {
        // While time is being saved up it is not known whether puffs are alive, so the instance is
        // marked as having particles.
        I->flags |= kMdlInstParticles;
        return;
    }
    const MdlMeshRecord *m = I->mesh;
    bool active = false;
    // One list of switches per cloud, indexed by the emitter's number within that cloud. Numbers
    // without an emitter stay 0.
    std::vector<std::vector<uint32_t>> enabled(I->clouds.size());
    for (size_t e = 0; e < m->emitterCloud.size(); ++e) {
        const uint32_t cloud = m->emitterCloud[e], number = m->emitterNumber[e];
        const uint32_t location = m->emitters[80 * e + kMdlEmitterLocation];
        // A location number past the instance's links means the emitter hangs on none, and it then
        // counts as visible.
        const bool visible = location < I->links.size() ? I->links[location].visible != 0 : true;
        const uint32_t on = I->clouds[cloud].emitting && visible;
        std::vector<uint32_t> &list = enabled[cloud];
        if (list.size() <= number)
            list.resize(number + 1, 0);
        list[number] = on;
        // An emitter that is switched on keeps the instance active even at a moment when its cloud
        // has no puffs.
        active = active || on;
    }
    const float seconds = float(I->cloudClock) * kUnitSeconds;
    for (size_t c = 0; c < I->clouds.size(); ++c) {
        if (I->clouds[c].cloud && GrCloudUpdate(I->clouds[c].cloud, &g_wind, seconds, uint32_t(enabled[c].size()),
                                                enabled[c].empty() ? nullptr : enabled[c].data()))
            active = true;
    }
    if (active)
        I->flags |= kMdlInstParticles;
    else
        I->flags &= ~kMdlInstParticles;
    I->cloudClock = 0;
}

void UpdateCloth(MdlInstance *I, int32_t units, bool keepForm) {
    if (I->cloth.empty())
        return;
    const uint32_t level = I->state & kMdlStateLodMask;
    if (!keepForm) {
        // Detail levels 2 and 4 use the reduced form. The state bit covers all cloths of the
        // instance together, and the forms are switched only when it changes. With keepForm the
        // present form stays whatever the level is.
        const bool reduced = level == 2 || level == 4;
        if (reduced != ((I->state & kMdlStateClothReduced) != 0)) {
            for (HGrCloth c : I->cloth)
                GrClothSelectState(c, reduced ? 1 : 0);
            I->state = reduced ? (I->state | kMdlStateClothReduced) : (I->state & ~kMdlStateClothReduced);
        }
    }
    // Cloth k is part first + k of the graphics model, an order that MdlBuildEffects sets up.
    const uint32_t first = MdlFirstClothPart(I);
    for (uint32_t k = 0; k < I->cloth.size(); ++k) {
        const uint8_t *rec = I->mesh->clothRecords[k];
        const uint32_t iterations = rec[kMdlClothIterations];
        const float mass = LeF32(rec + kMdlClothMass);
        // A count outside 1..31 or a mass that cannot divide the wind leaves
        // the cloth at rest rather than stopping the game.
        if (iterations < 1 || iterations > 31 || !(mass > 0.0f) || !std::isfinite(mass))
            continue;
        // The force is worked out per cloth because each has its own mass.
        const Vec3 f = MdlClothForce(g_wind, mass);
        const float force[3] = {f.x, f.y, f.z};
        GrClothAdvance(I->cloth[k], iterations, float(units) * kUnitSeconds, I->model, first + k, force, mass);
    }
}

bool Finite(const Vec3 &v) {
    // A link position with a NaN or an infinity must not reach the core; the callers use their
    // default point or skip the trail instead.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void UpdateLightning(MdlInstance *I, int32_t units) {
    const MdlMeshRecord *m = I->mesh;
    const uint8_t *source = m->lightning + 48 * uint64_t(m->lightningCount);
    const uint8_t *target = source + 24 * uint64_t(m->lightningSourceCount);
    for (uint32_t l = 0; l < I->lightning.size(); ++l) {
        // The cursors above move on through all lightnings, so the loops over sources and targets
        // must run to their full counts even where an end is not visible.
        const uint8_t *rec = m->lightning + 48 * uint64_t(l);
        const uint32_t flags = LeU32(rec + kMdlLightningFlags);
        uint32_t sources = 0, targets = 0;
        HGrLightning lightning = I->lightning[l];
        for (uint32_t s = 0; s < LeU32(rec + kMdlLightningSources); ++s, source += 24) {
            const uint32_t location = LeU32(source + 4);
            Vec3 p{-100.0f, 0.0f, 0.0f};
            // Constants 1 and 2 are world points, so they are brought into model space before use.
            // Link positions are used as they stand.
            if (flags & kLightningConstants) {
                p = Vec3{I->constants[1][0], I->constants[1][1], I->constants[1][2]};
                GrTransTransformPoints(GR_TRANS_MODEL, 1, 1, &p);
            } else if (location < I->links.size() && Finite(I->links[location].position)) {
                p = I->links[location].position;
            }
            // The mask has 32 bits: a source numbered 32 or more is still placed, but it gets no
            // bit. An end whose link location is missing or hidden is left out of the mask too.
            if (location < I->links.size() && I->links[location].visible && s < 32)
                sources |= 1u << s;
            float radius[2];
            ReadFloats(source + 12, 2, radius);
            const float at[3] = {p.x, p.y, p.z};
            GrLightningSetSource(lightning, s, EndShape(LeU32(source)), LeF32(source + 8), radius, at,
                                 LeU32(source + 20));
        }
        for (uint32_t t = 0; t < LeU32(rec + kMdlLightningTargets); ++t, target += 16) {
            const uint32_t location = LeU32(target + 4);
            Vec3 p{100.0f, 0.0f, 0.0f};
            if (location < I->links.size() && Finite(I->links[location].position))
                p = I->links[location].position;
            // The constant is transformed whole even when just its z is wanted, because under a
            // rotated placement the model-space z depends on all three coordinates. With the z
            // flag alone, a link at (10, 0, 5) and a transformed z of -40 give (10, 0, -40).
            Vec3 c{I->constants[2][0], I->constants[2][1], I->constants[2][2]};
            if (flags & (kLightningConstants | kLightningTargetZ))
                GrTransTransformPoints(GR_TRANS_MODEL, 1, 1, &c);
            if (flags & kLightningConstants)
                p = c;
            else if (flags & kLightningTargetZ)
                p.z = c.z;
            if (location < I->links.size() && I->links[location].visible)
                targets |= 1u << t;
            float radius[2];
            ReadFloats(target + 8, 2, radius);
            const float at[3] = {p.x, p.y, p.z};
            GrLightningSetTarget(lightning, t, EndShape(LeU32(target)), radius, at);
        }
        // Runs after all ends of this lightning have been placed, with one mask for the sources
        // and one for the targets that are visible.
        GrLightningUpdate(lightning, sources, float(units) * kUnitSeconds, targets);
    }
}

void UpdateStreaks(MdlInstance *I, int32_t units, uint64_t clock) {
    const MdlMeshRecord *m = I->mesh;
    const float seconds = float(units) * kUnitSeconds;
    // The instance's alpha as a factor for the trail colours: 255 gives 1, 51 gives 0.2.
    const float factor = float(I->alpha & 0xFF) / 255.0f;
    for (uint32_t k = 0; k < I->streakLinks.size(); ++k) {
        const uint8_t *rec = MdlStreakLinkRecord(m, k);
        const uint32_t index = LeU32(rec + kMdlStreakLinkStreak), trail = I->streakTrails[k];
        if (trail == UINT32_MAX || !I->model)
            continue;
        HGrStreak streak = I->streaks[index];
        const uint32_t bone = EffectBone(LeU32(m->streaks + 16 * uint64_t(index) + kMdlStreakBone));
        const uint32_t a = LeU32(rec + kMdlStreakLinkEndLocations), b = LeU32(rec + kMdlStreakLinkEndLocations + 4);
        // A trail moves only when both its ends have finite positions and the bone lies inside the
        // graphics model's transform list. Otherwise the geometry step is left out and the colour
        // is still updated.
        if (a < I->links.size() && b < I->links.size() && Finite(I->links[a].position) &&
            Finite(I->links[b].position) && bone < GrModelGetTransformCount(I->model)) {
            // The trail is kept in the space of the streak's bone, so the bone's transform is
            // loaded and the two ends are taken through its inverse. The end vectors are
            // directions and go through the vector form, which leaves out the translation.
            GrTransPush(GR_TRANS_MODEL);
            GrModelLoadTransform(I->model, bone);
            Vec3 points[2] = {I->links[a].position, I->links[b].position};
            const float *e = I->streakLinks[k].ends;
            Vec3 vectors[2] = {Vec3{e[0], e[1], e[2]}, Vec3{e[3], e[4], e[5]}};
            GrTransTransformPoints(GR_TRANS_MODEL, 1, 2, points);
            GrTransTransformVectors(GR_TRANS_MODEL, 1, 2, vectors);
            const float p0[3] = {points[0].x, points[0].y, points[0].z},
                        p1[3] = {points[1].x, points[1].y, points[1].z};
            const float v0[3] = {vectors[0].x, vectors[0].y, vectors[0].z};
            const float v1[3] = {vectors[1].x, vectors[1].y, vectors[1].z};
            GrStreakUpdateTrail(streak, trail, seconds, p0, v0, p1, v1);
            GrTransPop(GR_TRANS_MODEL, 1);
        }
        const uint32_t row = I->streakLinks[k].colourRow;
        if (row) {
            const MdlTrack track = MdlKeyedTrack(I->skeleton->colourTracks, I->skeleton->colourTrackCount, 4, row);
            if (track.count) {
                // Sequence time ties the colour to the animation being played; the clock makes the
                // track loop by itself, whatever sequence runs.
                const int32_t t = (LeU32(rec + kMdlStreakLinkFlags) & kStreakSequenceTime) ? I->current.time
                                                                                           : MdlLoopTime(track, clock);
                uint8_t c[4];
                MdlTrackSampleBytes(track, 4, t, factor, c);
                // The first byte goes into the lowest eight bits: {0x10, 0x20, 0x30, 0xFF} becomes
                // 0xFF302010.
                GrStreakSetTrailColour(
                    streak, trail, uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24);
            }
        }
    }
    // The bounds are refreshed after all links have run, because several trails may belong to one
    // streak.
    for (HGrStreak s : I->streaks)
        GrStreakUpdateBounds(s);
}

void UpdateLightTracks(MdlInstance *I) {
    const MdlMeshRecord *m = I->mesh;
    const int32_t t = I->current.time;
    for (const MdlLightTrackView &v : m->lightTracks) {
        // Light numbers in the tracks start at 1, and 0 names no light, so the array index is one
        // less.
        if (v.light < 1 || v.light > m->lightCount || v.light > I->lights.size() || !I->lights[v.light - 1])
            continue;  // the loader refuses such numbers
        const uint8_t *rec = m->lights + 28 * uint64_t(v.light - 1);
        // The values start from the light's own record, and a track then replaces just what it has
        // keys for. A light with an animated range thus keeps the colour of the file.
        uint8_t colour[4] = {rec[1], rec[2], rec[3], 255};
        float values[3] = {LeF32(rec + 4), LeF32(rec + 8), LeF32(rec + 12)};
        if (v.keys[0]) {
            const MdlTrack track{v.times[0], v.values[0], v.keys[0]};
            MdlTrackSampleBytes(track, 3, t, -1.0f, colour);
        }
        // Key list 0 is the colour; lists 1 to 3 drive the three floats in turn, so list k + 1
        // belongs to values[k].
        for (uint32_t k = 0; k < 3; ++k) {
            if (v.keys[k + 1]) {
                const MdlTrack track{v.times[k + 1], v.values[k + 1], v.keys[k + 1]};
                MdlTrackSampleFloats(track, 1, t, &values[k]);
            }
        }
        HGrLight light = I->lights[v.light - 1];
        GrLightSetSecondaryColor(light, colour, values[0]);
        // Ranges belong to point lights.
        if (values[2] != 0.0f && rec[0] != 1)
            GrLightSetRange(light, values[1], values[2]);
    }
}

}  // namespace

// The parts of the graphics model are numbered geosets, clouds, cloth, lightning, streaks. With 3
// geosets, 2 clouds, 1 cloth and 1 lightning, the effect kinds begin at 3, 5, 6 and 7. The numbers
// come from the instance's present lists, so they hold only once MdlBuildEffects has finished and
// until the effects are released.
uint32_t MdlFirstCloudPart(const MdlInstance *I) {
    return uint32_t(I->mesh->geosets.size());
}
uint32_t MdlFirstClothPart(const MdlInstance *I) {
    return MdlFirstCloudPart(I) + uint32_t(I->clouds.size());
}
uint32_t MdlFirstLightningPart(const MdlInstance *I) {
    return MdlFirstClothPart(I) + uint32_t(I->cloth.size());
}
uint32_t MdlFirstStreakPart(const MdlInstance *I) {
    return MdlFirstLightningPart(I) + uint32_t(I->lightning.size());
}

// The wind is divided by the mass, and 980 times the mass is added on z. A wind of (10, 0, 0) on
// mass 2 gives (5, 0, 1960). The mass must not be zero; UpdateCloth tests that before calling.
Vec3 MdlClothForce(const Vec3 &wind, float mass) {
    return Vec3{wind.x / mass, wind.y / mass, wind.z / mass + 980.0f * mass};
}

// Returns -1 when the track's bit is not set in toggles, else 0 or 1. The state is the parity of
// the last switch time reached, counted from 0. With times 100, 200 and 300: t = 150 gives 0, t =
// 250 gives 1, and t = 300 gives 0 again.
int32_t MdlToggleState(const uint8_t *track, uint32_t toggles, int32_t t) {
    const uint32_t bit = LeU32(track) & 31, n = LeU32(track + 4), rest = LeU32(track + 8);
    if (!(toggles & (1u << bit)))
        return -1;
    // A track needs two switch times to switch; with fewer it rests.
    if (n < 2)
        return int32_t(rest);
    const uint8_t *times = track + 12;
    if (t < int32_t(LeU32(times)))
        return 0;
    // Times before the first and from the last on are answered without a search, which gives the
    // loop below its starting condition.
    if (t >= int32_t(LeU32(times + 4 * uint64_t(n - 1))))
        return int32_t((n - 1) & 1);
    uint32_t low = 0, high = n - 1;  // times[low] <= t < times[high]
    // Halves the span until low and high are neighbours. For times 100, 200, 300 and t = 250, mid
    // is 1, low becomes 1 and the loop ends.
    while (high - low >= 2) {
        const uint32_t mid = low + (high - low) / 2;
        if (t < int32_t(LeU32(times + 4 * uint64_t(mid))))
            high = mid;
        else
            low = mid;
    }
    return int32_t(low & 1);
}

// On entry both vectors hold one entry per geoset. On success they gain one entry per effect
// object, in the order of the part numbers; on failure they are back at the geosets alone, the
// instance keeps no effect objects and the reason has been logged.
bool MdlBuildEffects(MdlInstance *I, std::vector<HHandle> *geometry, std::vector<uint32_t> *materials) {
    const MdlMeshRecord *m = I->mesh;
    // Everything is checked before anything is made.
    uint32_t failed = kMdlOk;
    for (uint32_t c = 0; c < m->cloudCount && !failed; ++c) {
        if (!CloudFits(m->clouds + 88 * uint64_t(c)))
            failed = kMdlErrClouds;
    }
    for (size_t e = 0; e < m->emitterCloud.size() && !failed; ++e) {
        if (!EmitterFits(&m->emitters[80 * e]))
            failed = kMdlErrClouds;
    }
    // The views read for the check are used again to make the cloth, so each record is parsed
    // once.
    std::vector<ClothView> cloth(m->clothRecords.size());
    for (size_t k = 0; k < cloth.size() && !failed; ++k) {
        if (!ReadCloth(m->clothRecords[k], &cloth[k]) || !MaterialFits(m, cloth[k].material))
            failed = kMdlErrCloth;
    }
    if (!failed && m->lightningCount) {
        bool ok = LightningFits(m);
        // The material number is checked here because it indexes the material lists when colours
        // are looked up and when the part is drawn.
        for (uint32_t l = 0; l < m->lightningCount && ok; ++l)
            ok = MaterialFits(m, LeU32(m->lightning + 48 * uint64_t(l) + kMdlLightningMaterial));
        if (!ok)
            failed = kMdlErrLightning;
    }
    if (!failed && m->streakCount) {
        bool ok = StreaksFit(m);
        for (uint32_t s = 0; s < m->streakCount && ok; ++s)
            ok = MaterialFits(m, LeU32(m->streaks + 16 * uint64_t(s) + kMdlStreakMaterial));
        if (!ok)
            failed = kMdlErrStreaks;
    }
    if (failed) {
        MdlLoadReportError(m->name.c_str(), failed);
        return false;
    }
    for (uint32_t c = 0; c < m->cloudCount; ++c) {
        // A cloud starts with its emitting switch on; toggle entries of kind 2 change it later.
        I->clouds.push_back(MdlCloudState{1, MakeCloud(I, c)});
        geometry->push_back(HandleOf(I->clouds.back().cloud));
        materials->push_back(LeU32(m->clouds + 88 * uint64_t(c) + kMdlCloudMaterial));
    }
    AddEmitters(I);
    // Only cloth asks the device (a model without cloth builds without one).
    const bool reducedForm = !cloth.empty() && !(GrDeviceGetParam(nullptr, kDeviceCapabilities) & kCapFullCloth);
    for (const ClothView &c : cloth) {
        bool reduced = false;
        HGrCloth made = MakeCloth(c, reducedForm, &reduced);
        if (!made) {
            // The clouds and cloths made so far are closed, so their entries must leave both
            // vectors as well, or the caller would hold closed handles. With 3 geosets and 2
            // clouds the vectors shrink from 5 entries to 3.
            MdlReleaseEffects(I);
            MdlLoadReportError(m->name.c_str(), kMdlErrCloth);
            geometry->resize(m->geosets.size());
            materials->resize(m->geosets.size());
            return false;
        }
        if (reduced)
            I->state |= kMdlStateClothReduced;
        I->cloth.push_back(made);
        geometry->push_back(HandleOf(made));
        materials->push_back(c.material);
    }
    // Lightning has to be appended before the streaks, as the functions for the first part numbers
    // assume.
    MakeLightning(I);
    for (uint32_t l = 0; l < m->lightningCount; ++l) {
        geometry->push_back(HandleOf(I->lightning[l]));
        materials->push_back(LeU32(m->lightning + 48 * uint64_t(l) + kMdlLightningMaterial));
    }
    MakeStreaks(I);
    for (uint32_t s = 0; s < m->streakCount; ++s) {
        geometry->push_back(HandleOf(I->streaks[s]));
        materials->push_back(LeU32(m->streaks + 16 * uint64_t(s) + kMdlStreakMaterial));
    }
    return true;
}

void MdlReleaseEffects(MdlInstance *I) {
    for (HGrCloth c : I->cloth) {
        if (c)
            HandleClose(HandleOf(c));
    }
    for (size_t c = I->clouds.size(); c-- > 0;) {
        if (I->clouds[c].cloud)
            HandleClose(HandleOf(I->clouds[c].cloud));
    }
    for (HGrLightning l : I->lightning) {
        if (l)
            HandleClose(HandleOf(l));
    }
    for (HGrStreak s : I->streaks) {
        if (s)
            HandleClose(HandleOf(s));
    }
    // Emptying the lists makes a second call harmless and brings the part numbers back to the
    // geoset count.
    I->cloth.clear();
    I->clouds.clear();
    I->lightning.clear();
    I->streaks.clear();
    I->streakTrails.clear();
    I->streakLinks.clear();
    I->cloudClock = 0;
}

// light counts from 0 here, unlike the numbers in the light tracks. Type 1 lights are given the
// record's vector as a direction, all others as a position.
void MdlAimLight(MdlInstance *I, uint32_t light) {
    const MdlMeshRecord *m = I->mesh;
    if (light >= m->lightCount || light >= I->lights.size() || !I->lights[light])
        return;
    const uint8_t *rec = m->lights + 28 * uint64_t(light);
    const Vec3 v = MdlReadVec3(rec + 16);
    if (rec[0] == 1)
        GrLightSetDirection(I->lights[light], &v, 1);
    else
        GrLightSetPosition(I->lights[light], &v, 1);
}

void MdlStartPlacedSounds(MdlInstance *I) {
    const MdlSkelRecord *s = I->skeleton;
    const uint32_t sequences = uint32_t(s->sequences.size());
    for (uint32_t i = 0; i < s->soundCount; ++i) {
        // An event whose sequence number is past the table belongs to no sequence and sounds from
        // the model itself. With 4 sequences, number 3 is left to MdlFireSoundEvents, while 4 or
        // more starts here.
        if (LeU32(s->sounds + 4 * uint64_t(i)) >= sequences)
            StartSound(I, i, kPlacedSoundFlags, &I->placedSounds);
    }
}

void MdlFireSoundEvents(MdlInstance *I, const MdlSequence *seq, int32_t from, int32_t to) {
    const MdlSkelRecord *sk = I->skeleton;
    // Nothing sounds for an empty time span or for a sequence record that does not lie in this
    // skeleton's own table, since its number could not be worked out from the pointer.
    if ((I->flags & kMdlInstNoSounds) || from >= to || sk->sequences.empty() || seq < sk->sequences.data() ||
        seq >= sk->sequences.data() + sk->sequences.size())
        return;
    // Sound events are timed from the start of their sequence.
    const uint32_t sequence = uint32_t(seq - sk->sequences.data());
    // The span is half open. For a sequence starting at 1000, going from 1000 to 2600 covers event
    // times 0 to 1599; an event at 1600 waits for the next call, which starts at 2600, so it
    // sounds once. The 64-bit arithmetic keeps the subtraction from overflowing.
    const int64_t a = int64_t(from) - seq->start, b = int64_t(to) - seq->start;
    const MdlSkelRecord *s = I->skeleton;
    const uint32_t n = s->soundCount;
    // The first event of the sequence (events are sorted by sequence, then time).
    uint32_t low = 0, high = n;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (LeU32(s->sounds + 4 * uint64_t(mid)) < sequence)
            low = mid + 1;
        else
            high = mid;
    }
    const uint32_t flags = kSequenceSoundFlags | ((I->flags & kCreateSequenceSoundGroup) ? kSoundOwnGroup : 0);
    for (uint32_t e = low; e < n && LeU32(s->sounds + 4 * uint64_t(e)) == sequence; ++e) {
        const int64_t t = int32_t(LeU32(s->sounds + 4 * uint64_t(n) + 18 * uint64_t(e)));
        if (t >= b)
            break;
        if (t >= a)
            StartSound(I, e, flags, &I->sequenceSounds);
    }
}

void MdlKeepSoundsPlaced(MdlInstance *I) {
    // The flag is cleared and then raised again if either list still holds a sound, so it drops by
    // itself when the last one has gone.
    I->flags &= ~kMdlInstSounds;
    for (std::vector<MdlPlacedSound> *list : {&I->sequenceSounds, &I->placedSounds}) {
        for (size_t i = 0; i < list->size();) {
            MdlPlacedSound &s = (*list)[i];
            // A false answer means the sound can no longer be placed, so its handle is closed and
            // the entry removed. The index stays where it is because the next entry has moved into
            // its place.
            if (!SndSetPosition(s.sound, PlacePoint(I, s.position))) {
                HandleClose(HandleOf(s.sound));
                list->erase(list->begin() + ptrdiff_t(i));
                continue;
            }
            ++i;
        }
        if (!list->empty())
            I->flags |= kMdlInstSounds;
    }
}

void MdlUpdateAttachments(MdlInstance *I, int32_t units, uint32_t updateFlags) {
    // The toggles come first because they set the emitting switches and link visibility that the
    // clouds and the lightning read in the same update.
    UpdateToggles(I);
    UpdateClouds(I, units);
    UpdateCloth(I, units, (updateFlags & kModelUpdateKeepLod) != 0);
    UpdateLightning(I, units);
    UpdateStreaks(I, units, ModelGetTime());
    UpdateLightTracks(I);
}

// More than a query: asking for the remaining life also takes the emitters off each cloud, so no
// new puffs follow. Without clouds the result is 0.
float MdlCloudLife(MdlInstance *I) {
    float longest = 0.0f;
    for (const MdlCloudState &c : I->clouds) {
        if (c.cloud)
            longest = std::max(longest, GrCloudRemoveEmitters(c.cloud));
    }
    return longest;
}

void MdlSetClothMaterials(MdlInstance *I, const MdlMaterialSet *set) {
    if (!I->model || !set)
        return;
    const uint32_t first = MdlFirstClothPart(I);
    for (uint32_t k = 0; k < I->cloth.size(); ++k) {
        // The material number of each part was recorded for the whole graphics model, so it is
        // looked up by part number and not by cloth number.
        const uint32_t index = I->partMaterial[first + k];
        ASSERTMSG(index < set->materials.size() && set->materials[index], "cloth material");
        GrModelSetMaterial(I->model, first + k, set->materials[index]);
    }
}

void ModelSetWind(const Vec3 &wind) {
    g_wind = wind;
}

void ModelSetSoundVar(HModel model, uint32_t id, int32_t value) {
    MdlInstance *I = MdlInstanceOf(model);
    std::vector<MdlSoundVariable> &vars = I->soundVariables;
    // The variables are kept sorted by id. The search relies on that, and inserting at the place
    // it finds keeps the order.
    auto at = std::lower_bound(vars.begin(), vars.end(), id,
                               [](const MdlSoundVariable &v, uint32_t key) { return v.id < key; });
    if (at != vars.end() && at->id == id) {
        if (at->value == value)
            return;
        at->value = value;
    } else {
        vars.insert(at, MdlSoundVariable{id, value});
    }
    // This reaches the sounds playing now; those started later get the stored value from
    // ApplySoundVars.
    for (const std::vector<MdlPlacedSound> *list : {&I->sequenceSounds, &I->placedSounds}) {
        for (const MdlPlacedSound &s : *list)
            SendSoundVar(s.sound, id, value);
    }
}

void ModelGetSequenceSoundNames(HModel model, uint32_t sequence, CArray<const char16_t *> *names) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(names, "ModelGetSequenceSoundNames: no array");
    const MdlSkelRecord *s = I->skeleton;
    for (uint32_t e = 0; e < s->soundCount; ++e) {
        if (LeU32(s->sounds + 4 * uint64_t(e)) != sequence)
            continue;
        // The names are handed out as the file has them, without the model's folder that
        // StartSound may put in front. They are pointers into the skeleton record, not copies, and
        // a name used by two events appears twice.
        const uint32_t nameIndex = LeU32(s->sounds + 4 * uint64_t(s->soundCount) + 18 * uint64_t(e) + 4);
        if (nameIndex < s->names.names.size())
            ArrayPush(names, s->names.names[nameIndex]);
    }
}

void ModelGetSounds(HModel model, uint32_t eventId, CArray<const char16_t *> *names) {
    uint32_t count = 0;
    uint32_t first = 0;
    // The sequence records of one id lie side by side, so a first index and a count describe them.
    // For an id the model lacks, the count is 0 and nothing is appended.
    ModelFindSequences(model, eventId, &count, &first);
    for (uint32_t i = 0; i < count; ++i)
        ModelGetSequenceSoundNames(model, first + i, names);
}

void ModelSetConstant(HModel model, uint32_t index, const float *value) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(index <= 3 && value, "ModelSetConstant: index above 3");
    for (uint32_t i = 0; i < 4; ++i)
        I->constants[index][i] = value[i];
    // Constant 3 just marks the instance, and the recolouring happens later. Constant 0 takes
    // effect at once, but only on a built instance with part colouring on. Constants 1 and 2 need
    // no step here, since UpdateLightning reads them each time it runs.
    if (index == 3) {
        I->flags |= kMdlInstRecolour | kMdlInstDirty;
    } else if (index == 0 && (I->flags & kMdlInstPartColouring) && (I->flags & kMdlInstBuilt)) {
        MdlApplyPartColour(I);
    }
}

#if VD_TEST_BUILD
void MdlSetSoundVarHookForTest(void (*hook)(HSound, uint32_t, int32_t)) {
    g_soundVarHook = hook;
}
#endif
