// Sequences: finding them by id (with the program-wide fallback table),
// starting them with a cross-fade, overlays with their weight envelope, the
// advance of each sequence state with the events of the windows it passes,
// the seam blend of long loops and the deformers that drive single bones.
//
// Sequence and key times are 32-bit as the files hold them; sums of a time
// and a frame are formed in 64 bits, so a long run or a large frame cannot
// overflow them.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <unordered_map>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace {

constexpr int32_t kCrossFadeUnits = 20000;  // 0.2 s
constexpr int32_t kSeamMinLength = 20000;   // loops this long or shorter have no seam blend
constexpr int32_t kSeamHalf = 10000;
constexpr uint32_t kNoFallback = 0xFFFFFFFFu;
// A link location whose children keep their time when the parent's
// sequence is already theirs.
constexpr uint32_t kKeepTimeLocation = 0x8EBF;

struct SeqState {
    bool fallbacksBuilt = false;
    std::unordered_map<uint32_t, uint32_t> fallbacks;
    // Weapon-variant sequence ids that stand for another id (registered by
    // the avatars at start-up).
    std::unordered_map<uint32_t, uint32_t> aliases;
#if VD_TEST_BUILD
    void (*eventHook)(const MdlInstance *, const MdlSequence *, int32_t, int32_t, uint32_t) = nullptr;
#endif
};
SeqState g_seq;

// The first record of id, else null.
const MdlSequence *Lower(const MdlSkelRecord *s, uint32_t id) {
    auto it = std::lower_bound(s->sequences.begin(), s->sequences.end(), id,
                               [](const MdlSequence &q, uint32_t v) { return q.id < v; });
    return it != s->sequences.end() && it->id == id ? &*it : nullptr;
}

// The loop start relative to the start. An offset outside the sequence
// leaves no loop range: such a sequence loops its whole range.
int64_t LoopOffset(const MdlSequence *q) {
    const int64_t length = int64_t(q->end) - q->start;
    return q->loopStart >= 0 && q->loopStart < length ? q->loopStart : 0;
}

// The weight envelope of a blend: rising over the fade-in, falling over
// the fade-out. Past the end of a fade-out that has no length, or further
// past it than its length, the blend is gone (0), not negative.
float Envelope(int32_t e, int32_t D, int32_t i, int32_t o) {
    if (e < i)
        return 1.0f - float(int64_t(i) - e) / float(i);
    if (int64_t(D) - o < e) {
        if (o <= 0)
            return 0.0f;
        const float f = 1.0f - float(int64_t(e) + o - D) / float(o);
        return f > 0.0f ? f : 0.0f;
    }
    return 1.0f;
}

float BlendEnvelope(const MdlInstance *I) {
    return Envelope(I->blendElapsed, I->blendDuration, I->fadeIn, I->fadeOut);
}

// The events of one window of a kind: the sound events (0) or the attach
// events (1).
void FireEvents(MdlInstance *I, const MdlSequence *q, int32_t a, int32_t b, uint32_t kind) {
    if (a >= b)
        return;
#if VD_TEST_BUILD
    if (g_seq.eventHook)
        g_seq.eventHook(I, q, a, b, kind);
#endif
    if (kind == 0)
        MdlFireSoundEvents(I, q, a, b);
    else
        MdlFireAttachEvents(I, q, a, b);
}

// The sound events, then the attach events, of one window.
void FireSounds(MdlInstance *I, const MdlSequence *q, int32_t a, int32_t b) {
    FireEvents(I, q, a, b, 0);
}

void FireAttach(MdlInstance *I, const MdlSequence *q, int32_t a, int32_t b) {
    FireEvents(I, q, a, b, 1);
}

