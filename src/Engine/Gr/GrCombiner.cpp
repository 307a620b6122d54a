// Model transform sets and the combiner.
//
// Every blend group of a model's geometry is drawn with one matrix: the
// equal-weight average of the transforms that place its vertices. The set
// keeps one slot per group plus extra slots for transform indices without a
// group of their own; callers write their transforms by index into the slot
// the slot map names, and the combiner words then fill each group's slot in
// place in one pass.
//
// Words: four sections ended by -1, records of 5, 4, 3 and 2 words {out,
// inputs...}: averages of four, three and two inputs, then plain copies.
// Larger blend counts run first and groups in increasing order within a
// count, so every record reads its inputs before any record writes them.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrModelInt.h"

namespace {

// Step between blend counts in the slot keys. Counts stay apart as long as group numbers are below
// this value: a group of one input gets a key of at most 1 << 24, a group of two a key above it.
constexpr uint32_t kSingleKeyLimit = 1u << 24;

// One view of a part's blend groups for both kinds of part. The indices are packed back to back,
// blendCounts[g] of them for group g, so a walker must advance past every group, even one it
// skips.
struct GroupWalk {
    const uint32_t *blendCounts;
    const uint32_t *indices;
    uint32_t groupCount;
};

// A part without a geoset must have a dynamic object; the pointer is used without a further check.
GroupWalk WalkOf(const GrModelPart &p) {
    GroupWalk w{};
    if (p.geoset) {
        GrGeosetGetBlendInfo(p.geoset, &w.blendCounts, &w.indices);
        w.groupCount = p.geoset->groupCount;
    } else {
        GrDynObjectGetBlendInfo(p.dyn, &w.blendCounts, &w.indices);
        w.groupCount = p.dyn->groupCount;
    }
    return w;
}

uint32_t TransformCountOf(const GrModelPart &p) {
    return p.geoset ? GrGeosetGetTransformCount(p.geoset) : p.dyn->transformCount;
}

// The average of N slots, flags ORed, summed in input order into a
// temporary first: the output may be one of the inputs.
template <uint32_t N>
void Average(GrTransform *slots, const uint32_t *record, float scale) {
    GrTransform r = slots[record[1]];
    for (uint32_t k = 2; k <= N; ++k) {
        const GrTransform &x = slots[record[k]];
        for (uint32_t i = 0; i < 3; ++i)
            for (uint32_t j = 0; j < 4; ++j)
                r.m[i][j] += x.m[i][j];
        // One rotated or scaled input marks the whole average, which keeps GrModelRefresh off its
        // translation-only path for that group.
        r.flags |= x.flags;
    }
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            r.m[i][j] *= scale;
    slots[record[0]] = r;
}

// The matrix is three rows of four, with the translation in the last column.
Vec3 Apply(const GrTransform &x, const Vec3 &p) {
    return {x.m[0][0] * p.x + x.m[0][1] * p.y + x.m[0][2] * p.z + x.m[0][3],
            x.m[1][0] * p.x + x.m[1][1] * p.y + x.m[1][2] * p.z + x.m[1][3],
            x.m[2][0] * p.x + x.m[2][1] * p.y + x.m[2][2] * p.z + x.m[2][3]};
}

}  // namespace

