// Model combining's working records, shared by the merge (MdlCombine) and
// the writing of the merged mesh (MdlCombineWrite). Everything here lives
// for one combine.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Mdl/MdlInt.h"

namespace MdlCombine {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxStages = 15;
inline constexpr uint32_t kSlotCount = 6;
inline constexpr uint32_t kMaxNameId = 0x7F;     // a stage's name index has seven bits
inline constexpr uint32_t kMaxGeosetVertices = 65536;  // indices are 16-bit
inline constexpr uint32_t kMaxClouds = 255;      // emitters name their cloud in a byte
inline constexpr uint32_t kMaxLinkIndex = 255;   // and their link location in a byte
inline constexpr uint32_t kMeshNoEmptySlots = 0x10;
inline constexpr uint32_t kBoneNoSlot = 0x10000000;
inline constexpr uint32_t kBoneKeptBits = 0xC0000000;  // the two camera-facing bits
inline constexpr uint32_t kBoneLinkShift = 8;
inline constexpr uint32_t kMaxBoneLinks = 31;
inline constexpr uint32_t kGroupVertices = 1, kGroupCloth = 2;
inline constexpr uint8_t kUnused = 0, kUsedGeometry = 1, kUsedParent = 2;
inline constexpr uint32_t kFvfRequired = GR_FVF_POSITION | GR_FVF_MATRIX_INDEX | GR_FVF_NORMAL;
inline constexpr uint32_t kFvfRefused = 0x8;
inline constexpr uint32_t kLinkSize = 24, kBoneSize = 16, kTexTransformSize = 20;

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

struct GroupData {
    GroupKey key;
    uint32_t flags = 0;
    uint32_t number = kNone;
    uint32_t live = 0;           // runs in runs whose current group this is
    std::vector<uint32_t> runs;  // in the order they were appended
};

// Consecutive source vertices of one geoset copied together.
struct CopyVertex {
    uint32_t geoset;  // within its output
    uint32_t first, count;
    uint32_t group;    // current group
    uint32_t command;  // the seam copy command whose output vertex this run shares, or kNone
};

struct OutputGeoset {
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

    std::vector<GroupData> groups;
    std::unordered_map<GroupKey, uint32_t, GroupHash> groupIndex;
    std::vector<std::vector<uint32_t>> geosetGroups;  // per geoset: the group each of its groups became
    std::vector<std::vector<uint32_t>> remap;         // per geoset: output vertex of each source vertex
    std::vector<CopyVertex> runs;
    uint32_t outVertices = 0;
};

struct SeamVertex {
    float position[3], normal[3];
    std::vector<Source> groups;     // {output, group} of every source vertex on it
    std::vector<uint32_t> commands;
};

struct SeamCopyCmd {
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
    std::vector<OutputGeoset> outputs;
    uint32_t cloudTotal = 0, emitterTotal = 0;
    std::vector<uint8_t> usage;
    std::vector<uint32_t> linkCount, skin, kept;
    std::unordered_map<uint64_t, uint32_t> seamIndex;
    std::vector<SeamVertex> seams;
    std::vector<SeamCopyCmd> commands;
    std::vector<uint32_t> emitterLink;  // per emitter (running number): its new link location index
};

// The cloth record's bone groups: counts (a0 words) over the bones (a1
// words); without counts every bone is a group of its own.
struct ClothBones {
    uint32_t groupCount, boneCount;
    const uint8_t *counts, *bones;
};
inline ClothBones ClothBonesOf(const uint8_t *r) {
    const uint32_t a0 = LeU32(r), a1 = LeU32(r + 4);
    return ClothBones{a0, a1, r + 46, r + 46 + 4 * uint64_t(a0)};
}

inline const MdlGeosetView &GeosetOf(const Combine &c, const Source &s) {
    return c.parts[s.part]->geosets[s.index];
}


// Counts each output geoset's vertices once seams are bound: the runs its
// used groups hold.
void CountVertices(OutputGeoset *out);
// Materials in output order (byNumber: output geosets by output number).
void WriteMaterials(Combine *c, const std::vector<uint32_t> &byNumber);
// Vertices, index lists, bone groups, graphics geosets, clouds, emitters
// and cloth of the merged mesh, in one block of the mesh's data; order
// gives each output geoset's output number.
void WriteMesh(Combine *c, const std::vector<uint32_t> &order);
// The skeleton's texture transforms that some stage of the merged materials
// names, appended to data from *at on.
void KeepTexTransforms(const Combine &c, std::vector<uint8_t> *data, size_t *at, std::vector<const uint8_t *> *kept);

}  // namespace MdlCombine