// Advances one state by dt; true when the pose changed.
bool AdvanceState(MdlInstance *I, MdlSequenceState *state, int32_t dt) {
    const MdlSequence *q = state->sequence;
    if (!q)
        return false;
    const int64_t S = q->start, E = q->end, t = state->time;
    if (state->flags & kModelSeqPaused)
        return S != E;
    // A sequence without length holds its pose: its time stays, instead of
    // drifting into the keys of the sequences after it.
    if (S == E)
        return false;
    const int64_t next = t + dt;
    if (S <= next && next < E) {
        state->time = int32_t(next);
        FireSounds(I, q, int32_t(t), int32_t(next));
        FireAttach(I, q, int32_t(t), int32_t(next));
        return true;
    }
    if (state->flags & kModelSeqClamp) {
        state->time = int32_t(E);
        if (t >= E)
            return false;
        FireSounds(I, q, int32_t(t), int32_t(E));
        FireAttach(I, q, int32_t(t), int32_t(E));
        return true;
    }
    if (E < S) {  // an inverted range: nothing to play
        state->time = int32_t(S);
        return false;
    }
    const int64_t ls = S + LoopOffset(q), n = E - ls;
    const int64_t time = next >= E ? ls + (next - ls) % n : E - (E - next) % n;
    state->time = int32_t(time);
    FireSounds(I, q, int32_t(t), int32_t(E));
    FireSounds(I, q, int32_t(ls), int32_t(time));
    FireAttach(I, q, int32_t(t), int32_t(E));
    FireAttach(I, q, int32_t(ls), int32_t(time));
    return true;
}

// Children that follow the parent's sequence start its id too.
void Propagate(MdlInstance *I, uint32_t id) {
    for (size_t l = 0; l < I->links.size(); ++l) {
        const MdlLinkLocation &link = I->links[l];
        if (!link.children)
            continue;
        for (size_t c = 0; c < link.children->size(); ++c) {
            MdlInstance *child = (*link.children)[c];
            if (!(child->flags & kMdlInstFollowSequence))
                continue;
            uint32_t flags = child->current.flags;
            if (link.id == kKeepTimeLocation || (child->flags & kMdlInstOneShot))
                flags |= kModelSeqFlagsOnly;
            MdlStartSequenceById(child, id, flags);
        }
    }
}

bool HasSequences(const MdlInstance *I) {
    return !I->skeleton->sequences.empty();
}

// The partial skeleton record {word, sequence id, variant, k, k bone
// numbers} of (id, variant) in the set; null when absent.
const uint8_t *FindPartial(const MdlSkelRecord *set, uint32_t id, uint32_t variant) {
    const uint8_t *p = set->deformers;
    for (uint32_t d = 0; d < set->deformerCount; ++d) {
        if (LeU32(p + 4) == id && LeU32(p + 8) == variant)
            return p;
        p += 16 + 4 * uint64_t(LeU32(p + 12));
    }
    return nullptr;
}

float Clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace

const MdlSequence *MdlFindSequenceById(const MdlSkelRecord *s, uint32_t id) {
    if (s->sequences.empty())
        return nullptr;
    if (const MdlSequence *q = Lower(s, id))
        return q;
    if (auto alias = g_seq.aliases.find(id); alias != g_seq.aliases.end()) {
        if (const MdlSequence *q = Lower(s, alias->second))
            return q;
    }
    if (g_seq.fallbacksBuilt) {
        auto it = g_seq.fallbacks.find(id);
        if (it != g_seq.fallbacks.end() && it->second != kNoFallback) {
            if (const MdlSequence *q = Lower(s, it->second))
                return q;
        }
    }
    return &s->sequences[0];
}

void MdlStartSequence(MdlInstance *I, const MdlSequence *R, uint32_t f) {
    if ((f & kModelSeqFlagsOnly) && I->current.sequence == R) {
        I->current.flags = f;
        I->flags |= kMdlInstDirty;
        return;
    }
    if (f & kModelSeqNoFade) {
        I->blendElapsed = 0;
        I->blendDuration = 0;
        I->blendWeight = 0.0f;
        I->flags &= ~kMdlInstOverlay;
    } else if (I->flags & kMdlInstOverlay) {
        // The overlay fades out from where it stands, within the cross-fade
        // time, unless it is still the stronger part.
        const float p = BlendEnvelope(I) * I->blendWeight;
        if (p < 0.5f) {
            I->blendWeight = 1.0f - p;
            I->blendSource = I->current;
            I->blendDuration = int32_t(p * 0.2f * 100000.0f);
            I->fadeIn = 0;
            I->fadeOut = I->blendDuration;
        }
    } else if (I->blendElapsed >= I->blendDuration || BlendEnvelope(I) * I->blendWeight < 0.5f) {
        I->blendWeight = 1.0f;
        I->blendSource = I->current;
        I->blendDuration = kCrossFadeUnits;
        I->fadeIn = 0;
        I->fadeOut = kCrossFadeUnits;
        I->blendElapsed = 0;
    }
    I->current = MdlSequenceState{f, (f & kModelSeqAtEnd) ? R->end : R->start, R};
    I->flags |= kMdlInstDirty;
    Propagate(I, R->id);
}

