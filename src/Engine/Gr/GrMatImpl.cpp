// Material implementations of texture-op layers and of explicit stages: how
// each is built, shared and flagged, and how it describes its passes.
#include <bit>
#include <cstring>
#include <utility>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMatInt.h"

// Turns a material description into a shared object that can write out the stage records of each
// pass. The two Get functions normalise the caller's arrays, hash them and look for an equal entry
// in a table per kind, so equal descriptions share one object. On a miss they derive summary flags
// and ranges and file the new object under its hash; its destructor takes it out again. Layer
// objects keep the layers and pack records on every DescribePass call, while stage objects keep
// finished records and copy out one pass.
uint32_t CGrMatImpl::TextureMask(uint32_t) {
    return 0xFFFFFFFFu;
}

// Writes two records, so the caller must provide room for both: one untextured stage, then the end
// record that closes the pass.
void GrMatDefaultPass(GrStageRecord *records) {
    records[0] = GrStageRecord{0x10, 0, 0x10, 0, kGrNoSlot, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    records[1] = GrStageRecord{0, 0, kGrOpNone, 0, kGrNoSlot, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
}

// Completes packed records in place. Colour and alpha arguments follow from the stage flags, and
// the layer index left in textureSlot is resolved into array, transform and slot. Must run once
// per packing, because that index is overwritten.
void GrMatFinishRecords(GrStageRecord *records, uint32_t count, const GrMatLayerView &layers) {
    for (uint32_t r = 0; r < count; ++r) {
        GrStageRecord &s = records[r];
        s.colourArgs = 0;
        s.programId = s.fallbackProgramId = 0xFFFFFFFFu;
        // An alpha op of kGrOpNone marks the record that ends a pass. It gets no arguments and
        // goes through the untextured reset below.
        const bool end = s.alphaOp == kGrOpNone;
        const bool textured = !end && s.textureSlot != kGrNoSlot;
        if (!end) {
            const uint32_t f = s.stageFlags;
            const bool first = r == 0;
            if (!textured) {
                if (f & kGrStageLitColour)
                    s.colourArgs |= kGrArgLitColour;
                else if (f & kGrStageDrawColour)
                    s.colourArgs |= kGrArgDrawColour;
                else
                    s.colourOp = kGrOpDisabled;
            } else {
                s.colourArgs |= kGrArgTexColour;
                // Only record 0 combines its texture with a lit or draw colour; later textured
                // stages take just the texture argument and keep their op. With no such flag on
                // record 0 there is no second argument, so the op falls back to 0.
                if (first) {
                    if (f & kGrStageLitColour)
                        s.colourArgs |= kGrArg2LitColour;
                    else if (f & (kGrStageDrawColour | kGrStageBlendDraw))
                        s.colourArgs |= kGrArg2DrawColour;
                    else
                        s.colourOp = 0;
                }
            }
            // A disabled alpha op stays disabled whatever the flags say. Otherwise alpha follows
            // the same choices as colour, but from its own flags, and kGrStageBlendDraw plays no
            // part.
            if (s.alphaOp != kGrOpDisabled) {
                if (!textured) {
                    if (f & kGrStageLitAlpha)
                        s.colourArgs |= kGrArgLitAlpha;
                    else if (f & kGrStageDrawAlpha)
                        s.colourArgs |= kGrArgDrawAlpha;
                    else
                        s.alphaOp = kGrOpDisabled;
                } else {
                    s.colourArgs |= kGrArgTexAlpha;
                    if (first) {
                        if (f & kGrStageLitAlpha)
                            s.colourArgs |= kGrArg2LitAlpha;
                        else if (f & kGrStageDrawAlpha)
                            s.colourArgs |= kGrArg2DrawAlpha;
                        else
                            s.alphaOp = 0;
                    }
                }
            }
        }
        if (!textured) {
            s.textureSlot = kGrNoSlot;
            s.texArray = kGrNoTexArray;
            s.transform = 0xFFFFFFFFu;
            continue;
        }
        const uint32_t layer = s.textureSlot;  // the packer writes the layer index
        s.texArray = uint32_t(layers.texArrays[layer]);
        s.transform = uint32_t(layers.transforms[layer]);
        // Must come last, since the two lookups above need the layer index. Without a slot table
        // the layer index itself serves as the slot.
        s.textureSlot = layers.slots ? layers.slots[layer] : layer;
    }
}

// On entry capacities[pass] is the room in records; on success it becomes the number written. A
// pass out of range or too little room returns 0 and leaves capacities, out and lastPass
// untouched.
uint32_t GrMatCopyPrebuiltPass(const CArray<uint32_t> &stageCounts, const CArray<GrStageRecord> &records,
                               uint32_t pass, uint32_t *capacities, GrStageRecord *out, uint32_t *lastPass) {
    if (pass >= stageCounts.count)
        return 0;
    // Each earlier pass takes its stages plus one end record. With stage counts {2, 1}, pass 1
    // starts at record 3 and copies 2 records.
    uint32_t first = 0;
    for (uint32_t i = 0; i < pass; ++i)
        first += stageCounts.data[i] + 1;
    const uint32_t n = stageCounts.data[pass] + 1;
    if (capacities[pass] < n)
        return 0;
    memcpy(out, records.data + first, n * sizeof(GrStageRecord));
    capacities[pass] = n;
    *lastPass = pass + 1 == stageCounts.count;
    return 1;
}

// ---------------------------------------------------------------------------
// Texture-op layers
// ---------------------------------------------------------------------------
namespace {

class CGrMatOpImpl : public CGrMatImpl {
public:
    ~CGrMatOpImpl() override;
    uint32_t DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records, uint32_t *lastPass) override {
        if (!GrStagePack(ops.count, ops.data, flags.data, pass, capacities, records, lastPass))
            return 0;
        // The packer has replaced capacities[pass] with the number of records it wrote, so that is
        // the count to finish. No slot table is passed, so slots equal layer indices.
        GrMatFinishRecords(records, capacities[pass], {ops.count, texArrays.data, transforms.data, nullptr});
        return 1;
    }

    // The four arrays run in parallel, one entry per layer, in normalised form.
    CArray<uint32_t> ops, flags;
    CArray<int32_t> texArrays, transforms;
};

// Created on first use and never freed, so an object destroyed late in program exit can still
// remove itself.
GrMatTable<CGrMatOpImpl> &OpImpls() {
    static auto *t = new GrMatTable<CGrMatOpImpl>;
    return *t;
}

// The table entry does not keep the object alive; it goes when the last reference does. The hash
// must still be the one given to Add.
CGrMatOpImpl::~CGrMatOpImpl() {
    OpImpls().Remove(hash, this);
}

bool OpIsNormal(uint32_t op) {
    return op <= 2;
}

}  // namespace

// Needs at least one layer, as ops[0] and ops[count - 1] are read. Null stageFlags, texArrays or
// transforms stand for flags 0, array 0 and no transform. The result carries a reference for the
// caller, whether found or new.
CGrMatImpl *GrMatOpImplGet(uint32_t count, const uint32_t *ops, const uint32_t *stageFlags, const int32_t *texArrays,
                           const int32_t *transforms, uint32_t implFlags) {
    CArray<uint32_t> f;
    CArray<int32_t> a, t;
    ArraySetCount(&f, count, 1);
    ArraySetCount(&a, count, 1);
    ArraySetCount(&t, count, 1);
    // Normalise before hashing, so that inputs differing only in ignored values share one object.
    // A transform of 3 on a layer without kGrStageTransform, for instance, is stored as -1.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t flags = stageFlags ? stageFlags[i] : 0;
        const uint32_t op = ops[i];
        if (!(op == 1 || op == 2 || op == 4 || op == 5 || op == 7 || op == 8))
            flags &= ~kGrStageOpaqueLayer;
        a.data[i] = texArrays ? texArrays[i] : 0;
        if (a.data[i] < 0)
            flags |= kGrStageGenerated;
        else
            flags &= ~kGrStageProjected;
        t.data[i] = (flags & kGrStageTransform) && transforms ? transforms[i] : -1;
        f.data[i] = flags;
    }
    implFlags &= kGrImplEqualityMask;
    uint32_t hash = HashBytes(ops, count * 4u);
    hash = HashBytesUpdate(hash, f.data, count * 4u);
    hash = HashBytesUpdate(hash, a.data, count * 4u);
    hash = HashBytesUpdate(hash, t.data, count * 4u);
    hash ^= implFlags;
    const size_t bytes = size_t(count) * 4;
    // Equal hashes do not prove equal content, so everything is compared. Stored flags also hold
    // bits derived below, hence the mask on the entry's side.
    CGrMatOpImpl *found = OpImpls().Find(hash, [&](const CGrMatOpImpl *e) {
        return e->ops.count == count && (e->implFlags & kGrImplEqualityMask) == implFlags &&
               !memcmp(e->ops.data, ops, bytes) && !memcmp(e->flags.data, f.data, bytes) &&
               !memcmp(e->texArrays.data, a.data, bytes) && !memcmp(e->transforms.data, t.data, bytes);
    });
    if (found) {
        found->AddRef();
        return found;
    }
    auto *impl = new CGrMatOpImpl;
    GrMatArraySet(&impl->ops, ops, count);
    // The local arrays are given away here, so the loop below reads the layers through impl.
    impl->flags = std::move(f);
    impl->texArrays = std::move(a);
    impl->transforms = std::move(t);
    impl->hash = hash;
    uint32_t flags = implFlags;
    int32_t maxArray = -1, maxTransform = -1;
    bool opaqueLayersOnly = true, mixed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t sf = impl->flags.data[i];
        const int32_t array = impl->texArrays.data[i];
        if (array > maxArray)
            maxArray = array;
        if ((sf & kGrStageTransform) && impl->transforms.data[i] > maxTransform)
            maxTransform = impl->transforms.data[i];
        if (array == -2 || array == -3)
            flags |= kGrImplGenerated;
        if (sf & kGrStageBlendDraw)
            flags |= kGrImplBlendDraw;
        else if (sf & (kGrStageDrawColour | kGrStageDrawAlpha))
            flags |= kGrImplDrawColour;
        if (sf & (kGrStageLitColour | kGrStageLitAlpha))
            flags |= kGrImplLighting;
        if (!(sf & kGrStageOpaqueLayer))
            opaqueLayersOnly = false;
        if (sf & kGrStageWireframe)
            flags |= kGrImplWireframe;
        if (i > 0 && ops[i] != ops[0])
            mixed = true;
    }
    // Highest index plus one, so arrays {0, -1, 2} give 3 and all-negative arrays give 0. Gaps are
    // accepted here, unlike for explicit stages.
    impl->texArrayRange = uint32_t(maxArray + 1);
    impl->texTransformRange = uint32_t(maxTransform + 1);
    if (ops[0] != 0)
        flags |= kGrImplNotOpaque;
    const uint32_t top = ops[count - 1];
    // Translucent needs a bottom op above 2, a top op other than 1 or 2, and at least one layer
    // without the opaque flag. Ops {3, 3} are translucent but not mixed, {3, 4} are both, and {3,
    // 1} are neither.
    if (!OpIsNormal(ops[0]) && top != 1 && top != 2 && !opaqueLayersOnly) {
        flags |= kGrImplTranslucent;
        if ((ops[0] != 3 && ops[0] != 13) || mixed)
            flags |= kGrImplMixedBlend;
    }
    impl->implFlags = flags;
    OpImpls().Add(hash, impl);
    impl->AddRef();
    return impl;
}

