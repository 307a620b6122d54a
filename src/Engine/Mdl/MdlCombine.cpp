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
#include <unordered_map>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kMaxStages = 15;
constexpr uint32_t kSlotCount = 6;
constexpr uint32_t kMaxNameId = 0x7F;     // a stage's name index has seven bits
constexpr uint32_t kMaxGeosetVertices = 65536;  // indices are 16-bit
constexpr uint32_t kMaxClouds = 255;      // emitters name their cloud in a byte
constexpr uint32_t kMaxLinkIndex = 255;   // and their link location in a byte
constexpr uint32_t kMeshNoEmptySlots = 0x10;
constexpr uint32_t kBoneNoSlot = 0x10000000;
constexpr uint32_t kBoneKeptBits = 0xC0000000;  // the two camera-facing bits
constexpr uint32_t kBoneLinkShift = 8;
constexpr uint32_t kMaxBoneLinks = 31;
constexpr uint32_t kGroupVertices = 1, kGroupCloth = 2;
constexpr uint8_t kUnused = 0, kUsedGeometry = 1, kUsedParent = 2;
constexpr uint32_t kFvfRequired = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_NORMAL;
constexpr uint32_t kFvfRefused = 0x8;
constexpr uint32_t kLinkSize = 24, kBoneSize = 16, kTexTransformSize = 20;

// ---------------------------------------------------------------------------
// Working records.
// ---------------------------------------------------------------------------
// Merged name lists: ids in first-use order, names compared without case.
struct NameTable {
    std::vector<std::u16string> names;
    std::unordered_map<std::u16string, uint32_t> ids;  // by lower-cased name

    uint32_t Merge(const std::u16string &name) {
        std::u16string key = name;
        for (char16_t &c : key)
            c = CharToLowerW(c);
        const auto [it, added] = ids.emplace(std::move(key), uint32_t(names.size()));
        if (added)
            names.push_back(name);
        return it->second;
    }
    void WriteTo(MdlNameList *list) const {
        list->text.clear();
        list->names.clear();
        for (const std::u16string &n : names) {
            list->text.insert(list->text.end(), n.begin(), n.end());
            list->text.push_back(0);
        }
        size_t at = 0;
        for (const std::u16string &n : names) {
            list->names.push_back(list->text.data() + at);
            at += n.size() + 1;
        }
    }
};

struct Source {
    uint32_t part, index;
};

// A bone group: up to four bones in ascending order.
struct GroupKey {
    uint32_t count = 0;
    uint32_t bones[4] = {};
    bool operator==(const GroupKey &o) const {
        return count == o.count && std::equal(bones, bones + count, o.bones);
    }
};
struct GroupHash {
    size_t operator()(const GroupKey &k) const {
        uint32_t h = 0;
        for (uint32_t i = 0; i < k.count; ++i) {
            h ^= k.bones[i];
            h = (h << 3) | (h >> 29);
        }
        return h;
    }
};

struct Group {
    GroupKey key;
    uint32_t flags = 0;
    uint32_t number = kNone;
    uint32_t live = 0;           // runs in runs whose current group this is
    std::vector<uint32_t> runs;  // in the order they were appended
};

// Consecutive source vertices of one geoset copied together.
struct Run {
    uint32_t geoset;  // within its output
    uint32_t first, count;
    uint32_t group;    // current group
    uint32_t command;  // the seam copy command whose output vertex this run shares, or kNone
};

struct Output {
    uint32_t kind = 0;  // 0 fixed material, 1 shader material
    MdlMaterial material{};
    std::vector<MdlStage> stages;
    MdlShaderMaterial shader{};
    uint32_t shaderName = 0;
    std::vector<MdlShaderStage> shaderStages;
    std::vector<MdlShaderConst> consts;
    std::vector<uint32_t> constIndex, constValue;  // index relative to the material's constants
    uint32_t group = 0;
    uint32_t number = 0;
    bool formatSet = false;
    GrFvf format = 0;
    uint32_t vertexSize = 0;
    uint64_t totals[3] = {};
    uint64_t vertexCount = 0;
    std::vector<Source> geosets, clouds, cloth;

