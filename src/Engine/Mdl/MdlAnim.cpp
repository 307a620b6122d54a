// Key tracks sampled on the model clock, the quaternion arithmetic, and the
// skeleton and texture-transform evaluation into a graphics model's slots.
//
// Tracks point into the skeleton record's chunk copy, whose sizes the parser
// checked; values are read unaligned and little-endian.
#include <cmath>
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Bone record words: pivot, then flags.
constexpr uint32_t kBoneClimbMask = 0xFF;
constexpr uint32_t kBoneLinkShift = 8;
constexpr uint32_t kBoneLinkMask = 0x1F;
constexpr uint32_t kBoneLight = 0x4000000;
constexpr uint32_t kBoneNoSlot = 0x10000000;
constexpr uint32_t kBoneFacing = 0x40000000;
constexpr uint32_t kBoneFacingUpright = 0x80000000;
constexpr uint32_t kTexLoops = 0x8000000;
constexpr uint32_t kTexProjected = 0x20000000;
// The walk's own levels on the model stack: the stack holds 30, the
// placement and view records use a few below.
constexpr uint32_t kMaxBoneDepth = kGrTransLevels - 6;

int32_t TimeAt(const MdlTrack &track, uint32_t k) {
    return int32_t(LeU32(track.times + 4 * uint64_t(k)));
}

Vec3 SampleVec3(const MdlTrack &track, int32_t t) {
    float v[3];
    MdlTrackSampleFloats(track, 3, t, v);
    return Vec3{v[0], v[1], v[2]};
}

MdlBoneTracks TracksOfBone(const MdlSkelRecord *set, uint32_t bone) {
    if (!set || bone >= set->boneTracks.size())
        return MdlBoneTracks{};
    return MdlBoneTracksOf(set->boneTracks[bone]);
}

// The model stack's top loses its rotation and turns to the camera.
void FaceCamera(uint32_t flags) {
    if (!(flags & (kBoneFacing | kBoneFacingUpright)))
        return;
    GrTransStrip(GR_TRANS_MODEL, GR_TRANS_STRIP_ROTATION);
    const ModelView *view = ModelGetView();
    const float(*m)[4] = (flags & kBoneFacingUpright) ? view->upright : view->facing;
    GrTransMultiply(GR_TRANS_MODEL, m[0], m[1], m[2]);
}

// One bone's transform on the model stack: translation to position, the
// rotation q when given, the camera-facing turn, the scale when given.
// With fold, also the translation by minus the pivot, all as one product
// (a facing bone turns between the rotation and the scale, so it goes
// step by step). Returns whether the pivot was folded in.
bool ApplyBone(const Vec3 &pivot, uint32_t flags, const Vec3 &position, const float *q, const Vec3 *scale,
               bool fold) {
    float rows[3][4] = {{1.0f, 0.0f, 0.0f, position.x}, {0.0f, 1.0f, 0.0f, position.y},
                        {0.0f, 0.0f, 1.0f, position.z}};
    if (q)
        MdlQuatRows(q, position, rows);
    if (flags & (kBoneFacing | kBoneFacingUpright)) {
        GrTransMultiply(GR_TRANS_MODEL, rows[0], rows[1], rows[2]);
        FaceCamera(flags);
        if (scale)
            GrTransScale(GR_TRANS_MODEL, *scale);
        return false;
    }
    if (scale) {
        const float s[3] = {scale->x, scale->y, scale->z};
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k)
                rows[i][k] *= s[k];
        }
    }
    if (fold) {
        for (int i = 0; i < 3; ++i)
            rows[i][3] -= rows[i][0] * pivot.x + rows[i][1] * pivot.y + rows[i][2] * pivot.z;
    }
    GrTransMultiply(GR_TRANS_MODEL, rows[0], rows[1], rows[2]);
    return fold;
}

bool SingleBone(const Vec3 &pivot, uint32_t flags, const MdlBoneTracks &k, int32_t t, bool fold) {
    Vec3 position = pivot;
    if (k.position.count) {
        const Vec3 d = SampleVec3(k.position, t);
        position = Vec3{pivot.x + d.x, pivot.y + d.y, pivot.z + d.z};
    }
    float q[4];
    if (k.rotation.count)
        MdlTrackSampleRotation(k.rotation, t, q);
    Vec3 scale;
    if (k.scale.count)
        scale = SampleVec3(k.scale, t);
    return ApplyBone(pivot, flags, position, k.rotation.count ? q : nullptr, k.scale.count ? &scale : nullptr,
                     fold);
}

