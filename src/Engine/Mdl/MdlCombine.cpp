// Model combining: the meshes of several part files made for one skeleton
// merged into one instance's mesh record (one geoset per material and
// visibility group, vertices shared along the seams between parts, merged
// name lists, clouds and cloth), and the instance's skeleton clone cut down
// to the bones, link locations and texture transforms the merged mesh uses.
//
// Part files are downloaded data. A part whose content the merge cannot
// take (lights, lightning, streaks, light visibility entries or unknown
// kinds, more than 15 stages, a vertex format without position, group and
// normal, indices outside their tables) is left out whole, as a part made
// for another skeleton is, and logged; the other parts combine.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Mdl/MdlCombineInt.h"

namespace MdlCombine {
namespace {

// The gathering state a part adds to; restored when a part turns out
// unusable half way.
struct GatherState {
    // A full copy of the gathered outputs, because one refused part may already have appended to
    // outputs that earlier parts created.
    std::vector<OutputGeoset> outputs;
    NameTable names, names2;
    // Per slot, the merged name id its stages use, or kNone while no stage of that slot has been
    // gathered.
    uint32_t slotName[kSlotCount];
    uint32_t flags, fileFlags, cloudTotal, emitterTotal;
};

// Copies everything GatherPart and FindOutput change, apart from c.parts, which the caller pushes
// and pops itself. The array member cannot be initialised from c.slotName, so it starts zeroed and
// is filled by the copy.
GatherState Save(const Combine &c) {
    GatherState s{c.outputs, c.names, c.names2, {}, c.M->flags, c.M->fileFlags, c.cloudTotal, c.emitterTotal};
    std::copy(c.slotName, c.slotName + kSlotCount, s.slotName);
    return s;
}

// Moves the vectors and name tables back, so a saved state can be restored once only.
void Restore(Combine *c, GatherState *s) {
    c->outputs = std::move(s->outputs);
    c->names = std::move(s->names);
    c->names2 = std::move(s->names2);
    std::copy(s->slotName, s->slotName + kSlotCount, c->slotName);
    c->M->flags = s->flags;
    c->M->fileFlags = s->fileFlags;
    c->cloudTotal = s->cloudTotal;
    c->emitterTotal = s->emitterTotal;
}

// ---------------------------------------------------------------------------
// Checks of a part's records against what the merge relies on.
// ---------------------------------------------------------------------------
bool ClothFits(const uint8_t *r, uint32_t bones, uint32_t materials) {
    // MakeGroups later reads each cloth group into an array of four bones and walks the bone list
    // by these counts, so the counts must be 1 to 4 and add up to boneCount. Counts 2 and 3 with
    // five bones pass; with six bones they fail. A record without groups skips the sum test, since
    // its bones are then taken one by one. The sum is 64-bit so that large counts cannot wrap
    // round to a match.
    const ClothBones b = ClothBonesOf(r);
    uint64_t sum = 0;
    for (uint32_t g = 0; g < b.groupCount; ++g) {
        const uint32_t n = LeU32(b.counts + 4 * uint64_t(g));
        if (n < 1 || n > 4)
            return false;
        sum += n;
    }
    if (b.groupCount && sum != b.boneCount)
        return false;
    for (uint32_t i = 0; i < b.boneCount; ++i) {
        if (LeU32(b.bones + 4 * uint64_t(i)) >= bones)
            return false;
    }
    return LeU32(r + kMdlClothMaterial) < materials;
}

// Returns the reason a geoset cannot be merged, or null when it can. The merge code after it
// indexes bones, groups and seams without testing them again.
const char *GeosetFault(const MdlGeosetView &g, uint32_t bones) {
    if ((g.format & kFvfRequired) != kFvfRequired || (g.format & kFvfRefused))
        return "vertex format";
    // MakeRuns reads the position at bytes 0 to 11, the group word at 12 and the normal at 16 to
    // 27, so a vertex needs at least 28 bytes.
    if (g.vertexCount > kMaxGeosetVertices || g.vertexSize < 28)
        return "geoset indices";
    // Groups have no offsets of their own: each starts in boneIndices where the one before ended,
    // so the counts must add up to exactly boneEntryCount. An empty group is accepted here, unlike
    // in cloth.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < g.groupCount; ++i) {
        const uint32_t n = LeU32(g.groupBones + 4 * uint64_t(i));
        if (n > 4)
            return "bone group";
        sum += n;
    }
    if (sum != g.boneEntryCount)
        return "bone group";
    for (uint32_t i = 0; i < g.boneEntryCount; ++i) {
        if (LeU32(g.boneIndices + 4 * uint64_t(i)) >= bones)
            return "bone index";
    }
    // Seam records name vertices in ascending order.
    int64_t last = -1;
    // MakeRuns follows the seam records with a single cursor that advances only on a match. A
    // repeated or descending vertex number would never match and would block all records after it.
    // Starting from -1 in 64 bits lets vertex 0 pass as the first.
    for (uint32_t s = 0; s < g.seamCount; ++s) {
        const uint32_t v = LeU32(g.seams + 12 * uint64_t(s));
        if (int64_t(v) <= last || v >= g.vertexCount)
            return "seam records";
        last = v;
    }
    return nullptr;
}

const char *PartFault(const Combine &c, MdlMeshRecord *P) {
    // The data check runs once per mesh record and its answer stays there: 0 is not yet checked, 1
    // fits, 2 does not. That is why P is not const.
    if (!P->geosetsFit)
        P->geosetsFit = std::all_of(P->geosets.begin(), P->geosets.end(), MdlGeosetDataFits) ? 1 : 2;
    if (P->geosetsFit != 1)
        return "geoset indices";
    if (P->lightCount || !P->lightTracks.empty())
        return "lights";
    if (P->lightningCount)
        return "lightning";
    if (P->streakCount)
        return "streaks";
    for (const MdlMaterial &m : P->materials) {
        if (m.stageCount > kMaxStages)
            return "stages";
    }
    for (const MdlGeosetView &g : P->geosets) {
        if (const char *why = GeosetFault(g, c.boneCount))
            return why;
    }
    // Clouds, cloth and geosets use one material numbering, with the fixed materials first and the
    // shader materials following.
    const uint32_t materials = uint32_t(P->materials.size() + P->shaderMaterials.size());
    for (uint32_t k = 0; k < P->cloudCount; ++k) {
        const uint8_t *cloud = P->clouds + 88 * uint64_t(k);
        const uint32_t bone = LeU32(cloud + kMdlCloudBone);
        // A cloud may be on no bone (kNone); any other number must be in the skeleton, because
        // MakeGroups uses it as an index into usage.
        if (LeF32(cloud + kMdlCloudDrag) < 0.0f || (bone != kNone && bone >= c.boneCount))
            return "cloud";
    }
    // Each emitter is an 80-byte record whose first word is its bone. LinkEntries uses that bone
    // as an index unchecked.
    for (size_t e = 0; e < P->emitterCloud.size(); ++e) {
        if (LeU32(&P->emitters[80 * e]) >= c.boneCount)
            return "emitter bone";
    }
    for (const uint8_t *r : P->clothRecords) {
        if (!ClothFits(r, c.boneCount, materials))
            return "cloth";
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// OutputGeoset geosets: found or made by material content and visibility group.
// ---------------------------------------------------------------------------
bool SameStage(const MdlStage &a, const MdlStage &b) {
    return a.flags == b.flags && a.slot == b.slot && a.transformTrack == b.transformTrack && a.op == b.op &&
           a.nameIndex == b.nameIndex && a.blit == b.blit;
}

bool SameShaderStage(const MdlShaderStage &a, const MdlShaderStage &b) {
    return a.flags == b.flags && a.slot == b.slot && a.blit == b.blit;
}

bool SameConst(const MdlShaderConst &a, const MdlShaderConst &b) {
    return a.kind == b.kind && a.track == b.track && a.id == b.id;
}

// Compares content only. Offsets such as firstStage differ from part to part for the same
// material, so they are left out and the stage and constant lists themselves are compared. Since
// the group must match too, one material used in two visibility groups gives two outputs, which
// can then be switched separately.
bool SameMaterial(const OutputGeoset &a, const OutputGeoset &b) {
    if (a.kind != b.kind || a.group != b.group)
        return false;
    if (a.kind == 0) {
        const MdlMaterial &x = a.material, &y = b.material;
        return x.blend == y.blend && x.second == y.second && x.sortOrder == y.sortOrder &&
               x.colourTrack == y.colourTrack && x.flags == y.flags && x.stageCount == y.stageCount &&
               x.programKind == y.programKind &&
               std::equal(a.stages.begin(), a.stages.end(), b.stages.begin(), b.stages.end(), SameStage);
    }
    const MdlShaderMaterial &x = a.shader, &y = b.shader;
    // byte1 is not compared because it indexes the part's own names2 table; shaderName holds its
    // merged counterpart.
    return x.blend == y.blend && x.second == y.second && x.colourTrack == y.colourTrack && x.byte6 == y.byte6 &&
           x.constCount == y.constCount && x.byte8 == y.byte8 && a.shaderName == b.shaderName &&
           std::equal(a.shaderStages.begin(), a.shaderStages.end(), b.shaderStages.begin(), b.shaderStages.end(),
                      SameShaderStage) &&
           std::equal(a.consts.begin(), a.consts.end(), b.consts.begin(), b.consts.end(), SameConst) &&
           a.constIndex == b.constIndex && a.constValue == b.constValue;
}

// Resolves a texture or shader name relative to the part's own file name, so that equal names from
// different parts can meet in the merged table. If it cannot be resolved, the name is used as
// written.
std::u16string PartName(const MdlMeshRecord *P, const char16_t *name) {
    std::u16string out;
    if (!MdlResolveTextureName(P->name.c_str(), name, &out))
        out = name;
    return out;
}

// A slot stage (blit id below 6) whose slot the instance leaves empty.
bool EmptySlot(const Combine &c, uint32_t blit) {
    const uint32_t id = blit & 0x1F;
    // A null slots array counts as all slots empty. Ids from kSlotCount upwards are not slot
    // stages and never count as empty.
    return id < kSlotCount && !(c.slots && c.slots[id]);
}

// kOutput means *out holds an output index. kLeftOut drops just the one geoset, cloud or cloth,
// because its material shows an empty slot. kFault refuses the whole part.
enum class Found { kOutput, kLeftOut, kFault };

// Builds a candidate output from material k of the part, with all names and indices translated to
// merged ones, then returns an equal existing output or appends the candidate. With three fixed
// materials, k = 1 is a fixed one and k = 4 is shader material 1. A fault may come after names
// were already merged, so the caller must restore the saved state.
Found FindOutput(Combine *c, const MdlMeshRecord *P, uint32_t k, uint32_t group, uint32_t *out) {
    OutputGeoset cand;
    cand.group = group;
    // Read from the merged record, into which GatherPart has already ORed this part's flags.
    const bool noEmpty = (c->M->flags & kMeshNoEmptySlots) != 0;
    if (k < P->materials.size()) {
        const MdlMaterial &m = P->materials[k];
        if (m.stageCount > kMaxStages || uint64_t(m.firstStage) + m.stageCount > P->stages.size())
            return Found::kFault;
        // All stages are tested before any name is merged. A left-out material is not rolled back,
        // so merging names in this loop would leave unused entries in the table.
        for (uint32_t s = 0; s < m.stageCount; ++s) {
            const MdlStage &st = P->stages[m.firstStage + s];
            if ((st.nameIndex & 0x7F) >= P->textureNames.names.size())
                return Found::kFault;
            if (noEmpty && EmptySlot(*c, st.blit))
                return Found::kLeftOut;
        }
        cand.kind = 0;
        cand.material = m;
        for (uint32_t s = 0; s < m.stageCount; ++s) {
            MdlStage st = P->stages[m.firstStage + s];
            // For a slot stage the merged id is replaced by the slot's first one. If slot 2 was
            // first seen with id 5, a later part whose own name merges to id 9 still gets 5.
            // Materials that differ only in the names of their slot textures therefore compare
            // equal and share an output.
            uint32_t id = c->names.Merge(PartName(P, P->textureNames.names[st.nameIndex & 0x7F]));
            const uint32_t slot = st.blit & 0x1F;
            if (slot < kSlotCount) {
                // Every stage of one slot shows the slot's first name.
                if (c->slotName[slot] == kNone)
                    c->slotName[slot] = id;
                id = c->slotName[slot];
            }
            // The name id shares its byte with a flag in the top bit, which is carried over from
            // the part: id 5 with the flag set is stored as 0x85. An id that is too large would
            // spill into the flag.
            if (id > kMaxNameId)
                return Found::kFault;
            st.nameIndex = uint8_t(id | (st.nameIndex & 0x80));
            st.blit &= 0x1F;
            cand.stages.push_back(st);
        }
    } else {
        const uint32_t j = k - uint32_t(P->materials.size());
        if (j >= P->shaderMaterials.size())
            return Found::kFault;
        // Shader materials store only their counts, so the first stage and constant are the sums
        // over the materials before. With stage counts 2, 1 and 3, the third material starts at
        // stage 3. The sums are 64-bit so that the range tests below cannot be passed by wrapping.
        uint64_t firstStage = 0, firstConst = 0;
        for (uint32_t i = 0; i < j; ++i) {
            firstStage += P->shaderMaterials[i].byte8;
            firstConst += P->shaderMaterials[i].constCount;
        }
        const MdlShaderMaterial &g = P->shaderMaterials[j];
        if (g.byte1 >= P->names2.names.size() || firstStage + g.byte8 > P->shaderStages.size() ||
            g.byte8 > kMaxStages || firstConst + g.constCount > P->shaderConsts.size())
            return Found::kFault;
        for (uint32_t s = 0; s < g.byte8; ++s) {
            if (noEmpty && EmptySlot(*c, P->shaderStages[firstStage + s].blit))
                return Found::kLeftOut;
        }
        cand.kind = 1;
        cand.shader = g;
        cand.shaderName = c->names2.Merge(PartName(P, P->names2.names[g.byte1]));
        for (uint32_t s = 0; s < g.byte8; ++s) {
            MdlShaderStage st = P->shaderStages[firstStage + s];
            st.blit &= 0x1F;
            cand.shaderStages.push_back(st);
        }
        cand.consts.assign(P->shaderConsts.begin() + firstConst, P->shaderConsts.begin() + firstConst + g.constCount);
        // constIndex and constValue are parallel lists for the whole part. Entries inside this
        // material's range are kept and made relative to it, so that they compare equal across
        // parts: with firstConst 4 and three constants, index 5 becomes 1 and index 7 is skipped.
        for (size_t v = 0; v < P->constIndex.size(); ++v) {
            const uint32_t index = P->constIndex[v];
            if (index >= firstConst && index < firstConst + g.constCount) {
                cand.constIndex.push_back(uint32_t(index - firstConst));
                cand.constValue.push_back(P->constValue[v]);
            }
        }
    }
    for (uint32_t o = 0; o < c->outputs.size(); ++o) {
        if (SameMaterial(c->outputs[o], cand)) {
            *out = o;
            return Found::kOutput;
        }
    }
    *out = uint32_t(c->outputs.size());
    // Outputs are only appended while gathering, so indices handed out earlier remain valid.
    c->outputs.push_back(std::move(cand));
    return Found::kOutput;
}

// Adds part P's clouds, cloth and geosets to their output geosets; false
// (with the reason) when the part cannot be taken.
bool GatherPart(Combine *c, const MdlMeshRecord *P, uint32_t part, const char **why) {
    std::vector<uint32_t> geosetGroup(P->geosets.size(), 0), cloudGroup(P->cloudCount, 0);
    std::vector<uint32_t> clothGroup(P->clothRecords.size(), 0);
    // A toggle list is a flat run of (kind, index) pairs, and an odd last entry is ignored. Groups
    // are stored 1-based, with 0 for an item in no list. An item named in several lists ends up in
    // the last one.
    for (size_t g = 0; g < P->toggleLists.size(); ++g) {
        const std::vector<uint32_t> &list = P->toggleLists[g];
        for (size_t e = 0; e + 1 < list.size(); e += 2) {
            const uint32_t kind = list[e], index = list[e + 1];
            std::vector<uint32_t> *member = nullptr;
            if (kind == 0)
                member = &geosetGroup;
            else if (kind == 2)
                member = &cloudGroup;
            else if (kind == 4)
                member = &clothGroup;
            else if (kind == 3)
                continue;  // the part's own link locations do not come along
            else if (kind == 1)
                LogPrintf(2, "unsupported visobject");
            // Kind 1 and unknown kinds leave member null and refuse the part here, as does an
            // index beyond the part's own items.
            if (!member || index >= member->size()) {
                *why = "visibility entry";
                return false;
            }
            (*member)[index] = uint32_t(g + 1);
        }
    }
    // The merged toggle lists are later indexed by group - 1 and there are visCount of them, so a
    // higher group has no list to go to.
    for (const std::vector<uint32_t> *groups : {&geosetGroup, &cloudGroup, &clothGroup}) {
        if (std::any_of(groups->begin(), groups->end(), [c](uint32_t g) { return g > c->visCount; })) {
            *why = "visibility group";
            return false;
        }
    }
    // Merged before the first FindOutput call, which reads kMeshNoEmptySlots from M->flags.
    c->M->fileFlags |= P->fileFlags;
    c->M->flags |= P->flags;
    uint32_t o;
    *why = "material";
    // The reason is preset, so a kFault from FindOutput can return at once with "material" as the
    // logged cause.
    for (uint32_t k = 0; k < P->cloudCount; ++k) {
        const Found f = FindOutput(c, P, LeU32(P->clouds + 88 * uint64_t(k) + kMdlCloudMaterial), cloudGroup[k], &o);
        if (f == Found::kFault)
            return false;
        if (f == Found::kLeftOut)
            continue;
        c->outputs[o].clouds.push_back(Source{part, k});
        // Emitters turn into link locations, so they share one index range with the skeleton's own
        // links: 10 links and 3 emitters take indices 0 to 12, which is why the total is held
        // against kMaxLinkIndex + 1. Emitters of clouds left out above are not counted, as
        // LinkEntries does not visit them either.
        c->emitterTotal += uint32_t(std::count(P->emitterCloud.begin(), P->emitterCloud.end(), k));
        if (++c->cloudTotal > kMaxClouds || c->emitterTotal + c->S->linkCount > kMaxLinkIndex + 1) {
            *why = "too many clouds or emitters";
            return false;
        }
    }
    for (uint32_t k = 0; k < P->clothRecords.size(); ++k) {
        const Found f = FindOutput(c, P, LeU32(P->clothRecords[k] + kMdlClothMaterial), clothGroup[k], &o);
        if (f == Found::kFault)
            return false;
        if (f == Found::kOutput)
            c->outputs[o].cloth.push_back(Source{part, k});
    }
    for (uint32_t k = 0; k < P->geosets.size(); ++k) {
        const MdlGeosetView &g = P->geosets[k];
        const Found f = FindOutput(c, P, g.material, geosetGroup[k], &o);
        if (f == Found::kFault)
            return false;
        if (f == Found::kLeftOut)
            continue;
        OutputGeoset &out = c->outputs[o];
        // An output may have been created by a cloud or cloth, which has no vertex format, so the
        // first geoset sets it and later ones must match.
        if (!out.formatSet) {
            out.formatSet = true;
            out.format = g.format;
            out.vertexSize = g.vertexSize;
        } else if (out.format != g.format || out.vertexSize != g.vertexSize) {
            *why = "vertex format differs from the other parts'";
            return false;
        }
        for (uint32_t l = 0; l < 3; ++l)
            out.totals[l] += g.indexCount[l];
        // Counts source vertices before any are shared along seams, so it is an upper bound on
        // what the output will hold.
        out.vertexCount += g.vertexCount;
        if (out.vertexCount > kMaxGeosetVertices) {
            *why = "too many vertices";
            return false;
        }
        out.geosets.push_back(Source{part, k});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bone groups, vertex runs and seams.
// ---------------------------------------------------------------------------
uint32_t FindGroup(OutputGeoset *out, const uint32_t *bones, uint32_t count) {
    GroupKey key;
    // Groups were checked to four bones when the parts were read; the bound
    // here keeps the key's array safe whatever a caller passes.
    count = std::min<uint32_t>(count, uint32_t(std::size(key.bones)));
    key.count = count;
    std::copy(bones, bones + count, key.bones);
    std::sort(key.bones, key.bones + count);
    const auto [it, added] = out->groupIndex.emplace(key, uint32_t(out->groups.size()));
    if (added) {
        out->groups.emplace_back();
        out->groups.back().key = key;
    }
    return it->second;
}

// Marks the bones as deforming geometry, which gives them a skin number in KeepBones; this
// overrides a weaker mark.
void MarkUsed(Combine *c, const GroupKey &key) {
    for (uint32_t i = 0; i < key.count; ++i)
        c->usage[key.bones[i]] = kUsedGeometry;
}

// Cloth groups are flagged and their bones marked as used at once. For geosets only the group
// table is made here; their bones are marked when a vertex run really uses the group, so a group
// that no vertex names does not keep its bones.
void MakeGroups(Combine *c, OutputGeoset *out) {
    for (const Source &s : out->cloth) {
        const ClothBones b = ClothBonesOf(c->parts[s.part]->clothRecords[s.index]);
        // Without groups each bone is a group of one: three bones and groupCount 0 give three
        // groups.
        const uint32_t groups = b.groupCount ? b.groupCount : b.boneCount;
        uint32_t at = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            const uint32_t n = b.groupCount ? LeU32(b.counts + 4 * uint64_t(g)) : 1;
            uint32_t bones[4];
            for (uint32_t i = 0; i < n; ++i)
                bones[i] = LeU32(b.bones + 4 * uint64_t(at + i));
            at += n;
            const uint32_t found = FindGroup(out, bones, n);
            out->groups[found].flags |= kGroupCloth;
            MarkUsed(c, out->groups[found].key);
        }
    }
    for (const Source &s : out->geosets) {
        const MdlGeosetView &g = GeosetOf(*c, s);
        // Translates the geoset's own group numbers, as stored in its vertices, to group indices
        // of the output.
        std::vector<uint32_t> table(g.groupCount);
        uint32_t at = 0;
        for (uint32_t i = 0; i < g.groupCount; ++i) {
            const uint32_t n = LeU32(g.groupBones + 4 * uint64_t(i));
            uint32_t bones[4];
            for (uint32_t k = 0; k < n; ++k)
                bones[k] = LeU32(g.boneIndices + 4 * uint64_t(at + k));
            at += n;
            table[i] = FindGroup(out, bones, n);
        }
        out->geosetGroups.push_back(std::move(table));
    }
    for (const Source &s : out->clouds) {
        const uint32_t bone = LeU32(c->parts[s.part]->clouds + 88 * uint64_t(s.index) + kMdlCloudBone);
        if (bone != kNone)
            c->usage[bone] = kUsedGeometry;
    }
}

// live counts the runs that belong to the group now. BindSeams lowers it when it moves a run away,
// and at 0 the group loses kGroupVertices.
void AppendRun(OutputGeoset *out, uint32_t group, const CopyVertex &run) {
    const uint32_t index = uint32_t(out->runs.size());
    out->runs.push_back(run);
    GroupData &g = out->groups[group];
    g.runs.push_back(index);
    ++g.live;
    g.flags |= kGroupVertices;
}

// Splits each source geoset into runs of consecutive vertices with one bone group, and each seam
// vertex into a run of its own. Seams are kept in c and not in the output, since one seam can join
// geosets of different outputs. MakeGroups must have filled geosetGroups for this output first.
void MakeRuns(Combine *c, uint32_t o) {
    OutputGeoset *out = &c->outputs[o];
    out->remap.resize(out->geosets.size());
    for (uint32_t gi = 0; gi < out->geosets.size(); ++gi) {
        const MdlGeosetView &g = GeosetOf(*c, out->geosets[gi]);
        out->remap[gi].assign(g.vertexCount, kNone);
        const std::vector<uint32_t> &table = out->geosetGroups[gi];
        auto groupWord = [&g](uint32_t v) { return LeU32(g.vertices + uint64_t(v) * g.vertexSize + 12); };
        uint32_t seam = 0;
        auto seamAt = [&g, &seam](uint32_t v) {
            return seam < g.seamCount && LeU32(g.seams + 12 * uint64_t(seam)) == v;
        };
        // With group words 0 0 1 1 1 1 and a seam at vertex 4, the runs start at 0 (two vertices),
        // 2 (two), 4 (the seam vertex) and 5 (one).
        for (uint32_t v = 0; v < g.vertexCount;) {
            const uint32_t word = groupWord(v);
            const uint32_t group = table[word];
            if (!seamAt(v)) {
                uint32_t end = v + 1;
                while (end < g.vertexCount && !seamAt(end) && groupWord(end) == word)
                    ++end;
                AppendRun(out, group, CopyVertex{gi, v, end - v, group, kNone});
                MarkUsed(c, out->groups[group].key);
                v = end;
                continue;
            }
            // A seam record is the vertex number followed by two words that form a 64-bit key.
            // Vertices with equal keys, in whichever part, are the same seam vertex.
            const uint8_t *record = g.seams + 12 * uint64_t(seam);
            const uint64_t key = uint64_t(LeU32(record + 4)) | uint64_t(LeU32(record + 8)) << 32;
            const uint8_t *vertex = g.vertices + uint64_t(v) * g.vertexSize;
            const auto [it, added] = c->seamIndex.emplace(key, uint32_t(c->seams.size()));
            // The first vertex found for a key sets the seam's position and normal; later ones
            // only add their groups and copies.
            if (added) {
                SeamVertex made{};
                for (uint32_t k = 0; k < 3; ++k) {
                    made.position[k] = LeF32(vertex + 4 * k);
                    made.normal[k] = LeF32(vertex + 16 + 4 * k);
                }
                c->seams.push_back(std::move(made));
            }
            SeamVertex &sv = c->seams[it->second];
            // Source is used here with other meanings: part holds the output number and index the
            // group within that output. BindSeams reads it that way.
            sv.groups.push_back(Source{o, group});
            uint32_t shared = kNone;
            // An existing copy in the same output can serve this vertex too if the format has no
            // texture coordinates or they are the same. Otherwise the vertex needs a copy of its
            // own, since one output vertex holds one set of coordinates.
            for (uint32_t cmd : sv.commands) {
                const SeamCopyCmd &sc = c->commands[cmd];
                if (sc.output != o)
                    continue;
                const CopyVertex &first = out->runs[sc.run];
                const MdlGeosetView &fg = GeosetOf(*c, out->geosets[first.geoset]);
                if (!(out->format & GR_FVF_TEX_MASK) ||
                    MdlFvfSameUvs(out->format, out->vertexSize, fg.vertices + uint64_t(first.first) * fg.vertexSize,
                                  vertex)) {
                    shared = cmd;
                    break;
                }
            }
            if (shared != kNone) {
                // A shared vertex still gets a run, so it can be traced to the copy's command, but
                // it has no group and does not count towards live.
                out->runs.push_back(CopyVertex{gi, v, 1, kNone, shared});
            } else {
                const uint32_t cmd = uint32_t(c->commands.size());
                c->commands.push_back(SeamCopyCmd{o, uint32_t(out->runs.size()), group});
                sv.commands.push_back(cmd);
                // Unlike for plain runs, the bones are not marked as used here. BindSeams needs to
                // see which bones the rest of the geometry uses before it settles the seam's
                // bones.
                AppendRun(out, group, CopyVertex{gi, v, 1, group, cmd});
            }
            ++seam;
            ++v;
        }
    }
}

// Every copy of a seam vertex deforms with the same bones: those of all its
// source vertices' groups that the geometry uses, at most four.
void BindSeams(Combine *c) {
    // Runs after MakeRuns has covered all outputs, since it relies on usage being complete and on
    // all groups of a seam being known.
    for (SeamVertex &sv : c->seams) {
        uint32_t bones[4], count = 0;
        bool tooMany = false;
        for (const Source &s : sv.groups) {
            const GroupKey &key = c->outputs[s.part].groups[s.index].key;
            for (uint32_t i = 0; i < key.count; ++i) {
                const uint32_t b = key.bones[i];
                // If a seam joins groups {3, 5} and {5, 8} and no other geometry uses bone 8, its
                // copies are bound to {3, 5}. Bone 8 is then not kept on account of the seam.
                if (c->usage[b] != kUsedGeometry || std::find(bones, bones + count, b) != bones + count)
                    continue;
                // Bones past the fourth distinct one are dropped in the order found, and the seam
                // is logged once, not once per bone.
                if (count == 4) {
                    tooMany = true;
                    continue;
                }
                bones[count++] = b;
            }
        }
        if (tooMany)
            LogPrintf(2, "too many seam groups for combine");
        // No bone of the seam is used elsewhere, so its copies stay in their original groups and
        // those bones are marked now. Seams handled later in this loop see the new marks.
        if (count == 0) {
            for (const Source &s : sv.groups)
                MarkUsed(c, c->outputs[s.part].groups[s.index].key);
            continue;
        }
        for (uint32_t cmd : sv.commands) {
            SeamCopyCmd &sc = c->commands[cmd];
            OutputGeoset *out = &c->outputs[sc.output];
            const uint32_t group = FindGroup(out, bones, count);
            if (group == sc.group)
                continue;
            // Both group references are taken after FindGroup, which may have reallocated the
            // vector. The old group's runs list still names the moved run; the run's own group
            // field tells where it belongs.
            GroupData &old = out->groups[sc.group];
            if (--old.live == 0)
                old.flags &= ~kGroupVertices;
            GroupData &now = out->groups[group];
            now.runs.push_back(sc.run);
            ++now.live;
            now.flags |= kGroupVertices;
            out->runs[sc.run].group = group;
            sc.group = group;
        }
    }
}

// Numbers the groups that hold vertices from 0 within each output, skipping cloth-only and emptied
// ones. It must follow BindSeams, which can empty a group or add one.
void NumberGroups(Combine *c) {
    for (OutputGeoset &out : c->outputs) {
        uint32_t n = 0;
        for (GroupData &g : out.groups) {
            if (g.flags & kGroupVertices)
                g.number = n++;
        }
        if (n > 256)
            LogPrintf(2, "Too many groups for '%S'", MdlDisplayName(c->S->name.c_str()).c_str());
    }
}

// ---------------------------------------------------------------------------
// Link locations, bones and the skeleton rewrite.
// ---------------------------------------------------------------------------
std::vector<LinkEntry> LinkEntries(Combine *c, std::vector<uint32_t> *ownLinkIndex) {
    std::vector<LinkEntry> entries;
    const MdlSkelRecord *S = c->S;
    ownLinkIndex->assign(S->linkCount, kNone);
    // With kMeshNoEmptySlots the skeleton's own links are dropped; ownLinkIndex then stays kNone
    // throughout and only emitters give entries.
    if (!(c->M->flags & kMeshNoEmptySlots)) {
        for (uint32_t l = 0; l < S->linkCount; ++l) {
            LinkEntry e{};
            memcpy(e.record, S->links + kLinkSize * uint64_t(l), kLinkSize);
            e.bone = LeU32(e.record + 16);
            e.ownLink = l;
            e.emitter = kNone;
            if (e.bone >= c->boneCount) {
                LogPrintf(2, "Link location %u of '%S' is on no bone", l, MdlDisplayName(S->name.c_str()).c_str());
                continue;
            }
            entries.push_back(e);
        }
    }
    uint32_t emitter = 0;
    for (const OutputGeoset &out : c->outputs) {
        for (const Source &s : out.clouds) {
            const MdlMeshRecord *P = c->parts[s.part];
            for (size_t k = 0; k < P->emitterCloud.size(); ++k) {
                if (P->emitterCloud[k] != s.index)
                    continue;
                const uint8_t *em = &P->emitters[80 * k];
                // An emitter is made into a link record: twelve bytes from offset 4 are copied,
                // its bone goes to offset 16 and the rest stays zero. Emitters are numbered in the
                // order of outputs, then clouds, and emitterLink is indexed by that number.
                LinkEntry e{};
                e.bone = LeU32(em);
                memcpy(e.record + 4, em + 4, 12);
                memcpy(e.record + 16, em, 4);
                e.ownLink = kNone;
                e.emitter = emitter++;
                entries.push_back(e);
            }
        }
    }
    for (const LinkEntry &e : entries) {
        // A bone needed only for a link is kept but gets no skin number; a bone already marked for
        // geometry keeps its stronger mark.
        if (c->usage[e.bone] == kUnused)
            c->usage[e.bone] = kUsedParent;
        ++c->linkCount[e.bone];
    }
    // Puts the links of one bone next to each other, with own links before emitters as the sort is
    // stable. The index maps are filled only afterwards: own links on bones 4, 1 and 4 end up at
    // indices 1, 0 and 2.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LinkEntry &a, const LinkEntry &b) { return a.bone < b.bone; });
    c->emitterLink.assign(emitter, kNone);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].ownLink != kNone)
            (*ownLinkIndex)[entries[i].ownLink] = i;
        else
            c->emitterLink[entries[i].emitter] = i;
    }
    return entries;
}

// The bone's parent (0-based), kNone for a root; the base skeleton carries
// 1-based parent numbers, and a parent must come before its child.
uint32_t ParentOf(const MdlSkelRecord *S, uint32_t bone) {
    // At bone 5, a stored 3 gives parent 2, while 0 or 6 gives kNone. Accepting only
    // lower-numbered parents lets KeepBones find all ancestors in one pass.
    const uint32_t p = LeU32(S->boneTable + kBoneSize * uint64_t(bone) + 12) & 0xFF;
    return p >= 1 && p - 1 < bone ? p - 1 : kNone;
}

// Keeps the used bones and their parents; returns the new bone table and
// the final stack depth.
std::vector<uint8_t> KeepBones(Combine *c, uint32_t *depth) {
    const MdlSkelRecord *S = c->S;
    // Goes from the last bone down. Parents have lower numbers, so a parent marked here is itself
    // visited later and marks its own parent in turn.
    for (uint32_t j = c->boneCount; j-- > 0;) {
        const uint32_t p = ParentOf(S, j);
        if (c->usage[j] != kUnused && p != kNone && c->usage[p] == kUnused)
            c->usage[p] = kUsedParent;
    }
    c->skin.assign(c->boneCount, kNone);
    c->kept.assign(c->boneCount, kNone);
    std::vector<uint8_t> table;
    std::vector<uint32_t> stack;
    uint32_t skins = 0, keptCount = 0;
    for (uint32_t j = 0; j < c->boneCount; ++j) {
        if (c->usage[j] == kUnused)
            continue;
        const uint8_t *old = S->boneTable + kBoneSize * uint64_t(j);
        uint32_t flags = LeU32(old + 12) & kBoneKeptBits;
        // Two numberings are made: skin counts only bones that deform geometry, kept counts every
        // bone that remains. A bone kept just as a parent or link carrier is flagged kBoneNoSlot.
        if (c->usage[j] == kUsedGeometry)
            c->skin[j] = skins++;
        else
            flags |= kBoneNoSlot;
        c->kept[j] = keptCount++;
        const uint32_t parent = ParentOf(S, j);
        uint32_t popped = 0;
        // The new table stores how many stack levels to pop before a bone instead of its parent's
        // number. If bones 1 and 2 are both children of root 0, bone 1 pops none and bone 2 pops
        // one. A further root matches nothing on the stack and empties it.
        while (!stack.empty() && stack.back() != parent) {
            stack.pop_back();
            ++popped;
        }
        flags |= std::min<uint32_t>(popped, 255);
        flags |= std::min(c->linkCount[j], kMaxBoneLinks) << kBoneLinkShift;
        stack.push_back(j);
        MdlPut(&table, old, 12);
        MdlPutU32(&table, flags);
    }
    *depth = std::min<uint32_t>(uint32_t(stack.size()), 255);
    // The mesh's bone count is the number of skinned bones, not of all kept ones.
    c->M->boneCount = skins;
    return table;
}

// The deformer bone lists with kept numbers (1-based; 0 for a bone left out).
std::vector<uint8_t> RewriteDeformers(const Combine &c, const MdlSkelRecord *X) {
    // Each deformer is a 16-byte head, with the bone count at offset 12, followed by that many
    // 1-based bone numbers. Lists keep their length, so heads are copied unchanged. If the fifth
    // bone is now the third one kept, 5 becomes 3.
    std::vector<uint8_t> out;
    const uint8_t *p = X->deformers;
    for (uint32_t d = 0; d < X->deformerCount; ++d) {
        const uint32_t k = LeU32(p + 12);
        MdlPut(&out, p, 16);
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t b = LeU32(p + 16 + 4 * uint64_t(i));
            MdlPutU32(&out, b >= 1 && b <= c.boneCount && c.kept[b - 1] != kNone ? c.kept[b - 1] + 1 : 0);
        }
        p += 16 + 4 * uint64_t(k);
    }
    return out;
}