void MdlStartSequenceById(MdlInstance *I, uint32_t id, uint32_t flags) {
    if (const MdlSequence *q = MdlFindSequenceById(I->skeleton, id))
        MdlStartSequence(I, q, flags);
}

namespace {

// The blend's clock moved on by dt: true while the blend runs (*w its
// weight, its source sequence advanced), false once it has ended (its clock
// and length cleared).
bool AdvanceBlend(MdlInstance *I, int32_t dt, float *w) {
    I->blendElapsed = int32_t(std::min<int64_t>(int64_t(I->blendElapsed) + dt, INT32_MAX));
    if (0 < I->blendElapsed && I->blendElapsed < I->blendDuration) {
        *w = BlendEnvelope(I) * I->blendWeight;
        if (AdvanceState(I, &I->blendSource, dt))
            I->flags |= kMdlInstDirty;
        return true;
    }
    I->blendElapsed = 0;
    I->blendDuration = 0;
    return false;
}

}  // namespace

float MdlAdvanceSequences(MdlInstance *I, int32_t dt) {
    float w = 0.0f;
    if (AdvanceState(I, &I->current, dt))
        I->flags |= kMdlInstDirty;
    if ((I->flags & kMdlInstOverlay) && !AdvanceBlend(I, dt, &w)) {
        I->flags &= ~kMdlInstOverlay;
        w = 0.0f;
    }
    if (!(I->flags & kMdlInstOverlay)) {
        if (I->blendDuration != 0)
            AdvanceBlend(I, dt, &w);
        const MdlSequence *q = I->current.sequence;
        // The seam of a long loop: the frames near either end blend with
        // the other end, half and half at the seam itself.
        if (I->blendDuration == 0 && q && !(I->current.flags & (kModelSeqNoFade | kModelSeqClamp)) &&
            LoopOffset(q) == 0 && int64_t(q->end) - q->start > kSeamMinLength) {
            const int64_t t = I->current.time;
            if (t - q->start < kSeamHalf) {
                I->blendSource = MdlSequenceState{I->current.flags, q->end, q};
                w = 0.5f - float(t - q->start) * 0.00005f;
            } else if (q->end - t < kSeamHalf) {
                I->blendSource = MdlSequenceState{I->current.flags, q->start, q};
                w = 0.5f - float(q->end - t) * 0.00005f;
            }
            I->blendWeight = 0.0f;
        }
    }
    // Deformers: a clamped one ends with its sequence.
    size_t kept = 0;
    for (size_t d = 0; d < I->deformers.size(); ++d) {
        MdlDeformer entry = I->deformers[d];
        if (!AdvanceState(I, &entry.state, dt))
            continue;
        I->flags |= kMdlInstDirty;
        I->deformers[kept++] = entry;
    }
    I->deformers.resize(kept);
    return w;
}

void MdlSequencePose(MdlInstance *I, float w, MdlSkeletonPose *pose, std::vector<MdlDeformerPose> *deformers) {
    const MdlSkelRecord *s = I->skeleton;
    pose->instance = I;
    pose->a = MdlAnimationSet(s, I->current.sequence ? I->current.sequence->animationSet : 0);
    pose->ta = I->current.time;
    pose->w = 0.0f;
    pose->b = nullptr;
    if (w != 0.0f && I->blendSource.sequence) {
        pose->b = MdlAnimationSet(s, I->blendSource.sequence->animationSet);
        pose->tb = I->blendSource.time;
        pose->w = w;
    }
    deformers->clear();
    for (const MdlDeformer &d : I->deformers)
        deformers->push_back(
            MdlDeformerPose{d.bone, MdlAnimationSet(s, d.state.sequence->animationSet), d.state.time, d.weight});
    pose->deformers = deformers->data();
    pose->deformerCount = uint32_t(deformers->size());
}