// The track searches, samples and normalisations inlined into one body: the
// two sets' steps are independent, and the processor overlaps them only
// when no call stands between (a cross-fade took 1.9 times the plain loop
// with them as calls). The arithmetic, and so every bit, is the same.
[[gnu::flatten]] bool BlendedBone(const Vec3 &pivot, uint32_t flags, const MdlBoneTracks &a, int32_t ta,
                                  const MdlBoneTracks &b, int32_t tb, float w, bool fold) {
    const float wa = 1.0f - w;
    Vec3 position = pivot;
    if (a.position.count) {
        const Vec3 d = SampleVec3(a.position, ta);
        position = Vec3{position.x + wa * d.x, position.y + wa * d.y, position.z + wa * d.z};
    }
    if (b.position.count) {
        const Vec3 d = SampleVec3(b.position, tb);
        position = Vec3{position.x + w * d.x, position.y + w * d.y, position.z + w * d.z};
    }
    const bool rotates = a.rotation.count || b.rotation.count;
    float q[4];
    if (rotates) {
        float ra[4] = {0.0f, 0.0f, 0.0f, 1.0f}, rb[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (a.rotation.count)
            MdlTrackSampleRotation(a.rotation, ta, ra);
        if (b.rotation.count)
            MdlTrackSampleRotation(b.rotation, tb, rb);
        MdlQuatNlerp(ra, rb, w, q);
    }
    const bool scales = a.scale.count || b.scale.count;
    Vec3 scale;
    if (scales) {
        const Vec3 sa = a.scale.count ? SampleVec3(a.scale, ta) : Vec3{1.0f, 1.0f, 1.0f};
        const Vec3 sb = b.scale.count ? SampleVec3(b.scale, tb) : Vec3{1.0f, 1.0f, 1.0f};
        scale = Vec3{wa * sa.x + w * sb.x, wa * sa.y + w * sb.y, wa * sa.z + w * sb.z};
    }
    return ApplyBone(pivot, flags, position, rotates ? q : nullptr, scales ? &scale : nullptr, fold);
}

// The larger last key time of the two tracks (0 for absent ones).
int32_t LastTime(const MdlTrack &a, const MdlTrack &b) {
    int32_t d = 0;
    for (const MdlTrack *k : {&a, &b}) {
        if (k->count && TimeAt(*k, k->count - 1) > d)
            d = TimeAt(*k, k->count - 1);
    }
    return d;
}

}  // namespace

MdlTrack MdlTrackAt(const uint8_t *data, uint32_t count, uint32_t valueSize, const uint8_t **end) {
    MdlTrack track;
    track.count = count;
    track.times = data;
    track.values = data + 4 * uint64_t(count);
    *end = track.values + uint64_t(count) * valueSize;
    return track;
}

void MdlTrackLocate(const MdlTrack &track, int32_t t, uint32_t *segment, float *u) {
    const uint32_t n = track.count;
    ASSERT(n >= 1);
    *segment = 0;
    *u = 0.0f;
    if (n < 2 || t <= TimeAt(track, 0))
        return;
    if (t >= TimeAt(track, n - 1)) {
        *segment = n - 2;
        *u = 1.0f;
        return;
    }
    uint32_t low = 0, high = n - 1;
    while (high - low >= 2) {
        const uint32_t mid = low + (high - low) / 2;
        if (t < TimeAt(track, mid))
            high = mid;
        else
            low = mid;
    }
    *segment = low;
    const int64_t t0 = TimeAt(track, low), t1 = TimeAt(track, low + 1);
    // A segment whose times do not increase holds its first value.
    if (t0 < t1)
        *u = float(int64_t(t) - t0) / float(t1 - t0);
}

void MdlTrackSampleFloats(const MdlTrack &track, uint32_t floats, int32_t t, float *out) {
    uint32_t s;
    float u;
    MdlTrackLocate(track, t, &s, &u);
    const uint8_t *a = track.values + uint64_t(s) * 4 * floats;
    const uint8_t *b = track.count >= 2 ? a + 4 * floats : a;
    for (uint32_t i = 0; i < floats; ++i) {
        const float va = LeF32(a + 4 * i), vb = LeF32(b + 4 * i);
        out[i] = va + u * (vb - va);
    }
}

void MdlTrackSampleBytes(const MdlTrack &track, uint32_t bytes, int32_t t, float alphaFactor, uint8_t *out) {
    uint32_t s;
    float u;
    MdlTrackLocate(track, t, &s, &u);
    const uint8_t *a = track.values + uint64_t(s) * bytes;
    const uint8_t *b = track.count >= 2 ? a + bytes : a;
    for (uint32_t i = 0; i < bytes; ++i) {
        float v = float(a[i]) + u * (float(b[i]) - float(a[i]));
        if (bytes == 4 && i == 3 && alphaFactor >= 0.0f)
            v *= alphaFactor;
        out[i] = uint8_t(v);
    }
}