// One skeleton record's new bone table, bone tracks and deformer lists, in
// data the record owns (a reshare with its source drops them again).
void RewriteBones(const Combine &c, MdlSkelRecord *X, const std::vector<uint8_t> &table,
                  std::vector<uint8_t> *prefix) {
    // Only the pointers are filtered; the track data stays where it is.
    std::vector<const uint8_t *> tracks;
    for (uint32_t j = 0; j < c.boneCount; ++j) {
        if (c.kept[j] != kNone)
            tracks.push_back(X->boneTracks[j]);
    }
    // Built before X->data is replaced, because the old deformer lists may lie in that very
    // buffer. Positions are noted as offsets, since appending can move the buffer, and become
    // pointers only once it is in its final place.
    const std::vector<uint8_t> deformers = RewriteDeformers(c, X);
    std::vector<uint8_t> data = prefix ? std::move(*prefix) : std::vector<uint8_t>{};
    const size_t tableAt = data.size();
    MdlPut(&data, table.data(), table.size());
    const size_t deformersAt = data.size();
    MdlPut(&data, deformers.data(), deformers.size());
    X->data = std::move(data);
    X->boneTable = X->data.data() + tableAt;
    X->boneTracks = std::move(tracks);
    X->deformers = X->data.data() + deformersAt;
}

}  // namespace
}  // namespace MdlCombine