void ModelFindSequences(HModel model, uint32_t id, uint32_t *count, uint32_t *first) {
    const MdlSkelRecord *s = MdlInstanceOf(model)->skeleton;
    ASSERTMSG(count && first, "ModelFindSequences: outputs");
    auto range = std::equal_range(s->sequences.begin(), s->sequences.end(), MdlSequence{id, 0, 0, 0, 0, 0, 0, nullptr},
                                  [](const MdlSequence &a, const MdlSequence &b) { return a.id < b.id; });
    *count = uint32_t(range.second - range.first);
    *first = uint32_t(range.first - s->sequences.begin());
}

void ModelGetSequenceInfo(HModel model, uint32_t index, ModelSequenceInfo *info) {
    const MdlSkelRecord *s = MdlInstanceOf(model)->skeleton;
    ASSERTMSG(info, "ModelGetSequenceInfo: output");
    if (s->sequences.empty())
        return;
    if (index >= s->sequences.size()) {
        LogPrintf(2, "Attempt to query invalid sequence %d on model %S", int32_t(index), MdlDisplayName(s->name.c_str()).c_str());
        index = 0;
    }
    const MdlSequence &q = s->sequences[index];
    info->id = q.id;
    info->duration = float(int64_t(q.end) - q.start) * 0.00001f;
    info->data = q.data;
}

void ModelGetSequenceIds(HModel model, CArray<uint32_t> *ids) {
    const MdlSkelRecord *s = MdlInstanceOf(model)->skeleton;
    ASSERTMSG(ids, "ModelGetSequenceIds: output");
    for (const MdlSequence &q : s->sequences)
        ArrayPush(ids, q.id);
}

const void *ModelGetSequenceData(HModel model, uint32_t index, uint32_t *count) {
    const MdlSkelRecord *s = MdlInstanceOf(model)->skeleton;
    ASSERTMSG(count, "ModelGetSequenceData: output");
    if (index >= s->sequences.size()) {
        *count = 0;
        return nullptr;
    }
    *count = s->sequences[index].keyCount;
    return s->sequences[index].firstKey;
}

void ModelPlaySequence(HModel model, uint32_t index, uint32_t flags) {
    MdlInstance *I = MdlInstanceOf(model);
    if (!HasSequences(I))
        return;
    ASSERTMSG(index < I->skeleton->sequences.size(), "ModelPlaySequence: sequence index");
    MdlStartSequence(I, &I->skeleton->sequences[index], flags);
}

void ModelPlaySequenceById(HModel model, uint32_t id, uint32_t flags) {
    MdlStartSequenceById(MdlInstanceOf(model), id, flags);
}

void ModelPlaySequenceOverlay(HModel model, uint32_t index, float offset, float duration, float fadeIn, float fadeOut,
                              float weight) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(weight > 0.0f && weight <= 1.0f, "ModelPlaySequenceOverlay: weight");
    const int32_t a = MdlUnitsOf(offset), D = MdlUnitsOf(duration), i = MdlUnitsOf(fadeIn), o = MdlUnitsOf(fadeOut);
    ASSERTMSG(int64_t(D) >= int64_t(i) + o, "ModelPlaySequenceOverlay: duration shorter than its fades");
    if (!HasSequences(I) || (I->flags & kMdlInstOverlay))
        return;
    ASSERTMSG(index < I->skeleton->sequences.size(), "ModelPlaySequenceOverlay: sequence index");
    const MdlSequence *R = &I->skeleton->sequences[index];
    I->blendElapsed = 0;
    I->blendSource = MdlSequenceState{0, int32_t(std::min<int64_t>(int64_t(a) + R->start, R->end)), R};
    I->blendWeight = weight;
    I->blendDuration = D;
    I->fadeIn = i;
    I->fadeOut = o;
    I->flags |= uint32_t(kMdlInstDirty) | kMdlInstOverlay;
    Propagate(I, R->id);
}