// Builds the slot map, the combiner words and the untransformed group bounds from the parts. The
// transforms are zeroed along the way, so callers have to write them again after a compile.
void GrModelCompileCombiner(GrModelTransformSet *set, uint32_t partCount, const GrModelPart *parts) {
    uint32_t indexCount = 0;
    for (uint32_t p = 0; p < partCount; ++p) {
        const uint32_t t = TransformCountOf(parts[p]);
        if (t > indexCount)
            indexCount = t;
    }
    // Running sum of group counts, with one entry more than there are parts. Parts of 3 and 2
    // groups give 0, 3, 5, so group 1 of the second part is slot 4, and the last entry is the
    // number of groups.
    ArrayGrow(&set->ranges, partCount + 1, partCount + 1);
    set->ranges[0] = 0;
    for (uint32_t p = 0; p < partCount; ++p)
        set->ranges[p + 1] = set->ranges[p] + WalkOf(parts[p]).groupCount;
    const uint32_t groups = set->ranges[partCount];
    ASSERTMSG(groups != 0, "a model without blend groups");

    // Each index lives in the slot of the group with the smallest blend count
    // that uses it, the last such group among equals.
    CArray<uint32_t> keys;
    ArrayGrow(&keys, indexCount, indexCount);
    ArrayGrow(&set->slotMap, indexCount, indexCount);
    for (uint32_t t = 0; t < indexCount; ++t) {
        keys[t] = 0xFFFFFFFFu;
        set->slotMap[t] = 0xFFFFFFFFu;
    }
    uint32_t blendTotal = 0;
    for (uint32_t p = 0; p < partCount; ++p) {
        const GroupWalk w = WalkOf(parts[p]);
        const uint32_t *index = w.indices;
        for (uint32_t g = 0; g < w.groupCount; ++g) {
            const uint32_t m = w.blendCounts[g];
            ASSERTMSG(m >= 1 && m <= 4, "blend counts are 1..4");
            const uint32_t j = set->ranges[p] + g;
            blendTotal += m;
            for (uint32_t k = 0; k < m; ++k, ++index) {
                const uint32_t t = *index;
                // A smaller blend count always gives the smaller key, and among equal counts the
                // later group does: count 1 in group 5 gives 16777211, count 2 in group 0 gives
                // 33554432. This choice makes running in place work, since every other group that
                // reads index t has a larger count or a lower number and so runs before group j
                // overwrites the slot.
                const uint32_t key = m * kSingleKeyLimit - j;
                if (key < keys[t]) {
                    keys[t] = key;
                    set->slotMap[t] = j;
                }
            }
        }
    }
    // Extra slots: for indices no group uses, and for the higher of two
    // indices that would share a combined group's slot.
    uint32_t next = groups, singles = 0;
    // Going down from the highest index lets the lowest index that shares a slot keep it, as the
    // entries below t still hold their first choice. With one group blending indices 0 and 1,
    // index 1 moves to slot 1, index 0 stays in slot 0, and the record becomes {0, 0, 1}.
    for (uint32_t t = indexCount; t-- > 0;) {
        // Equality counts as single because group 0 with one input has exactly this key. Such an
        // index needs no check for sharing: its group has no other input.
        if (keys[t] <= kSingleKeyLimit) {
            ++singles;
        } else if (set->slotMap[t] == 0xFFFFFFFFu) {
            set->slotMap[t] = next++;
        } else {
            for (uint32_t u = 0; u < t; ++u) {
                if (set->slotMap[u] == set->slotMap[t]) {
                    set->slotMap[t] = next++;
                    break;
                }
            }
        }
    }
    ArrayGrow(&set->transforms, next, next);
    memset(set->transforms.data, 0, sizeof(GrTransform) * next);
    ASSERT(singles <= groups);
    ASSERT(blendTotal >= groups);

    // Each group takes one output word plus its inputs, and four words end the sections. A single
    // group that already holds its index's slot needs no record, which saves two words. One group
    // of two inputs gives 1 + 2 - 0 + 4 = 7.
    const uint32_t words = groups + blendTotal - 2 * singles + 4;
    ArrayGrow(&set->instructions, words, 0);
    for (uint32_t c = 4; c >= 1; --c) {
        for (uint32_t p = 0; p < partCount; ++p) {
            const GroupWalk w = WalkOf(parts[p]);
            const uint32_t *index = w.indices;
            for (uint32_t g = 0; g < w.groupCount; ++g) {
                const uint32_t m = w.blendCounts[g];
                const uint32_t j = set->ranges[p] + g;
                // A group of one input gets a copy only when its index lives elsewhere. If groups
                // 0 and 1 both use index 3 alone, the index lives in slot 1 and only group 0 gets
                // a record, {0, 1}.
                if (m == c && !(c == 1 && set->slotMap[index[0]] == j)) {
                    ArrayPush(&set->instructions, j);
                    for (uint32_t k = 0; k < m; ++k)
                        ArrayPush(&set->instructions, set->slotMap[index[k]]);
                }
                index += m;
            }
        }
        ArrayPush(&set->instructions, kGrCombinerEnd);
    }
    ASSERTMSG(set->instructions.count == words, "combiner word count");

    ArrayGrow(&set->groupBounds, groups, groups);
    ArrayGrow(&set->spheres, groups, groups);
    memset(set->spheres.data, 0, sizeof(GrSphere) * groups);
    set->dynParts.count = 0;
    for (uint32_t p = 0; p < partCount; ++p) {
        const uint32_t first = set->ranges[p];
        if (parts[p].geoset) {
            GrGeosetComputeBounds(parts[p].geoset, &set->groupBounds[first]);
            set->spheres[first] = set->groupBounds[first].sphere;
        } else {
            GrDynObjectCopyBounds(parts[p].dyn, &set->groupBounds[first]);
            ArrayPush(&set->dynParts, GrModelDynPart{parts[p].dyn, first});
        }
    }
    set->dirty = 1;
}