void MdlTrackSampleRotation(const MdlTrack &track, int32_t t, float *out) {
    uint32_t s;
    float u;
    MdlTrackLocate(track, t, &s, &u);
    const uint8_t *a = track.values + uint64_t(s) * 16;
    const uint8_t *b = track.count >= 2 ? a + 16 : a;
    const float qa[4] = {LeF32(a), LeF32(a + 4), LeF32(a + 8), LeF32(a + 12)};
    const float qb[4] = {LeF32(b), LeF32(b + 4), LeF32(b + 8), LeF32(b + 12)};
    MdlQuatNlerp(qa, qb, u, out);
}

void MdlQuatNormalize(float *q) {
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Both factors, then a select: blends land on either side of the range
    // unpredictably, and a mispredicted branch costs more than the root.
    const float a = 3.0f - s;
    const float near = a * (12.0f - s * a * a) / 16.0f;
    const float far = 1.0f / std::sqrt(s);
    const uint32_t inside = -uint32_t((s >= 0.9f) & (s <= 1.1f));
    uint32_t nearBits, farBits;
    memcpy(&nearBits, &near, 4);
    memcpy(&farBits, &far, 4);
    const uint32_t bits = (nearBits & inside) | (farBits & ~inside);
    float f;
    memcpy(&f, &bits, 4);
    for (int i = 0; i < 4; ++i)
        q[i] *= f;
}

void MdlQuatNlerp(const float *a, const float *b, float u, float *out) {
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float wb = dot < 0.0f ? -u : u, wa = 1.0f - u;
    for (int i = 0; i < 4; ++i)
        out[i] = wa * a[i] + wb * b[i];
    MdlQuatNormalize(out);
}

void MdlQuatRows(const float *q, const Vec3 &p, float rows[3][4]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[3][4] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), p.x},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), p.y},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), p.z},
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            rows[i][j] = r[i][j];
    }
}

MdlBoneTracks MdlBoneTracksOf(const uint8_t *header) {
    MdlBoneTracks k;
    const uint8_t *p = header + 6;
    k.position = MdlTrackAt(p, LeU16(header), 12, &p);
    k.rotation = MdlTrackAt(p, LeU16(header + 2), 16, &p);
    k.scale = MdlTrackAt(p, LeU16(header + 4), 12, &p);
    return k;
}

const MdlSkelRecord *MdlAnimationSet(const MdlSkelRecord *skeleton, uint32_t set) {
    if (set >= 1 && set - 1 < skeleton->combined.size() && skeleton->combined[set - 1])
        return skeleton->combined[set - 1];
    return skeleton;
}

void MdlEvaluateSkeleton(HGrModel model, HGrModel second, const MdlSkeletonPose &pose) {
    const MdlSkelRecord *a = pose.a;
    const uint32_t count = uint32_t(a->boneTracks.size());
    uint32_t depth = 0, slot = 0, nextDeformer = 0, nextLight = 0, nextLink = 0;
    // A skeleton may have more bones than the parts of the model use.
    const uint32_t slots = model ? GrModelGetTransformCount(model) : 0;
    const uint32_t secondSlots = second ? GrModelGetTransformCount(second) : 0;
    for (uint32_t j = 0; j < count; ++j) {
        const uint8_t *record = a->boneTable + 16 * uint64_t(j);
        const Vec3 pivot = MdlReadVec3(record);
        const uint32_t flags = LeU32(record + 12);
        // The walk stays inside its own levels: a climb past the first bone
        // or a chain deeper than the stack holds is cut short.
        uint32_t climb = flags & kBoneClimbMask;
        if (climb > depth)
            climb = depth;
        if (depth + 1 - climb > kMaxBoneDepth)
            climb = 1;
        GrTransRewind(GR_TRANS_MODEL, climb);
        depth = depth + 1 - climb;
        const MdlBoneTracks own = TracksOfBone(a, j);
        while (nextDeformer < pose.deformerCount && pose.deformers[nextDeformer].bone < j)
            ++nextDeformer;
        // The pivot step joins the bone's product unless lights or link
        // locations need the bone's transform without it.
        const uint32_t links = (flags >> kBoneLinkShift) & kBoneLinkMask;
        const bool fold = !pose.instance || !((flags & kBoneLight) || links);
        bool folded = false;
        if (nextDeformer < pose.deformerCount && pose.deformers[nextDeformer].bone == j) {
            for (; nextDeformer < pose.deformerCount && pose.deformers[nextDeformer].bone == j; ++nextDeformer) {
                const MdlDeformerPose &d = pose.deformers[nextDeformer];
                BlendedBone(pivot, flags, own, pose.ta, TracksOfBone(d.set, j), d.time, d.weight, false);
            }
        } else if (pose.w != 0.0f) {
            folded = BlendedBone(pivot, flags, own, pose.ta, TracksOfBone(pose.b, j), pose.tb, pose.w, fold);
        } else {
            folded = SingleBone(pivot, flags, own, pose.ta, fold);
        }
        if (pose.instance) {
            // Lights and link locations hang on the bones in file order.
            if (flags & kBoneLight)
                MdlAimLight(pose.instance, nextLight++);
            if (links) {
                MdlEvaluateLinkLocations(pose.instance, nextLink, links);
                nextLink += links;
            }
        }
        if (!folded)
            GrTransTranslate(GR_TRANS_MODEL, Vec3{-pivot.x, -pivot.y, -pivot.z});
        if (flags & kBoneNoSlot)
            continue;
        if (slot < slots)
            GrModelSetTransform(model, slot);
        if (slot < secondSlots)
            GrModelSetTransform(second, slot);
        ++slot;
    }
    // Back to the level the walk started on, whatever the file's final
    // climb count says.
    if (depth)
        GrTransPop(GR_TRANS_MODEL, depth);
}