// ---------------------------------------------------------------------------
// Explicit stages
// ---------------------------------------------------------------------------
namespace {

class CGrMatStageImpl : public CGrMatImpl {
public:
    ~CGrMatStageImpl() override;
    uint32_t DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records, uint32_t *lastPass) override {
        return GrMatCopyPrebuiltPass(counts, this->records, pass, capacities, records, lastPass);
    }

    CArray<uint32_t> counts;  // stages per pass
    // All passes back to back, each closed by its end record: counts {2, 1} make 5 records.
    CArray<GrStageRecord> records;
};

GrMatTable<CGrMatStageImpl> &StageImpls() {
    static auto *t = new GrMatTable<CGrMatStageImpl>;
    return *t;
}

CGrMatStageImpl::~CGrMatStageImpl() {
    StageImpls().Remove(hash, this);
}

// Maps 17 to 22 onto 1, 2, 4, 5, 7 and 8 in that order, so 19 becomes 4. Other ops pass through.
uint32_t PassEndOp(uint32_t op) {
    static const uint32_t kMirrored[6] = {1, 2, 4, 5, 7, 8};
    return op >= 17 && op <= 22 ? kMirrored[op - 17] : op;
}

}  // namespace

// stagesPerPass, passEndOps, colourOps, alphaOps and slots must be given; the other arrays may be
// null. Bad input returns null before any object is made or filed.
CGrMatImpl *GrMatStageImplGet(const GrMatStageArgs &args, uint32_t implFlags) {
    CArray<GrStageRecord> records;
    uint32_t k = 0;
    for (uint32_t j = 0; j < args.passCount; ++j) {
        // Depth-equal and wireframe flags carry forward within a pass. If the second of three
        // stages is wireframe, the third and the end record become so too, but not the first. The
        // next pass starts clear.
        uint32_t marks = 0;
        for (uint32_t s = 0; s < args.stagesPerPass[j]; ++s, ++k) {
            // The index is tested first so that the op arrays are never read past stageCount; the
            // asserts repeat that guard for the same reason.
            if (k >= args.stageCount || args.colourOps[k] > 23 || args.alphaOps[k] > 23) {
                ASSERTMSG(k < args.stageCount, "more stages in the passes than given");
                ASSERTMSG(k >= args.stageCount || args.colourOps[k] <= 23, "colour op above 23");
                ASSERTMSG(k >= args.stageCount || args.alphaOps[k] <= 23, "alpha op above 23");
                return nullptr;
            }
            GrStageRecord r{};
            r.colourArgs = args.colourArgs ? args.colourArgs[k] : 0;
            r.colourOp = args.colourOps[k];
            r.alphaOp = args.alphaOps[k];
            r.stageFlags = (args.stageFlags ? args.stageFlags[k] : 0) | marks;
            marks |= r.stageFlags & (kGrStageDepthEqual | kGrStageWireframe);
            r.textureSlot = args.slots[k];
            const int32_t array = args.texArrays ? args.texArrays[k] : 0;
            r.texArray = uint32_t(array);
            r.transform = (r.stageFlags & kGrStageTransform) && args.transforms ? uint32_t(args.transforms[k])
                                                                                 : 0xFFFFFFFFu;
            r.programId = r.fallbackProgramId = 0xFFFFFFFFu;
            if (array < 0)
                r.stageFlags |= kGrStageGenerated;
            else
                r.stageFlags &= ~kGrStageProjected;
            if (r.colourOp == kGrOpBumpEnv || r.alphaOp == kGrOpBumpEnv)
                r.stageFlags |= kGrStageBumpEnv;
            ArrayPush(&records, r);
        }
        // The end record holds the pass's blend op as its colour op and kGrOpNone as its alpha op,
        // which is how later loops recognise it.
        ArrayPush(&records, GrStageRecord{0x7FFFFFFF, PassEndOp(args.passEndOps[j]), kGrOpNone, marks, kGrNoSlot,
                                          kGrNoTexArray, 0x7FFFFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu});
    }
    implFlags &= kGrImplEqualityMask;
    uint32_t hash = HashBytes(args.stagesPerPass, args.passCount * 4u);
    hash = HashBytesUpdate(hash, records.data, records.count * sizeof(GrStageRecord)) ^ implFlags;
    CGrMatStageImpl *found = StageImpls().Find(hash, [&](const CGrMatStageImpl *e) {
        return (e->implFlags & kGrImplEqualityMask) == implFlags && e->counts.count == args.passCount &&
               e->records.count == records.count &&
               !memcmp(e->counts.data, args.stagesPerPass, args.passCount * 4u) &&
               !memcmp(e->records.data, records.data, records.count * sizeof(GrStageRecord));
    });
    if (found) {
        found->AddRef();
        return found;
    }
    // The texture-coordinate arrays used must be 0..range-1 without a gap.
    uint32_t used = 0;
    int32_t maxTransform = -1;
    uint32_t flags = implFlags;
    for (uint32_t i = 0; i < records.count; ++i) {
        const GrStageRecord &r = records.data[i];
        // End records must be skipped: their filler colourArgs would raise both the draw-colour
        // and the lighting flag.
        if (r.alphaOp == kGrOpNone)
            continue;
        const int32_t array = int32_t(r.texArray);
        if (array >= 0 && array < 32)
            used |= 1u << array;
        if ((r.stageFlags & kGrStageTransform) && int32_t(r.transform) > maxTransform)
            maxTransform = int32_t(r.transform);
        if (r.stageFlags & kGrStageBumpEnv)
            flags |= kGrImplBumpEnv;
        if (array == -2 || array == -3)
            flags |= kGrImplGenerated;
        if (r.colourArgs & 0x30C)
            flags |= kGrImplDrawColour;
        if (r.colourArgs & 0xC30)
            flags |= kGrImplLighting;
    }
    // Arrays of 32 and up were left out of the mask above, so the gap test alone would let them
    // through.
    for (uint32_t i = 0; i < records.count; ++i) {
        const int32_t array = int32_t(records.data[i].texArray);
        if (records.data[i].alphaOp != kGrOpNone && array >= 32) {
            ASSERTMSG(false, "texture-coordinate array out of range");
            return nullptr;
        }
    }
    // A mask of the form 0..n-1 shares no bit with itself plus one. Arrays {0, 1} give 3 & 4 = 0
    // and pass; {0, 2} give 5 & 6 = 4 and are refused. All 32 in use wraps to 0 and passes.
    if (used & (used + 1)) {
        ASSERTMSG(false, "texture-coordinate arrays used with a gap");
        return nullptr;
    }
    bool anyOpaqueEnd = false, translucent = false, scanning = true, sameEnds = true;
    uint32_t firstEnd = 0xFFFFFFFFu;
    uint32_t start = 0;
    for (uint32_t j = 0; j < args.passCount; ++j) {
        const uint32_t n = args.stagesPerPass[j];
        const GrStageRecord &end = records.data[start + n];
        if (end.colourOp == 0)
            anyOpaqueEnd = true;
        if (firstEnd == 0xFFFFFFFFu)
            firstEnd = end.colourOp;
        else if (end.colourOp != firstEnd)
            sameEnds = false;
        // The first pass ending in op 0 settles the matter as not translucent, even if an earlier
        // pass had set it. End ops {4, 0, 3} therefore give false, while anyOpaqueEnd and sameEnds
        // still cover all passes.
        if (scanning) {
            const uint32_t op = end.colourOp;
            if (op == 0) {
                translucent = false;
                scanning = false;
            } else if (!(op == 1 || op == 2 || op == 16 || op == 17 || op == 18)) {
                bool keptOpaque = false;
                // The last stage whose alpha op is enabled decides through its opaque flag. A pass
                // with no such stage counts as not kept opaque.
                for (uint32_t s = n; s-- > 0;) {
                    const GrStageRecord &r = records.data[start + s];
                    if (r.alphaOp != kGrOpDisabled) {
                        keptOpaque = (r.stageFlags & kGrStageOpaqueLayer) != 0;
                        break;
                    }
                }
                if (!keptOpaque)
                    translucent = true;
            }
        }
        start += n + 1;
    }
    for (uint32_t i = 0; i < records.count; ++i) {
        if (records.data[i].stageFlags & kGrStageWireframe)
            flags |= kGrImplWireframe;
    }
    if (!anyOpaqueEnd)
        flags |= kGrImplNotOpaque;
    if (translucent) {
        flags |= kGrImplTranslucent;
        // Passes that all end in 3, or all in 13, are not mixed; ends {3, 4} are.
        if (!(sameEnds && (firstEnd == 3 || firstEnd == 13)))
            flags |= kGrImplMixedBlend;
    }
    auto *impl = new CGrMatStageImpl;
    GrMatArraySet(&impl->counts, args.stagesPerPass, args.passCount);
    impl->records = std::move(records);
    impl->hash = hash;
    impl->implFlags = flags;
    // With gaps ruled out, the bit width equals the number of arrays used: mask 3 gives 2, and no
    // arrays give 0.
    impl->texArrayRange = uint32_t(std::bit_width(used));
    impl->texTransformRange = uint32_t(maxTransform + 1);
    StageImpls().Add(hash, impl);
    impl->AddRef();
    return impl;
}