// Checks each record before carrying it out and returns 0 with the record's word position on the
// first bad one; results of earlier records stay in the slots. Outputs overwrite inputs, so a
// second run without fresh transforms would average averages.
uint32_t GrCombinerRun(GrModelTransformSet *set, uint32_t *bad) {
    constexpr float kScale[4] = {0.25f, 0.33333334f, 0.5f, 1.0f};
    const uint32_t *w = set->instructions.data;
    const uint32_t n = set->instructions.count;
    const uint32_t slots = set->transforms.count;
    GrTransform *t = set->transforms.data;
    uint32_t at = 0;
    for (uint32_t section = 0; section < 4; ++section) {
        const uint32_t inputs = 4 - section;
        for (;;) {
            if (at >= n) {
                *bad = at;
                return 0;
            }
            // Tested before the length check, since an end mark is a single word and may be the
            // last one.
            if (w[at] == kGrCombinerEnd) {
                ++at;
                break;
            }
            if (at + 1 + inputs > n) {
                *bad = at;
                return 0;
            }
            // Starts at 0 so that the output slot is checked along with the inputs.
            for (uint32_t k = 0; k <= inputs; ++k) {
                if (w[at + k] >= slots) {
                    *bad = at;
                    return 0;
                }
            }
            switch (inputs) {
            case 4:
                Average<4>(t, w + at, kScale[section]);
                break;
            case 3:
                Average<3>(t, w + at, kScale[section]);
                break;
            case 2:
                Average<2>(t, w + at, kScale[section]);
                break;
            default:
                t[w[at]] = t[w[at + 1]];
                break;
            }
            at += 1 + inputs;
        }
    }
    return 1;
}