// Rewrites both M and S in place. results[i] receives the part's file flags if it was combined and
// 0 if not, so a refused part and a combined one without flags look the same there.
void MdlCombineMeshes(MdlMeshRecord *M, uint32_t count, MdlMeshRecord *const *parts, MdlSkelRecord *S,
                      const HGrTexture *slots, uint32_t *results) {
    using namespace MdlCombine;
    MdlCombine::Combine c;
    c.M = M;
    c.S = S;
    c.slots = slots;
    std::fill(c.slotName, c.slotName + kSlotCount, kNone);
    c.boneCount = uint32_t(S->boneTracks.size());
    c.visCount = S->toggleTrackCount;
    M->modelSignature = S->modelSignature;
    M->visibilitySignature = S->visibilitySignature;
    std::fill(results, results + count, 0u);
    // The rewrite needs records of the instance's own whose combined
    // skeletons share the bone table's shape.
    bool usable = S->source != nullptr && c.boneCount != 0;
    // Each combined skeleton gets the same new bone table, so one with another bone count, or
    // without a source record, rules out the whole merge.
    for (const MdlSkelRecord *X : S->combined)
        usable = usable && X && X->source && X->boneTracks.size() == c.boneCount;
    if (!usable) {
        LogPrintf(2, "Cannot combine meshes over '%S'", MdlDisplayName(S->name.c_str()).c_str());
        return;
    }

    // Gathering.
    for (uint32_t i = 0; i < count; ++i) {
        MdlMeshRecord *P = parts[i];
        if (P->modelSignature != S->modelSignature || P->visibilitySignature != S->visibilitySignature)
            continue;  // made for another skeleton
        const char *why = PartFault(c, P);
        if (!why) {
            // Saved after PartFault, whose only change is the cached geoset check, which may stay.
            GatherState saved = Save(c);
            c.parts.push_back(P);
            if (GatherPart(&c, P, uint32_t(c.parts.size() - 1), &why)) {
                why = nullptr;
            } else {
                // Source.part is an index into c.parts, so a refused part must be removed or the
                // next part's index would point to the wrong record.
                c.parts.pop_back();
                Restore(&c, &saved);
            }
        }
        if (why) {
            LogPrintf(2, "Combine: part '%S' left out (%s)", MdlDisplayName(P->name.c_str()).c_str(), why);
            continue;
        }
        results[i] = P->fileFlags;
    }

    // Bone groups, vertex runs, seams and group numbers.
    c.usage.assign(c.boneCount, kUnused);
    c.linkCount.assign(c.boneCount, 0);
    for (OutputGeoset &out : c.outputs)
        MakeGroups(&c, &out);
    // MakeGroups has to be finished first, as MakeRuns looks up its tables, and all outputs must
    // have their runs before BindSeams, since a seam can span outputs.
    for (uint32_t o = 0; o < c.outputs.size(); ++o)
        MakeRuns(&c, o);
    BindSeams(&c);
    NumberGroups(&c);

    // Link locations and the visibility lists.
    std::vector<uint32_t> ownLinkIndex;
    const std::vector<LinkEntry> links = LinkEntries(&c, &ownLinkIndex);

    // Vertices and index lists (the output numbers first: fixed materials,
    // then shader materials, each in creation order).
    std::vector<uint32_t> byNumber, order(c.outputs.size());
    // The two arrays are inverses: byNumber goes from output number to output, order from output
    // to number. Outputs of kinds 1, 0, 1 give byNumber 1, 0, 2 and order 1, 0, 2.
    for (uint32_t kind = 0; kind < 2; ++kind) {
        for (uint32_t o = 0; o < c.outputs.size(); ++o) {
            if (c.outputs[o].kind == kind) {
                order[o] = uint32_t(byNumber.size());
                byNumber.push_back(o);
            }
        }
    }
    uint32_t depth = 0;
    const std::vector<uint8_t> boneTable = KeepBones(&c, &depth);
    for (OutputGeoset &out : c.outputs)
        CountVertices(&out);

    M->toggleLists.assign(c.visCount, {});
    if (!(M->flags & kMeshNoEmptySlots)) {
        for (uint32_t l = 0; l < S->linkCount; ++l) {
            const uint8_t *record = S->links + kLinkSize * uint64_t(l);
            const uint32_t group = LeU32(record + 20);
            // An own link is listed only if its first word is nonzero and its 1-based group
            // exists. The index written is the one after sorting, and links dropped by LinkEntries
            // are passed over.
            if (LeU32(record) != 0 && ownLinkIndex[l] != kNone && group >= 1 && group <= c.visCount) {
                M->toggleLists[group - 1].push_back(3);
                M->toggleLists[group - 1].push_back(ownLinkIndex[l]);
            }
        }
    }
    uint32_t geosetNumber = 0, clothNumber = 0, cloudNumber = 0;
    for (const OutputGeoset &out : c.outputs) {
        // Group 0 belongs to no visibility group and gets no list entry, but its items still
        // advance the numbers below.
        std::vector<uint32_t> *list = out.group ? &M->toggleLists[out.group - 1] : nullptr;
        // An output with only cloth or clouds has no vertices and so takes no geoset number.
        if (out.outVertices) {
            if (list) {
                list->push_back(0);
                list->push_back(geosetNumber);
            }
            ++geosetNumber;
        }
        for (size_t k = 0; k < out.cloth.size(); ++k, ++clothNumber) {
            if (list) {
                list->push_back(4);
                list->push_back(clothNumber);
            }
        }
        for (size_t k = 0; k < out.clouds.size(); ++k, ++cloudNumber) {
            if (list) {
                list->push_back(2);
                list->push_back(cloudNumber);
            }
        }
    }

    c.names.WriteTo(&M->textureNames);
    c.names2.WriteTo(&M->names2);
    WriteMaterials(&c, byNumber);
    WriteMesh(&c, order);

    // The skeleton: header (final stack depth), link table, bones and
    // deformer lists, the texture transforms the materials name.
    std::vector<uint8_t> skel;
    // The new skeleton data is put together in a separate buffer while S still points at its old
    // header and tables. Positions are held as offsets until the buffer has stopped growing.
    MdlPut(&skel, S->header, kMdlSkeletonHeaderSize);
    skel[48] = uint8_t(depth);
    const size_t linksAt = skel.size();
    for (const LinkEntry &e : links)
        MdlPut(&skel, e.record, kLinkSize);
    size_t texAt = 0;
    std::vector<const uint8_t *> texKept;
    KeepTexTransforms(c, &skel, &texAt, &texKept);
    for (MdlSkelRecord *X : S->combined)
        RewriteBones(c, X, boneTable, nullptr);
    // Moves skel into S->data with the bones and deformers appended, so the header comes first and
    // the earlier offsets still hold. The pointers set below depend on this call having run.
    RewriteBones(c, S, boneTable, &skel);
    S->header = S->data.data();
    S->links = S->data.data() + linksAt;
    S->linkCount = uint32_t(links.size());
    S->texTransformTable = S->data.data() + texAt;
    S->texTransforms = std::move(texKept);
}