    std::vector<Group> groups;
    std::unordered_map<GroupKey, uint32_t, GroupHash> groupIndex;
    std::vector<std::vector<uint32_t>> geosetGroups;  // per geoset: the group each of its groups became
    std::vector<std::vector<uint32_t>> remap;         // per geoset: output vertex of each source vertex
    std::vector<Run> runs;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices[3];
    uint32_t outVertices = 0;
    uint32_t usedGroups = 0;
};

struct SeamVertex {
    float position[3], normal[3];
    std::vector<Source> groups;     // {output, group} of every source vertex on it
    std::vector<uint32_t> commands;
};

struct SeamCommand {
    uint32_t output;
    uint32_t run;  // its first run, a run of one
    uint32_t group;
};

struct LinkEntry {
    uint32_t bone;
    uint32_t ownLink;  // S's link location index, or kNone for an emitter
    uint32_t emitter;  // running emitter number, or kNone
    uint8_t record[kLinkSize];
};

struct Combine {
    MdlMeshRecord *M = nullptr;
    MdlSkelRecord *S = nullptr;
    const HGrTexture *slots = nullptr;
    std::vector<const MdlMeshRecord *> parts;  // accepted parts
    uint32_t boneCount = 0, visCount = 0;
    NameTable names, names2;
    uint32_t slotName[kSlotCount];
    std::vector<Output> outputs;
    uint32_t cloudTotal = 0, emitterTotal = 0;
    std::vector<uint8_t> usage;
    std::vector<uint32_t> linkCount, skin, kept;
    std::unordered_map<uint64_t, uint32_t> seamIndex;
    std::vector<SeamVertex> seams;
    std::vector<SeamCommand> commands;
    std::vector<uint32_t> emitterLink;  // per emitter (running number): its new link location index
};

// The gathering state a part adds to; restored when a part turns out
// unusable half way.
struct GatherState {
    std::vector<Output> outputs;
    NameTable names, names2;
    uint32_t slotName[kSlotCount];
    uint32_t flags, fileFlags, cloudTotal, emitterTotal;
};

GatherState Save(const Combine &c) {
    GatherState s{c.outputs, c.names, c.names2, {}, c.M->flags, c.M->fileFlags, c.cloudTotal, c.emitterTotal};
    std::copy(c.slotName, c.slotName + kSlotCount, s.slotName);
    return s;
}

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
// The cloth record's bone groups: counts (a0 words) over the bones (a1
// words); without counts every bone is a group of its own.
struct ClothBones {
    uint32_t groupCount, boneCount;
    const uint8_t *counts, *bones;
};
ClothBones ClothBonesOf(const uint8_t *r) {
    const uint32_t a0 = LeU32(r), a1 = LeU32(r + 4);
    return ClothBones{a0, a1, r + 46, r + 46 + 4 * uint64_t(a0)};
}