void GrCombinerReportInvalid(GrModelTransformSet *set, uint32_t partCount, const GrModelPart *parts,
                             uint32_t position, uint32_t userValue) {
    const uint32_t count = set->instructions.count;
    LogPrintf(2, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", position, count, userValue);
    char line[200];
    uint32_t from = 0, to = count;
    // Short lists are printed whole, longer ones from the bad record on, up to eight words:
    // position 17 of 20 prints words 17 to 19.
    if (count < 8) {
        StrCopyA(line, "GrCombiner: All instructions: ", sizeof line);
    } else {
        StrCopyA(line, "GrCombiner: Instructions: ", sizeof line);
        from = position;
        to = position + 8 < count ? position + 8 : count;
    }
    for (uint32_t i = from; i < to; ++i) {
        char word[12];
        StrPrintfA(word, sizeof word, "%08x ", set->instructions[i]);
        StrAppendA(line, word, sizeof line);
    }
    LogPrintf(2, "%s", line);
    // Has to come after the logging, because compiling replaces the words being printed. It also
    // sets dirty, so the next refresh runs the new words.
    GrModelCompileCombiner(set, partCount, parts);
}

void GrModelRefresh(GrModelTransformSet *set, uint32_t partCount, GrModelPart *parts, uint32_t userValue) {
    if (set->dirty) {
        // Cleared before the run so that the recompile after a failure can set it again.
        set->dirty = 0;
        uint32_t bad = 0;
        if (!GrCombinerRun(set, &bad)) {
            GrCombinerReportInvalid(set, partCount, parts, bad, userValue);
            return;
        }
    } else {
        ASSERTMSG(set->dynParts.count, "a refresh without reason");
    }
    // Dynamic bounds are read anew on each refresh, which is why a set with dynamic parts is
    // refreshed even when it isn't dirty.
    for (const GrModelDynPart &d : set->dynParts)
        set->groupBounds[d.group] = d.object->bounds;
    const uint32_t groups = set->groupBounds.count;
    ASSERT(set->spheres.count && set->spheres.count == groups);
    for (uint32_t j = groups; j-- > 0;) {
        const GrTransform &x = set->transforms[j];
        const GrSphere &b = set->groupBounds[j].sphere;
        GrSphere &s = set->spheres[j];
        if (x.flags & (GR_TRANSFORM_ROTATED | GR_TRANSFORM_SCALED)) {
            s.center = Apply(x, b.center);
            // The largest scale keeps the sphere around its contents when the axes are scaled
            // differently.
            s.radius = b.radius * GrMatrixGetMaxScale(&x);
        } else {
            s.center = {b.center.x + x.m[0][3], b.center.y + x.m[1][3], b.center.z + x.m[2][3]};
            s.radius = b.radius;
        }
    }
    for (uint32_t p = 0; p < partCount; ++p) {
        const uint32_t first = set->ranges[p], n = set->ranges[p + 1] - first;
        const GrTransform &x = set->transforms[first];
        // A lone group that is only moved keeps its own bounds with the sphere centre shifted. The
        // shift is applied to the part's copy; groupBounds must stay untransformed or the offset
        // would add up over refreshes.
        if (n == 1 && !(x.flags & (GR_TRANSFORM_ROTATED | GR_TRANSFORM_SCALED))) {
            parts[p].bounds = set->groupBounds[first];
            Vec3 &c = parts[p].bounds.sphere.center;
            c = {c.x + x.m[0][3], c.y + x.m[1][3], c.z + x.m[2][3]};
        } else {
            // Depends on the loop above having updated the spheres of this part's groups.
            GrBoundFromSpheres(&parts[p].bounds, n, &set->spheres[first]);
        }
    }
}

// Stores one transform per index rather than per slot, in the order GrModelRestoreTransforms
// expects.
void GrModelSaveTransforms(const GrModelTransformSet *set, CArray<GrTransform> *scratch) {
    const uint32_t n = set->slotMap.count;
    ArrayGrow(scratch, n, n);
    for (uint32_t i = 0; i < n; ++i)
        (*scratch)[i] = set->transforms[set->slotMap[i]];
}

void GrModelRestoreTransforms(GrModelTransformSet *set, uint32_t count, const GrTransform *saved) {
    // Surplus saved entries are ignored, and indices beyond a short list keep what their slots
    // hold.
    const uint32_t n = count < set->slotMap.count ? count : set->slotMap.count;
    for (uint32_t i = 0; i < n; ++i)
        set->transforms[set->slotMap[i]] = saved[i];
    // Only the slots of indices were written, so the combiner must run before the group matrices
    // are valid again.
    set->dirty = 1;
}

void GrModelRefreshIfNeeded(CGrModel *model) {
    if (model->set.dirty || model->set.dynParts.count)
        GrModelRefresh(&model->set, model->partCount, model->parts, model->userValue);
}

void GrModelGetTransforms(CGrModel *model, uint32_t part, uint32_t *count, const GrTransform **transforms) {
    ASSERTMSG(part < model->partCount, "part index");
    // Dynamic parts alone don't call for a refresh here, since their changes affect bounds and not
    // matrices.
    if (model->set.dirty)
        GrModelRefresh(&model->set, model->partCount, model->parts, model->userValue);
    // The result has one matrix per blend group of the part, pointing into the set's own array.
    // Extra slots lie past the last range and are not handed out.
    const uint32_t first = model->set.ranges[part];
    *count = model->set.ranges[part + 1] - first;
    *transforms = &model->set.transforms[first];
}

void GrModelGetSpheres(CGrModel *model, uint32_t *count, const GrSphere **spheres) {
    GrModelRefreshIfNeeded(model);
    *count = model->set.spheres.count;
    *spheres = model->set.spheres.data;
}