void MdlEvaluateTexTransforms(HGrModel model, const MdlSkeletonPose &pose, uint64_t clock) {
    const MdlSkelRecord *a = pose.a;
    const bool blend = int32_t(pose.w) != 0;
    for (uint32_t i = 0; i < a->texTransforms.size(); ++i) {
        const uint8_t *record = a->texTransformTable + 20 * uint64_t(i);
        const uint8_t *header = a->texTransforms[i];
        const uint32_t flags = LeU32(record + 12);
        const uint8_t *p = header + 4;
        const MdlTrack move = MdlTrackAt(p, LeU16(header), 12, &p);
        const MdlTrack scale = MdlTrackAt(p, LeU16(header + 2), 12, &p);
        Vec3 base = MdlReadVec3(record);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        int32_t t = pose.ta;
        if (flags & kTexLoops) {
            const int32_t d = LastTime(move, scale);
            t = d > 0 ? int32_t(clock % uint64_t(d)) : 0;
        }
        const bool blended = !(flags & kTexLoops) && blend;
        // The blend source's own record of the same index, when it has one.
        MdlTrack moveB, scaleB;
        if (blended && pose.b && i < pose.b->texTransforms.size()) {
            const uint8_t *hb = pose.b->texTransforms[i];
            const uint8_t *q = hb + 4;
            moveB = MdlTrackAt(q, LeU16(hb), 12, &q);
            scaleB = MdlTrackAt(q, LeU16(hb + 2), 12, &q);
        }
        if (blended) {
            const float w = pose.w, wa = 1.0f - w;
            const Vec3 ma = move.count ? SampleVec3(move, t) : Vec3{};
            const Vec3 mb = moveB.count ? SampleVec3(moveB, pose.tb) : Vec3{};
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{base.x + wa * ma.x + w * mb.x, base.y + wa * ma.y + w * mb.y,
                                                    base.z + wa * ma.z + w * mb.z});
            if (scale.count || scaleB.count) {
                const Vec3 sa = scale.count ? SampleVec3(scale, t) : Vec3{1.0f, 1.0f, 1.0f};
                const Vec3 sb = scaleB.count ? SampleVec3(scaleB, pose.tb) : Vec3{1.0f, 1.0f, 1.0f};
                GrTransScale(GR_TRANS_TEXTURE, Vec3{wa * sa.x + w * sb.x, wa * sa.y + w * sb.y, wa * sa.z + w * sb.z});
            }
        } else {
            if (move.count) {
                const Vec3 m = SampleVec3(move, t);
                base = Vec3{base.x + m.x, base.y + m.y, base.z + m.z};
            }
            GrTransTranslate(GR_TRANS_TEXTURE, base);
            if (scale.count)
                GrTransScale(GR_TRANS_TEXTURE, SampleVec3(scale, t));
        }
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{-0.5f, -0.5f, 0.0f});
        if (flags & kTexProjected) {
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 0.0f});
            GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, -0.5f, 1.0f});
        }
        if (model)
            GrModelSetTextureTransform(model, i);
    }
}