bool ClothFits(const uint8_t *r, uint32_t bones, uint32_t materials) {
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

const char *GeosetFault(const MdlGeosetView &g, uint32_t bones) {
    if ((g.format & kFvfRequired) != kFvfRequired || (g.format & kFvfRefused))
        return "vertex format";
    if (g.vertexCount > kMaxGeosetVertices || g.vertexSize < 28 || !MdlGeosetDataFits(g))
        return "geoset indices";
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
    for (uint32_t s = 0; s < g.seamCount; ++s) {
        const uint32_t v = LeU32(g.seams + 12 * uint64_t(s));
        if (int64_t(v) <= last || v >= g.vertexCount)
            return "seam records";
        last = v;
    }
    return nullptr;
}

const char *PartFault(const Combine &c, const MdlMeshRecord *P) {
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
    const uint32_t materials = uint32_t(P->materials.size() + P->shaderMaterials.size());
    for (uint32_t k = 0; k < P->cloudCount; ++k) {
        const uint8_t *cloud = P->clouds + 88 * uint64_t(k);
        const uint32_t bone = LeU32(cloud + kMdlCloudBone);
        if (LeF32(cloud + kMdlCloudDrag) < 0.0f || (bone != kNone && bone >= c.boneCount))
            return "cloud";
    }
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
// Output geosets: found or made by material content and visibility group.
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

bool SameMaterial(const Output &a, const Output &b) {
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
    return x.blend == y.blend && x.second == y.second && x.colourTrack == y.colourTrack && x.byte6 == y.byte6 &&
           x.constCount == y.constCount && x.byte8 == y.byte8 && a.shaderName == b.shaderName &&
           std::equal(a.shaderStages.begin(), a.shaderStages.end(), b.shaderStages.begin(), b.shaderStages.end(),
                      SameShaderStage) &&
           std::equal(a.consts.begin(), a.consts.end(), b.consts.begin(), b.consts.end(), SameConst) &&
           a.constIndex == b.constIndex && a.constValue == b.constValue;
}

std::u16string PartName(const MdlMeshRecord *P, const char16_t *name) {
    std::u16string out;
    if (!MdlResolveTextureName(P->name.c_str(), name, &out))
        out = name;
    return out;
}

// A slot stage (blit id below 6) whose slot the instance leaves empty.
bool EmptySlot(const Combine &c, uint32_t blit) {
    const uint32_t id = blit & 0x1F;
    return id < kSlotCount && !(c.slots && c.slots[id]);
}

enum class Found { kOutput, kLeftOut, kFault };

Found FindOutput(Combine *c, const MdlMeshRecord *P, uint32_t k, uint32_t group, uint32_t *out) {
    Output cand;
    cand.group = group;
    const bool noEmpty = (c->M->flags & kMeshNoEmptySlots) != 0;
    if (k < P->materials.size()) {
        const MdlMaterial &m = P->materials[k];
        if (m.stageCount > kMaxStages || uint64_t(m.firstStage) + m.stageCount > P->stages.size())
            return Found::kFault;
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
            uint32_t id = c->names.Merge(PartName(P, P->textureNames.names[st.nameIndex & 0x7F]));
            const uint32_t slot = st.blit & 0x1F;
            if (slot < kSlotCount) {
                // Every stage of one slot shows the slot's first name.
                if (c->slotName[slot] == kNone)
                    c->slotName[slot] = id;
                id = c->slotName[slot];
            }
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
    c->outputs.push_back(std::move(cand));
    return Found::kOutput;
}

// Adds part P's clouds, cloth and geosets to their output geosets; false
// (with the reason) when the part cannot be taken.
bool GatherPart(Combine *c, const MdlMeshRecord *P, uint32_t part, const char **why) {
    std::vector<uint32_t> geosetGroup(P->geosets.size(), 0), cloudGroup(P->cloudCount, 0);
    std::vector<uint32_t> clothGroup(P->clothRecords.size(), 0);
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
            if (!member || index >= member->size()) {
                *why = "visibility entry";
                return false;
            }
            (*member)[index] = uint32_t(g + 1);
        }
    }
    for (const std::vector<uint32_t> *groups : {&geosetGroup, &cloudGroup, &clothGroup}) {
        if (std::any_of(groups->begin(), groups->end(), [c](uint32_t g) { return g > c->visCount; })) {
            *why = "visibility group";
            return false;
        }
    }
    c->M->fileFlags |= P->fileFlags;
    c->M->flags |= P->flags;
    uint32_t o;
    *why = "material";
    for (uint32_t k = 0; k < P->cloudCount; ++k) {
        const Found f = FindOutput(c, P, LeU32(P->clouds + 88 * uint64_t(k) + kMdlCloudMaterial), cloudGroup[k], &o);
        if (f == Found::kFault)
            return false;
        if (f == Found::kLeftOut)
            continue;
        c->outputs[o].clouds.push_back(Source{part, k});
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
        Output &out = c->outputs[o];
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
uint32_t FindGroup(Output *out, const uint32_t *bones, uint32_t count) {
    GroupKey key;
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

void MarkUsed(Combine *c, const GroupKey &key) {
    for (uint32_t i = 0; i < key.count; ++i)
        c->usage[key.bones[i]] = kUsedGeometry;
}

const MdlGeosetView &GeosetOf(const Combine &c, const Source &s) {
    return c.parts[s.part]->geosets[s.index];
}

void MakeGroups(Combine *c, Output *out) {
    for (const Source &s : out->cloth) {
        const ClothBones b = ClothBonesOf(c->parts[s.part]->clothRecords[s.index]);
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

void AppendRun(Output *out, uint32_t group, const Run &run) {
    const uint32_t index = uint32_t(out->runs.size());
    out->runs.push_back(run);
    Group &g = out->groups[group];
    g.runs.push_back(index);
    ++g.live;
    g.flags |= kGroupVertices;
}

void MakeRuns(Combine *c, uint32_t o) {
    Output *out = &c->outputs[o];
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
        for (uint32_t v = 0; v < g.vertexCount;) {
            const uint32_t word = groupWord(v);
            const uint32_t group = table[word];
            if (!seamAt(v)) {
                uint32_t end = v + 1;
                while (end < g.vertexCount && !seamAt(end) && groupWord(end) == word)
                    ++end;
                AppendRun(out, group, Run{gi, v, end - v, group, kNone});
                MarkUsed(c, out->groups[group].key);
                v = end;
                continue;
            }
            const uint8_t *record = g.seams + 12 * uint64_t(seam);
            const uint64_t key = uint64_t(LeU32(record + 4)) | uint64_t(LeU32(record + 8)) << 32;
            const uint8_t *vertex = g.vertices + uint64_t(v) * g.vertexSize;
            const auto [it, added] = c->seamIndex.emplace(key, uint32_t(c->seams.size()));
            if (added) {
                SeamVertex made{};
                for (uint32_t k = 0; k < 3; ++k) {
                    made.position[k] = LeF32(vertex + 4 * k);
                    made.normal[k] = LeF32(vertex + 16 + 4 * k);
                }
                c->seams.push_back(std::move(made));
            }
            SeamVertex &sv = c->seams[it->second];
            sv.groups.push_back(Source{o, group});
            uint32_t shared = kNone;
            for (uint32_t cmd : sv.commands) {
                const SeamCommand &sc = c->commands[cmd];
                if (sc.output != o)
                    continue;
                const Run &first = out->runs[sc.run];
                const MdlGeosetView &fg = GeosetOf(*c, out->geosets[first.geoset]);
                if (!(out->format & GR_FVF_TEX_MASK) ||
                    MdlFvfSameUvs(out->format, out->vertexSize, fg.vertices + uint64_t(first.first) * fg.vertexSize,
                                  vertex)) {
                    shared = cmd;
                    break;
                }
            }
            if (shared != kNone) {
                out->runs.push_back(Run{gi, v, 1, kNone, shared});
            } else {
                const uint32_t cmd = uint32_t(c->commands.size());
                c->commands.push_back(SeamCommand{o, uint32_t(out->runs.size()), group});
                sv.commands.push_back(cmd);
                AppendRun(out, group, Run{gi, v, 1, group, cmd});
            }
            ++seam;
            ++v;
        }
    }
}

// Every copy of a seam vertex deforms with the same bones: those of all its
// source vertices' groups that the geometry uses, at most four.
void BindSeams(Combine *c) {
    for (SeamVertex &sv : c->seams) {
        uint32_t bones[4], count = 0;
        bool tooMany = false;
        for (const Source &s : sv.groups) {
            const GroupKey &key = c->outputs[s.part].groups[s.index].key;
            for (uint32_t i = 0; i < key.count; ++i) {
                const uint32_t b = key.bones[i];
                if (c->usage[b] != kUsedGeometry || std::find(bones, bones + count, b) != bones + count)
                    continue;
                if (count == 4) {
                    tooMany = true;
                    continue;
                }
                bones[count++] = b;
            }
        }
        if (tooMany)
            LogPrintf(2, "too many seam groups for combine");
        if (count == 0) {
            for (const Source &s : sv.groups)
                MarkUsed(c, c->outputs[s.part].groups[s.index].key);
            continue;
        }
        for (uint32_t cmd : sv.commands) {
            SeamCommand &sc = c->commands[cmd];
            Output *out = &c->outputs[sc.output];
            const uint32_t group = FindGroup(out, bones, count);
            if (group == sc.group)
                continue;
            Group &old = out->groups[sc.group];
            if (--old.live == 0)
                old.flags &= ~kGroupVertices;
            Group &now = out->groups[group];
            now.runs.push_back(sc.run);
            ++now.live;
            now.flags |= kGroupVertices;
            out->runs[sc.run].group = group;
            sc.group = group;
        }
    }
}

void NumberGroups(Combine *c) {
    for (Output &out : c->outputs) {
        uint32_t n = 0;
        for (Group &g : out.groups) {
            if (g.flags & kGroupVertices)
                g.number = n++;
        }
        out.usedGroups = n;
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
    for (const Output &out : c->outputs) {
        for (const Source &s : out.clouds) {
            const MdlMeshRecord *P = c->parts[s.part];
            for (size_t k = 0; k < P->emitterCloud.size(); ++k) {
                if (P->emitterCloud[k] != s.index)
                    continue;
                const uint8_t *em = &P->emitters[80 * k];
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
        if (c->usage[e.bone] == kUnused)
            c->usage[e.bone] = kUsedParent;
        ++c->linkCount[e.bone];
    }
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
    const uint32_t p = LeU32(S->boneTable + kBoneSize * uint64_t(bone) + 12) & 0xFF;
    return p >= 1 && p - 1 < bone ? p - 1 : kNone;
}

// Keeps the used bones and their parents; returns the new bone table and
// the final stack depth.
std::vector<uint8_t> KeepBones(Combine *c, uint32_t *depth) {
    const MdlSkelRecord *S = c->S;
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
        if (c->usage[j] == kUsedGeometry)
            c->skin[j] = skins++;
        else
            flags |= kBoneNoSlot;
        c->kept[j] = keptCount++;
        const uint32_t parent = ParentOf(S, j);
        uint32_t popped = 0;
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
    c->M->boneCount = skins;
    return table;
}

// The deformer bone lists with kept numbers (1-based; 0 for a bone left out).
std::vector<uint8_t> RewriteDeformers(const Combine &c, const MdlSkelRecord *X) {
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
    std::vector<const uint8_t *> tracks;
    for (uint32_t j = 0; j < c.boneCount; ++j) {
        if (c.kept[j] != kNone)
            tracks.push_back(X->boneTracks[j]);
    }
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

// ---------------------------------------------------------------------------
// Writing the merged mesh.
// ---------------------------------------------------------------------------
void WriteVertices(Combine *c, Output *out) {
    const uint32_t size = out->vertexSize;
    uint32_t total = 0;
    for (const Group &g : out->groups) {
        if (g.flags & kGroupVertices) {
            for (uint32_t r : g.runs) {
                if (out->runs[r].group == uint32_t(&g - out->groups.data()))
                    total += out->runs[r].count;
            }
        }
    }
    out->vertices.resize(uint64_t(total) * size);
    std::vector<uint32_t> commandVertex;  // per command of this output, by command index
    uint32_t next = 0;
    for (uint32_t gi = 0; gi < out->groups.size(); ++gi) {
        const Group &g = out->groups[gi];
        if (!(g.flags & kGroupVertices))
            continue;
        for (uint32_t r : g.runs) {
            const Run &run = out->runs[r];
            if (run.group != gi)
                continue;  // moved to a seam group
            const MdlGeosetView &src = GeosetOf(*c, out->geosets[run.geoset]);
            for (uint32_t k = 0; k < run.count; ++k) {
                const uint32_t v = run.first + k;
                uint8_t *dst = out->vertices.data() + uint64_t(next) * size;
                memcpy(dst, src.vertices + uint64_t(v) * size, size);
                memcpy(dst + 12, &g.number, 4);
                out->remap[run.geoset][v] = next;
                ++next;
            }
        }
    }
    // Seam copies: the seam vertex's position and normal, and every run
    // that shares the command's vertex mapped to it.
    for (const SeamVertex &sv : c->seams) {
        for (uint32_t cmd : sv.commands) {
            const SeamCommand &sc = c->commands[cmd];
            if (&c->outputs[sc.output] != out)
                continue;
            const Run &run = out->runs[sc.run];
            const uint32_t at = out->remap[run.geoset][run.first];
            uint8_t *dst = out->vertices.data() + uint64_t(at) * size;
            memcpy(dst, sv.position, 12);
            memcpy(dst + 16, sv.normal, 12);
        }
    }
    for (const Run &run : out->runs) {
        if (run.command == kNone || run.group != kNone)
            continue;
        const Run &first = out->runs[c->commands[run.command].run];
        out->remap[run.geoset][run.first] = out->remap[first.geoset][first.first];
    }
    out->outVertices = next;
}

void WriteIndices(const Combine &c, Output *out) {
    for (uint32_t l = 0; l < 3; ++l) {
        if (!out->totals[l])
            continue;
        out->indices[l].reserve(out->totals[l]);
        for (uint32_t gi = 0; gi < out->geosets.size(); ++gi) {
            const MdlGeosetView &g = GeosetOf(c, out->geosets[gi]);
            const std::vector<uint32_t> &remap = out->remap[gi];
            for (uint32_t i = 0; i < g.indexCount[l]; ++i)
                out->indices[l].push_back(uint16_t(remap[LeU16(g.indices[l] + 2 * uint64_t(i))]));
        }
    }
}

// Appends bytes to the mesh's data at a four-byte boundary; the offset.
size_t Place(std::vector<uint8_t> *data, const void *bytes, size_t size) {
    data->resize((data->size() + 3) & ~size_t(3));
    const size_t at = data->size();
    MdlPut(data, bytes, size);
    return at;
}

struct GeosetPlace {
    size_t indices[3], vertices, groups, bones;
};

void WriteMesh(Combine *c, const std::vector<uint32_t> &order) {
    MdlMeshRecord *M = c->M;
    std::vector<uint8_t> data;
    // Geosets with vertices, in creation order.
    std::vector<uint32_t> drawn;
    std::vector<GeosetPlace> places;
    std::vector<std::vector<uint32_t>> counts, skins;
    for (uint32_t o = 0; o < c->outputs.size(); ++o) {
        Output &out = c->outputs[o];
        if (!out.outVertices)
            continue;
        drawn.push_back(o);
        std::vector<uint32_t> n, b;
        for (const Group &g : out.groups) {
            if (!(g.flags & kGroupVertices))
                continue;
            n.push_back(g.key.count);
            for (uint32_t i = 0; i < g.key.count; ++i)
                b.push_back(c->skin[g.key.bones[i]]);
        }
        GeosetPlace p{};
        for (uint32_t l = 0; l < 3; ++l)
            p.indices[l] = Place(&data, out.indices[l].data(), out.indices[l].size() * 2);
        p.vertices = Place(&data, out.vertices.data(), out.vertices.size());
        p.groups = Place(&data, n.data(), n.size() * 4);
        p.bones = Place(&data, b.data(), b.size() * 4);
        places.push_back(p);
        counts.push_back(std::move(n));
        skins.push_back(std::move(b));
    }
    // Clouds and cloth of every output geoset, in creation order.
    std::vector<uint8_t> clouds, cloth;
    std::vector<size_t> clothAt;
    std::vector<uint8_t> emitters, emitterCloud;
    uint32_t cloudNumber = 0, emitter = 0;
    std::vector<const MdlMeshRecord *> obstacleParts;
    for (const Output &out : c->outputs) {
        for (const Source &s : out.clouds) {
            const MdlMeshRecord *P = c->parts[s.part];
            const size_t at = clouds.size();
            MdlPut(&clouds, P->clouds + 88 * uint64_t(s.index), 88);
            const uint32_t bone = LeU32(&clouds[at + kMdlCloudBone]);
            if (bone != kNone)
                MdlSetU32(&clouds, at + kMdlCloudBone, c->skin[bone]);
            MdlSetU32(&clouds, at + kMdlCloudMaterial, order[&out - c->outputs.data()]);
            for (size_t k = 0; k < P->emitterCloud.size(); ++k) {
                if (P->emitterCloud[k] != s.index)
                    continue;
                const size_t e = emitters.size();
                MdlPut(&emitters, &P->emitters[80 * k], 80);
                MdlSetU32(&emitters, e + kMdlEmitterLocation, c->emitterLink[emitter++]);
                emitterCloud.push_back(uint8_t(cloudNumber));
            }
            ++cloudNumber;
            if (std::find(obstacleParts.begin(), obstacleParts.end(), P) == obstacleParts.end())
                obstacleParts.push_back(P);
        }
        for (const Source &s : out.cloth) {
            const MdlMeshRecord *P = c->parts[s.part];
            const uint8_t *r = P->clothRecords[s.index];
            const size_t at = cloth.size();
            MdlPut(&cloth, r, MdlClothRecordSize(r, UINT64_MAX));
            const ClothBones b = ClothBonesOf(r);
            const size_t bonesAt = at + 46 + 4 * uint64_t(b.groupCount);
            for (uint32_t i = 0; i < b.boneCount; ++i)
                MdlSetU32(&cloth, bonesAt + 4 * i, c->skin[LeU32(b.bones + 4 * uint64_t(i))]);
            MdlSetU32(&cloth, at + kMdlClothMaterial, order[&out - c->outputs.data()]);
            clothAt.push_back(at);
        }
    }
    const size_t cloudsAt = Place(&data, clouds.data(), clouds.size());
    const size_t clothBase = Place(&data, cloth.data(), cloth.size());
    M->data = std::move(data);
    const uint8_t *base = M->data.data();

    for (size_t k = 0; k < drawn.size(); ++k) {
        const Output &out = c->outputs[drawn[k]];
        const GeosetPlace &p = places[k];
        MdlGeosetView v{};
        v.material = uint16_t(order[drawn[k]]);
        for (uint32_t l = 0; l < 3; ++l)
            v.indexCount[l] = uint32_t(out.indices[l].size());
        v.vertexCount = out.outVertices;
        v.format = out.format;
        v.vertexSize = out.vertexSize;
        v.groupCount = uint32_t(counts[k].size());
        v.boneEntryCount = uint32_t(skins[k].size());
        v.indices[0] = base + p.indices[0];
        v.indices[1] = v.indexCount[1] == v.indexCount[0] ? v.indices[0] : base + p.indices[1];
        v.indices[2] = v.indexCount[2] == v.indexCount[1] ? v.indices[1] : base + p.indices[2];
        v.vertices = base + p.vertices;
        v.groupBones = base + p.groups;
        v.boneIndices = base + p.bones;
        M->geosets.push_back(v);
        // The graphics geosets of the three levels; a level of the previous
        // level's count shares its geoset.
        HGrGeoset first = GrGeosetCreateEx(v.vertexCount, v.format, out.vertices.data(), v.indexCount[0],
                                           out.indices[0].data(), v.groupCount, counts[k].data(), v.boneEntryCount,
                                           skins[k].data(), 0);
        M->built.push_back(first);
        for (uint32_t l = 1; l < 3; ++l) {
            HGrGeoset made;
            if (v.indexCount[l] == v.indexCount[l - 1])
                made = M->built.back() ? HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(M->built.back()))) : nullptr;
            else
                made = first ? GrGeosetCreateShared(first, v.indexCount[l], out.indices[l].data(), 0) : nullptr;
            M->built.push_back(made);
        }
    }
    if (cloudNumber) {
        M->clouds = base + cloudsAt;
        M->cloudCount = cloudNumber;
        // Emitters sorted by their link location, numbered within their cloud.
        std::vector<uint32_t> sorted(emitterCloud.size());
        for (uint32_t i = 0; i < sorted.size(); ++i)
            sorted[i] = i;
        std::stable_sort(sorted.begin(), sorted.end(), [&emitters](uint32_t a, uint32_t b) {
            return emitters[80 * a + kMdlEmitterLocation] < emitters[80 * b + kMdlEmitterLocation];
        });
        std::vector<uint32_t> running(cloudNumber, 0);
        for (uint32_t i : sorted) {
            MdlPut(&M->emitters, &emitters[80 * i], 80);
            M->emitterCloud.push_back(emitterCloud[i]);
            M->emitterNumber.push_back(uint8_t(running[emitterCloud[i]]++));
        }
        for (const MdlMeshRecord *P : obstacleParts) {
            M->obstacles.insert(M->obstacles.end(), P->obstacles.begin(), P->obstacles.end());
            M->obstacleTypes.insert(M->obstacleTypes.end(), P->obstacleTypes.begin(), P->obstacleTypes.end());
        }
    }
    if (!clothAt.empty()) {
        M->cloth = base + clothBase;
        for (size_t at : clothAt)
            M->clothRecords.push_back(base + clothBase + at);
    }
    if (M->cloudCount || !M->clothRecords.empty())
        M->flags |= kMdlMeshFlagEffects;
}

void WriteMaterials(Combine *c, const std::vector<uint32_t> &byNumber) {
    MdlMeshRecord *M = c->M;
    for (uint32_t o : byNumber) {
        const Output &out = c->outputs[o];
        if (out.kind == 0) {
            MdlMaterial m = out.material;
            m.firstStage = uint32_t(M->stages.size());
            m.stageCount = uint8_t(out.stages.size());
            M->stages.insert(M->stages.end(), out.stages.begin(), out.stages.end());
            M->materials.push_back(m);
        } else {
            MdlShaderMaterial m = out.shader;
            m.byte1 = uint8_t(out.shaderName);
            const uint32_t firstConst = uint32_t(M->shaderConsts.size());
            M->shaderStages.insert(M->shaderStages.end(), out.shaderStages.begin(), out.shaderStages.end());
            M->shaderConsts.insert(M->shaderConsts.end(), out.consts.begin(), out.consts.end());
            for (size_t v = 0; v < out.constIndex.size(); ++v) {
                M->constIndex.push_back(firstConst + out.constIndex[v]);
                M->constValue.push_back(out.constValue[v]);
            }
            M->shaderMaterials.push_back(m);
        }
    }
}

// The skeleton's texture transforms that some stage of the merged
// materials names; the rest go.
void KeepTexTransforms(const Combine &c, std::vector<uint8_t> *data, size_t *at,
                       std::vector<const uint8_t *> *kept) {
    const MdlSkelRecord *S = c.S;
    *at = data->size();
    for (size_t t = 0; t < S->texTransforms.size(); ++t) {
        const uint8_t *record = S->texTransformTable + kTexTransformSize * uint64_t(t);
        const uint32_t key = LeU32(record + 16);
        const bool named = std::any_of(c.M->stages.begin(), c.M->stages.end(),
                                       [key](const MdlStage &s) { return s.transformTrack == key; });
        if (!named)
            continue;
        MdlPut(data, record, kTexTransformSize);
        kept->push_back(S->texTransforms[t]);
    }
}

}  // namespace

void MdlCombineMeshes(MdlMeshRecord *M, uint32_t count, MdlMeshRecord *const *parts, MdlSkelRecord *S,
                      const HGrTexture *slots, uint32_t *results) {
    Combine c;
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
    for (const MdlSkelRecord *X : S->combined)
        usable = usable && X && X->source && X->boneTracks.size() == c.boneCount;
    if (!usable) {
        LogPrintf(2, "Cannot combine meshes over '%S'", MdlDisplayName(S->name.c_str()).c_str());
        return;
    }

    // Gathering.
    for (uint32_t i = 0; i < count; ++i) {
        const MdlMeshRecord *P = parts[i];
        if (P->modelSignature != S->modelSignature || P->visibilitySignature != S->visibilitySignature)
            continue;  // made for another skeleton
        const char *why = PartFault(c, P);
        if (!why) {
            GatherState saved = Save(c);
            c.parts.push_back(P);
            if (GatherPart(&c, P, uint32_t(c.parts.size() - 1), &why)) {
                why = nullptr;
            } else {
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
    for (Output &out : c.outputs)
        MakeGroups(&c, &out);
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
    for (Output &out : c.outputs) {
        WriteVertices(&c, &out);
        WriteIndices(c, &out);
    }

    M->toggleLists.assign(c.visCount, {});
    if (!(M->flags & kMeshNoEmptySlots)) {
        for (uint32_t l = 0; l < S->linkCount; ++l) {
            const uint8_t *record = S->links + kLinkSize * uint64_t(l);
            const uint32_t group = LeU32(record + 20);
            if (LeU32(record) != 0 && ownLinkIndex[l] != kNone && group >= 1 && group <= c.visCount) {
                M->toggleLists[group - 1].push_back(3);
                M->toggleLists[group - 1].push_back(ownLinkIndex[l]);
            }
        }
    }
    uint32_t geosetNumber = 0, clothNumber = 0, cloudNumber = 0;
    for (const Output &out : c.outputs) {
        std::vector<uint32_t> *list = out.group ? &M->toggleLists[out.group - 1] : nullptr;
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
    RewriteBones(c, S, boneTable, &skel);
    S->header = S->data.data();
    S->links = S->data.data() + linksAt;
    S->linkCount = uint32_t(links.size());
    S->texTransformTable = S->data.data() + texAt;
    S->texTransforms = std::move(texKept);
}