void ModelAddDeformer(HModel model, uint32_t id, float weight, uint32_t flags) {
    MdlInstance *I = MdlInstanceOf(model);
    const MdlSkelRecord *s = I->skeleton;
    const MdlSequence *R = Lower(s, id);
    if (!R) {
        LogPrintf(0, "model %S has no deformers for sequence 0x%x", MdlDisplayName(s->name.c_str()).c_str(), id);
        return;
    }
    bool found = false;
    for (MdlDeformer &d : I->deformers) {
        if (d.state.sequence != R)
            continue;
        found = true;
        d.state.flags = flags;
        if (!(flags & kModelSeqFlagsOnly))
            d.state.time = R->start;
    }
    if (found) {
        I->flags |= kMdlInstDirty;
        return;
    }
    const uint32_t variant = 0;
    const uint8_t *partial = FindPartial(MdlAnimationSet(s, R->animationSet), R->id, variant);
    if (!partial) {
        LogPrintf(0, "model %S has no deformers for sequence 0x%x:%d", MdlDisplayName(s->name.c_str()).c_str(), id,
                  int32_t(variant));
        return;
    }
    const float w = Clamp01(weight);
    const uint32_t bones = LeU32(partial + 12);
    for (uint32_t k = 0; k < bones; ++k) {
        const uint32_t b = LeU32(partial + 16 + 4 * uint64_t(k));
        I->deformers.push_back(MdlDeformer{MdlSequenceState{flags, R->start, R}, b - 1, w});
    }
    // Entries of one bone keep the order they were added in.
    std::stable_sort(I->deformers.begin(), I->deformers.end(),
                     [](const MdlDeformer &x, const MdlDeformer &y) { return x.bone < y.bone; });
}

void ModelRemoveDeformer(HModel model, uint32_t id) {
    MdlInstance *I = MdlInstanceOf(model);
    const MdlSequence *R = Lower(I->skeleton, id);
    if (!R)
        return;
    std::erase_if(I->deformers, [R](const MdlDeformer &d) { return d.state.sequence == R; });
}

void ModelSetDeformerPhase(HModel model, uint32_t id, float fraction) {
    MdlInstance *I = MdlInstanceOf(model);
    const MdlSequence *R = Lower(I->skeleton, id);
    if (!R)
        return;
    const float f = Clamp01(fraction);
    for (MdlDeformer &d : I->deformers) {
        if (d.state.sequence == R)
            d.state.time = int32_t(R->start + int64_t(f * float(int64_t(R->end) - R->start)));
    }
}

void ModelSetSequenceFallbacks(uint32_t count, const ModelSequenceFallback *fallbacks) {
    ASSERTMSG(!g_seq.fallbacksBuilt, "ModelSetSequenceFallbacks: built already");
    ASSERTMSG(fallbacks || count == 0, "ModelSetSequenceFallbacks: no table");
    g_seq.fallbacksBuilt = true;
    for (uint32_t i = 0; i < count; ++i)
        g_seq.fallbacks.emplace(fallbacks[i].id, fallbacks[i].fallback);
}

void ModelRegisterSequenceAliases(uint32_t count, const ModelSequenceAlias *pairs) {
    ASSERTMSG(pairs || count == 0, "ModelRegisterSequenceAliases: no pairs");
    for (uint32_t i = 0; i < count; ++i)
        g_seq.aliases.insert_or_assign(pairs[i].alias, pairs[i].id);
}

#if VD_TEST_BUILD
void MdlSeqResetForTest() {
    g_seq.fallbacksBuilt = false;
    g_seq.fallbacks.clear();
    g_seq.aliases.clear();
    g_seq.eventHook = nullptr;
}

void MdlSetEventHookForTest(void (*hook)(const MdlInstance *, const MdlSequence *, int32_t, int32_t, uint32_t)) {
    g_seq.eventHook = hook;
}
#endif
